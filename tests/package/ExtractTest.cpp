#include "PackageTestSupport.h"

#include "pack/PackageWriter.h"
#include "package/Extract.h"
#include "package/PackageFile.h"
#include "package/PackageReader.h"
#include "package/TempFolder.h"

#include <malloc.h>
#include <sys/stat.h>

namespace lumivane {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::ScratchFolder;

Bytes Pattern(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// A file holding "HEAD" + a zlib stream of "0123456789" + raw "abcdefghij" + "TAIL".
class Blocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_compressed = pack::Deflate(BytesOf("0123456789"));
        Bytes file = BytesOf("HEAD");
        file.insert(file.end(), m_compressed.begin(), m_compressed.end());
        m_rawPosition = std::int64_t(file.size());
        const Bytes raw = BytesOf("abcdefghijTAIL");
        file.insert(file.end(), raw.begin(), raw.end());
        m_path = m_folder.File("blocks.bin");
        testing::WriteBytes(m_path, file);
        m_fileSize = std::int64_t(file.size());
    }

    Bytes ToStream(bool compressed, std::int64_t size, std::int64_t stored, std::int64_t position)
    {
        MemoryStream stream;
        ExtractBlockToStream(stream, m_path, compressed, size, stored, position);
        EXPECT_EQ(stream.Position(), 0u);
        return stream.Bytes();
    }

    ScratchFolder m_folder;
    std::string m_path;
    Bytes m_compressed;
    std::int64_t m_rawPosition = 0;
    std::int64_t m_fileSize = 0;
};

TEST_F(Blocks, RawAndCompressed)
{
    const auto stored = std::int64_t(m_compressed.size());
    EXPECT_EQ(ToStream(false, 10, 0, m_rawPosition), BytesOf("abcdefghij"));
    EXPECT_EQ(ToStream(true, 10, stored, 4), BytesOf("0123456789"));
    // Short inflation: the stream holds 10 bytes but only 4 are wanted.
    EXPECT_EQ(ToStream(true, 4, stored, 4), BytesOf("0123"));
    // Long inflation: more wanted than the stream holds gives what it holds.
    EXPECT_EQ(ToStream(true, 1000, stored, 4), BytesOf("0123456789"));
    // Size 0 of a raw block means the length of the whole file.
    EXPECT_EQ(ToStream(false, 0, 0, 0).size(), std::size_t(m_fileSize));
    EXPECT_EQ(ToStream(false, 0, 0, m_rawPosition), BytesOf("abcdefghijTAIL"));
}

// A stored block mapped in place gives exactly its bytes at any position, also one that
// is not on a page boundary; a range that leaves the file maps nothing (the caller reads).
TEST_F(Blocks, StoredBlocksMapInPlace)
{
    struct Case {
        std::int64_t Position;
        std::int64_t Size;
        bool Mapped;
    };
    const Case cases[] = {{m_rawPosition, 10, true}, {0, 4, true}, {m_rawPosition, 14, true},
                          {m_rawPosition, 15, false}, {-1, 4, false}, {m_fileSize, 1, false}, {0, 0, false}};
    const Bytes file = ToStream(false, 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Position << " + " << c.Size);
        const MappedBlock block(m_path, c.Position, c.Size);
        ASSERT_EQ(block.IsMapped(), c.Mapped);
        if (c.Mapped)
            EXPECT_EQ(Bytes(block.Bytes().begin(), block.Bytes().end()),
                      Bytes(file.begin() + c.Position, file.begin() + c.Position + c.Size));
        else
            EXPECT_TRUE(block.Bytes().empty());
    }
    EXPECT_FALSE(MappedBlock(m_folder.File("missing.bin"), 0, 4).IsMapped());
}

TEST_F(Blocks, ErrorsAreSwallowed)
{
    const auto stored = std::int64_t(m_compressed.size());
    // A range past the end of the file gives what the file holds, nothing beyond it.
    EXPECT_EQ(ToStream(false, 100, 0, m_rawPosition), BytesOf("abcdefghijTAIL"));
    EXPECT_TRUE(ToStream(false, 10, 0, m_fileSize).empty());
    EXPECT_TRUE(ToStream(false, 10, 0, -5).empty());
    EXPECT_TRUE(ToStream(false, -10, 0, 0).empty());
    // A compressed block whose stored size reaches past the end reads nothing, even when
    // the sizes are as large as a record can hold.
    EXPECT_TRUE(ToStream(true, INT32_MAX, INT32_MAX, 4).empty());
    EXPECT_TRUE(ToStream(true, 10, stored, m_fileSize).empty());
    EXPECT_TRUE(ToStream(true, 10, 0, 4).empty());
    // Not zlib data at all, and a stream cut in the middle.
    EXPECT_TRUE(ToStream(true, 10, 10, m_rawPosition).empty());
    EXPECT_LE(ToStream(true, 10, stored - 4, 4).size(), 10u);
    // A missing source file.
    MemoryStream stream;
    ExtractBlockToStream(stream, m_folder.File("missing"), false, 10, 0, 0);
    EXPECT_EQ(stream.Size(), 0u);
}

TEST_F(Blocks, AppendsAtThePositionAndPointsAtTheNewBytes)
{
    MemoryStream stream;
    stream.Write("old", 3);
    ExtractBlockToStream(stream, m_path, false, 10, 0, m_rawPosition);
    EXPECT_EQ(stream.Bytes(), BytesOf("oldabcdefghij"));
    EXPECT_EQ(stream.Position(), 3u);

    stream.SetPosition(stream.Size());
    ExtractBlockToStream(stream, m_path, true, 10, std::int64_t(m_compressed.size()), 4);
    EXPECT_EQ(stream.Bytes(), BytesOf("oldabcdefghij0123456789"));
    EXPECT_EQ(stream.Position(), 13u);

    char buffer[10];
    ASSERT_EQ(stream.Read(buffer, 10), 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
}

TEST_F(Blocks, ToFileRawAndCompressed)
{
    const std::string target = m_folder.File("out.bin");
    ExtractBlockToFile(m_path, target, false, 10, 0, m_rawPosition);
    EXPECT_EQ(testing::ReadBytes(target), BytesOf("abcdefghij"));
    ExtractBlockToFile(m_path, target, true, 10, std::int64_t(m_compressed.size()), 4);
    EXPECT_EQ(testing::ReadBytes(target), BytesOf("0123456789"));  // replaced, not appended
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A compressed block that cannot be read leaves no file; a target that cannot be
    // created is swallowed.
    const std::string missing = m_folder.File("never.bin");
    ExtractBlockToFile(m_path, missing, true, 10, INT32_MAX, 4);
    EXPECT_NE(::access(missing.c_str(), F_OK), 0);
    ExtractBlockToFile(m_path, m_folder.File("no/such/folder/x.bin"), false, 10, 0, 0);
}

// Raw copies go through chunks of 512 KiB; a block spanning several chunks and ending in
// a partial one must arrive whole.
TEST(BlockExtraction, LargeRawBlockInChunks)
{
    ScratchFolder folder;
    const Bytes data = Pattern(std::size_t(kExtractChunkSize) * 2 + 12345);
    Bytes file = BytesOf("xyz");
    file.insert(file.end(), data.begin(), data.end());
    const std::string source = folder.File("large.bin");
    testing::WriteBytes(source, file);

    const std::string target = folder.File("large.out");
    ExtractBlockToFile(source, target, false, std::int64_t(data.size()), 0, 3);
    EXPECT_EQ(testing::ReadBytes(target), data);

    MemoryStream stream;
    ExtractBlockToStream(stream, source, false, std::int64_t(data.size()), 0, 3);
    EXPECT_EQ(stream.Bytes(), data);

    const Bytes packed = pack::Deflate(data);
    testing::WriteBytes(source, packed);
    stream.Clear();
    ExtractBlockToStream(stream, source, true, std::int64_t(data.size()), std::int64_t(packed.size()), 0);
    EXPECT_EQ(stream.Bytes(), data);
}

// A file of one zlib block (the deflated `data`) after four bytes of something else.
class PackedBlock {
public:
    PackedBlock(const ScratchFolder& folder, const Bytes& data, const std::string& name = "packed.bin")
        : m_path(folder.File(name)), m_stored(pack::Deflate(data)), m_size(std::int64_t(data.size()))
    {
        Bytes file = BytesOf("HEAD");
        file.insert(file.end(), m_stored.begin(), m_stored.end());
        testing::WriteBytes(m_path, file);
    }
    const std::string& Path() const { return m_path; }
    std::int64_t Size() const { return m_size; }
    std::int64_t Stored() const { return std::int64_t(m_stored.size()); }
    static constexpr std::int64_t Position = 4;

private:
    std::string m_path;
    Bytes m_stored;
    std::int64_t m_size;
};

std::int64_t FileSize(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? std::int64_t(info.st_size) : -1;
}

// Between two polls of the cancellation check an extraction does at most one chunk of
// work, so that the user-interface thread, which handles its input in the check, is never
// held for long; and a compressed block goes to its file as it is inflated, never whole in
// memory first. Seen from the check: the destination grows by at most a chunk per poll.
TEST(BlockExtraction, LargeBlocksArriveChunkByChunkBetweenPolls)
{
    ScratchFolder folder;
    const Bytes data = Pattern(std::size_t(kExtractChunkSize) * 6 + 999);
    const PackedBlock packed(folder, data);
    const std::string target = folder.File("media.avi");

    struct Case {
        const char* Name;
        bool ToFile;
        bool Compressed;
    };
    for (const Case& c : {Case{"stream, compressed", false, true}, Case{"stream, raw", false, false},
                          Case{"file, compressed", true, true}, Case{"file, raw", true, false}}) {
        SCOPED_TRACE(c.Name);
        // The raw case copies the stored bytes themselves.
        const std::int64_t size = c.Compressed ? packed.Size() : packed.Stored();
        MemoryStream stream;
        std::int64_t polls = 0;
        std::int64_t lastSize = 0;
        std::int64_t largestStep = 0;
        ExtractControl control;
        control.Cancelled = [&] {
            const std::int64_t now = c.ToFile ? std::max<std::int64_t>(FileSize(target), 0) : std::int64_t(stream.Size());
            largestStep = std::max(largestStep, now - lastSize);
            lastSize = now;
            ++polls;
            return false;
        };
        const ExtractResult result =
            c.ToFile ? ExtractBlockToFile(packed.Path(), target, c.Compressed, size, packed.Stored(),
                                          PackedBlock::Position, control)
                     : ExtractBlockToStream(stream, packed.Path(), c.Compressed, size, packed.Stored(),
                                            PackedBlock::Position, control);
        EXPECT_EQ(result, ExtractResult::Done);
        const Bytes out = c.ToFile ? testing::ReadBytes(target) : stream.Bytes();
        ASSERT_EQ(std::int64_t(out.size()), size);
        if (c.Compressed) {
            EXPECT_EQ(out, data);
        }
        // The last chunk, after the last poll, counts as well.
        largestStep = std::max(largestStep, size - lastSize);
        EXPECT_LE(largestStep, kExtractChunkSize);
        EXPECT_GE(polls, size / kExtractChunkSize);
    }
}

// The check is also polled while the stored bytes produce nothing: a zlib stream of empty
// stored blocks is megabytes of input that inflate to nothing at all.
TEST(BlockExtraction, InputThatInflatesToNothingIsStillPolled)
{
    ScratchFolder folder;
    Bytes file = {0x78, 0x01};
    const std::uint8_t emptyStoredBlock[] = {0x00, 0x00, 0x00, 0xFF, 0xFF};
    while (file.size() < std::size_t(kExtractChunkSize) * 4)
        file.insert(file.end(), std::begin(emptyStoredBlock), std::end(emptyStoredBlock));
    const std::string path = folder.File("empty-blocks.bin");
    testing::WriteBytes(path, file);

    int polls = 0;
    ExtractControl control;
    control.Cancelled = [&polls] { return ++polls == 3; };
    MemoryStream stream;
    EXPECT_EQ(ExtractBlockToStream(stream, path, true, 1 << 30, std::int64_t(file.size()), 0, control),
              ExtractResult::Cancelled);
    EXPECT_EQ(polls, 3);
}

// Cancelling stops the extraction at the next chunk: no read or inflate after the check
// said so, and the destination keeps nothing of the block (the stream its former bytes, a
// file target is removed). A block whose claimed size is beyond the caller's limit is
// refused before anything is read; so is one whose head the caller refuses, after the
// head alone.
TEST(BlockExtraction, CancelledAndRefusedBlocksLeaveNothing)
{
    ScratchFolder folder;
    const PackedBlock packed(folder, Bytes(std::size_t(kExtractChunkSize) * 8, 0x5A));
    const std::string target = folder.File("work.bin");

    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "to a file" : "to a stream");
        MemoryStream stream;
        stream.Write("old", 3);
        auto extract = [&](const ExtractControl& control, std::int64_t size) {
            return toFile ? ExtractBlockToFile(packed.Path(), target, true, size, packed.Stored(),
                                               PackedBlock::Position, control)
                          : ExtractBlockToStream(stream, packed.Path(), true, size, packed.Stored(),
                                                 PackedBlock::Position, control);
        };
        auto leftNothing = [&] {
            EXPECT_EQ(stream.Bytes(), BytesOf("old"));
            EXPECT_EQ(FileSize(target), -1);
        };

        int polls = 0;
        ExtractControl stopAtThird;
        stopAtThird.Cancelled = [&polls] { return ++polls == 3; };
        EXPECT_EQ(extract(stopAtThird, packed.Size()), ExtractResult::Cancelled);
        EXPECT_EQ(polls, 3);
        leftNothing();

        int heads = 0;
        ExtractControl limited;
        limited.MaxSize = packed.Size() - 1;
        limited.Cancelled = [&polls] { return ++polls < 0; };
        limited.AcceptHead = [&heads](std::span<const std::uint8_t>) { return ++heads > 0; };
        polls = 0;
        EXPECT_EQ(extract(limited, packed.Size()), ExtractResult::Refused);
        EXPECT_EQ(polls, 0);
        EXPECT_EQ(heads, 0);
        leftNothing();

        std::size_t headSize = 0;
        ExtractControl headRefused;
        headRefused.AcceptHead = [&headSize](std::span<const std::uint8_t> head) {
            headSize = head.size();
            return false;
        };
        headRefused.Cancelled = limited.Cancelled;
        polls = 0;
        EXPECT_EQ(extract(headRefused, packed.Size()), ExtractResult::Refused);
        EXPECT_EQ(headSize, kBlockHeadSize);
        EXPECT_LE(polls, 1);
        leftNothing();

        // A head check that accepts sees the head of a block shorter than a head, whole,
        // and then the rest arrives as usual.
        stream.SetPosition(stream.Size());
        ExtractControl accepting;
        accepting.AcceptHead = [&headSize](std::span<const std::uint8_t> head) {
            headSize = head.size();
            return true;
        };
        EXPECT_EQ(extract(accepting, 1000), ExtractResult::Done);
        EXPECT_EQ(headSize, 1000u);
        if (toFile)
            EXPECT_EQ(FileSize(target), 1000);
        else
            EXPECT_EQ(stream.Size(), 1003u);
    }
}

// A block of a few hundred bytes costs a few hundred bytes of work buffers, not a fresh
// chunk-sized buffer per extraction: fuzzing spent a third of its time zero-filling them.
TEST(BlockExtraction, SmallCompressedBlocksNeedSmallBuffers)
{
    ScratchFolder folder;
    const PackedBlock packed(folder, Pattern(400));
    const auto inUse = [] {
        const struct mallinfo2 info = ::mallinfo2();
        return std::int64_t(info.uordblks + info.hblkhd);
    };
    const std::int64_t before = inUse();
    std::int64_t during = 0;
    ExtractControl control;
    control.Cancelled = [&] {
        during = std::max(during, inUse());
        return false;
    };
    MemoryStream stream;
    ExtractBlockToStream(stream, packed.Path(), true, packed.Size(), packed.Stored(), PackedBlock::Position, control);
    EXPECT_EQ(stream.Bytes(), Pattern(400));
    if (during == 0)
        GTEST_SKIP() << "the allocator keeps no statistics (a sanitizer build has its own)";
    // zlib's own state is some 7 KiB; the buffers add the block's sizes.
    EXPECT_LT(during - before, 32 * 1024);
}

// Record positions: items, masks and sounds count from PackageStart, melodies from the
// melody table; an item with CompressedSize 0 is raw, one with CompressedSize > 0 is
// inflated from that many stored bytes.
TEST(BlockExtraction, RecordsOfAWrittenPackage)
{
    ScratchFolder folder;
    pack::PackageDescription description;
    description.Items.push_back(pack::ItemFromBytes(BytesOf("raw item!!"), ".BMP"));
    description.Items.push_back(pack::ItemFromBytes(BytesOf("aaaaaaaaaa"), ".PNG", true));
    description.Masks.push_back(pack::MaskFromBytes(BytesOf("mask bytes"), 1, true));
    description.EnterSounds.push_back(pack::SoundFromBytes(BytesOf("sound"), ".WAV"));
    description.Melodies.push_back(pack::ItemFromBytes(BytesOf("first tune"), ".MP3"));
    description.Melodies.push_back(pack::ItemFromBytes(BytesOf("second tune"), ".MID", true));
    // The first melody points at the first byte of the melody table.
    description.Melodies[0].Overrides["Offset"] = 0;
    description.Melodies[0].Overrides["Size"] = 4;

    const std::string path = folder.File("records.scr");
    Bytes engine(333, 0xCC);
    testing::WriteBytes(folder.File("engine"), engine);
    pack::WritePackage(description, path, folder.File("engine"));

    const PackageContents contents = ReadPackage(path);
    PackageReader reader(path);
    reader.ReadTrailer();
    ASSERT_EQ(contents.Items.size(), 2u);
    EXPECT_EQ(contents.Items[0].CompressedSize, 0);
    EXPECT_EQ(contents.Items[0].Size, 10);
    EXPECT_GT(contents.Items[1].CompressedSize, 0);

    auto extract = [&](const auto& record, std::int64_t position) {
        MemoryStream stream;
        ExtractBlockToStream(stream, path, record.CompressedSize > 0, record.Size, record.CompressedSize, position);
        return stream.Bytes();
    };
    EXPECT_EQ(extract(contents.Items[0], reader.DataPosition(contents.Items[0])), BytesOf("raw item!!"));
    EXPECT_EQ(extract(contents.Items[1], reader.DataPosition(contents.Items[1])), BytesOf("aaaaaaaaaa"));
    EXPECT_EQ(extract(contents.Masks[0], reader.DataPosition(contents.Masks[0])), BytesOf("mask bytes"));
    EXPECT_EQ(extract(contents.EnterSounds[0], reader.DataPosition(contents.EnterSounds[0])), BytesOf("sound"));
    EXPECT_EQ(extract(contents.Melodies[1], reader.MelodyPosition(contents.Melodies[1])), BytesOf("second tune"));

    // Offset 0: the first bytes of the melody table are the first melody record's Offset.
    EXPECT_EQ(reader.MelodyPosition(contents.Melodies[0]), contents.Blocks.MelodyTable);
    const Bytes head = extract(contents.Melodies[0], reader.MelodyPosition(contents.Melodies[0]));
    EXPECT_EQ(head, Bytes(4, 0));

    // The trailer's own blocks.
    EXPECT_EQ(contents.PackageStart, 333);
}

TEST(BlockExtraction, PicturesOfTheTrailerBlocks)
{
    ScratchFolder folder;
    pack::PackageDescription description;
    description.FlashRuntime = {BytesOf("FLASH MODULE"), false};
    description.PreviewImage = {BytesOf("BMP preview"), false};
    description.ConfigBanner = {BytesOf("banner"), false};
    description.ExitBanner = {BytesOf("exit banner picture"), true};
    description.Logo = {BytesOf("logo picture"), true};
    description.BackgroundImage = {BytesOf("background picture"), true};
    const std::string path = folder.File("blocks.scr");
    pack::WritePackage(description, path);

    PackageReader reader(path);
    reader.ReadTrailer();
    const TPackageTrailer& t = reader.Trailer();
    const PackageBlocks& b = reader.Blocks();
    auto take = [&](bool compressed, std::int64_t size, std::int64_t stored, std::int64_t position) {
        MemoryStream stream;
        ExtractBlockToStream(stream, path, compressed, size, stored, position);
        return stream.Bytes();
    };
    EXPECT_EQ(take(false, t.FlashRuntimeSize, 0, b.FlashRuntime), BytesOf("FLASH MODULE"));
    EXPECT_EQ(take(false, t.PreviewImageSize, 0, b.PreviewImage), BytesOf("BMP preview"));
    EXPECT_EQ(take(false, t.ConfigBannerSize, 0, b.ConfigBanner), BytesOf("banner"));
    EXPECT_EQ(take(true, t.ExitBannerSize, t.ExitBannerStoredSize, b.ExitBanner), BytesOf("exit banner picture"));
    EXPECT_EQ(take(true, t.LogoSize, t.LogoStoredSize, b.Logo), BytesOf("logo picture"));
    EXPECT_EQ(take(true, t.BackgroundImageSize, t.BackgroundImageStoredSize, b.BackgroundImage),
              BytesOf("background picture"));
}

}  // namespace
}  // namespace lumivane
