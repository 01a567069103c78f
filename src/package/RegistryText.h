#pragma once

// The registry hive in memory and its text in the REGEDIT4 style.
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
// - In a section header a key name's bytes below 0x20, 0x7F, from 0x80 up, the percent sign
//   and the backslash are written %HH, because the backslash there separates the key names.
// - A section is written for every key that has values or has no sub-keys; the keys above
//   it exist by implication. Values and sub-keys keep the order in which they were created.
//
// A file edited by hand is read as far as it makes sense and never makes the reader fail:
// a line that cannot be understood is skipped, and everything valid around it is kept. The
// skipped lines are not lost either: they are written back unchanged, under the section they
// stood in (a line inside a section whose header could not be read stays behind that broken
// header), so a stray line keeps meaning nothing. Blank lines are not kept; a file is always
// written with one blank line between sections. Lines may end in CR LF; a value given twice
// keeps the last one, and a key given twice merges its sections.
//
// Reading the written text gives the same hive and the same kept lines again, so writing
// what was read is a fixed point: a file changes only where the program changed something,
// however often it is rewritten.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

inline constexpr std::string_view kCurrentUserHive = "HKEY_CURRENT_USER";

enum class RegistryValueType { Integer, String };

struct RegistryValue {
    std::string Name;
    RegistryValueType Type = RegistryValueType::Integer;
    std::int32_t Integer = 0;  // when Type is Integer
    std::string Text;          // when Type is String

    bool operator==(const RegistryValue&) const = default;
};

// Key and value names are matched without regard to ASCII case, as the Windows registry does.
bool SameName(std::string_view a, std::string_view b);

// The parts of a key path; empty parts (a leading, doubled or trailing backslash) are ignored.
std::vector<std::string> SplitKeyPath(std::string_view path);

// One key of the hive: its values, its sub-keys and the lines of its sections that could not
// be understood. Names keep the spelling they were created with.
class RegistryKey {
public:
    RegistryKey();
    explicit RegistryKey(std::string name);
    // Sub-keys can nest as deep as a hand-edited file makes them; they are taken apart one at
    // a time rather than by recursion, which would overflow the stack.
    ~RegistryKey();
    RegistryKey(RegistryKey&&) noexcept;
    RegistryKey& operator=(RegistryKey&&) noexcept;

    const std::string& Name() const { return m_name; }

    RegistryKey* FindSubKey(std::string_view name) const;
    // The sub-key of that name, appended when missing; `created` tells which.
    RegistryKey& SubKey(std::string_view name, bool* created = nullptr);
    // Removes the sub-key with everything below it; false when there was none.
    bool RemoveSubKey(std::string_view name);
    const std::vector<std::unique_ptr<RegistryKey>>& SubKeys() const { return m_subKeys; }

    const RegistryValue* FindValue(std::string_view name) const;
    // Replaces the value of that name (keeping its stored spelling and place) or appends it;
    // true when something changed.
    bool SetValue(const RegistryValue& value);
    bool RemoveValue(std::string_view name);
    const std::vector<RegistryValue>& Values() const { return m_values; }

    // Lines of this key's sections that could not be understood, without their line ending.
    std::vector<std::string> KeptLines;

private:
    class NameIndex;
    std::size_t FindSubKeyPosition(std::string_view name) const;
    std::size_t FindValuePosition(std::string_view name) const;

    std::string m_name;
    std::vector<RegistryValue> m_values;
    std::vector<std::unique_ptr<RegistryKey>> m_subKeys;
    // Built once a key has many sub-keys or values, so that reading a file with a hundred
    // thousand keys takes linear time; small keys are searched directly.
    std::unique_ptr<NameIndex> m_subKeyIndex;
    std::unique_ptr<NameIndex> m_valueIndex;
};

// A whole file: the hives with their keys, and the lines kept around them.
struct RegistryDocument {
    // Lines before the first section that could not be understood.
    std::vector<std::string> Preamble;
    // The sub-keys of the root are the hives. Only HKEY_CURRENT_USER is reached through key
    // paths; other hives found in the file are kept as they are.
    RegistryKey Root;
    // Each broken section header with the lines that followed it. They are written after
    // every valid section, so they stay behind a broken header and keep meaning nothing.
    std::vector<std::string> Orphans;

    // A key below HKEY_CURRENT_USER; the empty path is the hive itself.
    RegistryKey* FindKey(std::string_view keyPath) const;
    // Finds or creates the key with the keys above it; `created` tells whether any was new.
    RegistryKey& CreateKey(std::string_view keyPath, bool* created = nullptr);
    // Removes the key with everything below it. The hive itself cannot be deleted, as in the
    // registry, so a path that names nothing below it never wipes the store.
    bool DeleteKey(std::string_view keyPath);
};

RegistryDocument ParseRegistryText(std::string_view text);
std::string FormatRegistryText(const RegistryDocument& document);

// How a value stands in the file, without the line break: "Seconds"=dword:0000000a.
std::string FormatValueLine(const RegistryValue& value);
// The section header of a key below HKEY_CURRENT_USER: [HKEY_CURRENT_USER\Software\X].
std::string FormatSectionHeader(std::string_view keyPath);

}  // namespace lumivane
