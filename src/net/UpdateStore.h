#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/UpdateDescription.h"
#include "package/RegistryStore.h"

namespace lumivane {

// Where content updates are remembered: numbered slots under the saver's "Updates" key, and
// the downloaded files in the saver's own folder of the user's application data.

std::string UpdatesKey(const std::string& saverName);

// A file name that stays inside its folder: slash, backslash, colon, asterisk, question
// mark, double quote, less-than, greater-than, vertical bar and control characters become
// "_"; an empty name, "." and ".." become "_", "_." and "_.."; at most 200 bytes.
std::string SanitizeFileName(std::string_view name);

// $XDG_DATA_HOME/Lumivane/<sanitized saver name>/ ($XDG_DATA_HOME defaulting to
// ~/.local/share); "" when there is no home to put it in.
std::string UpdateFolder(const std::string& saverName);

// One remembered update. The label and size texts are kept as the description gave them.
struct UpdateSlot {
    int Number = 0;
    bool Active = false;
    TUpdateCommand Command;  // Url and the caption and size texts and flags
    std::string FileName;
    std::string FullFileName;
};

// The slots 0, 1, ... while both "url" n and "active" n exist.
std::vector<UpdateSlot> ReadUpdateSlots(const RegistryStore& store, const std::string& key);

// A "delete": the slot of the URL (ignoring case) gets "active" 0; false when there is none.
bool RetireUpdate(RegistryStore& store, const std::string& key, const std::string& url);

// The slot an "add" writes: the first whose "url" n or "active" n is missing, or whose
// "url" n is exactly the URL.
int SlotForUrl(const RegistryStore& store, const std::string& key, const std::string& url);

// Writes the downloaded content as a new file of the folder (made with its parents) and
// returns its name: the sanitized URL name, or when that exists "0" + it, "1" + it, ...
// An existing file is never overwritten and a link is never followed. Throws on failure.
std::string StoreUpdateFile(const std::string& folder, const std::string& urlFileName, std::string_view content);

// Writes slot n for an applied "add", "active" first and "fullfname" last.
void WriteUpdateSlot(RegistryStore& store, const std::string& key, int n, const TUpdateCommand& command,
                     const std::string& fileName, const std::string& fullFileName);

}  // namespace lumivane
