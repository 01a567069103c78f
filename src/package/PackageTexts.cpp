/*
 * Describes each text of the string block by name, member pointer and whether the engine reads it,
 * so that code can walk the texts without naming the members.
 */
#include "package/PackageTexts.h"

namespace lumivane {

const std::array<PackageTextInfo, kPackageTextCount>& PackageTextFields()
{
    using T = TSCVarSizeInfo;
    // Rows stand in field-number order, not file order, and must stay so: entry 17 of
    // kPackageTextFileOrder is 15, which has to select Translations here.
    static const std::array<PackageTextInfo, kPackageTextCount> fields = {{
        {"SaverName", &T::SaverName, true},
        {"AboutText", &T::AboutText, true},
        {"WebsiteUrl", &T::WebsiteUrl, true},
        {"Unused3", &T::Unused3, false},
        {"Unused4", &T::Unused4, false},
        {"Unused5", &T::Unused5, false},
        {"Unused6", &T::Unused6, false},
        {"Unused7", &T::Unused7, false},
        {"Unused8", &T::Unused8, false},
        {"Unused9", &T::Unused9, false},
        {"F1Url", &T::F1Url, true},
        {"ExitUrl", &T::ExitUrl, true},
        {"ConfigBannerUrl", &T::ConfigBannerUrl, true},
        {"ExitBannerUrl", &T::ExitBannerUrl, true},
        {"Unused14", &T::Unused14, false},
        {"Translations", &T::Translations, true},
        {"Unused16", &T::Unused16, false},
        {"Effects", &T::Effects, true},
        {"UpdateUrl", &T::UpdateUrl, true},
        {"RssUrls", &T::RssUrls, true},
    }};
    return fields;
}

}  // namespace lumivane
