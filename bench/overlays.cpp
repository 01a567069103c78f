// One tick of the slide animation over a still picture with every overlay this system
// draws (logo, caption label, clock and calendar), measured against a plain copy of one
// screen frame: the overlays are composed once and only blended afterwards, so a tick
// should cost a few frame copies at most. Read the ratios, not the absolute times.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstring>
#include <map>
#include <string>

#include "common/Clock.h"
#include "common/Draw.h"
#include "overlays/LocalTime.h"
#include "overlays/Logo.h"
#include "overlays/OverlayPlacement.h"
#include "overlays/SaverOverlays.h"

namespace lumivane {
namespace {

// The benchmark names registered in main spell this size out as text, so change them together.
constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;

// The counter is iterations * 1e-9 divided by the elapsed seconds, then inverted, which leaves
// nanoseconds per iteration. For 1000 iterations in 0.5 s: 1e-6 / 0.5 = 2e-6, inverted 500,000 ns.
void ReportFrameTime(benchmark::State& state)
{
    state.counters["frame_ns"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

Bitmap32 StillPicture()
{
    Bitmap32 bitmap(ScreenWidth, ScreenHeight);
    // The multiplication binds tighter than the mask, so red at x = 40 is 280 & 0xFF = 24.
    // Neighbouring pixels differ, unlike in a flat fill.
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            bitmap.SetPixel(x, y, Rgb(x * 7 & 0xFF, y * 5 & 0xFF, (x ^ y) & 0xFF));
    return bitmap;
}

// A PNG of a round shape with soft edges: half-transparent pixels as real faces have.
std::vector<std::uint8_t> RoundPng(int size, QColor color, bool handOnly)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A hand is a bar 6 wide that runs from a tenth of the height down to the centre. At size 220
    // it covers x 107 to 113 and y 22 to 110, so its lower end sits on the middle of the square
    // image.
    if (handOnly)
        painter.fillRect(QRectF(size / 2.0 - 3, size * 0.1, 6, size * 0.4), color);
    else
        painter.setBrush(color), painter.drawEllipse(QRectF(2, 2, size - 4, size - 4));
    // Painting must be finished before the image is encoded below.
    painter.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {data.begin(), data.end()};
}

// Lowest byte first: 30 becomes 1E 00 00 00. GetInteger copies the four bytes back in the
// machine's own order, so the pair agrees on little-endian hosts.
std::vector<std::uint8_t> Integer(std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// Serves overlay data from a map in memory, so no package is read. All values are raw bytes, and
// the getter called decides how they are interpreted. A missing name returns false.
class MemoryProvider final : public TOverlayDataProvider {
public:
    std::map<std::string, std::vector<std::uint8_t>> Entries;
    bool GetStream(MemoryStream& stream, std::string_view name) override
    {
        const auto it = Entries.find(std::string(name));
        if (it == Entries.end())
            return false;
        // Old content is dropped first, and the position goes back to 0 after the write, so that
        // the caller reads from the first byte and not from the end.
        stream.Clear();
        stream.Write(it->second.data(), it->second.size());
        stream.SetPosition(0);
        return true;
    }
    bool GetString(std::string& text, std::string_view name) override
    {
        const auto it = Entries.find(std::string(name));
        if (it == Entries.end())
            return false;
        text.assign(it->second.begin(), it->second.end());
        return true;
    }
    bool GetInteger(std::int32_t& value, std::string_view name) override
    {
        // Set before the lookup, so a missing entry or one that isn't exactly four bytes long
        // leaves 0 behind, not the caller's old value.
        value = 0;
        const auto it = Entries.find(std::string(name));
        if (it == Entries.end() || it->second.size() != 4)
            return false;
        std::memcpy(&value, it->second.data(), 4);
        return true;
    }
    bool Exists(std::string_view name) override { return Entries.count(std::string(name)) != 0; }
    void Broadcast(int) override {}
};

// Builds the named entries for one clock and one calendar. Each call encodes its PNGs anew, so
// keep it out of a timed loop.
std::unique_ptr<TOverlayDataProvider> ClockAndCalendar()
{
    auto provider = std::make_unique<MemoryProvider>();
    auto& e = provider->Entries;
    // Face and hands share one size, 220, so their centres coincide when the images are laid over
    // each other. The face has alpha 230 and needs real blending.
    e["o:clock:face"] = RoundPng(220, QColor(250, 250, 240, 230), false);
    e["o:clock:hand sec"] = RoundPng(220, QColor(200, 0, 0), true);
    e["o:clock:hand min"] = RoundPng(220, QColor(20, 20, 20), true);
    e["o:clock:hand h"] = RoundPng(220, QColor(20, 20, 20), true);
    e["o:clock:position"] = Integer(opTopRight);
    e["o:clock:spacing"] = Integer(30);
    // The demo's calendar: its layout at scale 0.5 on a background of that size.
    QImage background(360, 400, QImage::Format_ARGB32);
    // Partly transparent, so the calendar's background has to be blended too and can't simply be
    // copied.
    background.fill(QColor(255, 255, 255, 200));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    background.save(&buffer, "PNG");
    e["o:cld:bg"] = {data.begin(), data.end()};
    e["o:cld:aspect"] = Integer(50'000'000);
    e["o:cld:months"] = Integer(36);
    e["o:cld:daynames"] = Integer(24);
    e["o:cld:day7names"] = Integer(24);
    e["o:cld:dates"] = Integer(36);
    e["o:cld:outdates"] = Integer(30);
    e["o:cld:date7s"] = Integer(36);
    e["o:cld:date7c"] = Integer(0xC00000);
    e["o:cld:outdatec"] = Integer(0x909090);
    e["o:cld:position"] = Integer(opBottomRight);
    e["o:cld:spacing"] = Integer(30);
    return provider;
}

// The yardstick for OverlayTick: one full frame, 1920 * 1080 pixels, copied between the same two
// buffers each time. ClobberMemory makes the compiler treat the written pixels as read, so the
// copy isn't dropped.
void FrameMemcpy(benchmark::State& state)
{
    const Bitmap32 source = StillPicture();
    Bitmap32 target(ScreenWidth, ScreenHeight);
    const std::size_t bytes = static_cast<std::size_t>(ScreenWidth) * ScreenHeight * sizeof(Color32);
    for (auto _ : state) {
        std::memcpy(target.Bits(), source.Bits(), bytes);
        benchmark::DoNotOptimize(target.Bits());
        benchmark::ClobberMemory();
    }
    ReportFrameTime(state);
}

// What a tick does over a still picture: the composed picture copied into the frame, the
// static overlays blended over it, the animated ones drawn on it. The local time moves 16
// ms per tick, so the clock recomposes once in about sixty ticks, as at display rate.
void OverlayTick(benchmark::State& state)
{
    // Both time sources are local objects installed by address, so they have to be uninstalled at
    // the end, before they go out of scope. Time moves only through Advance, which makes each run
    // see the same sequence of times.
    VirtualClock clock(1000);
    InstallClock(&clock);
    ClockedLocalTime local({2024, 5, 17, 10, 8, 30});
    InstallLocalTime(&local);
    {
        // The inner block destroys the screens and overlays while both time sources are still
        // installed.
        Screens screens;
        SaverOverlays overlays(screens);
        std::vector<TSaverItem> items(1);
        items[0].Caption = "Morning over the meadow";
        items[0].LabelFontName = "Tahoma";
        items[0].LabelFontSize = 28;
        items[0].LabelFontColor = 0xFFFFFF;
        items[0].LabelShadow = 1;
        items[0].LabelAntialiased = 1;
        items[0].LabelTransparent = 1;
        items[0].LabelPosition = apBottomLeft;
        items[0].LabelX = 40;
        items[0].LabelY = 40;
        // The overlays get the address of this vector, so it must stay alive through the loop. Its
        // single entry is the item 0 that DrawLabel is given.
        overlays.Items = &items;
        Bitmap32 logo(240, 90);
        logo.Clear(Argb(200, 30, 60, 160));
        overlays.LogoPicture = logo;
        overlays.Logo = {apTopLeft, 30, 30};
        overlays.CreateAnimatedOverlays(ClockAndCalendar(), false, false);

        Bitmap32 composed = StillPicture();
        // Logo and label are prepared once, ahead of the loop, so that this work isn't counted as
        // part of a tick.
        overlays.DrawLogo(composed);
        overlays.DrawLabel(0, composed);
        Bitmap32 frame(ScreenWidth, ScreenHeight);
        const std::size_t bytes = static_cast<std::size_t>(ScreenWidth) * ScreenHeight * sizeof(Color32);
        for (auto _ : state) {
            // Starts every tick from the clean picture. Without it the translucent overlays would
            // pile up on those of the tick before. This copy is the same work as FrameMemcpy, so
            // about one frame copy of the result is not overlay cost.
            std::memcpy(frame.Bits(), composed.Bits(), bytes);
            overlays.DrawStaticOverlays(frame);
            overlays.DrawAnimatedOverlays(frame, false, 0);
            // Advancing after drawing lets the first tick see the starting time. At 16 ms a tick,
            // a second passes every 62.5 ticks, so the occasional recomposition is averaged into
            // the figure.
            clock.Advance(16);
            benchmark::DoNotOptimize(frame.Bits());
            benchmark::ClobberMemory();
        }
        ReportFrameTime(state);
    }
    // Uninstalled in the reverse order of installation, once nothing in the block above can ask
    // for the time any more.
    InstallLocalTime(nullptr);
    InstallClock(nullptr);
}

}  // namespace
}  // namespace lumivane

int main(int argc, char** argv)
{
    // Must come before the QGuiApplication, which picks its platform plugin when constructed. A
    // value set by the user is kept; unset or empty becomes offscreen, so no display is needed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication application(argc, argv);
    // Takes the benchmark library's own options out of argc and argv, and has to run before the
    // benchmarks do so that filters and the like apply.
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("FrameMemcpy/1920x1080", lumivane::FrameMemcpy)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("OverlayTick/1920x1080", lumivane::OverlayTick)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
