/*
 * Turns a folder of pictures and videos, with optional music, into a package description and
 * writes it as a saver behind the engine program. Parsed options feed DescribeQuickSaver, which
 * sorts the folder's files by name, checks them one by one and fills in items, texts, preview and
 * melodies; QuickSaver then hands the result to WritePackage. Media files are mostly just opened
 * for their headers here, and their bytes are read or converted when the package is written. Bad
 * input surfaces as PackError, which QuickSaver turns into a message and exit code 1.
 */
#include "pack/Quick.h"

#include "common/Windows1252.h"
#include "pack/Exif.h"
#include "trans/EffectCatalogue.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <unistd.h>

namespace lumivane::pack {

namespace {

constexpr int kPreviewWidth = 152;
constexpr int kPreviewHeight = 112;
// The error text for --seconds in ParseQuickArguments spells this limit out as a literal, so
// change both together.
constexpr int kMaxSeconds = 1000;
constexpr std::size_t kMaxSaverName = 100;

// Pictures the engine reads as they are stored; the JPEG keeps its EXIF block, which the
// engine's decoder turns upright by.
struct KnownType {
    // Lower case and without the dot, since ReadItem compares it with the lowered suffix of the
    // file name.
    const char* Extension;
    // Stored in the item's record, and compared again in QuickSaver to tell pictures from videos
    // in the closing count.
    const char* Type;
    bool Compressed;  // worth compressing (BMP); the others are compressed already
    bool Picture;
};
// A picture extension with no row here goes through conversion in ReadItem, provided an installed
// reader supports it. Several extensions may share one type, as jpg, jpeg and jpe do.
constexpr KnownType kKnownTypes[] = {
    {"jpg", ".JPG", false, true},  {"jpeg", ".JPG", false, true}, {"jpe", ".JPG", false, true},
    {"png", ".PNG", false, true},  {"gif", ".GIF", false, true},  {"bmp", ".BMP", true, true},
    {"avi", ".AVI", false, false}, {"mpg", ".MPG", false, false}, {"mpeg", ".MPEG", false, false},
    {"wmv", ".WMV", false, false}, {"asf", ".ASF", false, false}, {"mp4", ".MP4", false, false},
    {"m4v", ".M4V", false, false}, {"webm", ".WEBM", false, false}, {"mkv", ".MKV", false, false},
};
// Videos the engine does not play as items: named in a note rather than skipped in silence.
const std::set<std::string> kOtherVideos = {"mov", "ogv", "flv", "3gp", "ts"};

std::string Lower(std::string text)
{
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 would give where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

Bytes ToBytes(const QByteArray& array) { return Bytes(array.begin(), array.end()); }

// Texts of the package are single-byte Windows-1252: other characters become '?'.
std::string SingleByteText(const QString& text, bool* changed = nullptr)
{
    std::string result;
    // Going through whole code points gives one '?' per unmappable character; an emoji, two units
    // in UTF-16, would otherwise become two.
    for (const char32_t c : text.toUcs4()) {
        // Control characters below 0x20 are replaced as well, without asking the conversion table.
        // The flag is raised but not cleared here, so the caller must start it at false.
        const auto byte = c >= 0x20 ? UnicodeToWindows1252(c) : std::nullopt;
        if (!byte && changed)
            *changed = true;
        result.push_back(static_cast<char>(byte.value_or('?')));
    }
    return result;
}

// Picture formats the installed readers know beyond the ones stored as they are (WebP,
// TIFF, ...): converted to PNG or JPEG.
bool ConvertibleExtension(const std::string& extension)
{
    // Vector pictures are refused even where a Qt plugin could read them, so they end in the "not
    // a picture or video" note.
    if (extension == "svg" || extension == "svgz")
        return false;
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    // Qt lists its formats in lower case, so the extension has to arrive already lowered.
    return formats.contains(QByteArray::fromStdString(extension));
}

QImage DecodeUpright(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    // Applies the orientation stored in the file, so the pixels come out upright. A failed read
    // gives a null image rather than an exception, which callers have to test for.
    reader.setAutoTransform(true);
    return reader.read();
}

// The first bytes of a file, where a JPEG keeps its EXIF block (a segment of at most 64 KiB
// after at most a few small ones).
Bytes ReadHead(const std::string& path)
{
    constexpr qint64 kHead = 256 * 1024;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw PackError("cannot read file " + path);
    // A file shorter than the limit simply gives fewer bytes.
    return ToBytes(file.read(kHead));
}

Bytes Encode(const QImage& image, const char* format, int quality = -1)
{
    // The buffer writes into this array, so the array is declared first and outlives it. A quality
    // of -1 leaves the choice to Qt's default for the format.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        throw PackError(std::string("cannot encode a ") + format + " picture");
    return ToBytes(data);
}

// The package's preview: the picture made to cover 152 x 112 and cut to it, as a BMP.
Bytes PreviewFrom(const QImage& picture)
{
    // Expanding makes both sides at least as large as the target. A 4000 x 3000 picture becomes
    // 152 x 114, because fitting the height instead would give a width of just 149.
    const QImage scaled = picture.scaled(kPreviewWidth, kPreviewHeight, Qt::KeepAspectRatioByExpanding,
                                         Qt::SmoothTransformation);
    // Cuts equally from both sides of the longer direction: for 152 x 114 the cut starts at x = 0,
    // y = (114 - 112) / 2 = 1.
    const QImage cut = scaled.copy((scaled.width() - kPreviewWidth) / 2, (scaled.height() - kPreviewHeight) / 2,
                                   kPreviewWidth, kPreviewHeight);
    return Encode(cut.convertToFormat(QImage::Format_RGB32), "BMP");
}

std::string ExecutableFolder()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    // readlink does not terminate the text with a zero, so the string is built from the returned
    // length.
    std::string text(path, static_cast<std::size_t>(length));
    return text.substr(0, text.find_last_of('/'));
}

std::string Canonical(const std::string& path)
{
    // Symbolic links and relative parts are resolved, so two spellings of one file compare equal.
    // The result is empty when the file does not exist, and callers test for that before
    // comparing, or two missing files would match.
    return QFileInfo(QString::fromStdString(path)).canonicalFilePath().toStdString();
}

// One file of the folder; nullopt (with a note) when it cannot go into the saver.
std::optional<QuickItem> ReadItem(const QFileInfo& file, std::ostream& err)
{
    const std::string path = file.filePath().toStdString();
    const std::string extension = Lower(file.suffix().toStdString());
    const KnownType* known = nullptr;
    // Leaves known null when no row matches; that null selects the skip notes or the conversion
    // path below.
    for (const KnownType& type : kKnownTypes)
        if (extension == type.Extension)
            known = &type;
    if (!known && kOtherVideos.count(extension)) {
        err << "lumivane-pack: " << path << ": skipped: the engine plays MP4, M4V, WebM, MKV, AVI, MPEG, WMV and ASF videos\n";
        return std::nullopt;
    }
    if (!known && !ConvertibleExtension(extension)) {
        err << "lumivane-pack: " << path << ": skipped: not a picture or video\n";
        return std::nullopt;
    }

    QuickItem quick;
    quick.Path = path;
    // The files are read when the saver is written, one at a time: here only their heads.
    if (known && !known->Picture) {
        // Videos return before the decoder check, so nothing about their content is verified here.
        quick.Item = ItemFromFile(path, known->Compressed);
        quick.Item.Fields.Type = known->Type;
        return quick;
    }
    quick.Picture = true;
    // The header tells whether the picture can be read, without decoding it.
    {
        QImageReader reader(QString::fromStdString(path));
        if (!reader.canRead() || reader.size().isEmpty()) {
            err << "lumivane-pack: " << path << ": skipped: not a picture the decoders can read\n";
            return std::nullopt;
        }
    }
    if (known) {
        // DateTaken is filled for JPEG files alone. One PNG or video in the folder is therefore
        // enough to make DescribeQuickSaver keep the order by name.
        if (std::string(known->Type) == ".JPG")
            quick.DateTaken = ReadExif(ReadHead(path)).DateTaken;
        quick.Item = ItemFromFile(path, known->Compressed);
        quick.Item.Fields.Type = known->Type;
        return quick;
    }
    // Another format: stored upright as PNG when it has transparency, else as JPEG. The
    // conversion is made when the saver is written; here the picture is only checked.
    const QImage image = DecodeUpright(path);
    if (image.isNull()) {
        err << "lumivane-pack: " << path << ": skipped: not a picture the decoders can read\n";
        return std::nullopt;
    }
    // Decided once and captured below, so that the type recorded now and the format encoded later
    // agree. It asks whether the pixel format has an alpha channel, not whether a pixel is
    // actually transparent.
    const bool alpha = image.hasAlphaChannel();
    // The empty bytes are a placeholder for setting the type; MakeData takes precedence over Data
    // when the package is written.
    quick.Item = ItemFromBytes({}, alpha ? ".PNG" : ".JPG");
    quick.Item.DataFile = path;  // names it in the progress
    // Captures copies, because the function runs after ReadItem has returned and possibly on a
    // worker thread.
    quick.Item.MakeData = [path, alpha] {
        // Decoded a second time so that the checked image need not stay in memory for each
        // converted file. The file may have changed or vanished since, hence the exception.
        const QImage picture = DecodeUpright(path);
        if (picture.isNull())
            throw PackError(path + ": cannot read the picture any more");
        return alpha ? Encode(picture, "PNG") : Encode(picture.convertToFormat(QImage::Format_RGB32), "JPG", 92);
    };
    return quick;
}

void AddCaption(TSaverItem& item, const std::string& caption)
{
    // The caption comes from SingleByteText, one byte per character, so cutting by bytes cannot
    // split a character.
    item.Caption = caption.substr(0, 251);
    item.LabelPosition = 5;  // bottom centre
    item.LabelX = 0;
    item.LabelY = 40;
    item.LabelFontName = "DejaVu Sans";
    item.LabelFontSize = 24;
    item.LabelFontColor = 0x00FFFFFF;
    item.LabelTransparent = 1;
    item.LabelShadow = 1;
    item.LabelAntialiased = 1;
}

std::string MelodyType(const std::string& path)
{
    std::string type = TypeFromFileName(path);
    // Keeps at most five characters, dot included: "tune.midi" gives ".MIDI" whole, and a longer
    // extension loses its end.
    return type.substr(0, 5);
}

}  // namespace

// Orders names as people number them, ignoring case: "img2" comes before "img10", since the runs
// "2" and "10" are compared as numbers. Works as a comparison for std::sort, so it must return
// false for two equal strings.
bool NaturalLess(const std::string& a, const std::string& b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
        if (std::isdigit(x) && std::isdigit(y)) {
            std::size_t endA = i, endB = j;
            while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA])))
                ++endA;
            while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB])))
                ++endB;
            // Numbers compare by value: without leading zeros, the longer is the larger.
            std::size_t startA = i, startB = j;
            // Stops one short of the end so that a run of zeros keeps its last digit: "000" counts
            // as "0".
            while (startA + 1 < endA && a[startA] == '0')
                ++startA;
            while (startB + 1 < endB && b[startB] == '0')
                ++startB;
            // Comparing lengths and then digits avoids converting to an integer, so digit runs of
            // great length cannot overflow.
            if (endA - startA != endB - startB)
                return endA - startA < endB - startB;
            const int order = a.compare(startA, endA - startA, b, startB, endB - startB);
            if (order != 0)
                return order < 0;
            // Equal numbers may differ in length, as "007" and "7" do, so the two positions can
            // drift apart from here on.
            i = endA;
            j = endB;
            continue;
        }
        const int lowerX = std::tolower(x), lowerY = std::tolower(y);
        if (lowerX != lowerY)
            return lowerX < lowerY;
        ++i;
        ++j;
    }
    // At least one name is used up here, and the one with less left sorts first: "photo" before
    // "photo1". What remains is compared, not the full lengths, because leading zeros may have
    // made those differ.
    if ((a.size() - i) != (b.size() - j))
        return a.size() - i < b.size() - j;
    return a < b;  // equal but for case or leading zeros: any fixed order
}

std::string CaptionFromFileName(const std::string& path)
{
    // Drops just the last extension: "my_trip.day1.jpg" becomes "my trip.day1". The later
    // simplified() trims the ends and collapses runs of spaces.
    QString name = QFileInfo(QString::fromStdString(path)).completeBaseName();
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    return SingleByteText(name.simplified());
}

// The result is not readable text: each byte is the number of one effect, in the order given. The
// word "all" is recognised when it is the whole argument; inside a list it is looked up like an
// effect name.
std::string EffectListFromArgument(const std::string& argument)
{
    std::string list;
    if (Lower(argument) == "all") {
        for (const EffectInfo& effect : EffectCatalogue())
            list.push_back(static_cast<char>(effect.Number));
        return list;
    }
    const QStringList parts = QString::fromStdString(argument).split(QLatin1Char(','));
    for (const QString& raw : parts) {
        const QString part = raw.trimmed();
        bool number = false;
        const int value = part.toInt(&number);
        // A part that parses as a number is looked up by number alone. An empty part, as in
        // "1,,2", is not a number and goes to the name search.
        const EffectInfo* found = number ? FindEffect(value) : nullptr;
        if (!number)
            for (const EffectInfo& effect : EffectCatalogue())
                if (part.compare(QLatin1String(effect.Name), Qt::CaseInsensitive) == 0)
                    found = &effect;
        if (!found)
            throw PackError("--effects: no effect \"" + part.toStdString() +
                            "\" (numbers 1 to 120 or names; lumivane-effect --list shows them)");
        // Repeats are dropped and the first place is kept, so "3,1,3" gives the bytes 3 and 1.
        if (list.find(static_cast<char>(found->Number)) == std::string::npos)
            list.push_back(static_cast<char>(found->Number));
    }
    return list;
}

// Returns nullopt on success and otherwise the message to show; options may be partly filled by
// then. The first argument is skipped. Repeating an option that takes a single value replaces the
// earlier value, while --music adds to its list.
std::optional<std::string> ParseQuickArguments(const std::vector<std::string>& arguments, QuickOptions& options)
{
    options.Effects = EffectListFromArgument("all");
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "-o" || argument == "--engine" || argument == "--name" || argument == "--seconds" ||
            argument == "--order" || argument == "--effects") {
            if (!hasValue)
                return "missing value after " + argument;
            // Takes the next argument whatever it looks like, even one starting with a dash, and
            // moves the loop past it.
            const std::string value = arguments[++i];
            if (argument == "-o")
                options.Output = value;
            else if (argument == "--engine")
                options.Engine = value;
            else if (argument == "--name")
                options.Name = value;
            else if (argument == "--seconds") {
                bool ok = false;
                const int seconds = QString::fromStdString(value).toInt(&ok);
                if (!ok || seconds < 1 || seconds > kMaxSeconds)
                    return "--seconds wants a whole number from 1 to 1000, got '" + value + "'";
                options.Seconds = seconds;
            } else if (argument == "--order") {
                static const char* const kOrders[] = {"sequential", "random", "shuffle"};
                const auto found = std::find(std::begin(kOrders), std::end(kOrders), value);
                if (found == std::end(kOrders))
                    return "--order wants sequential, random or shuffle, got '" + value + "'";
                // The position in kOrders is the stored value, which ends up in the trailer's
                // DisplayOrder: sequential 0, random 1, shuffle 2. Reordering the names would
                // change what is written.
                options.Order = static_cast<int>(found - std::begin(kOrders));
            } else {
                try {
                    options.Effects = EffectListFromArgument(value);
                } catch (const PackError& error) {
                    // The effect parser throws, while this function reports by return value, so
                    // the error is translated here.
                    return error.what();
                }
            }
        } else if (argument == "--music") {
            // Every following argument up to the next option is a music file.
            const std::size_t before = options.Music.size();
            // The list is greedy: in "--music a.mp3 photos" the word photos is taken as music too.
            // The folder has to come before --music or after another option.
            while (i + 1 < arguments.size() && arguments[i + 1].rfind("-", 0) != 0)
                options.Music.push_back(arguments[++i]);
            if (options.Music.size() == before)
                return "--music wants one or more files";
        } else if (argument == "--captions") {
            options.Captions = true;
        } else if (!argument.empty() && argument[0] != '-' && options.Folder.empty()) {
            // Accepted once; a second plain argument falls through to the "unexpected argument"
            // message.
            options.Folder = argument;
        } else {
            return "unexpected argument " + argument;
        }
    }
    if (options.Folder.empty())
        return "which folder?";
    if (options.Output.empty())
        return "-o SAVER.scr is required";
    return std::nullopt;
}

// Throws PackError when an input is missing, the output is one of the music files, or no usable
// item is found. Files that merely cannot be used are noted on err and left out.
PackageDescription DescribeQuickSaver(const QuickOptions& options, std::ostream& err)
{
    const QDir folder(QString::fromStdString(options.Folder));
    // Every missing input at once, one a line.
    std::vector<std::string> missing;
    if (!QFileInfo(folder.path()).isDir())
        missing.push_back(options.Folder + ": not a folder");
    for (const std::string& music : options.Music)
        if (!QFileInfo(QString::fromStdString(music)).isFile())
            missing.push_back(music + ": no such file");
    if (!missing.empty()) {
        std::string text = missing.front();
        // QuickSaver puts the program's prefix before the first line alone, so the following lines
        // bring their own.
        for (std::size_t i = 1; i < missing.size(); ++i)
            text += "\nlumivane-pack: " + missing[i];
        throw PackError(text);
    }

    // The output is never one of the inputs.
    const std::string output = Canonical(options.Output);
    if (!output.empty())
        for (const std::string& input : options.Music)
            if (Canonical(input) == output)
                throw PackError(options.Output + ": the output would overwrite an input file");

    // Subfolders are not entered, and hidden files are left out by Qt's default. Qt's own sorting
    // is turned off because NaturalLess orders the list next.
    QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Readable, QDir::NoSort);
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return NaturalLess(a.fileName().toStdString(), b.fileName().toStdString());
    });
    std::vector<QuickItem> items;
    ProgressLine progress(err, "reading");
    for (qsizetype i = 0; i < files.size(); ++i) {
        progress.Step(std::size_t(i), std::size_t(files.size()), files[i].fileName().toStdString());
        // An output left in the folder by an earlier run is passed over, so it does not become an
        // item of the new saver.
        if (!output.empty() && Canonical(files[i].filePath().toStdString()) == output)
            continue;
        if (auto item = ReadItem(files[i], err))
            items.push_back(std::move(*item));
    }
    progress.Finish();
    if (items.empty())
        throw PackError(options.Folder + ": no pictures or videos in this folder");

    // By the date taken when every file carries one (the name breaks ties), else by name.
    const std::size_t dated = std::size_t(std::count_if(
        items.begin(), items.end(), [](const QuickItem& item) { return item.DateTaken.has_value(); }));
    // The items are already in name order, and a stable sort keeps that order for equal dates.
    // Dereferencing the dates is valid because this branch requires each item to have one.
    if (dated == items.size())
        std::stable_sort(items.begin(), items.end(),
                         [](const QuickItem& a, const QuickItem& b) { return *a.DateTaken < *b.DateTaken; });
    else if (dated > 0)
        err << "lumivane-pack: " << items.size() - dated << " of " << items.size()
            << " files carry no date taken: the saver shows them in the order of their names\n";

    PackageDescription d;
    d.Trailer.Seconds = options.Seconds;
    d.Trailer.DisplayOrder = options.Order;
    d.Trailer.Stretch = 0;  // fit the screen, keeping the aspect ratio
    d.Trailer.EffectSpeed = 5;
    d.Trailer.Loop = 1;

    // Without --name the folder's own name is used, taken from the absolute path so that "." still
    // gives a real name. The root folder has none and ends up as "Slide show" below.
    QString name = QString::fromStdString(options.Name);
    if (name.isEmpty())
        name = QFileInfo(folder.absolutePath()).fileName().replace(QLatin1Char('_'), QLatin1Char(' '));
    // A backslash would put the saver's settings one key deeper.
    name.replace(QLatin1Char('\\'), QLatin1Char(' '));
    bool changed = false;
    // Cut after the conversion, when one byte is one character, so the limit counts characters.
    d.Texts.SaverName = SingleByteText(name.simplified(), &changed).substr(0, kMaxSaverName);
    if (d.Texts.SaverName.empty())
        d.Texts.SaverName = "Slide show";
    if (changed)
        err << "lumivane-pack: the saver's name keeps only the characters of Windows-1252: \"" << Windows1252ToUtf8(d.Texts.SaverName) << "\"\n";
    d.Texts.Effects = options.Effects;
    d.Texts.AboutText = d.Texts.SaverName + ": " + std::to_string(items.size()) + " pictures and videos.";

    for (QuickItem& quick : items) {
        if (options.Captions)
            AddCaption(quick.Item.Fields, CaptionFromFileName(quick.Path));
        // Tries pictures in show order until one decodes, then stops decoding because Data is no
        // longer empty. If none does, the package has no preview.
        if (d.PreviewImage.Data.empty() && quick.Picture) {
            const QImage first = DecodeUpright(quick.Path);
            if (!first.isNull())
                d.PreviewImage.Data = PreviewFrom(first);
        }
        // Moves the item out, so the caption and preview steps, which use quick, have to come
        // first.
        d.Items.push_back(std::move(quick.Item));
    }
    for (const std::string& music : options.Music) {
        ItemSource melody = ItemFromFile(music);
        melody.Fields.Type = MelodyType(music);
        d.Melodies.push_back(std::move(melody));
    }
    return d;
}

// Returns the exit code: 0 when the saver was written, 1 after a message on err. The engine is
// checked before the folder is read, so a wrong path fails at once.
int QuickSaver(const QuickOptions& options, std::ostream& out, std::ostream& err)
{
    const std::string engine = options.Engine.empty() ? ExecutableFolder() + "/lumivane" : options.Engine;
    if (::access(engine.c_str(), X_OK) != 0) {
        err << "lumivane-pack: " << engine << ": no engine there; name it with --engine PATH\n";
        return 1;
    }
    // A non-empty canonical path means the output already exists; links are resolved, so naming
    // the engine through a link is caught too.
    if (const std::string output = Canonical(options.Output); !output.empty() && output == Canonical(engine)) {
        err << "lumivane-pack: " << options.Output << ": the output would overwrite the engine\n";
        return 1;
    }
    try {
        bool wasSaver = false;
        EngineBytes(engine, &wasSaver);
        if (wasSaver)
            err << "lumivane-pack: note: " << engine << " is a saver; its engine part is used\n";
        const PackageDescription description = DescribeQuickSaver(options, err);
        WritePackage(description, options.Output, engine, &err);
        // The Picture flag of QuickItem is gone by now, so pictures are recognised by their stored
        // type. Converted files count as well, being stored as .PNG or .JPG; the remainder is
        // reported as videos.
        const std::size_t pictures = std::size_t(std::count_if(
            description.Items.begin(), description.Items.end(), [](const ItemSource& item) {
                return std::any_of(std::begin(kKnownTypes), std::end(kKnownTypes), [&](const KnownType& type) {
                    return type.Picture && item.Fields.Type == type.Type;
                });
            }));
        out << "wrote " << options.Output << ": \"" << Windows1252ToUtf8(description.Texts.SaverName) << "\", " << pictures
            << " pictures, " << description.Items.size() - pictures << " videos, " << description.Melodies.size()
            << " music files\n";
    } catch (const std::exception& error) {
        err << "lumivane-pack: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace lumivane::pack
