/*
 * Lays out a small piece of HTML with Qt's rich-text document and either reports the size it takes
 * or paints it into a bitmap. Both paths set a paint device first, then fill the document through
 * the same loading step, then set the wrap width. Since they share the font, the prepared text and
 * the resolution of one layout image, a text painted at the width it was measured for wraps at the
 * same places.
 */
#include "platform/MarkupText.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>
#include <cmath>

#include "platform/PackageText.h"

namespace lumivane {

namespace {

// A document that never reads a resource: a feed's <img src="file:..."> or remote style
// sheet shows nothing instead of reading local files.
class ClosedDocument final : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Gives the "#rrggbb" form a style sheet takes, without alpha: Rgb(0, 0, 255) becomes "#0000ff".
QString ColorName(Color32 color)
{
    return QColor(static_cast<int>(RedOf(color)), static_cast<int>(GreenOf(color)), static_cast<int>(BlueOf(color)))
        .name(QColor::HexRgb);
}

QFont BaseFont(const MarkupFont& font)
{
    QFont result(FromWindows1252(font.Font.Family));
    // Qt rejects a pixel size of zero or less, hence the floor of 1.
    result.setPixelSize(std::max(1, TextPixelSize(font.Font)));
    result.setBold(font.Font.Bold);
    result.setItalic(font.Font.Italic);
    result.setUnderline(font.Font.Underline);
    result.setStrikeOut(font.Font.StrikeOut);
    result.setHintingPreference(QFont::PreferNoHinting);
    result.setStyleStrategy(font.Antialiased ? QFont::PreferAntialias : QFont::NoAntialias);
    return result;
}

// The mark-up as the rich-text engine reads it: line ends as the box treats them, and <big>
// as exactly two points more than the base size.
QString Prepared(std::string_view markup, const MarkupFont& font)
{
    QString text = QString::fromUtf8(markup.data(), static_cast<qsizetype>(markup.size()));
    // Line feeds go first, so a CR LF pair gives one break: "a\r\nb" becomes "a<br>b".
    text.remove(QLatin1Char('\n'));
    text.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    TextFont big = font.Font;
    // With no pixel size set, the point size below counts. A 16-pixel base is 16 * 72 / 96 = 12
    // points, so big text gets 14.
    big.PixelSize = 0;
    big.PointSize = font.Font.PixelSize > 0 ? font.Font.PixelSize * 72.0 / 96.0 + 2 : font.Font.PointSize + 2;
    static const QRegularExpression open(QStringLiteral("<big\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression close(QStringLiteral("</big\\s*>"), QRegularExpression::CaseInsensitiveOption);
    // The size is absolute, so a nested <big> grows no further.
    text.replace(open, QStringLiteral("<span style=\"font-size:%1px\">").arg(TextPixelSize(big)));
    text.replace(close, QStringLiteral("</span>"));
    return text;
}

void Load(QTextDocument& document, std::string_view markup, const MarkupFont& font, Color32 linkColor)
{
    document.setDocumentMargin(0);
    document.setDefaultFont(BaseFont(font));
    // Must come before setHtml: a default style sheet applies only to HTML set after it.
    document.setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(ColorName(linkColor)));
    document.setHtml(Prepared(markup, font));
}

// A 96-dpi image, so layouts never depend on the display's DPI.
QImage& LayoutDevice()
{
    static QImage device(1, 1, QImage::Format_ARGB32);
    return device;
}

}  // namespace

Size MeasureMarkup(std::string_view markup, const MarkupFont& font, int width)
{
    if (markup.empty() || width <= 0 || TextPixelSize(font.Font) == 0)
        return {};
    ClosedDocument document;
    document.documentLayout()->setPaintDevice(&LayoutDevice());
    // The link colour has no effect on the size, so any will do.
    Load(document, markup, font, Rgb(0, 0, 255));
    document.setTextWidth(width);
    // Rounded up, so a fractional width such as 40.2 gets 41 pixels.
    return {static_cast<int>(std::ceil(document.idealWidth())), static_cast<int>(std::ceil(document.size().height()))};
}

void DrawMarkup(Bitmap32& target, const Rect& rect, std::string_view markup, const MarkupFont& font, Color32 color,
                Color32 linkColor)
{
    if (markup.empty() || rect.Width() <= 0 || rect.Height() <= 0 || target.IsEmpty() || TextPixelSize(font.Font) == 0)
        return;
    // Wraps the target's own pixels without copying, so painting changes the bitmap directly.
    QImage image(reinterpret_cast<uchar*>(target.Bits()), target.Width(), target.Height(),
                 static_cast<qsizetype>(target.Width()) * 4, QImage::Format_ARGB32);
    image.setDotsPerMeterX(LayoutDevice().dotsPerMeterX());
    image.setDotsPerMeterY(LayoutDevice().dotsPerMeterY());
    ClosedDocument document;
    document.documentLayout()->setPaintDevice(&image);
    Load(document, markup, font, linkColor);
    document.setTextWidth(rect.Width());

    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, font.Antialiased);
    // The document draws from its own origin, so the clip below is relative to the rectangle's
    // corner.
    painter.translate(rect.Left, rect.Top);
    const QRectF clip(0, 0, rect.Width(), rect.Height());
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    // Colours text that has none of its own; links keep the style sheet's.
    context.palette.setColor(QPalette::Text, QColor(static_cast<int>(RedOf(color)), static_cast<int>(GreenOf(color)),
                                                    static_cast<int>(BlueOf(color))));
    document.documentLayout()->draw(&painter, context);
}

}  // namespace lumivane
