#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace lumivane {

// The package's texts (saver name, about text, captions, translations, addresses) are
// single-byte Windows-1252. Everything that shows one goes through these, never through a
// Latin-1 or UTF-8 conversion, so curly quotes, the euro sign and dashes show as typed.
QString FromWindows1252(std::string_view text);
// Characters outside the code page become "?".
std::string ToWindows1252(const QString& text);

}  // namespace lumivane
