/*
 * Checks how a saver's entry is formatted, added to and removed from the programs list in
 * XScreenSaver's settings text. The functions take and return whole strings, so no settings file
 * is needed. Entries count from 0 and end at a literal \n, while a backslash at the end of a line
 * continues the value on the next one. An entry is found by a piece of its command, which lets
 * adding replace an earlier copy and removing find it.
 */
#include "pack/XScreenSaverPrograms.h"

#include <gtest/gtest.h>

namespace lumivane::pack {
namespace {

// The shape xscreensaver-settings writes: tabs, an entry wrapped over two lines, a disabled
// entry, a GL entry, the last entry without continuation, other resources around it.
const std::string kSettings =
    "# XScreenSaver Preferences File\n"
    "mode:\t\tone\n"
    "selected:\t2\n"
    "\n"
    "programs:\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "\t\t\t\tqix --root -solid -segments 100\t\t      \\\n"
    "\t\t\t\t  -transparent\t\t\t\t    \\n\\\n"
    "\t\t\t\txmatrix --root\t\t\t\t    \\n\n"
    "\n"
    "pointerPollTime:\t0:00:05\n";

const std::string kEntry = XScreenSaverEntry("Autumn \"Walk\"", "/home/u/.local/share/lumivane/savers/a.scr --root");
const std::string kMatch = "/home/u/.local/share/lumivane/savers/a.scr";

TEST(XScreenSaverPrograms, EntryIsOneLineWithItsNameQuoted)
{
    // Each quote inside the name becomes a space, so that it cannot end the quoted name early: two
    // spaces before Walk, one after. The entry carries no continuation backslash; adding supplies
    // one where another line follows.
    EXPECT_EQ(kEntry, "  \"Autumn  Walk \"  /home/u/.local/share/lumivane/savers/a.scr --root  \\n");
}

TEST(XScreenSaverPrograms, AddAppendsAtTheEndAndRemoveGivesBackTheSameBytes)
{
    const std::string added = AddXScreenSaverProgram(kSettings, kEntry, kMatch);
    // The new entry is last, so "selected: 2" still means the same saver.
    const std::string expected =
        "# XScreenSaver Preferences File\n"
        "mode:\t\tone\n"
        "selected:\t2\n"
        "\n"
        "programs:\t\t\t\t\t\t\t      \\\n"
        "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
        "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
        "\t\t\t\tqix --root -solid -segments 100\t\t      \\\n"
        "\t\t\t\t  -transparent\t\t\t\t    \\n\\\n"
        "\t\t\t\txmatrix --root\t\t\t\t    \\n\\\n" +
        kEntry + "\n"
        "\n"
        "pointerPollTime:\t0:00:05\n";
    // xmatrix was last and had no backslash; it gains one here, or the value would stop before the
    // new entry.
    EXPECT_EQ(added, expected);
    // Adding again replaces the entry instead of adding a second one.
    EXPECT_EQ(AddXScreenSaverProgram(added, kEntry, kMatch), expected);

    int removed = 0;
    EXPECT_EQ(RemoveXScreenSaverProgram(added, kMatch, &removed), kSettings);
    EXPECT_EQ(removed, 1);
    // Without a match the text comes back unchanged, and the count is set to 0, not left at 1.
    EXPECT_EQ(RemoveXScreenSaverProgram(kSettings, kMatch, &removed), kSettings);
    EXPECT_EQ(removed, 0);
}

TEST(XScreenSaverPrograms, RemovingAWrappedEntryTakesAllItsLinesAndMovesTheSelectionDown)
{
    // qix (entry 2, over two lines) goes; the selected entry 3 becomes entry 2.
    std::string settings = kSettings;
    settings.replace(settings.find("selected:\t2"), 11, "selected:\t3");
    int removed = 0;
    const std::string text = RemoveXScreenSaverProgram(settings, "qix --root", &removed);
    EXPECT_EQ(removed, 1);
    EXPECT_NE(text.find("selected:\t2\n"), std::string::npos);
    EXPECT_EQ(text.find("qix"), std::string::npos);
    EXPECT_EQ(text.find("-transparent"), std::string::npos);
    EXPECT_NE(text.find("superquadrics --root\t\t\t    \\n\\\n\t\t\t\txmatrix"), std::string::npos);
    // A selection before the entry removed stays.
    EXPECT_NE(RemoveXScreenSaverProgram(kSettings, "xmatrix", &removed).find("selected:\t2\n"), std::string::npos);
}

TEST(XScreenSaverPrograms, RemovingTheLastEntryEndsTheListOnThePreviousLine)
{
    // The second line of qix is now last and must lose its backslash, or the blank line after it
    // would be read as part of the value.
    const std::string text = RemoveXScreenSaverProgram(kSettings, "xmatrix");
    EXPECT_NE(text.find("\t\t\t\t  -transparent\t\t\t\t    \\n\n\npointerPollTime"), std::string::npos) << text;
}

struct ListShape {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* Name;
    std::string Before;
    std::string After;  // with the entry "  \"S\"  /s.scr --root  \n"
};

class XScreenSaverListShapes : public ::testing::TestWithParam<ListShape> {};

TEST_P(XScreenSaverListShapes, AddsTheEntryAndRemovesItAgain)
{
    const ListShape& shape = GetParam();
    const std::string entry = XScreenSaverEntry("S", "/s.scr --root");
    const std::string added = AddXScreenSaverProgram(shape.Before, entry, "/s.scr");
    EXPECT_EQ(added, shape.After);
    EXPECT_EQ(RemoveXScreenSaverProgram(added, "/s.scr").find("/s.scr"), std::string::npos);
}

// In EndsWithBlankLine the last entry already has a backslash, so the new one goes before the
// blank line and carries a backslash too. A value on the header line gets the literal \n it
// lacked. NoListNoDefaults needs a line feed after "mode: one" before the header can start.
INSTANTIATE_TEST_SUITE_P(
    Shapes, XScreenSaverListShapes,
    ::testing::Values(
        ListShape{"EndsWithBlankLine", "programs: \\\n  maze --root \\n\\\n\n",
                  "programs: \\\n  maze --root \\n\\\n  \"S\"  /s.scr --root  \\n\\\n\n"},
        ListShape{"EmptyList", "a: 1\nprograms:\nb: 2\n", "a: 1\nprograms:\t\\\n  \"S\"  /s.scr --root  \\n\nb: 2\n"},
        ListShape{"ValueOnTheHeaderLine", "programs: maze --root\n",
                  "programs: maze --root \\n\\\n  \"S\"  /s.scr --root  \\n\n"},
        ListShape{"NoListNoDefaults", "mode: one", "mode: one\nprograms:\t\\\n  \"S\"  /s.scr --root  \\n\n"},
        ListShape{"NoFinalLineFeed", "programs: \\\n  maze --root \\n",
                  "programs: \\\n  maze --root \\n\\\n  \"S\"  /s.scr --root  \\n"}),
    [](const ::testing::TestParamInfo<ListShape>& info) { return std::string(info.param.Name); });

TEST(XScreenSaverPrograms, AFileWithoutAListStartsFromTheProgramsDefaults)
{
    const std::string defaults = "! app defaults\n*programs:\t\\\n\t\tmaze --root \\n\\\n - GL: \t\tsproingies --root \\n\n"
                                 "*other: 1\n";
    // The default list is copied under a plain programs: header without the asterisk, and neither
    // the comment nor *other comes along. Its last entry gains the backslash that joins the new
    // one to it.
    const std::string text = AddXScreenSaverProgram("mode: random\n", XScreenSaverEntry("S", "/s.scr"), "/s.scr", defaults);
    EXPECT_EQ(text, "mode: random\nprograms:\t\\\n\t\tmaze --root \\n\\\n - GL: \t\tsproingies --root \\n\\\n"
                    "  \"S\"  /s.scr  \\n\n");
}

}  // namespace
}  // namespace lumivane::pack
