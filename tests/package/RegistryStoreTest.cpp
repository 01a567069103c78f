/*
 * Checks a registry that lives in a text file from two sides: what the store's methods return, and
 * the bytes and folder entries that a write leaves behind. The fixture puts a store on user.reg in
 * a scratch folder, and the file is the state that everything shares. Tests therefore open a
 * second store on the same path, fork writers with their own store, or overwrite the file
 * directly, and expect the next call to go by what is on disk. Failures during a write are staged
 * through a hook that the store calls at named steps. The last test stands apart from the fixture
 * and checks how the environment selects the default path.
 */
#include "package/RegistryStore.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "package/PackageTestSupport.h"

namespace lumivane {
namespace {

using namespace std::string_literals;
using lumivane::testing::ReadText;
using lumivane::testing::ScratchFolder;

// Backslashes separate levels, so this names three nested keys. The hive is not part of the path;
// in the file it shows up as the prefix HKEY_CURRENT_USER.
const std::string kKey = "Software\\Lumivane\\My Saver";

// Binary mode lets CR, NUL and high bytes reach the disk unchanged, and truncation drops whatever
// an earlier case left. The stream closes on return, so the text is complete before a store reads
// it.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Built by appending: GCC 12 warns falsely about "text" + std::to_string(n).
std::string Numbered(std::string prefix, int number)
{
    // The prefix is taken by value, so it can be extended in place and calls can be nested:
    // Numbered(Numbered("P", 2) + "_", 7) gives "P2_7".
    prefix += std::to_string(number);
    return prefix;
}

// stat follows links, so a link that points at nothing counts as missing here.
bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Lists hidden names too, so a leftover temporary file shows up whatever it is called. A folder
// that cannot be opened gives an empty list, which then fails the comparison in the calling test.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir promises no order. Expected lists must therefore be written in byte order, such as
    // "user.reg" before "user.reg.lock".
    std::sort(names.begin(), names.end());
    return names;
}

class RegistryStoreTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared: Path needs Folder, and Store needs
    // Path, so these three lines must keep their order.
    ScratchFolder Folder;
    std::string Path = Folder.File("user.reg");
    RegistryStore Store{Path};
};

// ---- Values -------------------------------------------------------------------------

TEST_F(RegistryStoreTest, IntegersRoundTripThroughTheFile)
{
    // The position in this list becomes the value's name, and the two text checks below depend on
    // it: -1 is N3 and INT32_MIN is N6. Insert new numbers at the end.
    const std::vector<std::int32_t> numbers{0, 1, 10, -1, -2, 0x7fffffff, INT32_MIN, 123456789};
    for (std::size_t i = 0; i < numbers.size(); ++i)
        Store.WriteInteger(kKey, Numbered("N", int(i)), numbers[i]);
    // A store that did none of the writing can get the numbers only from the file.
    RegistryStore reopened(Path);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(reopened.ReadInteger(kKey, Numbered("N", int(i))), numbers[i]) << i;
    // Negative numbers are stored as their 32-bit two's complement pattern in eight lowercase
    // digits, so -1 becomes ffffffff and INT32_MIN becomes 80000000.
    EXPECT_NE(ReadText(Path).find("\"N3\"=dword:ffffffff\n"), std::string::npos);
    EXPECT_NE(ReadText(Path).find("\"N6\"=dword:80000000\n"), std::string::npos);
}

// Strings are bytes here, not text in some encoding: whatever goes in as a name or a value must
// come back identical, including bytes that would break a line-based format if written raw.
TEST_F(RegistryStoreTest, StringsAndNamesRoundTripByteForByte)
{
    std::string everyByte;
    for (int c = 0; c < 256; ++c)
        everyByte += static_cast<char>(c);
    // Cases with a NUL need the s suffix, because a plain literal would end at it and test only
    // "before". The lookalike case holds a backslash followed by x41 as ordinary characters; if
    // the writer did not double the backslash, it would be read back as the letter A.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Empty", ""},
        {"Quotes", "say \"hi\" \"\""},
        {"Backslashes", "C:\\Saver\\\\x41\\"},
        {"Escape lookalike", "\\x41 \\\" \\"},
        {"Line breaks", "one\ntwo\r\nthree\r"},
        {"Nul", "before\0after"s},
        {"High bytes", "caf\xe9 \x80\xff\xc3\xa9"},
        {"Every byte", everyByte},
        {"Name \"quoted\" \\ \n \xff \0 end"s, "value"},
        {"", "the key's default value"},
    };
    for (const auto& [name, value] : cases)
        Store.WriteString(kKey, name, value);

    RegistryStore reopened(Path);
    for (const auto& [name, value] : cases)
        EXPECT_EQ(reopened.ReadString(kKey, name), value) << name;
    // Names come back in the order they were written. The sizes are compared with ASSERT because
    // the loop below indexes both lists.
    std::vector<std::string> names = reopened.ValueNames(kKey);
    ASSERT_EQ(names.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(names[i], cases[i].first);

    // The file stays printable ASCII with one line per value, whatever the values hold.
    std::string text = ReadText(Path);
    // Works whether char is signed or not: a byte such as 0xe9 is either negative and fails the
    // lower bound, or 233 and fails the upper one.
    for (char c : text)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << int(static_cast<unsigned char>(c));
    // Quotes get a backslash, a NUL becomes \x00, and the value with the empty name is written as
    // @ instead of a quoted name.
    EXPECT_NE(text.find("\"Quotes\"=\"say \\\"hi\\\" \\\"\\\"\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"Nul\"=\"before\\x00after\"\n"), std::string::npos);
    EXPECT_NE(text.find("@=\"the key's default value\"\n"), std::string::npos);
}

// Pins the whole file layout, so a change in spacing, order or escaping shows up here first. Two
// escape styles are in play: value names and strings use \xNN, while key names in a header use
// %NN, since a backslash there separates levels.
TEST_F(RegistryStoreTest, TheFileOfASmallExample)
{
    Store.WriteInteger(kKey, "Seconds", 10);
    Store.WriteInteger(kKey, "Stretch", -1);
    Store.WriteString(kKey, "Effect", "AB\"C\\");
    Store.WriteString(kKey + "\\PlayList", "0", "song\x01.mp3");
    // A key without values still needs a section of its own, or it would be gone at the next read.
    Store.CreateKey(kKey + "\\Updates");
    Store.WriteString("Software\\Lumivane\\100% Fun\x7f", "Caf\xe9", "x");

    // Sections run depth first, with siblings in creation order, so both sub-keys of My Saver come
    // before the key created beside it. Software and Lumivane get no section because the paths
    // below them imply them. The percent sign is itself escaped, as %25, so that a literal one is
    // not taken for the start of an escape.
    EXPECT_EQ(ReadText(Path),
        "REGEDIT4\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Lumivane\\My Saver]\n"
        "\"Seconds\"=dword:0000000a\n"
        "\"Stretch\"=dword:ffffffff\n"
        "\"Effect\"=\"AB\\\"C\\\\\"\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Lumivane\\My Saver\\PlayList]\n"
        "\"0\"=\"song\\x01.mp3\"\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Lumivane\\My Saver\\Updates]\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Lumivane\\100%25 Fun%7f]\n"
        "\"Caf\\xe9\"=\"x\"\n"
        "\n");
    // Reading through the unescaped path shows that %25 and %7f in the header are turned back into
    // the original bytes.
    EXPECT_EQ(RegistryStore(Path).ReadString("Software\\Lumivane\\100% Fun\x7f", "Caf\xe9"), "x");
}

TEST_F(RegistryStoreTest, ValueTypesAndReplacingAValueWithTheOtherType)
{
    // Type lookups give nullopt for a value that does not exist, so a caller can tell a missing
    // value from one of the other type.
    Store.WriteInteger(kKey, "Seconds", 5);
    Store.WriteString(kKey, "Effect", "A");
    EXPECT_EQ(Store.ValueType(kKey, "Seconds"), RegistryValueType::Integer);
    EXPECT_EQ(Store.ValueType(kKey, "Effect"), RegistryValueType::String);
    EXPECT_EQ(Store.ValueType(kKey, "Missing"), std::nullopt);
    // Reading with the other type gives nothing rather than a converted value.
    EXPECT_EQ(Store.ReadString(kKey, "Seconds"), std::nullopt);
    EXPECT_EQ(Store.ReadInteger(kKey, "Effect"), std::nullopt);

    // Overwriting with another type replaces the value instead of adding a second one of the same
    // name.
    Store.WriteString(kKey, "Seconds", "ten");
    EXPECT_EQ(Store.ValueType(kKey, "Seconds"), RegistryValueType::String);
    EXPECT_EQ(Store.ReadString(kKey, "Seconds"), "ten");
    // The replaced value keeps its old place: Seconds is still listed before Effect although it
    // was written last.
    EXPECT_EQ(Store.ValueNames(kKey), (std::vector<std::string>{"Seconds", "Effect"}));
}

// ---- Keys ---------------------------------------------------------------------------

TEST_F(RegistryStoreTest, SubKeysAreListedInCreationOrderAndMatchedWithoutCase)
{
    // The first write already creates kKey as the parent of PlayList; the write to kKey itself
    // comes last and must find that key, not make another.
    Store.WriteString(kKey + "\\PlayList", "0", "a.mp3");
    Store.WriteString(kKey + "\\PlayList", "1", "b.mp3");
    Store.WriteInteger(kKey + "\\Updates", "Version", 3);
    Store.WriteInteger(kKey, "Seconds", 7);

    // Software was not created by name, only as a step on the way to deeper keys. It still counts
    // as a key, and backslashes at either end of a path make no difference.
    EXPECT_TRUE(Store.KeyExists("Software"));
    EXPECT_TRUE(Store.KeyExists("\\Software\\Lumivane\\"));
    EXPECT_TRUE(Store.KeyExists("SOFTWARE\\lumivane\\MY SAVER\\playlist"));
    EXPECT_FALSE(Store.KeyExists(kKey + "\\Other"));
    EXPECT_EQ(Store.SubKeyNames(kKey), (std::vector<std::string>{"PlayList", "Updates"}));
    EXPECT_EQ(Store.SubKeyNames("software\\lumivane"), (std::vector<std::string>{"My Saver"}));
    EXPECT_EQ(Store.ValueNames(kKey + "\\PlayList"), (std::vector<std::string>{"0", "1"}));

    // Writing through another spelling keeps the stored spelling of key and value.
    Store.WriteInteger("software\\LUMIVANE\\my saver", "SECONDS", 9);
    EXPECT_EQ(Store.ReadInteger(kKey, "Seconds"), 9);
    EXPECT_EQ(Store.ValueNames(kKey), (std::vector<std::string>{"Seconds"}));
    // Searching for the header and the value line together proves that the new number went into
    // the section with the first spelling.
    EXPECT_NE(ReadText(Path).find("[HKEY_CURRENT_USER\\Software\\Lumivane\\My Saver]\n\"Seconds\"=dword:00000009"),
        std::string::npos);

    // The result tells whether something was removed, so the same call gives false the second
    // time. The key outlives the value taken from it.
    EXPECT_TRUE(Store.DeleteValue(kKey + "\\PlayList", "0"));
    EXPECT_FALSE(Store.DeleteValue(kKey + "\\PlayList", "0"));
    EXPECT_EQ(Store.ValueNames(kKey + "\\PlayList"), (std::vector<std::string>{"1"}));
    EXPECT_TRUE(Store.KeyExists(kKey + "\\PlayList"));

    // Deleting a key takes its remaining values along, and the name is matched without case here
    // as well.
    EXPECT_TRUE(Store.DeleteKey(kKey + "\\PLAYLIST"));
    EXPECT_FALSE(Store.DeleteKey(kKey + "\\PlayList"));
    EXPECT_EQ(Store.SubKeyNames(kKey), (std::vector<std::string>{"Updates"}));
    // A path without any name stands for the root. Deleting it is refused with false, and the read
    // below shows that the contents are still there.
    EXPECT_FALSE(Store.DeleteKey("\\"));
    EXPECT_FALSE(Store.DeleteKey(""));
    EXPECT_EQ(Store.ReadInteger(kKey, "Seconds"), 9);
    // The deletion covers the whole subtree, so Updates disappears without having been named.
    EXPECT_TRUE(Store.DeleteKey(kKey));
    EXPECT_FALSE(Store.KeyExists(kKey + "\\Updates"));
    // An emptied parent still exists, as after RegDeleteKey.
    EXPECT_TRUE(Store.KeyExists("Software\\Lumivane"));
}

TEST_F(RegistryStoreTest, AnEmptyKeySurvivesAndOpeningNeverCreates)
{
    // With no file at all the store behaves as an empty one: lookups give nullopt or false, and
    // deletions report that there was nothing to remove.
    EXPECT_FALSE(Store.OpenKey(kKey).has_value());
    EXPECT_FALSE(Store.KeyExists(kKey));
    EXPECT_EQ(Store.ReadInteger(kKey, "Seconds"), std::nullopt);
    EXPECT_FALSE(Store.DeleteValue(kKey, "Seconds"));
    EXPECT_FALSE(Store.DeleteKey(kKey));
    EXPECT_FALSE(FileExists(Path)) << "reading or deleting nothing must not create the store";

    Store.CreateKey(kKey);
    // A fresh store has to find the key in the file, which shows that an empty key is saved and
    // not just remembered by the object that created it.
    std::optional<RegistryKeySnapshot> key = RegistryStore(Path).OpenKey(kKey);
    ASSERT_TRUE(key.has_value());
    EXPECT_TRUE(key->Values().empty());
    EXPECT_TRUE(key->SubKeyNames().empty());
}

TEST_F(RegistryStoreTest, ABatchIsAppliedAsOneReplacement)
{
    Store.WriteInteger(kKey, "Old", 1);
    int replacements = 0;
    // Installed after the write of Old, so that write is not counted. The lambda holds a reference
    // to a local while the fixture's Store lives longer, so no write may run once this body has
    // ended.
    Store.SetWriteStepHook([&](RegistryStore::WriteStep step) {
        if (step == RegistryStore::WriteStep::BeforeRename)
            ++replacements;
    });
    // Operations take effect in the order they were added. A is first 1 and then 3, so it ends as
    // 3, but it keeps the place before B that its first write gave it.
    Store.Apply(RegistryBatch()
                    .CreateKey(kKey + "\\Updates")
                    .WriteInteger(kKey, "A", 1)
                    .WriteString(kKey, "B", "two")
                    .DeleteValue(kKey, "Old")
                    .WriteInteger(kKey, "A", 3));
    EXPECT_EQ(replacements, 1);
    EXPECT_EQ(Store.ValueNames(kKey), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Store.ReadInteger(kKey, "A"), 3);
    EXPECT_TRUE(Store.KeyExists(kKey + "\\Updates"));

    // Writing what is already stored does not replace the file.
    Store.WriteInteger(kKey, "A", 3);
    // Creating a key that exists is also no change, so the counter stays at 1.
    Store.CreateKey(kKey);
    EXPECT_EQ(replacements, 1);
}

// ---- Hand-edited files --------------------------------------------------------------

struct GarbageCase {
    // Printed by the trace, as the cases share one loop and their line numbers would not tell them
    // apart.
    const char* Label;
    std::string Text;
    std::vector<std::pair<std::string, std::string>> Strings;  // name, value in kKey
    // Like Strings, the names are looked up in kKey, and each must be found as an integer with
    // this number.
    std::vector<std::pair<std::string, std::int32_t>> Integers;
    // Names that kKey must not hold, because their line is malformed or belongs to a section that
    // could not be read.
    std::vector<std::string> Missing;
};

// Files as a person or a damaged disk might leave them. The common rule is that a bad line costs
// only itself, while a bad section header also takes the values below it, up to the next good
// header.
std::vector<GarbageCase> GarbageCases()
{
    const std::string header = "[HKEY_CURRENT_USER\\Software\\Lumivane\\My Saver]\n";
    // Hexadecimal 0000000a is the 10 that the cases expect for Seconds.
    const std::string valid = "\"Seconds\"=dword:0000000a\n\"Effect\"=\"ABC\"\n";
    // The numbers tell right from wrong readings. After the broken section Seconds must be 10,
    // since the 5 belongs to a header that was not understood. In the duplicate case 1 comes first
    // and 10 later under another spelling, so 10 shows that the keys merged and the last value
    // won. A dword may have fewer than eight digits, as "dword:a" does, but nine are rejected
    // instead of being cut down to 32 bits.
    return {
        {"unknown line", "REGEDIT4\n\n" + header + "hello world\n" + valid, {{"Effect", "ABC"}}, {{"Seconds", 10}}, {}},
        {"comment", "REGEDIT4\n\n" + header + "; set by hand\n" + valid, {{"Effect", "ABC"}}, {{"Seconds", 10}}, {}},
        {"broken quotes", "REGEDIT4\n\n" + header + valid + "\"Mute=dword:00000001\n\"Loop\"=\"open\n",
            {{"Effect", "ABC"}}, {{"Seconds", 10}}, {"Mute", "Loop"}},
        {"bad hex", "REGEDIT4\n\n" + header + valid + "\"Mute\"=dword:00zz0001\n\"Loop\"=dword:\n",
            {{"Effect", "ABC"}}, {{"Seconds", 10}}, {"Mute", "Loop"}},
        {"too many hex digits", "REGEDIT4\n\n" + header + valid + "\"Mute\"=dword:100000000\n", {}, {{"Seconds", 10}},
            {"Mute"}},
        {"unknown escape and trailing text",
            "REGEDIT4\n\n" + header + valid + "\"Mute\"=\"a\\qb\"\n\"Loop\"=\"x\" y\n\"Bad\"=\"\\x4\"\n",
            {{"Effect", "ABC"}}, {}, {"Mute", "Loop", "Bad"}},
        {"missing bracket: its values are not taken for another key",
            "REGEDIT4\n\n" + header + valid + "[HKEY_CURRENT_USER\\Software\\Lumivane\\Other\n\"Mute\"=dword:1\n",
            {{"Effect", "ABC"}}, {{"Seconds", 10}}, {"Mute"}},
        {"empty key name in a header", "REGEDIT4\n\n" + header + valid + "[HKEY_CURRENT_USER\\\\x]\n\"Mute\"=dword:1\n",
            {}, {{"Seconds", 10}}, {"Mute"}},
        {"valid section after a broken one",
            "REGEDIT4\n\n[broken\n\"Seconds\"=dword:5\n" + header + valid, {{"Effect", "ABC"}}, {{"Seconds", 10}}, {}},
        {"value before any section", "REGEDIT4\n\"Mute\"=dword:1\n" + header + valid, {}, {{"Seconds", 10}}, {"Mute"}},
        {"huge line", "REGEDIT4\n\n" + header + std::string(2 << 20, 'x') + "\n" + valid, {{"Effect", "ABC"}},
            {{"Seconds", 10}}, {}},
        {"binary junk", "REGEDIT4\n\n" + header + "\x00\xff\xfe\x01\"\\\x80["s + "\n\x00\x00\n"s + valid,
            {{"Effect", "ABC"}}, {{"Seconds", 10}}, {}},
        {"CR LF, blanks and uppercase hex",
            "REGEDIT4\r\n\r\n  " + header.substr(0, header.size() - 1) + "  \r\n\"Seconds\" = DWORD:0000000A\r\n"
                + "\t\"Effect\"=\"ABC\"\r\n",
            {{"Effect", "ABC"}}, {{"Seconds", 10}}, {}},
        {"no file header, no final line break", header + "\"Seconds\"=dword:a", {}, {{"Seconds", 10}}, {}},
        {"a value twice keeps the last, a key twice merges",
            header + "\"Seconds\"=dword:1\n" + "[HKEY_CURRENT_USER\\software\\LUMIVANE\\my saver]\n" + valid,
            {{"Effect", "ABC"}}, {{"Seconds", 10}}, {}},
        {"empty file", "", {}, {}, {"Seconds"}},
        {"only junk", "\x01\x02\n]]]\n[\n[]\n==\n", {}, {}, {"Seconds"}},
    };
}

TEST_F(RegistryStoreTest, HandEditedFilesKeepTheirValidValuesAcrossAWrite)
{
    for (const GarbageCase& test : GarbageCases()) {
        SCOPED_TRACE(test.Label);
        // The same Store serves all the cases while the file changes underneath it, so a store
        // that held on to what it read earlier would fail from the second case on.
        WriteText(Path, test.Text);
        // The same expectations run three times: on the raw file, after a first write has
        // normalised it, and after a second write.
        auto check = [&](const RegistryStore& store) {
            for (const auto& [name, value] : test.Strings)
                EXPECT_EQ(store.ReadString(kKey, name), value) << name;
            for (const auto& [name, value] : test.Integers)
                EXPECT_EQ(store.ReadInteger(kKey, name), value) << name;
            for (const std::string& name : test.Missing)
                EXPECT_FALSE(store.ValueExists(kKey, name)) << name;
        };
        check(Store);

        // A write keeps every valid value; the lines it could not read keep meaning nothing.
        Store.WriteInteger("Software\\Lumivane\\Written", "New", 1);
        check(Store);
        EXPECT_EQ(Store.ReadInteger("Software\\Lumivane\\Written", "New"), 1);
        // Comparing with the hand-edited text would fail, since the first write may tidy the
        // layout. From here on the form has to stay put.
        std::string afterFirstWrite = ReadText(Path);

        // The written form is stable: another write changes only its own value.
        Store.WriteInteger("Software\\Lumivane\\Written", "New", 2);
        check(Store);
        std::string afterSecondWrite = ReadText(Path);
        // Puts the first number back so that the two texts can be compared whole; 14 is the length
        // of "dword:" plus eight digits. If the text is not found, replace throws and the test
        // fails.
        afterSecondWrite.replace(afterSecondWrite.find("dword:00000002"), 14, "dword:00000001");
        EXPECT_EQ(afterFirstWrite, afterSecondWrite);
    }
}

// Comments and broken lines mean nothing to the store but belong to the user, so a write must
// carry them along.
TEST_F(RegistryStoreTest, LinesThatCannotBeReadAreWrittenBackUnderTheirSection)
{
    // Three kinds of unreadable line: one before any section, one inside a good section, and a
    // header without its bracket followed by a value.
    WriteText(Path,
        "REGEDIT4\n\n"
        "; preamble note\n"
        "[HKEY_CURRENT_USER\\Software\\Lumivane\\My Saver]\n"
        "\"Seconds\"=dword:0000000a\n"
        "; my own note\n"
        "[HKEY_CURRENT_USER\\Software\\Lumivane\\Broken\n"
        "\"Mute\"=dword:00000001\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Elsewhere]\n"
        "\"Kept\"=\"yes\"\n");
    Store.WriteInteger(kKey, "Stretch", 3);
    // Kept lines follow the values of their section, so the note moves below the new Stretch. The
    // broken header and its value go to the end together; written without that header, Mute would
    // be read as a value of the section above it.
    EXPECT_EQ(ReadText(Path),
        "REGEDIT4\n"
        "\n"
        "; preamble note\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Lumivane\\My Saver]\n"
        "\"Seconds\"=dword:0000000a\n"
        "\"Stretch\"=dword:00000003\n"
        "; my own note\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Elsewhere]\n"
        "\"Kept\"=\"yes\"\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Lumivane\\Broken\n"
        "\"Mute\"=dword:00000001\n");
}

// ---- Writing safely -----------------------------------------------------------------

TEST_F(RegistryStoreTest, TwoProcessesWritingAtOnceLoseNothing)
{
    // Four writers with 40 writes each give 160 changes. If two writers read the same state and
    // then both replaced the file, one of the changes would be missing afterwards.
    constexpr int kProcesses = 4;
    constexpr int kWritesEach = 40;
    // Written before the fork, so that all the writers start from a file with something to lose.
    Store.WriteString(kKey, "Before", "kept");
    std::vector<pid_t> children;
    for (int process = 0; process < kProcesses; ++process) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child must leave through _exit: by returning it would run the fixture's
            // destructors and the remaining tests a second time. An exception is turned into exit
            // status 1, which the parent checks.
            int status = 0;
            try {
                // Each child opens a store of its own, as separate programs would, instead of
                // using the copy inherited from the parent.
                RegistryStore own(Path);
                for (int i = 0; i < kWritesEach; ++i) {
                    // Process and write number together make the name unique, from P0_0 to P3_39,
                    // so no writer overwrites another and a missing name means a lost write.
                    std::string name = Numbered(Numbered("P", process) + "_", i);
                    // Every other write is a batch into a shared sub-key, to mix both paths.
                    if (i % 2 == 0)
                        own.WriteInteger(kKey, name, process * 1000 + i);
                    else
                        own.Apply(RegistryBatch().WriteString(kKey + "\\Shared", name, name));
                }
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        // All children must be finished before the file is checked, or writes still under way
        // would look lost.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::optional<RegistryKeySnapshot> key = Store.OpenKey(kKey);
    std::optional<RegistryKeySnapshot> shared = Store.OpenKey(kKey + "\\Shared");
    ASSERT_TRUE(key && shared);
    EXPECT_EQ(key->ReadString("Before"), "kept");
    for (int process = 0; process < kProcesses; ++process) {
        for (int i = 0; i < kWritesEach; ++i) {
            std::string name = Numbered(Numbered("P", process) + "_", i);
            if (i % 2 == 0)
                EXPECT_EQ(key->ReadInteger(name), process * 1000 + i) << name;
            else
                EXPECT_EQ(shared->ReadString(name), name) << name;
        }
    }
    // Before plus the even-numbered half of the 160 writes makes 81 values; the other 80 are in
    // Shared.
    EXPECT_EQ(key->Values().size(), 1u + kProcesses * kWritesEach / 2);
    // The lock file stays after use, but no temporary file may be left.
    EXPECT_EQ(FolderEntries(Folder.Path()), (std::vector<std::string>{"user.reg", "user.reg.lock"}));
}

// The hook throws at each step before the new file takes the old one's place, standing in for
// errors such as a full disk.
TEST_F(RegistryStoreTest, AWriteThatFailsMidwayLeavesTheOldFile)
{
    Store.WriteInteger(kKey, "Seconds", 10);
    const std::string before = ReadText(Path);
    for (RegistryStore::WriteStep failing : {RegistryStore::WriteStep::TemporaryCreated,
             RegistryStore::WriteStep::TemporaryWritten, RegistryStore::WriteStep::BeforeRename}) {
        SCOPED_TRACE(static_cast<int>(failing));
        Store.SetWriteStepHook([failing](RegistryStore::WriteStep step) {
            if (step == failing)
                throw RegistryError("disk full");
        });
        // The number must differ from the stored 10, because a write that changes nothing would
        // not reach the hook.
        EXPECT_THROW(Store.WriteInteger(kKey, "Seconds", 20), RegistryError);
        EXPECT_EQ(ReadText(Path), before);
        // The temporary file is removed on the way out, whichever step failed.
        EXPECT_EQ(FolderEntries(Folder.Path()), (std::vector<std::string>{"user.reg", "user.reg.lock"}));
    }
    // With the hook gone, the same store can write again, so the three failures left it usable and
    // did not keep the lock.
    Store.SetWriteStepHook(nullptr);
    Store.WriteInteger(kKey, "Seconds", 20);
    EXPECT_EQ(Store.ReadInteger(kKey, "Seconds"), 20);
}

// Unlike a thrown error, a dying process runs no clean-up code, so the old file must survive
// without any help from the writer.
TEST_F(RegistryStoreTest, AWriterThatDiesBeforeItsRenameLeavesTheOldFileAndNoLock)
{
    Store.WriteInteger(kKey, "Seconds", 10);
    const std::string before = ReadText(Path);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RegistryStore own(Path);
        // _exit skips destructors, as a kill would. Status 0 means that the hook was reached; if
        // the write returned normally, the child would end with 1 and the parent would notice.
        own.SetWriteStepHook([](RegistryStore::WriteStep step) {
            if (step == RegistryStore::WriteStep::BeforeRename)
                ::_exit(0);
        });
        own.WriteInteger(kKey, "Seconds", 99);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadText(Path), before);
    // The three entries are the store, its lock file and the abandoned temporary file.
    EXPECT_EQ(FolderEntries(Folder.Path()).size(), 3u) << "the dead writer's temporary file is still there";

    // The lock died with the writer; the next write cleans up after it.
    Store.WriteInteger(kKey, "Stretch", 2);
    // Still 10 and not 99: the dead writer's temporary file is discarded, not picked up as a
    // finished save.
    EXPECT_EQ(Store.ReadInteger(kKey, "Seconds"), 10);
    EXPECT_EQ(Store.ReadInteger(kKey, "Stretch"), 2);
    EXPECT_EQ(FolderEntries(Folder.Path()), (std::vector<std::string>{"user.reg", "user.reg.lock"}));
}

TEST_F(RegistryStoreTest, AStoreThatCannotBeReadIsNeverReplaced)
{
    // A folder where the file should be: reading fails loudly, writing refuses.
    ASSERT_EQ(::mkdir(Path.c_str(), 0700), 0);
    // An error is needed here instead of false. If an unreadable store passed for an empty one,
    // the next write would replace it and lose its contents.
    EXPECT_THROW(Store.KeyExists(kKey), RegistryError);
    EXPECT_THROW(Store.WriteInteger(kKey, "Seconds", 1), RegistryError);
    struct stat info {};
    ASSERT_EQ(::stat(Path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(RegistryStoreTest, WritingCreatesTheFoldersAndKeepsTheFilePrivate)
{
    // None of the three folders exists yet, so the first write has to make them all.
    RegistryStore nested(Folder.File("a/b/c/user.reg"));
    nested.WriteInteger(kKey, "Seconds", 1);
    EXPECT_EQ(RegistryStore(Folder.File("a/b/c/user.reg")).ReadInteger(kKey, "Seconds"), 1);
    struct stat info {};
    ASSERT_EQ(::stat(Folder.File("a/b/c/user.reg").c_str(), &info), 0);
    // The mask drops the file type bits. A new store is readable and writable by its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A replaced file keeps the permissions its owner gave it.
    ASSERT_EQ(::chmod(Folder.File("a/b/c/user.reg").c_str(), 0644), 0);
    // Needs a new number, as writing 1 again would leave the file alone and prove nothing about
    // replacing it.
    nested.WriteInteger(kKey, "Seconds", 2);
    ASSERT_EQ(::stat(Folder.File("a/b/c/user.reg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// Renaming a new file onto a link would replace the link and leave the real file outdated, so the
// store has to find the end of the chain before it writes.
TEST_F(RegistryStoreTest, AStoreThatIsALinkStaysALinkAndItsTargetIsWritten)
{
    // A dotfiles folder elsewhere holds the real file; the store's path is a link to it,
    // relative or absolute, possibly through a second link, or dangling before the first save.
    const std::string dotfiles = Folder.File("dotfiles");
    ASSERT_EQ(::mkdir(dotfiles.c_str(), 0700), 0);
    const std::string target = dotfiles + "/user.reg";
    struct Case {
        const char* Label;
        std::vector<std::pair<std::string, std::string>> Links;  // link, what it points at
    };
    // A relative target counts from the folder that holds the link, not from the working directory
    // of the process.
    const std::vector<Case> cases{
        {"absolute", {{Path, target}}},
        {"relative", {{Path, "dotfiles/user.reg"}}},
        {"chain", {{Path, "second.reg"}, {Folder.File("second.reg"), target}}},
    };
    for (const bool dangling : {true, false}) {
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(test.Label) + (dangling ? ", dangling" : ""));
            ::unlink(target.c_str());
            // The target has just been removed, so in the dangling round the links lead to a file
            // that the save must create. In the other round it holds a value that must survive.
            if (!dangling)
                WriteText(target, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Lumivane\\My Saver]\n\"Old\"=\"kept\"\n");
            for (const auto& [link, pointsAt] : test.Links)
                ASSERT_EQ(::symlink(pointsAt.c_str(), link.c_str()), 0);

            Store.WriteInteger(kKey, "Seconds", 5);

            for (const auto& [link, pointsAt] : test.Links) {
                struct stat info {};
                // lstat describes the link itself; stat would follow it and could not show whether
                // the link was replaced.
                ASSERT_EQ(::lstat(link.c_str(), &info), 0);
                EXPECT_TRUE(S_ISLNK(info.st_mode)) << link << " was replaced";
                ::unlink(link.c_str());
            }
            // The links are gone by now, so this reads the real file by its own path.
            EXPECT_EQ(RegistryStore(target).ReadInteger(kKey, "Seconds"), 5);
            EXPECT_EQ(RegistryStore(target).ReadString(kKey, "Old"), dangling ? std::nullopt : std::optional("kept"s));
            // The lock and the temporary file live beside the real file.
            EXPECT_EQ(FolderEntries(dotfiles), (std::vector<std::string>{"user.reg", "user.reg.lock"}));
        }
    }

    // A loop of links cannot be saved through, and nothing is created.
    ASSERT_EQ(::symlink("loop.reg", Path.c_str()), 0);
    // user.reg points at loop.reg and loop.reg points back, so following the links has no end and
    // must finish in an error.
    ASSERT_EQ(::symlink("user.reg", Folder.File("loop.reg").c_str()), 0);
    EXPECT_THROW(Store.WriteInteger(kKey, "Seconds", 6), RegistryError);
    // Only the folder and the two links are listed. There is no user.reg.lock beside them, so the
    // earlier cases did not put their lock next to the link either.
    EXPECT_EQ(FolderEntries(Folder.Path()), (std::vector<std::string>{"dotfiles", "loop.reg", "user.reg"}));
}

// A rename needs write permission on the folder, not on the file it replaces. The system would
// therefore let the replacement through, and the store itself has to respect the file's mode.
TEST_F(RegistryStoreTest, AReadOnlyStoreIsNeverReplaced)
{
    Store.WriteInteger(kKey, "Seconds", 10);
    ASSERT_EQ(::chmod(Path.c_str(), 0444), 0);
    const std::string before = ReadText(Path);
    // Uses try instead of EXPECT_THROW because the message matters too: it must name the file and
    // say why it was not written.
    try {
        Store.WriteInteger(kKey, "Seconds", 20);
        ADD_FAILURE() << "a read-only store was written";
    } catch (const RegistryError& error) {
        EXPECT_NE(std::string(error.what()).find(Path), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("read-only"), std::string::npos) << error.what();
    }
    // Deletion is a change like any other and is refused in the same way.
    EXPECT_THROW(Store.DeleteKey(kKey), RegistryError);
    EXPECT_EQ(ReadText(Path), before);
    struct stat info {};
    ASSERT_EQ(::stat(Path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    EXPECT_EQ(FolderEntries(Folder.Path()), (std::vector<std::string>{"user.reg", "user.reg.lock"}));

    // Writing what is stored already needs no write, and reading is not affected.
    EXPECT_NO_THROW(Store.WriteInteger(kKey, "Seconds", 10));
    EXPECT_EQ(Store.ReadInteger(kKey, "Seconds"), 10);
}

// ---- Sizes a hand-made file can reach -----------------------------------------------

TEST_F(RegistryStoreTest, AKeyNestedThreeHundredThousandLevelsDeepIsKeptAsItIs)
{
    // 600 KB of "\a": destroying or writing such a chain by recursion overflows the stack.
    constexpr int kLevels = 300000;
    std::string deepPath;
    for (int level = 0; level < kLevels; ++level)
        deepPath += "\\a";
    // The path begins with a backslash, so it can follow the hive name directly and also serve as
    // the argument for the lookup. The number is already in the eight-digit form the writer uses,
    // so the section can be compared unchanged.
    const std::string deepSection = "[HKEY_CURRENT_USER" + deepPath + "]\n\"Deep\"=dword:00000007\n";
    WriteText(Path, "REGEDIT4\n\n" + deepSection);

    EXPECT_EQ(Store.ReadInteger(deepPath, "Deep"), 7);
    Store.WriteInteger(kKey, "Seconds", 1);
    // The levels above the deepest key get no sections. Writing one for each would make the file
    // about 90 GB, since 300,000 headers would average some 300,000 characters.
    EXPECT_EQ(ReadText(Path), "REGEDIT4\n\n" + deepSection + "\n"
        "[HKEY_CURRENT_USER\\Software\\Lumivane\\My Saver]\n\"Seconds\"=dword:00000001\n\n");
    // One call on the top level has to release the whole chain.
    EXPECT_TRUE(Store.DeleteKey("a"));
    EXPECT_FALSE(Store.KeyExists("a"));
    EXPECT_EQ(Store.ReadInteger(kKey, "Seconds"), 1);
}

TEST_F(RegistryStoreTest, ManyKeysAndValuesAreFoundByNameAndKeepTheirOrder)
{
    // Enough sub-keys and values that names are looked up through the index, not one by one.
    constexpr int kCount = 20000;
    // The text is built directly because writing the entries one at a time would replace the file
    // 40,000 times.
    std::string text = "REGEDIT4\n\n";
    for (int i = 0; i < kCount; ++i)
        text += Numbered("[HKEY_CURRENT_USER\\Software\\Many\\Key", i) + "]\n\"V\"=dword:1\n";
    text += "[HKEY_CURRENT_USER\\Software\\Values]\n";
    // The numbers stay below 10, where decimal and hexadecimal digits agree, so Name19998 holds 8.
    for (int i = 0; i < kCount; ++i)
        text += Numbered("\"Name", i) + "\"=" + Numbered("dword:", i % 10) + "\n";
    WriteText(Path, text);

    // Changes through other spellings hit the stored names, and a removal in the middle
    // leaves every name behind it reachable.
    Store.Apply(RegistryBatch()
                    .WriteInteger("SOFTWARE\\MANY\\KEY12345", "v", 2)
                    .WriteInteger("software\\values", "NAME19999", 42)
                    .DeleteKey("Software\\Many\\key100")
                    .DeleteValue("Software\\Values", "name101")
                    .WriteInteger("Software\\Many\\Key" + std::to_string(kCount), "V", 3));

    // One key was deleted and one added, so the count is 20,000 again. Key100 is gone, which moves
    // Key101 to position 100, and the new key comes last.
    std::vector<std::string> keys = Store.SubKeyNames("Software\\Many");
    ASSERT_EQ(keys.size(), std::size_t(kCount));
    EXPECT_EQ(keys[99], "Key99");
    EXPECT_EQ(keys[100], "Key101");
    EXPECT_EQ(keys.back(), Numbered("Key", kCount));
    std::optional<RegistryKeySnapshot> values = Store.OpenKey("Software\\Values");
    ASSERT_TRUE(values);
    // One value was deleted and none added, since NAME19999 changed an existing one. Position 101
    // now belongs to Name102.
    ASSERT_EQ(values->Values().size(), std::size_t(kCount - 1));
    EXPECT_EQ(values->Values()[101].Name, "Name102");
    EXPECT_EQ(values->ReadInteger("Name19999"), 42);
    EXPECT_EQ(values->ReadInteger("Name19998"), 8);
    EXPECT_FALSE(values->ValueExists("Name101"));
    EXPECT_EQ(Store.ReadInteger("Software\\Many\\Key12345", "V"), 2);
    // The neighbour still has its original 1, so the change hit exactly the key that was named.
    EXPECT_EQ(Store.ReadInteger("Software\\Many\\Key12346", "V"), 1);
    EXPECT_FALSE(Store.KeyExists("Software\\Many\\Key100"));
}

// ---- Where the store lives ----------------------------------------------------------

class EnvironmentGuard {
public:
    // Copies the current values, since the pointer from getenv may stop being valid once the
    // variable is changed. An unset variable is saved as nullopt, which keeps it apart from one
    // that is set but empty.
    explicit EnvironmentGuard(std::vector<std::string> names) : Names(std::move(names))
    {
        for (const std::string& name : Names) {
            const char* value = std::getenv(name.c_str());
            Saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // Runs even when an assertion ends the test early, so later tests in the same process see the
    // original environment.
    ~EnvironmentGuard()
    {
        for (std::size_t i = 0; i < Names.size(); ++i) {
            if (Saved[i])
                ::setenv(Names[i].c_str(), Saved[i]->c_str(), 1);
            else
                ::unsetenv(Names[i].c_str());
        }
    }

private:
    std::vector<std::string> Names;
    // Runs parallel to Names: entry i is the value that Names[i] had.
    std::vector<std::optional<std::string>> Saved;
};

TEST(RegistryStorePath, FollowsTheEnvironment)
{
    // Must come before the first change, and must list each variable changed below, or the
    // original value would be lost.
    EnvironmentGuard guard({"LUMIVANE_REGISTRY", "XDG_CONFIG_HOME", "HOME"});
    ::unsetenv("LUMIVANE_REGISTRY");
    ::setenv("HOME", "/home/someone", 1);
    ::unsetenv("XDG_CONFIG_HOME");
    // Without the other two variables the path is built from HOME and .config.
    EXPECT_EQ(RegistryStore::DefaultPath(), "/home/someone/.config/lumivane/user.reg");
    ::setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
    EXPECT_EQ(RegistryStore::DefaultPath(), "/xdg/config/lumivane/user.reg");
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    // A relative XDG_CONFIG_HOME is ignored, as the store would otherwise depend on the working
    // directory, and the path falls back to HOME.
    EXPECT_EQ(RegistryStore::DefaultPath(), "/home/someone/.config/lumivane/user.reg");
    ::setenv("LUMIVANE_REGISTRY", "/elsewhere/test.reg", 1);
    // This variable wins over the others and is taken as the complete file path, with nothing
    // appended.
    EXPECT_EQ(RegistryStore::DefaultPath(), "/elsewhere/test.reg");
}

}  // namespace
}  // namespace lumivane
