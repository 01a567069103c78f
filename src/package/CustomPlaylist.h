#pragma once

// The user's own music playlist, kept per saver under the sub-key "PlayList" of the
// saver's settings key: values "item0", "item1", ... holding the full paths of the sound
// files in playlist order. Reading stops at the first missing number.
//
// Paths are strings of bytes, stored and returned unchanged.

#include <string>
#include <vector>

namespace lumivane {

class RegistryStore;

// "Software\Lumivane\<saver name>\PlayList".
std::string CustomPlaylistKey(const std::string& saverName);

// Every "item<n>" from n = 0 up to the first missing one, in order. A value that is empty,
// or not a text, stays in the list as an empty entry, so the positions match the stored
// numbers. A missing key or a store that cannot be read gives an empty list. Reading never
// creates the key.
std::vector<std::string> ReadCustomPlaylist(const RegistryStore& store, const std::string& saverName);

// What the playlist editor shows: the same entries without the empty ones.
std::vector<std::string> ReadCustomPlaylistForEditor(const RegistryStore& store, const std::string& saverName);

// Writes the rows as "item0" .. "item<count - 1>" in one replacement of the store, creating
// the key when missing, and deletes "item<count>" so that reading stops after the last row.
// Values with higher numbers stay, unread behind that gap. Throws RegistryError when the
// store cannot be written; it then holds what it held.
void WriteCustomPlaylist(RegistryStore& store, const std::string& saverName, const std::vector<std::string>& rows);

}  // namespace lumivane
