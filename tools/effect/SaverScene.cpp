/*
 * Composes the full-screen images of two picture files by running the display code on a made-up
 * package and keeping what it hands to a transition. ReadPictureFile checks a file and names its
 * type; ComposeSaverScene joins the raw bytes in a temporary file, describes them as two items and
 * loads them one after the other. The StartTransition handler fills the result while the second
 * one loads. The monitor and desktop providers are set through free functions, not per scene, so
 * two scenes must not be composed at once.
 */
#include "effect/SaverScene.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryFile>

#include <vector>

#include "display/Backgrounds.h"
#include "display/Composer.h"
#include "display/Screens.h"
#include "package/Records.h"
#include "package/Trailer.h"
#include "platform/ImageDecoder.h"
#include "platform/Monitors.h"

namespace lumivane::effect {

namespace {

// The one screen of the scene: a window of the requested size that nobody paints.
class SceneWindow final : public ScreenWindow {
public:
    explicit SceneWindow(Size size) : m_size(size) {}
    Size ClientSize() const override { return m_size; }
    void InvalidateScreen() override {}

private:
    Size m_size;
};

// The monitor list and the desktop of the scene for as long as it is composed: one monitor
// of the screen's size and a black desktop, whatever display the tool runs on (or none).
class SceneMonitors {
public:
    // The size is captured by value, so the provider does not depend on the caller's variable.
    explicit SceneMonitors(Size size)
    {
        SetMonitorListProvider([size] { return std::vector<Rect>{Rect::FromSize(0, 0, size.Width, size.Height)}; });
        SetDesktopPictureProvider([](Bitmap32&, int, const Rect&) { return false; });
    }
    // Empty functions replace the lambdas, so they do not outlast the scene.
    ~SceneMonitors()
    {
        SetMonitorListProvider({});
        SetDesktopPictureProvider({});
    }
    // A copy's destructor would clear the providers while the original still needs them.
    SceneMonitors(const SceneMonitors&) = delete;
    SceneMonitors& operator=(const SceneMonitors&) = delete;
};

struct PictureFile {
    QByteArray Bytes;
    std::string Type;  // the item type a package would give it: ".PNG", ".JPG", ...
};

// Returns the file's bytes undecoded, with their type. The decoding at the end is only a test, so
// that a bad picture is reported by its path here; its result is dropped.
std::optional<PictureFile> ReadPictureFile(const std::string& path, std::string& error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read picture " + path + ": " + file.errorString().toStdString();
        return std::nullopt;
    }
    // Checked before readAll, so an oversized file is not loaded into memory.
    if (file.size() > PictureFileByteLimit()) {
        error = "picture " + path + " is too large to decode";
        return std::nullopt;
    }
    PictureFile picture;
    picture.Bytes = file.readAll();
    // readAll left the position at the end, and the format is detected from the start.
    file.seek(0);
    // The content names the format, whatever the file is called.
    const QByteArray format = QImageReader::imageFormat(&file).toUpper();
    if (format == "JPEG" || format == "JPG")
        picture.Type = ".JPG";
    else if (!format.isEmpty())
        picture.Type = "." + format.toStdString();
    else
        picture.Type = "." + QFileInfo(file).suffix().toUpper().toStdString();
    const std::vector<std::uint8_t> bytes(picture.Bytes.begin(), picture.Bytes.end());
    Bitmap32 decoded;
    if (!DecodePicture(bytes, decoded, picture.Type) || decoded.IsEmpty()) {
        error = "cannot read picture " + path + ": not a picture the decoders know";
        return std::nullopt;
    }
    return picture;
}

}  // namespace

// Asks the reader for the size first and decodes the whole picture only when it gives none. A
// picture stored as 4000x3000 with a quarter turn yields 3000x4000; the Rotate90 bit is also set
// for 270 degrees and for the mirrored quarter turns.
std::optional<Size> PictureFileSize(const std::string& path, std::string& error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read picture " + path + ": " + file.errorString().toStdString();
        return std::nullopt;
    }
    QImageReader reader(&file);
    QSize size = reader.size();
    if (!size.isValid()) {
        Bitmap32 decoded;
        if (!DecodePicture(path, decoded) || decoded.IsEmpty()) {
            error = "cannot read picture " + path + ": not a picture the decoders know";
            return std::nullopt;
        }
        return decoded.GetSize();
    }
    // JPEGs are shown upright: their EXIF orientation may swap the sides.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return Size{size.width(), size.height()};
}

std::optional<SaverScene> ComposeSaverScene(const SceneRequest& request, std::string& error)
{
    const std::optional<PictureFile> oldPicture = ReadPictureFile(request.OldPath, error);
    if (!oldPicture)
        return std::nullopt;
    const std::optional<PictureFile> newPicture = ReadPictureFile(request.NewPath, error);
    if (!newPicture)
        return std::nullopt;
    // Without a requested size the screen takes the upright size of the new picture.
    Size screenSize;
    if (request.ScreenSize) {
        screenSize = *request.ScreenSize;
    } else {
        const std::optional<Size> own = PictureFileSize(request.NewPath, error);
        if (!own)
            return std::nullopt;
        screenSize = *own;
    }
    if (screenSize.Width <= 0 || screenSize.Height <= 0 || PictureTooLargeToDecode(screenSize)) {
        error = "a screen of " + std::to_string(screenSize.Width) + "x" + std::to_string(screenSize.Height) +
                " is more than the engine can draw";
        return std::nullopt;
    }

    // Both pictures become the blocks of a package of two items, read by the composition
    // exactly as a saver reads its own.
    QTemporaryFile blocks(QDir::temp().filePath(QStringLiteral("lumivane-effect-XXXXXX.blocks")));
    // The flush matters because the composer gets the file by name and cannot see bytes still in
    // this object's buffer. The file is deleted when blocks goes out of scope, so blocks must
    // outlive the composer.
    if (!blocks.open() || blocks.write(oldPicture->Bytes) != oldPicture->Bytes.size() ||
        blocks.write(newPicture->Bytes) != newPicture->Bytes.size() || !blocks.flush()) {
        error = "cannot write a temporary file in " + QDir::tempPath().toStdString() + ": " +
                blocks.errorString().toStdString();
        return std::nullopt;
    }
    std::vector<TSaverItem> items(2);
    std::int32_t offset = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        const PictureFile& picture = i == 0 ? *oldPicture : *newPicture;
        TSaverItem& item = items[i];
        // The items lie back to back: with an old picture of 5000 bytes the new one starts at
        // offset 5000.
        item.Offset = offset;
        item.Size = static_cast<std::int32_t>(picture.Bytes.size());
        item.CompressedSize = 0;
        item.Type = picture.Type;
        // A picture's own size mode wins; without one the shared mode applies.
        item.SizeMode = (i == 0 ? request.OldSizeMode : request.NewSizeMode).value_or(request.SizeMode);
        item.MaskIndex = -1;
        item.EnterSoundIndex = -1;
        item.ItemEffectSpeed = -1;
        offset += item.Size;
    }
    const std::vector<TExtraIMGData> extra(2);
    const std::vector<TMaskRecord> masks;

    // Declared before the screens and the composer, so the providers are in place when these start
    // and are cleared only after they are gone.
    SceneMonitors monitors(screenSize);
    SceneWindow window(screenSize);
    Screens screens;
    screens.StartPrimaryScreen(&window);
    screens.DecideScreenCount(false);
    TPackageTrailer trailer;
    trailer.BackgroundColor = static_cast<std::int32_t>(request.BackgroundBgr);
    trailer.BackgroundColor2 = static_cast<std::int32_t>(request.BackgroundBgr);
    trailer.GradientStyle = 2;  // between two equal colours: one plain colour
    PrepareBackgroundColors(trailer);
    PrepareBackgrounds(screens, trailer, screenSize, nullptr);
    screens.PrepareLastFrames();

    Composer composer(screens, trailer,
                      ItemTables{blocks.fileName().toStdString(), 0, &items, &extra, &masks});
    composer.Settings = [&request] {
        CompositionSettings settings;
        settings.Stretch = request.SizeMode;
        return settings;
    };
    std::optional<SaverScene> scene;
    composer.StartTransition = [&](const TransitionRequest& transition) {
        // Copied, because the request holds only pointers to the images. No effect runs here, so
        // the transition is reported as ended at once.
        scene = SaverScene{*transition.OldImage, *transition.NewImage};
        composer.TransitionEnded();
    };
    composer.ShowDirectly = true;
    composer.LoadImage(0, false);
    if (composer.CurrentPicture != 0) {
        error = "cannot show picture " + request.OldPath;
        return std::nullopt;
    }
    composer.LoadImage(1, false);
    // Still empty when loading the second picture started no transition.
    if (!scene) {
        error = "cannot show picture " + request.NewPath;
        return std::nullopt;
    }
    return scene;
}

}  // namespace lumivane::effect
