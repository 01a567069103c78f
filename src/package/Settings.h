#pragma once

// The user's settings of one saver: their defaults from the package, and their stored
// values under the current user's key "Software\Lumivane\<saver name>".

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "package/PackageError.h"
#include "package/RegistryText.h"
#include "package/Trailer.h"

namespace lumivane {

class RegistryStore;

// The user-adjustable settings, named after their registry values. Each starts with the
// package's default and is replaced by the stored value when there is one.
struct TSaverSettings {
    std::int32_t Seconds = 0;
    std::int32_t Stretch = 0;
    std::int32_t DisplayOrder = 0;
    bool DesktopStart = false;
    bool Loop = false;
    bool Mute = false;
    bool ShuffleMelody = false;
    std::string Effect;
    std::int32_t EffectSpeed = 0;
    bool PlayOneRandom = false;
    bool ExitMouseMove = false;
    bool ExitMouseButton = false;
    bool ExitKeyboard = false;
    bool ExitESC = false;
    bool UseCustomPlaylist = false;
    bool DisableTwoMonitors = false;
    bool HideClock = false;
    bool HideCalendar = false;
    bool DisableRSS = false;
    bool DisableAutoupdate = false;

    bool operator==(const TSaverSettings&) const = default;
};

// Registry types: Integer is a 32-bit number; Bool is a 32-bit number written 0 or 1 and
// read as true when not 0; String is a text value.
enum class SettingType { Integer, Bool, String };

// Where a default comes from besides the trailer.
struct DefaultFromEffectsText {};  // the package text Effects
struct DefaultFalse {};            // no package default: off

using SettingMember =
    std::variant<std::int32_t TSaverSettings::*, bool TSaverSettings::*, std::string TSaverSettings::*>;
using SettingDefault = std::variant<std::int32_t TPackageTrailer::*, std::uint8_t TPackageTrailer::*,
    DefaultFromEffectsText, DefaultFalse>;

// One row of the settings table. The table drives the defaults, loading, saving and the
// settings dialog; nothing else holds a list of the settings.
struct SettingDescriptor {
    std::string_view Name;  // the registry value name
    SettingType Type;
    SettingMember Member;
    SettingDefault Default;
};

// The twenty settings in the order in which they are read and written.
std::span<const SettingDescriptor> SaverSettingsTable();

// A stored value of another type than the table's (a text where a number is expected, or
// the reverse). It is a package reading failure: the run shows the package error message.
// The message says nothing about where the value is; Location() does, for the user.
class SettingsTypeMismatch : public PackageError {
public:
    SettingsTypeMismatch(std::string filePath, std::string keyPath, RegistryValue stored);
    const std::string& ValueName() const { return m_stored.Name; }
    // The file, the key's section header and the value's line as they stand in the file,
    // and the type that was expected, so that a hand-made typo can be found and mended.
    std::string Location() const;

private:
    std::string m_filePath;
    std::string m_keyPath;
    RegistryValue m_stored;
};

// "Software\Lumivane\" + saverName; a backslash in the name makes the key one level deeper.
std::string SaverSettingsKey(const std::string& saverName);

// The author's defaults: from the trailer, the effect list from the package text Effects,
// and UseCustomPlaylist off.
TSaverSettings SettingsDefaults(const TPackageTrailer& trailer, const std::string& effects);

// Replaces every setting that is stored under the saver's key; a missing key or value keeps
// what `inOut` holds. The key is never created. Throws SettingsTypeMismatch for a value of
// the wrong type. A store file that cannot be read counts as a missing key.
void LoadSettings(const RegistryStore& store, const std::string& saverName, TSaverSettings& inOut);

// Presentation runs end on Esc only: mouse move, mouse button and keyboard off, Esc on.
// In memory only; nothing of it is stored.
void ForcePresentationExitConditions(TSaverSettings& settings);

// Creates the saver's key when missing and writes all twenty values in table order (flags
// as 0 or 1), in one locked replacement of the store. Throws RegistryError when the store
// cannot be written; the store is then unchanged.
void SaveSettings(RegistryStore& store, const std::string& saverName, const TSaverSettings& settings);

}  // namespace lumivane
