/*
 * Shows one picture from the package in a modal, frameless window, at most once until the flag is
 * reset. DisplayExitBanner extracts and decodes the picture first, so the window is built only
 * when there is something to show, then blocks in a nested event loop. A click on either picture
 * control, or CloseExitBanner, closes the window and ends that loop. The two file-level variables
 * carry the state between these calls: one marks the run as used, the other points at the window
 * while it is up.
 */
#include "exitbanner/ExitBanner.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <functional>

#include "common/Trace.h"
#include "package/Extract.h"
#include "package/MemoryStream.h"
#include "platform/Desktop.h"
#include "platform/ImageDecoder.h"
#include "platform/PackageText.h"
#include "platform/PresentationIcons.h"
#include "platform/QtImage.h"

namespace lumivane {

namespace {

bool g_displayed = false;  // user-interface thread only; set once per run, never cleared
TExitWindow* g_shown = nullptr;  // the banner while DisplayExitBanner shows it

// A picture control with a click handler.
class ClickablePicture final : public QLabel {
public:
    ClickablePicture(QWidget* parent, std::function<void()> onClick) : QLabel(parent), m_onClick(std::move(onClick)) {}

protected:
    // Acts on release, not press: a press that is dragged off the control before letting go does
    // nothing.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

}  // namespace

QImage LoadExitBannerPicture(const ExitBannerSource& source)
{
    if (source.StoredSize <= 0 || source.Size <= 0)
        return {};
    try {
        ExtractControl control;
        // Both limits act during extraction, so an oversized or refused picture is dropped before
        // the decoder sees it.
        control.MaxSize = PictureFileByteLimit();
        control.AcceptHead = [&](std::span<const std::uint8_t> head) { return !PictureHeadRefused(head, source.Type); };
        MemoryStream stream;
        if (ExtractBlockToStream(stream, source.PackagePath, true, source.Size, source.StoredSize,
                                 source.BlockPosition, control) != ExtractResult::Done || stream.Size() == 0)
            return {};
        Bitmap32 picture;
        if (!DecodePicture(stream.Bytes(), picture, source.Type) || picture.IsEmpty())
            return {};
        return ToQImage(picture);
    } catch (const std::exception& error) {
        Trace(std::string("Exit banner not read: ") + error.what());
        return {};
    }
}

bool IsBannerAddress(const std::string& url)
{
    if (url.empty())
        return false;
    const QUrl address(FromWindows1252(url), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !address.host().isEmpty();
}

TExitWindow::TExitWindow(const QImage& picture, std::string url) : m_url(std::move(url))
{
    setWindowTitle(QStringLiteral("Exit Banner"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    setFixedSize(picture.width(), picture.height());

    imgBanner = new ClickablePicture(this, [this] { imgBannerClick(); });
    imgBanner->setObjectName(QStringLiteral("imgBanner"));
    imgBanner->setAttribute(Qt::WA_TranslucentBackground);
    imgBanner->setGeometry(rect());
    imgBanner->setPixmap(QPixmap::fromImage(picture));
    if (IsBannerAddress(m_url))
        imgBanner->setCursor(Qt::PointingHandCursor);

    imgClose = new ClickablePicture(this, [this] { CloseClick(); });
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setAttribute(Qt::WA_TranslucentBackground);
    // For a picture 400 wide, the left edge is 400 - 9 - 21 = 370, leaving 9 pixels free on the
    // right.
    imgClose->setGeometry(width() - kCloseGlyphRight - kCloseGlyphSize, kCloseGlyphTop, kCloseGlyphSize,
                          kCloseGlyphSize);
    // The qualifier is needed because the member CloseGlyph() hides the free function of the same
    // name.
    imgClose->setPixmap(lumivane::CloseGlyph(kCloseGlyphSize, std::max<qreal>(devicePixelRatioF(), 1)));
    imgClose->setCursor(Qt::PointingHandCursor);
    imgClose->setToolTip(QStringLiteral("Close"));
    imgClose->raise();
}

void TExitWindow::PlaceOn(const Rect& screen)
{
    move(screen.Left + (screen.Width() - width()) / 2, screen.Top + (screen.Height() - height()) / 2);
}

void TExitWindow::paintEvent(QPaintEvent*)
{
    // Shape1: a white rectangle with a 1-pixel black outline behind the picture.
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    // A 1-pixel pen draws one pixel past the rectangle's width and height, so without the -1 the
    // right and bottom lines would fall outside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TExitWindow::imgBannerClick()
{
    if (IsBannerAddress(m_url))
        OpenAddress(m_url);
    else if (!m_url.empty())
        Trace("Exit banner address not opened: not a web address");
    close();
}

void TExitWindow::CloseClick() { close(); }

void DisplayExitBanner(const ExitBannerSource& source, const Rect& screen)
{
    if (g_displayed)
        return;
    // Set before the checks, so a missing or unreadable banner also uses up the run's one showing.
    g_displayed = true;
    if (source.StoredSize <= 0)
        return;
    const QImage picture = LoadExitBannerPicture(source);
    if (picture.isNull())
        return;
    try {
        TExitWindow window(picture, source.Url);
        window.PlaceOn(screen);
        g_shown = &window;
        window.exec();
    } catch (const std::exception& error) {
        Trace(std::string("Exit banner not shown: ") + error.what());
    }
    // Reached after a normal close and after a caught exception alike; the window is a local of
    // the try block and already destroyed here, so the pointer must not outlive it.
    g_shown = nullptr;
}

bool CloseExitBanner()
{
    if (!g_shown)
        return false;
    g_shown->close();
    return true;
}

bool ExitBannerDisplayed() { return g_displayed; }

void ResetExitBanner() { g_displayed = false; }

}  // namespace lumivane
