/*
 * Follows a saver's settings from the package's defaults through the registry store and back.
 * SettingsDefaults makes the starting values from the trailer and the effect text, LoadSettings
 * replaces those that have a stored value, and SaveSettings writes the full set. A caller must
 * therefore fill the struct with defaults before loading. The store is a text file in a scratch
 * folder, so some tests compare its exact contents. The final tests cover the number stored as
 * "Stretch", which combines a size choice and a position choice.
 */
#include "package/Settings.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

#include "package/PackageTestSupport.h"
#include "package/RegistryStore.h"
#include "package/StretchCoding.h"

namespace lumivane {
namespace {

using namespace std::string_literals;

using lumivane::testing::ReadText;
using lumivane::testing::ScratchFolder;

// Written out instead of built with SaverSettingsKey, so the tests also notice if that function
// starts to produce another path.
const std::string kKey = "Software\\Lumivane\\My Saver";

// A trailer whose setting defaults all differ from the zero settings and from each other
// where they are numbers, and alternate where they are flags.
TPackageTrailer AuthorTrailer()
{
    TPackageTrailer trailer{};
    trailer.Seconds = 12;
    trailer.Stretch = 5;
    trailer.DisplayOrder = 2;
    trailer.EffectSpeed = 7;
    trailer.DesktopStart = 1;
    trailer.Loop = 0;
    trailer.Mute = 2;  // any non-zero byte is true
    trailer.ShuffleMelody = 0;
    trailer.PlayOneRandom = 1;
    trailer.ExitMouseMove = 0;
    trailer.ExitMouseButton = 1;
    trailer.ExitKeyboard = 1;
    trailer.ExitESC = 0;
    trailer.DisableTwoMonitors = 1;
    trailer.HideClock = 0;
    trailer.HideCalendar = 1;
    trailer.DisableRSS = 0;
    trailer.DisableAutoupdate = 1;
    trailer.AllowCustomPlaylist = 1;
    return trailer;
}

// Every setting different from AuthorTrailer's defaults.
TSaverSettings UserChoices()
{
    TSaverSettings s;
    s.Seconds = 1000;
    s.Stretch = 3;
    s.DisplayOrder = 1;
    s.DesktopStart = false;
    s.Loop = true;
    s.Mute = false;
    s.ShuffleMelody = true;
    // Mixes control bytes, a printable one, 0x7f and a byte above it, to exercise the escaping in
    // the file. 0x78 is the letter x, which is stored as it is while the other four are written as
    // escapes.
    s.Effect = "\x01\x02\x78\x7f\x80";
    s.EffectSpeed = 10;
    s.PlayOneRandom = false;
    s.ExitMouseMove = true;
    s.ExitMouseButton = false;
    s.ExitKeyboard = false;
    s.ExitESC = true;
    s.UseCustomPlaylist = true;
    s.DisableTwoMonitors = false;
    s.HideClock = true;
    s.HideCalendar = false;
    s.DisableRSS = true;
    s.DisableAutoupdate = false;
    return s;
}

// The members build on one another and are initialised in the order declared: the folder, then the
// path in it, then the store on that path. Reordering them would use a member before it exists.
// Nothing is written here, so a test starts without a store file.
class SettingsTest : public ::testing::Test {
protected:
    ScratchFolder Folder;
    std::string Path = Folder.File("user.reg");
    RegistryStore Store{Path};
    TSaverSettings Defaults = SettingsDefaults(AuthorTrailer(), "ABC");
};

// The order counts as well as the names, because SaveSettings writes the values in table order and
// the file comparison below depends on it.
TEST(SettingsTable, ListsTheTwentyValuesInStorageOrder)
{
    const std::vector<std::string> expected{"Seconds", "Stretch", "DisplayOrder", "DesktopStart", "Loop", "Mute",
        "ShuffleMelody", "Effect", "EffectSpeed", "PlayOneRandom", "ExitMouseMove", "ExitMouseButton",
        "ExitKeyboard", "ExitESC", "UseCustomPlaylist", "DisableTwoMonitors", "HideClock", "HideCalendar",
        "DisableRSS", "DisableAutoupdate"};
    std::vector<std::string> names;
    for (const SettingDescriptor& row : SaverSettingsTable()) {
        names.emplace_back(row.Name);
    }
    EXPECT_EQ(names, expected);
}

TEST_F(SettingsTest, DefaultsComeFromThePackage)
{
    // Settings not assigned here, such as Loop, ExitMouseMove and ExitESC, keep the struct's
    // initial values and are compared too. Mute is 2 in the trailer and must arrive as plain true.
    TSaverSettings expected;
    expected.Seconds = 12;
    expected.Stretch = 5;
    expected.DisplayOrder = 2;
    expected.DesktopStart = true;
    expected.Mute = true;
    expected.Effect = "ABC";
    expected.EffectSpeed = 7;
    expected.PlayOneRandom = true;
    expected.ExitMouseButton = true;
    expected.ExitKeyboard = true;
    expected.DisableTwoMonitors = true;
    expected.HideCalendar = true;
    expected.DisableAutoupdate = true;
    expected.UseCustomPlaylist = false;  // no package default, even when the package allows it
    EXPECT_EQ(Defaults, expected);
}

TEST_F(SettingsTest, AFirstRunUsesTheDefaultsAndCreatesNothing)
{
    TSaverSettings settings = Defaults;
    LoadSettings(Store, "My Saver", settings);
    EXPECT_EQ(settings, Defaults);
    // Loading must not create keys as a side effect. The first check can ask for the top key
    // because the store is still empty; after the other saver's value is written, only the full
    // path tells the two savers apart.
    EXPECT_FALSE(Store.KeyExists("Software"));

    // Another saver's values are not this saver's.
    Store.WriteInteger("Software\\Lumivane\\Other Saver", "Seconds", 99);
    LoadSettings(Store, "My Saver", settings);
    EXPECT_EQ(settings, Defaults);
    EXPECT_FALSE(Store.KeyExists(kKey));
}

TEST_F(SettingsTest, StoredValuesReplaceOnlyTheirOwnDefaults)
{
    Store.Apply(RegistryBatch()
                    .WriteInteger(kKey, "Seconds", 30)
                    .WriteInteger(kKey, "Loop", 7)         // any non-zero number is true
                    .WriteInteger(kKey, "Mute", 0)
                    .WriteInteger(kKey, "HideClock", -1)
                    .WriteString(kKey, "effect", "Z")      // value names match without case
                    .WriteString(kKey, "Unknown", "x"));   // values not in the table are ignored
    // The saver name is in lower case here although the key was written as "My Saver": key names,
    // like value names, match without case. Settings with no stored value must keep what Defaults
    // gave them.
    TSaverSettings settings = Defaults;
    LoadSettings(Store, "my saver", settings);

    TSaverSettings expected = Defaults;
    expected.Seconds = 30;
    expected.Loop = true;
    expected.Mute = false;
    expected.HideClock = true;
    expected.Effect = "Z";
    EXPECT_EQ(settings, expected);
}

TEST_F(SettingsTest, AValueOfTheWrongTypeFailsTheReading)
{
    // StoreAsText says which wrong type to store: text where a number is expected, or a number for
    // Effect, which expects text.
    struct Case {
        const char* Name;
        bool StoreAsText;
    };
    for (const Case& test : {Case{"Seconds", true}, Case{"DesktopStart", true}, Case{"Effect", false},
             Case{"DisableAutoupdate", true}}) {
        SCOPED_TRACE(test.Name);
        // Clears the value from the round before. Without this, the wrong "Seconds" of the first
        // round would still be there and could be reported in place of the value under test.
        Store.DeleteKey(kKey);
        if (test.StoreAsText)
            Store.WriteString(kKey, test.Name, "10");
        else
            Store.WriteInteger(kKey, test.Name, 10);
        TSaverSettings settings = Defaults;
        try {
            LoadSettings(Store, "My Saver", settings);
            // Reached only if LoadSettings did not throw. The text "10" looks like a number but
            // must not be converted to one.
            ADD_FAILURE() << "no failure";
        } catch (const SettingsTypeMismatch& error) {
            EXPECT_EQ(error.ValueName(), test.Name);
        }
    }
    // The failure is a package reading failure, handled with the one package error message;
    // where the value stands is told apart, in the spelling of the file.
    Store.WriteString("software\\lumivane\\my saver", "SECONDS", "t\xe9n");
    // The key still holds the wrong DisableAutoupdate from the last round, yet SECONDS is the one
    // that must be reported, as Seconds comes first in the table. The key keeps the spelling it
    // was created with, although the write above used lower case, while the new value shows its
    // own capitals. The byte 0xe9 appears as an escape.
    TSaverSettings settings = Defaults;
    try {
        LoadSettings(Store, "My Saver", settings);
        // Catches the base class on purpose, to show that a handler for PackageError also gets
        // this failure. The cast then checks that the more exact type, with its location, is still
        // there.
        ADD_FAILURE() << "no failure";
    } catch (const PackageError& error) {
        const auto* mismatch = dynamic_cast<const SettingsTypeMismatch*>(&error);
        ASSERT_NE(mismatch, nullptr);
        const std::string location = mismatch->Location();
        for (const std::string& part : {Path, "[HKEY_CURRENT_USER\\Software\\Lumivane\\My Saver]"s,
                 "\"SECONDS\"=\"t\\xe9n\""s, "a number"s})
            EXPECT_NE(location.find(part), std::string::npos) << part << " is not in:\n" << location;
    }
}

TEST_F(SettingsTest, AStoreThatCannotBeReadGivesTheDefaults)
{
    // A directory in place of the store file makes reading it fail. Loading treats that like a
    // store without values, whereas saving must throw, so that a user's choices are not lost
    // without notice. A value of the wrong type, by contrast, fails the loading.
    ASSERT_EQ(::mkdir(Path.c_str(), 0700), 0);
    TSaverSettings settings = Defaults;
    LoadSettings(Store, "My Saver", settings);
    EXPECT_EQ(settings, Defaults);
    EXPECT_THROW(SaveSettings(Store, "My Saver", UserChoices()), RegistryError);
}

TEST_F(SettingsTest, SavingWritesAllTwentyValuesInTableOrderAndLoadsBack)
{
    // These exist before the save to show two things: a subkey of the settings key survives it,
    // and an old value is replaced instead of being listed twice.
    Store.WriteString(kKey + "\\PlayList", "0", "mine.mp3");
    Store.WriteInteger(kKey, "Seconds", 1);
    SaveSettings(Store, "My Saver", UserChoices());

    // Starts from Defaults, which differ from UserChoices in every setting, so a value that was
    // not saved or not loaded shows up as a difference.
    TSaverSettings loaded = Defaults;
    LoadSettings(Store, "My Saver", loaded);
    EXPECT_EQ(loaded, UserChoices());
    EXPECT_EQ(Store.ReadString(kKey + "\\PlayList", "0"), "mine.mp3");

    // Fixes the whole file text, order included. Numbers take eight hexadecimal digits in lower
    // case, so 1000 becomes 000003e8 and 10 becomes 0000000a, and flags are stored as 0 or 1.
    EXPECT_EQ(ReadText(Path),
        "REGEDIT4\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Lumivane\\My Saver]\n"
        "\"Seconds\"=dword:000003e8\n"
        "\"Stretch\"=dword:00000003\n"
        "\"DisplayOrder\"=dword:00000001\n"
        "\"DesktopStart\"=dword:00000000\n"
        "\"Loop\"=dword:00000001\n"
        "\"Mute\"=dword:00000000\n"
        "\"ShuffleMelody\"=dword:00000001\n"
        "\"Effect\"=\"\\x01\\x02x\\x7f\\x80\"\n"
        "\"EffectSpeed\"=dword:0000000a\n"
        "\"PlayOneRandom\"=dword:00000000\n"
        "\"ExitMouseMove\"=dword:00000001\n"
        "\"ExitMouseButton\"=dword:00000000\n"
        "\"ExitKeyboard\"=dword:00000000\n"
        "\"ExitESC\"=dword:00000001\n"
        "\"UseCustomPlaylist\"=dword:00000001\n"
        "\"DisableTwoMonitors\"=dword:00000000\n"
        "\"HideClock\"=dword:00000001\n"
        "\"HideCalendar\"=dword:00000000\n"
        "\"DisableRSS\"=dword:00000001\n"
        "\"DisableAutoupdate\"=dword:00000000\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Lumivane\\My Saver\\PlayList]\n"
        "\"0\"=\"mine.mp3\"\n"
        "\n");
}

TEST_F(SettingsTest, AFirstSaveOfTheDefaultsCreatesTheKeyWithEveryValue)
{
    // Values equal to the defaults are written as well. From then on the stored ones win, even if
    // the package's defaults change later.
    SaveSettings(Store, "My Saver", Defaults);
    std::optional<RegistryKeySnapshot> key = Store.OpenKey(kKey);
    ASSERT_TRUE(key.has_value());
    ASSERT_EQ(key->Values().size(), 20u);
    for (const SettingDescriptor& row : SaverSettingsTable())
        EXPECT_TRUE(key->ValueExists(std::string(row.Name))) << row.Name;
    // Starts from an empty struct and not from Defaults, so the non-initial values can only have
    // come from the store.
    TSaverSettings loaded;
    LoadSettings(Store, "My Saver", loaded);
    EXPECT_EQ(loaded, Defaults);
}

TEST_F(SettingsTest, ABackslashInTheSaverNameGoesOneKeyDeeper)
{
    // The name goes into the key path as it is, so its backslash separates two keys: "Vendor" with
    // "Saver" below it. Saving and loading must build the same path, which the last comparison
    // shows.
    SaveSettings(Store, "Vendor\\Saver", UserChoices());
    EXPECT_EQ(Store.SubKeyNames("Software\\Lumivane"), std::vector<std::string>{"Vendor"});
    EXPECT_EQ(Store.SubKeyNames("Software\\Lumivane\\Vendor"), std::vector<std::string>{"Saver"});
    EXPECT_NE(ReadText(Path).find("[HKEY_CURRENT_USER\\Software\\Lumivane\\Vendor\\Saver]\n"), std::string::npos);
    EXPECT_EQ(SaverSettingsKey("Vendor\\Saver"), "Software\\Lumivane\\Vendor\\Saver");

    TSaverSettings loaded = Defaults;
    LoadSettings(Store, "Vendor\\Saver", loaded);
    EXPECT_EQ(loaded, UserChoices());
}

TEST_F(SettingsTest, PresentationRunsEndOnEscOnlyAndStoreNothingOfIt)
{
    // Stores the exact opposite of what a presentation needs, so each of the four checks below
    // depends on the forced change.
    Store.Apply(RegistryBatch()
                    .WriteInteger(kKey, "ExitMouseMove", 1)
                    .WriteInteger(kKey, "ExitMouseButton", 1)
                    .WriteInteger(kKey, "ExitKeyboard", 1)
                    .WriteInteger(kKey, "ExitESC", 0));
    const std::string before = ReadText(Path);
    TSaverSettings settings = Defaults;
    LoadSettings(Store, "My Saver", settings);
    // Must come after LoadSettings, which would otherwise put the stored exit conditions back. It
    // changes just the struct in memory, so the file must read the same as before.
    ForcePresentationExitConditions(settings);
    EXPECT_FALSE(settings.ExitMouseMove);
    EXPECT_FALSE(settings.ExitMouseButton);
    EXPECT_FALSE(settings.ExitKeyboard);
    EXPECT_TRUE(settings.ExitESC);
    EXPECT_EQ(settings.Seconds, Defaults.Seconds);
    EXPECT_EQ(ReadText(Path), before);
}

// ---- The coding of "Stretch" --------------------------------------------------------

TEST(StretchCoding, DecodesEveryStoredValue)
{
    // An empty optional means that the stored number says nothing about that choice. Just two
    // sizes carry a position, and they take two numbers each, centre first: 2 and 3 for None, 4
    // and 5 for ShrinkOnly.
    struct Row {
        std::int32_t Stored;
        std::optional<SizeChoice> Size;
        std::optional<PositionChoice> Position;
    };
    const Row rows[]{
        {0, SizeChoice::Fit, std::nullopt},
        {1, SizeChoice::Stretch, std::nullopt},
        {2, SizeChoice::None, PositionChoice::Centre},
        {3, SizeChoice::None, PositionChoice::Random},
        {4, SizeChoice::ShrinkOnly, PositionChoice::Centre},
        {5, SizeChoice::ShrinkOnly, PositionChoice::Random},
        {6, SizeChoice::Fill, std::nullopt},
        // Anything else selects nothing, so the dialog keeps its designed choices.
        {7, std::nullopt, std::nullopt},
        {-1, std::nullopt, std::nullopt},
        {8, std::nullopt, std::nullopt},
        {INT32_MIN, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        StretchChoices choices = DecodeStretch(row.Stored);
        EXPECT_EQ(choices.Size, row.Size) << row.Stored;
        EXPECT_EQ(choices.Position, row.Position) << row.Stored;
    }
}

TEST(StretchCoding, EncodesThePositionOnlyForSizesThatUseIt)
{
    // Here both choices are given, as a dialog would have them. Fit, Stretch and Fill must ignore
    // the position, while None and ShrinkOnly add one to their number for Random.
    struct Row {
        SizeChoice Size;
        PositionChoice Position;
        std::int32_t Stored;
    };
    const Row rows[]{
        {SizeChoice::Fit, PositionChoice::Centre, 0},
        // The dialog still shows "random" from an earlier None choice: it is not stored.
        {SizeChoice::Fit, PositionChoice::Random, 0},
        {SizeChoice::Stretch, PositionChoice::Random, 1},
        {SizeChoice::None, PositionChoice::Centre, 2},
        {SizeChoice::None, PositionChoice::Random, 3},
        {SizeChoice::ShrinkOnly, PositionChoice::Centre, 4},
        {SizeChoice::ShrinkOnly, PositionChoice::Random, 5},
        {SizeChoice::Fill, PositionChoice::Random, 6},
    };
    for (const Row& row : rows)
        EXPECT_EQ(EncodeStretch(row.Size, row.Position), row.Stored) << row.Stored;

    // Every stored value comes back unchanged through a dialog that starts at fit, centre.
    for (std::int32_t stored = 0; stored <= 6; ++stored) {
        // For example, 5 decodes to ShrinkOnly and Random and encodes to 5 again. 6 decodes to
        // Fill without a position, so Centre is filled in, and encoding ignores it and returns 6.
        StretchChoices choices = DecodeStretch(stored);
        EXPECT_EQ(EncodeStretch(choices.Size.value_or(SizeChoice::Fit),
                      choices.Position.value_or(PositionChoice::Centre)),
            stored);
    }
}

}  // namespace
}  // namespace lumivane
