/*
 * Builds a small SWF movie in memory and, if asked, compresses it. WriteSwfMovie writes the stage
 * data and the definitions first, then a group of tags for each frame, and puts the eight-byte
 * file header in front last, because it holds the total length. The helpers above it return tag
 * bodies, which refer to each other through the shared ids, so a definition has to come before its
 * use. CompressSwf works on the finished bytes.
 */
#include "swfgen/SwfWriter.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "swf/SwfBits.h"

namespace lumivane {
namespace {

// SWF coordinates count twentieths of a pixel, so a 320 pixel stage is 6400 wide.
constexpr std::int32_t kTwips = 20;
constexpr std::uint16_t kShapeId = 1;
constexpr std::uint16_t kDepth = 1;
// Shapes and sounds share one id space in a movie, so this has to differ from kShapeId.
constexpr std::uint16_t kSoundId = 2;

void WriteRect(SwfBitWriter& w, std::int32_t xmin, std::int32_t xmax, std::int32_t ymin, std::int32_t ymax)
{
    // The four fields share one width, stored first in five bits. A 320 by 240 stage reaches 6400,
    // which takes 14 bits with the sign: 5 + 4 * 14 = 61 bits, padded to 8 bytes.
    const int n = SignedBitsFor({xmin, xmax, ymin, ymax});
    w.WriteUnsigned(5, static_cast<std::uint32_t>(n));
    w.WriteSigned(n, xmin);
    w.WriteSigned(n, xmax);
    w.WriteSigned(n, ymin);
    w.WriteSigned(n, ymax);
    w.Align();
}

void Rgb(SwfBitWriter& w, std::uint32_t rgb)
{
    w.U8(static_cast<std::uint8_t>(rgb >> 16));
    w.U8(static_cast<std::uint8_t>(rgb >> 8));
    w.U8(static_cast<std::uint8_t>(rgb));
}

void StraightEdge(SwfBitWriter& w, std::int32_t dx, std::int32_t dy)
{
    // The width is stored as n - 2, so it must be at least two to keep that from going below zero.
    const int n = std::max(2, SignedBitsFor({dx, dy}));
    w.WriteUnsigned(1, 1);  // edge
    w.WriteUnsigned(1, 1);  // straight
    w.WriteUnsigned(4, static_cast<std::uint32_t>(n - 2));
    if (dx != 0 && dy != 0) {
        w.WriteUnsigned(1, 1);  // general line
        w.WriteSigned(n, dx);
        w.WriteSigned(n, dy);
    } else {
        w.WriteUnsigned(1, 0);
        // An edge along one axis stores a single delta; this bit tells the reader which axis it
        // is.
        w.WriteUnsigned(1, dx == 0 ? 1 : 0);  // vertical
        w.WriteSigned(n, dx == 0 ? dy : dx);
    }
}

std::vector<std::uint8_t> RectangleShape(std::int32_t width, std::int32_t height, std::uint32_t fill)
{
    SwfBitWriter w;
    w.U16(kShapeId);
    WriteRect(w, 0, width, 0, height);
    w.U8(1);     // one fill style
    w.U8(0x00);  // solid
    Rgb(w, fill);
    w.U8(0);     // no line styles
    w.WriteUnsigned(4, 1);  // fill style index bits
    w.WriteUnsigned(4, 0);  // line style index bits
    // Move to the origin with fill style 1 on the right of the edges, drawn clockwise.
    w.WriteUnsigned(1, 0);
    w.WriteUnsigned(5, 0x05);  // new styles 0, line 0, fill1 1, fill0 0, move 1
    w.WriteUnsigned(5, 1);
    w.WriteSigned(1, 0);
    w.WriteSigned(1, 0);
    // One bit is enough because the index width above is 1; the two must change together.
    w.WriteUnsigned(1, 1);  // fill style 1
    // Edges are relative, so the four sides have to add up to zero to close the outline.
    StraightEdge(w, width, 0);
    StraightEdge(w, 0, height);
    StraightEdge(w, -width, 0);
    StraightEdge(w, 0, -height);
    w.WriteUnsigned(6, 0);  // end of shape
    w.Align();
    return w.Take();
}

std::vector<std::uint8_t> Place(bool first, std::int32_t x, std::int32_t y)
{
    SwfBitWriter w;
    // Has matrix, and either a character (first placement) or a move of the one placed.
    w.U8(first ? 0x06 : 0x05);
    w.U16(kDepth);
    if (first)
        w.U16(kShapeId);
    w.WriteUnsigned(1, 0);  // no scale
    w.WriteUnsigned(1, 0);  // no rotation
    // The translation is an absolute position: a move replaces the former one instead of adding to
    // it.
    const int n = SignedBitsFor({x, y});
    w.WriteUnsigned(5, static_cast<std::uint32_t>(n));
    w.WriteSigned(n, x);
    w.WriteSigned(n, y);
    w.Align();
    return w.Take();
}

// One second of a sine tone as uncompressed 16-bit mono samples at 22 050 Hz.
std::vector<std::uint8_t> ToneSound(std::uint32_t hertz)
{
    // With a whole number of hertz, one second ends on a full cycle, so the loop joins without a
    // jump.
    constexpr std::uint32_t kRate = 22050;
    SwfBitWriter w;
    w.U16(kSoundId);
    // Format 3 (uncompressed, little-endian), rate 2 (22 kHz), 16-bit, mono.
    w.U8((3 << 4) | (2 << 2) | (1 << 1) | 0);
    w.U32(kRate);
    for (std::uint32_t i = 0; i < kRate; ++i) {
        // Evaluated from the left in double, so neither the product with i overflows nor the
        // division truncates.
        const double value = std::sin(2.0 * std::numbers::pi * hertz * i / kRate) * 16000.0;
        // Goes through the signed type first, since converting a negative double straight to
        // unsigned is undefined.
        w.U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
    }
    return w.Take();
}

std::vector<std::uint8_t> StartSoundLooped(std::uint16_t loops)
{
    SwfBitWriter w;
    w.U16(kSoundId);
    w.U8(0x14);  // sound info: not started again while it plays, with a loop count
    w.U16(loops);
    return w.Take();
}

}  // namespace

std::vector<std::uint8_t> WriteSwfMovie(const SwfMovieSpec& plan)
{
    if (plan.Width <= 0 || plan.Height <= 0 || plan.FrameCount == 0)
        throw std::invalid_argument("WriteSwfMovie: empty stage or no frame");
    SwfBitWriter header;
    WriteRect(header, 0, plan.Width * kTwips, 0, plan.Height * kTwips);
    // The rate is 8.8 fixed point with whole frames in the high byte: 12 becomes 0x0C00.
    header.U16(static_cast<std::uint16_t>(plan.FrameRate << 8));
    header.U16(plan.FrameCount);

    // The stage rectangle, rate and frame count have no tag around them and precede the first tag,
    // so they start the buffer.
    std::vector<std::uint8_t> tags = header.Take();
    SwfBitWriter background;
    Rgb(background, plan.Background);
    AppendSwfTag(tags, SwfTag::SetBackgroundColor, background.Data());
    // Each side falls back on its own: a RectWidth of 50 without a RectHeight gives a bar as tall
    // as the stage.
    const std::int32_t rectWidth = plan.RectWidth > 0 ? plan.RectWidth : plan.Width;
    const std::int32_t rectHeight = plan.RectHeight > 0 ? plan.RectHeight : plan.Height;
    AppendSwfTag(tags, SwfTag::DefineShape, RectangleShape(rectWidth * kTwips, rectHeight * kTwips, plan.Fill));
    if (plan.ToneHz > 0)
        AppendSwfTag(tags, SwfTag::DefineSound, ToneSound(plan.ToneHz));
    for (int frame = 0; frame < plan.FrameCount; ++frame) {
        // Counted from the start, not the last frame: RectX 10 and StepX 5 give 25 pixels, or 500
        // twips, at frame 3.
        const std::int32_t x = (plan.RectX + plan.StepX * frame) * kTwips;
        // A placed shape stays on the stage until changed, so a rectangle that does not move is
        // placed once.
        if (frame == 0 || plan.StepX != 0)
            AppendSwfTag(tags, SwfTag::PlaceObject2, Place(frame == 0, x, plan.RectY * kTwips));
        // A looping movie that comes back to frame 1 does not start a second tone.
        if (frame == 0 && plan.ToneHz > 0)
            AppendSwfTag(tags, SwfTag::StartSound, StartSoundLooped(3600));
        Avm1Code code;
        bool any = false;
        if (frame == 0) {
            for (const auto& [address, target] : plan.OpenOnFirstFrame) {
                code.GetUrl(address, target);
                any = true;
            }
        }
        if (!plan.CommandEveryFrame.empty()) {
            code.GetUrl("FSCommand:" + plan.CommandEveryFrame, "");
            any = true;
        }
        if (frame + 1 == plan.FrameCount && plan.Ending == SwfEnding::Stop) {
            code.Action(Avm1Code::Stop);
            any = true;
        }
        if (frame + 1 == plan.FrameCount && plan.Ending == SwfEnding::Quit) {
            // The stop after the command keeps a player that ignores "quit" from looping and
            // sending it again.
            code.GetUrl("FSCommand:quit", "");
            code.Action(Avm1Code::Stop);
            any = true;
        }
        if (any)
            AppendSwfTag(tags, SwfTag::DoAction, code.Finish());
        AppendSwfTag(tags, SwfTag::ShowFrame, {});
    }
    AppendSwfTag(tags, SwfTag::End, {});

    std::vector<std::uint8_t> movie{'F', 'W', 'S', plan.Version, 0, 0, 0, 0};
    movie.insert(movie.end(), tags.begin(), tags.end());
    // Counts the eight header bytes too and is stored low byte first: 1000 (0x3E8) becomes E8 03
    // 00 00.
    const auto length = static_cast<std::uint32_t>(movie.size());
    for (int i = 0; i < 4; ++i)
        movie[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    return plan.Compression == SwfCompression::None ? movie : CompressSwf(movie, plan.Compression);
}

std::vector<std::uint8_t> CompressSwf(const std::vector<std::uint8_t>& uncompressed, SwfCompression compression)
{
    if (uncompressed.size() < 8)
        throw std::invalid_argument("CompressSwf: no header");
    // The version and the uncompressed length carry over; only the first signature letter changes.
    std::vector<std::uint8_t> out(uncompressed.begin(), uncompressed.begin() + 8);
    const std::uint8_t* body = uncompressed.data() + 8;
    const std::size_t bodySize = uncompressed.size() - 8;
    if (compression == SwfCompression::Zlib) {
        out[0] = 'C';
        // Goes in as the worst-case capacity and comes back from compress2 as the size really
        // used.
        uLongf packedSize = compressBound(static_cast<uLong>(bodySize));
        std::vector<std::uint8_t> packed(packedSize);
        if (compress2(packed.data(), &packedSize, body, static_cast<uLong>(bodySize), 9) != Z_OK)
            throw std::runtime_error("CompressSwf: zlib failed");
        out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
        return out;
    }
    if (compression == SwfCompression::None)
        return uncompressed;
    // "ZWS": the compressed length and the five property bytes, then the raw LZMA data.
    out[0] = 'Z';
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    options.dict_size = 1u << 16;
    lzma_filter filters[2]{{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::uint8_t properties[5];
    if (lzma_properties_encode(&filters[0], properties) != LZMA_OK)
        throw std::runtime_error("CompressSwf: LZMA properties");
    lzma_stream stream = LZMA_STREAM_INIT;
    // The raw encoder writes no header of its own, so a reader depends on the property bytes
    // stored separately.
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        throw std::runtime_error("CompressSwf: LZMA encoder");
    std::vector<std::uint8_t> packed(bodySize + bodySize / 2 + 1024);
    stream.next_in = body;
    stream.avail_in = bodySize;
    stream.next_out = packed.data();
    stream.avail_out = packed.size();
    lzma_ret result = LZMA_OK;
    // The buffer does not grow: if it fills up, lzma_code ends the loop with an error instead of
    // LZMA_STREAM_END.
    while (result == LZMA_OK)
        result = lzma_code(&stream, LZMA_FINISH);
    const std::size_t packedSize = packed.size() - stream.avail_out;
    // Freed before the result is checked, so the throw below does not leak the encoder.
    lzma_end(&stream);
    if (result != LZMA_STREAM_END)
        throw std::runtime_error("CompressSwf: LZMA failed");
    // Counts the LZMA data alone, without the five property bytes.
    const auto stored = static_cast<std::uint32_t>(packedSize);
    out.insert(out.end(), {static_cast<std::uint8_t>(stored), static_cast<std::uint8_t>(stored >> 8),
                           static_cast<std::uint8_t>(stored >> 16), static_cast<std::uint8_t>(stored >> 24)});
    out.insert(out.end(), properties, properties + 5);
    out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
    return out;
}

}  // namespace lumivane
