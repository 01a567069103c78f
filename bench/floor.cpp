// The least a crossfade frame can cost through this X server: two 1920 x 1080 pictures in
// memory are mixed by the engine's own one-pass kernel straight into a shared-memory image,
// which is put to a window in one request, and the program waits for the server before the
// next frame, as the saver's window does. No toolkit, no second thread, no overlays. Frames
// follow a fixed pace (the saver's delivered rate, so caches and clocks idle as long between
// frames as in the saver).
//
//   lumivane-bench-floor SERVER_PID [fps, default 42] [seconds, default 9] [window x, default 0]
//
// After one second of warm-up it measures for the given seconds and prints
// "fps client_ms_per_frame server_ms_per_frame" (CPU time, from /proc and getrusage).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "common/Bitmap32.h"
#include "common/DrawKernels.h"
#include "common/Random.h"

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

double ProcessCpuSeconds(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto end = text.rfind(')');
    if (end == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    long user = 0;
    long system = 0;
    // Fields 3..13 come before utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i)
        fields >> field;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double OwnCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void Advance(timespec& t, long nanoseconds)
{
    t.tv_nsec += nanoseconds;
    while (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
}

// A picture of noise over a gradient, as a photo's pixels look to the memory system.
lumivane::Bitmap32 NoisePicture(std::uint32_t seed)
{
    lumivane::Bitmap32 picture(Width, Height);
    lumivane::RandomSeed(seed);
    lumivane::Color32* pixel = picture.Bits();
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            *pixel++ = 0xFF000000u | (static_cast<std::uint32_t>(x * 255 / Width) << 16) |
                       (static_cast<std::uint32_t>(y * 255 / Height) << 8) | static_cast<std::uint32_t>(lumivane::Random(256));
    return picture;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SERVER_PID [fps] [seconds] [window x]\n", argv[0]);
        return 2;
    }
    const long server = std::atol(argv[1]);
    const double fps = argc > 2 ? std::atof(argv[2]) : 42.0;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 9.0;
    const int left = argc > 4 ? std::atoi(argv[4]) : 0;
    if (server <= 0 || fps <= 0 || seconds <= 0) {
        std::fprintf(stderr, "%s: a server PID, a positive rate and a positive time\n", argv[0]);
        return 2;
    }

    Display* display = XOpenDisplay(nullptr);
    if (!display || !XShmQueryExtension(display)) {
        std::fprintf(stderr, "%s: no X display with shared memory\n", argv[0]);
        return 1;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window window = XCreateWindow(display, RootWindow(display, screen), left, 0, Width, Height, 0,
                                        CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(display, window);
    XShmSegmentInfo segment{};
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                    nullptr, &segment, Width, Height);
    if (!image || image->bytes_per_line != Width * 4) {
        std::fprintf(stderr, "%s: needs a 32-bit visual\n", argv[0]);
        return 1;
    }
    segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * Height, IPC_CREAT | 0600);
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    XShmAttach(display, &segment);
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, nullptr);

    const lumivane::Bitmap32 older = NoisePicture(1);
    const lumivane::Bitmap32 newer = NoisePicture(2);
    auto* out = reinterpret_cast<lumivane::Color32*>(image->data);
    const auto lerp = lumivane::kernels::Fastest().LerpRows;
    const GC gc = DefaultGC(display, screen);

    const long step = static_cast<long>(1e9 / fps);
    const long warmUp = static_cast<long>(fps);
    const long frames = warmUp + static_cast<long>(fps * seconds);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    double server0 = 0;
    double client0 = 0;
    timespec started{};
    for (long frame = 0; frame < frames; ++frame) {
        if (frame == warmUp) {
            server0 = ProcessCpuSeconds(server);
            client0 = OwnCpuSeconds();
            clock_gettime(CLOCK_MONOTONIC, &started);
        }
        const auto master = static_cast<std::uint32_t>(1 + frame % 254);
        lerp(out, older.Bits(), newer.Bits(), Width * Height, master);
        XShmPutImage(display, window, gc, image, 0, 0, 0, 0, Width, Height, False);
        XSync(display, False);
        Advance(next, step);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    timespec ended{};
    clock_gettime(CLOCK_MONOTONIC, &ended);
    const double serverMs = (ProcessCpuSeconds(server) - server0) * 1000.0;
    const double clientMs = (OwnCpuSeconds() - client0) * 1000.0;
    const double wall = static_cast<double>(ended.tv_sec - started.tv_sec) +
                        static_cast<double>(ended.tv_nsec - started.tv_nsec) * 1e-9;
    const auto measured = static_cast<double>(frames - warmUp);
    std::printf("%.1f %.3f %.3f\n", measured / wall, clientMs / measured, serverMs / measured);

    XShmDetach(display, &segment);
    shmdt(segment.shmaddr);
    XCloseDisplay(display);
    return 0;
}
