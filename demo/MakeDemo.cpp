// Paints the demo saver's pictures and writes the manifest that lumivane-pack builds the
// demo saver from. Usage: lumivane-make-demo OUTPUT_FOLDER
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "swfgen/SwfWriter.h"

namespace {

struct DemoPicture {
    const char* FileName;
    int Width;
    int Height;
    QColor Sky;
    QColor Ground;
    const char* Caption;
};

// A landscape of a gradient sky, a sun and rolling hills, with a title; different sizes,
// shapes and formats so the show exercises fitting and decoding.
QImage PaintPicture(const DemoPicture& p, int index)
{
    QImage image(p.Width, p.Height, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, p.Height);
    sky.setColorAt(0, p.Sky.darker(160));
    sky.setColorAt(0.7, p.Sky.lighter(130));
    painter.fillRect(image.rect(), sky);

    QRadialGradient sun(p.Width * (0.2 + 0.12 * index), p.Height * 0.3, p.Height * 0.18);
    sun.setColorAt(0, QColor(255, 250, 220));
    sun.setColorAt(0.5, QColor(255, 210, 120, 220));
    sun.setColorAt(1, QColor(255, 180, 80, 0));
    painter.fillRect(image.rect(), sun);

    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hills;
        const double base = p.Height * (0.62 + 0.1 * layer);
        hills.moveTo(0, p.Height);
        for (int x = 0; x <= p.Width; x += 8) {
            const double y = base + std::sin(x * (0.004 + 0.002 * layer) + index + layer) * p.Height * 0.05;
            hills.lineTo(x, y);
        }
        hills.lineTo(p.Width, p.Height);
        painter.fillPath(hills, p.Ground.darker(100 + 40 * layer));
    }

    QFont font = painter.font();
    font.setPixelSize(std::max(24, p.Height / 10));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0, 120));
    const QRect titleArea(0, p.Height / 12 + 4, p.Width + 4, p.Height / 6);
    painter.drawText(titleArea, Qt::AlignHCenter | Qt::AlignTop, QString::fromLatin1(p.Caption));
    painter.setPen(Qt::white);
    painter.drawText(titleArea.translated(-4, -4), Qt::AlignHCenter | Qt::AlignTop, QString::fromLatin1(p.Caption));
    painter.end();
    return image;
}

// The logo: a rounded badge with the saver's name, half-transparent at its edges.
// An animated GIF of a turning colour wheel: sixteen colours (entry 0 the background, 1..15
// round the hue circle), every frame whole, shown 80 ms each and repeated for ever. Qt
// writes no GIF, so the file is made here: the image data is stored without compression,
// a clear code before every twelve pixel codes keeping each code five bits wide, which any
// decoder reads without building a dictionary.
QByteArray PaintWheelGif(int size, int frameCount)
{
    std::array<QColor, 16> palette;
    palette[0] = QColor(16, 24, 48);
    for (int i = 1; i < 16; ++i)
        palette[i] = QColor::fromHsv((i - 1) * 24, 200, 240);

    QByteArray out("GIF89a");
    auto word = [&out](int value) {
        out.append(static_cast<char>(value & 0xFF));
        out.append(static_cast<char>((value >> 8) & 0xFF));
    };
    word(size);
    word(size);
    out.append(static_cast<char>(0xF3));  // global palette of 16 entries
    out.append('\0');
    out.append('\0');
    for (const QColor& colour : palette) {
        out.append(static_cast<char>(colour.red()));
        out.append(static_cast<char>(colour.green()));
        out.append(static_cast<char>(colour.blue()));
    }
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop for ever

    for (int frame = 0; frame < frameCount; ++frame) {
        QImage picture(size, size, QImage::Format_RGB32);
        picture.fill(palette[0]);
        QPainter painter(&picture);
        painter.setPen(Qt::NoPen);
        const double centre = size / 2.0;
        for (int spoke = 0; spoke < 15; ++spoke) {
            const double angle = 2 * M_PI * (spoke + frame * 15.0 / frameCount) / 15;
            painter.setBrush(palette[1 + (spoke + frame) % 15]);
            const double radius = size * (0.06 + 0.04 * ((spoke + frame) % 5) / 4.0);
            painter.drawEllipse(QPointF(centre + size * 0.34 * std::cos(angle), centre + size * 0.34 * std::sin(angle)),
                                radius, radius);
        }
        painter.end();

        out.append("\x21\xF9\x04\x04\x08\x00\x00\x00", 8);  // 80 ms, keep the frame
        out.append(static_cast<char>(0x2C));
        word(0);
        word(0);
        word(size);
        word(size);
        out.append('\0');
        constexpr int MinCodeSize = 4;
        constexpr std::uint32_t Clear = 16, End = 17;
        out.append(static_cast<char>(MinCodeSize));
        QByteArray data;
        std::uint32_t bits = 0;
        int bitCount = 0;
        auto put = [&](std::uint32_t code) {
            bits |= code << bitCount;
            bitCount += 5;
            while (bitCount >= 8) {
                data.append(static_cast<char>(bits & 0xFF));
                bits >>= 8;
                bitCount -= 8;
            }
        };
        int run = 0;
        for (int y = 0; y < size; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < size; ++x) {
                if (run == 0)
                    put(Clear);
                std::uint32_t index = 0;
                for (std::uint32_t i = 0; i < palette.size(); ++i)
                    if (palette[i].rgb() == (row[x] | 0xFF000000u))
                        index = i;
                put(index);
                run = (run + 1) % 12;
            }
        }
        put(End);
        if (bitCount > 0)
            data.append(static_cast<char>(bits & 0xFF));
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const qsizetype length = std::min<qsizetype>(255, data.size() - at);
            out.append(static_cast<char>(length));
            out.append(data.mid(at, length));
        }
        out.append('\0');
    }
    out.append(static_cast<char>(0x3B));
    return out;
}

QImage PaintLogo()
{
    QImage image(300, 84, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 30, 60, 190));
    painter.drawRoundedRect(QRectF(2, 2, 296, 80), 20, 20);
    painter.setBrush(QColor(255, 200, 90));
    painter.drawEllipse(QRectF(18, 18, 48, 48));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(34);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(80, 0, 210, 84), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Lumivane"));
    painter.end();
    return image;
}

// The exit banner: thanks for watching, with the project's address.
QImage PaintExitBanner()
{
    QImage image(480, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, QColor(40, 60, 120));
    sky.setColorAt(1, QColor(200, 110, 90));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 200, 90));
    painter.drawEllipse(QRectF(30, 60, 80, 80));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(130, 50, 340, 50), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Thanks for watching"));
    font.setPixelSize(18);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRectF(130, 100, 340, 40), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Click to visit the Lumivane page"));
    painter.end();
    return image;
}

// The clock face: a disc with twelve marks; transparent outside the disc.
QImage PaintClockFace(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 4));
    painter.setBrush(QColor(250, 248, 240, 225));
    painter.drawEllipse(QRectF(3, 3, size - 6, size - 6));
    painter.translate(size / 2.0, size / 2.0);
    for (int mark = 0; mark < 12; ++mark) {
        painter.setPen(QPen(QColor(40, 40, 40), mark % 3 == 0 ? 6 : 3));
        painter.drawLine(QPointF(0, -size * 0.42), QPointF(0, -size * (mark % 3 == 0 ? 0.33 : 0.37)));
        painter.rotate(30);
    }
    painter.end();
    return image;
}

// A hand at the face's size, pointing up from the centre (its pivot).
QImage PaintClockHand(int size, double length, double width, QColor color)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double c = size / 2.0;
    painter.drawRoundedRect(QRectF(c - width / 2, c - size * length, width, size * length + width), width / 2, width / 2);
    painter.drawEllipse(QPointF(c, c), width, width);
    painter.end();
    return image;
}

// The calendar's background at the size its layout takes at scale 0.5, and today's mark.
QImage PaintCalendarBackground()
{
    QImage image(360, 400, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 200), 2));
    painter.setBrush(QColor(15, 25, 45, 200));
    painter.drawRoundedRect(QRectF(1, 1, 358, 398), 18, 18);
    painter.end();
    return image;
}

QImage PaintTodayMark()
{
    QImage image(72, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 120, 40, 230));
    painter.drawEllipse(QRectF(4, 2, 64, 60));
    painter.end();
    return image;
}

bool Save(const QImage& image, const QString& path)
{
    const bool jpeg = path.endsWith(QLatin1String(".jpg"));
    return (jpeg ? image.convertToFormat(QImage::Format_RGB32) : image).save(path, nullptr, jpeg ? 90 : -1);
}

QJsonObject Named(const char* name, int value) { return QJsonObject{{"name", name}, {"integer", value}}; }
QJsonObject NamedFile(const char* name, const char* file) { return QJsonObject{{"name", name}, {"file", file}}; }

// The clock at the top right and the calendar at a random corner that changes with every
// slide and avoids the clock's; colours are 0xRRGGBB, sizes points at scale 1.
QJsonArray OverlaySettings()
{
    return QJsonArray{
        NamedFile("o:clock:face", "clock-face.png"),
        NamedFile("o:clock:hand h", "clock-hour.png"),
        NamedFile("o:clock:hand min", "clock-minute.png"),
        NamedFile("o:clock:hand sec", "clock-second.png"),
        Named("o:clock:position", 2),
        Named("o:clock:spacing", 30),
        NamedFile("o:cld:bg", "calendar.png"),
        NamedFile("o:cld:todaybg", "calendar-today.png"),
        Named("o:cld:aspect", 50000000),
        QJsonObject{{"name", "o:cld:font"}, {"text", "Tahoma"}},
        Named("o:cld:monthc", 0xFFFFFF),   Named("o:cld:months", 36),
        Named("o:cld:daynamec", 0xB0C4DE), Named("o:cld:daynames", 24),
        Named("o:cld:day7namec", 0xFF8080), Named("o:cld:day7names", 24),
        Named("o:cld:datec", 0xFFFFFF),    Named("o:cld:dates", 36),
        Named("o:cld:date7c", 0xFF8080),   Named("o:cld:date7s", 36),
        Named("o:cld:outdatec", 0x708090), Named("o:cld:outdates", 30),
        Named("o:cld:todaynamec", 0xFFFFFF),
        Named("o:cld:position", 7),
        Named("o:cld:spacing", 30),
    };
}

// A mono 16-bit WAV file of the given samples.
QByteArray Wav(const std::vector<std::int16_t>& samples, int rate)
{
    QByteArray wav;
    const auto put32 = [&wav](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav.append(static_cast<char>(v >> (8 * i)));
    };
    const auto put16 = [&wav](std::uint16_t v) {
        wav.append(static_cast<char>(v));
        wav.append(static_cast<char>(v >> 8));
    };
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    wav.append("RIFF");
    put32(36 + dataSize);
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(static_cast<std::uint32_t>(rate));
    put32(static_cast<std::uint32_t>(rate) * 2);
    put16(2);
    put16(16);
    wav.append("data");
    put32(dataSize);
    for (const std::int16_t sample : samples)
        put16(static_cast<std::uint16_t>(sample));
    return wav;
}

// Plucked notes (a sine with a soft octave, fading out) laid one after another; a note of
// frequency 0 is a rest.
std::vector<std::int16_t> PlayNotes(const std::vector<double>& frequencies, double noteSeconds, int rate,
                                    double loudness)
{
    const auto noteLength = static_cast<std::size_t>(noteSeconds * rate);
    std::vector<double> mix(noteLength * (frequencies.size() + 2), 0.0);
    for (std::size_t n = 0; n < frequencies.size(); ++n) {
        if (frequencies[n] <= 0)
            continue;
        // Each note rings on for two note lengths beneath the next ones.
        for (std::size_t i = 0; i < noteLength * 3; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double attack = std::min(1.0, t / 0.01);
            const double envelope = attack * std::exp(-t * 3.0);
            const double tone = std::sin(2 * M_PI * frequencies[n] * t) + 0.3 * std::sin(4 * M_PI * frequencies[n] * t);
            mix[n * noteLength + i] += envelope * tone;
        }
    }
    std::vector<std::int16_t> samples(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i)
        samples[i] = static_cast<std::int16_t>(std::clamp(mix[i] * loudness, -1.0, 1.0) * 32767);
    return samples;
}

// The demo's melody: a slow tune on a pentatonic scale, about 14 seconds.
QByteArray MakeMelody()
{
    constexpr double C = 261.63, D = 293.66, E = 329.63, G = 392.00, A = 440.00, C5 = 523.25, D5 = 587.33;
    const std::vector<double> tune = {E, G, A, C5, A, G, E, 0, D, E, G, A, G, E, D, 0,
                                      E, G, A, C5, D5, C5, A, G, A, G, E, D, C, 0, 0, 0};
    return Wav(PlayNotes(tune, 0.42, 22050, 0.35), 22050);
}

// The enter sound of one picture: a short rising chime.
QByteArray MakeChime()
{
    return Wav(PlayNotes({1046.5, 1318.5, 1568.0}, 0.08, 22050, 0.3), 22050);
}

QJsonObject Manifest(const QStringList& pictures, const QStringList& captions)
{
    QJsonObject trailer{
        {"Seconds", 4},          {"DisplayOrder", 0},      {"Stretch", 0},           {"EffectSpeed", 7},
        {"BackgroundColor", 0x202020}, {"BackgroundColor2", 0x603010}, {"GradientStyle", 1},
        {"ExitMouseMove", 1},    {"ExitMouseButton", 1},   {"ExitKeyboard", 1},      {"ExitESC", 1},
        {"AllowPresentationMode", 1}, {"WallpaperKey", 1},
        {"LogoPosition", 5},     {"LogoOffsetX", 0},       {"LogoOffsetY", 24},
        // Still pictures zoom, drift and tilt slowly over their time.
        {"ZoomPan", 1},          {"ZoomRotate", 1},
    };
    // Every effect of the catalogue: the effect list holds one character per effect number.
    QString effects;
    for (int effect = 1; effect <= 120; ++effect)
        effects.append(QChar(effect));
    QJsonObject texts{
        {"SaverName", "Lumivane Demo"},
        {"AboutText", "The Lumivane demo saver: generated landscapes and every transition effect."},
        {"Effects", effects},
        {"ExitBannerUrl", "https://example.org/lumivane"},
    };
    // Every picture has a caption at the bottom left: white with a shadow, and every other
    // one on a box of its own.
    QJsonArray items;
    for (int i = 0; i < pictures.size(); ++i) {
        const QString& picture = pictures[i];
        QJsonObject item{{"file", picture}, {"compressed", picture.endsWith(QLatin1String(".png"))}};
        // The animated GIF plays at its own size in the middle of the screen.
        if (picture.endsWith(QLatin1String(".gif")))
            item["SizeMode"] = 2;
        // The video item plays at its own size in the middle of the screen, to its end.
        if (picture.endsWith(QLatin1String(".mpg")))
            item["SizeMode"] = 2;
        // So does the Flash movie, until its timeline stops.
        if (picture.endsWith(QLatin1String(".swf"))) {
            item["SizeMode"] = 2;
            item["DurationSeconds"] = -1;
        }
        // The second picture rings a chime over the music when it comes in.
        if (i == 1)
            item["EnterSoundIndex"] = 0;
        item["Caption"] = captions[i];
        item["LabelPosition"] = 3;
        item["LabelX"] = 40;
        item["LabelY"] = 40;
        item["LabelFontName"] = i % 2 ? "Times New Roman" : "Arial";
        item["LabelFontSize"] = 26;
        item["LabelFontStyle"] = i % 3 == 2 ? 6 : 2;
        item["LabelFontColor"] = 0xFFFFFF;
        item["LabelBackColor"] = 0x603010;
        item["LabelTransparent"] = i % 2 == 0 ? 1 : 0;
        item["LabelShadow"] = 1;
        item["LabelAntialiased"] = 1;
        items.append(item);
    }
    return QJsonObject{{"trailer", trailer},
                       {"texts", texts},
                       {"previewImage", QJsonObject{{"file", "preview.bmp"}}},
                       {"logo", QJsonObject{{"file", "logo.png"}, {"compressed", true}}},
                       {"exitBanner", QJsonObject{{"file", "exit-banner.png"}, {"compressed", true}}},
                       {"items", items},
                       {"melodies", QJsonArray{QJsonObject{{"file", "tune.wav"}, {"compressed", true}}}},
                       {"sounds", QJsonArray{QJsonObject{{"file", "chime.wav"}, {"compressed", true}}}},
                       {"named", OverlaySettings()}};
}

}  // namespace

using lumivane::SwfCompression;
using lumivane::SwfEnding;
using lumivane::SwfMovieSpec;
using lumivane::WriteSwfMovie;

int main(int argc, char* argv[])
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [VIDEO_CLIP]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    const DemoPicture pictures[] = {
        {"dawn.jpg", 1600, 1200, QColor(90, 120, 200), QColor(60, 110, 60), "Lumivane"},
        {"meadow.png", 1920, 1080, QColor(80, 170, 230), QColor(90, 150, 50), "Meadow"},
        {"dusk.jpg", 800, 600, QColor(200, 90, 120), QColor(70, 50, 90), "Dusk"},
        {"tower.png", 900, 1400, QColor(40, 60, 140), QColor(30, 70, 80), "Tower"},
        {"coast.jpg", 2400, 1000, QColor(60, 160, 200), QColor(200, 180, 120), "Coast"},
        {"night.jpg", 1280, 1024, QColor(20, 20, 70), QColor(20, 40, 30), "Night"},
    };
    const struct {
        const char* FileName;
        QImage Picture;
    } overlays[] = {
        {"logo.png", PaintLogo()},
        {"exit-banner.png", PaintExitBanner()},
        {"clock-face.png", PaintClockFace(220)},
        {"clock-hour.png", PaintClockHand(220, 0.25, 10, QColor(30, 30, 30))},
        {"clock-minute.png", PaintClockHand(220, 0.36, 7, QColor(30, 30, 30))},
        {"clock-second.png", PaintClockHand(220, 0.40, 3, QColor(200, 30, 30))},
        {"calendar.png", PaintCalendarBackground()},
        {"calendar-today.png", PaintTodayMark()},
    };
    for (const auto& overlay : overlays)
        if (!overlay.Picture.save(folder.filePath(QString::fromLatin1(overlay.FileName)), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", overlay.FileName);
            return 1;
        }

    QStringList names;
    QStringList captions;
    int index = 0;
    for (const DemoPicture& picture : pictures) {
        const QString name = QString::fromLatin1(picture.FileName);
        if (!Save(PaintPicture(picture, index++), folder.filePath(name))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(folder.filePath(name)));
            return 1;
        }
        names.append(name);
        captions.append(QStringLiteral("%1 - picture %2 of %3")
                            .arg(QString::fromLatin1(picture.Caption))
                            .arg(index)
                            .arg(static_cast<int>(std::size(pictures))));
    }
    // The animated GIF goes between the stills (fifth once the Flash movie is in).
    QFile wheel(folder.filePath(QStringLiteral("wheel.gif")));
    if (!wheel.open(QIODevice::WriteOnly) || wheel.write(PaintWheelGif(280, 20)) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(wheel.fileName()));
        return 1;
    }
    wheel.close();
    names.insert(3, QStringLiteral("wheel.gif"));
    captions.insert(3, QStringLiteral("Colour wheel - an animated GIF"));
    // The video clip, made beside the content at build time (seventh in the end).
    if (argc == 3) {
        names.insert(5, QString::fromLocal8Bit(argv[2]));
        captions.insert(5, QString());
    }
    // A small Flash movie comes third (before the GIF and the video): a bar that crosses
    // the stage and stops.
    {
        SwfMovieSpec plan;
        plan.Width = 480;
        plan.Height = 270;
        plan.Background = 0x102040;
        plan.Fill = 0xF0A030;
        plan.RectX = 0;
        plan.RectY = 95;
        plan.RectWidth = 80;
        plan.RectHeight = 80;
        plan.StepX = 4;
        plan.FrameRate = 24;
        plan.FrameCount = 101;
        plan.Ending = SwfEnding::Stop;
        plan.Compression = SwfCompression::Zlib;
        const std::vector<std::uint8_t> movie = WriteSwfMovie(plan);
        QFile file(folder.filePath(QStringLiteral("bar.swf")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(movie.data()), static_cast<qint64>(movie.size())) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
        names.insert(2, QStringLiteral("bar.swf"));
        captions.insert(2, QString());
    }

    const struct {
        const char* FileName;
        QByteArray Bytes;
    } sounds[] = {{"tune.wav", MakeMelody()}, {"chime.wav", MakeChime()}};
    for (const auto& sound : sounds) {
        QFile file(folder.filePath(QString::fromLatin1(sound.FileName)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(sound.Bytes) != sound.Bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }

    const QImage preview = PaintPicture(pictures[0], 0).scaled(152, 112, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!preview.convertToFormat(QImage::Format_RGB32).save(folder.filePath(QStringLiteral("preview.bmp")), "BMP"))
        return 1;

    QFile manifest(folder.filePath(QStringLiteral("demo.json")));
    if (!manifest.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    manifest.write(QJsonDocument(Manifest(names, captions)).toJson());
    return 0;
}
