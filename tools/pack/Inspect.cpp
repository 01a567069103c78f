/*
 * Renders a package that has already been read, either as a JSON object or as an indented text
 * listing. Both forms are driven by field tables: each entry gives a field's name, its kind and a
 * pointer to the member, so one pair of templates serves the different record types. Texts are
 * decoded from Windows-1252 on the way out, and effect lists are shown as names and numbers
 * instead of raw characters. The text form also passes its strings through Escaped, while the JSON
 * form leaves escaping to Qt.
 */
#include "pack/Inspect.h"

#include "common/Windows1252.h"
#include "trans/EffectCatalogue.h"

#include <cstdio>

#include <QJsonArray>

namespace lumivane::pack {

namespace {

// Package texts are Windows-1252.
QString Latin1(const std::string& text)
{
    // Each byte becomes one code point, so byte 0x80 becomes the euro sign, which a true Latin-1
    // conversion would not give. The cast keeps bytes from 0x80 up from turning negative where
    // char is signed.
    std::u32string unicode;
    for (char c : text)
        unicode.push_back(Windows1252ToUnicode(static_cast<std::uint8_t>(c)));
    return QString::fromUcs4(unicode.data(), qsizetype(unicode.size()));
}

// Declared ahead because EffectListToText uses it before its definition.
std::string Escaped(const std::string& text);

// Effect lists (the text Effects, an item's ItemEffects) hold one character per effect, its
// code the effect's number. They are listed as the manifest writes them: the effects' names,
// and the number of a code that names no effect (above 120: a random effect).
bool IsEffectList(std::string_view name) { return name == "Effects" || name == "ItemEffects"; }

// The array mixes types on purpose: a string for a known effect, a number for any other code. The
// order of the list is kept.
QJsonArray EffectListToJson(const std::string& list)
{
    QJsonArray array;
    for (const char code : list) {
        // Without the cast, code 200 would become -56 where char is signed, and the lookup and the
        // printed number would both be wrong.
        const int number = static_cast<std::uint8_t>(code);
        if (const EffectInfo* effect = FindEffect(number))
            array.append(QString::fromLatin1(effect->Name));
        else
            array.append(number);
    }
    return array;
}

// The text twin of EffectListToJson: names in quotes, other codes bare, so a code 130 that names
// no effect appears as 130. An empty list gives [].
std::string EffectListToText(const std::string& list)
{
    std::string text = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int number = static_cast<std::uint8_t>(list[i]);
        if (i > 0)
            text += ", ";
        if (const EffectInfo* effect = FindEffect(number))
            text += '"' + Escaped(effect->Name) + '"';
        else
            text += std::to_string(number);
    }
    return text + "]";
}

// Every field of a record, under its own name: integers and byte flags as numbers, texts
// as strings.
template <class Record>
QJsonObject RecordToJson(const Record& record, std::span<const FieldInfo<Record>> fields)
{
    QJsonObject object;
    for (const FieldInfo<Record>& field : fields) {
        const QString name = QString::fromLatin1(field.Name.data(), qsizetype(field.Name.size()));
        // The kind tells which member pointer of the field to follow: Integer, Flag or Text. A new
        // kind needs a case here and in RecordToText, or its value is left out.
        switch (field.Kind) {
        case FieldKind::Int32:
            object.insert(name, record.*field.Integer);
            break;
        case FieldKind::Byte:
            object.insert(name, int(record.*field.Flag));
            break;
        case FieldKind::Chars:
        case FieldKind::ShortString:
            if (IsEffectList(field.Name))
                object.insert(name, EffectListToJson(record.*field.Text));
            else
                object.insert(name, Latin1(record.*field.Text));
            break;
        }
    }
    return object;
}

// Records keep their order, so a position in the array is the same number that TableToText prints
// in brackets.
template <class Record>
QJsonArray TableToJson(const std::vector<Record>& records, std::span<const FieldInfo<Record>> fields)
{
    QJsonArray array;
    for (const Record& record : records)
        array.append(RecordToJson(record, fields));
    return array;
}

// Writes one "name = value" line per field. The caller chooses the indent, so the trailer and the
// records of a table can sit at different depths.
template <class Record>
void RecordToText(const Record& record, std::span<const FieldInfo<Record>> fields, std::ostream& out,
                  const char* indent)
{
    for (const FieldInfo<Record>& field : fields) {
        out << indent << field.Name << " = ";
        switch (field.Kind) {
        case FieldKind::Int32:
            out << record.*field.Integer;
            break;
        case FieldKind::Byte:
            // Converted to int because a stream prints a byte-sized integer as a character, not as
            // a number.
            out << int(record.*field.Flag);
            break;
        case FieldKind::Chars:
        case FieldKind::ShortString:
            if (IsEffectList(field.Name))
                out << EffectListToText(record.*field.Text);
            else
                out << '"' << Escaped(record.*field.Text) << '"';
            break;
        }
        out << '\n';
    }
}

// The heading carries the count, so an empty table still shows up, as "Masks (0)" for example.
// Records are numbered from 0.
template <class Record>
void TableToText(const char* title, const std::vector<Record>& records, std::span<const FieldInfo<Record>> fields,
                 std::ostream& out)
{
    out << title << " (" << records.size() << ")\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        out << "  [" << i << "]\n";
        RecordToText(records[i], fields, out, "    ");
    }
}

// A text as one line of the listing, in UTF-8: line breaks and other control characters
// escaped, so that a text can neither break the listing nor send commands to the terminal.
std::string Escaped(const std::string& text)
{
    std::string result;
    for (char c : text) {
        // Tests are made on the decoded character, not on the raw byte. Backslashes and quotes are
        // escaped as well, so a real line break appears as \n while a backslash followed by the
        // letter n appears as \\n, and the two cannot be confused.
        const char32_t character = Windows1252ToUnicode(static_cast<std::uint8_t>(c));
        if (character == '\r')
            result += "\\r";
        else if (character == '\n')
            result += "\\n";
        else if (character == '\\' || character == '"')
            result += std::string("\\") + c;
        else if (character < 0x20 || (character >= 0x7F && character < 0xA0)) {
            // An escape is four characters and a terminator, so eight bytes are enough. It shows
            // the byte as stored in the package: an escape character comes out as \x1B.
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", unsigned(static_cast<std::uint8_t>(c)));
            result += code;
        } else
            result += QString::fromUcs4(&character, 1).toStdString();
    }
    return result;
}

}  // namespace

// Builds one object with a fixed set of keys, and an empty table gives an empty array.
// PackageStart and NamedDataBase, which the text listing prints, are not included here.
QJsonObject InspectToJson(const PackageContents& contents)
{
    QJsonObject json;
    json.insert("trailer", RecordToJson(contents.Trailer, TrailerFields()));

    QJsonObject texts;
    for (const PackageTextInfo& info : PackageTextFields()) {
        // Texts that the engine does not read are left out here. InspectToText does list them when
        // they are not empty.
        if (!info.ReadByEngine)
            continue;
        const QString name = QString::fromLatin1(info.Name.data(), qsizetype(info.Name.size()));
        // Info.Text is a pointer to a member of the texts record, so the table decides which text
        // is read.
        const std::string& text = contents.Texts.*info.Text;
        if (IsEffectList(info.Name))
            texts.insert(name, EffectListToJson(text));
        else
            texts.insert(name, Latin1(text));
    }
    json.insert("texts", texts);

    json.insert("items", TableToJson(contents.Items, SaverItemFields()));
    // Melodies are described by the same field table as items, so both arrays have the same keys.
    json.insert("melodies", TableToJson(contents.Melodies, SaverItemFields()));
    json.insert("masks", TableToJson(contents.Masks, MaskRecordFields()));
    json.insert("sounds", TableToJson(contents.EnterSounds, EnterSoundRecordFields()));
    json.insert("named", TableToJson(contents.Named, NamedDataEntryFields()));
    return json;
}

// Writes the parts in a fixed order straight to the stream: position, trailer, texts, tables,
// named data.
void InspectToText(const PackageContents& contents, std::ostream& out)
{
    // A start of 0 means that nothing comes before the package, which is how InstallSaver
    // recognises one without an engine.
    out << "Package at " << contents.PackageStart << ", " << contents.Trailer.PackageSize << " bytes\n";
    out << "Trailer\n";
    RecordToText(contents.Trailer, TrailerFields(), out, "  ");
    out << "Texts\n";
    for (const PackageTextInfo& info : PackageTextFields()) {
        const std::string& text = contents.Texts.*info.Text;
        // Effect lists are printed even when empty. Other texts appear if the engine reads them,
        // empty or not, or if they hold something.
        if (IsEffectList(info.Name))
            out << "  " << info.Name << " = " << EffectListToText(text) << "\n";
        else if (info.ReadByEngine || !text.empty())
            out << "  " << info.Name << " = \"" << Escaped(text) << "\"\n";
    }
    TableToText("Items", contents.Items, SaverItemFields(), out);
    TableToText("Melodies", contents.Melodies, SaverItemFields(), out);
    TableToText("Masks", contents.Masks, MaskRecordFields(), out);
    TableToText("Enter sounds", contents.EnterSounds, EnterSoundRecordFields(), out);
    // Entry offsets below are printed as stored, without adding the data base, so the base is
    // given once in this heading.
    out << "Named data (" << contents.Named.size() << "), data base " << contents.NamedDataBase << "\n";
    for (const TNamedDataEntry& entry : contents.Named)
        out << "  \"" << Escaped(entry.Name) << "\" offset " << entry.Offset << ", " << entry.Size << " bytes\n";
}

}  // namespace lumivane::pack
