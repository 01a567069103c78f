/*
 * Checks the Windows-1252 table byte by byte in both directions, then the conversion of whole
 * strings to UTF-8.
 */
#include "common/Windows1252.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(Windows1252, EveryByteHasOneCharacterAndBack)
{
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
    // end.
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t character = Windows1252ToUnicode(std::uint8_t(byte));
        EXPECT_EQ(UnicodeToWindows1252(character), std::optional<std::uint8_t>(std::uint8_t(byte))) << byte;
    }
}

TEST(Windows1252, TypographicCharactersOfCaptions)
{
    const std::pair<char32_t, int> cases[] = {
        {U'\u20AC', 0x80}, {U'\u2018', 0x91}, {U'\u2019', 0x92}, {U'\u201C', 0x93}, {U'\u201D', 0x94},
        {U'\u2026', 0x85}, {U'\u2013', 0x96}, {U'\u2014', 0x97}, {U'\u0178', 0x9F}, {U'\u00E9', 0xE9},
        {U'A', 0x41},
    };
    for (const auto& [character, byte] : cases) {
        EXPECT_EQ(UnicodeToWindows1252(character), std::optional<std::uint8_t>(std::uint8_t(byte)));
        EXPECT_EQ(Windows1252ToUnicode(std::uint8_t(byte)), character);
    }
    // U+0080 has no byte: 0x80 is already taken by the euro sign.
    for (const char32_t outside : {U'\u2713', U'\u0100', U'\U0001F600', U'\u0080'})
        EXPECT_EQ(UnicodeToWindows1252(outside), std::nullopt) << unsigned(outside);
}

// One, two and three bytes of UTF-8 per character.
TEST(Windows1252, ToUtf8)
{
    // The literal is split after \x93 because C, a and f are hex digits and would be read as part
    // of the escape.
    EXPECT_EQ(Windows1252ToUtf8("\x93" "Caf\xe9\x94 \x85 5 \x80 A"),
              "\xE2\x80\x9C" "Caf\xC3\xA9\xE2\x80\x9D \xE2\x80\xA6 5 \xE2\x82\xAC A");
    // The explicit lengths keep the leading zero byte, which would otherwise end the string.
    EXPECT_EQ(Windows1252ToUtf8(std::string("\x00\x81", 2)), std::string("\x00\xC2\x81", 3));
}

}  // namespace
}  // namespace lumivane
