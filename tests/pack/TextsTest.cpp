#include "pack/Inspect.h"
#include "pack/Manifest.h"

#include "PackTestSupport.h"
#include "package/PackageReader.h"

#include "trans/EffectCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sstream>

namespace lumivane::pack {
namespace {

using testing::ScratchHome;

// What an author types (curly quotes, the euro sign, an ellipsis) is stored in the engine's
// code page, one byte a character, and comes back out of inspect as typed.
TEST(PackageTexts, CaptionsAreStoredInWindows1252AndListedAsTyped)
{
    ScratchHome scratch;
    testing::WriteBytesTo(scratch.File("a.png"), MakePicture(4, 4, 0xFF0000FF));
    testing::WriteText(scratch.File("m.json"),
                       "{\"texts\": {\"SaverName\": \"Caf\xC3\xA9 \xE2\x80\x9CLumi\xE2\x80\x9D\"},\n"
                       " \"items\": [{\"file\": \"a.png\", \"Caption\": \"\xE2\x80\x98" "5 \xE2\x82\xAC\xE2\x80\x99\xE2\x80\xA6\\u0007\"}]}\n");
    WritePackage(ParseManifest(scratch.File("m.json")), scratch.File("p.pkg"));
    const PackageContents contents = ReadPackage(scratch.File("p.pkg"));
    EXPECT_EQ(contents.Texts.SaverName, "Caf\xE9 \x93Lumi\x94");
    ASSERT_EQ(contents.Items.size(), 1u);
    EXPECT_EQ(contents.Items[0].Caption, "\x91" "5 \x80\x92\x85\x07");

    std::ostringstream listing;
    InspectToText(contents, listing);
    // UTF-8 for the terminal, the bell escaped rather than rung.
    EXPECT_NE(listing.str().find("Caption = \"\xE2\x80\x98" "5 \xE2\x82\xAC\xE2\x80\x99\xE2\x80\xA6\\x07\""),
              std::string::npos)
        << listing.str();
    EXPECT_NE(listing.str().find("SaverName = \"Caf\xC3\xA9 \xE2\x80\x9CLumi\xE2\x80\x9D\""), std::string::npos);
    EXPECT_EQ(InspectToJson(contents)["texts"].toObject()["SaverName"].toString(),
              QString::fromUtf8("Caf\xC3\xA9 \xE2\x80\x9CLumi\xE2\x80\x9D"));
}

// Effect lists are listed as the manifest writes them: names, and the number of a code that
// names no effect. What inspect --json lists builds the same lists again.
TEST(PackageTexts, EffectListsAreListedByTheirNames)
{
    ScratchHome scratch;
    testing::WriteBytesTo(scratch.File("a.png"), MakePicture(4, 4, 0xFF0000FF));
    testing::WriteText(scratch.File("m.json"),
                       R"({"texts": {"Effects": ["Crossfade", 23, "box out"]},
                           "items": [{"file": "a.png", "ItemEffects": [120, 1], "ItemEffectSpeed": 4},
                                     {"file": "a.png", "ItemEffects": "\u0001\u0079\u0000"}]})");
    WritePackage(ParseManifest(scratch.File("m.json")), scratch.File("p.pkg"));
    const PackageContents contents = ReadPackage(scratch.File("p.pkg"));
    const std::string name23 = FindEffect(23)->Name;
    const std::string name120 = FindEffect(120)->Name;
    const std::string name1 = FindEffect(1)->Name;

    std::ostringstream listing;
    InspectToText(contents, listing);
    EXPECT_NE(listing.str().find("  Effects = [\"Crossfade\", \"" + name23 + "\", \"Box Out\"]\n"), std::string::npos)
        << listing.str();
    EXPECT_NE(listing.str().find("ItemEffects = [\"" + name120 + "\", \"" + name1 + "\"]\n"), std::string::npos);
    EXPECT_NE(listing.str().find("ItemEffects = [\"" + name1 + "\", 121, 0]\n"), std::string::npos);

    const QJsonObject json = InspectToJson(contents);
    const QJsonArray effects = json["texts"].toObject()["Effects"].toArray();
    EXPECT_EQ(effects, (QJsonArray{"Crossfade", QString::fromStdString(name23), "Box Out"}));
    EXPECT_EQ(json["items"].toArray()[1].toObject()["ItemEffects"].toArray(),
              (QJsonArray{QString::fromStdString(name1), 121, 0}));

    QJsonObject texts;
    texts["Effects"] = effects;
    testing::WriteText(scratch.File("again.json"),
                       QJsonDocument(QJsonObject{{"texts", texts}}).toJson().toStdString());
    EXPECT_EQ(ParseManifest(scratch.File("again.json")).Texts.Effects, contents.Texts.Effects);
}

// File names are UTF-8 paths: neither limited to the texts' code page nor stored in it.
TEST(PackageTexts, FileNamesAreUtf8Paths)
{
    ScratchHome scratch;
    const Bytes picture = MakePicture(4, 4, 0xFF0000FF);
    testing::WriteBytesTo(scratch.File("caf\xC3\xA9.png"), picture);
    testing::WriteBytesTo(scratch.File("\xE6\x97\xA5\xE6\x9C\xAC.png"), picture);
    testing::WriteText(scratch.File("m.json"), "{\"items\": [{\"file\": \"caf\xC3\xA9.png\"}],"
                                               " \"logo\": {\"file\": \"\xE6\x97\xA5\xE6\x9C\xAC.png\"}}");
    const PackageDescription d = ParseManifest(scratch.File("m.json"));
    ASSERT_EQ(d.Items.size(), 1u);
    // The files are read when the package is written.
    EXPECT_EQ(testing::ReadBytesFrom(d.Items[0].DataFile), picture);
    EXPECT_EQ(d.Items[0].Fields.Type, ".PNG");
    EXPECT_EQ(testing::ReadBytesFrom(d.Logo.DataFile), picture);
    EXPECT_NO_THROW(BuildPackage(d));
}

}  // namespace
}  // namespace lumivane::pack
