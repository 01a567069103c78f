#include "package/CustomPlaylist.h"

namespace lumivane {

std::string CustomPlaylistKey(const std::string& saverKey) { return saverKey + "\\PlayList"; }

std::vector<std::string> LoadCustomPlayListNoWindow(const RegistryStore& store, const std::string& saverKey)
{
    std::vector<std::string> list;
    std::optional<RegistryKeySnapshot> key;
    try {
        key = store.OpenKey(CustomPlaylistKey(saverKey));
    } catch (const RegistryError&) {
        return list;
    }
    if (!key)
        return list;
    for (std::size_t n = 0;; ++n) {
        const std::string name = "item" + std::to_string(n);
        if (!key->ValueExists(name))
            break;
        list.push_back(key->ReadString(name).value_or(std::string{}));
    }
    return list;
}

}  // namespace lumivane
