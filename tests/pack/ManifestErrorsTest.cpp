/*
 * Checks how mistakes in a manifest are reported: all of them in a single run, in the order of the
 * file, each with its line and the key it belongs to. The first test goes through the build
 * command and also makes sure that no file is written. The second feeds small texts to the reader
 * directly and compares its collected messages, warnings included. The third covers the form that
 * throws, which carries the same errors in one exception. Expected texts are compared as
 * beginnings, so a message may go on after them.
 */
#include "pack/Cli.h"
#include "pack/Manifest.h"

#include "PackTestSupport.h"

#include <gtest/gtest.h>
#include <sstream>

namespace lumivane::pack {
namespace {

using testing::ReadText;
using testing::ScratchHome;

// The line break at the end of a text does not produce an extra empty line, so the size of the
// result equals the number of messages. An empty text gives none.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The usual slips of a first manifest, all in one: each is reported, in the manifest's order,
// naming the manifest, the line and the key path, and nothing is written.
TEST(ManifestErrors, EveryMistakeOfAManifestInOneRunAndNothingWritten)
{
    ScratchHome scratch;
    testing::WriteBytesTo(scratch.File("a.png"), MakePicture(4, 4, 0xFF0000FF));
    const std::string manifest = scratch.File("autumn.json");
    testing::WriteText(manifest, "{\n"
                                 "  \"trailer\": {\"Seconds\": \"ten\",\n"
                                 "              \"BackgroundColor\": \"#GGHHII\"},\n"
                                 "  \"texts\": {\"Effects\": [\"Crossfade\", \"Box Outt\"]},\n"
                                 "  \"items\": [\n"
                                 "    {\"file\": \"a.png\", \"SizeMode\": \"fitt\"},\n"
                                 "    {\"file\": \"gone.png\"},\n"
                                 "    {\"file\": \"a.png\", \"Captoin\": \"x\", \"Caption\": \"smile \xF0\x9F\x98\x80\"},\n"
                                 "    {\"file\": \"also-gone.jpg\"}\n"
                                 "  ]\n"
                                 "}\n");
    const std::string before = ReadText(manifest);
    const std::string at = "lumivane-pack: " + manifest + ":";
    const std::vector<std::string> expected = {
        at + "2: trailer.Seconds: expected a number, got the text \"ten\"",
        at + "3: trailer.BackgroundColor: expected a colour \"#RRGGBB\"",
        at + "4: texts.Effects[1]: unknown effect \"Box Outt\"",
        at + "6: items[0].SizeMode: \"fitt\" is not one of",
        at + "7: items[1].file: no such file: " + scratch.File("gone.png"),
        at + "8: items[2].Captoin: unknown key; did you mean \"Caption\"?",
        at + "8: items[2].Caption: character U+1F600 is not in the Windows-1252 code page",
        at + "9: items[3].file: no such file: " + scratch.File("also-gone.jpg"),
    };

    // The second round names the manifest itself as output, which adds one more error after the
    // eight and must leave the manifest unchanged.
    for (const std::string& output : {scratch.File("autumn.scr"), manifest}) {
        std::ostringstream out, err;
        EXPECT_EQ(RunPackCommand({"build", manifest, "-o", output}, out, err), 1);
        const std::vector<std::string> lines = Lines(err.str());
        const bool ontoManifest = output == manifest;
        // Eight errors and the summary make 9 lines, or 10 with the refusal. The check must stop
        // the test on failure, because the lines are read by index below.
        ASSERT_EQ(lines.size(), expected.size() + (ontoManifest ? 2 : 1)) << err.str();
        // rfind with position 0 looks only at the start of the line, so a result of 0 means the
        // line begins with the expected text.
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i] << "\nexpected: " << expected[i];
        EXPECT_NE(lines[3].find("did you mean \"fit\"?"), std::string::npos) << lines[3];
        EXPECT_NE(lines[2].find("did you mean \"Box Out\"?"), std::string::npos) << lines[2];
        if (ontoManifest) {
            EXPECT_NE(lines[expected.size()].find("refusing to write over"), std::string::npos);
        }
        // The flag counts as 1 when added, so the summary says 8 errors in the first round and 9
        // in the second. The refusal is counted like the others.
        EXPECT_EQ(lines.back(), "lumivane-pack: " + manifest + ": " + std::to_string(expected.size() + ontoManifest) +
                                    " errors; nothing written");
        EXPECT_TRUE(out.str().empty());
    }
    EXPECT_FALSE(testing::Exists(scratch.File("autumn.scr")));
    EXPECT_EQ(ReadText(manifest), before);
}

// What each small manifest gets told, in order.
TEST(ManifestErrors, MessagesNameLineColumnAndKey)
{
    ScratchHome scratch;
    testing::WriteBytesTo(scratch.File("a.png"), MakePicture(4, 4, 0xFF0000FF));
    // The messages are beginnings too, but their number must match exactly, so a surplus warning
    // fails the case.
    struct Case {
        const char* Json;
        std::vector<std::string> Messages;
    };
    const Case cases[] = {
        // Syntax: the line and column of the slip.
        {"{\n  \"items\": [],\n}", {"m.json:3:1: a comma before a closing bracket"}},
        {"{\"trailer\": {\"Seconds\": 5\n  \"Loop\": true}}", {"m.json:2:3: expected , or }"}},
        {"{\"texts\": {\"SaverName\": Autumn}}", {"m.json:1:25: not a JSON value"}},
        {"", {"m.json:1:1: the manifest is empty"}},
        {"[]", {"m.json:1: the manifest must be one JSON object"}},
        // A key given twice would silently lose the first value.
        {"{\"trailer\": {\"Seconds\": 5,\n  \"Seconds\": 6}, \"items\": [{\"file\": \"a.png\"}]}",
         {"m.json:2: trailer.Seconds: given twice (first on line 1)"}},
        // Wrong shapes go on to the next entry.
        {"{\"items\": [\"a.png\", {\"file\": 5}, {\"file\": \"a.png\", \"compressed\": \"yes\"}]}",
         {"m.json:1: items[0]: expected an object {\"file\": ...}, got the text \"a.png\"",
          "m.json:1: items[1].file: expected a file name in double quotes, got the number 5",
          "m.json:1: items[2].compressed: expected true or false, got the text \"yes\""}},
        // Warnings take their place among the errors; none about a part that is wrong already.
        {"{\"trailer\": {\"Seconds\": 0},\n \"items\": [{\"file\": \"a.png\", \"SizeMode\": \"huge\"}]}",
         {"m.json:1: warning: trailer.Seconds: 0 seconds", "m.json:2: items[0].SizeMode: \"huge\" is not one of"}},
        {"{\"items\": {\"file\": \"a.png\"}}", {"m.json:1: items: expected an array [...], got an object"}},
        {"{\"item\": [{\"file\": \"a.png\"}]}",
         {"m.json: warning: items: no items", "m.json:1: item: unknown key; did you mean \"items\"?"}},
        {"{\"items\": [{\"file\": \"a.png\", \"caption\": \"x\", \"LabelFontSize\": 1.5}]}",
         {"m.json:1: items[0].caption: unknown key; did you mean \"Caption\"?",
          "m.json:1: items[0].LabelFontSize: expected an integer"}},
    };
    for (const Case& c : cases) {
        testing::WriteText(scratch.File("m.json"), c.Json);
        // Only the name m.json is used for formatting below, not the full path, so the expected
        // texts do not depend on the scratch folder.
        const ManifestReading reading = ReadManifest(scratch.File("m.json"));
        std::vector<std::string> messages;
        for (const ManifestMessage& message : reading.Messages)
            messages.push_back(FormatManifestMessage("m.json", message));
        // The failure text prints all messages, since a wrong count alone would not tell which one
        // is missing or extra.
        ASSERT_EQ(messages.size(), c.Messages.size()) << c.Json << "\n" << ::testing::PrintToString(messages);
        for (std::size_t i = 0; i < messages.size(); ++i)
            EXPECT_EQ(messages[i].rfind(c.Messages[i], 0), 0u) << messages[i] << "\nexpected: " << c.Messages[i];
    }
}

// The throwing form used by the other commands lists every error, one a line.
TEST(ManifestErrors, ParseManifestThrowsEveryError)
{
    ScratchHome scratch;
    // Both files are absent from the scratch folder, so the manifest is well formed and has
    // exactly two errors.
    testing::WriteText(scratch.File("m.json"), R"({"items": [{"file": "x.png"}, {"file": "y.png"}]})");
    try {
        ParseManifest(scratch.File("m.json"));
        // Reached only if nothing was thrown; without it the test would pass although the two
        // errors went unreported.
        FAIL();
    } catch (const PackError& error) {
        EXPECT_EQ(Lines(error.what()).size(), 2u) << error.what();
    }
}

}  // namespace
}  // namespace lumivane::pack
