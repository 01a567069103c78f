#include "common/Windows1252.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(Windows1252, EveryByteHasOneCharacterAndBack)
{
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
    for (const char32_t outside : {U'\u2713', U'\u0100', U'\U0001F600', U'\u0080'})
        EXPECT_EQ(UnicodeToWindows1252(outside), std::nullopt) << unsigned(outside);
}

}  // namespace
}  // namespace lumivane
