/*
 * Measures and draws package texts with Qt and supplies calendar names from the system locale.
 * Text passes through the same conversion, font set-up and pixel size whether it is measured or
 * drawn, and DrawText lays it out with the flags MeasureText uses, so the measured box fits the
 * drawing. A font size that comes to zero pixels or an empty text measures as nothing and draws
 * nothing.
 */
#include "platform/TextDrawing.h"

#include "platform/PackageText.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>

namespace lumivane {

namespace {

// Package texts are Windows-1252.
QString ToQString(std::string_view text)
{
    // Pairs go first: replacing single carriage returns before them would turn one "\r\n" into two
    // line breaks.
    QString result = FromWindows1252(text);
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

QFont ToQFont(const TextFont& font, int pixelSize)
{
    QFont result(FromWindows1252(font.Family));
    result.setPixelSize(pixelSize);
    result.setBold(font.Bold);
    result.setItalic(font.Italic);
    result.setUnderline(font.Underline);
    result.setStrikeOut(font.StrikeOut);
    // Sizes are exact pixels: no hinting that would change the advances per size.
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

constexpr int kLayoutFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;

// A 96-dpi image to measure against, so a measurement never depends on the display's DPI.
const QImage& MeasuringDevice()
{
    static const QImage device(1, 1, QImage::Format_ARGB32);
    return device;
}

}  // namespace

int TextPixelSize(const TextFont& font)
{
    // A pixel size wins over a point size; 12 points become 12 * 96 / 72 = 16 pixels.
    double pixels = font.PixelSize > 0 ? font.PixelSize : font.PointSize * 96.0 / 72.0;
    // Written as a negation so that NaN is refused too. From 0.5 on, rounding gives at least 1, so
    // 0 always means no text.
    if (!(pixels >= 0.5))
        return 0;
    return static_cast<int>(std::lround(std::min(pixels, static_cast<double>(MaxTextPixelSize))));
}

Size MeasureText(const TextFont& font, std::string_view text)
{
    const int pixels = TextPixelSize(font);
    if (pixels == 0 || text.empty())
        return {};
    const QFontMetrics metrics(ToQFont(font, pixels), &MeasuringDevice());
    // The empty rectangle sets no limit: without a word-wrap flag, lines end only at line feeds
    // and the box grows to fit them.
    const QRect box = metrics.boundingRect(QRect(0, 0, 0, 0), kLayoutFlags, ToQString(text));
    return {box.width(), box.height()};
}

int MeasureAdvance(const TextFont& font, std::string_view text)
{
    const int pixels = TextPixelSize(font);
    if (pixels == 0 || text.empty())
        return 0;
    const QFontMetrics metrics(ToQFont(font, pixels), &MeasuringDevice());
    // The advance is the distance to where following text would start, which can differ from the
    // width of the box.
    return metrics.horizontalAdvance(ToQString(text));
}

void DrawText(Bitmap32& target, Point at, const TextFont& font, std::string_view text, Color32 color)
{
    const int pixels = TextPixelSize(font);
    if (pixels == 0 || text.empty() || target.IsEmpty() || AlphaOf(color) == 0)
        return;
    // The painter works on the bitmap's own pixels: ARGB32 is this image format's layout.
    QImage image(reinterpret_cast<uchar*>(target.Bits()), target.Width(), target.Height(),
                 static_cast<qsizetype>(target.Width()) * 4, QImage::Format_ARGB32);
    // The metrics below are taken against this image, so it needs the measuring device's
    // resolution to agree with MeasureText.
    image.setDotsPerMeterX(MeasuringDevice().dotsPerMeterX());
    image.setDotsPerMeterY(MeasuringDevice().dotsPerMeterY());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(ToQFont(font, pixels));
    painter.setPen(QColor(static_cast<int>(RedOf(color)), static_cast<int>(GreenOf(color)),
                          static_cast<int>(BlueOf(color)), static_cast<int>(AlphaOf(color))));
    const QString string = ToQString(text);
    const QFontMetrics metrics(painter.font(), &image);
    const QRect box = metrics.boundingRect(QRect(0, 0, 0, 0), kLayoutFlags, string);
    // The spare pixel each way keeps text that fills its box from being cut off at the rectangle's
    // edge.
    painter.drawText(QRect(at.X, at.Y, box.width() + 1, box.height() + 1), kLayoutFlags, string);
}

std::string LocaleMonthName(int month)
{
    if (month < 1 || month > 12)
        return {};
    // The standalone form is the name as it appears without a day beside it, which differs in some
    // languages.
    return ToWindows1252(QLocale::system().standaloneMonthName(month, QLocale::LongFormat));
}

std::string LocaleShortDayName(int weekday)
{
    if (weekday < 1 || weekday > 7)
        return {};
    return ToWindows1252(QLocale::system().dayName(weekday, QLocale::ShortFormat));
}

// The result counts from Monday = 0, so Sunday, 7 in Qt, becomes 6.
int LocaleFirstDayOfWeek()
{
    // Qt counts Monday = 1 .. Sunday = 7.
    return static_cast<int>(QLocale::system().firstDayOfWeek()) - 1;
}

}  // namespace lumivane
