#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Bitmap32.h"
#include "common/Clock.h"
#include "common/Random.h"
#include "display/Backgrounds.h"
#include "display/Composer.h"
#include "display/Screens.h"
#include "pack/PackageWriter.h"
#include "package/PackageReader.h"
#include "platform/ImageDecoder.h"
#include "platform/Monitors.h"
#include "platform/QtImage.h"

namespace lumivane::test {

inline QGuiApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "lumivane-tests-effect";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    return application ? *application : *static_cast<QGuiApplication*>(QGuiApplication::instance());
}

// A picture in four quadrants of the given colours (top left, top right, bottom left,
// bottom right), so any placement, crop or offset shows.
inline Bitmap32 Quadrants(int w, int h, Color32 topLeft, Color32 topRight, Color32 bottomLeft, Color32 bottomRight)
{
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, y < h / 2 ? (x < w / 2 ? topLeft : topRight) : (x < w / 2 ? bottomLeft : bottomRight));
    return b;
}

inline Bitmap32 LoadPicture(const std::string& path)
{
    Bitmap32 picture;
    EXPECT_TRUE(DecodePicture(path, picture)) << path;
    return picture;
}

// A GIF as Qt's own reader (what a browser or viewer would use) sees it.
struct DecodedGif {
    std::vector<Bitmap32> Frames;
    std::vector<int> DelaysMs;
    Size ScreenSize;
    int LoopCount = 0;
};

inline DecodedGif ReadGif(QImageReader& reader)
{
    DecodedGif gif;
    gif.ScreenSize = {reader.size().width(), reader.size().height()};
    while (reader.canRead()) {
        const QImage image = reader.read();
        if (image.isNull())
            break;
        gif.Frames.push_back(FromQImage(image));
        gif.DelaysMs.push_back(reader.nextImageDelay());
    }
    gif.LoopCount = reader.loopCount();
    return gif;
}

struct ToolRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs the installed-style lumivane-effect program with these arguments.
inline ToolRun RunTool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(LUMIVANE_EFFECT_PATH), arguments);
    EXPECT_TRUE(process.waitForFinished(120000)) << "lumivane-effect did not end";
    ToolRun run;
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput().toStdString();
    run.Err = process.readAllStandardError().toStdString();
    return run;
}

// The two pictures a saver hands to its transition when a package holds OLD then NEW (PNG
// files) and shows them on one screen of `screen` size with size mode `mode`: the package is
// written and read back with the real writer and reader, and the composition runs as the
// saver window runs it (the first picture directly, the second to a transition).
struct ReferenceScene {
    Bitmap32 OldFrame;
    Bitmap32 NewFrame;
};

class ScreenOfSize final : public ScreenWindow {
public:
    explicit ScreenOfSize(Size size) : m_size(size) {}
    Size ClientSize() const override { return m_size; }
    void InvalidateScreen() override {}

private:
    Size m_size;
};

inline ReferenceScene ComposeInSaver(const std::string& folder, const std::string& oldPng, const std::string& newPng,
                                     Size screen, std::int32_t mode, std::uint32_t backgroundBgr,
                                     std::optional<std::uint32_t> seed)
{
    SetMonitorListProvider([screen] { return std::vector<Rect>{Rect::FromSize(0, 0, screen.Width, screen.Height)}; });
    SetDesktopPictureProvider([](Bitmap32&, int, const Rect&) { return false; });
    if (seed)
        RandomSeed(*seed);
    pack::PackageDescription description;
    description.Trailer.BackgroundColor = static_cast<std::int32_t>(backgroundBgr);
    description.Trailer.BackgroundColor2 = static_cast<std::int32_t>(backgroundBgr);
    description.Trailer.GradientStyle = 2;
    for (const std::string& path : {oldPng, newPng}) {
        pack::ItemSource item = pack::ItemFromFile(path);
        item.Fields.SizeMode = -1;  // the setting Stretch decides
        description.Items.push_back(item);
    }
    const std::string package = folder + "/reference.scr";
    pack::WritePackage(description, package);
    const PackageContents contents = ReadPackage(package);
    TPackageTrailer trailer = contents.Trailer;

    ScreenOfSize window(screen);
    Screens screens;
    screens.StartPrimaryScreen(&window);
    screens.DecideScreenCount(false);
    PrepareBackgroundColors(trailer);
    PrepareBackgrounds(screens, trailer, screen, nullptr);
    screens.PrepareLastFrames();
    Composer composer(screens, trailer,
                      ItemTables{package, contents.PackageStart, &contents.Items, &contents.ExtraItemData,
                                 &contents.Masks});
    composer.Settings = [mode] {
        CompositionSettings settings;
        settings.Stretch = mode;
        return settings;
    };
    ReferenceScene scene;
    composer.StartTransition = [&](const TransitionRequest& request) {
        scene.OldFrame = *request.OldImage;
        scene.NewFrame = *request.NewImage;
        composer.TransitionEnded();
    };
    composer.ShowDirectly = true;
    composer.LoadImage(0, false);
    composer.LoadImage(1, false);
    SetMonitorListProvider({});
    SetDesktopPictureProvider({});
    return scene;
}

}  // namespace lumivane::test
