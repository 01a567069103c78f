/*
 * Injects the watcher into generated movies and walks the tags of the result to see where it
 * landed. Movies that are too old, use ActionScript 3 or are damaged must give an empty vector
 * instead of a changed movie.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "swf/StopWatcher.h"
#include "swf/SwfHeader.h"
#include "swfgen/SwfWriter.h"

namespace lumivane {
namespace {

// Tag codes in order, from an uncompressed movie.
std::vector<int> TagCodes(const std::vector<std::uint8_t>& movie)
{
    const SwfHeader header = ReadSwfHeader(movie.data(), movie.size());
    std::vector<int> codes;
    std::size_t at = header.BodyOffset;
    while (at + 2 <= movie.size()) {
        // The low six bits are the length and the upper ten the code: 0x1144 gives length 4 and
        // code 69.
        const unsigned word = movie[at] | (movie[at + 1] << 8);
        std::size_t length = word & 0x3F;
        at += 2;
        if (length == 0x3F) {
            // The top byte is widened before its shift, because 0x80 or more shifted by 24 as an
            // int would reach the sign bit.
            length = movie[at] | (movie[at + 1] << 8) | (movie[at + 2] << 16) | (std::size_t{movie[at + 3]} << 24);
            at += 4;
        }
        codes.push_back(static_cast<int>(word >> 6));
        at += length;
        if ((word >> 6) == 0)
            break;
    }
    // Fails when a length overshoots the data or when bytes follow the End tag.
    EXPECT_EQ(at, movie.size());
    return codes;
}

TEST(StopWatcher, IsPlacedBeforeTheFirstFrameAndTheLengthFollows)
{
    SwfMovieSpec plan;
    plan.FrameCount = 3;
    const std::vector<std::uint8_t> movie = WriteSwfMovie(plan);
    const std::vector<std::uint8_t> watched = InjectStopWatcher(movie);
    ASSERT_FALSE(watched.empty());
    // The sprite definition (39) and the placement after it (26) stand directly before the first
    // of the three ShowFrame tags (1).
    EXPECT_EQ(TagCodes(watched), (std::vector<int>{9, 2, 26, 39, 26, 1, 1, 1, 0}));
    const SwfHeader header = ReadSwfHeader(watched.data(), watched.size());
    EXPECT_EQ(header.FileLength, watched.size());
    const std::string text(watched.begin(), watched.end());
    EXPECT_NE(text.find("FSCommand:lumivane-stopped"), std::string::npos);
}

TEST(StopWatcher, LeavesMoviesItCannotWatch)
{
    SwfMovieSpec old;
    old.Version = 4;
    EXPECT_TRUE(InjectStopWatcher(WriteSwfMovie(old)).empty());

    // An ActionScript 3 movie: file attributes with the flag, as its first tag.
    std::vector<std::uint8_t> as3 = WriteSwfMovie(SwfMovieSpec{});
    const SwfHeader header = ReadSwfHeader(as3.data(), as3.size());
    const std::vector<std::uint8_t> attributes{static_cast<std::uint8_t>((69 << 6) | 4), 69 >> 2, 0x08, 0, 0, 0};
    as3.insert(as3.begin() + static_cast<std::ptrdiff_t>(header.BodyOffset), attributes.begin(), attributes.end());
    // Rewrites only the low byte of the file length, which is enough while the six inserted bytes
    // cause no carry into byte 5.
    as3[4] = static_cast<std::uint8_t>(as3.size());
    EXPECT_TRUE(IsActionScript3Movie(as3));
    EXPECT_TRUE(InjectStopWatcher(as3).empty());

    // Tags that run past the end.
    std::vector<std::uint8_t> cut = WriteSwfMovie(SwfMovieSpec{});
    // Leaves a two-byte tag header and one byte after it. The offset still fits because both
    // movies come from the same default spec.
    cut.resize(header.BodyOffset + 3);
    EXPECT_TRUE(InjectStopWatcher(cut).empty());
}

}  // namespace
}  // namespace lumivane
