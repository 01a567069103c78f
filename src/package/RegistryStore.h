#pragma once

// The current user's registry hive on this platform: a small typed key/value store kept in
// one text file in the REGEDIT4 style.
//
// Keys are paths below HKEY_CURRENT_USER, their parts separated by backslashes
// ("Software\Lumivane\My Saver\PlayList"). Key and value names are matched without regard
// to ASCII case, as the Windows registry does, and keep the spelling they were created with.
// Names and string values are strings of bytes and are never re-encoded.
//
// The file is REGEDIT4 text (RegistryText.h), changed only as a whole through AtomicFile
// (AtomicFile.h): every change locks the file, re-reads it, applies the change and replaces
// the file atomically, so two processes writing different values lose neither, and a crash
// leaves the old or the new file. A store that is a symbolic link stays one (the file it
// leads to is replaced), and a read-only store is never written. Each read looks at the
// current file content.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "package/AtomicFile.h"
#include "package/RegistryText.h"

namespace lumivane {

// A file that exists but cannot be read or written, or a write that failed; the text names
// the file and the reason. Reads never throw it for a missing file: a missing file is an
// empty hive.
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The values and sub-key names of one key, as they stood in the file when it was opened.
class RegistryKeySnapshot {
public:
    using Value = RegistryValue;

    bool ValueExists(const std::string& name) const;
    // The value as stored, whatever its type; nullptr when it is missing.
    const Value* FindValue(const std::string& name) const;
    std::optional<RegistryValueType> ValueType(const std::string& name) const;
    // The value when it exists with this type; nullopt when it is missing or of the other type.
    std::optional<std::int32_t> ReadInteger(const std::string& name) const;
    std::optional<std::string> ReadString(const std::string& name) const;
    // Names in their stored spelling and order.
    std::vector<std::string> ValueNames() const;
    const std::vector<std::string>& SubKeyNames() const { return m_subKeys; }
    const std::vector<Value>& Values() const { return m_values; }

private:
    friend class RegistryStore;
    std::vector<Value> m_values;
    std::vector<std::string> m_subKeys;
};

// Several changes that are applied together, under one lock and one file replacement.
// Setting a value creates its key (and the keys above it) when missing.
class RegistryBatch {
public:
    RegistryBatch& CreateKey(std::string key);
    RegistryBatch& WriteInteger(std::string key, std::string name, std::int32_t value);
    RegistryBatch& WriteString(std::string key, std::string name, std::string value);
    RegistryBatch& DeleteValue(std::string key, std::string name);
    // Removes the key with all its values and sub-keys.
    RegistryBatch& DeleteKey(std::string key);

    bool Empty() const { return Operations.empty(); }

private:
    friend class RegistryStore;
    enum class Kind { CreateKey, WriteInteger, WriteString, DeleteValue, DeleteKey };
    struct Operation {
        Kind What;
        std::string Key;
        std::string Name;
        std::int32_t Integer = 0;
        std::string Text;
    };
    std::vector<Operation> Operations;
};

class RegistryStore {
public:
    // The store in the file at `filePath`; nothing is read or created until first used.
    explicit RegistryStore(std::string filePath);
    // The user's store: $LUMIVANE_REGISTRY when set, else $XDG_CONFIG_HOME/lumivane/user.reg
    // ($XDG_CONFIG_HOME defaulting to ~/.config).
    static std::string DefaultPath();

    const std::string& FilePath() const { return m_file.Path(); }

    // Reading. A key path is relative to HKEY_CURRENT_USER; a leading backslash and empty
    // parts are ignored, so "\Software\X" and "Software\X" name the same key.
    bool KeyExists(const std::string& key) const;
    // The key's content without creating it; nullopt when the key does not exist.
    std::optional<RegistryKeySnapshot> OpenKey(const std::string& key) const;
    bool ValueExists(const std::string& key, const std::string& name) const;
    std::optional<RegistryValueType> ValueType(const std::string& key, const std::string& name) const;
    std::optional<std::int32_t> ReadInteger(const std::string& key, const std::string& name) const;
    std::optional<std::string> ReadString(const std::string& key, const std::string& name) const;
    std::vector<std::string> ValueNames(const std::string& key) const;
    std::vector<std::string> SubKeyNames(const std::string& key) const;

    // Writing; each call is one locked replacement of the file. Throws RegistryError when
    // the file cannot be written (also when it is read-only), and then the file is left as
    // it was.
    void CreateKey(const std::string& key);
    void WriteInteger(const std::string& key, const std::string& name, std::int32_t value);
    void WriteString(const std::string& key, const std::string& name, const std::string& value);
    // False when the value (or key) did not exist; the file is then not rewritten. The hive
    // itself (an empty key path) cannot be deleted.
    bool DeleteValue(const std::string& key, const std::string& name);
    bool DeleteKey(const std::string& key);
    void Apply(const RegistryBatch& batch);

    // Test seam: called at each step of a write. Throwing from it (or ending the process)
    // simulates a failure at that step.
    using WriteStep = AtomicFile::Step;
    void SetWriteStepHook(std::function<void(WriteStep)> hook) { m_file.SetStepHook(std::move(hook)); }

private:
    // Applies the batch; returns how many operations changed something.
    int ApplyCounted(const RegistryBatch& batch);
    RegistryDocument Load() const;

    AtomicFile m_file;
};

}  // namespace lumivane
