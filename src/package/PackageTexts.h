#pragma once

#include <array>
#include <string>
#include <string_view>

namespace lumivane {

inline constexpr int kPackageTextCount = 20;

// The twenty texts of the string block, in their declared order 0..19. The texts the
// engine does not read keep a name after their number so that tools can still carry them.
struct TSCVarSizeInfo {
    std::string SaverName;        // 0
    std::string AboutText;        // 1
    std::string WebsiteUrl;       // 2
    std::string Unused3;
    std::string Unused4;
    std::string Unused5;
    std::string Unused6;
    std::string Unused7;
    std::string Unused8;
    std::string Unused9;
    std::string F1Url;            // 10
    std::string ExitUrl;          // 11
    std::string ConfigBannerUrl;  // 12
    std::string ExitBannerUrl;    // 13
    std::string Unused14;
    std::string Translations;     // 15
    std::string Unused16;
    std::string Effects;          // 17
    std::string UpdateUrl;        // 18
    std::string RssUrls;          // 19
};

struct PackageTextInfo {
    std::string_view Name;
    std::string TSCVarSizeInfo::*Text;
    bool ReadByEngine;
};

// The texts in declared order (index = field number).
const std::array<PackageTextInfo, kPackageTextCount>& PackageTextFields();

// The order of the texts in the file: fields 0..14, then 16, 17, 15, 18, 19. The sixteenth
// text of the block is therefore field 16, the seventeenth Effects, the eighteenth
// Translations.
inline constexpr std::array<int, kPackageTextCount> kPackageTextFileOrder = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 15, 18, 19};

}  // namespace lumivane
