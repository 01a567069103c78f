#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/UiDispatcher.h"
#include "net/FeedParser.h"

namespace lumivane {

struct TRssItem {
    std::string Title;        // UTF-8, as the feed gives it
    std::string Description;  // UTF-8, may hold HTML mark-up
    std::string Link;
    double PubDate = 0;       // days since 1899-12-30 (UTC); 0 when the feed gives none
    bool Shown = false;
    std::int32_t FeedIndex = 0;
    std::int32_t ItemIndex = 0;
};
using TRssItems = std::vector<TRssItem>;

// The user agent the reader sends.
inline constexpr const char* kRssUserAgent = "Lumivane 5.0; RSS reader";
// Feeds larger than this are dropped.
inline constexpr std::int64_t kMaxFeedBytes = 4 * 1024 * 1024;

// Merges a feed's batch into the list: by date, newest first (equal dates in arrival order,
// undated items after every dated one); by position, the first items of all feeds in feed
// order, then the second items, and so on.
void MergeRssItems(TRssItems& items, const TRssItems& incoming, bool orderByPosition);
// The first item not shown in this cycle, marked shown; when all were shown a new cycle
// starts with the first. False for an empty list.
bool NextRssItem(TRssItems& items, TRssItem& item);

// The items of a parsed feed as the reader hands them over.
TRssItems RssItemsFromFeed(const ParsedFeed& feed, std::int32_t feedIndex);

// Downloads (http and https only, at most kMaxFeedBytes, 10 s read time-out, 5 redirects)
// and parses one feed; throws on any failure. `stop` ends a running download.
ParsedFeed DownloadFeed(const std::string& address, const std::atomic<bool>& stop);

// Reads every feed of the saver once on a worker and merges each feed's items into Items on
// the user-interface thread. Items and NextItem belong to the user-interface thread.
class TRssReaderThread {
public:
    using FeedFetcher = std::function<ParsedFeed(const std::string& address, const std::atomic<bool>& stop)>;

    // `addresses`: one feed address per line. Nothing runs until Start.
    TRssReaderThread(std::string_view addresses, bool orderByPosition, FeedFetcher fetch = DownloadFeed,
                     UiDispatcher& dispatcher = CurrentUiDispatcher());
    // Asks the worker to stop and joins it; a running download is broken off, so this
    // returns within moments even while a server stalls.
    ~TRssReaderThread();
    TRssReaderThread(const TRssReaderThread&) = delete;
    TRssReaderThread& operator=(const TRssReaderThread&) = delete;

    void Start();
    // Asks the worker to stop without waiting: no merge runs from now on.
    void Terminate();
    bool Done() const { return m_done.load(); }

    bool NextItem(TRssItem& item) { return NextRssItem(m_items, item); }
    const TRssItems& Items() const { return m_items; }
    const std::vector<std::string>& Feeds() const { return m_feeds; }

private:
    void Execute();
    void Merge();

    std::vector<std::string> m_feeds;
    bool m_orderByPosition;
    FeedFetcher m_fetch;
    UiDispatcher& m_dispatcher;
    TRssItems m_items;
    TRssItems m_incoming;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_done{false};
    HandOverGate m_gate;
    std::thread m_thread;
};

}  // namespace lumivane
