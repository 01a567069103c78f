#include "swf/SwfHeader.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "swf/SwfBits.h"

namespace lumivane {
namespace {

constexpr std::size_t kHeaderSize = 8;
// The frame rectangle takes at most 5 + 4 × 31 bits, then come the rate and the count.
constexpr std::size_t kRectAndRatesMax = 17 + 4;
// "ZWS": after the 8-byte header, the compressed length (4 bytes) and the LZMA properties
// (5 bytes); the LZMA data follows.
constexpr std::size_t kLzmaDataOffset = 17;

std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

SwfCompression CompressionOf(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeaderSize || data[1] != 'W' || data[2] != 'S')
        throw SwfError("not a Flash movie");
    switch (data[0]) {
    case 'F': return SwfCompression::None;
    case 'C': return SwfCompression::Zlib;
    case 'Z': return SwfCompression::Lzma;
    default: throw SwfError("not a Flash movie");
    }
}

// Inflates a zlib stream into at most `limit` bytes.
std::vector<std::uint8_t> InflateZlib(const std::uint8_t* data, std::size_t size, std::size_t limit)
{
    std::vector<std::uint8_t> out(limit);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw SwfError("zlib could not start");
    std::size_t produced = 0;
    std::size_t consumed = 0;
    int result = Z_OK;
    while (produced < limit && result == Z_OK) {
        // zlib counts in 32 bits: feed and drain in slices.
        const std::size_t in = std::min<std::size_t>(size - consumed, std::numeric_limits<uInt>::max());
        const std::size_t room = std::min<std::size_t>(limit - produced, std::numeric_limits<uInt>::max());
        stream.next_in = const_cast<Bytef*>(data + consumed);
        stream.avail_in = static_cast<uInt>(in);
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(room);
        result = inflate(&stream, Z_NO_FLUSH);
        consumed += in - stream.avail_in;
        produced += room - stream.avail_out;
        if (result == Z_BUF_ERROR && consumed == size)
            break;  // the input ended early
        if (result == Z_BUF_ERROR)
            result = Z_OK;
    }
    inflateEnd(&stream);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
        throw SwfError("damaged zlib body");
    out.resize(produced);
    return out;
}

// Decodes raw LZMA data (the properties given apart) into at most `limit` bytes.
std::vector<std::uint8_t> InflateLzma(const std::uint8_t* properties, const std::uint8_t* data, std::size_t size,
                                      std::size_t limit)
{
    lzma_filter filters[2]{};
    filters[0].id = LZMA_FILTER_LZMA1;
    filters[1].id = LZMA_VLI_UNKNOWN;
    if (lzma_properties_decode(&filters[0], nullptr, properties, 5) != LZMA_OK)
        throw SwfError("damaged LZMA properties");
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    // A dictionary beyond the file it decodes buys nothing: refuse absurd ones before
    // liblzma allocates them.
    const bool absurdDictionary = options->dict_size > kMaxSwfFileLength;
    lzma_stream stream = LZMA_STREAM_INIT;
    const lzma_ret started = absurdDictionary ? LZMA_OPTIONS_ERROR : lzma_raw_decoder(&stream, filters);
    free(filters[0].options);
    if (started != LZMA_OK)
        throw SwfError("LZMA body cannot be decoded");
    std::vector<std::uint8_t> out(limit);
    stream.next_in = data;
    stream.avail_in = size;
    stream.next_out = out.data();
    stream.avail_out = limit;
    lzma_ret result = LZMA_OK;
    while (stream.avail_out > 0 && result == LZMA_OK) {
        const std::size_t before = stream.avail_out + stream.avail_in;
        result = lzma_code(&stream, stream.avail_in > 0 ? LZMA_RUN : LZMA_FINISH);
        if (result == LZMA_OK && stream.avail_out + stream.avail_in == before)
            break;  // no progress: the data ended
    }
    const std::size_t produced = limit - stream.avail_out;
    lzma_end(&stream);
    if (result != LZMA_OK && result != LZMA_STREAM_END && result != LZMA_BUF_ERROR)
        throw SwfError("damaged LZMA body");
    out.resize(produced);
    return out;
}

// The first `limit` bytes of the uncompressed body (after the 8-byte header).
std::vector<std::uint8_t> BodyPrefix(const std::uint8_t* data, std::size_t size, SwfCompression compression,
                                     std::size_t limit)
{
    switch (compression) {
    case SwfCompression::None: {
        const std::size_t available = std::min(limit, size - kHeaderSize);
        return std::vector<std::uint8_t>(data + kHeaderSize, data + kHeaderSize + available);
    }
    case SwfCompression::Zlib:
        return InflateZlib(data + kHeaderSize, size - kHeaderSize, limit);
    case SwfCompression::Lzma: {
        if (size < kLzmaDataOffset)
            throw SwfError("truncated LZMA header");
        // The stored compressed length must fit the bytes there are; a lying one fails.
        const std::uint32_t stored = Le32(data + kHeaderSize);
        if (stored == 0 || stored > size - kLzmaDataOffset)
            throw SwfError("the LZMA length does not match the file");
        return InflateLzma(data + 12, data + kLzmaDataOffset, stored, limit);
    }
    }
    throw SwfError("not a Flash movie");
}

}  // namespace

SwfHeader ReadSwfHeader(const std::uint8_t* data, std::size_t size)
{
    SwfHeader header;
    header.Compression = CompressionOf(data, size);
    header.Version = data[3];
    header.FileLength = Le32(data + 4);
    if (header.FileLength <= kHeaderSize || header.FileLength > kMaxSwfFileLength)
        throw SwfError("the movie claims an impossible length");

    const std::size_t wanted = std::min<std::size_t>(kRectAndRatesMax, header.FileLength - kHeaderSize);
    const std::vector<std::uint8_t> body = BodyPrefix(data, size, header.Compression, wanted);
    SwfBitReader bits(body.data(), body.size());
    std::uint32_t n = 0;
    std::uint32_t rate = 0, count = 0;
    bool read = bits.ReadUnsigned(5, n) && bits.ReadSigned(static_cast<int>(n), header.Xmin) &&
                bits.ReadSigned(static_cast<int>(n), header.Xmax) && bits.ReadSigned(static_cast<int>(n), header.Ymin) &&
                bits.ReadSigned(static_cast<int>(n), header.Ymax);
    if (!read)
        throw SwfError("truncated frame rectangle");
    bits.Align();
    read = bits.ReadUnsigned(16, rate) && bits.ReadUnsigned(16, count);
    if (!read)
        throw SwfError("truncated header");
    // Rate and count are little-endian bytes read here as big-endian bit fields.
    header.FrameRate = static_cast<std::uint16_t>(((rate & 0xFF) << 8) | (rate >> 8));
    header.FrameCount = static_cast<std::uint16_t>(((count & 0xFF) << 8) | (count >> 8));
    header.BodyOffset = kHeaderSize + bits.BytePosition();
    if (header.Width() <= 0 || header.Height() <= 0 || header.Width() > kMaxSwfStageSide ||
        header.Height() > kMaxSwfStageSide)
        throw SwfError("the movie's frame rectangle is not a usable size");
    return header;
}

std::vector<std::uint8_t> UncompressedSwf(const std::uint8_t* data, std::size_t size)
{
    const SwfHeader header = ReadSwfHeader(data, size);
    const std::size_t bodyLength = header.FileLength - kHeaderSize;
    std::vector<std::uint8_t> body = BodyPrefix(data, size, header.Compression, bodyLength);
    // An uncompressed file may carry bytes beyond its stated length; a compressed body must
    // give at least the tags that the header and rectangle need.
    if (body.size() < header.BodyOffset - kHeaderSize)
        throw SwfError("truncated body");
    const auto length = static_cast<std::uint32_t>(kHeaderSize + body.size());
    std::vector<std::uint8_t> out(kHeaderSize + body.size());
    out[0] = 'F';
    out[1] = 'W';
    out[2] = 'S';
    out[3] = header.Version;
    for (std::size_t i = 0; i < 4; ++i)
        out[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    std::copy(body.begin(), body.end(), out.begin() + kHeaderSize);
    return out;
}

}  // namespace lumivane
