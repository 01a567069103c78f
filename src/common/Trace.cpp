#include "common/Trace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace lumivane {

namespace {
std::atomic<TraceSink> g_sink{nullptr};

bool TraceEnabled()
{
    static const bool enabled = [] {
        const char* value = std::getenv("LUMIVANE_TRACE");
        return value && std::strcmp(value, "1") == 0;
    }();
    return enabled;
}
}  // namespace

void Trace(std::string_view text)
{
    if (TraceSink sink = g_sink.load()) {
        sink(text);
        return;
    }
    if (!TraceEnabled())
        return;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

void SetTraceSink(TraceSink sink) { g_sink.store(sink); }

}  // namespace lumivane
