/*
 * Converts between Windows-1252 bytes, Unicode characters and UTF-8. Only 0x80..0x9F needs the
 * table; the other bytes equal their character's number.
 */
#include "common/Windows1252.h"

namespace lumivane {

namespace {

// 0x80..0x9F; the undefined bytes keep their own number.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

}  // namespace

char32_t Windows1252ToUnicode(std::uint8_t byte)
{
    return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : char32_t(byte);
}

std::optional<std::uint8_t> UnicodeToWindows1252(char32_t character)
{
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return std::uint8_t(character);
    // Characters U+0080..U+009F come here too: U+0081 is in the table and gives 0x81, while U+0080
    // is not and gives none.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == character)
            return std::uint8_t(0x80 + i);
    return std::nullopt;
}

std::string Windows1252ToUtf8(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char byte : text) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed.
        const char32_t c = Windows1252ToUnicode(static_cast<std::uint8_t>(byte));
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // 0xE9 becomes C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
            result.push_back(static_cast<char>(0xC0 | (c >> 6)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            // Three bytes are enough, as the table's largest value is 0x2122. The euro sign 0x20AC
            // becomes E2 82 AC.
            result.push_back(static_cast<char>(0xE0 | (c >> 12)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return result;
}

}  // namespace lumivane
