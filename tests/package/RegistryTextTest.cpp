/*
 * Checks the conversion between registry text and the document in memory, with no file or store
 * involved. Awkward texts are parsed, formatted and parsed again; both documents are flattened
 * into lists of lines and compared, and a second formatting must give the same text as the first.
 * Two further tests pin details that such a round trip alone could miss: which key an escaped
 * backslash names, and how many carriage returns a kept line holds.
 */
#include "package/RegistryText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumivane {
namespace {

using namespace std::string_literals;

// Everything a document holds, one line per item in document order, so two documents can
// be compared and a difference shows where it is.
void Describe(const RegistryKey& key, const std::string& path, std::vector<std::string>& out)
{
    out.push_back("key " + path);
    // Values are compared in their written form, which covers name, type and content in one line.
    for (const RegistryValue& value : key.Values())
        out.push_back("  value " + FormatValueLine(value));
    for (const std::string& line : key.KeptLines)
        out.push_back("  kept [" + line + "]");
    // Sub-keys follow their parent in stored order, so a change of order counts as a difference.
    // The separator " / " keeps a key named a\b apart from a key b inside a.
    for (const auto& sub : key.SubKeys())
        Describe(*sub, path + " / " + sub->Name(), out);
}

// Starts below the root, whose sub-keys are the hives. Preamble and orphans are listed as well, so
// lines outside any readable section cannot get lost unnoticed.
std::vector<std::string> Describe(const RegistryDocument& document)
{
    std::vector<std::string> out;
    for (const std::string& line : document.Preamble)
        out.push_back("preamble [" + line + "]");
    for (const auto& hive : document.Root.SubKeys())
        Describe(*hive, hive->Name(), out);
    for (const std::string& line : document.Orphans)
        out.push_back("orphan [" + line + "]");
    return out;
}

// Files that the reader accepts but that no writer of ours produces.
struct AwkwardFile {
    const char* Label;
    std::string Text;
};

std::vector<AwkwardFile> AwkwardFiles()
{
    const std::string hkcu = "[HKEY_CURRENT_USER\\Software\\Lumivane\\My Saver]\n";
    // The cases gather around places where reading and writing could disagree: escapes in key
    // names, runs of CR before a line break, repeated keys and values, and lines outside a good
    // section. Texts with a NUL carry the s suffix, which keeps the part after it.
    return {
        {"escaped backslash in a key name", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\a%5cb]\n\"V\"=dword:1\n"},
        {"escaped backslash in a key with sub-keys",
            "[HKEY_CURRENT_USER\\x%5C\\y]\n[HKEY_CURRENT_USER\\x%5c%5c\\%5c]\n\"V\"=\"\\\\\"\n"},
        {"other escapes in a key name", "[HKEY_CURRENT_USER\\%41%7f%25%20%5b%5d]\n\"V\"=dword:1\n"},
        {"brackets in a key name", "[HKEY_CURRENT_USER\\a]b]\n[HKEY_CURRENT_USER\\[c]\n"},
        {"CR CR LF after a kept line", "REGEDIT4\r\n\r\n" + hkcu + "junk\r\r\n\"V\"=dword:1\r\r\n"},
        {"CRs everywhere", "\r\r\r\nREGEDIT4\r\r\n; note\r\r\r\n" + hkcu + "junk\r\r\r\r\n[broken\r\r\nx\r\r\n"},
        {"a lone CR inside a line", hkcu + "a\rb\r\n\"V\"=\"x\ry\"\n"},
        {"trailing blanks and tabs on kept lines", hkcu + "junk \t \r\n  \t\n\t junk2\t\n"},
        {"header not on the first line", "\nREGEDIT4\nREGEDIT4\n" + hkcu + "\"V\"=dword:1\n"},
        {"unknown header line", "Windows Registry Editor Version 5.00\n\n" + hkcu + "\"V\"=dword:1\n"},
        {"byte order mark", "\xef\xbb\xbfREGEDIT4\n" + hkcu + "\"V\"=dword:1\n"},
        {"empty hive sections", "[HKEY_CURRENT_USER]\n[HKEY_LOCAL_MACHINE]\n[HKEY_USERS\\x]\n"},
        {"values in a hive", "[HKEY_CURRENT_USER]\n\"V\"=dword:1\n[HKEY_CURRENT_USER\\a]\n"},
        {"keys above a key given after it", "[HKEY_CURRENT_USER\\a\\b\\c]\n\"V\"=dword:1\n[HKEY_CURRENT_USER\\a]\n"},
        {"a key in two spellings",
            "[HKEY_CURRENT_USER\\Abc]\n\"V\"=dword:1\n\"v\"=dword:2\n[hkey_current_user\\aBC]\n\"W\"=\"\"\nkept\n"},
        {"values in every spelling",
            hkcu + "@=\"d\"\n\"\"=\"e\"\n\"N\" = DWORD:A\n\"S\"\t=\t\"\\x41\\X42\"\n\"H\"=\"\\xfF\"\n"},
        {"raw bytes inside quotes", hkcu + "\"\x01\x80\"=\"\x7f\xff\x00x\"\n"s},
        {"NUL and high bytes on kept lines", hkcu + "\x00junk\xff\n"s + "[bro\x00ken\n\x80\n"s},
        {"broken sections in between",
            "pre\n[broken\na\n" + hkcu + "\"V\"=dword:1\n[\n[]\n[HKEY_CURRENT_USER\\\\x]\nb\n" + hkcu + "c\n"},
        {"value lines outside any section", "\"V\"=dword:1\n@=\"x\"\n" + hkcu},
        {"no line break at the end", hkcu + "\"V\"=dword:1\r"},
        {"only a broken section", "[broken"},
        {"nothing", ""},
    };
}

// The input itself need not come back unchanged, as dword:1 is written as dword:00000001. What
// must hold is that nothing is lost by the first write and that the form is settled after it.
TEST(RegistryText, ReadingThenWritingIsAFixedPoint)
{
    for (const AwkwardFile& file : AwkwardFiles()) {
        SCOPED_TRACE(file.Label);
        const RegistryDocument read = ParseRegistryText(file.Text);
        const std::string written = FormatRegistryText(read);
        const RegistryDocument reread = ParseRegistryText(written);
        // The written file holds everything that was read, and writing it again changes nothing.
        EXPECT_EQ(Describe(reread), Describe(read));
        EXPECT_EQ(FormatRegistryText(reread), written);
    }
}

TEST(RegistryText, AnEscapedBackslashNamesOneKey)
{
    RegistryDocument document = ParseRegistryText("[HKEY_CURRENT_USER\\Software\\a%5cb]\n\"V\"=dword:1\n");
    const RegistryKey* software = document.FindKey("Software");
    ASSERT_NE(software, nullptr);
    // If %5c were decoded before the path is split, Software would hold a key a with b inside it.
    // The name has to be split first and decoded afterwards.
    ASSERT_EQ(software->SubKeys().size(), 1u);
    EXPECT_EQ(software->SubKeys()[0]->Name(), "a\\b");
    EXPECT_EQ(document.FindKey("Software\\a"), nullptr);

    // An unrelated change writes the section as it was.
    document.CreateKey("Other").SetValue(RegistryValue{"X", RegistryValueType::Integer, 1, {}});
    EXPECT_EQ(FormatRegistryText(document),
        "REGEDIT4\n\n"
        "[HKEY_CURRENT_USER\\Software\\a%5cb]\n\"V\"=dword:00000001\n\n"
        "[HKEY_CURRENT_USER\\Other]\n\"X\"=dword:00000001\n\n");
}

TEST(RegistryText, AKeptLineEndingInCarriageReturnsKeepsThemAll)
{
    // The last CR belongs to the line break and the one before it to the line, so the kept text is
    // "junk" plus one CR.
    std::string text = "[HKEY_CURRENT_USER\\x]\njunk\r\r\n";
    // Several rounds are needed to expose a drift: a writer or reader that dropped or added one CR
    // each time would move further from the start with every pass.
    for (int rewrite = 0; rewrite < 3; ++rewrite)
        text = FormatRegistryText(ParseRegistryText(text));
    const RegistryDocument document = ParseRegistryText(text);
    const RegistryKey* key = document.FindKey("x");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->KeptLines, std::vector<std::string>{"junk\r"});
}

}  // namespace
}  // namespace lumivane
