#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace lumivane {

// Loads the media libraries that making the first media player would load, on a thread of
// its own while the show starts, so that the player made after the first picture starts
// its sound at once. Only what is safe off the user-interface thread is done here: loading
// Qt's multimedia back end as a library (no Qt object of it is made), initialising
// GStreamer and reading its plugin registry, and loading the GStreamer plugins a player and
// its device list use. The libraries are found by name at run time: the program does not
// link them, so a show that plays nothing never loads them.
//
// What the thread has not done yet when the player is made, the player does as before;
// GStreamer's own lock makes the two initialisations one.
class MediaBackendWarmUp {
public:
    MediaBackendWarmUp() = default;
    // Waits for the thread: the libraries it is loading stay loaded.
    ~MediaBackendWarmUp();
    MediaBackendWarmUp(const MediaBackendWarmUp&) = delete;
    MediaBackendWarmUp& operator=(const MediaBackendWarmUp&) = delete;

    // Starts the thread; a second call does nothing. Call on the user-interface thread.
    void Start();
    bool Started() const { return m_thread.joinable(); }
    bool Finished() const { return m_finished.load(); }
    // How many warm-ups this process has started; for the tests.
    static int StartCount();

private:
    static void Run(const std::string& backend, const std::string& backendPlugin);

    std::thread m_thread;
    std::atomic<bool> m_finished{false};
};

}  // namespace lumivane
