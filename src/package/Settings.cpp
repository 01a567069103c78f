/*
 * Fills a TSaverSettings from the package trailer, overlays the values stored for one saver, and
 * writes them back. The table kSettings drives all three passes: each row pairs a stored name with
 * a member pointer and a default source, and std::visit on the member pointer picks the code for a
 * number, a flag or a text. SettingsDefaults has to come before LoadSettings, because a value that
 * is not stored keeps what the struct already holds. ForcePresentationExitConditions comes after
 * both.
 */
#include "package/Settings.h"

#include <array>

#include "common/Trace.h"
#include "package/RegistryStore.h"

namespace lumivane {

namespace {

using S = TSaverSettings;
using T = TPackageTrailer;

// Keep the size equal to the number of rows. With fewer rows the rest would get an empty name and
// a null member pointer, and RowsAreConsistent would accept them as Integer.
constexpr std::array<SettingDescriptor, 20> kSettings{{
    {"Seconds", SettingType::Integer, &S::Seconds, &T::Seconds},
    {"Stretch", SettingType::Integer, &S::Stretch, &T::Stretch},
    {"DisplayOrder", SettingType::Integer, &S::DisplayOrder, &T::DisplayOrder},
    {"DesktopStart", SettingType::Bool, &S::DesktopStart, &T::DesktopStart},
    {"Loop", SettingType::Bool, &S::Loop, &T::Loop},
    {"Mute", SettingType::Bool, &S::Mute, &T::Mute},
    {"ShuffleMelody", SettingType::Bool, &S::ShuffleMelody, &T::ShuffleMelody},
    {"Effect", SettingType::String, &S::Effect, DefaultFromEffectsText{}},
    {"EffectSpeed", SettingType::Integer, &S::EffectSpeed, &T::EffectSpeed},
    {"PlayOneRandom", SettingType::Bool, &S::PlayOneRandom, &T::PlayOneRandom},
    {"ExitMouseMove", SettingType::Bool, &S::ExitMouseMove, &T::ExitMouseMove},
    {"ExitMouseButton", SettingType::Bool, &S::ExitMouseButton, &T::ExitMouseButton},
    {"ExitKeyboard", SettingType::Bool, &S::ExitKeyboard, &T::ExitKeyboard},
    {"ExitESC", SettingType::Bool, &S::ExitESC, &T::ExitESC},
    // The settings dialog turns it on by itself when the package has no melodies.
    {"UseCustomPlaylist", SettingType::Bool, &S::UseCustomPlaylist, DefaultFalse{}},
    {"DisableTwoMonitors", SettingType::Bool, &S::DisableTwoMonitors, &T::DisableTwoMonitors},
    {"HideClock", SettingType::Bool, &S::HideClock, &T::HideClock},
    {"HideCalendar", SettingType::Bool, &S::HideCalendar, &T::HideCalendar},
    {"DisableRSS", SettingType::Bool, &S::DisableRSS, &T::DisableRSS},
    {"DisableAutoupdate", SettingType::Bool, &S::DisableAutoupdate, &T::DisableAutoupdate},
}};

// Each row's type must match the member it fills.
consteval bool RowsAreConsistent()
{
    for (const SettingDescriptor& row : kSettings) {
        // The index follows the order of the alternatives in SettingMember (0 number, 1 flag, 2
        // text), so reordering that variant means changing this mapping too.
        SettingType expected = row.Member.index() == 0 ? SettingType::Integer
            : row.Member.index() == 1                  ? SettingType::Bool
                                                       : SettingType::String;
        if (row.Type != expected)
            return false;
    }
    return true;
}
// Only Type is compared with Member. The Default column is not covered: an Integer row given a
// byte field of the trailer would compile and default to 0.
static_assert(RowsAreConsistent(), "a settings row's type does not match its member");

// Merges several lambdas into one callable, so that std::visit selects the branch by the type of
// the member pointer.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// clang 14 deduces no template arguments for aggregates without a guide.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

std::span<const SettingDescriptor> SaverSettingsTable()
{
    return kSettings;
}

// The base class is initialised first, so its message reads stored.Name before stored is moved
// into m_stored.
SettingsTypeMismatch::SettingsTypeMismatch(std::string filePath, std::string keyPath, RegistryValue stored)
    : PackageError("The stored setting \"" + stored.Name + "\" has the wrong type"),
      m_filePath(std::move(filePath)),
      m_keyPath(std::move(keyPath)),
      m_stored(std::move(stored))
{
}

std::string SettingsTypeMismatch::Location() const
{
    // The expected type is derived as the opposite of the stored one: a stored text means that the
    // row wanted a number.
    const char* expected = m_stored.Type == RegistryValueType::String ? "a number (dword:hex digits)"
                                                                     : "a text in double quotes";
    return "The stored setting \"" + m_stored.Name + "\" has the wrong type; it should be " + expected
        + ".\n  file:  " + m_filePath + "\n  key:   " + FormatSectionHeader(m_keyPath) + "\n  value: "
        + FormatValueLine(m_stored);
}

// A saver named Aquarium gets Software\Lumivane\Aquarium. Loading and saving both build the key
// here, so changing the prefix would leave values stored under the old key unread.
std::string SaverSettingsKey(const std::string& saverName)
{
    return "Software\\Lumivane\\" + saverName;
}

TSaverSettings SettingsDefaults(const TPackageTrailer& trailer, const std::string& effects)
{
    TSaverSettings settings;
    for (const SettingDescriptor& row : kSettings) {
        std::visit(Overloaded{
                       [&](std::int32_t S::*member) {
                           std::int32_t value = 0;
                           // The variant holds a member pointer: *field fetches it and .* applies
                           // it to trailer.
                           if (auto field = std::get_if<std::int32_t T::*>(&row.Default))
                               value = trailer.**field;
                           settings.*member = value;
                       },
                       [&](bool S::*member) {
                           bool value = false;
                           // A DefaultFalse row holds no byte field, so get_if returns null and
                           // the value stays false.
                           if (auto field = std::get_if<std::uint8_t T::*>(&row.Default))
                               value = trailer.**field != 0;
                           settings.*member = value;
                       },
                       [&](std::string S::*member) {
                           settings.*member =
                               std::holds_alternative<DefaultFromEffectsText>(row.Default) ? effects : std::string();
                       },
                   },
            row.Member);
    }
    return settings;
}

void LoadSettings(const RegistryStore& store, const std::string& saverName, TSaverSettings& inOut)
{
    std::optional<RegistryKeySnapshot> key;
    try {
        key = store.OpenKey(SaverSettingsKey(saverName));
    } catch (const RegistryError& error) {
        Trace(std::string("Settings not read: ") + error.what());
        return;
    }
    if (!key)
        return;
    for (const SettingDescriptor& row : kSettings) {
        const std::string name(row.Name);
        std::optional<RegistryValueType> type = key->ValueType(name);
        if (!type)
            continue;
        // Flags have no stored type of their own; they are expected as integers, like numbers.
        RegistryValueType expected =
            row.Type == SettingType::String ? RegistryValueType::String : RegistryValueType::Integer;
        // The rows before this one have already replaced their members in inOut when this throws.
        if (*type != expected)
            throw SettingsTypeMismatch(store.FilePath(), SaverSettingsKey(saverName), *key->FindValue(name));
        // Presence and type were checked above on the same snapshot, so the results are
        // dereferenced directly. A flag stored as 2 loads as true and would be saved again as 1.
        std::visit(Overloaded{
                       [&](std::int32_t S::*member) { inOut.*member = *key->ReadInteger(name); },
                       [&](bool S::*member) { inOut.*member = *key->ReadInteger(name) != 0; },
                       [&](std::string S::*member) { inOut.*member = *key->ReadString(name); },
                   },
            row.Member);
    }
}

// Call it after LoadSettings, which would otherwise put stored values back over these flags.
// Passing the same object to SaveSettings afterwards would store the forced values.
void ForcePresentationExitConditions(TSaverSettings& settings)
{
    settings.ExitMouseMove = false;
    settings.ExitMouseButton = false;
    settings.ExitKeyboard = false;
    settings.ExitESC = true;
}

void SaveSettings(RegistryStore& store, const std::string& saverName, const TSaverSettings& settings)
{
    const std::string key = SaverSettingsKey(saverName);
    // The batch only collects the key and the values; the store is changed by the single Apply at
    // the end.
    RegistryBatch batch;
    batch.CreateKey(key);
    for (const SettingDescriptor& row : kSettings) {
        std::string name(row.Name);
        std::visit(Overloaded{
                       [&](std::int32_t S::*member) { batch.WriteInteger(key, name, settings.*member); },
                       [&](bool S::*member) { batch.WriteInteger(key, name, settings.*member ? 1 : 0); },
                       [&](std::string S::*member) { batch.WriteString(key, name, settings.*member); },
                   },
            row.Member);
    }
    store.Apply(batch);
}

}  // namespace lumivane
