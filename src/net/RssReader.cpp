/*
 * Reads feed addresses one after another on a worker, turns each parsed feed into a batch of items
 * and merges it into one ordered list. The worker fills the batch and then waits while Merge runs
 * on the user-interface thread, so neither the batch nor the list needs a lock. NextRssItem takes
 * items from that same list and marks them shown, and the marks move along with the items when a
 * later merge shifts them.
 */
#include "net/RssReader.h"

#include <limits>

#include "common/Trace.h"
#include "net/FeedDate.h"
#include "platform/http/HttpGet.h"

namespace lumivane {

// An insertion sort that relies on the list being in order already. By date, 25 merged into 30, 20
// stops at 20 and gives 30, 25, 20. By position, feeds with items 0, 1 each give 0, 0, 1, 1, the
// earlier feed first in each pair.
void MergeRssItems(TRssItems& items, const TRssItems& incoming, bool orderByPosition)
{
    const std::size_t used = items.size();
    // The tail grows by free slots that accept any item, so an item that goes before no
    // entry lands in the first free one.
    TRssItem freeSlot;
    freeSlot.PubDate = 0;
    freeSlot.ItemIndex = std::numeric_limits<std::int32_t>::max();
    items.resize(used + incoming.size(), freeSlot);
    // Entries below this count are in order and those from it on are free; each incoming item uses
    // up one free slot.
    std::size_t filled = used;
    for (const TRssItem& x : incoming) {
        std::size_t j = 0;
        for (; j < filled; ++j) {
            const TRssItem& entry = items[j];
            // The comparison is strict, so an equal key goes behind the entries already there. An
            // undated item has 0, which is not greater than another 0 or a later date, and so ends
            // up last.
            if (orderByPosition ? x.ItemIndex < entry.ItemIndex : x.PubDate > entry.PubDate)
                break;
        }
        // Entries from j move one place on; the last slot is a free one and falls off.
        for (std::size_t k = filled; k > j; --k)
            items[k] = std::move(items[k - 1]);
        items[j] = x;
        ++filled;
    }
}

bool NextRssItem(TRssItems& items, TRssItem& item)
{
    if (items.empty())
        return false;
    std::size_t chosen = items.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The search starts at the top each time, so a fresh item merged near the front comes
        // before older ones still waiting.
        if (!items[i].Shown) {
            chosen = i;
            break;
        }
    }
    // Clearing every mark and taking the first entry means a list of one item returns that item on
    // each call.
    if (chosen == items.size()) {
        for (TRssItem& entry : items)
            entry.Shown = false;
        chosen = 0;
    }
    // Marked before the copy, so the caller's item carries the mark too.
    items[chosen].Shown = true;
    item = items[chosen];
    return true;
}

TRssItems RssItemsFromFeed(const ParsedFeed& feed, std::int32_t feedIndex)
{
    TRssItems batch;
    batch.reserve(feed.Items.size());
    std::int32_t index = 0;
    for (const FeedItem& source : feed.Items) {
        TRssItem item;
        item.Title = source.Title;
        item.Description = source.ShownDescription();
        item.Link = source.Link;
        item.PubDate = source.Date ? ToDateTimeValue(*source.Date) : 0;
        item.FeedIndex = feedIndex;
        // Counts from 0 in each feed, which is what lets ordering by position interleave the
        // feeds.
        item.ItemIndex = index++;
        batch.push_back(std::move(item));
    }
    return batch;
}

ParsedFeed DownloadFeed(const std::string& address, const std::atomic<bool>& stop)
{
    HttpRequest request;
    request.Url = address;
    request.UserAgent = kRssUserAgent;
    request.ReadTimeoutMs = 10000;
    request.MaxRedirects = 5;
    request.MaxBytes = kMaxFeedBytes;
    const HttpResponse response = HttpGet(request, &stop);
    // The body goes on as raw bytes, since the parser decides on the character set and uses the
    // header's only as a fallback.
    return ParseFeed(response.Body, response.Charset);
}

namespace {

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Splitting at either character makes "\r\n" yield an empty line between them, which is
    // dropped like blank lines: " a\r\n\r\nb" gives "a" and "b". At the last line, start becomes
    // size + 1 and ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (!line.empty())
            lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

TRssReaderThread::TRssReaderThread(std::string_view addresses, bool orderByPosition, FeedFetcher fetch,
                                   UiDispatcher& dispatcher)
    : m_feeds(SplitLines(addresses)), m_orderByPosition(orderByPosition), m_fetch(std::move(fetch)),
      m_dispatcher(dispatcher)
{
}

TRssReaderThread::~TRssReaderThread()
{
    // As the join waits for the worker, the stop request has to come first.
    Terminate();
    if (m_thread.joinable())
        m_thread.join();
}

void TRssReaderThread::Start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Execute(); });
}

void TRssReaderThread::Terminate()
{
    m_terminated = true;
    m_gate.Close();
}

void TRssReaderThread::Execute()
{
    for (std::size_t k = 0; k < m_feeds.size(); ++k) {
        if (m_terminated)
            return;
        try {
            const ParsedFeed feed = m_fetch(m_feeds[k], m_terminated);
            if (m_terminated)
                return;
            // The feed's index is its place in the address list, so a skipped feed leaves its
            // number unused.
            m_incoming = RssItemsFromFeed(feed, static_cast<std::int32_t>(k));
            m_dispatcher.RunSyncUnlessClosed([this] { Merge(); }, m_gate);
        } catch (const std::exception& error) {
            // A feed that cannot be read is skipped; the others are still read.
            Trace("RSS feed skipped: " + m_feeds[k] + ": " + error.what());
        }
    }
    // Reached even if feeds were skipped, but not after termination.
    m_done = true;
}

void TRssReaderThread::Merge()
{
    // A merge that fails midway may leave moved-from entries behind, so the whole list is dropped
    // and later feeds start from an empty one.
    try {
        MergeRssItems(m_items, m_incoming, m_orderByPosition);
    } catch (const std::exception&) {
        if (!m_terminated)
            m_items.clear();
    }
}

}  // namespace lumivane
