#pragma once

#include <optional>
#include <string>

namespace lumivane::effect {

// The file names of a numbered frame series: a folder (DIR/frame-0000.png, ...) or a
// pattern with one number field in the printf style, "%d", "%4d" or "%04d" ("%%" is a
// percent sign), such as "out/frame-%04d.png". Only the number is ever substituted.
class FrameNames {
public:
    // The names a --frames argument stands for; none, with the reason in error, when it is
    // a pattern without exactly one number field or its name does not end in ".png".
    static std::optional<FrameNames> Parse(const std::string& argument, std::string& error);

    std::string NameOf(int index) const;

private:
    std::string m_prefix;
    std::string m_suffix;
    int m_width = 0;
    bool m_zeroPadded = false;
};

}  // namespace lumivane::effect
