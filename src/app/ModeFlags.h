#pragma once

#include <atomic>
#include <cstdint>

namespace lumivane {

// Process-wide mode flags. Written once while the saver window is created (the run mode
// decides them) and read everywhere afterwards; PresentationPlaying is changed only by
// the toolbar's Play and Pause, Suspended only by Suspend and Resume.
struct ModeFlags {
    bool SaverMode = false;           // content is shown: full screen, presentation or preview
    bool PreviewMode = false;         // the small picture inside a host window
    bool PresentationMode = false;    // the file runs as a presentation
    // The show runs inside a window of a host (XScreenSaver, xsecurelock, the root window):
    // the host owns the screen and the input, so nothing is grabbed or hidden, input does
    // not end the run, and no exit banner or exit address follows it.
    bool HostMode = false;
    // The show runs in an ordinary window of its own (an author trying a saver out): one
    // screen of the window's size, nothing grabbed or hidden, only Esc, q and the window's
    // close button end it, and no exit address is opened afterwards.
    bool WindowedMode = false;
    bool PresentationPlaying = true;  // in presentation mode: whether the slide timer may run
    bool Suspended = false;           // the exit filter ignores every message meanwhile
    // The host system's version code; this platform has none of the old versions, so -1.
    std::int32_t OSVersionCode = -1;
};

ModeFlags& Modes();

}  // namespace lumivane
