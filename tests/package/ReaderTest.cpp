/*
 * Checks how a package is located at the end of a file, decoded and rejected when damaged, using
 * files built in a scratch folder. Well-formed and malformed inputs come either from a hand-made
 * byte image that does not depend on the writer, or from the package writer with selected fields
 * overridden. They are then read in one go with ReadPackage or step by step with PackageReader.
 * The stepwise route has a fixed order: ReadTrailer first, then ReadNamedDataDirectory, and only
 * then lookups by name. A lookup for a missing key returns false and leaves the output alone,
 * while structural damage throws PackageError.
 */
#include "PackageTestSupport.h"

#include "common/Trace.h"
#include "pack/PackageWriter.h"
#include "package/PackageError.h"
#include "package/PackageReader.h"

#include <cstring>

namespace lumivane {
namespace {

using testing::Bytes;
using testing::ScratchFolder;

// The smallest package, put together byte by byte: twenty empty texts, an empty named
// data directory, the trailer and the signature.
Bytes SmallestPackage()
{
    // All bytes start at zero, which already encodes most of the content: bytes 0 to 39 are twenty
    // two-byte text lengths of zero, and bytes 40 to 43 are a named data count of zero. Only the
    // fields that must not be zero are patched below.
    Bytes bytes(574, 0);
    // The trailer starts after 40 bytes of texts and 4 bytes of directory count, and runs for 520
    // bytes up to the signature at 564.
    std::uint8_t* trailer = bytes.data() + 44;
    WriteInt32LE(trailer + 0, 574);   // PackageSize
    WriteInt32LE(trailer + 52, 40);   // StringBlockSize
    // The signature takes the last ten bytes, 564 to 573, without a terminating zero.
    std::memcpy(bytes.data() + 564, "KORDex.sig", 10);
    return bytes;
}

TEST(PackageReader, SmallestHandMadePackageReads)
{
    ScratchFolder folder;
    const std::string path = folder.File("smallest.scr");
    testing::WriteBytes(path, SmallestPackage());

    // The directory count sits at 40, right behind the string block. With no entries to skip, the
    // base for named data is just past those four bytes, at 44, which here is also where the
    // trailer begins.
    const PackageContents contents = ReadPackage(path);
    EXPECT_EQ(contents.PackageStart, 0);
    EXPECT_EQ(contents.Trailer.PackageSize, 574);
    EXPECT_EQ(contents.Blocks.StringBlock, 0);
    EXPECT_EQ(contents.Blocks.NamedData, 40);
    EXPECT_EQ(contents.NamedDataBase, 44);
    EXPECT_TRUE(contents.Items.empty());
    EXPECT_TRUE(contents.Melodies.empty());
    EXPECT_TRUE(contents.Masks.empty());
    EXPECT_TRUE(contents.EnterSounds.empty());
    EXPECT_TRUE(contents.Named.empty());
    EXPECT_EQ(contents.Texts.SaverName, "");
    EXPECT_EQ(contents.Trailer.BackgroundImageStoredSize, 0);
}

// The start is found backwards from the end of the file: 1574 bytes in total minus a PackageSize
// of 574 gives 1000. Block offsets are absolute file positions, so the named data moves from 40 to
// 1040.
TEST(PackageReader, PackageAfterAnEngineCountsFromPackageStart)
{
    ScratchFolder folder;
    const std::string path = folder.File("engine-and-package.scr");
    Bytes file(1000, 0x90);  // stands in for the program
    const Bytes package = SmallestPackage();
    file.insert(file.end(), package.begin(), package.end());
    testing::WriteBytes(path, file);

    PackageReader reader(path);
    reader.ReadTrailer();
    EXPECT_EQ(reader.PackageStart(), 1000);
    EXPECT_EQ(reader.Blocks().NamedData, 1040);
    EXPECT_EQ(reader.Trailer().FileLength, 1574);
}

TEST(PackageReader, StoredFileLengthIsIgnored)
{
    ScratchFolder folder;
    // The values cover zero, a negative number, a plausible but wrong length and the largest
    // 32-bit value. In each case the reader must report the real length of 574, and the block
    // offsets must not shift, so nothing may be computed from the stored field.
    for (std::int32_t stored : {0, -1, 12345, INT32_MAX}) {
        Bytes bytes = SmallestPackage();
        WriteInt32LE(bytes.data() + 44 + 4, stored);
        const std::string path = folder.File("length.scr");
        testing::WriteBytes(path, bytes);
        PackageReader reader(path);
        reader.ReadTrailer();
        EXPECT_EQ(reader.Trailer().FileLength, 574) << stored;
        EXPECT_EQ(reader.Blocks().StringBlock, 0) << stored;
        EXPECT_EQ(reader.Blocks().NamedData, 40) << stored;
    }
}

// The string block stores fields 0..14, then 16, 17, 15, 18, 19.
TEST(PackageReader, TextsFollowTheFileOrder)
{
    ScratchFolder folder;
    Bytes block;
    // Each text is written as a two-byte little-endian length followed by its bytes. The high byte
    // can be a constant 0 because the longest text here has six characters. The index counts
    // positions in the file, not fields, so position 15 ("A") must land in field 16, position 16
    // ("B") in field 17 and position 17 ("C") in field 15.
    for (int i = 0; i < 20; ++i) {
        std::string text = "text" + std::to_string(i);
        if (i == 15) text = "A";
        if (i == 16) text = "B";
        if (i == 17) text = "C";
        block.push_back(std::uint8_t(text.size()));
        block.push_back(0);
        block.insert(block.end(), text.begin(), text.end());
    }
    pack::PackageDescription description;
    // The raw block replaces the one the writer would produce, so a matching ordering mistake in
    // writer and reader cannot cancel out.
    description.StringBlockOverride = block;
    const std::string path = folder.File("texts.scr");
    pack::WritePackage(description, path);

    const TSCVarSizeInfo texts = ReadPackage(path).Texts;
    EXPECT_EQ(texts.Unused16, "A");
    EXPECT_EQ(texts.Effects, "B");
    EXPECT_EQ(texts.Translations, "C");
    EXPECT_EQ(texts.SaverName, "text0");
    EXPECT_EQ(texts.F1Url, "text10");
    EXPECT_EQ(texts.Unused14, "text14");
    EXPECT_EQ(texts.UpdateUrl, "text18");
    EXPECT_EQ(texts.RssUrls, "text19");
}

// 65535 is the largest length a two-byte prefix can hold. The text cycles through every byte
// value, including zero, CR and LF, so stopping at a terminator, translating line ends or treating
// the length as signed would all show up as a difference.
TEST(PackageReader, LongTextWithAllByteValues)
{
    ScratchFolder folder;
    pack::PackageDescription description;
    std::string about;
    for (int i = 0; i < 65535; ++i)
        about.push_back(char(i % 256));
    description.Texts.AboutText = about;
    description.Texts.RssUrls = "http://a\r\nhttp://b";
    const std::string path = folder.File("long.scr");
    pack::WritePackage(description, path);
    const TSCVarSizeInfo texts = ReadPackage(path).Texts;
    EXPECT_EQ(texts.AboutText, about);
    EXPECT_EQ(texts.RssUrls, "http://a\r\nhttp://b");
}

// Fixture with one package whose named entries cover the edge cases of key matching and value
// size. Its reader is already past the trailer and the directory, so the tests can look up keys
// straight away.
class NamedData : public ::testing::Test {
protected:
    void SetUp() override
    {
        pack::PackageDescription description;
        description.Named = {
            pack::NamedText("o:cld:marginbott", "cut"),
            pack::NamedText("fifteen-chars-k", "fifteen"),
            pack::NamedText("dup", "first"),
            pack::NamedText("dup", "second"),
            pack::NamedText("Case", "upper"),
            pack::NamedBytes("int3", {1, 2, 3}),
            pack::NamedBytes("int8", {1, 2, 3, 4, 5, 6, 7, 8}),
            pack::NamedInteger("int4", -123456),
            pack::NamedBytes("empty", {}),
        };
        // A name stored as given, shorter than 16 and without its padding.
        pack::NamedSource unpadded = pack::NamedText("raw", "unpadded");
        unpadded.PadName = false;
        description.Named.push_back(unpadded);
        m_path = m_folder.File("named.scr");
        pack::WritePackage(description, m_path);
        // The reader is held in an optional because its path is only known once the package has
        // been written. Being declared after the folder, it is also destroyed before the folder is
        // removed.
        m_reader.emplace(m_path);
        m_reader->ReadTrailer();
        m_reader->ReadNamedDataDirectory();
    }

    // Looks up a text and makes a miss visible: the return value is dropped, but a missing key
    // leaves the preset "untouched" in place, whereas an entry of zero bytes yields an empty
    // string.
    std::string Text(std::string_view key)
    {
        std::string text = "untouched";
        m_reader->ReadNamedString(text, key);
        return text;
    }

    ScratchFolder m_folder;
    std::string m_path;
    std::optional<PackageReader> m_reader;
};

// The key passed in is brought to sixteen characters before it is compared with the stored name,
// by adding spaces or cutting the end. For example, the 18-character "o:cld:marginbottom" loses
// its final "om" and then equals the stored name. "raw" is padded as well, but its stored name was
// not, so the two differ. Padding also keeps "int" from matching "int4" as a prefix.
TEST_F(NamedData, KeysArePaddedOrCutToSixteenCharacters)
{
    EXPECT_EQ(Text("o:cld:marginbott"), "cut");    // exactly 16, stored without padding
    EXPECT_EQ(Text("o:cld:marginbottom"), "cut");  // longer keys match by their first 16
    EXPECT_EQ(Text("fifteen-chars-k"), "fifteen"); // 15 characters, stored with one space
    EXPECT_EQ(Text("fifteen-chars-k "), "fifteen");
    EXPECT_EQ(Text("dup"), "first");               // first in directory order wins
    EXPECT_EQ(Text("Case"), "upper");
    EXPECT_EQ(Text("case"), "untouched");          // case-sensitive
    EXPECT_EQ(Text("raw"), "untouched");           // an unpadded short name never matches
    EXPECT_EQ(Text("empty"), "");
    EXPECT_TRUE(m_reader->NamedDataExists("int4"));
    EXPECT_FALSE(m_reader->NamedDataExists("int"));
    EXPECT_FALSE(m_reader->NamedDataExists(""));
}

// Holds the captured trace messages in a function-local static, so that the sink lambda can reach
// them without capturing anything. The list outlives a single test and has to be cleared before
// use.
std::vector<std::string>& TraceLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Separates two kinds of failure. An entry of the wrong size returns false, sets the value to 0
// and traces one message; a missing key returns false, keeps the caller's value and traces
// nothing.
TEST_F(NamedData, IntegersMustBeFourBytes)
{
    SetTraceSink([](std::string_view text) { TraceLines().emplace_back(text); });
    TraceLines().clear();

    std::int32_t value = 77;
    EXPECT_TRUE(m_reader->ReadNamedInteger(value, "int4"));
    EXPECT_EQ(value, -123456);

    for (const char* key : {"int3", "int8"}) {
        // Reset on every pass, since the previous key has left 0 behind and the check for zeroing
        // would otherwise pass without proving anything.
        value = 77;
        EXPECT_FALSE(m_reader->ReadNamedInteger(value, key)) << key;
        EXPECT_EQ(value, 0) << key;
    }
    value = 77;
    EXPECT_FALSE(m_reader->ReadNamedInteger(value, "missing"));
    EXPECT_EQ(value, 77);

    // The sink is replaced before the comparison, so messages from later tests no longer end up in
    // this list. The expected list has exactly two lines, which also proves that neither the good
    // read nor the missing key was traced.
    SetTraceSink(nullptr);
    EXPECT_EQ(TraceLines(), (std::vector<std::string>{"Corrupted data while reading int3",
                                                      "Corrupted data while reading int8"}));
}

TEST_F(NamedData, StreamHoldsExactlyTheEntryAtPositionZero)
{
    MemoryStream stream;
    // The old content is 12 bytes, longer than the 5 of "first", so a read that overwrote the
    // stream without truncating it would leave a visible tail.
    stream.Write("old contents", 12);
    ASSERT_TRUE(m_reader->ReadNamedStream(stream, "dup"));
    EXPECT_EQ(stream.Bytes(), testing::BytesOf("first"));
    EXPECT_EQ(stream.Position(), 0u);

    EXPECT_FALSE(m_reader->ReadNamedStream(stream, "missing"));
    EXPECT_EQ(stream.Bytes(), testing::BytesOf("first"));  // untouched
}

// Reading the directory must still succeed with a bad offset or size, because those calls sit
// outside the expected throws. The range is checked when the entry itself is fetched, and both the
// string and the stream route must do so.
TEST(PackageReaderNamedData, EntryBeyondTheFileIsAReadError)
{
    ScratchFolder folder;
    struct Case {
        const char* what;
        std::optional<std::int32_t> offset, size;
    };
    const Case cases[] = {
        {"offset past the end", INT32_MAX, std::nullopt},
        {"size past the end", std::nullopt, INT32_MAX},
        {"negative offset", -1000, std::nullopt},
        {"negative size", std::nullopt, -4},
    };
    for (const Case& c : cases) {
        pack::PackageDescription description;
        pack::NamedSource entry = pack::NamedInteger("key", 5);
        // An unset optional overrides nothing, so each case damages just one of the two numbers.
        entry.Offset = c.offset;
        entry.Size = c.size;
        description.Named.push_back(entry);
        const std::string path = folder.File("bad-named.scr");
        pack::WritePackage(description, path);
        PackageReader reader(path);
        reader.ReadTrailer();
        reader.ReadNamedDataDirectory();
        std::string text;
        EXPECT_THROW(reader.ReadNamedString(text, "key"), PackageError) << c.what;
        MemoryStream stream;
        EXPECT_THROW(reader.ReadNamedStream(stream, "key"), PackageError) << c.what;
    }
}

// Damaged packages: each must fail with PackageError, at once and without a large
// allocation (the allocation guard of this program aborts on one).
TEST(PackageReaderHostile, DamagedTrailersAndTablesFail)
{
    ScratchFolder folder;
    // One kind of damage applied to an otherwise valid package. The defaults let a row name only
    // what it changes.
    struct Case {
        const char* what;
        std::map<std::string, std::int64_t> overrides;
        std::optional<std::int32_t> namedCount = std::nullopt;
        std::optional<Bytes> strings = std::nullopt;
    };
    // The cases mix extreme values with near misses, since a check that only catches huge numbers
    // would let the latter through: a directory count of 3 with two entries present, or a
    // PackageSize of 529 where trailer and signature alone need 530. The two sizes of 0x40000000
    // are each valid, but their sum of 0x80000000 no longer fits a signed 32-bit integer. The last
    // row declares a text of 65535 bytes and supplies one.
    const Case cases[] = {
        {"huge item count", {{"ItemCount", INT32_MAX}}},
        {"negative item count", {{"ItemCount", -1}}},
        {"huge mask count", {{"MaskCount", 0x10000000}}},
        {"huge enter-sound count", {{"EnterSoundCount", INT32_MAX}}},
        {"huge melody count", {{"MelodyCount", INT32_MAX}}},
        {"negative melody count", {{"MelodyCount", INT32_MIN}}},
        {"item count beyond its table into the trailer", {{"ItemCount", 3}}},
        {"PackageSize larger than the file", {{"PackageSize", INT32_MAX}}},
        {"PackageSize one more than the file", {{"PackageSize", -2}}},  // patched below
        {"PackageSize negative", {{"PackageSize", -574}}},
        {"PackageSize zero", {{"PackageSize", 0}}},
        {"PackageSize smaller than the trailer", {{"PackageSize", 529}}},
        {"negative string block", {{"StringBlockSize", -40}}},
        {"negative Flash runtime", {{"FlashRuntimeSize", INT32_MIN}}},
        {"huge preview picture", {{"PreviewImageSize", INT32_MAX}}},
        {"huge item table", {{"ItemTableSize", INT32_MAX}}},
        {"blocks summing past the package", {{"LogoStoredSize", 0x40000000}, {"ExitBannerStoredSize", 0x40000000}}},
        {"huge named directory", {}, INT32_MAX},
        {"negative named directory", {}, -1},
        {"named directory one entry too many", {}, 3},
        {"text longer than the block", {}, std::nullopt, Bytes{0xFF, 0xFF, 'x'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pack::PackageDescription description;
        // Every table gets at least one real entry, so the package would have content for each
        // damaged count to contradict.
        description.Items.push_back(pack::ItemFromBytes(testing::BytesOf("item data"), ".JPG"));
        description.Masks.push_back(pack::MaskFromBytes(testing::BytesOf("mask"), 1));
        description.EnterSounds.push_back(pack::SoundFromBytes(testing::BytesOf("snd"), ".WAV"));
        description.Melodies.push_back(pack::ItemFromBytes(testing::BytesOf("tune"), ".MP3"));
        description.Named = {pack::NamedInteger("a", 1), pack::NamedInteger("b", 2)};
        description.TrailerOverrides = c.overrides;
        description.NamedCountOverride = c.namedCount;
        description.StringBlockOverride = c.strings;
        // Here -2 is a marker and not a value under test. The real length is known only after
        // building, so a probe package is built first and its size plus one replaces the marker in
        // the description, while the constant case table stays unchanged.
        if (c.overrides.count("PackageSize") && c.overrides.at("PackageSize") == -2) {
            const Bytes probe = pack::BuildPackage(description);
            description.TrailerOverrides["PackageSize"] = std::int64_t(probe.size()) + 1;
        }
        const std::string path = folder.File("hostile.scr");
        pack::WritePackage(description, path);
        EXPECT_THROW(ReadPackage(path, true), PackageError);
    }
}

// Covers files in which no package can be recognised, plus paths that cannot be read as a file at
// all.
TEST(PackageReaderHostile, FilesWithoutAPackageFail)
{
    ScratchFolder folder;
    Bytes wrongSignature = SmallestPackage();
    wrongSignature.back() = 'G';  // "KORDex.siG": compared case-sensitively
    Bytes shortSignature = SmallestPackage();
    // Dropping the last byte shifts the final ten bytes by one, so they begin with a zero and end
    // in "si".
    shortSignature.pop_back();
    Bytes lowerSignature = SmallestPackage();
    std::memcpy(lowerSignature.data() + 564, "kordex.sig", 10);
    // One byte less than the 530 that trailer and signature need together. The signature is
    // correct and ends the file exactly, so the length alone has to cause the rejection.
    Bytes tooShort(529, 0);
    std::memcpy(tooShort.data() + 519, "KORDex.sig", 10);

    const std::pair<const char*, Bytes> cases[] = {
        {"empty file", {}},
        {"bare engine", Bytes(4096, 0x90)},
        {"wrong last letter", wrongSignature},
        {"lower-case signature", lowerSignature},
        {"signature cut short", shortSignature},
        {"shorter than trailer and signature", tooShort},
    };
    for (const auto& [what, bytes] : cases) {
        const std::string path = folder.File("nopackage.scr");
        testing::WriteBytes(path, bytes);
        EXPECT_THROW(ReadPackage(path, false), PackageError) << what;
    }
    EXPECT_THROW(ReadPackage(folder.File("does-not-exist.scr")), PackageError);
    // On Linux a directory can be opened for reading and fails only when data is requested, so
    // this takes a different path to the error than the missing file above.
    EXPECT_THROW(ReadPackage(folder.Path()), PackageError);  // a directory
}

// Creating the reader on a path that does not exist must not throw by itself. Each later step has
// to refuse on its own when ReadTrailer has not run, instead of working with offsets that were
// never filled in.
TEST(PackageReaderHostile, ReadingBeforeTheTrailerIsRefused)
{
    PackageReader reader("/nonexistent");
    EXPECT_THROW(reader.ReadTexts(), PackageError);
    EXPECT_THROW(reader.ReadItemTable(), PackageError);
    EXPECT_THROW(reader.ReadNamedDataDirectory(), PackageError);
}

}  // namespace
}  // namespace lumivane
