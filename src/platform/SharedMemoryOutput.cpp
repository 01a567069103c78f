/*
 * Shows pictures in an X11 window from memory that this process and the X server both map. Open
 * checks the window's pixel layout and the server's abilities, shares the memory and lays a bitmap
 * over it. A frame then runs through Target, which waits for earlier puts, the caller's drawing,
 * and Put, which sends the request and counts it as pending; the next Target or Finish collects
 * the completion events. Once the connection has failed, waits end at once and Put returns false.
 * Built without the XCB shared memory support, Open returns nothing.
 */
#include "platform/SharedMemoryOutput.h"

#include <cstdlib>
#include <utility>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#if LUMIVANE_HAVE_XCB_SHM
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#endif
#if LUMIVANE_HAVE_X11
// Last: Xlib's macros (None, Bool, Status) would clash with names in the headers above.
#include <X11/Xlib.h>
#endif

namespace lumivane {

std::string SharedMemoryOutput::ToolkitDisplay()
{
#if LUMIVANE_HAVE_X11
    // Without an application object, or on a platform other than X11, there is no interface to ask
    // and the result is the empty string.
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (Display* display = x11->display())
            return DisplayString(display);
#endif
    return {};
}

// The server handles one connection's requests in order, so the answer to a request sent last
// proves that those before it were handled. The input focus serves only as a cheap question with a
// reply, which is freed unread.
void SharedMemoryOutput::WaitForToolkitRequests()
{
#if LUMIVANE_HAVE_XCB_SHM
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (xcb_connection_t* connection = x11->connection())
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
#endif
}

#if LUMIVANE_HAVE_XCB_SHM

namespace {

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// XCB hands out replies allocated with malloc, which the caller must free; a null reply stays null
// and can be tested as such.
template <typename Reply>
ReplyPtr<Reply> Owned(Reply* reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

// The visual's colours are where Bitmap32 keeps them: 0x00RRGGBB in a 32-bit pixel.
bool IsBitmapVisual(const xcb_setup_t* setup, xcb_visualid_t visual)
{
    // Visuals are listed per depth and depths per screen, so all three levels are walked until the
    // window's visual turns up; that one entry decides.
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem; xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
                const xcb_visualtype_t* v = visuals.data;
                if (v->visual_id == visual)
                    return v->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v->red_mask == 0xFF0000u
                           && v->green_mask == 0x00FF00u && v->blue_mask == 0x0000FFu;
            }
        }
    }
    return false;
}

bool HasThirtyTwoBitPixelsOfDepth24(const xcb_setup_t* setup)
{
    // With the low byte first, the pixel 0x00112233 lies in memory as 33 22 11 00, which is how a
    // little-endian processor stores the same number.
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    // Depth 24 says nothing about storage: a server may pack such pixels into 24 bits, and rows of
    // 4-byte pixels would then be misread.
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats))
        if (formats.data->depth == 24)
            return formats.data->bits_per_pixel == 32;
    return false;
}

}  // namespace

// Owns everything Open acquires on the way. A null or zero field means not acquired yet, so Open
// can return at any check and the destructor releases just what is there.
struct SharedMemoryOutput::Connection {
    xcb_connection_t* X = nullptr;
    xcb_window_t Window = 0;
    xcb_gcontext_t Gc = 0;
    xcb_shm_seg_t Segment = 0;
    std::uint8_t CompletionEvent = 0;
    void* Memory = nullptr;
    std::size_t Bytes = 0;
    int Pending = 0;  // frames put whose completion (or error) has not come yet
    // Never cleared again: after a failure no more requests are sent, and only the disconnect and
    // the unmapping are left to do.
    bool Failed = false;

    ~Connection()
    {
        // Before anything is released, the server must have finished reading the frames put.
        WaitForAll();
        if (X && !Failed) {
            if (Segment)
                xcb_shm_detach(X, Segment);
            if (Gc)
                xcb_free_gc(X, Gc);
            xcb_flush(X);
        }
        // A connection that failed to open still has to be disconnected, as xcb_connect returns an
        // object even then.
        if (X)
            xcb_disconnect(X);
        if (Memory)
            munmap(Memory, Bytes);
    }

    // Every frame put ends in a completion event, or in an error when the window has gone.
    void WaitForAll()
    {
        while (Pending > 0 && !Failed) {
            xcb_generic_event_t* event = xcb_wait_for_event(X);
            // No event means that the connection itself broke, so no completion can follow.
            if (!event) {
                Failed = true;
                break;
            }
            // The top bit only marks events sent by another client; without it, 0 is an error and
            // other values are event numbers.
            const std::uint8_t type = event->response_type & 0x7F;
            if (type == CompletionEvent) {
                --Pending;
            } else if (type == 0) {
                // Only puts are sent without waiting for an answer, so this one never completes.
                --Pending;
                Failed = true;
            }
            std::free(event);
        }
        if (Failed)
            Pending = 0;
    }
};

std::unique_ptr<SharedMemoryOutput> SharedMemoryOutput::Open(const std::string& display, unsigned long window,
                                                             Size size)
{
    // The put request carries the picture's width and height as 16-bit numbers, so 65535 is the
    // longest side it can name.
    if (size.Width <= 0 || size.Height <= 0 || size.Width > 0xFFFF || size.Height > 0xFFFF)
        return nullptr;
    if (display.empty() && !std::getenv("DISPLAY"))
        return nullptr;
    auto connection = std::make_unique<Connection>();
    Connection& c = *connection;
    c.X = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    if (xcb_connection_has_error(c.X)) {
        c.Failed = true;
        return nullptr;
    }
    c.Window = static_cast<xcb_window_t>(window);
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c.X, &xcb_shm_id);
    if (!shm || !shm->present)
        return nullptr;
    // The server assigns an extension's event numbers at run time, so the completion event is
    // known only as an offset from the first one.
    c.CompletionEvent = static_cast<std::uint8_t>(shm->first_event + XCB_SHM_COMPLETION);

    // The geometry gives the window's depth and the attributes give its visual. Either reply is
    // null when the window does not exist.
    const auto geometry = Owned(xcb_get_geometry_reply(c.X, xcb_get_geometry(c.X, c.Window), nullptr));
    const auto attributes =
        Owned(xcb_get_window_attributes_reply(c.X, xcb_get_window_attributes(c.X, c.Window), nullptr));
    const xcb_setup_t* setup = xcb_get_setup(c.X);
    if (!geometry || !attributes || geometry->depth != 24 || !HasThirtyTwoBitPixelsOfDepth24(setup)
        || !IsBitmapVisual(setup, attributes->visual))
        return nullptr;

    // The memory goes to the server as a file descriptor (MIT-SHM 1.2), which names this very
    // memory wherever the server runs; a System V segment's number would mean another
    // segment to a server in another namespace. A server that cannot take descriptors
    // (an older one, or one across the network) gets nothing.
    const auto version = Owned(xcb_shm_query_version_reply(c.X, xcb_shm_query_version(c.X), nullptr));
    if (!version || version->major_version < 1 || (version->major_version == 1 && version->minor_version < 2))
        return nullptr;
    // Four bytes per pixel without row padding: 1920 x 1080 takes 8,294,400 bytes. The widening
    // comes before the multiplication so that the product is not computed in int.
    c.Bytes = static_cast<std::size_t>(size.Width) * static_cast<std::size_t>(size.Height) * 4;
    const int fd = memfd_create("lumivane-frame", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (ftruncate(fd, static_cast<off_t>(c.Bytes)) != 0) {
        close(fd);
        return nullptr;
    }
    void* memory = mmap(nullptr, c.Bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    // From here on the destructor unmaps the memory; the returns above had to close the descriptor
    // themselves.
    c.Memory = memory;
    c.Segment = xcb_generate_id(c.X);
    // The connection sends the descriptor and closes it.
    xcb_generic_error_t* error = xcb_request_check(c.X, xcb_shm_attach_fd_checked(c.X, c.Segment, fd, 0));
    if (error || xcb_connection_has_error(c.X)) {
        std::free(error);
        // The segment was not attached, and zero keeps the destructor from detaching it.
        c.Segment = 0;
        return nullptr;
    }
    c.Gc = xcb_generate_id(c.X);
    xcb_create_gc(c.X, c.Gc, c.Window, 0, nullptr);
    Bitmap32 target = Bitmap32::Over(static_cast<Color32*>(c.Memory), size.Width, size.Height);
    return std::unique_ptr<SharedMemoryOutput>(new SharedMemoryOutput(std::move(connection), std::move(target)));
}

// Drawing before the wait is over could change a frame that the server is still reading. The
// pixels of the last frame are still there afterwards, so a caller may redraw just a part.
Bitmap32& SharedMemoryOutput::Target()
{
    m_connection->WaitForAll();
    return m_target;
}

bool SharedMemoryOutput::Put(const Rect& area)
{
    Connection& c = *m_connection;
    if (c.Failed)
        return false;
    // Clipping keeps the casts below from wrapping: an area from -10 to 50 across is sent as x = 0
    // and width 50. An area wholly outside counts as success, with no request sent and nothing
    // pending.
    const Rect part = area.Intersected(m_target.BoundsRect());
    if (part.IsEmpty())
        return true;
    const auto x = static_cast<std::uint16_t>(part.Left);
    const auto y = static_cast<std::uint16_t>(part.Top);
    // The full size comes first because the server derives the row length from it; then follow the
    // part's place and size in the picture, and the same place in the window. The 1 asks for the
    // completion event that WaitForAll counts.
    xcb_shm_put_image(c.X, c.Window, c.Gc, static_cast<std::uint16_t>(m_target.Width()),
                      static_cast<std::uint16_t>(m_target.Height()), x, y, static_cast<std::uint16_t>(part.Width()),
                      static_cast<std::uint16_t>(part.Height()), static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 1, c.Segment, 0);
    if (xcb_flush(c.X) <= 0) {
        c.Failed = true;
        return false;
    }
    // Counted only after a successful flush, since a request that never left would bring no
    // completion to wait for.
    ++c.Pending;
    return true;
}

bool SharedMemoryOutput::Put() { return Put(m_target.BoundsRect()); }

void SharedMemoryOutput::Finish() { m_connection->WaitForAll(); }

#else

struct SharedMemoryOutput::Connection {};

std::unique_ptr<SharedMemoryOutput> SharedMemoryOutput::Open(const std::string&, unsigned long, Size)
{
    return nullptr;
}
Bitmap32& SharedMemoryOutput::Target() { return m_target; }
bool SharedMemoryOutput::Put() { return false; }
bool SharedMemoryOutput::Put(const Rect&) { return false; }
void SharedMemoryOutput::Finish() {}

#endif

SharedMemoryOutput::SharedMemoryOutput(std::unique_ptr<Connection> connection, Bitmap32 target)
    : m_connection(std::move(connection)), m_target(std::move(target))
{
}

// Defined here because the unique_ptr can only delete Connection where that type is complete. The
// bitmap, declared after the connection, is destroyed first, before its memory is unmapped.
SharedMemoryOutput::~SharedMemoryOutput() = default;

}  // namespace lumivane
