// Watches the real program on an X display: starts it, samples one pixel of the root
// window about every millisecond, and reports once a second what a user would notice.
//
//   lumivane-bench-screenprobe SECONDS X Y -- program arguments...
//
// Prints one line per second: "second S changes C cpu_ms M rss_kb R hwm_kb H", where C is how many times
// the pixel took a new value (frames delivered, for an effect that changes every pixel of
// every frame), M the CPU time the program and its threads used, R its resident memory and
// H its peak resident memory; then "first_ms N": start to the first change of the pixel
// to a colour other than black (-1 if none). The program is ended with SIGTERM.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

long CpuMs(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    // Fields after the name: state is 3; utime 14, stime 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::atol(field.c_str());
        if (i == 15)
            stime = std::atol(field.c_str());
    }
    return (utime + stime) * 1000 / sysconf(_SC_CLK_TCK);
}

long StatusKb(pid_t pid, const char* key)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0)
            return std::atol(line.c_str() + length + 1);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 6 || std::strcmp(argv[4], "--") != 0) {
        std::fprintf(stderr, "usage: %s SECONDS X Y -- program arguments...\n", argv[0]);
        return 2;
    }
    const int seconds = std::atoi(argv[1]);
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const auto pixel = [&]() -> unsigned long {
        XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0;
        const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return value;
    };
    const unsigned long initial = pixel();

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[5], argv + 5);
        _exit(127);
    }
    long firstMs = -1;
    unsigned long last = initial;
    int changes = 0;
    int second = 1;
    while (second <= seconds) {
        const unsigned long now = pixel();
        if (now != last) {
            if (firstMs < 0 && now != 0)
                firstMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            ++changes;
            last = now;
        }
        if (Clock::now() - start >= std::chrono::seconds(second)) {
            std::printf("second %d changes %d cpu_ms %ld rss_kb %ld hwm_kb %ld\n", second, changes, CpuMs(child),
                        StatusKb(child, "VmRSS:"), StatusKb(child, "VmHWM:"));
            std::fflush(stdout);
            changes = 0;
            ++second;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::printf("first_ms %ld\n", firstMs);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    XCloseDisplay(display);
    return 0;
}
