/*
 * Makes a copy of an uncompressed movie with two tags inserted: an empty clip and its placement,
 * which carries the byte code that watches the root timeline. The movie's tags are walked from the
 * end of its header to the first ShowFrame, the new tags go in right there, and the length in the
 * file header is rewritten. The byte code is assembled first, since the placement tag stores its
 * size ahead of it. An empty result means the movie was left alone.
 */
#include "swf/StopWatcher.h"

#include <optional>
#include <string>

#include "swf/SwfBits.h"
#include "swf/SwfHeader.h"

namespace lumivane {
namespace {

// The watcher's character and depth: the top of both ranges, which authoring tools leave
// free.
constexpr std::uint16_t kWatcherId = 0xFFFF;
constexpr std::uint16_t kWatcherDepth = 0xFFFF;
constexpr int kUnchangedFramesForStop = 3;

struct TagSpan {
    int Code = 0;
    std::size_t Start = 0;      // of the tag header
    std::size_t BodyStart = 0;
    std::size_t BodyLength = 0;
};

// The low 6 bits of the header word are the length and the rest is the code: bytes 43 02 give
// 0x0243, code 9 with 3 bytes of body. A length of 0x3F means that the real one follows in 32
// bits. Yields nothing when header or body runs past the end.
std::optional<TagSpan> ReadTag(const std::vector<std::uint8_t>& movie, std::size_t at)
{
    if (at + 2 > movie.size())
        return std::nullopt;
    const unsigned word = movie[at] | (movie[at + 1] << 8);
    TagSpan tag;
    tag.Code = static_cast<int>(word >> 6);
    tag.Start = at;
    std::size_t length = word & 0x3F;
    std::size_t body = at + 2;
    if (length == 0x3F) {
        if (at + 6 > movie.size())
            return std::nullopt;
        length = std::size_t{movie[at + 2]} | std::size_t{movie[at + 3]} << 8 | std::size_t{movie[at + 4]} << 16 |
                 std::size_t{movie[at + 5]} << 24;
        body = at + 6;
    }
    // Subtracting cannot wrap, since body is at most the movie's size here; body + length could,
    // where size_t has 32 bits.
    if (length > movie.size() - body)
        return std::nullopt;
    tag.BodyStart = body;
    tag.BodyLength = length;
    return tag;
}

// The enter-frame handler; its variables live on the watcher clip, so the movie's own
// timeline variables stay untouched.
std::vector<std::uint8_t> WatcherCode()
{
    enum { Done, Changed, Store };
    Avm1Code code;
    // d is set once the command has been sent, so later frames leave at once.
    code.PushString("d").Action(Avm1Code::GetVariable).If(Done);
    code.PushString("c").PushString("_level0").PushInteger(4).Action(Avm1Code::GetProperty);  // _currentframe
    code.Action(Avm1Code::SetVariable);
    code.PushString("_level0").PushInteger(5).Action(Avm1Code::GetProperty);  // _totalframes
    code.PushInteger(2).Action(Avm1Code::Less).If(Done);
    // On the first run f is not set yet, so the comparison fails and the branch to Changed gives n
    // its starting 0. If the root then stays on that frame, the next three runs count n to 1, 2
    // and 3, and the third sends the command.
    code.PushString("c").Action(Avm1Code::GetVariable).PushString("f").Action(Avm1Code::GetVariable);
    code.Action(Avm1Code::Equals2).Action(Avm1Code::Not).If(Changed);
    // The first "n" is the name SetVariable stores to; the second is used up by reading the old
    // value.
    code.PushString("n").PushString("n").Action(Avm1Code::GetVariable).PushInteger(1).Action(Avm1Code::Add2);
    code.Action(Avm1Code::SetVariable);
    code.PushString("n").Action(Avm1Code::GetVariable).PushInteger(kUnchangedFramesForStop);
    code.Action(Avm1Code::Less).If(Store);
    code.PushString("d").PushInteger(1).Action(Avm1Code::SetVariable);
    code.GetUrl("FSCommand:" + std::string(kStopWatcherCommand), "");
    // Skips the reset of n, which belongs to a changed frame, but still stores the frame.
    code.Jump(Store);
    code.Place(Changed).PushString("n").PushInteger(0).Action(Avm1Code::SetVariable);
    code.Place(Store).PushString("f").PushString("c").Action(Avm1Code::GetVariable).Action(Avm1Code::SetVariable);
    code.Place(Done);
    return code.Finish();
}

std::vector<std::uint8_t> WatcherTags(std::uint8_t version)
{
    std::vector<std::uint8_t> tags;
    // An empty clip of one frame.
    SwfBitWriter sprite;
    sprite.U16(kWatcherId);
    sprite.U16(1);
    sprite.U16(SwfTag::ShowFrame << 6);
    sprite.U16(SwfTag::End << 6);
    AppendSwfTag(tags, SwfTag::DefineSprite, sprite.Data());

    // Placed with one clip action for the enter-frame event. Event flags are 16 bits in
    // version 5 and 32 bits later.
    const bool wideFlags = version >= 6;
    const auto flags = [&](SwfBitWriter& w, std::uint32_t value) {
        if (wideFlags)
            w.U32(value);
        else
            w.U16(static_cast<std::uint16_t>(value));
    };
    constexpr std::uint32_t kEnterFrame = 0x02;  // bit 1 of the first byte
    const std::vector<std::uint8_t> code = WatcherCode();
    SwfBitWriter place;
    place.U8(0x80 | 0x02);  // has clip actions, has character
    place.U16(kWatcherDepth);
    place.U16(kWatcherId);
    place.U16(0);
    // Written twice: first the union of all events the clip handles, then the event of this one
    // record. With a single handler the two are equal.
    flags(place, kEnterFrame);
    flags(place, kEnterFrame);
    place.U32(static_cast<std::uint32_t>(code.size()));
    place.Bytes(code);
    // Zero flags end the list of handlers, in the same width as the flags above.
    flags(place, 0);
    AppendSwfTag(tags, SwfTag::PlaceObject2, place.Data());
    return tags;
}

}  // namespace

bool IsActionScript3Movie(const std::vector<std::uint8_t>& movie)
{
    const SwfHeader header = ReadSwfHeader(movie.data(), movie.size());
    // Looks at the first tag alone; a movie that opens with any other tag counts as not
    // ActionScript 3.
    const auto first = ReadTag(movie, header.BodyOffset);
    return first && first->Code == SwfTag::FileAttributes && first->BodyLength >= 1 &&
           (movie[first->BodyStart] & 0x08) != 0;
}

std::vector<std::uint8_t> InjectStopWatcher(const std::vector<std::uint8_t>& movie)
{
    const SwfHeader header = ReadSwfHeader(movie.data(), movie.size());
    // The compression test comes first because the tags of a compressed body cannot be read as
    // they stand.
    if (header.Compression != SwfCompression::None || header.Version < 5 || IsActionScript3Movie(movie))
        return {};
    // The watcher goes right before the first frame is shown, after the file attributes
    // and whatever the first frame defines.
    std::size_t at = header.BodyOffset;
    std::optional<TagSpan> tag;
    // Each step moves at least the two bytes of a tag header, so the walk ends even on damaged
    // data.
    while ((tag = ReadTag(movie, at)) && tag->Code != SwfTag::ShowFrame && tag->Code != SwfTag::End)
        at = tag->BodyStart + tag->BodyLength;
    if (!tag || tag->Code != SwfTag::ShowFrame)
        return {};
    const std::vector<std::uint8_t> watcher = WatcherTags(header.Version);
    std::vector<std::uint8_t> out;
    out.reserve(movie.size() + watcher.size());
    out.insert(out.end(), movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(at));
    out.insert(out.end(), watcher.begin(), watcher.end());
    out.insert(out.end(), movie.begin() + static_cast<std::ptrdiff_t>(at), movie.end());
    const auto length = static_cast<std::uint32_t>(out.size());
    // Bytes 4 to 7 of the file hold its whole length, low byte first, and must count the inserted
    // tags.
    for (int i = 0; i < 4; ++i)
        out[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    return out;
}

}  // namespace lumivane
