#pragma once

#include <memory>
#include <string>

#include "common/Bitmap32.h"
#include "common/Geometry.h"

namespace lumivane {

// Frames for one X11 window, drawn into shared memory of our own and put to the window on
// an X connection of our own, past the toolkit's back buffer. The toolkit asks the server
// for a round trip before it draws into its back buffer again (to be sure the server has
// read the last frame), which wakes three of our threads and the server once more per
// frame. Here the server reports each frame read with an event that simply waits in our
// connection until the next frame looks for it.
//
// Everything runs on the thread that opened the output. Only where the server takes
// 32-bit pixels in Bitmap32's byte order for the window (24-bit colour, blue in the low
// byte) and can share memory with this process; elsewhere Open gives nothing and frames go
// the toolkit's way.
class SharedMemoryOutput {
public:
    // The X display the toolkit's windows are on (empty: $DISPLAY's, or not X11).
    static std::string ToolkitDisplay();
    // Waits until the X server has handled everything the toolkit sent, so that a frame of
    // ours that follows the toolkit's frames cannot overtake them (the server reads the two
    // connections in no set order).
    static void WaitForToolkitRequests();

    // A window of `size` on the display named (empty: $DISPLAY's). Nothing when there is no
    // such display, or the window or the server does not suit.
    static std::unique_ptr<SharedMemoryOutput> Open(const std::string& display, unsigned long window, Size size);
    ~SharedMemoryOutput();
    SharedMemoryOutput(const SharedMemoryOutput&) = delete;
    SharedMemoryOutput& operator=(const SharedMemoryOutput&) = delete;

    Size GetSize() const { return m_target.GetSize(); }
    // The picture the next frame is drawn into, once the server has read the last one.
    Bitmap32& Target();
    // What the window shows of ours: the last frame put (the alpha byte is not shown).
    const Bitmap32& Shown() const { return m_target; }
    // The picture goes to the window: whole, or only `area` of it. False once the connection
    // has failed; the output is then of no further use.
    bool Put();
    bool Put(const Rect& area);
    // Waits until the server has read every frame put, so that what the toolkit draws into
    // the window afterwards is not overtaken by one of ours.
    void Finish();

private:
    struct Connection;
    explicit SharedMemoryOutput(std::unique_ptr<Connection> connection, Bitmap32 target);

    std::unique_ptr<Connection> m_connection;
    Bitmap32 m_target;  // over the shared memory
};

}  // namespace lumivane
