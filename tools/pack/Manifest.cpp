/*
 * Reads a JSON manifest into a PackageDescription and reports its mistakes by key path and line.
 * The parser wraps each JSON object in an ObjectReader, whose typed getters throw a FieldError on
 * a bad value; Guard catches it, records a finding and lets the next value be read, so that one
 * run reports many mistakes. Range and format checks on the filled description then add warnings.
 * Last, a second scan of the same text maps key paths to byte positions, which give the findings
 * their order and lines. Keys must be asked for before the unknown-key check of their object, and
 * the trailer must be read before the picture blocks, whose default types depend on it.
 */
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
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <utility>

namespace lumivane::pack {

namespace {

// A mistake at one key path. Thrown by the readers of single values, caught by the manifest
// reader, which records it and goes on with the next value.
struct FieldError {
    // The full key path from the manifest's root, such as "items[2].Caption", in the spelling that
    // JsonPositions builds, since the line number is looked up by it.
    std::string Path;
    std::string Text;
};

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// plain char gives for bytes from 0x80 on.
std::string Lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Counts the single-letter insertions, deletions and replacements that turn a into b, keeping one
// row of the usual table instead of all of it. Swapped letters cost two: "fti" against "fit" gives
// 2. An empty text gives the length of the other one.
std::size_t EditDistance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Before row[j] is overwritten, it holds the distance for one letter less of a; diagonal
        // holds that for one letter less of both. So the old row[j] is saved in above and becomes
        // the diagonal of the next column.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "; did you mean "fit"?" when one candidate is a near miss of what was written (letter
// case, a letter or two), else nothing.
std::string Suggestion(std::string_view written, const std::vector<std::string>& candidates)
{
    const std::string wanted = Lower(written);
    // Words of six letters or more may be two edits away, shorter ones only one. "strecth" (7
    // letters, distance 2) still finds "stretch", while "fti" (3 letters, distance 2 from "fit")
    // gets no suggestion.
    const std::size_t allowed = wanted.size() >= 6 ? 2 : 1;
    std::size_t best = allowed + 1;
    std::string choice;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = EditDistance(wanted, Lower(candidate));
        // The strict comparison keeps the first of equally near candidates. The distance must also
        // be less than the word's own length, so a single wrong letter or an empty text does not
        // match a candidate in which every letter differs.
        if (distance < best && distance < wanted.size()) {
            best = distance;
            choice = candidate;
        }
    }
    return choice.empty() ? std::string() : "; did you mean \"" + choice + "\"?";
}

// What a value was, for "expected ..., got ..." messages.
std::string Describe(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String: {
        QString text = value.toString();
        // Long texts are cut to 40 UTF-16 units and an ellipsis, so that a message stays readable
        // when a whole paragraph stands where a number was expected.
        if (text.size() > 40)
            text = text.left(40) + QChar(0x2026);
        return "the text \"" + text.toStdString() + "\"";
    }
    case QJsonValue::Double:
        // Fifteen significant digits show 3 as "3" and 0.1 as "0.1", without the rounding noise
        // that 17 digits would bring.
        return "the number " + QString::number(value.toDouble(), 'g', 15).toStdString();
    case QJsonValue::Bool:
        return value.toBool() ? "true" : "false";
    case QJsonValue::Array:
        return "an array";
    case QJsonValue::Object:
        return "an object";
    case QJsonValue::Null:
        return "null";
    // QJsonObject::value gives Undefined for an absent key, which falls through to "nothing" and
    // is thus told apart from a written null.
    case QJsonValue::Undefined:
        break;
    }
    return "nothing";
}

// Walks one JSON object, remembering which keys were asked for, so that the rest (typos)
// can be reported with the nearest known key.
class ObjectReader {
public:
    // The second argument is the key path of this object, empty for the manifest's root; it is put
    // before each key in error messages.
    ObjectReader(const QJsonObject& object, std::string where) : m_object(object), m_where(std::move(where)) {}

    // Registers the key as known even when it is absent. That is what makes it a candidate for the
    // suggestions of UnknownKeys, so optional keys have to be asked for too.
    bool Has(const char* key)
    {
        m_known.insert(key);
        return m_object.contains(QLatin1String(key));
    }
    std::string Where(const std::string& key) const { return m_where.empty() ? key : m_where + "." + key; }
    const std::string& Where() const { return m_where; }

    // Marks the key as known and returns its value, Undefined when absent. The typed getters below
    // go through here, so a key whose value is wrong is not reported as unknown as well.
    QJsonValue Take(const std::string& key)
    {
        m_known.insert(key);
        return m_object.value(QString::fromStdString(key));
    }
    // Looks at a value without marking its key, for callers that choose a getter by the value's
    // type. One of the marking calls has to name the key as well, or UnknownKeys will report it.
    QJsonValue Peek(const std::string& key) const { return m_object.value(QString::fromStdString(key)); }

    // Throws and so never returns, which lets the getters use the value after their checks and
    // lets IntegerOrName end without a return.
    [[noreturn]] void Fail(const std::string& key, const std::string& text) const { throw FieldError{Where(key), text}; }

    // Both bounds are inclusive. JSON numbers arrive as doubles, so a fraction is found by
    // converting to an integer and back: 2.5 becomes 2 and no longer equals itself, while 2.0
    // passes as 2.
    std::int64_t Integer(const std::string& key, std::int64_t low, std::int64_t high)
    {
        const QJsonValue value = Take(key);
        if (!value.isDouble())
            Fail(key, "expected a number, got " + Describe(value));
        const double number = value.toDouble();
        if (number != static_cast<double>(static_cast<std::int64_t>(number)) || number < double(low) ||
            number > double(high))
            Fail(key, "expected an integer from " + std::to_string(low) + " to " + std::to_string(high) + ", got " +
                          Describe(value));
        return static_cast<std::int64_t>(number);
    }

    bool Boolean(const std::string& key)
    {
        const QJsonValue value = Take(key);
        if (!value.isBool())
            Fail(key, "expected true or false, got " + Describe(value));
        return value.toBool();
    }

    // Texts are single-byte: every character must be in Windows-1252.
    std::string Text(const std::string& key)
    {
        const QJsonValue value = Take(key);
        if (value.isUndefined())
            Fail(key, "missing");
        if (!value.isString())
            Fail(key, "expected a text in double quotes, got " + Describe(value));
        return SingleByte(value.toString(), Where(key));
    }

    // File names are UTF-8 paths, not package texts.
    std::string FileName(const std::string& key)
    {
        const QJsonValue value = Take(key);
        if (value.isUndefined())
            Fail(key, "missing");
        if (!value.isString())
            Fail(key, "expected a file name in double quotes, got " + Describe(value));
        // An empty name is refused here because ReadSource takes an empty file string to mean that
        // no file was named.
        if (value.toString().isEmpty())
            Fail(key, "empty file name");
        return value.toString().toStdString();
    }

    // An absent key fails here too, with "got nothing"; callers ask Has first when the object is
    // optional.
    QJsonObject Object(const std::string& key)
    {
        const QJsonValue value = Take(key);
        if (!value.isObject())
            Fail(key, "expected an object {...}, got " + Describe(value));
        return value.toObject();
    }

    QJsonArray Array(const std::string& key)
    {
        const QJsonValue value = Take(key);
        if (!value.isArray())
            Fail(key, "expected an array [...], got " + Describe(value));
        return value.toArray();
    }

    // Every key nobody asked for, with the nearest known key when there is one.
    std::vector<FieldError> UnknownKeys() const
    {
        // The candidates are the keys asked for up to now, so this must run after the last Has or
        // Take on the object. Called earlier, it would report valid keys as unknown.
        const std::vector<std::string> known(m_known.begin(), m_known.end());
        std::vector<FieldError> errors;
        for (const QString& key : m_object.keys()) {
            const std::string name = key.toStdString();
            if (!m_known.count(name))
                errors.push_back({Where(name), "unknown key" + Suggestion(name, known)});
        }
        return errors;
    }

    // Texts are single-byte Windows-1252, the code page the engine reads them in.
    static std::string SingleByte(const QString& text, const std::string& where)
    {
        std::string result;
        result.reserve(static_cast<std::size_t>(text.size()));
        // Going through UCS-4 makes a character outside the basic plane one code point, so the
        // message names U+1F600 and not the two halves of its surrogate pair.
        for (const char32_t c : text.toUcs4()) {
            const auto byte = UnicodeToWindows1252(c);
            if (!byte) {
                // Sixteen bytes are ample: "U+", at most eight hexadecimal digits and the
                // terminating zero.
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
                throw FieldError{where, std::string("character ") + code +
                                            " is not in the Windows-1252 code page of the texts"};
            }
            result.push_back(static_cast<char>(*byte));
        }
        return result;
    }

private:
    QJsonObject m_object;
    std::string m_where;
    std::set<std::string> m_known;
};

// Where each key and array element of a JSON text starts, by key path ("items[2].Caption"),
// and the keys given twice in one object. The text has been parsed already, so it is valid.
class JsonPositions {
public:
    // A key met again in the same object: its path, the byte position of its first appearance and
    // that of the repetition. A third appearance makes another entry with the same First.
    struct Repeat {
        std::string Path;
        qsizetype First = 0;
        qsizetype Again = 0;
    };

    // The whole scan happens here. The text is held by reference and must be the very bytes that
    // were parsed, since the positions are offsets into it.
    explicit JsonPositions(const QByteArray& text) : m_text(text) { Value(""); }

    // The position of the path, or of the nearest enclosing key that has one.
    std::optional<qsizetype> Find(std::string path) const
    {
        while (!path.empty()) {
            if (const auto found = m_offsets.find(path); found != m_offsets.end())
                return found->second;
            // Cuts the last step off the path and tries again. A missing "named[0].name" has no
            // position of its own, so "named[0]" is tried next and then "named". When nothing is
            // left the finding gets no line.
            const std::size_t cut = path.find_last_of(".[");
            path.resize(cut == std::string::npos ? 0 : cut);
        }
        return std::nullopt;
    }

    const std::vector<Repeat>& Repeats() const { return m_repeats; }

private:
    bool AtEnd() const { return m_at >= m_text.size(); }
    // Must not be called at the end of the text; the loops test AtEnd first.
    char Current() const { return m_text[m_at]; }

    void SkipSpace()
    {
        while (!AtEnd() && (Current() == ' ' || Current() == '\t' || Current() == '\n' || Current() == '\r'))
            ++m_at;
    }

    // Moves past one value of any kind, recording the positions of the keys and elements inside it
    // under the given path. It calls itself for nested values, and the path is empty for the root
    // object, so that top-level keys get no leading dot.
    void Value(const std::string& path)
    {
        SkipSpace();
        if (AtEnd())
            return;
        if (Current() == '{') {
            ++m_at;
            while (true) {
                SkipSpace();
                if (AtEnd())
                    return;
                if (Current() == '}') {
                    ++m_at;
                    return;
                }
                // Commas are simply skipped, since the grammar has been checked by the JSON parser
                // before.
                if (Current() == ',') {
                    ++m_at;
                    continue;
                }
                const qsizetype keyAt = m_at;
                const std::string key = String();
                SkipSpace();
                if (!AtEnd() && Current() == ':')
                    ++m_at;
                const std::string child = path.empty() ? key : path + "." + key;
                // try_emplace keeps the first position when the key exists already, and the later
                // one goes to the repeats. When a whole object is given twice, keys that both
                // copies contain are listed as repeats too, as they share one path.
                if (const auto [where, fresh] = m_offsets.try_emplace(child, keyAt); !fresh)
                    m_repeats.push_back({child, where->second, keyAt});
                Value(child);
            }
        }
        if (Current() == '[') {
            ++m_at;
            // Each turn reads at most one element, and the comma before it is skipped in the same
            // turn. For [5, 6] the first turn records index 0 at the 5, the second skips the comma
            // and records index 1 at the 6, and the third meets the bracket.
            for (int index = 0;; ++index) {
                SkipSpace();
                if (AtEnd())
                    return;
                if (Current() == ']') {
                    ++m_at;
                    return;
                }
                if (Current() == ',')
                    ++m_at;
                SkipSpace();
                if (AtEnd() || Current() == ']')
                    continue;
                const std::string child = path + "[" + std::to_string(index) + "]";
                // Elements have no key of their own, so the position is that of the value's first
                // character. A path that exists already is no repeat here: it only means that the
                // array's key was given twice.
                m_offsets.try_emplace(child, m_at);
                Value(child);
            }
        }
        if (Current() == '"') {
            String();
            return;
        }
        const qsizetype start = m_at;
        // Numbers, true, false and null need no decoding; they end at the next separator, closing
        // bracket or white space.
        while (!AtEnd() && !std::strchr(",]} \t\r\n", Current()))
            ++m_at;
        // Guarantees that each call moves on by at least one byte, so the loops above cannot stand
        // still on an unexpected character.
        if (m_at == start)
            ++m_at;
    }

    // A string's text in UTF-8, its escapes resolved; the position moves past it.
    std::string String()
    {
        QString text;
        if (AtEnd() || Current() != '"')
            return {};
        ++m_at;
        qsizetype runStart = m_at;
        // Bytes between two escapes are decoded as one run, because decoding them singly would
        // break UTF-8 characters of several bytes. The run must be flushed before an escape is
        // resolved and restarted behind it.
        auto flush = [&] { text += QString::fromUtf8(m_text.mid(runStart, m_at - runStart)); };
        while (!AtEnd() && Current() != '"') {
            if (Current() != '\\') {
                ++m_at;
                continue;
            }
            // Appends what came before the backslash; the backslash itself is not part of the run.
            flush();
            ++m_at;
            if (AtEnd())
                break;
            const char escape = Current();
            ++m_at;
            switch (escape) {
            case 'n': text += QLatin1Char('\n'); break;
            case 't': text += QLatin1Char('\t'); break;
            case 'r': text += QLatin1Char('\r'); break;
            case 'b': text += QLatin1Char('\b'); break;
            case 'f': text += QLatin1Char('\f'); break;
            case 'u':
                text += QChar(static_cast<char16_t>(m_text.mid(m_at, 4).toUInt(nullptr, 16)));
                m_at = std::min(m_at + 4, m_text.size());
                break;
            // Covers the quote, the backslash and the slash, which stand for themselves. Handling
            // them here also keeps an escaped quote from ending the loop.
            default: text += QLatin1Char(escape); break;
            }
            runStart = m_at;
        }
        flush();
        if (!AtEnd())
            ++m_at;
        // The key comes out in UTF-8 with its escapes resolved, just as ObjectReader gets it from
        // QJsonObject, so that paths from both sides compare equal.
        return text.toStdString();
    }

    // Only the scan started by the constructor reads it; Find and Repeats use the collected
    // results.
    const QByteArray& m_text;
    qsizetype m_at = 0;
    std::map<std::string, qsizetype> m_offsets;
    std::vector<Repeat> m_repeats;
};

// Line and column (1-based, counting characters) of a byte position.
std::pair<int, int> LineAndColumn(const QByteArray& text, qsizetype at)
{
    // A position past the end is pulled back to the end, which stands for the place just behind
    // the last character.
    at = std::clamp<qsizetype>(at, 0, text.size());
    int line = 1, column = 1;
    for (qsizetype i = 0; i < at; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++line;
            // UTF-8 continuation bytes have the form 10xxxxxx and do not start a character, so
            // they add no column: the two bytes of an accented letter count as one.
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++column;
        }
    }
    return {line, column};
}

// The parser's complaint in words that point at the usual slip.
std::string SyntaxErrorText(const QJsonParseError& error)
{
    switch (error.error) {
    case QJsonParseError::UnterminatedObject:
        return "expected , or } here (is a comma missing before this?)";
    case QJsonParseError::MissingNameSeparator:
        return "expected : after the key";
    case QJsonParseError::UnterminatedArray:
        return "expected , or ] here (is a comma missing before this?)";
    case QJsonParseError::MissingValueSeparator:
        return "expected a comma";
    case QJsonParseError::IllegalValue:
    case QJsonParseError::IllegalNumber:
        return "not a JSON value (texts need double quotes; true, false and null are written in lower case)";
    case QJsonParseError::IllegalEscapeSequence:
        return "unknown escape in a text (a backslash is written \\\\)";
    case QJsonParseError::IllegalUTF8String:
        return "not UTF-8: save the manifest as UTF-8";
    case QJsonParseError::UnterminatedString:
        return "a text without its closing double quote";
    case QJsonParseError::MissingObject:
        return "a comma before a closing bracket (JSON allows none there) or a missing value";
    case QJsonParseError::GarbageAtEnd:
        return "more after the end of the manifest's object";
    // Kinds of error without a wording here keep Qt's own text.
    default:
        return error.errorString().toStdString();
    }
}

// Enumerated fields take names as well as numbers.
struct NamedValue {
    const char* Name;
    int Value;
};

// The names must be lower case and spelt "centre", since NormalName brings the written text into
// that form before the comparison.
constexpr NamedValue kSizeModes[] = {{"fit", 0},    {"stretch", 1},       {"actual", 2}, {"actual-random", 3},
                                     {"shrink", 4}, {"shrink-random", 5}, {"fill", 6}};
// Items take one more value than the trailer: "setting", stored as -1.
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

// Gives the names a field accepts, or an empty span when it takes only numbers. The choice of
// table matters, as the same word has different values: "centre" is 6 for LogoPosition but 0 for
// RssPosition.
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

// Goes by the field's name alone: a field with "Color" anywhere in its name takes "#RRGGBB" texts.
bool IsColourField(std::string_view field) { return field.find("Color") != std::string_view::npos; }

// Yes/no settings stored in four bytes take true and false like the one-byte flags.
bool IsFlagField(std::string_view field)
{
    return field == "LabelTransparent" || field == "LabelAntialiased" || field == "LabelShadow" ||
           field == "RssTransparentBox";
}

// "center" is as good as "centre"; letter case does not count.
std::string NormalName(const QString& text)
{
    // Lowering comes first, so that "Top-Center" becomes "top-center" and then "top-centre"; the
    // replacement itself is case-sensitive.
    return text.trimmed().toLower().replace(QStringLiteral("center"), QStringLiteral("centre")).toStdString();
}

// "#RRGGBB" in the engine's colour form 0x00BBGGRR (red in the low byte).
std::optional<std::int64_t> HtmlColour(const QString& text)
{
    // Exactly six digits are needed, so the three-digit short form of HTML is not accepted. The
    // pattern is static because compiling it for each colour would be wasted work.
    static const QRegularExpression pattern(QStringLiteral("^#([0-9A-Fa-f]{6})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const std::uint32_t rgb = match.captured(1).toUInt(nullptr, 16);
    // Swaps the outer two bytes and leaves green in the middle: "#FF8000" is read as 0xFF8000 and
    // gives 0x0080FF, with the red FF in the low byte.
    return std::int64_t(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// A key path and its warning; the text form is "path: text".
struct Warning {
    std::string Path;
    std::string Text;
};

// Looks only at the finished description, not at the JSON, so it also serves ManifestWarnings,
// which has no manifest text. The warnings describe values that can be stored but will not play as
// might be expected.
std::vector<Warning> WarningsOf(const PackageDescription& d)
{
    std::vector<Warning> warnings;
    auto upper = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    // An effect list is a string whose bytes are the effect numbers. The cast makes bytes from 128
    // on count as large numbers; as signed chars they would be negative and slip through.
    auto effectsOutOfRange = [](const std::string& list) {
        return std::any_of(list.begin(), list.end(),
                           [](char c) { return static_cast<unsigned char>(c) > kEffectCount; });
    };
    // The types the engine plays as videos and Flash movies.
    static const std::set<std::string> kMovies = {".ASF", ".WMV", ".AVI", ".MPEG", ".MPG", ".MP4", ".M4V",
                                                  ".WEBM", ".MKV", ".SWF", ".FLA"};
    // The list depends on the image plugins Qt finds at run time, so the same manifest can get
    // different warnings on different machines.
    const QList<QByteArray> pictureFormats = QImageReader::supportedImageFormats();
    if (d.Items.empty())
        warnings.push_back({"items", "no items: the saver shows only its background"});
    if (d.Trailer.Seconds <= 0)
        warnings.push_back({"trailer.Seconds", std::to_string(d.Trailer.Seconds) +
                                                   " seconds: every item without its own time changes at once"});
    // Named modes are always in range, but a plain number is taken as written when the field is
    // read, so the range is looked at here.
    if (d.Trailer.Stretch < 0 || d.Trailer.Stretch > 6)
        warnings.push_back({"trailer.Stretch", std::to_string(d.Trailer.Stretch) +
                                                   " is no size mode (0 to 6): the pictures are fitted"});
    if (d.Trailer.EffectSpeed < 1 || d.Trailer.EffectSpeed > 10)
        warnings.push_back({"trailer.EffectSpeed", std::to_string(d.Trailer.EffectSpeed) + " is outside 1 to 10"});
    if (effectsOutOfRange(d.Texts.Effects))
        warnings.push_back({"texts.Effects", "effect numbers above 120 choose a random effect"});
    // The engine inflates these three blocks and shows the preview picture as stored.
    auto given = [](const BlockSource& block) {
        return !block.DataFile.empty() || !block.Data.empty() || block.MakeData;
    };
    const std::pair<const char*, const BlockSource*> inflated[] = {
        {"logo", &d.Logo}, {"exitBanner", &d.ExitBanner}, {"backgroundImage", &d.BackgroundImage}};
    for (const auto& [key, block] : inflated)
        if (given(*block) && !block->Compressed)
            warnings.push_back({std::string(key) + ".compressed",
                                "stored raw, but the saver reads this picture compressed and will not show it; "
                                "write \"compressed\": true"});
    if (given(d.PreviewImage) && d.PreviewImage.Compressed)
        warnings.push_back({"previewImage.compressed",
                            "stored compressed, but the saver reads the preview picture raw and will not show it"});
    for (std::size_t i = 0; i < d.Items.size(); ++i) {
        const TSaverItem& item = d.Items[i].Fields;
        const std::string where = "items[" + std::to_string(i) + "]";
        const std::string type = upper(item.Type);
        const bool movie = kMovies.count(type) != 0;
        // Drops the leading dot and lowers the rest, so ".PNG" is looked up as "png", the form of
        // Qt's format names. A type of one character or none gives an empty name, which no decoder
        // matches.
        const QByteArray format = QByteArray::fromStdString(type.size() > 1 ? type.substr(1) : std::string()).toLower();
        if (!movie && !pictureFormats.contains(format) && format != "jpg")
            warnings.push_back({where, "type \"" + item.Type + "\": no picture decoder or player handles it"});
        if (movie && !item.Caption.empty())
            warnings.push_back({where, "a " + type + " item shows no caption"});
        if (item.SizeMode < -1 || item.SizeMode > 6)
            warnings.push_back({where + ".SizeMode", std::to_string(item.SizeMode) + " is no size mode (-1 to 6)"});
        // The item's effect list is looked at only when its ItemEffectSpeed is something other
        // than -1.
        if (item.ItemEffectSpeed != -1 && effectsOutOfRange(item.ItemEffects))
            warnings.push_back({where + ".ItemEffects", "effect numbers above 120 choose a random effect"});
    }
    return warnings;
}

// Whether `path` is `outer` or lies inside it ("items[1].file" inside "items[1]", not "items[10]").
bool Inside(const std::string& path, const std::string& outer)
{
    if (outer.empty() || path.rfind(outer, 0) != 0)
        return outer.empty();
    return path.size() == outer.size() || path[outer.size()] == '.' || path[outer.size()] == '[';
}

class ManifestParser {
public:
    // Keeps the manifest's folder as an absolute path, because the file names in the manifest are
    // relative to it and not to the working directory.
    explicit ManifestParser(const std::string& path) : m_path(path)
    {
        m_folder = QFileInfo(QString::fromStdString(path)).absolutePath();
    }

    // Meant for one call per parser, as the findings and inputs pile up in members and are not
    // cleared. A manifest that cannot be opened or parsed, or is no object, returns at once with a
    // single message; otherwise the description comes back even with errors, filled as far as
    // reading got.
    ManifestReading Parse()
    {
        ManifestReading reading;
        QFile file(QString::fromStdString(m_path));
        if (!file.open(QIODevice::ReadOnly)) {
            const bool exists = QFileInfo::exists(file.fileName());
            reading.Messages.push_back({true, 0, 0, "", exists ? "cannot read the manifest" : "no such file"});
            return reading;
        }
        // The mark has to go before parsing, so that the parser's error offsets and the positions
        // found later count from the same first byte.
        QByteArray text = file.readAll();
        if (text.startsWith("\xEF\xBB\xBF"))
            text.remove(0, 3);  // the byte order mark some editors write
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError) {
            // The parser stops just after the slip, or before a value it cannot read.
            qsizetype at = std::max<qsizetype>(error.offset - 1, 0);
            // Skips white space, line ends included, so the message points at the text behind it
            // rather than at the blank end of the line before.
            while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
                ++at;
            const auto [line, column] = LineAndColumn(text, at);
            reading.Messages.push_back({true, line, column, "", text.trimmed().isEmpty()
                                                                    ? std::string("the manifest is empty")
                                                                    : SyntaxErrorText(error)});
            return reading;
        }
        if (!document.isObject()) {
            reading.Messages.push_back({true, 1, 0, "", "the manifest must be one JSON object {...}"});
            return reading;
        }

        ReadTop(document.object(), reading.Description);
        for (const Warning& warning : WarningsOf(reading.Description)) {
            // Nothing is said about a part that has an error already.
            const bool spoilt = std::any_of(m_findings.begin(), m_findings.end(), [&](const Finding& f) {
                return f.Message.IsError && (Inside(warning.Path, f.Message.Path) || Inside(f.Message.Path, warning.Path));
            });
            if (!spoilt)
                m_findings.push_back({{false, 0, 0, warning.Path, warning.Text}, std::nullopt});
        }

        // Each finding at its place in the text; the manifest's order is the order of the report.
        const JsonPositions positions(text);
        // These findings bring their own position, since a lookup by path would return the first
        // appearance instead of the repeated one.
        for (const JsonPositions::Repeat& repeat : positions.Repeats())
            m_findings.push_back({{true, 0, 0, repeat.Path,
                                   "given twice (first on line " +
                                       std::to_string(LineAndColumn(text, repeat.First).first) +
                                       "); only the last one would count"},
                                  repeat.Again});
        for (Finding& finding : m_findings)
            if (!finding.Offset)
                finding.Offset = positions.Find(finding.Message.Path);
        // Findings without a position sort to the front as -1. The stable sort keeps the order of
        // recording for equal positions, so an error found while reading stays ahead of a later
        // warning at the same key.
        std::stable_sort(m_findings.begin(), m_findings.end(), [](const Finding& a, const Finding& b) {
            return a.Offset.value_or(-1) < b.Offset.value_or(-1);
        });
        for (Finding& finding : m_findings) {
            // Only the line is filled in; the column stays 0 and is left out of the message,
            // unlike for syntax errors.
            if (finding.Offset)
                finding.Message.Line = LineAndColumn(text, *finding.Offset).first;
            reading.Messages.push_back(std::move(finding.Message));
        }
        reading.Inputs = m_inputs;
        return reading;
    }

private:
    // A message with the byte position it is sorted by. The position stays empty until the reading
    // is over, except for repeated keys.
    struct Finding {
        ManifestMessage Message;
        std::optional<qsizetype> Offset;
    };

    // Records a mistake without leaving the current step, for loops that should go on to the next
    // entry.
    void Error(const std::string& path, const std::string& text)
    {
        m_findings.push_back({{true, 0, 0, path, text}, std::nullopt});
    }

    // Runs one step; its mistake is recorded and the reading goes on.
    template <class Step>
    void Guard(Step&& step)
    {
        try {
            step();
        } catch (const FieldError& error) {
            Error(error.Path, error.Text);
        }
    }

    // Belongs at the end of reading an object, after all its optional keys were asked for.
    void CheckKeys(const ObjectReader& reader)
    {
        for (const FieldError& error : reader.UnknownKeys())
            Error(error.Path, error.Text);
    }

    void ReadTop(const QJsonObject& object, PackageDescription& d)
    {
        // The order of the steps below sets only the order in which findings are recorded, with
        // one exception: the trailer comes before the blocks.
        ObjectReader top(object, "");
        // The trailer keys that the manifest gives itself. A picture type among them is kept, and
        // the matching block below gets a null pointer in place of the field it would fill from
        // its file's extension.
        std::set<std::string> typedTrailerFields;
        if (top.Has("trailer"))
            Guard([&] { ReadTrailer(top.Object("trailer"), d, typedTrailerFields); });
        if (top.Has("texts"))
            Guard([&] { ReadTexts(top.Object("texts"), d.Texts); });
        ReadBlock(top, "flashRuntime", d.FlashRuntime, nullptr);
        ReadBlock(top, "previewImage", d.PreviewImage, nullptr);
        ReadBlock(top, "configBanner", d.ConfigBanner, nullptr);
        ReadBlock(top, "exitBanner", d.ExitBanner,
                  typedTrailerFields.count("ExitBannerType") ? nullptr : &d.Trailer.ExitBannerType);
        ReadBlock(top, "logo", d.Logo, typedTrailerFields.count("LogoType") ? nullptr : &d.Trailer.LogoType);
        ReadBlock(top, "backgroundImage", d.BackgroundImage,
                  typedTrailerFields.count("BackgroundImageType") ? nullptr : &d.Trailer.BackgroundImageType);
        if (top.Has("items"))
            Guard([&] { ReadItems(top.Array("items"), "items", d.Items); });
        if (top.Has("melodies"))
            Guard([&] { ReadItems(top.Array("melodies"), "melodies", d.Melodies); });
        // Masks have no type to derive, hence the null pointer. It has no member pointer type to
        // deduce Record from, which is why the record type is spelt out here and not for the
        // sounds.
        if (top.Has("masks"))
            Guard([&] { ReadRecords<TMaskRecord>(top.Array("masks"), "masks", MaskRecordFields(), d.Masks, nullptr); });
        if (top.Has("sounds"))
            Guard([&] {
                ReadRecords(top.Array("sounds"), "sounds", EnterSoundRecordFields(), d.EnterSounds,
                            &TEnterSoundRecord::Ext);
            });
        if (top.Has("named"))
            Guard([&] { ReadNamed(top.Array("named"), d.Named); });
        if (top.Has("namedCount"))
            Guard([&] {
                d.NamedCountOverride = static_cast<std::int32_t>(top.Integer("namedCount", INT32_MIN, INT32_MAX));
            });
        CheckKeys(top);
    }

    // Sizes, counts, PackageSize and FileLength: the writer computes them, so a value given
    // in the manifest is an override.
    static bool IsComputed(std::string_view name)
    {
        // Must match the names in the trailer's field table letter by letter; a name missing here
        // would be written into the record instead of being kept as an override.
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
        // The value's type decides the way: true and false for flag fields, then numbers, then
        // texts as colours or names. A bool for another field goes on to Integer, which reports it
        // as not being a number.
        const QJsonValue raw = reader.Peek(name);
        if (raw.isBool() && IsFlagField(name))
            return reader.Boolean(name) ? 1 : 0;
        if (!raw.isString())
            return reader.Integer(name, INT32_MIN, UINT32_MAX);
        // Only marks the key as known, since the text itself was obtained with Peek.
        reader.Take(name);
        const std::string written = raw.toString().toStdString();
        if (IsColourField(name)) {
            if (const auto colour = HtmlColour(raw.toString()))
                return *colour;
            // A colour field ends here with an error and does not try the name tables.
            reader.Fail(name, "expected a colour \"#RRGGBB\" (six hexadecimal digits, red first) or a number, got \"" +
                                  written + "\"");
        }
        const std::span<const NamedValue> names = NamesOf(name);
        if (names.empty())
            reader.Fail(name, "expected a number, got " + Describe(raw));
        const std::string wanted = NormalName(raw.toString());
        std::string known;
        std::vector<std::string> candidates;
        for (const NamedValue& named : names) {
            if (wanted == named.Name)
                return named.Value;
            // Builds the list of accepted names for the error message while searching; on a match
            // it is thrown away.
            known += std::string(known.empty() ? "" : ", ") + "\"" + named.Name + "\"";
            candidates.emplace_back(named.Name);
        }
        reader.Fail(name, "\"" + written + "\" is not one of " + known + " or a number" + Suggestion(wanted, candidates));
    }

    // The effect list string from an array of effect numbers (1..120) and names; each entry
    // that is neither is an error of its own.
    std::string EffectList(const QJsonArray& array, const std::string& where)
    {
        std::string list;
        for (int i = 0; i < array.size(); ++i) {
            const QJsonValue value = array[i];
            // Stays at -1, which is out of range, unless a number or a matching name replaces it,
            // so the one check below covers every kind of bad entry.
            int number = -1;
            std::string hint;
            // toInt gives 0 for a number that is not a whole int, so 2.5 is compared with 0 and
            // rejected. A written 0 passes this test but fails the range check below.
            if (value.isDouble() && value.toDouble() == double(value.toInt())) {
                number = value.toInt();
            } else if (value.isString()) {
                std::vector<std::string> names;
                for (const EffectInfo& effect : EffectCatalogue()) {
                    if (value.toString().trimmed().compare(QLatin1String(effect.Name), Qt::CaseInsensitive) == 0)
                        number = effect.Number;
                    names.emplace_back(effect.Name);
                }
                hint = Suggestion(value.toString().trimmed().toStdString(), names);
            }
            if (number < 1 || number > kEffectCount) {
                // Recorded and not thrown, so each bad entry is reported with its own index and
                // the good ones still enter the list.
                Error(where + "[" + std::to_string(i) + "]",
                      (value.isString() ? "unknown effect \"" + value.toString().toStdString() + "\"" : Describe(value) + " is not an effect") +
                          ": give a number from 1 to 120 or a name (lumivane-effect --list)" + hint);
                continue;
            }
            // One byte per effect: number 65 becomes the character "A". The range check above
            // keeps the value within a char.
            list.push_back(static_cast<char>(number));
        }
        return list;
    }

    // Fills the record fields present in the reader from the field table; record fields
    // for which isOverride holds go to overrides instead of the record.
    template <class Record>
    void ReadFields(ObjectReader& reader, std::span<const FieldInfo<Record>> fields, Record& record,
                    const std::function<bool(std::string_view)>& isOverride,
                    std::map<std::string, std::int64_t>& overrides, std::set<std::string>* given = nullptr)
    {
        for (const FieldInfo<Record>& field : fields) {
            const std::string name(field.Name);
            if (!reader.Has(name.c_str()))
                continue;
            // Noted before the value is read, so a field with a wrong value still counts as given
            // and is not replaced by a type from the file name.
            if (given)
                given->insert(name);
            // Each field has its own guard; after a mistake the record keeps the value it had, and
            // the next field is read.
            Guard([&] { ReadField(reader, field, record, isOverride, overrides); });
        }
    }

    // Stores one field through the member pointer that its kind calls for: Integer, Flag or Text.
    // Numbers that isOverride claims go to the map under the field's name, whereas text fields are
    // always stored in the record.
    template <class Record>
    void ReadField(ObjectReader& reader, const FieldInfo<Record>& field, Record& record,
                   const std::function<bool(std::string_view)>& isOverride,
                   std::map<std::string, std::int64_t>& overrides)
    {
        const std::string name(field.Name);
        switch (field.Kind) {
        case FieldKind::Int32: {
            const std::int64_t value = IntegerOrName(reader, name);
            // The detour through uint32_t keeps the 32 bits as they are, so 4294967295 is stored
            // as -1 and an ordinary positive number is unchanged.
            if (isOverride(field.Name))
                overrides[name] = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
            else
                record.*field.Integer = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
            break;
        }
        case FieldKind::Byte: {
            const QJsonValue raw = reader.Peek(name);
            if (!raw.isBool() && !raw.isDouble())
                reader.Fail(name, "expected true or false (or a number from 0 to 255), got " + Describe(raw));
            const std::uint8_t value = raw.isBool() ? (reader.Boolean(name) ? 1 : 0)
                                                    : static_cast<std::uint8_t>(reader.Integer(name, 0, 255));
            if (isOverride(field.Name))
                overrides[name] = value;
            else
                record.*field.Flag = value;
            break;
        }
        case FieldKind::Chars:
        case FieldKind::ShortString: {
            // ItemEffects may be an array of numbers and names or the raw string; both forms then
            // pass the same length check.
            std::string text = name == "ItemEffects" && reader.Peek(name).isArray()
                ? EffectList(reader.Array(name), reader.Where(name))
                : reader.Text(name);
            // The text is single-byte by now, so its size is both the number of characters and the
            // room it takes in the field. A text of exactly Length fits.
            if (text.size() > std::size_t(field.Length))
                reader.Fail(name, "longer than " + std::to_string(field.Length) + " characters (" +
                                      std::to_string(text.size()) + ")");
            record.*field.Text = std::move(text);
            break;
        }
        }
    }

    void ReadTrailer(const QJsonObject& object, PackageDescription& d, std::set<std::string>& given)
    {
        ObjectReader reader(object, "trailer");
        ReadFields(reader, TrailerFields(), d.Trailer, IsComputed, d.TrailerOverrides, &given);
        CheckKeys(reader);
    }

    void ReadTexts(const QJsonObject& object, TSCVarSizeInfo& texts)
    {
        ObjectReader reader(object, "texts");
        for (const PackageTextInfo& info : PackageTextFields()) {
            const std::string name(info.Name);
            if (!reader.Has(name.c_str()))
                continue;
            Guard([&] {
                const QJsonValue value = reader.Peek(name);
                if (name == "Effects" && value.isArray()) {
                    texts.*info.Text = EffectList(reader.Array(name), reader.Where(name));
                } else if (value.isObject()) {
                    // {"file": "translations.txt"}: the text is the file's bytes.
                    ObjectReader fileReader(reader.Object(name), reader.Where(name));
                    // The file's bytes are taken unchanged, without the Windows-1252 conversion
                    // that a text in the manifest goes through.
                    const Bytes bytes = ReadData(fileReader.FileName("file"), fileReader.Where("file"));
                    CheckKeys(fileReader);
                    texts.*info.Text = std::string(bytes.begin(), bytes.end());
                } else {
                    texts.*info.Text = reader.Text(name);
                }
                // Checked after storing, so that all three ways of giving the text share one
                // limit. Exactly 65535 bytes still pass, the largest length that 16 bits can hold.
                if ((texts.*info.Text).size() > 0xFFFF)
                    reader.Fail(name, "longer than 65535 bytes");
            });
        }
        CheckKeys(reader);
    }

    // The bytes of a file the manifest names; a file that cannot be read is an error of the
    // key naming it (and the reading goes on).
    Bytes ReadData(const std::string& relative, const std::string& where)
    {
        // DataFile reports the common mistakes with precise messages. The read can still fail
        // afterwards, and its PackError is turned into a FieldError because Guard would let it
        // through.
        const std::string path = DataFile(relative, where);
        try {
            return ReadFileBytes(path);
        } catch (const PackError&) {
            throw FieldError{where, "cannot read file " + QDir::cleanPath(QString::fromStdString(path)).toStdString()};
        }
    }

    // A file whose bytes go into the package: checked here as ReadData checks it, so that a
    // file that cannot be read is an error of its key, and read only when the package is
    // written.
    std::string DataFile(const std::string& relative, const std::string& where)
    {
        // An absolute path in the manifest is used as it is, as QDir::filePath only puts the
        // folder before relative ones.
        const QString full = QDir(m_folder).filePath(QString::fromStdString(relative));
        // Noted before the checks, so the list of inputs includes files that are missing. A file
        // named twice is listed twice.
        m_inputs.push_back(full.toStdString());
        const QFileInfo info(full);
        if (!info.exists())
            throw FieldError{where, "no such file: " + QDir::cleanPath(full).toStdString()};
        if (info.isDir())
            throw FieldError{where, "a folder, not a file: " + QDir::cleanPath(full).toStdString()};
        // Opening is the test for read permission; the QFile lives only within this statement and
        // closes the file again.
        if (QFile file(full); !file.open(QIODevice::ReadOnly))
            throw FieldError{where, "cannot read file " + QDir::cleanPath(full).toStdString()};
        return full.toStdString();
    }

    // {"file": "...", "compressed": bool}; the picture type defaults to the file's extension.
    void ReadBlock(ObjectReader& top, const char* key, BlockSource& block, std::string* type)
    {
        if (!top.Has(key))
            return;
        Guard([&] {
            ObjectReader reader(top.Object(key), key);
            // A guard of its own, so that a bad file name does not keep "compressed" and unknown
            // keys from being checked.
            Guard([&] {
                const std::string file = reader.FileName("file");
                if (type)
                    *type = TypeFromFileName(file).substr(0, 5);
                block.DataFile = DataFile(file, reader.Where("file"));
            });
            if (reader.Has("compressed"))
                Guard([&] { block.Compressed = reader.Boolean("compressed"); });
            CheckKeys(reader);
        });
    }

    // Values for these three fields go to the record's overrides instead of the record itself.
    static bool IsPlacement(std::string_view name)
    {
        return name == "Offset" || name == "Size" || name == "CompressedSize";
    }

    void ReadItems(const QJsonArray& array, const std::string& what, std::vector<ItemSource>& items)
    {
        for (int i = 0; i < array.size(); ++i) {
            const std::string where = what + "[" + std::to_string(i) + "]";
            if (!array[i].isObject()) {
                Error(where, "expected an object {\"file\": ...}, got " + Describe(array[i]));
                continue;
            }
            ObjectReader reader(array[i].toObject(), where);
            ItemSource item;
            // The defaults go in before the manifest's fields are read, so a key that is absent
            // keeps its default.
            item.Fields = DefaultItem();
            ReadSource(reader, item, SaverItemFields(), &TSaverItem::Type);
            // An item with mistakes in its values is added all the same, with what could be read;
            // an entry that is no object was left out above.
            items.push_back(std::move(item));
        }
    }

    // Serves both masks and sounds. The type argument points to the member that receives the
    // file's extension, or is null for records without one.
    template <class Record>
    void ReadRecords(const QJsonArray& array, const std::string& what, std::span<const FieldInfo<Record>> fields,
                     std::vector<DataRecord<Record>>& records, std::string Record::*type)
    {
        for (int i = 0; i < array.size(); ++i) {
            const std::string where = what + "[" + std::to_string(i) + "]";
            if (!array[i].isObject()) {
                Error(where, "expected an object {\"file\": ...}, got " + Describe(array[i]));
                continue;
            }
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
        // Kept apart from source.DataFile, which stays unset when the file is not found; the type
        // can then still be taken from the name.
        std::string file;
        if (reader.Has("file"))
            Guard([&] {
                file = reader.FileName("file");
                source.DataFile = DataFile(file, reader.Where("file"));
            });
        if (reader.Has("compressed"))
            Guard([&] { source.Compressed = reader.Boolean("compressed"); });
        ReadFields(reader, fields, source.Fields, IsPlacement, source.Overrides);
        CheckKeys(reader);
        // Without an explicit type the file's extension is the type, cut to the field's room.
        if (type && !file.empty() && (source.Fields.*type).empty()) {
            // Finds the field's table entry by comparing member pointers, since only the table
            // knows how many characters the type may have.
            for (const FieldInfo<Record>& field : fields)
                if (field.Text == type)
                    source.Fields.*type = TypeFromFileName(file).substr(0, std::size_t(field.Length));
        }
    }

    void ReadNamed(const QJsonArray& array, std::vector<NamedSource>& named)
    {
        for (int i = 0; i < array.size(); ++i) {
            const std::string where = "named[" + std::to_string(i) + "]";
            if (!array[i].isObject()) {
                Error(where, "expected an object {\"name\": ...}, got " + Describe(array[i]));
                continue;
            }
            ObjectReader reader(array[i].toObject(), where);
            NamedSource source;
            // The name is required: Text reports an absent key as missing, and the rest of the
            // entry is still read.
            Guard([&] { source.Name = reader.Text("name"); });
            // Counts the keys that are present, not those read successfully. An "integer" with a
            // wrong value thus gives one error about the value and no second one about the choice
            // of contents.
            int contents = 0;
            if (reader.Has("file")) {
                Guard([&] { source.DataFile = DataFile(reader.FileName("file"), reader.Where("file")); });
                ++contents;
            }
            if (reader.Has("integer")) {
                Guard([&] {
                    // NamedInteger is used only for the bytes it makes of the number, so its name
                    // argument does not matter and stays empty.
                    source.Data =
                        NamedInteger("", static_cast<std::int32_t>(reader.Integer("integer", INT32_MIN, INT32_MAX))).Data;
                });
                ++contents;
            }
            if (reader.Has("text")) {
                Guard([&] {
                    const std::string text = reader.Text("text");
                    source.Data.assign(text.begin(), text.end());
                });
                ++contents;
            }
            // Both none and several are errors; an entry with "file" and "text" has 2 here.
            if (contents != 1)
                Error(where, "give exactly one of \"file\", \"integer\" and \"text\"");
            if (reader.Has("padName"))
                Guard([&] { source.PadName = reader.Boolean("padName"); });
            if (reader.Has("Offset"))
                Guard([&] { source.Offset = static_cast<std::int32_t>(reader.Integer("Offset", INT32_MIN, INT32_MAX)); });
            if (reader.Has("Size"))
                Guard([&] { source.Size = static_cast<std::int32_t>(reader.Integer("Size", INT32_MIN, INT32_MAX)); });
            CheckKeys(reader);
            named.push_back(std::move(source));
        }
    }

    std::vector<std::string> m_inputs;  // every file the manifest names
    std::vector<Finding> m_findings;
    std::string m_path;
    QString m_folder;
};

}  // namespace

// Counted from the messages on each call, so it stays right when messages are added; warnings do
// not count.
int ManifestReading::ErrorCount() const
{
    return static_cast<int>(
        std::count_if(Messages.begin(), Messages.end(), [](const ManifestMessage& m) { return m.IsError; }));
}

ManifestReading ReadManifest(const std::string& manifestPath) { return ManifestParser(manifestPath).Parse(); }

std::string FormatManifestMessage(const std::string& manifestPath, const ManifestMessage& message)
{
    std::string text = manifestPath;
    if (message.Line > 0)
        text += ":" + std::to_string(message.Line);
    if (message.Column > 0)
        text += ":" + std::to_string(message.Column);
    text += ": ";
    if (!message.IsError)
        text += "warning: ";
    if (!message.Path.empty())
        text += message.Path + ": ";
    return text + message.Text;
}

// Prints errors and warnings alike, each on a line that starts with the prefix, but the result is
// false only when there are errors.
bool ReportManifest(const std::string& manifestPath, const ManifestReading& reading, std::ostream& err,
                    const std::string& prefix)
{
    for (const ManifestMessage& message : reading.Messages)
        err << prefix << FormatManifestMessage(manifestPath, message) << "\n";
    return reading.ErrorCount() == 0;
}

// For a description at hand without its manifest text, so the warnings carry key paths but no line
// numbers.
std::vector<std::string> ManifestWarnings(const PackageDescription& description)
{
    std::vector<std::string> warnings;
    for (const Warning& warning : WarningsOf(description))
        warnings.push_back(warning.Path + ": " + warning.Text);
    return warnings;
}

// The strict form of ReadManifest: with one error or more it throws a PackError that holds all of
// them, one per line, and leaves inputs untouched. Warnings are dropped, so a caller that wants
// them uses ReadManifest or ManifestWarnings.
PackageDescription ParseManifest(const std::string& manifestPath, std::vector<std::string>* inputs)
{
    ManifestReading reading = ReadManifest(manifestPath);
    std::string errors;
    for (const ManifestMessage& message : reading.Messages)
        if (message.IsError)
            errors += (errors.empty() ? "" : "\n") + FormatManifestMessage(manifestPath, message);
    if (!errors.empty())
        throw PackError(errors);
    if (inputs)
        *inputs = std::move(reading.Inputs);
    // The move is written out because returning a member of a local object would otherwise copy
    // it.
    return std::move(reading.Description);
}

}  // namespace lumivane::pack
