#pragma once

// Runs transition effects through the real engine on a virtual clock and records every
// presented frame with its virtual time. Pictures are made so that each pixel tells where
// it came from: the old picture's pixel (x, y) is Rgb(x, y, 0) and the new picture's is
// Rgb(x, y, 255) (x and y modulo 256, so keep fixtures below 256 pixels when positions
// matter).

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/Bitmap32.h"
#include "common/Clock.h"
#include "common/Draw.h"
#include "common/UiDispatcher.h"
#include "trans/SoftwareContext.h"
#include "trans/TransitionEngine.h"
#include "trans/TransitionFlags.h"

namespace lumivane::harness {

constexpr Color32 OldPixel(int x, int y) { return Rgb(x & 0xFF, y & 0xFF, 0); }
constexpr Color32 NewPixel(int x, int y) { return Rgb(x & 0xFF, y & 0xFF, 255); }

inline Bitmap32 MakeOldPicture(int width, int height)
{
    Bitmap32 picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.SetPixel(x, y, OldPixel(x, y));
    return picture;
}

inline Bitmap32 MakeNewPicture(int width, int height)
{
    Bitmap32 picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.SetPixel(x, y, NewPixel(x, y));
    return picture;
}

// Where a pixel of a frame came from, read back from its colour.
enum class Origin { Old, New, Other };
struct PixelSource {
    Origin From = Origin::Other;
    int X = 0;  // modulo 256
    int Y = 0;
    friend bool operator==(const PixelSource&, const PixelSource&) = default;
};

inline PixelSource SourceOf(Color32 c)
{
    if (AlphaOf(c) != 255)
        return {Origin::Other, 0, 0};
    if (BlueOf(c) == 0)
        return {Origin::Old, static_cast<int>(RedOf(c)), static_cast<int>(GreenOf(c))};
    if (BlueOf(c) == 255)
        return {Origin::New, static_cast<int>(RedOf(c)), static_cast<int>(GreenOf(c))};
    return {Origin::Other, 0, 0};
}

// True when every pixel of `area` in `frame` is the pixel of `picture` moved by (dx, dy):
// frame(x, y) == picture(x - dx, y - dy). `why` receives the first mismatch.
inline bool ShowsPart(const Bitmap32& frame, const Rect& area, const Bitmap32& picture, int dx, int dy,
                      std::string* why = nullptr)
{
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            const Color32 want = picture.Pixel(x - dx, y - dy);
            const Color32 got = frame.Pixel(x, y);
            if (want != got) {
                if (why) {
                    char text[160];
                    std::snprintf(text, sizeof text, "at (%d, %d): got %08X, want %08X (source (%d, %d))", x, y,
                                  static_cast<unsigned>(got), static_cast<unsigned>(want), x - dx, y - dy);
                    *why = text;
                }
                return false;
            }
        }
    }
    return true;
}

// The frame primitives written the plain way, without any bookkeeping: BeginFrame copies
// the whole accumulated picture. Tests compare the engine's context against it.
class ReferenceContext final : public TransitionContext {
public:
    using Presenter = SoftwareTransitionContext::Presenter;

    void Prepare(const Bitmap32& newImage, const Bitmap32& oldImage)
    {
        NewImage = newImage;
        Width = NewImage.Width();
        Height = NewImage.Height();
        Scratch.SetSize(Width, Height);
        Scratch.Clear(0);
        Frame.SetSize(Width, Height);
        Frame.Clear(0);
        Draw(Frame, {0, 0}, oldImage, DrawMode::Opaque);
        OldImage = Frame;
        Accumulated = Frame;
        SrcRect = DstRect = Rect{};
    }
    void SetPresenter(Presenter presenter, PresenterAccess = PresenterAccess::ReadsFrame)
    {
        m_presenter = std::move(presenter);
    }

    bool BeginFrame() override
    {
        Frame = Accumulated;
        return true;
    }
    // The new part goes into both pictures alike; only what was drawn enters Accumulated.
    void DrawNewPart() override
    {
        Copy(NewImage, Frame);
        Copy(NewImage, Accumulated);
    }
    void DrawOldPart() override { Copy(OldImage, Frame); }
    void DrawScratchPart(bool) override { Copy(Scratch, Frame); }
    void PresentFrame() override
    {
        if (m_presenter)
            m_presenter(Frame);
    }

private:
    void Copy(const Bitmap32& source, Bitmap32& target)
    {
        if (DstRect.IsEmpty() || SrcRect.IsEmpty())
            return;
        if (DstRect.Width() == SrcRect.Width() && DstRect.Height() == SrcRect.Height())
            Draw(target, {DstRect.Left, DstRect.Top}, source, SrcRect, DrawMode::Opaque);
        else
            StretchDraw(target, DstRect, source, SrcRect, DrawMode::Opaque);
    }

    Presenter m_presenter;
};

struct PresentedFrame {
    std::uint32_t Time = 0;  // virtual ms since the transition started
    Bitmap32 Picture;        // empty unless EffectRunOptions::KeepPictures
};

struct EffectRunOptions {
    std::int32_t DurationMs = 1000;
    std::uint32_t Seed = 1;      // the random generator's seed (random effects, random cells)
    bool KeepPictures = true;    // copy every presented frame (the last one is always kept)
    bool NoFinalFrame = false;   // TransitionNoFinalFrame during the run (restored after)
    // Runs on every presented frame before it is recorded: `index` counts from 0. It may set
    // TransitionAbort or TransitionSkip; it must not draw (use OnFrame for that).
    std::function<void(int index, const Bitmap32& frame)> OnPresent;
    // The engine's per-frame hook (the overlays' place); may draw into the frame.
    TransitionFrameHook OnFrame;
    // Paces the frames as for a display of this frame period; 0 leaves them unpaced.
    std::uint32_t FramePeriodUs = 0;
};

struct EffectRun {
    bool Started = false;
    int Effect = -1;             // the effect actually run (random choices resolved)
    std::vector<PresentedFrame> Frames;
    Bitmap32 LastFrame;          // the last presented frame (empty when none was)
    Bitmap32 Accumulated;        // the engine's accumulated picture at the end
    bool Terminated = false;     // the terminate notification arrived
    bool RunningAfter = true;    // TransitionRunning once the run was over
};

// Installs a virtual clock starting at 0 for its lifetime; the inline dispatcher stays.
class VirtualTime {
public:
    VirtualTime() { InstallClock(&m_clock); }
    ~VirtualTime() { InstallClock(nullptr); }
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;
    VirtualClock& Clock() { return m_clock; }

private:
    VirtualClock m_clock{0};
};

// Runs effect `effect` (0 = cut, 1..120, anything else = random) from `oldImage` to
// `newImage` on the calling thread with a virtual clock starting at 0, and records what
// was presented. The stop flags are cleared before and after.
inline EffectRun RunEffect(int effect, const Bitmap32& oldImage, const Bitmap32& newImage,
                           const EffectRunOptions& options = {})
{
    VirtualTime time;
    EffectRun run;
    const bool savedNoFinal = TransitionNoFinalFrame.load();
    TransitionNoFinalFrame = options.NoFinalFrame;
    int index = 0;
    auto present = [&](const Bitmap32& frame) {
        if (options.OnPresent)
            options.OnPresent(index, frame);
        ++index;
        PresentedFrame presented;
        presented.Time = MsClock();
        if (options.KeepPictures)
            presented.Picture = frame;
        run.Frames.push_back(std::move(presented));
        run.LastFrame = frame;
    };
    TransitionRunOptions runOptions;
    runOptions.Seed = options.Seed;
    runOptions.FramePeriodUs = options.FramePeriodUs;
    runOptions.BeforeRelease = [&](const TTransThread& thread) {
        run.Effect = thread.Effect();
        run.Accumulated = thread.Context().Accumulated;
    };
    run.Started = RunTransitionNow(present, newImage, effect, options.DurationMs, options.OnFrame, oldImage,
                                   [&] { run.Terminated = true; }, runOptions);
    run.RunningAfter = TransitionRunning.load();
    TransitionNoFinalFrame = savedNoFinal;
    TransitionAbort = false;
    TransitionSkip = false;
    return run;
}

// The last frame presented at or before virtual time `t`, or nullptr when none was
// (pictures must have been kept).
inline const Bitmap32* FrameAt(const EffectRun& run, std::uint32_t t)
{
    const Bitmap32* found = nullptr;
    for (const PresentedFrame& frame : run.Frames) {
        if (frame.Time > t)
            break;
        found = &frame.Picture;
    }
    return found;
}

}  // namespace lumivane::harness
