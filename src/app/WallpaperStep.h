#pragma once

namespace lumivane {

class ShowController;
struct SaverSession;

// F2 in a run whose package allows it: the picture on screen becomes the desktop's
// wallpaper (the file in the user's data folder), and the show goes on.
void SetCurrentImageAsWallpaper(ShowController& show, SaverSession& session);

}  // namespace lumivane
