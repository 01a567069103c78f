/*
 * Fetches the update description on a worker thread, parses it into commands and applies them in
 * document order through hooks. Hand carries each hook to the user-interface thread and checks for
 * termination first. The known URLs and their active flags are two parallel lists that AddKnown
 * fills before Start; the worker then reads and edits them without a lock, so they must be left
 * alone while it runs. What the threads share besides is a few atomic flags and the gate that
 * Terminate closes.
 */
#include "net/MediaUpdateThread.h"

#include <algorithm>
#include <cctype>

#include "common/Trace.h"
#include "platform/http/HttpGet.h"

namespace lumivane {

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                  // tolower is undefined for negative values, and bytes above 0x7F are negative
                  // where char is signed, hence the casts.
                  return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
              });
}

}  // namespace

TMediaUpdateThread::TMediaUpdateThread(std::string descriptionUrl, Downloader download, UiDispatcher& dispatcher)
    : m_descriptionUrl(std::move(descriptionUrl)), m_download(std::move(download)), m_dispatcher(dispatcher)
{
}

TMediaUpdateThread::~TMediaUpdateThread()
{
    // The stop request must precede the join: a worker waiting for the user-interface thread could
    // never finish if that thread were blocked here.
    Terminate();
    if (m_thread.joinable())
        m_thread.join();
}

std::string TMediaUpdateThread::HttpDownload(const std::string& url, std::int64_t maxBytes, const std::atomic<bool>& stop)
{
    HttpRequest request;
    request.Url = url;
    request.ReadTimeoutMs = 30000;
    request.MaxRedirects = 5;
    request.MaxBytes = maxBytes;
    const HttpResponse response = HttpGet(request, &stop);
    return response.Body.toStdString();
}

void TMediaUpdateThread::AddKnown(const std::string& url, bool active)
{
    // Both lists grow together, so an index from FindKnown is valid in either.
    if (m_terminated || FindKnown(url) >= 0)
        return;
    m_knownUrls.push_back(url);
    m_knownActive.push_back(active);
}

std::ptrdiff_t TMediaUpdateThread::FindKnown(const std::string& url) const
{
    for (std::size_t i = 0; i < m_knownUrls.size(); ++i) {
        if (SameIgnoringCase(m_knownUrls[i], url))
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

void TMediaUpdateThread::Start()
{
    // A thread stays joinable after its function has returned, so a second Start never repeats the
    // run.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Execute(); });
}

void TMediaUpdateThread::Terminate()
{
    // Set before the gate closes, so that a worker whose hand-over is turned away finds the flag
    // set at its next check.
    m_terminated = true;
    m_gate.Close();
}

void TMediaUpdateThread::Hand(const std::function<void()>& work)
{
    if (!m_terminated)
        m_dispatcher.RunSyncUnlessClosed(work, m_gate);
}

void TMediaUpdateThread::Execute()
{
    TUpdateCommands commands;
    try {
        const std::string text = m_download(m_descriptionUrl, kMaxUpdateDescriptionBytes, m_terminated);
        if (m_terminated)
            return;
        commands = ParseUpdateDescription(QByteArray::fromStdString(text));
    } catch (const std::exception& error) {
        Trace(std::string("Update description not read: ") + error.what());
        // A failed description still reaches the end with an empty command list, so Failed and
        // Done both become true. Termination returns early and leaves Done false.
        m_failed = true;
        commands.clear();
    }
    for (TUpdateCommand& command : commands) {
        if (m_terminated)
            return;
        // Looked up afresh for each command, because an erase further down shifts the indexes.
        std::ptrdiff_t known = FindKnown(command.Url);
        if (command.Command == "delete" && known >= 0 && m_knownActive[static_cast<std::size_t>(known)]) {
            Hand([&] {
                if (OnDelete)
                    OnDelete(command);
            });
            // Cleared even when no hook is set; a later "add" of the same URL in this description
            // then counts as new.
            m_knownActive[static_cast<std::size_t>(known)] = false;
        }
        if (command.Command != "add")
            continue;
        if (known >= 0) {
            if (m_knownActive[static_cast<std::size_t>(known)])
                continue;  // applied already
            // A retired update may be added again.
            m_knownUrls.erase(m_knownUrls.begin() + known);
            // The same index leaves both lists, or the flags after it would belong to other URLs.
            m_knownActive.erase(m_knownActive.begin() + known);
        }
        // Stays false when Hand does not run the work, so a refused hand-over counts as a refusal.
        bool accept = false;
        Hand([&] { accept = OnConfirm ? OnConfirm(command) : true; });
        if (!accept || m_terminated)
            continue;
        try {
            command.Content = m_download(command.Url, kMaxUpdateMediaBytes, m_terminated);
        } catch (const std::exception& error) {
            Trace("Update not downloaded: " + command.Url + ": " + error.what());
            // The add hook still runs after a failed download and receives an empty Content.
            command.Content.clear();
        }
        Hand([&] {
            if (OnAdd)
                OnAdd(command);
        });
        // The commands live until the loop ends, so without this each file, up to 64 MiB, would
        // stay in memory.
        command.Content.clear();
        command.Content.shrink_to_fit();
    }
    m_done = true;
}

}  // namespace lumivane
