/*
 * Feeds small JSON manifests to the parser and checks the stored numbers, the error texts and the
 * warnings that come back. Nearly all tests go through one helper that writes the JSON into the
 * test's scratch folder and parses it from there, so a file such as a.png that the JSON names has
 * to be written first. The warning tests pass the parsed description on to ManifestWarnings and
 * compare messages by position, which makes their order part of the check. One test parses the
 * example from the source tree and builds it.
 */
#include "pack/Manifest.h"

#include "PackTestSupport.h"

#include <gtest/gtest.h>

namespace lumivane::pack {
namespace {

using testing::ScratchHome;

// Each call overwrites the same m.json, so one scratch folder can serve several manifests in a
// row. File names in the JSON are found beside it.
PackageDescription Parse(const ScratchHome& scratch, const std::string& json)
{
    testing::WriteText(scratch.File("m.json"), json);
    return ParseManifest(scratch.File("m.json"));
}

TEST(ManifestNames, EnumerationsColoursAndEffectsByName)
{
    ScratchHome scratch;
    testing::WriteBytesTo(scratch.File("a.png"), MakePicture(4, 4, 0xFF0000FF));
    // Names come in mixed letter case, in both spellings of centre, and next to plain numbers, so
    // one manifest covers the ways a value may be written.
    const PackageDescription d = Parse(scratch, R"({
      "trailer": {"Stretch": "shrink-random", "DisplayOrder": "Shuffle", "GradientStyle": "ellipse",
                  "BackgroundImageMode": "center", "LogoPosition": "bottom-centre", "RssPosition": "top-right",
                  "BackgroundColor": "#FF8000", "BackgroundColor2": 8388608, "RssFontColor": "#0000ff"},
      "texts": {"Effects": ["Crossfade", 23, "box out", 1]},
      "items": [{"file": "a.png", "SizeMode": "fill", "LabelPosition": "centre", "LabelFontColor": "#102030",
                 "ItemEffects": [2, 3], "ItemEffectSpeed": 4, "LabelShadow": true, "LabelTransparent": false}]})");
    EXPECT_EQ(d.Trailer.Stretch, 5);
    EXPECT_EQ(d.Trailer.DisplayOrder, 2);
    EXPECT_EQ(d.Trailer.GradientStyle, 3);
    // The same word gives 2 here and 6 for LabelPosition below, so a name is looked up in the list
    // of its own field.
    EXPECT_EQ(d.Trailer.BackgroundImageMode, 2);
    EXPECT_EQ(d.Trailer.LogoPosition, 5);
    EXPECT_EQ(d.Trailer.RssPosition, 2);
    EXPECT_EQ(d.Trailer.BackgroundColor, 0x000080FF);  // red in the low byte
    // A colour given as a number is taken as it stands, without the swap of red and blue that the
    // "#RRGGBB" form gets: 8388608 stays 0x800000.
    EXPECT_EQ(d.Trailer.BackgroundColor2, 8388608);
    EXPECT_EQ(d.Trailer.RssFontColor, 0x00FF0000);
    // Effects holds one byte per effect, so four entries give size 4 whether they were names or
    // numbers. The two numeric entries must keep their values and places.
    ASSERT_EQ(d.Texts.Effects.size(), 4u);
    EXPECT_EQ(d.Texts.Effects[1], 23);
    EXPECT_EQ(d.Texts.Effects[3], 1);
    ASSERT_EQ(d.Items.size(), 1u);
    EXPECT_EQ(d.Items[0].Fields.SizeMode, 6);
    EXPECT_EQ(d.Items[0].Fields.LabelPosition, 6);
    // "#102030" has red 0x10, green 0x20 and blue 0x30; with red lowest this reads 0x302010.
    EXPECT_EQ(d.Items[0].Fields.LabelFontColor, 0x00302010);
    EXPECT_EQ(d.Items[0].Fields.ItemEffects, std::string("\x02\x03"));
    EXPECT_EQ(d.Items[0].Fields.LabelShadow, 1);
    EXPECT_EQ(d.Items[0].Fields.LabelTransparent, 0);
}

TEST(ManifestNames, WrongNamesSayWhatIsAccepted)
{
    ScratchHome scratch;
    // Each manifest has one wrong value. The expected text begins with the path to it, including
    // the index in a list, as in texts.Effects[1] for the second entry.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"trailer": {"Stretch": "zoom"}})", R"(trailer.Stretch: "zoom" is not one of "fit", "stretch")"},
        {R"({"trailer": {"BackgroundColor": "red"}})", R"(trailer.BackgroundColor: expected a colour "#RRGGBB")"},
        {R"({"trailer": {"Seconds": "ten"}})", R"(trailer.Seconds: expected a number, got the text "ten")"},
        {R"({"texts": {"Effects": ["Crossfade", "Nope"]}})", R"(texts.Effects[1]: unknown effect "Nope")"},
        {R"({"texts": {"Effects": [121]}})", "texts.Effects[0]: the number 121 is not an effect"},
    };
    for (const auto& [json, message] : cases) {
        // Reaching ADD_FAILURE means the manifest was accepted. It does not stop the loop, so the
        // remaining cases still run.
        try {
            Parse(scratch, json);
            ADD_FAILURE() << json;
        } catch (const PackError& error) {
            // Only a part of the message is compared, because more text may surround it, such as
            // the rest of the accepted names after "stretch".
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

// docs/manifest.md's example builds as it stands, with the files shipped beside it.
TEST(ManifestNames, TheDocumentedExampleBuilds)
{
    const PackageDescription d = ParseManifest(std::string(LUMIVANE_SOURCE_DIR) + "/docs/example/autumn.json");
    EXPECT_EQ(d.Texts.SaverName, "Autumn Walk");
    ASSERT_EQ(d.Items.size(), 3u);
    // The caption is in Windows-1252: 0x93 and 0x94 are the curly quotes, 0x96 the en dash and
    // 0x80 the euro sign.
    EXPECT_EQ(d.Items[0].Fields.Caption, "\x93Leaves\x94 \x96 5 \x80");
    EXPECT_FALSE(d.Melodies.empty());
    EXPECT_NO_THROW(BuildPackage(d));
}

}  // namespace
}  // namespace lumivane::pack

namespace lumivane::pack {
namespace {

TEST(ManifestWarnings, WhatTheEngineWillNotShowIsNamed)
{
    ScratchHome scratch;
    testing::WriteBytesTo(scratch.File("a.png"), MakePicture(4, 4, 0xFF0000FF));
    testing::WriteText(scratch.File("m.txt"), "text");
    // The effects text holds the numbers 1 and 200 (0xC8), and only the second is above 120.
    // items[0] is in order and must stay silent. m.txt gives no Type, so its type is taken from
    // the file name and put in capitals.
    const PackageDescription d = Parse(scratch, R"({
      "trailer": {"Seconds": 0},
      "texts": {"Effects": "\u0001\u00c8"},
      "items": [{"file": "a.png"}, {"file": "m.txt"}, {"file": "a.png", "Type": ".AVI", "Caption": "x"},
                {"file": "a.png", "SizeMode": 9}]})");
    const std::vector<std::string> warnings = ManifestWarnings(d);
    const char* expected[] = {"trailer.Seconds: 0 seconds", "texts.Effects: effect numbers above 120",
                              "items[1]: type \".TXT\": no picture decoder", "items[2]: a .AVI item shows no caption",
                              "items[3].SizeMode: 9 is no size mode"};
    // Stops the test on a different count, since the loop below uses the same index for both
    // lists.
    ASSERT_EQ(warnings.size(), std::size(expected));
    for (std::size_t i = 0; i < warnings.size(); ++i)
        EXPECT_NE(warnings[i].find(expected[i]), std::string::npos) << warnings[i];
    // The counterpart: one plain picture and nothing else gives no warning at all.
    EXPECT_TRUE(ManifestWarnings(Parse(scratch, R"({"items": [{"file": "a.png"}]})")).empty());
    // The newer video types play too.
    EXPECT_TRUE(ManifestWarnings(Parse(scratch, R"({"items": [{"file": "a.png", "Type": ".mp4"},
      {"file": "a.png", "Type": ".M4V"}, {"file": "a.png", "Type": ".webm"}, {"file": "a.png", "Type": ".MKV"}]})"))
                    .empty());
    EXPECT_EQ(ManifestWarnings(Parse(scratch, R"({})")).size(), 1u);
}

TEST(ManifestWarnings, BlocksStoredOtherwiseThanTheSaverReadsThemAreNamed)
{
    ScratchHome scratch;
    testing::WriteBytesTo(scratch.File("a.png"), MakePicture(4, 4, 0xFF0000FF));
    // Leaving out "compressed" means raw, as the logo shows. The preview is the odd one out: it is
    // expected raw, while the other three blocks are expected compressed.
    const PackageDescription raw = Parse(scratch, R"({"items": [{"file": "a.png"}],
      "logo": {"file": "a.png"}, "exitBanner": {"file": "a.png", "compressed": false},
      "backgroundImage": {"file": "a.png"}, "previewImage": {"file": "a.png", "compressed": true}})");
    const std::vector<std::string> warnings = ManifestWarnings(raw);
    const char* expected[] = {"logo.compressed: stored raw", "exitBanner.compressed: stored raw",
                              "backgroundImage.compressed: stored raw", "previewImage.compressed: stored compressed"};
    ASSERT_EQ(warnings.size(), std::size(expected));
    for (std::size_t i = 0; i < warnings.size(); ++i)
        EXPECT_NE(warnings[i].find(expected[i]), std::string::npos) << warnings[i];
    // The same blocks with each storage form turned round must give no warning.
    EXPECT_TRUE(ManifestWarnings(Parse(scratch, R"({"items": [{"file": "a.png"}],
      "logo": {"file": "a.png", "compressed": true}, "exitBanner": {"file": "a.png", "compressed": true},
      "backgroundImage": {"file": "a.png", "compressed": true}, "previewImage": {"file": "a.png"}})"))
                    .empty());
}

}  // namespace
}  // namespace lumivane::pack
