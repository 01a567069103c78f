#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// The package's texts are single-byte Windows-1252 (the code page of the authors' systems):
// Latin-1 with typographic characters in 0x80..0x9F (curly quotes, the euro sign, dashes,
// the ellipsis). The five bytes that code page leaves undefined stand for the control
// characters of the same number, as Windows' own conversion does, so every byte has one
// character and back.
char32_t Windows1252ToUnicode(std::uint8_t byte);
// The byte of a character, or none when the code page has no such character.
std::optional<std::uint8_t> UnicodeToWindows1252(char32_t character);
// A text of the code page in UTF-8, for terminals and file names.
std::string Windows1252ToUtf8(std::string_view text);

}  // namespace lumivane
