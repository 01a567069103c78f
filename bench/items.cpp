// What one item change costs the saver before any transition: a 12 MP camera JPEG read from
// a package and composed into a 1920 x 1080 frame, beside the plain libjpeg-turbo decode of
// the same file at half scale and a plain copy of one frame, all in the same run. Read the
// ratios, not the absolute times.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <turbojpeg.h>

#include "common/Bitmap32.h"
#include "display/Backgrounds.h"
#include "display/Composer.h"
#include "display/Screens.h"
#include "pack/PackageWriter.h"
#include "package/PackageReader.h"
#include "platform/Monitors.h"

namespace lumivane {
namespace {

constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;

void ReportFrameTime(benchmark::State& state)
{
    state.counters["frame_ns"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A photograph-like picture: smooth gradients, shapes and fine noise, JPEG quality 90,
// 4:2:0 as cameras write them.
const pack::Bytes& PhotoJpeg()
{
    static const pack::Bytes bytes = [] {
        constexpr int W = 4000;
        constexpr int H = 3000;
        QImage image(W, H, QImage::Format_RGB32);
        std::uint32_t noise = 12345u;
        for (int y = 0; y < H; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < W; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const int n = static_cast<int>(noise >> 28) - 8;
                row[x] = qRgb(std::clamp(x * 255 / W + n, 0, 255), std::clamp(y * 255 / H + n, 0, 255),
                              std::clamp(128 + ((x ^ y) & 63) + n, 0, 255));
            }
        }
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 40; ++i) {
            painter.setBrush(QColor::fromHsv((i * 37) % 360, 180, 200));
            painter.drawEllipse(QPoint((i * 997) % W, (i * 613) % H), 150 + i * 7, 100 + i * 5);
        }
        painter.end();
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpg");
        writer.setQuality(90);
        writer.write(image);
        return pack::Bytes(encoded.begin(), encoded.end());
    }();
    return bytes;
}

void FrameMemcpy(benchmark::State& state)
{
    Bitmap32 source(ScreenWidth, ScreenHeight);
    source.Clear(0xFF336699u);
    Bitmap32 target(ScreenWidth, ScreenHeight);
    const std::size_t bytes = static_cast<std::size_t>(ScreenWidth) * ScreenHeight * sizeof(Color32);
    for (auto _ : state) {
        std::memcpy(target.Bits(), source.Bits(), bytes);
        benchmark::DoNotOptimize(target.Bits());
        benchmark::ClobberMemory();
    }
    ReportFrameTime(state);
}

// The same copy as a running saver makes it: the frame copied was not touched for a while,
// so it comes from memory, not from the cache. Eight pairs of frames (128 MB, more than any
// last-level cache) are copied in turn.
void FrameMemcpyFromMemory(benchmark::State& state)
{
    constexpr int Pairs = 8;
    std::vector<Bitmap32> sources;
    std::vector<Bitmap32> targets;
    for (int i = 0; i < Pairs; ++i) {
        sources.emplace_back(ScreenWidth, ScreenHeight).Clear(0xFF336699u + static_cast<Color32>(i));
        targets.emplace_back(ScreenWidth, ScreenHeight).Clear(0);
    }
    const std::size_t bytes = static_cast<std::size_t>(ScreenWidth) * ScreenHeight * sizeof(Color32);
    std::size_t next = 0;
    for (auto _ : state) {
        std::memcpy(targets[next].Bits(), sources[next].Bits(), bytes);
        benchmark::DoNotOptimize(targets[next].Bits());
        benchmark::ClobberMemory();
        next = (next + 1) % Pairs;
    }
    ReportFrameTime(state);
}

void TurboJpegHalfScale(benchmark::State& state)
{
    const pack::Bytes& jpeg = PhotoJpeg();
    tjhandle handle = tjInitDecompress();
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    tjDecompressHeader3(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width, &height, &subsampling,
                        &colorspace);
    const int w = (width + 1) / 2;
    const int h = (height + 1) / 2;
    Bitmap32 out(w, h);
    for (auto _ : state) {
        if (tjDecompress2(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()),
                          reinterpret_cast<unsigned char*>(out.Bits()), w, w * 4, h, TJPF_BGRA, 0) != 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.Bits());
    }
    tjDestroy(handle);
    ReportFrameTime(state);
}

class BenchWindow : public ScreenWindow {
public:
    Size ClientSize() const override { return {ScreenWidth, ScreenHeight}; }
    void InvalidateScreen() override {}
};

// The item as the saver composes it: read from the package, decoded, placed in mode 0
// (fit) over the background, its image frame built, and shown directly.
void ItemToFrame(benchmark::State& state)
{
    QTemporaryDir temp;
    setenv("LUMIVANE_TEMP_DIR", temp.path().toStdString().c_str(), 1);
    SetMonitorListProvider([] { return std::vector<Rect>{Rect::FromSize(0, 0, ScreenWidth, ScreenHeight)}; });
    pack::PackageDescription description;
    pack::ItemSource item = pack::ItemFromBytes(PhotoJpeg(), ".JPG");
    item.Fields.SizeMode = 0;
    description.Items.push_back(item);
    const std::string path = temp.filePath("saver.scr").toStdString();
    pack::WritePackage(description, path);
    PackageContents contents = ReadPackage(path);
    TPackageTrailer trailer = contents.Trailer;

    BenchWindow window;
    Screens screens;
    screens.StartPrimaryScreen(&window);
    screens.DecideScreenCount(false);
    PrepareBackgroundColors(trailer);
    PrepareBackgrounds(screens, trailer, screens[0].FormSize(), nullptr);
    screens.PrepareLastFrames();
    Composer composer(screens, trailer,
                      ItemTables{path, contents.PackageStart, &contents.Items, &contents.ExtraItemData, &contents.Masks});
    composer.Settings = [] { return CompositionSettings{}; };
    for (auto _ : state) {
        composer.ShowDirectly = true;
        composer.LoadImage(0, false);
        if (composer.CurrentPicture != 0)
            state.SkipWithError("the item was not composed");
    }
    ReportFrameTime(state);
    SetMonitorListProvider({});
}

BENCHMARK(FrameMemcpy)->Name("FrameMemcpy/1920x1080")->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameMemcpyFromMemory)->Name("FrameMemcpyFromMemory/1920x1080")->Unit(benchmark::kMicrosecond);
BENCHMARK(TurboJpegHalfScale)->Name("TurboJpegHalfScale/4000x3000")->Unit(benchmark::kMillisecond);
BENCHMARK(ItemToFrame)->Name("ItemToFrame/4000x3000/1920x1080")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumivane

int main(int argc, char** argv)
{
    // The composition needs the Qt application's image readers and fonts, not a display.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
