#include "pack/Manifest.h"

#include "common/Windows1252.h"
#include "trans/EffectCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <set>

namespace lumivane::pack {

namespace {

// Walks one JSON object, remembering which keys were used so that the rest (typos) can
// be reported.
class ObjectReader {
public:
    ObjectReader(const QJsonObject& object, std::string where) : m_object(object), m_where(std::move(where)) {}

    bool Has(const char* key) const { return m_object.contains(QLatin1String(key)); }
    std::string Where(const std::string& key) const { return m_where.empty() ? key : m_where + "." + key; }

    QJsonValue Take(const std::string& key)
    {
        m_used.insert(key);
        return m_object.value(QString::fromStdString(key));
    }

    std::int64_t Integer(const std::string& key, std::int64_t low, std::int64_t high)
    {
        const QJsonValue value = Take(key);
        if (!value.isDouble())
            throw PackError(Where(key) + ": expected a number");
        const double number = value.toDouble();
        if (number != static_cast<double>(static_cast<std::int64_t>(number)) || number < double(low) ||
            number > double(high))
            throw PackError(Where(key) + ": expected an integer from " + std::to_string(low) + " to " +
                            std::to_string(high));
        return static_cast<std::int64_t>(number);
    }

    bool Boolean(const std::string& key)
    {
        const QJsonValue value = Take(key);
        if (!value.isBool())
            throw PackError(Where(key) + ": expected true or false");
        return value.toBool();
    }

    // Texts are single-byte: every character must be in Windows-1252.
    std::string Text(const std::string& key)
    {
        const QJsonValue value = Take(key);
        if (!value.isString())
            throw PackError(Where(key) + ": expected a string");
        return SingleByte(value.toString(), Where(key));
    }

    QJsonObject Object(const std::string& key)
    {
        const QJsonValue value = Take(key);
        if (!value.isObject())
            throw PackError(Where(key) + ": expected an object");
        return value.toObject();
    }

    QJsonArray Array(const std::string& key)
    {
        const QJsonValue value = Take(key);
        if (!value.isArray())
            throw PackError(Where(key) + ": expected an array");
        return value.toArray();
    }

    const QJsonObject& Raw() const { return m_object; }

    void RejectUnknownKeys() const
    {
        for (const QString& key : m_object.keys())
            if (!m_used.count(key.toStdString()))
                throw PackError(Where(key.toStdString()) + ": unknown key");
    }

    // Texts are single-byte Windows-1252, the code page the engine reads them in.
    static std::string SingleByte(const QString& text, const std::string& where)
    {
        std::string result;
        result.reserve(static_cast<std::size_t>(text.size()));
        for (const char32_t c : text.toUcs4()) {
            const auto byte = UnicodeToWindows1252(c);
            if (!byte) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
                throw PackError(where + ": character " + code + " is not in the Windows-1252 code page of the texts");
            }
            result.push_back(static_cast<char>(*byte));
        }
        return result;
    }

private:
    QJsonObject m_object;
    std::string m_where;
    std::set<std::string> m_used;
};

// Enumerated fields take names as well as numbers.
struct NamedValue {
    const char* Name;
    int Value;
};

constexpr NamedValue kSizeModes[] = {{"fit", 0},    {"stretch", 1},       {"actual", 2}, {"actual-random", 3},
                                     {"shrink", 4}, {"shrink-random", 5}, {"fill", 6}};
constexpr NamedValue kItemSizeModes[] = {{"setting", -1}, {"fit", 0},    {"stretch", 1},       {"actual", 2},
                                         {"actual-random", 3}, {"shrink", 4}, {"shrink-random", 5}, {"fill", 6}};
constexpr NamedValue kOrders[] = {{"sequential", 0}, {"random", 1}, {"shuffle", 2}};
constexpr NamedValue kGradients[] = {{"left-to-right-bands", 0}, {"top-to-bottom", 1}, {"left-to-right", 2},
                                     {"ellipse", 3},            {"rectangle", 4},     {"edges-to-middle", 5},
                                     {"sides-to-middle", 6},    {"triangles", 7},     {"corners", 8}};
constexpr NamedValue kImageModes[] = {{"tile", 0}, {"fit", 1}, {"centre", 2}, {"fill", 3}};
// Logo and caption corners.
constexpr NamedValue kAnchors[] = {{"top-left", 0},    {"top-right", 1},     {"top-centre", 2}, {"bottom-left", 3},
                                   {"bottom-right", 4}, {"bottom-centre", 5}, {"centre", 6}};
// The RSS box, like the clock and the calendar, counts from the centre.
constexpr NamedValue kOverlayPositions[] = {{"centre", 0},     {"top-left", 1},     {"top-right", 2},
                                            {"top-centre", 3}, {"bottom-left", 4},  {"bottom-right", 5},
                                            {"bottom-centre", 6}};

std::span<const NamedValue> NamesOf(std::string_view field)
{
    if (field == "Stretch")
        return kSizeModes;
    if (field == "SizeMode")
        return kItemSizeModes;
    if (field == "DisplayOrder")
        return kOrders;
    if (field == "GradientStyle")
        return kGradients;
    if (field == "BackgroundImageMode")
        return kImageModes;
    if (field == "LogoPosition" || field == "LabelPosition")
        return kAnchors;
    if (field == "RssPosition")
        return kOverlayPositions;
    return {};
}

bool IsColourField(std::string_view field) { return field.find("Color") != std::string_view::npos; }

// "center" is as good as "centre"; letter case does not count.
std::string NormalName(const QString& text)
{
    return text.trimmed().toLower().replace(QStringLiteral("center"), QStringLiteral("centre")).toStdString();
}

// "#RRGGBB" in the engine's colour form 0x00BBGGRR (red in the low byte).
std::optional<std::int64_t> HtmlColour(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^#([0-9A-Fa-f]{6})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const std::uint32_t rgb = match.captured(1).toUInt(nullptr, 16);
    return std::int64_t(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// The effect list string from an array of effect numbers (0..120) and names.
std::string EffectList(const QJsonArray& array, const std::string& where)
{
    std::string list;
    for (int i = 0; i < array.size(); ++i) {
        const QJsonValue value = array[i];
        int number = -1;
        if (value.isDouble() && value.toDouble() == double(value.toInt()))
            number = value.toInt();
        else if (value.isString())
            for (const EffectInfo& effect : EffectCatalogue())
                if (value.toString().trimmed().compare(QLatin1String(effect.Name), Qt::CaseInsensitive) == 0)
                    number = effect.Number;
        if (number < 1 || number > kEffectCount)
            throw PackError(where + "[" + std::to_string(i) +
                            "]: not an effect: give a number from 1 to 120 or a name (lumivane-effect --list)");
        list.push_back(static_cast<char>(number));
    }
    return list;
}

class ManifestParser {
public:
    explicit ManifestParser(const std::string& path) : m_path(path)
    {
        m_folder = QFileInfo(QString::fromStdString(path)).absolutePath();
    }

    PackageDescription Parse()
    {
        QFile file(QString::fromStdString(m_path));
        if (!file.open(QIODevice::ReadOnly))
            throw PackError(m_path + ": cannot read the manifest");
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError)
            throw PackError(m_path + ": not valid JSON at offset " + std::to_string(error.offset) + ": " +
                            error.errorString().toStdString());
        if (!document.isObject())
            throw PackError(m_path + ": the manifest must be a JSON object");

        PackageDescription d;
        ObjectReader top(document.object(), "");
        std::set<std::string> typedTrailerFields;
        if (top.Has("trailer"))
            ReadTrailer(top.Object("trailer"), d, typedTrailerFields);
        if (top.Has("texts"))
            ReadTexts(top.Object("texts"), d.Texts);
        ReadBlock(top, "flashRuntime", d.FlashRuntime, nullptr);
        ReadBlock(top, "previewImage", d.PreviewImage, nullptr);
        ReadBlock(top, "configBanner", d.ConfigBanner, nullptr);
        ReadBlock(top, "exitBanner", d.ExitBanner, typedTrailerFields.count("ExitBannerType") ? nullptr : &d.Trailer.ExitBannerType);
        ReadBlock(top, "logo", d.Logo, typedTrailerFields.count("LogoType") ? nullptr : &d.Trailer.LogoType);
        ReadBlock(top, "backgroundImage", d.BackgroundImage,
                  typedTrailerFields.count("BackgroundImageType") ? nullptr : &d.Trailer.BackgroundImageType);
        if (top.Has("items"))
            ReadItems(top.Array("items"), "items", d.Items);
        if (top.Has("melodies"))
            ReadItems(top.Array("melodies"), "melodies", d.Melodies);
        if (top.Has("masks"))
            ReadRecords<TMaskRecord>(top.Array("masks"), "masks", MaskRecordFields(), d.Masks, nullptr);
        if (top.Has("sounds"))
            ReadRecords(top.Array("sounds"), "sounds", EnterSoundRecordFields(), d.EnterSounds,
                        &TEnterSoundRecord::Ext);
        if (top.Has("named"))
            ReadNamed(top.Array("named"), d.Named);
        if (top.Has("namedCount"))
            d.NamedCountOverride = static_cast<std::int32_t>(top.Integer("namedCount", INT32_MIN, INT32_MAX));
        top.RejectUnknownKeys();
        return d;
    }

private:
    // Sizes, counts, PackageSize and FileLength: the writer computes them, so a value given
    // in the manifest is an override.
    static bool IsComputed(std::string_view name)
    {
        static const std::set<std::string_view> computed = {
            "PackageSize", "FileLength", "ItemCount", "MelodyCount", "MaskCount", "EnterSoundCount",
            "ItemTableSize", "MaskTableSize", "EnterSoundTableSize", "MelodyTableSize", "StringBlockSize",
            "BackgroundImageStoredSize", "BackgroundImageSize", "PreviewImageSize", "ConfigBannerSize",
            "FlashRuntimeSize", "ExitBannerStoredSize", "ExitBannerSize", "LogoSize", "LogoStoredSize"};
        return computed.count(name) != 0;
    }

    // An integer field: a number, a name of its enumeration or, for a colour, "#RRGGBB".
    static std::int64_t IntegerOrName(ObjectReader& reader, const std::string& name)
    {
        const QJsonValue raw = reader.Raw().value(QString::fromStdString(name));
        if (!raw.isString())
            return reader.Integer(name, INT32_MIN, UINT32_MAX);
        reader.Take(name);
        if (IsColourField(name)) {
            if (const auto colour = HtmlColour(raw.toString()))
                return *colour;
            throw PackError(reader.Where(name) + ": expected a colour \"#RRGGBB\" or a number, got \"" +
                            raw.toString().toStdString() + "\"");
        }
        const std::span<const NamedValue> names = NamesOf(name);
        const std::string wanted = NormalName(raw.toString());
        std::string known;
        for (const NamedValue& named : names) {
            if (wanted == named.Name)
                return named.Value;
            known += std::string(known.empty() ? "" : ", ") + "\"" + named.Name + "\"";
        }
        if (names.empty())
            throw PackError(reader.Where(name) + ": expected a number");
        throw PackError(reader.Where(name) + ": \"" + raw.toString().toStdString() + "\" is not one of " + known +
                        " or a number");
    }

    // Fills the record fields present in the reader from the field table; record fields
    // listed in overrideNames go to overrides instead of the record.
    template <class Record>
    void ReadFields(ObjectReader& reader, std::span<const FieldInfo<Record>> fields, Record& record,
                    const std::function<bool(std::string_view)>& isOverride,
                    std::map<std::string, std::int64_t>& overrides, std::set<std::string>* given = nullptr)
    {
        for (const FieldInfo<Record>& field : fields) {
            const std::string name(field.Name);
            if (!reader.Has(name.c_str()))
                continue;
            if (given)
                given->insert(name);
            switch (field.Kind) {
            case FieldKind::Int32: {
                const std::int64_t value = IntegerOrName(reader, name);
                if (isOverride(field.Name))
                    overrides[name] = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
                else
                    record.*field.Integer = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
                break;
            }
            case FieldKind::Byte: {
                const QJsonValue raw = reader.Raw().value(QString::fromStdString(name));
                std::uint8_t value = 0;
                if (raw.isBool())
                    value = reader.Boolean(name) ? 1 : 0;
                else
                    value = static_cast<std::uint8_t>(reader.Integer(name, 0, 255));
                if (isOverride(field.Name))
                    overrides[name] = value;
                else
                    record.*field.Flag = value;
                break;
            }
            case FieldKind::Chars:
            case FieldKind::ShortString: {
                const QJsonValue raw = reader.Raw().value(QString::fromStdString(name));
                std::string text =
                    name == "ItemEffects" && raw.isArray() ? EffectList(reader.Array(name), reader.Where(name)) : reader.Text(name);
                if (text.size() > std::size_t(field.Length))
                    throw PackError(reader.Where(name) + ": longer than " + std::to_string(field.Length) +
                                    " characters");
                record.*field.Text = std::move(text);
                break;
            }
            }
        }
    }

    void ReadTrailer(const QJsonObject& object, PackageDescription& d, std::set<std::string>& given)
    {
        ObjectReader reader(object, "trailer");
        ReadFields(reader, TrailerFields(), d.Trailer, IsComputed, d.TrailerOverrides, &given);
        reader.RejectUnknownKeys();
    }

    void ReadTexts(const QJsonObject& object, TSCVarSizeInfo& texts)
    {
        ObjectReader reader(object, "texts");
        for (const PackageTextInfo& info : PackageTextFields()) {
            const std::string name(info.Name);
            if (!reader.Has(name.c_str()))
                continue;
            const QJsonValue value = reader.Raw().value(QString::fromStdString(name));
            if (name == "Effects" && value.isArray()) {
                texts.*info.Text = EffectList(reader.Array(name), reader.Where(name));
            } else if (value.isObject()) {
                // {"file": "translations.txt"}: the text is the file's bytes.
                ObjectReader fileReader(reader.Object(name), reader.Where(name));
                const Bytes bytes = ReadData(fileReader.Text("file"), fileReader.Where("file"));
                fileReader.RejectUnknownKeys();
                texts.*info.Text = std::string(bytes.begin(), bytes.end());
            } else {
                texts.*info.Text = reader.Text(name);
            }
            if ((texts.*info.Text).size() > 0xFFFF)
                throw PackError(reader.Where(name) + ": longer than 65535 bytes");
        }
        reader.RejectUnknownKeys();
    }

    Bytes ReadData(const std::string& relative, const std::string& where)
    {
        const QString full = QDir(m_folder).filePath(QString::fromStdString(relative));
        m_inputs.push_back(full.toStdString());
        try {
            return ReadFileBytes(full.toStdString());
        } catch (const PackError&) {
            throw PackError(where + ": cannot read file " + full.toStdString());
        }
    }

    // A file whose bytes go into the package: checked here, so that a missing file is named
    // by its key, and read only when the package is written.
    std::string DataFile(const std::string& relative, const std::string& where)
    {
        const QString full = QDir(m_folder).filePath(QString::fromStdString(relative));
        m_inputs.push_back(full.toStdString());
        QFile file(full);
        if (!QFileInfo(full).isFile() || !file.open(QIODevice::ReadOnly))
            throw PackError(where + ": cannot read file " + full.toStdString());
        return full.toStdString();
    }

    // {"file": "...", "compressed": bool}; the picture type defaults to the file's extension.
    void ReadBlock(ObjectReader& top, const char* key, BlockSource& block, std::string* type)
    {
        if (!top.Has(key))
            return;
        ObjectReader reader(top.Object(key), key);
        const std::string file = reader.Text("file");
        block.DataFile = DataFile(file, reader.Where("file"));
        if (reader.Has("compressed"))
            block.Compressed = reader.Boolean("compressed");
        reader.RejectUnknownKeys();
        if (type)
            *type = TypeFromFileName(file).substr(0, 5);
    }

    static bool IsPlacement(std::string_view name)
    {
        return name == "Offset" || name == "Size" || name == "CompressedSize";
    }

    void ReadItems(const QJsonArray& array, const std::string& what, std::vector<ItemSource>& items)
    {
        for (int i = 0; i < array.size(); ++i) {
            const std::string where = what + "[" + std::to_string(i) + "]";
            if (!array[i].isObject())
                throw PackError(where + ": expected an object");
            ObjectReader reader(array[i].toObject(), where);
            ItemSource item;
            item.Fields = DefaultItem();
            ReadSource(reader, item, SaverItemFields(), &TSaverItem::Type);
            items.push_back(std::move(item));
        }
    }

    template <class Record>
    void ReadRecords(const QJsonArray& array, const std::string& what, std::span<const FieldInfo<Record>> fields,
                     std::vector<DataRecord<Record>>& records, std::string Record::*type)
    {
        for (int i = 0; i < array.size(); ++i) {
            const std::string where = what + "[" + std::to_string(i) + "]";
            if (!array[i].isObject())
                throw PackError(where + ": expected an object");
            ObjectReader reader(array[i].toObject(), where);
            DataRecord<Record> record;
            ReadSource(reader, record, fields, type);
            records.push_back(std::move(record));
        }
    }

    // "file" (may be absent for an empty record), "compressed" and the record's fields.
    template <class Record>
    void ReadSource(ObjectReader& reader, DataRecord<Record>& source, std::span<const FieldInfo<Record>> fields,
                    std::string Record::*type)
    {
        std::string file;
        if (reader.Has("file")) {
            file = reader.Text("file");
            source.DataFile = DataFile(file, reader.Where("file"));
        }
        if (reader.Has("compressed"))
            source.Compressed = reader.Boolean("compressed");
        ReadFields(reader, fields, source.Fields, IsPlacement, source.Overrides);
        reader.RejectUnknownKeys();
        // Without an explicit type the file's extension is the type, cut to the field's room.
        if (type && !file.empty() && (source.Fields.*type).empty()) {
            for (const FieldInfo<Record>& field : fields)
                if (field.Text == type)
                    source.Fields.*type = TypeFromFileName(file).substr(0, std::size_t(field.Length));
        }
    }

    void ReadNamed(const QJsonArray& array, std::vector<NamedSource>& named)
    {
        for (int i = 0; i < array.size(); ++i) {
            const std::string where = "named[" + std::to_string(i) + "]";
            if (!array[i].isObject())
                throw PackError(where + ": expected an object");
            ObjectReader reader(array[i].toObject(), where);
            NamedSource source;
            source.Name = reader.Text("name");
            int contents = 0;
            if (reader.Has("file")) {
                source.DataFile = DataFile(reader.Text("file"), reader.Where("file"));
                ++contents;
            }
            if (reader.Has("integer")) {
                source.Data = NamedInteger("", static_cast<std::int32_t>(reader.Integer("integer", INT32_MIN, INT32_MAX))).Data;
                ++contents;
            }
            if (reader.Has("text")) {
                const std::string text = reader.Text("text");
                source.Data.assign(text.begin(), text.end());
                ++contents;
            }
            if (contents != 1)
                throw PackError(where + ": give exactly one of \"file\", \"integer\" and \"text\"");
            if (reader.Has("padName"))
                source.PadName = reader.Boolean("padName");
            if (reader.Has("Offset"))
                source.Offset = static_cast<std::int32_t>(reader.Integer("Offset", INT32_MIN, INT32_MAX));
            if (reader.Has("Size"))
                source.Size = static_cast<std::int32_t>(reader.Integer("Size", INT32_MIN, INT32_MAX));
            reader.RejectUnknownKeys();
            named.push_back(std::move(source));
        }
    }

public:
    std::vector<std::string> m_inputs;  // every file the manifest names

private:
    std::string m_path;
    QString m_folder;
};

}  // namespace

std::vector<std::string> ManifestWarnings(const PackageDescription& d)
{
    std::vector<std::string> warnings;
    auto upper = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    auto effectsOutOfRange = [](const std::string& list) {
        return std::any_of(list.begin(), list.end(),
                           [](char c) { return static_cast<unsigned char>(c) > kEffectCount; });
    };
    static const std::set<std::string> kMovies = {".ASF", ".WMV", ".AVI", ".MPEG", ".MPG", ".SWF", ".FLA"};
    const QList<QByteArray> pictureFormats = QImageReader::supportedImageFormats();
    if (d.Items.empty())
        warnings.push_back("items: no items: the saver shows only its background");
    if (d.Trailer.Seconds <= 0)
        warnings.push_back("trailer.Seconds: " + std::to_string(d.Trailer.Seconds) +
                           " seconds: every item without its own time changes at once");
    if (d.Trailer.Stretch < 0 || d.Trailer.Stretch > 6)
        warnings.push_back("trailer.Stretch: " + std::to_string(d.Trailer.Stretch) +
                           " is no size mode (0 to 6): the pictures are fitted");
    if (d.Trailer.EffectSpeed < 1 || d.Trailer.EffectSpeed > 10)
        warnings.push_back("trailer.EffectSpeed: " + std::to_string(d.Trailer.EffectSpeed) + " is outside 1 to 10");
    if (effectsOutOfRange(d.Texts.Effects))
        warnings.push_back("texts.Effects: effect numbers above 120 choose a random effect");
    for (std::size_t i = 0; i < d.Items.size(); ++i) {
        const TSaverItem& item = d.Items[i].Fields;
        const std::string where = "items[" + std::to_string(i) + "]";
        const std::string type = upper(item.Type);
        const bool movie = kMovies.count(type) != 0;
        const QByteArray format = QByteArray::fromStdString(type.size() > 1 ? type.substr(1) : std::string()).toLower();
        if (!movie && !pictureFormats.contains(format) && format != "jpg")
            warnings.push_back(where + ": type \"" + item.Type + "\": no picture decoder or player handles it");
        if (movie && !item.Caption.empty())
            warnings.push_back(where + ": a " + type + " item shows no caption");
        if (item.SizeMode < -1 || item.SizeMode > 6)
            warnings.push_back(where + ".SizeMode: " + std::to_string(item.SizeMode) + " is no size mode (-1 to 6)");
        if (item.ItemEffectSpeed != -1 && effectsOutOfRange(item.ItemEffects))
            warnings.push_back(where + ".ItemEffects: effect numbers above 120 choose a random effect");
    }
    return warnings;
}

PackageDescription ParseManifest(const std::string& manifestPath, std::vector<std::string>* inputs)
{
    ManifestParser parser(manifestPath);
    try {
        PackageDescription description = parser.Parse();
        if (inputs)
            *inputs = parser.m_inputs;
        return description;
    } catch (const PackError& error) {
        const std::string text = error.what();
        if (text.rfind(manifestPath, 0) == 0)
            throw;
        throw PackError(manifestPath + ": " + text);
    }
}

}  // namespace lumivane::pack
