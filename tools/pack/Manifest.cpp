#include "pack/Manifest.h"

#include "common/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <functional>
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
                const std::int64_t value = reader.Integer(name, INT32_MIN, UINT32_MAX);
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
                std::string text = reader.Text(name);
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
            if (value.isObject()) {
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
        try {
            return ReadFileBytes(full.toStdString());
        } catch (const PackError&) {
            throw PackError(where + ": cannot read file " + full.toStdString());
        }
    }

    // {"file": "...", "compressed": bool}; the picture type defaults to the file's extension.
    void ReadBlock(ObjectReader& top, const char* key, BlockSource& block, std::string* type)
    {
        if (!top.Has(key))
            return;
        ObjectReader reader(top.Object(key), key);
        const std::string file = reader.Text("file");
        block.Data = ReadData(file, reader.Where("file"));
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
            source.Data = ReadData(file, reader.Where("file"));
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
                source.Data = ReadData(reader.Text("file"), reader.Where("file"));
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

    std::string m_path;
    QString m_folder;
};

}  // namespace

PackageDescription ParseManifest(const std::string& manifestPath)
{
    try {
        return ManifestParser(manifestPath).Parse();
    } catch (const PackError& error) {
        const std::string text = error.what();
        if (text.rfind(manifestPath, 0) == 0)
            throw;
        throw PackError(manifestPath + ": " + text);
    }
}

}  // namespace lumivane::pack
