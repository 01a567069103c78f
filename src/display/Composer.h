#pragma once

#include <array>
#include <cstdio>
#include <cstdint>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Bitmap32.h"
#include "common/Geometry.h"
#include "display/Screens.h"
#include "package/MemoryStream.h"
#include "package/Records.h"
#include "package/Trailer.h"
#include "platform/GifFrameReader.h"
#include "platform/ImageDecoder.h"

namespace lumivane {

// The picture format a type names (".GIF", ".PNG", ".JPG", ".JPEG", ".BMP", compared
// upper-cased) as a decoder hint, or empty when no picture object exists for it. Such items
// are decoded from their work file when a decoder knows their extension, and fail otherwise.
std::string CreateGraphicForExtension(const std::string& extension);
bool IsFlashType(const std::string& type);  // ".SWF", ".FLA"
// ".ASF", ".WMV", ".AVI", ".MPEG", ".MPG", and the newer ".MP4", ".M4V", ".WEBM", ".MKV".
bool IsVideoType(const std::string& type);

// The settings the composition reads, taken afresh for every item (the sequencer may empty
// Effect during the run).
struct CompositionSettings {
    std::int32_t Stretch = 0;
    std::string Effect;
    std::int32_t EffectSpeed = 4;
    bool Mute = false;
};

// The tables of the package the composition reads; the window owns them (content updates
// append items while the show runs).
struct ItemTables {
    std::string PackagePath;
    std::int64_t PackageStart = 0;
    const std::vector<TSaverItem>* Items = nullptr;
    const std::vector<TExtraIMGData>* ExtraItemData = nullptr;
    const std::vector<TMaskRecord>* Masks = nullptr;
};

// A transition the window starts with StartTransition. The pictures live only for the call
// (StartTransition copies them). The window draws the effect from EffectList, takes the
// duration of Speed, hands Screens::TransitionFrameHook and PresentTransitionFrame to the
// engine, and sets RestartTimer as the termination notification (or calls it at once when
// no worker started).
struct TransitionRequest {
    int Screen = 0;
    const Bitmap32* NewImage = nullptr;  // the composed frame
    const Bitmap32* OldImage = nullptr;  // the screen's last frame
    std::string EffectList;
    std::int32_t Speed = 4;
};
using TransitionStarter = std::function<void(const TransitionRequest&)>;

// The logo, caption label and RSS box overlays fill these in; without them a composed
// frame carries no static overlay.
class StaticOverlayHooks {
public:
    virtual ~StaticOverlayHooks() = default;
    virtual void DrawLogo(Bitmap32& /*target*/) {}
    virtual void DrawLabel(int /*pictureIndex*/, Bitmap32& /*target*/) {}
    virtual void DrawRssBox(Bitmap32& /*target*/) {}
};

// An animated GIF as the composition hands it to the slide animation: its frames, read
// one at a time (the reader has read frame 0), and what the composition does to every frame
// before it is placed (transparency, picture effects, mask), as it did to frame 0.
struct GifAnimation {
    std::unique_ptr<GifFrameReader> Frames;
    std::function<void(Bitmap32&)> PrepareFrame;
};

// The slide animation (animated GIFs, slow zoom); without one, animated GIFs show their
// first frame only and still pictures stand still.
class SlideAnimationHooks {
public:
    virtual ~SlideAnimationHooks() = default;
    // Freezes the running animation (its frame stays the screen's last frame).
    virtual void StopGif() {}
    // An animated GIF of several frames becomes the current animation (frame 0 is shown).
    virtual void LoadGif(GifAnimation&& /*animation*/) {}
    // Starts the slide animation of the frame just shown.
    virtual void AnimateGif() {}
};

// Flash items, video items and enter sounds. Without hooks Flash and video items are read
// and then skipped, and no enter sound plays. A Play call that throws skips its item.
class MediaHooks {
public:
    virtual ~MediaHooks() = default;
    virtual void ClearFlashPlaying() {}
    // The movie's bytes (inflated) are in data; it plays on screen 0.
    virtual void PlayFlashItem(int /*index*/, MemoryStream& /*data*/) {}
    // The clip was written to workFile; it plays on screen 0 and the player deletes the file
    // (when it throws, too).
    virtual void PlayVideoItem(int /*index*/, const std::string& workFile) { std::remove(workFile.c_str()); }
    virtual void LoadEnterSound(int /*soundIndex*/) {}
};

// The speed a transition of an item runs at: the item's own when it is one of 1..10, else
// the general one; a general speed outside 1..10 is the default speed. Authoring tools
// store 0 and -1 for "the saver's own speed".
std::int32_t TransitionSpeed(std::int32_t itemSpeed, std::int32_t generalSpeed);

// The target screen's background as the slide animation redraws it on every tick: its
// pixels, made opaque, or one opaque colour when the background is plain, which needs no
// pixels of its own.
struct SlideBackground {
    Bitmap32 Pixels;  // empty for a plain colour
    std::optional<Color32> Color;
    Size Area;  // the size, of the pixels or of the colour

    bool IsEmpty() const { return Area.Width <= 0 || Area.Height <= 0; }
    Size GetSize() const { return Area; }
    // target becomes the background.
    void CopyTo(Bitmap32& target) const;
    // The background of screen, opaque.
    void TakeFrom(const Screen& screen);
    void Clear() { *this = SlideBackground{}; }
};

// Turns one item into a full-screen frame over its screen's background and hands it on:
// to a transition normally, straight to every screen for the first frame and the desktop
// start. Holds the per-item surfaces that live from one picture to the next.
class Composer {
public:
    Composer(Screens& screens, TPackageTrailer& trailer, ItemTables tables);

    // What the window supplies. Settings must be set; StartTransition may stay empty, and
    // a composed frame is then cut in at once.
    std::function<CompositionSettings()> Settings;
    TransitionStarter StartTransition;
    void SetStaticOverlays(StaticOverlayHooks* hooks) { m_overlays = hooks; }
    void SetSlideAnimation(SlideAnimationHooks* hooks) { m_animation = hooks; }
    void SetMedia(MediaHooks* hooks) { m_media = hooks; }
    // Polled between the chunks of an item's block (and its mask's) while they are read;
    // true abandons the read and skips the item. The window lets its pending input run
    // here, so the saver can be ended while a large block is read.
    std::function<bool()> ReadCancelled;
    // Kept for RebuildBackgrounds; none when the package has no background picture.
    std::optional<Bitmap32> BackgroundPicture;

    // The next composition is shown without a transition: set by the window for the first
    // frame and the desktop start; cleared at the end of every LoadImage.
    bool ShowDirectly = false;
    std::int32_t CurrentPicture = -1;  // the last picture item
    std::int32_t CurrentItem = -1;     // the last item of any kind

    // Per-item surfaces, kept until the next picture (the slide animation reads them).
    SlideBackground GifBg;  // the target screen's background, opaque
    // The decoded picture, with its alpha: at its own size, or smaller when it is shown
    // smaller (a large JPEG is decoded at the scale it is shown). Its memory is reused.
    Bitmap32 MemImage;
    Size PictureSize;   // the picture's own (upright) size, which its placement follows
    Bitmap32 MaskImage; // the item's mask, or empty
    Bitmap32 ImageFrame;
    Rect PictureRect;   // where the picture (with its white frame) lies on its screen

    ~Composer();
    Composer(const Composer&) = delete;
    Composer& operator=(const Composer&) = delete;

    // Composes item index (-1: only the background step and the desktop start) and shows
    // it. Never throws: a failing item is skipped, the screens keep their frames.
    void LoadImage(std::int32_t index, bool desktopStart);

    // Reads and decodes picture item `index` on a worker, at the size it will be shown on
    // the screen that comes next, while the current item is on screen; the LoadImage of
    // that item then composes it from memory. Only package pictures other than GIFs are
    // read ahead. Anything that does not match at LoadImage (another item, another screen
    // size or mode, a failed read or decode) is dropped and the item is read as usual.
    void PrefetchItem(std::int32_t index);

    // Loads mask `index` of the mask table into bitmap: the picture at its size, opaque.
    // False, with bitmap unchanged, when the mask cannot be read.
    bool LoadMask(std::int32_t index, Bitmap32& bitmap) const;

    // The end of a transition (also of one that could not start), until the slide
    // animation stores its final frame itself: the composed frame becomes the target
    // screen's last frame (and, with KeepPreviousPictures, its background).
    void TransitionEnded();

private:
    struct ItemData;
    // A picture decoded ahead by PrefetchItem.
    struct Prefetch {
        std::int32_t Index = -1;
        Size ScreenSize;
        std::int32_t Mode = 0;
        std::future<bool> Done;
        Bitmap32 Picture;
        Size OwnSize;
    };
    // How the decoded picture treats its alpha from here on.
    struct PictureKind {
        bool Animated = false;   // a GIF of several frames: the slide animation plays it
        bool KeepAlpha = false;  // a still picture with transparent pixels
    };

    void ComposeAndShow(std::int32_t index, bool desktopStart);
    const TSaverItem* ItemAt(std::int32_t index) const;
    Bitmap32& Surface(int screen);
    // The screen's surface, taken out of the composer: a later Surface makes it anew.
    Bitmap32 TakeSurface(int screen);
    void ShowDesktopOnEveryScreen();
    ItemData ReadItemData(std::int32_t index, const TSaverItem& item) const;
    PictureKind DecodePictureItem(const TSaverItem& item, ItemData& data);
    bool TakePrefetched(std::int32_t index, const TSaverItem& item, int screen);
    std::int32_t SizeModeOf(const TSaverItem& item) const;
    void DropPrefetch();
    PictureKind DecodeGif(const TSaverItem& item, ItemData& data, const std::string& hint);
    void ApplyEffectsAndMask(const TSaverItem& item, PictureKind kind);
    void PlaceOnSurface(const TSaverItem& item, PictureKind kind, Bitmap32& surface);
    void ShowComposition();
    void ShowMediaBackground();
    void RequestTransition(const TSaverItem& item);
    void Lap(const char* label);

    Screens& m_screens;
    TPackageTrailer& m_trailer;
    ItemTables m_tables;
    StaticOverlayHooks* m_overlays = nullptr;
    SlideAnimationHooks* m_animation = nullptr;
    MediaHooks* m_media = nullptr;
    // The composition surface of each screen, over that screen's own background; made on
    // demand for one LoadImage.
    std::array<Bitmap32, MaxScreens> m_surfaces;
    std::array<bool, MaxScreens> m_surfaceReady{};
    int m_target = 0;  // the screen of the picture being composed
    Bitmap32 m_lastComposition;  // the picture frame a running transition leads to
    bool m_haveComposition = false;
    std::uint32_t m_lapStart = 0;
    std::unique_ptr<Prefetch> m_prefetch;
    bool m_prefetched = false;  // MemImage holds the prefetched picture of this LoadImage
    std::shared_ptr<std::atomic<bool>> m_stopPrefetch = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace lumivane
