#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/Bitmap32.h"
#include "common/Geometry.h"

namespace lumivane::effect {

// Two pictures on a screen, the way a saver shows them one after the other.
struct SceneRequest {
    std::string OldPath;  // the picture on the screen before the transition
    std::string NewPath;  // the picture the transition leads to
    // The screen; none takes the new picture's own size.
    std::optional<Size> ScreenSize;
    // The size and position mode of both pictures (the setting "Stretch"): 0 fit, 1 stretch,
    // 2 actual size, 3 actual size at random, 4 shrink, 5 shrink at random, 6 fill, any
    // other value fit at random.
    std::int32_t SizeMode = 0;
    // A picture's own mode (an item's SizeMode), in place of the one above for that picture.
    std::optional<std::int32_t> OldSizeMode;
    std::optional<std::int32_t> NewSizeMode;
    // The screen's background colour (0x00BBGGRR, the package's colour form), where a
    // picture does not cover it.
    std::uint32_t BackgroundBgr = 0;
};

// What the transition engine receives from the saver for that change.
struct SaverScene {
    Bitmap32 OldFrame;  // the screen's last frame: the old picture, shown directly
    Bitmap32 NewFrame;  // the new picture as composed for the transition
};

// Composes both pictures with the saver's own composition on one screen of the requested
// size: the old picture is shown directly, as the first picture of a run is, and becomes
// the screen's last frame; the new one is composed by its size mode and handed to the
// transition. Random positions come from the process's random generator. Returns an error
// naming the file when a picture cannot be read, or the screen size is unusable.
std::optional<SaverScene> ComposeSaverScene(const SceneRequest& request, std::string& error);

// The size of the picture in a file, when it can be decoded; the error names the file.
std::optional<Size> PictureFileSize(const std::string& path, std::string& error);

}  // namespace lumivane::effect
