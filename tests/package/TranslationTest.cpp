/*
 * Checks how a TranslationTable is built from text made of section lines and key=value pairs, and
 * how captions are looked up in it. Only pairs under the section named in the call count, and a
 * caption without a pair comes back unchanged. The first test uses separate table objects, the
 * second the table shared by the whole process.
 */
#include "package/Translation.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(Translation, OnlyPairsOfTheNamedSectionCount)
{
    struct Case {
        const char* what;
        const char* text;
        const char* caption;
        const char* expected;
    };
    // Where expected equals the caption, the lookup must have found nothing. In the #13 case the
    // marker becomes a CR LF pair on both sides, so "Line one#13Line two" is found by a caption
    // holding a real line break.
    const Case cases[] = {
        {"plain pair", "Screen Saver\r\nClose=Schliessen", "Close", "Schliessen"},
        {"LF line breaks", "Screen Saver\nClose=Fermer\n", "Close", "Fermer"},
        {"bracketed section is another section", "[Screen Saver]\r\nClose=Fermer", "Close", "Close"},
        {"section name compared in full", "Screen Saver \r\nClose=Fermer", "Close", "Close"},
        {"section name is case-sensitive", "screen saver\r\nClose=Fermer", "Close", "Close"},
        {"pairs before any section are ignored", "Close=Fermer\r\nScreen Saver\r\nOK=Bien", "Close", "Close"},
        {"other sections are ignored", "Other\r\nClose=X\r\nScreen Saver\r\nOK=Bien", "Close", "Close"},
        {"section can return", "Screen Saver\r\nA=1\r\nOther\r\nB=2\r\nScreen Saver\r\nC=3", "C", "3"},
        {"keys are case-sensitive", "Screen Saver\r\nclose=Fermer", "Close", "Close"},
        {"first key wins", "Screen Saver\r\nClose=Eins\r\nClose=Zwei", "Close", "Eins"},
        {"value splits at the first =", "Screen Saver\r\nA=b=c", "A", "b=c"},
        {"empty value", "Screen Saver\r\nClose=", "Close", ""},
        {"#13 in key and value", "Screen Saver\r\nLine one#13Line two=Eins#13Zwei", "Line one\r\nLine two",
         "Eins\r\nZwei"},
        {"unknown caption", "Screen Saver\r\nClose=Fermer", "Open", "Open"},
    };
    for (const Case& c : cases) {
        // A fresh table for each case keeps pairs from an earlier one out of the result.
        TranslationTable table;
        table.Build(c.text, "Screen Saver");
        EXPECT_EQ(table.Translate(c.caption), c.expected) << c.what;
    }
}

TEST(Translation, ProcessTableReturnsInputUntilBuilt)
{
    // The table outlives a single test, so it is emptied before the first lookup and again at the
    // end.
    ClearTranslationTable();
    EXPECT_EQ(Translate("Close"), "Close");
    BuildTranslationTable("Screen Saver\r\nClose=Chiudi", "Screen Saver");
    EXPECT_EQ(Translate("Close"), "Chiudi");
    BuildTranslationTable("", "Screen Saver");  // replaces the table
    EXPECT_EQ(Translate("Close"), "Close");
    ClearTranslationTable();
}

}  // namespace
}  // namespace lumivane
