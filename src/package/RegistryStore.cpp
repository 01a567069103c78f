#include "package/RegistryStore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {

namespace {

constexpr std::string_view kFileHeader = "REGEDIT4";
constexpr std::string_view kCurrentUserHive = "HKEY_CURRENT_USER";
// A larger file is not a settings store: reading it is refused rather than filling memory.
constexpr off_t kMaxFileSize = 64 * 1024 * 1024;

// ---- Names --------------------------------------------------------------------------

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

// The parts of a key path below the hive; empty parts (a leading, doubled or trailing
// backslash) are ignored.
std::vector<std::string> SplitKeyPath(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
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

// ---- The in-memory hive -------------------------------------------------------------

using Value = RegistryKeySnapshot::Value;

struct KeyNode {
    std::string Name;
    std::vector<Value> Values;
    std::vector<std::unique_ptr<KeyNode>> SubKeys;
    // Lines of this key's section(s) that could not be understood, written back unchanged.
    std::vector<std::string> KeptLines;

    KeyNode* FindSubKey(std::string_view name) const
    {
        for (const auto& sub : SubKeys)
            if (SameName(sub->Name, name))
                return sub.get();
        return nullptr;
    }

    KeyNode* SubKey(std::string_view name)
    {
        if (KeyNode* found = FindSubKey(name))
            return found;
        SubKeys.push_back(std::make_unique<KeyNode>());
        SubKeys.back()->Name = std::string(name);
        return SubKeys.back().get();
    }

    Value* FindValue(std::string_view name)
    {
        for (Value& value : Values)
            if (SameName(value.Name, name))
                return &value;
        return nullptr;
    }

    // Replaces the value or appends it; true when something changed.
    bool SetValue(std::string_view name, RegistryValueType type, std::int32_t integer, std::string_view text)
    {
        Value* value = FindValue(name);
        if (!value) {
            Values.push_back(Value{std::string(name), type, integer, std::string(text)});
            return true;
        }
        bool same = value->Type == type
            && (type == RegistryValueType::Integer ? value->Integer == integer : value->Text == text);
        value->Type = type;
        value->Integer = type == RegistryValueType::Integer ? integer : 0;
        value->Text = type == RegistryValueType::String ? std::string(text) : std::string();
        return !same;
    }
};

struct Document {
    // Not-understood lines that stood before the first section.
    std::vector<std::string> Preamble;
    // The sub-keys of the root are the hives; only HKEY_CURRENT_USER is reachable through
    // the API, other hives found in the file are kept as they are.
    KeyNode Root;
    // Each broken section header with the lines that followed it. They are written after
    // every valid section, so they stay behind a broken header and keep meaning nothing.
    std::vector<std::string> Orphans;

    KeyNode* Find(const std::string& keyPath) const
    {
        KeyNode* node = Root.FindSubKey(kCurrentUserHive);
        for (const std::string& part : SplitKeyPath(keyPath)) {
            if (!node)
                return nullptr;
            node = node->FindSubKey(part);
        }
        return node;
    }

    // Finds or creates the key with the keys above it; `created` tells whether any was new.
    KeyNode* Create(const std::string& keyPath, bool& created)
    {
        KeyNode* node = &Root;
        std::vector<std::string> parts = SplitKeyPath(keyPath);
        parts.insert(parts.begin(), std::string(kCurrentUserHive));
        created = false;
        for (const std::string& part : parts) {
            KeyNode* next = node->FindSubKey(part);
            if (!next) {
                next = node->SubKey(part);
                created = true;
            }
            node = next;
        }
        return node;
    }

    bool Delete(const std::string& keyPath)
    {
        std::vector<std::string> parts = SplitKeyPath(keyPath);
        KeyNode* parent = Root.FindSubKey(kCurrentUserHive);
        if (!parent)
            return false;
        // The hive itself cannot be deleted, as in the registry; a key path that names
        // nothing below it must not wipe the whole store.
        if (parts.empty())
            return false;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            parent = parent->FindSubKey(parts[i]);
            if (!parent)
                return false;
        }
        auto& subs = parent->SubKeys;
        for (auto it = subs.begin(); it != subs.end(); ++it) {
            if (SameName((*it)->Name, parts.back())) {
                subs.erase(it);
                return true;
            }
        }
        return false;
    }
};

// ---- Escaping -----------------------------------------------------------------------

constexpr char kHexDigits[] = "0123456789abcdef";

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

bool IsPlainByte(unsigned char c)
{
    return c >= 0x20 && c < 0x7F;
}

std::string QuoteText(std::string_view text)
{
    std::string out = "\"";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (ch == '\\' || ch == '"') {
            out += '\\';
            out += ch;
        } else if (IsPlainByte(c)) {
            out += ch;
        } else {
            out += "\\x";
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 15];
        }
    }
    out += '"';
    return out;
}

std::string EscapeKeyName(std::string_view name)
{
    std::string out;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        if (IsPlainByte(c) && ch != '%') {
            out += ch;
        } else {
            out += '%';
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 15];
        }
    }
    return out;
}

std::optional<std::string> UnescapeKeyName(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = HexValue(text[i + 1]);
        int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// ---- Reading the text ---------------------------------------------------------------

// A cursor over one line, for the value syntax.
class LineReader {
public:
    explicit LineReader(std::string_view line) : Line(line) {}

    bool AtEnd() const { return Position >= Line.size(); }
    void SkipBlanks()
    {
        while (!AtEnd() && (Line[Position] == ' ' || Line[Position] == '\t'))
            ++Position;
    }
    bool Take(char c)
    {
        if (AtEnd() || Line[Position] != c)
            return false;
        ++Position;
        return true;
    }
    bool TakeWordIgnoringCase(std::string_view word)
    {
        if (Line.size() - Position < word.size() || !SameName(Line.substr(Position, word.size()), word))
            return false;
        Position += word.size();
        return true;
    }

    // A quoted text with \\, \" and \xHH escapes.
    std::optional<std::string> TakeQuoted()
    {
        if (!Take('"'))
            return std::nullopt;
        std::string out;
        while (!AtEnd()) {
            char c = Line[Position++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (AtEnd())
                return std::nullopt;
            char escaped = Line[Position++];
            if (escaped == '\\' || escaped == '"') {
                out += escaped;
            } else if (escaped == 'x' && Line.size() - Position >= 2) {
                int high = HexValue(Line[Position]);
                int low = HexValue(Line[Position + 1]);
                if (high < 0 || low < 0)
                    return std::nullopt;
                out += static_cast<char>(high * 16 + low);
                Position += 2;
            } else {
                return std::nullopt;
            }
        }
        return std::nullopt;  // no closing quote
    }

    // One to eight hex digits.
    std::optional<std::int32_t> TakeDword()
    {
        std::uint32_t value = 0;
        std::size_t digits = 0;
        while (!AtEnd() && HexValue(Line[Position]) >= 0) {
            if (++digits > 8)
                return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(HexValue(Line[Position]));
            ++Position;
        }
        if (digits == 0)
            return std::nullopt;
        return static_cast<std::int32_t>(value);
    }

private:
    std::string_view Line;
    std::size_t Position = 0;
};

std::optional<Value> ParseValueLine(std::string_view line)
{
    LineReader reader(line);
    Value value;
    if (reader.Take('@')) {
        value.Name.clear();
    } else {
        std::optional<std::string> name = reader.TakeQuoted();
        if (!name)
            return std::nullopt;
        value.Name = std::move(*name);
    }
    reader.SkipBlanks();
    if (!reader.Take('='))
        return std::nullopt;
    reader.SkipBlanks();
    if (reader.TakeWordIgnoringCase("dword:")) {
        std::optional<std::int32_t> number = reader.TakeDword();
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
    if (!reader.AtEnd())
        return std::nullopt;
    return value;
}

// The key names of a section header "[HIVE\Key\Sub]", the hive first.
std::optional<std::vector<std::string>> ParseSectionHeader(std::string_view line)
{
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return std::nullopt;
    std::string_view inside = line.substr(1, line.size() - 2);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = inside.find('\\', start);
        std::string_view part = inside.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty())
            return std::nullopt;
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

void ParseDocument(std::string_view text, Document& document)
{
    KeyNode* section = nullptr;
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
        std::string_view line = TrimBlanks(raw);
        bool isFirst = firstLine;
        firstLine = false;
        if (line.empty())
            continue;
        if (isFirst && line == kFileHeader)
            continue;
        if (line.front() == '[') {
            if (auto parts = ParseSectionHeader(line)) {
                section = &document.Root;
                for (const std::string& part : *parts)
                    section = section->SubKey(part);
                inBrokenSection = false;
            } else {
                inBrokenSection = true;
                document.Orphans.emplace_back(raw);
            }
            continue;
        }
        if (inBrokenSection) {
            document.Orphans.emplace_back(raw);
        } else if (!section) {
            document.Preamble.emplace_back(raw);
        } else if (std::optional<Value> value = ParseValueLine(line)) {
            section->SetValue(value->Name, value->Type, value->Integer, value->Text);
        } else {
            section->KeptLines.emplace_back(raw);
        }
    }
}

// ---- Writing the text ---------------------------------------------------------------

void AppendValueLine(std::string& out, const Value& value)
{
    out += value.Name.empty() ? std::string("@") : QuoteText(value.Name);
    out += '=';
    if (value.Type == RegistryValueType::Integer) {
        auto bits = static_cast<std::uint32_t>(value.Integer);
        out += "dword:";
        for (int shift = 28; shift >= 0; shift -= 4)
            out += kHexDigits[(bits >> shift) & 15];
    } else {
        out += QuoteText(value.Text);
    }
    out += '\n';
}

void AppendSections(std::string& out, const KeyNode& node, const std::string& path, bool isHive)
{
    bool hasContent = !node.Values.empty() || !node.KeptLines.empty();
    // A key is written when it holds something or is a leaf; keys above a written key
    // exist by implication. A hive without values needs no section of its own.
    if (hasContent || (node.SubKeys.empty() && !isHive)) {
        out += '[';
        out += path;
        out += "]\n";
        for (const Value& value : node.Values)
            AppendValueLine(out, value);
        for (const std::string& line : node.KeptLines) {
            out += line;
            out += '\n';
        }
        out += '\n';
    }
    for (const auto& sub : node.SubKeys)
        AppendSections(out, *sub, path + '\\' + EscapeKeyName(sub->Name), false);
}

std::string FormatDocument(const Document& document)
{
    std::string out(kFileHeader);
    out += "\n\n";
    for (const std::string& line : document.Preamble) {
        out += line;
        out += '\n';
    }
    if (!document.Preamble.empty())
        out += '\n';
    for (const auto& hive : document.Root.SubKeys)
        AppendSections(out, *hive, EscapeKeyName(hive->Name), true);
    for (const std::string& line : document.Orphans) {
        out += line;
        out += '\n';
    }
    return out;
}

// ---- Files --------------------------------------------------------------------------

std::string ErrorText(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : Fd(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return Fd; }
    void Reset()
    {
        if (Fd >= 0)
            ::close(Fd);
        Fd = -1;
    }
    int Release()
    {
        int fd = Fd;
        Fd = -1;
        return fd;
    }

private:
    int Fd;
};

// Reads the whole store; a missing file is an empty hive. `mode` receives the file's
// permission bits (0 when there is no file).
Document LoadDocument(const std::string& path, mode_t* mode = nullptr)
{
    Document document;
    if (mode)
        *mode = 0;
    // Non-blocking, so a FIFO put in the store's place cannot hang the open.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) {
        if (errno == ENOENT)
            return document;
        throw RegistryError(ErrorText("Cannot open the registry file", path));
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        throw RegistryError(ErrorText("Cannot examine the registry file", path));
    if (!S_ISREG(info.st_mode))
        throw RegistryError("The registry file is not a regular file: " + path);
    if (info.st_size > kMaxFileSize)
        throw RegistryError("The registry file is too large: " + path);
    if (mode)
        *mode = info.st_mode & 07777;
    std::string text;
    char buffer[65536];
    while (true) {
        ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw RegistryError(ErrorText("Cannot read the registry file", path));
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > static_cast<std::size_t>(kMaxFileSize))
            throw RegistryError("The registry file is too large: " + path);
    }
    ParseDocument(text, document);
    return document;
}

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates the folder and the folders above it; new folders are private to the user.
void CreateFolders(const std::string& folder)
{
    std::string partial;
    std::size_t start = 0;
    while (start <= folder.size()) {
        std::size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        partial = folder.substr(0, end);
        start = end + 1;
        if (partial.empty() || partial == ".")
            continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            throw RegistryError(ErrorText("Cannot create the folder", partial));
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw RegistryError("Cannot use the folder " + folder);
}

void WriteAll(int fd, std::string_view data, const std::string& path)
{
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw RegistryError(ErrorText("Cannot write", path));
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Temporary files are named ".<store>.tmp-XXXXXX". One that exists while we hold the lock
// was left by a writer that died before its rename, and nobody will ever finish it.
std::string TemporaryPrefix(const std::string& path)
{
    std::string prefix(1, '.');
    prefix.append(BaseNameOf(path)).append(".tmp-");
    return prefix;
}

void RemoveAbandonedTemporaries(const std::string& path)
{
    std::string folder = FolderOf(path);
    std::string prefix = TemporaryPrefix(path);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

class StoreLock {
public:
    explicit StoreLock(const std::string& storePath)
    {
        std::string lockPath = storePath + ".lock";
        Fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (Fd < 0)
            throw RegistryError(ErrorText("Cannot open the lock file", lockPath));
        while (::flock(Fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                std::string message = ErrorText("Cannot lock", lockPath);
                ::close(Fd);
                throw RegistryError(message);
            }
        }
    }
    ~StoreLock() { ::close(Fd); }  // closing the descriptor releases the lock
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    int Fd = -1;
};

// Applies one operation; true when the hive changed.
bool ApplyOperation(Document& document, RegistryValueType type, const std::string& key, const std::string& name,
    std::int32_t integer, const std::string& text)
{
    bool created = false;
    KeyNode* node = document.Create(key, created);
    return node->SetValue(name, type, integer, text) || created;
}

}  // namespace

// ---- RegistryKeySnapshot ------------------------------------------------------------

const RegistryKeySnapshot::Value* RegistryKeySnapshot::Find(const std::string& name) const
{
    for (const Value& value : AllValues)
        if (SameName(value.Name, name))
            return &value;
    return nullptr;
}

bool RegistryKeySnapshot::ValueExists(const std::string& name) const
{
    return Find(name) != nullptr;
}

std::optional<RegistryValueType> RegistryKeySnapshot::ValueType(const std::string& name) const
{
    if (const Value* value = Find(name))
        return value->Type;
    return std::nullopt;
}

std::optional<std::int32_t> RegistryKeySnapshot::ReadInteger(const std::string& name) const
{
    const Value* value = Find(name);
    if (!value || value->Type != RegistryValueType::Integer)
        return std::nullopt;
    return value->Integer;
}

std::optional<std::string> RegistryKeySnapshot::ReadString(const std::string& name) const
{
    const Value* value = Find(name);
    if (!value || value->Type != RegistryValueType::String)
        return std::nullopt;
    return value->Text;
}

std::vector<std::string> RegistryKeySnapshot::ValueNames() const
{
    std::vector<std::string> names;
    for (const Value& value : AllValues)
        names.push_back(value.Name);
    return names;
}

// ---- RegistryBatch ------------------------------------------------------------------

RegistryBatch& RegistryBatch::CreateKey(std::string key)
{
    Operations.push_back({Kind::CreateKey, std::move(key), {}, 0, {}});
    return *this;
}

RegistryBatch& RegistryBatch::WriteInteger(std::string key, std::string name, std::int32_t value)
{
    Operations.push_back({Kind::WriteInteger, std::move(key), std::move(name), value, {}});
    return *this;
}

RegistryBatch& RegistryBatch::WriteString(std::string key, std::string name, std::string value)
{
    Operations.push_back({Kind::WriteString, std::move(key), std::move(name), 0, std::move(value)});
    return *this;
}

RegistryBatch& RegistryBatch::DeleteValue(std::string key, std::string name)
{
    Operations.push_back({Kind::DeleteValue, std::move(key), std::move(name), 0, {}});
    return *this;
}

RegistryBatch& RegistryBatch::DeleteKey(std::string key)
{
    Operations.push_back({Kind::DeleteKey, std::move(key), {}, 0, {}});
    return *this;
}

// ---- RegistryStore ------------------------------------------------------------------

RegistryStore::RegistryStore(std::string filePath) : Path(std::move(filePath)) {}

std::string RegistryStore::DefaultPath()
{
    if (const char* explicitPath = std::getenv("LUMIVANE_REGISTRY"); explicitPath && *explicitPath)
        return explicitPath;
    std::string configHome;
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        configHome = xdg;
    } else {
        std::string home;
        if (const char* env = std::getenv("HOME"); env && *env) {
            home = env;
        } else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) {
            home = user->pw_dir;
        }
        configHome = (home.empty() ? std::string(".") : home) + "/.config";
    }
    return configHome + "/lumivane/user.reg";
}

bool RegistryStore::KeyExists(const std::string& key) const
{
    return LoadDocument(Path).Find(key) != nullptr;
}

std::optional<RegistryKeySnapshot> RegistryStore::OpenKey(const std::string& key) const
{
    Document document = LoadDocument(Path);
    const KeyNode* node = document.Find(key);
    if (!node)
        return std::nullopt;
    RegistryKeySnapshot snapshot;
    snapshot.AllValues = node->Values;
    for (const auto& sub : node->SubKeys)
        snapshot.SubKeys.push_back(sub->Name);
    return snapshot;
}

bool RegistryStore::ValueExists(const std::string& key, const std::string& name) const
{
    auto snapshot = OpenKey(key);
    return snapshot && snapshot->ValueExists(name);
}

std::optional<RegistryValueType> RegistryStore::ValueType(const std::string& key, const std::string& name) const
{
    auto snapshot = OpenKey(key);
    return snapshot ? snapshot->ValueType(name) : std::nullopt;
}

std::optional<std::int32_t> RegistryStore::ReadInteger(const std::string& key, const std::string& name) const
{
    auto snapshot = OpenKey(key);
    return snapshot ? snapshot->ReadInteger(name) : std::nullopt;
}

std::optional<std::string> RegistryStore::ReadString(const std::string& key, const std::string& name) const
{
    auto snapshot = OpenKey(key);
    return snapshot ? snapshot->ReadString(name) : std::nullopt;
}

std::vector<std::string> RegistryStore::ValueNames(const std::string& key) const
{
    auto snapshot = OpenKey(key);
    return snapshot ? snapshot->ValueNames() : std::vector<std::string>{};
}

std::vector<std::string> RegistryStore::SubKeyNames(const std::string& key) const
{
    auto snapshot = OpenKey(key);
    return snapshot ? snapshot->SubKeyNames() : std::vector<std::string>{};
}

void RegistryStore::CreateKey(const std::string& key)
{
    Apply(RegistryBatch().CreateKey(key));
}

void RegistryStore::WriteInteger(const std::string& key, const std::string& name, std::int32_t value)
{
    Apply(RegistryBatch().WriteInteger(key, name, value));
}

void RegistryStore::WriteString(const std::string& key, const std::string& name, const std::string& value)
{
    Apply(RegistryBatch().WriteString(key, name, value));
}

bool RegistryStore::DeleteValue(const std::string& key, const std::string& name)
{
    return ApplyCounted(RegistryBatch().DeleteValue(key, name)) > 0;
}

bool RegistryStore::DeleteKey(const std::string& key)
{
    return ApplyCounted(RegistryBatch().DeleteKey(key)) > 0;
}

void RegistryStore::Apply(const RegistryBatch& batch)
{
    ApplyCounted(batch);
}

int RegistryStore::ApplyCounted(const RegistryBatch& batch)
{
    if (batch.Empty())
        return 0;
    std::string folder = FolderOf(Path);
    CreateFolders(folder);
    StoreLock lock(Path);

    // Under the lock the file is ours: read what others wrote since, then change it.
    mode_t mode = 0;
    Document document = LoadDocument(Path, &mode);
    int changes = 0;
    for (const RegistryBatch::Operation& operation : batch.Operations) {
        bool changed = false;
        switch (operation.What) {
        case RegistryBatch::Kind::CreateKey:
            document.Create(operation.Key, changed);
            break;
        case RegistryBatch::Kind::WriteInteger:
            changed = ApplyOperation(document, RegistryValueType::Integer, operation.Key, operation.Name,
                operation.Integer, {});
            break;
        case RegistryBatch::Kind::WriteString:
            changed = ApplyOperation(document, RegistryValueType::String, operation.Key, operation.Name, 0,
                operation.Text);
            break;
        case RegistryBatch::Kind::DeleteValue:
            if (KeyNode* node = document.Find(operation.Key)) {
                auto& values = node->Values;
                for (auto it = values.begin(); it != values.end(); ++it) {
                    if (SameName(it->Name, operation.Name)) {
                        values.erase(it);
                        changed = true;
                        break;
                    }
                }
            }
            break;
        case RegistryBatch::Kind::DeleteKey:
            changed = document.Delete(operation.Key);
            break;
        }
        changes += changed ? 1 : 0;
    }
    if (changes == 0)
        return 0;

    RemoveAbandonedTemporaries(Path);
    std::string text = FormatDocument(document);
    std::string temporary = folder + "/" + TemporaryPrefix(Path) + "XXXXXX";
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.Get() < 0)
        throw RegistryError(ErrorText("Cannot create a temporary file in", folder));
    try {
        if (StepHook)
            StepHook(WriteStep::TemporaryCreated);
        WriteAll(file.Get(), text, temporary);
        if (StepHook)
            StepHook(WriteStep::TemporaryWritten);
        // A replaced store keeps its permissions; a new one is private to the user.
        if (::fchmod(file.Get(), mode != 0 ? mode : 0600) != 0)
            throw RegistryError(ErrorText("Cannot set the permissions of", temporary));
        if (::fsync(file.Get()) != 0)
            throw RegistryError(ErrorText("Cannot sync", temporary));
        if (::close(file.Release()) != 0)
            throw RegistryError(ErrorText("Cannot close", temporary));
        if (StepHook)
            StepHook(WriteStep::BeforeRename);
        if (::rename(temporary.c_str(), Path.c_str()) != 0)
            throw RegistryError(ErrorText("Cannot replace", Path));
    } catch (...) {
        file.Reset();
        ::unlink(temporary.c_str());
        throw;
    }
    // Make the rename itself durable; the new content is already on disk.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        ::fsync(dir.Get());
    return changes;
}

}  // namespace lumivane
