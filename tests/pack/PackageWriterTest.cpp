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

}  // namespace
}  // namespace lumivane::pack
