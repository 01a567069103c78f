/*
 * Splits a frame name argument into the text before the number, the text after it and the padding,
 * so that naming a frame is plain joining and the argument never serves as a printf format. Parse
 * fills the object or says why it cannot; NameOf then works from the stored parts alone.
 */
#include "effect/FrameNames.h"

#include <algorithm>
#include <cctype>

namespace lumivane::effect {

namespace {

bool EndsWithPng(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string end = name.substr(name.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
    return end == ".png";
}

}  // namespace

std::optional<FrameNames> FrameNames::Parse(const std::string& argument, std::string& error)
{
    FrameNames names;
    if (argument.find('%') == std::string::npos) {
        // A folder.
        names.m_prefix = argument;
        // An empty argument means the current folder, so frame 7 becomes ./frame-0007.png.
        if (names.m_prefix.empty())
            names.m_prefix = ".";
        if (names.m_prefix.back() != '/')
            names.m_prefix += '/';
        names.m_prefix += "frame-";
        names.m_suffix = ".png";
        names.m_width = 4;
        names.m_zeroPadded = true;
        return names;
    }

    bool haveField = false;
    std::string* part = &names.m_prefix;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] != '%') {
            part->push_back(argument[i]);
            continue;
        }
        if (i + 1 < argument.size() && argument[i + 1] == '%') {
            part->push_back('%');
            ++i;
            continue;
        }
        std::size_t at = i + 1;
        const bool zero = at < argument.size() && argument[at] == '0';
        if (zero)
            ++at;
        int width = 0;
        // Stopping once width reaches 100 keeps a long run of digits from overflowing the int; the
        // check below refuses anything over 9 anyway.
        while (at < argument.size() && std::isdigit(static_cast<unsigned char>(argument[at])) && width < 100)
            width = width * 10 + (argument[at++] - '0');
        if (at >= argument.size() || argument[at] != 'd' || width > 9 || haveField) {
            error = "--frames wants a folder or a file name with one number field such as %04d ('" + argument +
                    "' has " + (haveField ? "more than one" : "a % field other than %d, %Nd or %0Nd") + ")";
            return std::nullopt;
        }
        haveField = true;
        names.m_width = width;
        names.m_zeroPadded = zero;
        // Text after the field goes to the suffix: out/a%03d.png gives out/a and .png with width
        // 3.
        part = &names.m_suffix;
        i = at;
    }
    if (!haveField) {
        error = "--frames wants a folder or a file name with one number field such as %04d ('" + argument +
                "' has none)";
        return std::nullopt;
    }
    // Only the text after the number counts, so a.png%d is refused.
    if (!EndsWithPng(names.m_suffix)) {
        error = "--frames writes PNG pictures: the name '" + argument + "' should end in .png";
        return std::nullopt;
    }
    return names;
}

std::string FrameNames::NameOf(int index) const
{
    // A number longer than the width is kept whole: with %04d, 42 gives 0042 and 12345 stays
    // 12345.
    std::string number = std::to_string(index);
    if (static_cast<int>(number.size()) < m_width)
        number.insert(0, static_cast<std::size_t>(m_width) - number.size(), m_zeroPadded ? '0' : ' ');
    return m_prefix + number + m_suffix;
}

}  // namespace lumivane::effect
