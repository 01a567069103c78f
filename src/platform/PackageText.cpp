/*
 * Turns package texts into Qt strings and back, one character at a time through the code page
 * functions.
 */
#include "platform/PackageText.h"

#include <QList>

#include "common/Windows1252.h"

namespace lumivane {

QString FromWindows1252(std::string_view text)
{
    QString result;
    result.reserve(static_cast<qsizetype>(text.size()));
    for (const char c : text)
        result.append(QChar(static_cast<char16_t>(Windows1252ToUnicode(static_cast<std::uint8_t>(c)))));
    return result;
}

std::string ToWindows1252(const QString& text)
{
    std::string result;
    result.reserve(static_cast<std::size_t>(text.size()));
    // toUcs4 joins surrogate pairs first, so an emoji becomes one question mark, not two.
    for (const char32_t c : text.toUcs4())
        result.push_back(static_cast<char>(UnicodeToWindows1252(c).value_or('?')));
    return result;
}

}  // namespace lumivane
