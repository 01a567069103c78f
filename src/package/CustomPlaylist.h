#pragma once

#include <string>
#include <vector>

#include "package/RegistryStore.h"

namespace lumivane {

// The user's own playlist of a saver: the sub-key "PlayList" of the saver's settings key,
// with string values "item0", "item1", ... holding full paths in playlist order.
std::string CustomPlaylistKey(const std::string& saverKey);

// `LoadCustomPlayListNoWindow`: the list as a show run plays it. Reading stops at the first
// missing number; a value that is empty (or not a text) gives an empty entry, which the
// playlist skips like a missing file. A missing key or an unreadable store gives an empty
// list; a show run never writes, so a missing key is not created.
std::vector<std::string> LoadCustomPlayListNoWindow(const RegistryStore& store, const std::string& saverKey);

}  // namespace lumivane
