/*
 * Sends diagnostic texts either to an installed sink or to standard error. A sink takes precedence
 * over the environment setting, which is read once, when a text first arrives without a sink.
 * Timed lines get a prefix computed from the process's start time, also read only once.
 */
#include "common/Trace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

namespace lumivane {

namespace {
std::atomic<TraceSink> g_sink{nullptr};

enum class TraceOutput { Off, Plain, Timed };

TraceOutput TraceMode()
{
    // Initialised on first use, so later changes to the variable have no effect.
    static const TraceOutput mode = [] {
        const char* value = std::getenv("LUMIVANE_TRACE");
        if (value && std::strcmp(value, "1") == 0)
            return TraceOutput::Plain;
        if (value && std::strcmp(value, "time") == 0)
            return TraceOutput::Timed;
        return TraceOutput::Off;
    }();
    return mode;
}

// Milliseconds since the process was started (by the kernel's count, in its clock ticks), so
// that a timed trace also shows what happened before main: loading the libraries.
double MsSinceProcessStart()
{
    static const double startMs = [] {
        std::ifstream stat("/proc/self/stat");
        std::string line;
        std::getline(stat, line);
        // The process name stands in parentheses and may itself contain blanks or parentheses, so
        // fields are counted from the last one.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos)
            return -1.0;
        // Fields after the name: the state is field 3, the start time field 22.
        const char* fields = line.c_str() + close + 2;
        // Steps over 19 blanks to get from field 3 to field 22; a line that is too short leaves a
        // null pointer.
        for (int field = 3; field < 22 && fields; ++field) {
            fields = std::strchr(fields, ' ');
            if (fields)
                ++fields;
        }
        const long ticksPerSecond = sysconf(_SC_CLK_TCK);
        if (!fields || ticksPerSecond <= 0)
            return -1.0;
        // At 100 ticks per second, a start time of 5000 becomes 50000 ms.
        return std::strtod(fields, nullptr) * 1000.0 / static_cast<double>(ticksPerSecond);
    }();
    timespec now{};
    // The kernel's start time counts from boot, including time suspended, so this clock has the
    // same origin.
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    return startMs < 0 ? 0.0 : nowMs - startMs;
}
}  // namespace

void Trace(std::string_view text)
{
    // The sink runs outside the mutex below, so threads that trace together may be in it together.
    if (TraceSink sink = g_sink.load()) {
        sink(text);
        return;
    }
    const TraceOutput mode = TraceMode();
    if (mode == TraceOutput::Off)
        return;
    // Keeps the time prefix and its text together when several threads write.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (mode == TraceOutput::Timed)
        std::fprintf(stderr, "%8.1f ", MsSinceProcessStart());
    // A string_view need not end in a zero byte, so the length is passed as the precision.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

void SetTraceSink(TraceSink sink) { g_sink.store(sink); }

}  // namespace lumivane
