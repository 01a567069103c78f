#pragma once

// The current user's registry hive on this platform: a small typed key/value store kept in
// one text file in the REGEDIT4 style.
//
// Keys are paths below HKEY_CURRENT_USER, their parts separated by backslashes
// ("Software\Lumivane\My Saver\PlayList"). Key and value names are matched without regard
// to ASCII case, as the Windows registry does, and keep the spelling they were created with.
// Names and string values are strings of bytes and are never re-encoded.
//
// The file:
//
//     REGEDIT4
//
//     [HKEY_CURRENT_USER\Software\Lumivane\My Saver]
//     "Seconds"=dword:0000000a
//     "Effect"="ABC"
//
// - Integers are 32-bit, written as eight lowercase hex digits; a negative number is stored
//   as its two's complement (-1 is dword:ffffffff).
// - Inside quotes (value names and string data) a backslash is written \\, a double quote
//   \", and every byte below 0x20, 0x7F and every byte from 0x80 up is written \xHH (two
//   lowercase hex digits), so the file is plain ASCII and every value reads back byte for
//   byte. The empty value name (a key's default value) is written @.
// - In a section header a key name's bytes below 0x20, 0x7F, from 0x80 up and the percent
//   sign are written %HH, because the backslash there already separates the key names.
// - A section is written for every key that has values or has no sub-keys; the keys above
//   it exist by implication. Values and sub-keys keep the order in which they were created.
//
// A file edited by hand is read as far as it makes sense and never makes the reader fail:
// a line that cannot be understood is skipped, and everything valid around it is kept. The
// skipped lines are not lost either: they are written back unchanged with the next write,
// under the section they stood in (a line inside a section whose header could not be read
// stays behind that broken header), so a stray line keeps meaning nothing. Blank lines are
// not kept; a file is always written with one blank line between sections. Lines may end in
// CR LF; a value given twice keeps the last one, and a key given twice merges its sections.
//
// Writing: every change takes an exclusive lock (flock on the file "<name>.lock" beside the
// store), reads the current file, applies the change, writes a temporary file in the same
// folder, syncs it to disk and renames it over the store, then releases the lock. Two
// processes writing different values therefore lose neither, and a crash at any point leaves
// either the old or the new file, never a mixture. Reading needs no lock: the rename makes
// every reader see one whole file. Each read looks at the current file content.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumivane {

// A file that exists but cannot be read or written, or a write that failed. Reads never
// throw it for a missing file: a missing file is an empty hive.
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class RegistryValueType { Integer, String };

// The values and sub-key names of one key, as they stood in the file when it was opened.
class RegistryKeySnapshot {
public:
    struct Value {
        std::string Name;
        RegistryValueType Type = RegistryValueType::Integer;
        std::int32_t Integer = 0;
        std::string Text;
    };

    bool ValueExists(const std::string& name) const;
    std::optional<RegistryValueType> ValueType(const std::string& name) const;
    // The value when it exists with this type; nullopt when it is missing or of the other type.
    std::optional<std::int32_t> ReadInteger(const std::string& name) const;
    std::optional<std::string> ReadString(const std::string& name) const;
    // Names in their stored spelling and order.
    std::vector<std::string> ValueNames() const;
    const std::vector<std::string>& SubKeyNames() const { return SubKeys; }
    const std::vector<Value>& Values() const { return AllValues; }

private:
    friend class RegistryStore;
    const Value* Find(const std::string& name) const;
    std::vector<Value> AllValues;
    std::vector<std::string> SubKeys;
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

    const std::string& FilePath() const { return Path; }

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
    // the file cannot be written, and then the file is left as it was.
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
    enum class WriteStep { TemporaryCreated, TemporaryWritten, BeforeRename };
    void SetWriteStepHook(std::function<void(WriteStep)> hook) { StepHook = std::move(hook); }

private:
    // Applies the batch; returns how many operations changed something.
    int ApplyCounted(const RegistryBatch& batch);

    std::string Path;
    std::function<void(WriteStep)> StepHook;
};

}  // namespace lumivane
