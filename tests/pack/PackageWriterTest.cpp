#include "pack/Cli.h"
#include "pack/Manifest.h"

#include "PackTestSupport.h"
#include "package/PackageReader.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>
#include <sstream>

namespace lumivane::pack {
namespace {

using testing::ReadBytesFrom;
using testing::ScratchHome;
using testing::WriteBytesTo;

std::string Digest(const Bytes& bytes)
{
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Bytes that deflate works at: runs of a repeated phrase between stretches of noise, so
// the stream has matches, literals and several blocks.
Bytes Pattern(std::size_t size, std::uint32_t seed)
{
    Bytes bytes(size);
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        const bool noise = (i / 4096) % 3 == 0;
        bytes[i] = noise ? std::uint8_t(state >> 24) : std::uint8_t("autumn leaves fall "[i % 19] + (i / 65536) % 7);
    }
    return bytes;
}

// Every kind of block, raw and compressed, with a compressed item several times larger
// than the writer's reading chunks, overrides and unpadded names.
PackageDescription EveryBlock()
{
    PackageDescription d;
    d.Texts.SaverName = "Golden";
    d.Texts.AboutText = "Every block of a package.";
    d.Texts.Effects = "\x01\x02\x10";
    d.FlashRuntime = {Pattern(1000, 1), false};
    d.PreviewImage = {Pattern(700, 2), false};
    d.ConfigBanner = {Pattern(300, 3), false};
    d.ExitBanner = {Pattern(5000, 4), true};
    d.Logo = {Pattern(6000, 5), true};
    d.BackgroundImage = {Pattern(70000, 6), true};
    d.Items.push_back(ItemFromBytes(Pattern(12345, 7), ".JPG"));
    d.Items.push_back(ItemFromBytes(Pattern(3 * 1024 * 1024 + 17, 8), ".BMP", true));
    d.Items.push_back(ItemFromBytes({}, ".SWF"));
    d.Items.push_back(ItemFromBytes(Pattern(1, 9), ".PNG", true));
    d.Items.back().Overrides = {{"DurationSeconds", 3}, {"Offset", 5}};
    d.Masks.push_back(MaskFromBytes(Pattern(900, 10), 1, true));
    d.EnterSounds.push_back(SoundFromBytes(Pattern(800, 11), ".WAV"));
    d.Melodies.push_back(ItemFromBytes(Pattern(40000, 12), ".MP3"));
    d.Melodies.push_back(ItemFromBytes(Pattern(50000, 13), ".WAV", true));
    d.Named.push_back(NamedBytes("o:clock:face", Pattern(3000, 14)));
    d.Named.push_back(NamedInteger("o:clock:position", 2));
    d.Named.push_back(NamedText("short", "text"));
    d.Named.back().PadName = false;
    d.Named.push_back(NamedText("moved", "abc"));
    d.Named.back().Offset = 7;
    d.TrailerOverrides = {{"Seconds", 12}};
    return d;
}

// What the writer made of these descriptions before it streamed: any change to the bytes
// of a package shows here.
constexpr const char* kEveryBlockDigest = "fce7c82860581765ffd56e5ebf6ab9f5cfa49f8bf6e30d076f93b1f6df33bb53";
constexpr const char* kAutumnDigest = "dbbb9808f4244dedab51330087641cb71b1559909fa737c2b71f6187c44a8bfb";
constexpr const char* kAutumnSaverDigest = "d7bfd816ae88b1366570660d2481aa8f619acf02d28443ca536ab523d7b721eb";

TEST(PackageWriter, OutputStaysByteForByteWhatItWas)
{
    EXPECT_EQ(Digest(BuildPackage(EveryBlock(), 123456)), kEveryBlockDigest);

    ScratchHome scratch;
    std::ostringstream out, err;
    ASSERT_EQ(RunPackCommand({"build", std::string(LUMIVANE_SOURCE_DIR) + "/docs/example/autumn.json", "-o",
                              scratch.File("autumn.pkg")},
                             out, err),
              0)
        << err.str();
    EXPECT_EQ(Digest(ReadBytesFrom(scratch.File("autumn.pkg"))), kAutumnDigest);
    // After an engine: the engine's bytes, then the package with the file's length in it.
    ASSERT_EQ(RunPackCommand({"build", std::string(LUMIVANE_SOURCE_DIR) + "/docs/example/autumn.json", "-o",
                              scratch.File("autumn.scr"), "--engine", testing::MakeFakeEngine(scratch.File("engine"))},
                             out, err),
              0)
        << err.str();
    EXPECT_EQ(Digest(ReadBytesFrom(scratch.File("autumn.scr"))), kAutumnSaverDigest);
}

// Every piece of data moved into a file of its own, which the writer reads when it comes
// to it.
void MoveDataToFiles(PackageDescription& d, const ScratchHome& scratch)
{
    int n = 0;
    const auto move = [&](DataSource& source) {
        if (source.Data.empty())
            return;
        source.DataFile = scratch.File("piece-" + std::to_string(n++) + ".bin");
        WriteBytesTo(source.DataFile, source.Data);
        source.Data.clear();
    };
    for (BlockSource* block : {&d.FlashRuntime, &d.PreviewImage, &d.ConfigBanner, &d.ExitBanner, &d.Logo,
                               &d.BackgroundImage})
        move(*block);
    for (auto* table : {&d.Items, &d.Melodies})
        for (ItemSource& item : *table)
            move(item);
    move(d.Masks[0]);
    move(d.EnterSounds[0]);
    for (NamedSource& named : d.Named)
        move(named);
}

TEST(PackageWriter, DataReadFromFilesGivesTheSameBytesAndTellsTheProgress)
{
    ScratchHome scratch;
    PackageDescription d = EveryBlock();
    MoveDataToFiles(d, scratch);
    std::vector<std::string> names;
    WritePackage(d, scratch.File("out.pkg"), {},
                 [&](std::size_t done, std::size_t total, const std::string& name) {
                     EXPECT_EQ(done, names.size());
                     EXPECT_EQ(total, 17u);
                     names.push_back(name);
                 });
    EXPECT_EQ(ReadBytesFrom(scratch.File("out.pkg")), BuildPackage(EveryBlock()));
    ASSERT_EQ(names.size(), 17u);
    EXPECT_EQ(names.front(), "piece-0.bin");
    EXPECT_EQ(names.back(), "piece-16.bin");  // items[2] has no bytes and is not counted
}

// A build that fails part of the way, with pieces prepared ahead on other threads: the
// error names the piece and the file, the old saver stays and no temporary file is left.
TEST(PackageWriter, AFailureMidwayLeavesTheOldFileAndNothingElse)
{
    struct Case {
        const char* Name;
        bool Compressed;
        bool Made;
    };
    for (const Case& c : {Case{"raw file", false, false}, Case{"compressed file", true, false},
                          Case{"made data", false, true}}) {
        SCOPED_TRACE(c.Name);
        ScratchHome scratch;
        const std::string engine = testing::MakeFakeEngine(scratch.File("engine"));
        WriteBytesTo(scratch.File("saver.scr"), {'o', 'l', 'd'});
        PackageDescription d;
        for (int i = 0; i < 6; ++i) {
            d.Items.push_back(ItemFromBytes(Pattern(300000, std::uint32_t(i)), ".BMP", true));
            if (i == 2) {
                d.Items.back().Data.clear();
                d.Items.back().Compressed = c.Compressed;
                if (c.Made)
                    d.Items.back().MakeData = []() -> Bytes { throw PackError("picture.tif: cannot be converted"); };
                else
                    d.Items.back().DataFile = scratch.File("gone.jpg");
            }
        }
        try {
            WritePackage(d, scratch.File("saver.scr"), engine);
            ADD_FAILURE() << "no error";
        } catch (const PackError& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find(c.Made ? "picture.tif" : "items[2]: cannot read file " + scratch.File("gone.jpg")),
                      std::string::npos)
                << text;
        }
        EXPECT_EQ(ReadBytesFrom(scratch.File("saver.scr")), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(std::system(("test -z \"$(ls -A '" + scratch.Path() + "' | grep '^\\.')\"").c_str()), 0);
    }
}

}  // namespace
}  // namespace lumivane::pack
