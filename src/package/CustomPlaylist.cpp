/*
 * Stores a saver's playlist as numbered registry values, item0, item1 and so on, under a key below
 * the saver's settings. No count is kept: reading ends at the first missing number, so writing
 * must leave a gap right after its last row.
 */
#include "package/CustomPlaylist.h"

#include <unordered_map>

#include "common/Trace.h"
#include "package/RegistryStore.h"
#include "package/Settings.h"

namespace lumivane {

namespace {

std::string ItemName(std::size_t index) { return "item" + std::to_string(index); }

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::string CustomPlaylistKey(const std::string& saverName) { return SaverSettingsKey(saverName) + "\\PlayList"; }

// A key that can't be opened is traced and gives an empty list, just like a missing key.
std::vector<std::string> ReadCustomPlaylist(const RegistryStore& store, const std::string& saverName)
{
    std::vector<std::string> rows;
    std::optional<RegistryKeySnapshot> key;
    try {
        key = store.OpenKey(CustomPlaylistKey(saverName));
    } catch (const RegistryError& error) {
        Trace(std::string("Playlist not read: ") + error.what());
        return rows;
    }
    if (!key)
        return rows;
    // One pass over the key's values: a list of many thousand rows is read in linear time.
    // Names are matched without regard to case, as the store does.
    std::unordered_map<std::string, const RegistryValue*> byName;
    // Of names differing only in case, the first one met wins.
    for (const RegistryValue& value : key->Values())
        byName.emplace(LowerAscii(value.Name), &value);
    for (std::size_t n = 0;; ++n) {
        const auto found = byName.find(ItemName(n));
        // With item0, item1 and item3 present, two rows are returned.
        if (found == byName.end())
            break;
        const RegistryValue& value = *found->second;
        // A value of another type still takes its place as an empty row, so later rows keep their
        // numbers.
        rows.push_back(value.Type == RegistryValueType::String ? value.Text : std::string());
    }
    return rows;
}

std::vector<std::string> ReadCustomPlaylistForEditor(const RegistryStore& store, const std::string& saverName)
{
    std::vector<std::string> rows = ReadCustomPlaylist(store, saverName);
    // Row numbers can shift here: "a", "", "c" becomes "a", "c".
    std::erase_if(rows, [](const std::string& row) { return row.empty(); });
    return rows;
}

void WriteCustomPlaylist(RegistryStore& store, const std::string& saverName, const std::vector<std::string>& rows)
{
    const std::string key = CustomPlaylistKey(saverName);
    RegistryBatch batch;
    batch.CreateKey(key);
    for (std::size_t i = 0; i < rows.size(); ++i)
        batch.WriteString(key, ItemName(i), rows[i]);
    // Ends the list: three rows fill item0 to item2 and item3 is deleted, hiding any higher
    // leftovers from the reader. An empty list deletes item0.
    batch.DeleteValue(key, ItemName(rows.size()));
    store.Apply(batch);
}

}  // namespace lumivane
