#include "platform/MediaBackendWarmUp.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <dlfcn.h>
#include <ctime>
#include <unistd.h>

#include "common/Trace.h"

namespace lumivane {

namespace {

std::atomic<int> g_startCount{0};

// The few GStreamer declarations used here; the library is opened at run time.
struct GList {
    void* data;
    GList* next;
    GList* prev;
};
using InitCheck = int (*)(int*, char***, void**);
using ErrorFree = void (*)(void*);
using LoadPlugin = void* (*)(const char*);
using Unref = void (*)(void*);
using ListProviders = GList* (*)(int);
using LoadFeature = void* (*)(void*);
using FreeFeatures = void (*)(GList*);
constexpr int kRankMarginal = 64;

// The plugins every player loads for a sound: reading and recognising the file, the
// decoding bin, the conversions, the volume and the sound server's sink.
constexpr const char* kPlayerPlugins[] = {"coreelements", "typefindfunctions", "playback", "audioconvert",
                                          "audioresample", "volume", "autodetect", "pulseaudio"};

template <typename Function>
Function Symbol(void* library, const char* name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

void WarmUpGStreamer()
{
    // Never closed: the player made later uses the same library, and GStreamer cannot be
    // unloaded once initialised.
    void* gst = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!gst)
        return;
    const auto initCheck = Symbol<InitCheck>(gst, "gst_init_check");
    const auto errorFree = Symbol<ErrorFree>(gst, "g_error_free");
    const auto loadPlugin = Symbol<LoadPlugin>(gst, "gst_plugin_load_by_name");
    const auto unref = Symbol<Unref>(gst, "gst_object_unref");
    const auto listProviders = Symbol<ListProviders>(gst, "gst_device_provider_factory_list_get_device_providers");
    const auto loadFeature = Symbol<LoadFeature>(gst, "gst_plugin_feature_load");
    const auto freeFeatures = Symbol<FreeFeatures>(gst, "gst_plugin_feature_list_free");
    if (!initCheck || !errorFree || !loadPlugin || !unref || !listProviders || !loadFeature || !freeFeatures)
        return;
    void* error = nullptr;
    if (!initCheck(nullptr, nullptr, &error)) {
        if (error)
            errorFree(error);
        return;
    }
    for (const char* name : kPlayerPlugins)
        if (void* plugin = loadPlugin(name))
            unref(plugin);
    // The device list probes every device provider: their plugins are loaded here, the
    // probing itself (it talks to the sound server) is left to the player.
    GList* providers = listProviders(kRankMarginal);
    for (GList* entry = providers; entry; entry = entry->next)
        if (void* loaded = loadFeature(entry->data))
            unref(loaded);
    freeFeatures(providers);
}

}  // namespace

MediaBackendWarmUp::~MediaBackendWarmUp()
{
    if (m_thread.joinable())
        m_thread.join();
}

int MediaBackendWarmUp::StartCount() { return g_startCount.load(); }

void MediaBackendWarmUp::Start()
{
    if (m_thread.joinable())
        return;
    // The back end Qt Multimedia will choose, and the file of its plugin, as Qt's plugin
    // loader finds it.
    QString backend = qEnvironmentVariable("QT_MEDIA_BACKEND");
    if (backend.isEmpty())
        backend = QStringLiteral("gstreamer");
    QString pluginFile;
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        const QString candidate = folder + QStringLiteral("/multimedia/lib") + backend + QStringLiteral("mediaplugin.so");
        if (QFileInfo(candidate).isFile()) {
            pluginFile = candidate;
            break;
        }
    }
    ++g_startCount;
    m_thread = std::thread([this, backend = backend.toStdString(), pluginFile = pluginFile.toStdString()] {
        Run(backend, pluginFile);
        m_finished = true;
    });
}

void MediaBackendWarmUp::Run(const std::string& backend, const std::string& backendPlugin)
{
    // This thread only: the show's own threads keep the processor they need.
    if (backend == "gstreamer")
        WarmUpGStreamer();
    // Loading the plugin's library maps and links it and the libraries it needs; Qt's
    // plugin loader later opens the same library and makes its objects on its own thread.
    if (!backendPlugin.empty())
        dlopen(backendPlugin.c_str(), RTLD_LAZY | RTLD_LOCAL);
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    Trace("Media libraries loaded ahead, in " + std::to_string(cpu.tv_sec * 1000 + cpu.tv_nsec / 1000000) +
          " ms of processor time");
}

}  // namespace lumivane
