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
#include <cmath>
#include <cstdio>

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

bool Save(const QImage& image, const QString& path)
{
    const bool jpeg = path.endsWith(QLatin1String(".jpg"));
    return (jpeg ? image.convertToFormat(QImage::Format_RGB32) : image).save(path, nullptr, jpeg ? 90 : -1);
}

QJsonObject Manifest(const QStringList& pictures)
{
    QJsonObject trailer{
        {"Seconds", 4},          {"DisplayOrder", 0},      {"Stretch", 0},           {"EffectSpeed", 7},
        {"BackgroundColor", 0x202020}, {"BackgroundColor2", 0x603010}, {"GradientStyle", 1},
        {"ExitMouseMove", 1},    {"ExitMouseButton", 1},   {"ExitKeyboard", 1},      {"ExitESC", 1},
        {"AllowPresentationMode", 1},
    };
    // Every effect of the catalogue: the effect list holds one character per effect number.
    QString effects;
    for (int effect = 1; effect <= 120; ++effect)
        effects.append(QChar(effect));
    QJsonObject texts{
        {"SaverName", "Lumivane Demo"},
        {"AboutText", "The Lumivane demo saver: generated landscapes and every transition effect."},
        {"Effects", effects},
    };
    QJsonArray items;
    for (const QString& picture : pictures)
        items.append(QJsonObject{{"file", picture}, {"compressed", picture.endsWith(QLatin1String(".png"))}});
    return QJsonObject{{"trailer", trailer},
                       {"texts", texts},
                       {"previewImage", QJsonObject{{"file", "preview.bmp"}}},
                       {"items", items}};
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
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
    QStringList names;
    int index = 0;
    for (const DemoPicture& picture : pictures) {
        const QString name = QString::fromLatin1(picture.FileName);
        if (!Save(PaintPicture(picture, index++), folder.filePath(name))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(folder.filePath(name)));
            return 1;
        }
        names.append(name);
    }
    const QImage preview = PaintPicture(pictures[0], 0).scaled(152, 112, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!preview.convertToFormat(QImage::Format_RGB32).save(folder.filePath(QStringLiteral("preview.bmp")), "BMP"))
        return 1;

    QFile manifest(folder.filePath(QStringLiteral("demo.json")));
    if (!manifest.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    manifest.write(QJsonDocument(Manifest(names)).toJson());
    return 0;
}
