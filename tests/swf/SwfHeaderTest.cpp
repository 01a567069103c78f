/*
 * Reads headers from generated movies in each compression and from bytes damaged on purpose. Sound
 * movies must give the same size, rate and count however they are packed, and must unpack to the
 * uncompressed file. Damaged ones must end in SwfError from both the header reader and the full
 * unpacker. The damage is done by patching single fields of a valid movie or by writing a frame
 * rectangle by hand.
 */
#include <gtest/gtest.h>

#include <functional>

#include "swf/SwfBits.h"
#include "swf/SwfHeader.h"
#include "swfgen/SwfWriter.h"

namespace lumivane {
namespace {

std::vector<std::uint8_t> Movie(SwfCompression compression, std::int32_t width = 320, std::int32_t height = 240)
{
    SwfMovieSpec plan;
    plan.Width = width;
    plan.Height = height;
    plan.FrameRate = 25;
    plan.FrameCount = 7;
    plan.Compression = compression;
    return WriteSwfMovie(plan);
}

// Overwrites four bytes in place, lowest byte first; the vector must already reach at + 4.
void SetLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A header with a hand-made frame rectangle of n-bit fields.
std::vector<std::uint8_t> WithRectangle(int n, std::int32_t xmax, std::int32_t ymax)
{
    SwfBitWriter w;
    for (const char c : {'F', 'W', 'S'})
        w.U8(static_cast<std::uint8_t>(c));
    w.U8(6);
    // Placeholder for the file length, filled in below once the total is known.
    w.U32(0);
    // The field width is itself stored in five bits, so n can be 0 to 31.
    w.WriteUnsigned(5, static_cast<std::uint32_t>(n));
    w.WriteSigned(n, 0);
    // Fields are signed and come as Xmin, Xmax, Ymin, Ymax. With n = 31 the largest value is
    // 0x3FFFFFFF; with n = 16, -6400 fits as well.
    w.WriteSigned(n, xmax);
    w.WriteSigned(n, 0);
    w.WriteSigned(n, ymax);
    // The rate is 8.8 fixed point, so this is 12 frames a second.
    w.U16(12 << 8);
    w.U16(1);
    w.U16(0);  // End tag
    std::vector<std::uint8_t> bytes = w.Take();
    SetLe32(bytes, 4, static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

struct Compressed {
    // Becomes the test name's suffix, so it must be unique and free of spaces and punctuation.
    const char* Name;
    SwfCompression Compression;
};

class SwfHeaderOfEveryCompression : public testing::TestWithParam<Compressed> {};

TEST_P(SwfHeaderOfEveryCompression, SizeRateAndCountComeFromTheInflatedBody)
{
    const std::vector<std::uint8_t> movie = Movie(GetParam().Compression, 640, 480);
    const SwfHeader header = ReadSwfHeader(movie.data(), movie.size());
    EXPECT_EQ(header.Compression, GetParam().Compression);
    EXPECT_EQ(header.Width(), 640);
    EXPECT_EQ(header.Height(), 480);
    // 25 frames a second in 8.8 fixed point is 6400.
    EXPECT_EQ(header.FrameRate, 25 << 8);
    EXPECT_EQ(header.FrameCount, 7);

    // The whole movie inflates to the uncompressed file, byte for byte.
    const std::vector<std::uint8_t> plain = UncompressedSwf(movie.data(), movie.size());
    // This includes the signature, which must turn into that of an uncompressed movie.
    EXPECT_EQ(plain, Movie(SwfCompression::None, 640, 480));
}

TEST_P(SwfHeaderOfEveryCompression, TruncatedMovieFailsOrGivesOnlyItsWholeHeader)
{
    const std::vector<std::uint8_t> movie = Movie(GetParam().Compression);
    // Cut short inside the header and the rectangle: the header read fails.
    for (const std::size_t keep : {0, 3, 7, 8, 10, 12}) {
        // Keeping 8 bytes leaves the fixed part, signature to length, and nothing of the
        // rectangle. For LZMA every cut falls before the packed data, which starts at byte 17.
        SCOPED_TRACE(keep);
        EXPECT_THROW(ReadSwfHeader(movie.data(), keep), SwfError);
    }
}

INSTANTIATE_TEST_SUITE_P(Compressions, SwfHeaderOfEveryCompression,
                         testing::Values(Compressed{"Uncompressed", SwfCompression::None},
                                         Compressed{"Zlib", SwfCompression::Zlib},
                                         Compressed{"Lzma", SwfCompression::Lzma}),
                         [](const auto& info) { return info.param.Name; });

TEST(SwfHeader, FifteenBitRectangleGivesWidthInWholePixels)
{
    // Xmax = 12800 twips needs 15 bits: 640 pixels.
    const std::vector<std::uint8_t> movie = WithRectangle(15, 12800, 9610);
    const SwfHeader header = ReadSwfHeader(movie.data(), movie.size());
    EXPECT_EQ(header.Width(), 640);
    // 9610 twips are 480.5 pixels, and the half is dropped.
    EXPECT_EQ(header.Height(), 480);  // 9610 div 20
}

struct BadMovie {
    const char* Name;
    // A function instead of finished bytes, so a movie is built when its case runs and not while
    // the suite is registered.
    std::function<std::vector<std::uint8_t>()> Make;
};

class SwfHeaderRefuses : public testing::TestWithParam<BadMovie> {};

TEST_P(SwfHeaderRefuses, WithSwfError)
{
    const std::vector<std::uint8_t> bytes = GetParam().Make();
    EXPECT_THROW(ReadSwfHeader(bytes.data(), bytes.size()), SwfError);
    // Unpacking must refuse a bad header or rectangle too, even where the bytes themselves could
    // be copied or inflated.
    EXPECT_THROW(UncompressedSwf(bytes.data(), bytes.size()), SwfError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SwfHeaderRefuses,
    testing::Values(
        BadMovie{"NotAMovie", [] { return std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0}; }},
        BadMovie{"UnknownCompression",
                 [] {
                     auto m = Movie(SwfCompression::None);
                     m[0] = 'X';
                     return m;
                 }},
        BadMovie{"ClaimsFourGigabytes",
                 [] {
                     auto m = Movie(SwfCompression::Zlib);
                     // The claimed length is 4294967295 bytes, far more than the movie holds.
                     SetLe32(m, 4, 0xFFFFFFFFu);
                     return m;
                 }},
        BadMovie{"ClaimsOnlyItsHeader",
                 [] {
                     auto m = Movie(SwfCompression::None);
                     // Eight bytes are just the fixed part, so the claimed length leaves no room
                     // for a rectangle.
                     SetLe32(m, 4, 8);
                     return m;
                 }},
        BadMovie{"RectangleOfTwoToTheThirtyTwips", [] { return WithRectangle(31, 0x3FFFFFFF, 4800); }},
        BadMovie{"NegativeRectangle", [] { return WithRectangle(16, -6400, 4800); }},
        BadMovie{"EmptyRectangle", [] { return WithRectangle(0, 0, 0); }},
        BadMovie{"LzmaLengthBeyondTheFile",
                 [] {
                     auto m = Movie(SwfCompression::Lzma);
                     // The packed length at byte 8 does not count the 17 bytes before the packed
                     // data, so using the file size overshoots by 17.
                     SetLe32(m, 8, static_cast<std::uint32_t>(m.size()));
                     return m;
                 }},
        BadMovie{"LzmaLengthZero",
                 [] {
                     auto m = Movie(SwfCompression::Lzma);
                     SetLe32(m, 8, 0);
                     return m;
                 }},
        BadMovie{"LzmaAbsurdDictionary",
                 [] {
                     auto m = Movie(SwfCompression::Lzma);
                     // The dictionary size fills bytes 13 to 16, right after the properties byte.
                     SetLe32(m, 13, 0xFFFFFFFFu);
                     return m;
                 }},
        BadMovie{"LzmaDamagedProperties",
                 [] {
                     auto m = Movie(SwfCompression::Lzma);
                     // A valid LZMA properties byte is below 9 * 5 * 5 = 225, and 0xFF is 255.
                     m[12] = 0xFF;
                     return m;
                 }},
        BadMovie{"ZlibGarbage",
                 [] {
                     auto m = Movie(SwfCompression::Zlib);
                     // The fixed part stays valid. Bytes 8 and 9 become 40 and 77, and 40 * 256 +
                     // 77 = 10317 is not a multiple of 31, as a zlib header requires.
                     for (std::size_t i = 8; i < m.size(); ++i)
                         m[i] = static_cast<std::uint8_t>(i * 37);
                     return m;
                 }},
        BadMovie{"ZlibBodyCutInsideTheRectangle",
                 [] {
                     auto m = Movie(SwfCompression::Zlib);
                     // What remains is the eight-byte fixed part and the two-byte zlib header, so
                     // nothing can be inflated.
                     m.resize(10);
                     return m;
                 }}),
    [](const auto& info) { return info.param.Name; });

TEST(SwfHeader, CompressedBodyThatEndsEarlyInflatesNoFurtherThanItGoes)
{
    // The header and rectangle are whole, the rest of the body is missing: the header
    // still reads, the whole movie is as long as what inflated.
    std::vector<std::uint8_t> movie = Movie(SwfCompression::None);
    std::vector<std::uint8_t> cut(movie.begin(), movie.begin() + 40);
    std::vector<std::uint8_t> packed = CompressSwf(cut, SwfCompression::Zlib);
    // Claims the length of the full movie, although the stream inflates to the 32 bytes that
    // follow the fixed part.
    SetLe32(packed, 4, static_cast<std::uint32_t>(movie.size()));
    EXPECT_EQ(ReadSwfHeader(packed.data(), packed.size()).Width(), 320);
    // 8 fixed bytes plus 32 inflated ones; the result is not padded to the claimed length.
    EXPECT_EQ(UncompressedSwf(packed.data(), packed.size()).size(), 40u);
}

}  // namespace
}  // namespace lumivane
