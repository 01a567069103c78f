/*
 * Finds the EXIF block in a JPEG held in memory and takes the date and the orientation from it.
 * ReadExif walks the JPEG segments to the block, ReadTiff reads its header and at most two
 * directories, and ReadDirectory picks the wanted entries out of each. The reads inside the block
 * go through TiffView, whose header must be read first because it settles the byte order. Damaged
 * input is not reported as an error: values that cannot be read are left at their defaults.
 */
#include "pack/Exif.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

namespace lumivane::pack {

namespace {

// A TIFF structure (the body of the EXIF block) with its byte order. Every read is
// bounds-checked and gives nothing outside the block.
class TiffView {
public:
    // Keeps a view, not a copy, so the bytes must outlive this object.
    explicit TiffView(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // Must succeed before other numbers are read, since it sets the byte order. The eight bytes
    // are two letters for the order, the number 42 in that order, and the offset of the first
    // directory.
    bool ReadHeader(std::uint32_t& firstDirectory)
    {
        if (m_bytes.size() < 8)
            return false;
        if (m_bytes[0] == 'I' && m_bytes[1] == 'I')
            m_bigEndian = false;
        else if (m_bytes[0] == 'M' && m_bytes[1] == 'M')
            m_bigEndian = true;
        else
            return false;
        std::uint16_t magic = 0;
        return U16(2, magic) && magic == 42 && U32(4, firstDirectory);
    }

    // The position is 64 bits wide so that a 32-bit offset from the file plus a few bytes cannot
    // wrap round and pass the size test.
    bool U16(std::uint64_t at, std::uint16_t& value) const
    {
        if (at + 2 > m_bytes.size())
            return false;
        const std::uint8_t a = m_bytes[at], b = m_bytes[at + 1];
        // The bytes 01 12 give 0x0112 in big-endian order and 0x1201 in little-endian order.
        value = m_bigEndian ? std::uint16_t(a << 8 | b) : std::uint16_t(b << 8 | a);
        return true;
    }

    bool U32(std::uint64_t at, std::uint32_t& value) const
    {
        std::uint16_t first = 0, second = 0;
        if (!U16(at, first) || !U16(at + 2, second))
            return false;
        // Each half is already in the right order, so only their places differ. Little-endian 08
        // 00 00 00 gives first = 8 and second = 0, which makes 8.
        value = m_bigEndian ? (std::uint32_t(first) << 16 | second) : (std::uint32_t(second) << 16 | first);
        return true;
    }

    std::span<const std::uint8_t> Bytes(std::uint64_t at, std::uint64_t count) const
    {
        // The count is compared with what is left after the position, as adding the two could
        // overflow. A range that does not fit gives an empty span, which ParseDate then refuses as
        // too short.
        if (at > m_bytes.size() || count > m_bytes.size() - at)
            return {};
        return m_bytes.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
    }

private:
    std::span<const std::uint8_t> m_bytes;
    bool m_bigEndian = false;
};

constexpr std::uint16_t kOrientation = 0x0112;
constexpr std::uint16_t kDateTime = 0x0132;
constexpr std::uint16_t kExifDirectory = 0x8769;
constexpr std::uint16_t kDateTimeOriginal = 0x9003;
constexpr std::uint16_t kTypeAscii = 2;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
// More entries than any camera writes: a bound on the work a hostile count can ask for.
constexpr std::uint16_t kMaxEntries = 1024;

// "YYYY:MM:DD HH:MM:SS" with digits where digits belong and a real date (cameras without
// a clock write zeros or blanks).
std::optional<std::string> ParseDate(std::span<const std::uint8_t> bytes)
{
    // The date text is 19 characters long. Anything after them, such as the terminator, is
    // ignored.
    if (bytes.size() < 19)
        return std::nullopt;
    const std::string text(bytes.begin(), bytes.begin() + 19);
    constexpr std::string_view pattern = "dddd:dd:dd dd:dd:dd";
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i])
            return std::nullopt;
    }
    // "0000:00:00 00:00:00" matches the pattern, so zero years, months and days need this test of
    // their own. Blanks have already failed the digit test.
    if (text.compare(0, 4, "0000") == 0 || text.compare(5, 2, "00") == 0 || text.compare(8, 2, "00") == 0)
        return std::nullopt;
    return text;
}

// What one directory gave. An empty member means that the entry was absent or its value was not
// usable.
struct DirectoryValues {
    std::optional<std::string> DateTime, DateTimeOriginal;
    std::optional<int> Orientation;
    std::optional<std::uint32_t> ExifDirectory;
};

// A directory is a 16-bit entry count followed by entries of 12 bytes: tag, type, number of items,
// and a value or the offset of one. An offset outside the block gives an empty result.
DirectoryValues ReadDirectory(const TiffView& tiff, std::uint32_t offset)
{
    DirectoryValues values;
    std::uint16_t count = 0;
    if (!tiff.U16(offset, count))
        return values;
    if (count > kMaxEntries)
        count = kMaxEntries;
    for (std::uint16_t i = 0; i < count; ++i) {
        // With the directory at offset 8, the second entry starts at 8 + 2 + 12 = 22. The sum is
        // done in 64 bits because the offset comes from the file and may be near the 32-bit limit.
        const std::uint64_t entry = std::uint64_t(offset) + 2 + 12 * std::uint64_t(i);
        std::uint16_t tag = 0, type = 0;
        std::uint32_t items = 0, value = 0;
        // A directory cut short ends the loop, but the values found in earlier entries are kept.
        if (!tiff.U16(entry, tag) || !tiff.U16(entry + 2, type) || !tiff.U32(entry + 4, items) ||
            !tiff.U32(entry + 8, value))
            break;
        if (tag == kOrientation && type == kTypeShort && items >= 1) {
            // A short fills only the first two bytes of the value field, so it is read again as 16
            // bits. In a big-endian file orientation 6 is stored as 00 06 00 00, which the 32-bit
            // read above turns into 393216.
            std::uint16_t orientation = 0;
            if (tiff.U16(entry + 8, orientation) && orientation >= 1 && orientation <= 8)
                values.Orientation = orientation;
        } else if ((tag == kDateTime || tag == kDateTimeOriginal) && type == kTypeAscii && items >= 19) {
            // Twenty bytes with the terminator do not fit in the entry: the value is elsewhere.
            const auto date = ParseDate(tiff.Bytes(value, items));
            (tag == kDateTime ? values.DateTime : values.DateTimeOriginal) = date;
        } else if (tag == kExifDirectory && type == kTypeLong && items == 1) {
            values.ExifDirectory = value;
        }
    }
    return values;
}

ExifInfo ReadTiff(std::span<const std::uint8_t> block)
{
    ExifInfo info;
    TiffView tiff(block);
    std::uint32_t first = 0;
    if (!tiff.ReadHeader(first))
        return info;
    const DirectoryValues main = ReadDirectory(tiff, first);
    info.Orientation = main.Orientation.value_or(1);
    info.DateTaken = main.DateTime;
    // The original date lives in the second directory and takes precedence over the main one. A
    // pointer back to the first directory is skipped, and a pointer found inside the second is not
    // followed, so a file cannot make this loop.
    if (main.ExifDirectory && *main.ExifDirectory != first) {
        const DirectoryValues exif = ReadDirectory(tiff, *main.ExifDirectory);
        if (exif.DateTimeOriginal)
            info.DateTaken = exif.DateTimeOriginal;
    }
    return info;
}

}  // namespace

ExifInfo ReadExif(std::span<const std::uint8_t> jpeg)
{
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return {};
    // The EXIF block comes among the first segments, before the picture's data: walk the
    // segment heads until the scan starts.
    std::size_t at = 2;
    // The limit bounds the number of markers visited, whatever the file holds.
    for (int segment = 0; segment < 256; ++segment) {
        // A marker may be preceded by any number of 0xFF bytes. This stops on the last of them, so
        // the marker code is at the next byte.
        while (at < jpeg.size() && jpeg[at] == 0xFF && at + 1 < jpeg.size() && jpeg[at + 1] == 0xFF)
            ++at;  // fill bytes
        if (at + 4 > jpeg.size() || jpeg[at] != 0xFF)
            return {};
        const std::uint8_t marker = jpeg[at + 1];
        // The end of the image or the start of the scan: no EXIF block is looked for beyond
        // either.
        if (marker == 0xD9 || marker == 0xDA)
            return {};
        // These markers stand alone with no length after them, so only their two bytes are
        // skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // The length is big-endian whatever the EXIF block's own order, and it counts its own two
        // bytes. With 00 10 it is 16: the body has 14 bytes and the next marker is 18 bytes on.
        const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        // A length under 2 would make the subtraction below wrap to a huge number.
        if (length < 2 || at + 2 + length > jpeg.size())
            return {};
        const auto body = jpeg.subspan(at + 4, length - 2);
        constexpr std::uint8_t kExifHead[] = {'E', 'x', 'i', 'f', 0, 0};
        // The marker alone is not enough, as other data such as XMP uses it too; such segments are
        // passed over. The first segment with this head decides the result, even if its block
        // turns out to be unreadable.
        if (marker == 0xE1 && body.size() > sizeof kExifHead &&
            std::equal(std::begin(kExifHead), std::end(kExifHead), body.begin()))
            return ReadTiff(body.subspan(sizeof kExifHead));
        at += 2 + length;
    }
    return {};
}

}  // namespace lumivane::pack
