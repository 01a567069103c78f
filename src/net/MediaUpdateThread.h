#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/UiDispatcher.h"
#include "net/UpdateDescription.h"

namespace lumivane {

// Fetches the saver's update description on a worker and applies its commands through
// hooks that run on the user-interface thread while the worker waits: a "delete" retires a
// known update, an "add" of a URL not yet active downloads the file and hands it over.
class TMediaUpdateThread {
public:
    // GET of an http or https address into memory, at most maxBytes; throws on any failure.
    // `stop` breaks a running download off.
    using Downloader = std::function<std::string(const std::string& url, std::int64_t maxBytes, const std::atomic<bool>& stop)>;

    explicit TMediaUpdateThread(std::string descriptionUrl, Downloader download = HttpDownload,
                                UiDispatcher& dispatcher = CurrentUiDispatcher());
    // Asks the worker to stop and joins it; a running download is broken off.
    ~TMediaUpdateThread();
    TMediaUpdateThread(const TMediaUpdateThread&) = delete;
    TMediaUpdateThread& operator=(const TMediaUpdateThread&) = delete;

    // Before Start: an update applied in an earlier run. A URL already known (ignoring
    // case) is not added twice.
    void AddKnown(const std::string& url, bool active);
    void Start();
    // From now on no hook runs; the worker ends after its current network call.
    void Terminate();

    bool Done() const { return m_done.load(); }
    bool Failed() const { return m_failed.load(); }

    // The hooks, each on the user-interface thread.
    std::function<void(const TUpdateCommand&)> OnDelete;
    std::function<bool(const TUpdateCommand&)> OnConfirm;
    std::function<void(const TUpdateCommand&)> OnAdd;

    // The production downloader: HttpGet with a 30 s read time-out and 5 redirects.
    static std::string HttpDownload(const std::string& url, std::int64_t maxBytes, const std::atomic<bool>& stop);

private:
    void Execute();
    // Runs the work on the user-interface thread unless termination was asked for.
    void Hand(const std::function<void()>& work);
    std::ptrdiff_t FindKnown(const std::string& url) const;

    std::string m_descriptionUrl;
    Downloader m_download;
    UiDispatcher& m_dispatcher;
    std::vector<std::string> m_knownUrls;
    std::vector<bool> m_knownActive;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_done{false};
    HandOverGate m_gate;
    std::thread m_thread;
};

}  // namespace lumivane
