/*
 * Turns registry text into a tree of keys and back. Parsing goes line by line: each readable
 * header walks or creates keys from the root, later value lines go into the key it ended at, and
 * unreadable lines are stored raw beside the tree. Formatting walks the tree depth first and
 * writes those raw lines back, so the quoting and percent escapes written here must stay exactly
 * what the readers here undo. Lookups by name pass through one position search, which uses a hash
 * index on long lists, so a change to a list must update its index before the next lookup.
 */
#include "package/RegistryText.h"

#include <unordered_map>

namespace lumivane {

namespace {

constexpr std::string_view kFileHeader = "REGEDIT4";
constexpr char kHexDigits[] = "0123456789abcdef";
// From this many sub-keys or values on, a key finds names through a hash index.
constexpr std::size_t kIndexedFrom = 16;
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// Folds only A to Z, independent of the locale; bytes from 0x80 up pass unchanged, so accented
// letters in different case remain different names.
char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Hashing and comparing names the way SameName matches them.
struct FoldedHash {
    using is_transparent = void;
    // Folds each byte before mixing it in. Names that SameName treats as equal must hash equally,
    // or an indexed lookup would miss a name that the plain search finds.
    std::size_t operator()(std::string_view name) const
    {
        std::size_t hash = 14695981039346656037ull;  // FNV-1a
        for (char c : name)
            hash = (hash ^ static_cast<unsigned char>(FoldAscii(c))) * 1099511628211ull;
        return hash;
    }
};

// With is_transparent in both functors, the map can be searched with a string_view without first
// building a std::string.
struct FoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return SameName(a, b); }
};

// Accepts both cases, although the writer produces only lowercase. Callers test for a negative
// result before combining digits.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes an unsigned char so that bytes from 0x80 up compare as large numbers, not negative ones.
// Quote, backslash and percent count as plain here, so callers must deal with them separately.
bool IsPlainByte(unsigned char c)
{
    return c >= 0x20 && c < 0x7F;
}

void AppendHexByte(std::string& out, unsigned char c)
{
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 15];
}

}  // namespace

// ---- Names --------------------------------------------------------------------------

bool SameName(std::string_view a, std::string_view b)
{
    // Equal lengths are also what makes indexing b in the loop valid.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

std::vector<std::string> SplitKeyPath(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The bound includes path.size() because a trailing backslash leaves start there; that last
    // part is empty and is dropped. For "\A\\B" (five bytes) start takes the values 0, 1, 3 and 4,
    // giving "A" and "B", and then 6 ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// ---- RegistryKey --------------------------------------------------------------------

class RegistryKey::NameIndex {
public:
    template <class List, class NameOf>
    NameIndex(const List& list, NameOf nameOf)
    {
        // Room for twice the current entries lets the list keep growing for a while before the map
        // has to rehash.
        Positions.reserve(list.size() * 2);
        for (std::size_t i = 0; i < list.size(); ++i)
            Positions.emplace(nameOf(list[i]), i);
    }
    // Owns copies of the names, so entries survive when the list reallocates. The positions do not
    // survive a removal from the list.
    std::unordered_map<std::string, std::size_t, FoldedHash, FoldedEqual> Positions;
};

namespace {

const std::string& NameOfSubKey(const std::unique_ptr<RegistryKey>& key)
{
    return key->Name();
}

const std::string& NameOfValue(const RegistryValue& value)
{
    return value.Name;
}

// The position of `name` in the list: through the index when there is one, else by looking.
template <class List, class Index, class NameOf>
std::size_t Position(const List& list, const std::unique_ptr<Index>& index, std::string_view name, NameOf nameOf)
{
    if (index) {
        auto found = index->Positions.find(name);
        return found == index->Positions.end() ? kNotFound : found->second;
    }
    for (std::size_t i = 0; i < list.size(); ++i)
        if (SameName(nameOf(list[i]), name))
            return i;
    return kNotFound;
}

// Keeps the index in step with a name appended to the list, building it when the list has
// just become long enough to need one.
template <class List, class Index, class NameOf>
void NoteAppended(const List& list, std::unique_ptr<Index>& index, NameOf nameOf)
{
    // Must run after the new element is in the list, since it records the last position. The
    // sixteenth element is the one that triggers the first build, which then covers all sixteen.
    if (index)
        index->Positions.emplace(nameOf(list.back()), list.size() - 1);
    else if (list.size() >= kIndexedFrom)
        index = std::make_unique<Index>(list, nameOf);
}

// After a removal the positions behind it have moved: the index is built anew.
template <class List, class Index, class NameOf>
void NoteRemoved(const List& list, std::unique_ptr<Index>& index, NameOf nameOf)
{
    // Dropping the index first also covers a list that shrinks from 16 to 15, which goes back to
    // direct search. Each removal from a longer list costs a full rebuild.
    index.reset();
    if (list.size() >= kIndexedFrom)
        index = std::make_unique<Index>(list, nameOf);
}

}  // namespace

// The constructors, moves and destructor are defined here because NameIndex is complete only in
// this file, and the unique_ptr members need the complete type to delete it.
RegistryKey::RegistryKey() = default;
RegistryKey::RegistryKey(std::string name) : m_name(std::move(name)) {}
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;

RegistryKey::~RegistryKey()
{
    // Keys waiting to be destroyed are held in this flat list. Each one hands its children over
    // before it dies, so its own destructor finds nothing to descend into.
    std::vector<std::unique_ptr<RegistryKey>> pending = std::move(m_subKeys);
    while (!pending.empty()) {
        std::unique_ptr<RegistryKey> key = std::move(pending.back());
        pending.pop_back();
        for (auto& sub : key->m_subKeys)
            pending.push_back(std::move(sub));
        // The moves left null pointers in the vector. Without this clear, the destructor of this
        // key would take them over as pending keys and dereference null.
        key->m_subKeys.clear();
    }
}

std::size_t RegistryKey::FindSubKeyPosition(std::string_view name) const
{
    return Position(m_subKeys, m_subKeyIndex, name, NameOfSubKey);
}

std::size_t RegistryKey::FindValuePosition(std::string_view name) const
{
    return Position(m_values, m_valueIndex, name, NameOfValue);
}

// The const applies to this key's own list, not to the sub-key, which the caller may change. The
// pointer stays good while siblings are added, because each key has its own allocation, and ends
// when that key or one above it is removed.
RegistryKey* RegistryKey::FindSubKey(std::string_view name) const
{
    const std::size_t position = FindSubKeyPosition(name);
    return position == kNotFound ? nullptr : m_subKeys[position].get();
}

RegistryKey& RegistryKey::SubKey(std::string_view name, bool* created)
{
    // Set on both paths, so a caller can reuse one flag across several calls without resetting it.
    if (created)
        *created = false;
    if (RegistryKey* found = FindSubKey(name))
        return *found;
    m_subKeys.push_back(std::make_unique<RegistryKey>(std::string(name)));
    NoteAppended(m_subKeys, m_subKeyIndex, NameOfSubKey);
    if (created)
        *created = true;
    return *m_subKeys.back();
}

bool RegistryKey::RemoveSubKey(std::string_view name)
{
    const std::size_t position = FindSubKeyPosition(name);
    if (position == kNotFound)
        return false;
    // This destroys the whole subtree, so pointers to any key inside it become invalid.
    m_subKeys.erase(m_subKeys.begin() + static_cast<std::ptrdiff_t>(position));
    NoteRemoved(m_subKeys, m_subKeyIndex, NameOfSubKey);
    return true;
}

// The result points into the value vector; a later append or removal on this key can invalidate
// it.
const RegistryValue* RegistryKey::FindValue(std::string_view name) const
{
    const std::size_t position = FindValuePosition(name);
    return position == kNotFound ? nullptr : &m_values[position];
}

// The name is looked up first so that a name never appears twice in the list, whatever its case.
bool RegistryKey::SetValue(const RegistryValue& value)
{
    const std::size_t position = FindValuePosition(value.Name);
    if (position == kNotFound) {
        m_values.push_back(value);
        NoteAppended(m_values, m_valueIndex, NameOfValue);
        return true;
    }
    RegistryValue& stored = m_values[position];
    // The comparison works on a copy with the stored spelling and with the field the type does not
    // use reset. If "Seconds" is stored as 10 with empty text, setting "SECONDS" to 10 therefore
    // compares equal and reports no change.
    RegistryValue replacement = value;
    replacement.Name = stored.Name;
    if (replacement.Type == RegistryValueType::Integer)
        replacement.Text.clear();
    else
        replacement.Integer = 0;
    if (stored == replacement)
        return false;
    // Name and position are unchanged, so the index needs no update.
    stored = std::move(replacement);
    return true;
}

bool RegistryKey::RemoveValue(std::string_view name)
{
    const std::size_t position = FindValuePosition(name);
    if (position == kNotFound)
        return false;
    m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(position));
    NoteRemoved(m_values, m_valueIndex, NameOfValue);
    return true;
}

// ---- RegistryDocument ---------------------------------------------------------------

RegistryKey* RegistryDocument::FindKey(std::string_view keyPath) const
{
    // A document without this hive gives null here, and the loop passes that on; for an empty path
    // the loop does not run and the hive, or null, is returned.
    RegistryKey* key = Root.FindSubKey(kCurrentUserHive);
    for (const std::string& part : SplitKeyPath(keyPath)) {
        if (!key)
            return nullptr;
        key = key->FindSubKey(part);
    }
    return key;
}

RegistryKey& RegistryDocument::CreateKey(std::string_view keyPath, bool* created)
{
    // SubKey overwrites its flag on every call, so the result is accumulated separately. Creating
    // "A\B" when only B is missing, or when both are, reports true.
    bool any = false;
    bool createdHere = false;
    RegistryKey* key = &Root.SubKey(kCurrentUserHive, &createdHere);
    any = createdHere;
    for (const std::string& part : SplitKeyPath(keyPath)) {
        key = &key->SubKey(part, &createdHere);
        any = any || createdHere;
    }
    if (created)
        *created = any;
    return *key;
}

bool RegistryDocument::DeleteKey(std::string_view keyPath)
{
    const std::vector<std::string> parts = SplitKeyPath(keyPath);
    // A path made only of backslashes also splits into no parts and ends here.
    if (parts.empty())
        return false;
    RegistryKey* parent = Root.FindSubKey(kCurrentUserHive);
    // Stops one part early: for "A\B\C" it walks to A and then B, and C is removed from B. A
    // missing key on the way leaves parent null, which ends the loop and yields false.
    for (std::size_t i = 0; parent && i + 1 < parts.size(); ++i)
        parent = parent->FindSubKey(parts[i]);
    return parent && parent->RemoveSubKey(parts.back());
}

// ---- Escaping -----------------------------------------------------------------------

namespace {

std::string QuoteText(std::string_view text)
{
    std::string out = "\"";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Tested before IsPlainByte, which would let both characters through unescaped. The text
        // a\b followed by a line feed becomes "a\\b\x0a".
        if (ch == '\\' || ch == '"') {
            out += '\\';
            out += ch;
        } else if (IsPlainByte(c)) {
            out += ch;
        } else {
            // The escape has exactly two digits, so a following character that happens to be a hex
            // digit is not taken as part of it.
            out += "\\x";
            AppendHexByte(out, c);
        }
    }
    out += '"';
    return out;
}

void AppendKeyName(std::string& out, std::string_view name)
{
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        // The percent sign must be escaped because it starts an escape: "50%" is written 50%25. A
        // closing bracket can stay, since the header reader looks only at the last character of
        // the line for its end.
        if (IsPlainByte(c) && ch != '%' && ch != '\\') {
            out += ch;
        } else {
            out += '%';
            AppendHexByte(out, c);
        }
    }
}

std::optional<std::string> UnescapeKeyName(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" is refused, while "%41" gives "A".
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own increment moves past the percent sign.
        i += 2;
    }
    return out;
}

// ---- Reading the text ---------------------------------------------------------------

// A cursor over one line, for the value syntax.
class LineReader {
public:
    // Only a view is kept, so the line must outlive the reader.
    explicit LineReader(std::string_view line) : m_line(line) {}

    bool AtEnd() const { return m_position >= m_line.size(); }
    void SkipBlanks()
    {
        while (!AtEnd() && (m_line[m_position] == ' ' || m_line[m_position] == '\t'))
            ++m_position;
    }
    // The cursor moves only on a match, so a failed attempt leaves it in place and another form
    // can be tried.
    bool Take(char c)
    {
        if (AtEnd() || m_line[m_position] != c)
            return false;
        ++m_position;
        return true;
    }
    bool TakeWordIgnoringCase(std::string_view word)
    {
        // The subtraction cannot wrap, because the cursor never moves beyond the end of the line.
        if (m_line.size() - m_position < word.size() || !SameName(m_line.substr(m_position, word.size()), word))
            return false;
        m_position += word.size();
        return true;
    }

    // A quoted text with \\, \" and \xHH escapes.
    std::optional<std::string> TakeQuoted()
    {
        if (!Take('"'))
            return std::nullopt;
        std::string out;
        while (!AtEnd()) {
            const char c = m_line[m_position++];
            if (c == '"')
                return out;
            // Any unescaped byte is accepted as it is, including those the writer would escape, so
            // raw bytes typed into the file by hand still read.
            if (c != '\\') {
                out += c;
                continue;
            }
            if (AtEnd())
                return std::nullopt;
            const char escaped = m_line[m_position++];
            if (escaped == '\\' || escaped == '"') {
                out += escaped;
            } else if (escaped == 'x' && m_line.size() - m_position >= 2) {
                const int high = HexValue(m_line[m_position]);
                const int low = HexValue(m_line[m_position + 1]);
                if (high < 0 || low < 0)
                    return std::nullopt;
                out += static_cast<char>(high * 16 + low);
                m_position += 2;
            } else {
                // An unknown or cut-off escape refuses the whole text instead of guessing, which
                // lets the caller keep the line as it was.
                return std::nullopt;
            }
        }
        return std::nullopt;  // no closing quote
    }

    // One to eight hex digits.
    std::optional<std::int32_t> TakeDword()
    {
        // Collected unsigned, so eight digits fill all 32 bits without signed overflow. "a" gives
        // 10 and "ffffffff" gives -1 after the final cast.
        std::uint32_t value = 0;
        std::size_t digits = 0;
        while (!AtEnd() && HexValue(m_line[m_position]) >= 0) {
            // A ninth digit is refused, even after leading zeros, since continuing would push the
            // top digits out of the value.
            if (++digits > 8)
                return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(HexValue(m_line[m_position]));
            ++m_position;
        }
        if (digits == 0)
            return std::nullopt;
        return static_cast<std::int32_t>(value);
    }

private:
    std::string_view m_line;
    std::size_t m_position = 0;
};

std::optional<RegistryValue> ParseValueLine(std::string_view line)
{
    LineReader reader(line);
    RegistryValue value;
    // With @ the name stays empty. A quoted empty name gives the same value, and FormatValueLine
    // then writes it as @.
    if (!reader.Take('@')) {
        std::optional<std::string> name = reader.TakeQuoted();
        if (!name)
            return std::nullopt;
        value.Name = std::move(*name);
    }
    reader.SkipBlanks();
    if (!reader.Take('='))
        return std::nullopt;
    reader.SkipBlanks();
    // The prefix decides the type. Data that is neither this nor a quoted text fails below, so
    // value kinds this reader does not know end up as kept lines.
    if (reader.TakeWordIgnoringCase("dword:")) {
        const std::optional<std::int32_t> number = reader.TakeDword();
        if (!number)
            return std::nullopt;
        value.Type = RegistryValueType::Integer;
        value.Integer = *number;
    } else {
        std::optional<std::string> text = reader.TakeQuoted();
        if (!text)
            return std::nullopt;
        value.Type = RegistryValueType::String;
        value.Text = std::move(*text);
    }
    reader.SkipBlanks();
    // Anything after the data refuses the whole line, because accepting it would lose the rest
    // when the file is written.
    if (!reader.AtEnd())
        return std::nullopt;
    return value;
}

// The key names of a section header "[HIVE\Key\Sub]", the hive first.
std::optional<std::vector<std::string>> ParseSectionHeader(std::string_view line)
{
    // The length test stops a lone "[" from serving as both brackets. "[]" passes it but is
    // refused below for its empty part.
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return std::nullopt;
    const std::string_view inside = line.substr(1, line.size() - 2);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = inside.find('\\', start);
        const std::string_view part =
            inside.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Stricter than SplitKeyPath: a leading, doubled or trailing backslash makes the header
        // unreadable instead of being ignored.
        if (part.empty())
            return std::nullopt;
        // Unescaping follows the split, so a backslash written as %5c belongs to the name and does
        // not separate keys.
        std::optional<std::string> name = UnescapeKeyName(part);
        if (!name)
            return std::nullopt;
        parts.push_back(std::move(*name));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return parts;
}

std::string_view TrimBlanks(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// ---- Writing the text ---------------------------------------------------------------

// A kept line goes back as it was read. The reader takes one CR before the line break as
// part of a CR LF ending, so a line that itself ends in CR gets one more.
void AppendKeptLine(std::string& out, const std::string& line)
{
    out += line;
    // A stored "x" plus CR is written as x CR CR LF; the next read drops one CR and gets the same
    // line back.
    if (!line.empty() && line.back() == '\r')
        out += '\r';
    out += '\n';
}

void AppendSection(std::string& out, const RegistryKey& key, const std::string& path)
{
    // A key is written when it holds something or is a leaf; keys above a written key
    // exist by implication.
    if (key.Values().empty() && key.KeptLines.empty() && !key.SubKeys().empty())
        return;
    out += '[';
    out += path;
    out += "]\n";
    for (const RegistryValue& value : key.Values()) {
        out += FormatValueLine(value);
        out += '\n';
    }
    // Kept lines follow all values, so one that stood between two values moves down on the first
    // write and then stays there.
    for (const std::string& line : key.KeptLines)
        AppendKeptLine(out, line);
    out += '\n';
}

// The sections of a hive and every key below it, depth first, without recursion: one path
// buffer grows by a name on the way down and shrinks on the way back.
void AppendTree(std::string& out, const RegistryKey& hive)
{
    struct Visit {
        const RegistryKey* Key;
        std::size_t ParentPathLength;
        std::size_t NextSubKey;
    };
    std::vector<Visit> stack;
    std::string path;
    auto enter = [&](const RegistryKey& key) {
        // Taken before the separator is added, so shrinking back removes the name together with
        // its backslash.
        const std::size_t parentLength = path.size();
        if (!stack.empty())
            path += '\\';
        AppendKeyName(path, key.Name());
        AppendSection(out, key, path);
        stack.push_back(Visit{&key, parentLength, 0});
    };
    enter(hive);
    while (!stack.empty()) {
        Visit& top = stack.back();
        if (top.NextSubKey < top.Key->SubKeys().size()) {
            // The counter is advanced before enter runs, because enter may reallocate the stack
            // and leave top dangling; top is not used after the call.
            enter(*top.Key->SubKeys()[top.NextSubKey++]);
        } else {
            // Below the 17-character hive name, entering A grows the path to 19, and leaving A
            // restores 17 for the next sibling.
            path.resize(top.ParentPathLength);
            stack.pop_back();
        }
    }
}

}  // namespace

RegistryDocument ParseRegistryText(std::string_view text)
{
    RegistryDocument document;
    // This pointer stays valid as the tree grows, because sub-keys are allocated one by one and
    // the list holds only pointers to them.
    RegistryKey* section = nullptr;
    bool inBrokenSection = false;
    bool firstLine = true;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        // The trimmed line is only for recognising content; what gets stored is raw, with its
        // indentation and trailing blanks.
        const std::string_view line = TrimBlanks(raw);
        const bool isFirst = firstLine;
        firstLine = false;
        if (line.empty())
            continue;
        // The file header counts only on the very first line. Anywhere else the same text is
        // handled like other unreadable content, even after a single blank line.
        if (isFirst && line == kFileHeader)
            continue;
        if (line.front() == '[') {
            if (std::optional<std::vector<std::string>> parts = ParseSectionHeader(line)) {
                // Each header starts again at the root, so other hives are accepted, and a
                // repeated path leads to the existing key.
                section = &document.Root;
                for (const std::string& part : *parts)
                    section = &section->SubKey(part);
                inBrokenSection = false;
            } else {
                // section still points to the previous key, so this flag has to be tested before
                // it; otherwise values under the broken header would land in that key.
                inBrokenSection = true;
                document.Orphans.emplace_back(raw);
            }
            continue;
        }
        if (inBrokenSection) {
            document.Orphans.emplace_back(raw);
        } else if (!section) {
            document.Preamble.emplace_back(raw);
        } else if (std::optional<RegistryValue> value = ParseValueLine(line)) {
            // A repeated name overwrites the earlier value but keeps its place and first spelling.
            section->SetValue(*value);
        } else {
            section->KeptLines.emplace_back(raw);
        }
    }
    return document;
}

std::string FormatRegistryText(const RegistryDocument& document)
{
    std::string out(kFileHeader);
    out += "\n\n";
    for (const std::string& line : document.Preamble)
        AppendKeptLine(out, line);
    if (!document.Preamble.empty())
        out += '\n';
    // The root itself has no section; each hive starts its own walk with an empty path.
    for (const auto& hive : document.Root.SubKeys())
        AppendTree(out, *hive);
    for (const std::string& line : document.Orphans)
        AppendKeptLine(out, line);
    return out;
}

std::string FormatValueLine(const RegistryValue& value)
{
    std::string out = value.Name.empty() ? std::string("@") : QuoteText(value.Name);
    out += '=';
    if (value.Type == RegistryValueType::Integer) {
        // Shifting the unsigned form takes the digits from the top: 10 gives seven zeros and then
        // "a", and -1 gives eight times "f".
        const auto bits = static_cast<std::uint32_t>(value.Integer);
        out += "dword:";
        for (int shift = 28; shift >= 0; shift -= 4)
            out += kHexDigits[(bits >> shift) & 15];
    } else {
        out += QuoteText(value.Text);
    }
    return out;
}

std::string FormatSectionHeader(std::string_view keyPath)
{
    std::string out = "[";
    out += kCurrentUserHive;
    // Uses the spelling in the given path, not the one stored in a document. An empty path yields
    // just [HKEY_CURRENT_USER], and "\Software\50%" yields [HKEY_CURRENT_USER\Software\50%25].
    for (const std::string& part : SplitKeyPath(keyPath)) {
        out += '\\';
        AppendKeyName(out, part);
    }
    out += ']';
    return out;
}

}  // namespace lumivane
