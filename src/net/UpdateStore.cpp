/*
 * Keeps applied updates as numbered slots under one settings key and their media files in a folder
 * per saver. Slot n consists of the values whose names end in n, and readers count up from 0 until
 * a slot is missing, so the numbers must have no gaps. Retiring an update therefore clears its
 * active flag and leaves the slot in place. WriteUpdateSlot records the stored file's name, so
 * StoreUpdateFile has to run before it, while SlotForUrl supplies the number.
 */
#include "net/UpdateStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "common/Windows1252.h"
#include "package/Settings.h"
#include "platform/files/Files.h"

namespace lumivane {

namespace {

// Leaves room for a number of up to four digits in front, within the usual limit of 255 bytes for
// a file name.
constexpr std::size_t kMaxNameBytes = 200;
// Name candidates tried before giving up: "a.jpg", "0a.jpg" .. "9999a.jpg".
constexpr int kMaxNameAttempts = 10000;

// Slot("url", 3) gives "url3".
std::string Slot(const char* prefix, int n) { return prefix + std::to_string(n); }

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts keep bytes above 0x7F from reaching tolower as negative values, which would be
        // undefined.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// A slot counts when both values are present, whatever the flag says, so retired slots keep the
// numbering whole. Callers rely on this check when they dereference the URL without a test of
// their own.
bool SlotExists(const RegistryKeySnapshot& key, int n)
{
    return key.ReadString(Slot("url", n)).has_value() && key.ReadInteger(Slot("active", n)).has_value();
}

}  // namespace

std::string UpdatesKey(const std::string& saverName) { return SaverSettingsKey(saverName) + "\\Updates"; }

std::string SanitizeFileName(std::string_view name)
{
    std::string result;
    for (char c : name.substr(0, kMaxNameBytes)) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Replacing the separators makes the result a single path component; "sun.jpg?size=2"
        // becomes "sun.jpg_size=2". Bytes from 0x80 up are kept.
        const bool unsafe = byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?'
                            || c == '"' || c == '<' || c == '>' || c == '|';
        result += unsafe ? '_' : c;
    }
    // These names would mean the folder itself or its parent, or nothing at all; ".." becomes
    // "_..".
    if (result.empty() || result == "." || result == "..")
        result = "_" + result;
    return result;
}

std::string UpdateFolder(const std::string& saverName)
{
    std::string base;
    // A relative value is ignored, as the XDG base directory rules ask.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
        base = data;
    } else {
        const std::string home = files::HomeFolder();
        // Without a home folder the result is empty, which callers must tell apart from a path.
        if (home.empty())
            return {};
        base = home + "/.local/share";
    }
    // The saver's name is Windows-1252; file names are UTF-8 (the toolkit reads them so).
    std::string name;
    // Sanitised while each character is still one byte, then converted one by one, since UTF-8 can
    // lengthen the name: the euro sign grows from one byte to three.
    for (const char c : SanitizeFileName(saverName)) {
        const std::string character = Windows1252ToUtf8(std::string_view(&c, 1));
        // Stops before a character that would not fit, so the name never ends inside a UTF-8
        // sequence.
        if (name.size() + character.size() > kMaxNameBytes)
            break;
        name += character;
    }
    // The closing slash is needed, because StoreUpdateFile appends the file name directly.
    return base + "/Lumivane/" + name + "/";
}

// A missing key gives an empty list. Retired slots are returned too, with Active false.
std::vector<UpdateSlot> ReadUpdateSlots(const RegistryStore& store, const std::string& key)
{
    std::vector<UpdateSlot> found;
    const std::optional<RegistryKeySnapshot> snapshot = store.OpenKey(key);
    if (!snapshot)
        return found;
    const auto text = [&](const char* prefix, int n) { return snapshot->ReadString(Slot(prefix, n)).value_or(""); };
    // A missing flag reads as false here, whereas a freshly parsed command starts with its flags
    // set.
    const auto flag = [&](const char* prefix, int n) { return snapshot->ReadInteger(Slot(prefix, n)).value_or(0) != 0; };
    for (int n = 0; SlotExists(*snapshot, n); ++n) {
        UpdateSlot slot;
        slot.Number = n;
        // Just the value 1 means active; the label and font flags accept any non-zero number.
        slot.Active = snapshot->ReadInteger(Slot("active", n)).value_or(0) == 1;
        TUpdateCommand& c = slot.Command;
        // The command word is not stored, so it is put back here.
        c.Command = "add";
        c.Url = text("url", n);
        c.UrlFileName = UrlFileNameOf(c.Url);
        c.CaptionText = text("caption", n);
        c.LabelPositionWord = text("labelposition", n);
        c.FontColorText = text("fontcolor", n);
        c.LabelXText = text("labelx", n);
        c.LabelYText = text("labely", n);
        // Some value names differ from the field names, such as "labelbg" here and "imagepos"
        // below. They must match those in WriteUpdateSlot, or the setting is lost on reading.
        c.FontBgText = text("labelbg", n);
        c.Transparent = flag("labeltransparent", n);
        c.Antialiased = flag("labelantialiased", n);
        c.Shadow = flag("labelshadow", n);
        c.FontNameText = text("fontname", n);
        c.FontSizeText = text("fontsize", n);
        c.Italic = flag("fontitalic", n);
        c.Bold = flag("fontbold", n);
        c.ImageSizeWord = text("imagesize", n);
        c.ImagePositionWord = text("imagepos", n);
        slot.FileName = text("fname", n);
        slot.FullFileName = text("fullfname", n);
        found.push_back(std::move(slot));
    }
    return found;
}

// Finds the first slot with this URL, ignoring case, and returns false if there is none. Retiring
// a slot that is already retired also returns true.
bool RetireUpdate(RegistryStore& store, const std::string& key, const std::string& url)
{
    const std::optional<RegistryKeySnapshot> snapshot = store.OpenKey(key);
    if (!snapshot)
        return false;
    for (int n = 0; SlotExists(*snapshot, n); ++n) {
        if (SameIgnoringCase(*snapshot->ReadString(Slot("url", n)), url)) {
            store.WriteInteger(key, Slot("active", n), 0);
            return true;
        }
    }
    return false;
}

// Gives the slot holding exactly this URL, or else the first free number: with "a" in slot 0 and
// "b" in slot 1, "b" gives 1 and "c" gives 2. A missing key gives 0, like an empty one.
int SlotForUrl(const RegistryStore& store, const std::string& key, const std::string& url)
{
    const std::optional<RegistryKeySnapshot> snapshot = store.OpenKey(key);
    if (!snapshot)
        return 0;
    int n = 0;
    // The existence test must stay on the left, since it guards the dereference on the right.
    while (SlotExists(*snapshot, n) && *snapshot->ReadString(Slot("url", n)) != url)
        ++n;
    return n;
}

std::string StoreUpdateFile(const std::string& folder, const std::string& urlFileName, std::string_view content)
{
    files::CreateFolders(folder);
    const std::string name = SanitizeFileName(urlFileName);
    // The round with -1 tries the plain name; the numbered ones follow.
    for (int k = -1; k < kMaxNameAttempts; ++k) {
        const std::string candidate = k < 0 ? name : std::to_string(k) + name;
        const std::string path = folder + candidate;
        // Never over an existing entry, never through a link: a name taken by anything is
        // passed over.
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Just a taken name leads to another try. Other failures, such as a missing permission,
        // would meet the next name as well and are thrown at once.
        if (file < 0) {
            if (errno == EEXIST)
                continue;
            throw files::FileError("Cannot create", path, errno);
        }
        std::size_t written = 0;
        // write may accept fewer bytes than asked, so the loop goes on from where it stopped.
        // Empty content leaves an empty file.
        while (written < content.size()) {
            const ssize_t n = ::write(file, content.data() + written, content.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // Saved first, because close and unlink may overwrite errno. The partial file is
                // removed, which also frees its name.
                const int error = errno;
                ::close(file);
                ::unlink(path.c_str());
                throw files::FileError("Cannot write", path, error);
            }
            written += static_cast<std::size_t>(n);
        }
        // Some file systems report a failed write only at close, so its result counts as well.
        if (::close(file) != 0)
            throw files::FileError("Cannot write", path, errno);
        // The name alone, without the folder.
        return candidate;
    }
    throw files::FileError("no free name for " + name + " in " + folder);
}

// n should be an existing slot or the first free one, as SlotForUrl returns it; a higher number
// would leave a gap that hides the slot from readers.
void WriteUpdateSlot(RegistryStore& store, const std::string& key, int n, const TUpdateCommand& c,
                     const std::string& fileName, const std::string& fullFileName)
{
    RegistryBatch batch;
    // Writing 1 also revives a retired slot. Each value that ReadUpdateSlots reads is written,
    // even when empty, so nothing of a slot's earlier content remains.
    batch.WriteInteger(key, Slot("active", n), 1)
        .WriteString(key, Slot("url", n), c.Url)
        .WriteString(key, Slot("caption", n), c.CaptionText)
        .WriteString(key, Slot("labelposition", n), c.LabelPositionWord)
        .WriteString(key, Slot("fontcolor", n), c.FontColorText)
        .WriteString(key, Slot("labelx", n), c.LabelXText)
        .WriteString(key, Slot("labely", n), c.LabelYText)
        .WriteString(key, Slot("labelbg", n), c.FontBgText)
        .WriteInteger(key, Slot("labeltransparent", n), c.Transparent ? 1 : 0)
        .WriteInteger(key, Slot("labelantialiased", n), c.Antialiased ? 1 : 0)
        .WriteInteger(key, Slot("labelshadow", n), c.Shadow ? 1 : 0)
        .WriteString(key, Slot("fontname", n), c.FontNameText)
        .WriteString(key, Slot("fontsize", n), c.FontSizeText)
        .WriteInteger(key, Slot("fontitalic", n), c.Italic ? 1 : 0)
        .WriteInteger(key, Slot("fontbold", n), c.Bold ? 1 : 0)
        .WriteString(key, Slot("imagesize", n), c.ImageSizeWord)
        .WriteString(key, Slot("imagepos", n), c.ImagePositionWord)
        .WriteString(key, Slot("fname", n), fileName)
        .WriteString(key, Slot("fullfname", n), fullFileName);
    // The values go to the store together in one call.
    store.Apply(batch);
}

}  // namespace lumivane
