/*
 * Supplies the wallpaper command with what it needs from a running show: which picture is visible,
 * the stretch setting, a message on screen, and the picture written out as a bitmap file. The
 * entry function at the end builds a short-lived host around the show and the session and passes
 * it to the command, which calls back through the WallpaperHost interface. The picture is read
 * again from its stored bytes, not taken from the screen, so overlays and scaling do not end up in
 * the file.
 */
#include "app/WallpaperStep.h"

#include <QFile>
#include <exception>
#include <utility>
#include <vector>

#include "app/SaverSession.h"
#include "app/ShowController.h"
#include "common/Trace.h"
#include "display/Composer.h"
#include "package/Extract.h"
#include "platform/ImageDecoder.h"
#include "platform/TextDrawing.h"
#include "platform/Wallpaper.h"
#include "show/WallpaperCommand.h"

namespace lumivane {

namespace {

// The item's picture as stored: the replacement file of a content update, else its block.
// Nothing larger than a picture the decoders accept is read.
bool ReadStoredPicture(const SaverSession& session, std::int32_t index, std::vector<std::uint8_t>& bytes)
{
    const TSaverItem& item = session.Items[static_cast<std::size_t>(index)];
    // ExtraItemData may be shorter than Items; an index beyond its end counts as having no
    // replacement.
    const std::string outside = static_cast<std::size_t>(index) < session.ExtraItemData.size()
                                    ? session.ExtraItemData[static_cast<std::size_t>(index)].FileName
                                    : std::string{};
    if (!outside.empty()) {
        QFile file(QString::fromStdString(outside));
        // The size is checked before readAll, so an oversized file is never loaded. A replacement
        // that cannot be used fails the read; there is no falling back to the package's block.
        if (!file.open(QIODevice::ReadOnly) || file.size() > PictureFileByteLimit())
            return false;
        const QByteArray data = file.readAll();
        bytes.assign(data.begin(), data.end());
        return !bytes.empty();
    }
    ExtractControl control;
    control.MaxSize = PictureFileByteLimit();
    control.AcceptHead = [&item](std::span<const std::uint8_t> head) { return !PictureHeadRefused(head, item.Type); };
    MemoryStream stream;
    if (ExtractBlockToStream(stream, session.ProgramFile, item.CompressedSize > 0, item.Size, item.CompressedSize,
                             session.Package.DataPosition(item), control) != ExtractResult::Done)
        return false;
    bytes = stream.Bytes();
    return !bytes.empty();
}

class ShowWallpaperHost final : public WallpaperHost {
public:
    ShowWallpaperHost(ShowController& show, SaverSession& session) : m_show(show), m_session(session) {}

    std::int32_t CurrentPicture() const override
    {
        // This is the last picture composed, which can lag behind the show: with picture 3
        // composed and the show at item 4, the two differ and the result is -1.
        const std::int32_t picture = m_show.CurrentPicture();
        // While a Flash movie or a video plays, no picture is on screen.
        if (picture < 0 || picture != m_show.CurrentItem() || m_show.FlashPlaying() || m_show.VideoPlaying() ||
            picture >= static_cast<std::int32_t>(m_session.Items.size()))
            return -1;
        const std::string& type = m_session.Items[static_cast<std::size_t>(picture)].Type;
        return IsFlashType(type) || IsVideoType(type) ? -1 : picture;
    }
    std::int32_t Stretch() const override { return m_session.Settings.Stretch; }
    void ShowSettingMessage() override
    {
        Screen& main = m_show.ShowScreens()[0];
        Bitmap32 frame = std::as_const(main).Buffer();
        if (frame.IsEmpty())
            return;
        TextFont font;
        font.PixelSize = 16;
        const std::string text = "Setting this picture as wallpaper";
        const Size size = MeasureText(font, text);
        // The text starts at (100, 200) with a margin of 4 pixels at the sides and 2 above and
        // below: a text of 120 by 18 gets a box of 128 by 22 at (96, 198). The loops clip it to
        // the frame.
        const Rect box = Rect::FromSize(100 - 4, 200 - 2, size.Width + 8, size.Height + 4);
        for (int y = std::max(box.Top, 0); y < std::min(box.Bottom, frame.Height()); ++y)
            for (int x = std::max(box.Left, 0); x < std::min(box.Right, frame.Width()); ++x)
                frame.Row(y)[x] = 0xFFFFFFFFu;
        DrawText(frame, {100, 200}, font, text, 0xFF000000u);
        main.Show(frame);
        // Paints now, as an ordinary update would wait for the event loop.
        m_show.RepaintNow();
    }
    std::string WallpaperFolder() override { return UserDataFolder(); }
    bool WriteWallpaperBitmap(std::int32_t item, const std::string& path) override
    {
        // The item must be a valid index into Items, as CurrentPicture returns when it is not -1;
        // it is not checked again here.
        std::vector<std::uint8_t> bytes;
        if (!ReadStoredPicture(m_session, item, bytes))
            return false;
        return WriteBitmapFile(bytes, m_session.Items[static_cast<std::size_t>(item)].Type, path);
    }
    bool SetDesktopWallpaper(const std::string& path, bool stretched) override
    {
        // Without the qualifier the name would find this method itself and recurse.
        return lumivane::SetDesktopWallpaper(path, stretched);
    }
    void Trace(const std::string& text) override { lumivane::Trace(text); }

private:
    ShowController& m_show;
    SaverSession& m_session;
};

}  // namespace

void SetCurrentImageAsWallpaper(ShowController& show, SaverSession& session)
{
    // A standard exception ends only the wallpaper step: it is traced and the caller carries on.
    try {
        ShowWallpaperHost host(show, session);
        lumivane::SetCurrentImageAsWallpaper(host);
    } catch (const std::exception& error) {
        Trace(std::string("Wallpaper not set: ") + error.what());
    }
}

}  // namespace lumivane
