#pragma once

#include <QImage>
#include <string>

namespace lumivane {

// FIXME: placeholder until the package and settings are wired in.
struct SaverSettingsPlaceholder {
    bool DesktopStart = false;
};

struct SaverSession {
    SaverSettingsPlaceholder Settings;
    bool AllowPresentationMode() const { return true; }
    bool LoadPreviewPicture(const std::string&, QImage&) { return false; }
    std::string TempFolder() const { return "/tmp/"; }
    void SaveSettings() {}
};

}  // namespace lumivane
