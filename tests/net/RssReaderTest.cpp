/*
 * Checks feed reading from the inside out: merging and cycling on hand-made items, then single
 * downloads, then the reader thread that joins both. The network tests share a fixture that
 * creates the Qt application object and owns a fresh LocalHttpServer, so routes and recorded
 * requests start empty in each test. Expected orders are compared through item titles, and the
 * server's recorded heads show what was fetched and what was not.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <chrono>
#include <thread>

#include "LocalHttpServer.h"
#include "net/FeedDate.h"
#include "net/RssReader.h"
#include "platform/http/HttpGet.h"

namespace lumivane {
namespace {

using testing_support::LocalHttpServer;
using testing_support::Route;

// The title spells out feed and index, so "1:2" in an expected list is item 2 of feed 1. A null
// date leaves PubDate at its default, which the merge treats as undated; any other text must
// parse, because the result is dereferenced unchecked.
TRssItem Item(std::int32_t feed, std::int32_t index, const char* date)
{
    TRssItem item;
    item.Title = std::to_string(feed) + ":" + std::to_string(index);
    item.FeedIndex = feed;
    item.ItemIndex = index;
    if (date)
        item.PubDate = ToDateTimeValue(*ParseFeedDate(date));
    return item;
}

std::vector<std::string> Titles(const TRssItems& items)
{
    std::vector<std::string> titles;
    for (const TRssItem& item : items)
        titles.push_back(item.Title);
    return titles;
}

TEST(RssMerge, ByDateIsNewestFirstAcrossFeedsAndUndatedLast)
{
    TRssItems items;
    // The second merge has to weave into the first: the 5th and 3rd are in the list when the 4th,
    // 6th and 3rd arrive. The two items of the 3rd show that a tie goes to the feed merged
    // earlier.
    MergeRssItems(items, {Item(0, 0, "2024-01-05"), Item(0, 1, "2024-01-03"), Item(0, 2, nullptr)}, false);
    MergeRssItems(items, {Item(1, 0, "2024-01-04"), Item(1, 1, "2024-01-06"), Item(1, 2, "2024-01-03"),
                          Item(1, 3, nullptr)},
                  false);
    // Equal dates keep their arrival order; undated items follow every dated one.
    EXPECT_EQ(Titles(items), (std::vector<std::string>{"1:1", "0:0", "1:0", "0:1", "1:2", "0:2", "1:3"}));
}

TEST(RssMerge, ByPositionInterleavesTheFeeds)
{
    TRssItems items;
    // With true the dates play no part: the item index decides first and the feed index second.
    // Item 0:2 has the newest date and still comes fifth.
    MergeRssItems(items, {Item(0, 0, "2024-01-01"), Item(0, 1, nullptr), Item(0, 2, "2024-01-09")}, true);
    MergeRssItems(items, {Item(1, 0, nullptr), Item(1, 1, nullptr), Item(1, 2, nullptr)}, true);
    EXPECT_EQ(Titles(items), (std::vector<std::string>{"0:0", "1:0", "0:1", "1:1", "0:2", "1:2"}));
}

TEST(RssMerge, NextItemCyclesAndPicksUpLaterItemsInListOrder)
{
    TRssItems items;
    TRssItem shown;
    // With an empty list there is nothing to show, and the call reports that by returning false.
    EXPECT_FALSE(NextRssItem(items, shown));
    MergeRssItems(items, {Item(0, 0, nullptr), Item(0, 1, nullptr), Item(0, 2, nullptr)}, true);
    std::vector<std::string> order;
    // Four steps over three items, so the last one proves the wrap back to 0:0.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(NextRssItem(items, shown));
        order.push_back(shown.Title);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"0:0", "0:1", "0:2", "0:0"}));
    // A feed merged mid-cycle: its items are unshown and come next, in list order.
    MergeRssItems(items, {Item(1, 0, nullptr)}, true);
    // The list now reads 0:0, 1:0, 0:1, 0:2, and 0:0 was the last one shown.
    ASSERT_TRUE(NextRssItem(items, shown));
    EXPECT_EQ(shown.Title, "1:0");
}

class NetworkTest : public testing::Test {
protected:
    void SetUp() override { testing_support::EnsureCoreApplication(); }

    static std::string Rss(const std::string& items)
    {
        return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>t</title>" + items + "</channel></rss>";
    }
    static std::string RssItemXml(const std::string& title, const std::string& date)
    {
        // The title is pasted into three elements without escaping, so it must be plain text that
        // is also valid in a link. An empty date leaves the pubDate element out altogether.
        return "<item><title>" + title + "</title><link>http://example.org/" + title + "</link><description>about "
               + title + "</description>" + (date.empty() ? "" : "<pubDate>" + date + "</pubDate>") + "</item>";
    }

    // Sets only the address and user agent; tests that need a size limit or a time-out change the
    // returned request.
    static HttpRequest Request(const std::string& url)
    {
        HttpRequest request;
        request.Url = url;
        request.UserAgent = kRssUserAgent;
        return request;
    }

    LocalHttpServer server;
};

TEST_F(NetworkTest, DownloadsAFeedSendingTheUserAgentAndInflatingDeflate)
{
    const std::string feed = Rss(RssItemXml("one", "Mon, 01 Jan 2024 10:00:00 +0100"));
    // HTTP's "deflate" is a zlib stream: qCompress's output without its 4-byte size prefix.
    const QByteArray deflated = qCompress(QByteArray::fromStdString(feed)).mid(4);
    Route route;
    // The compressed bytes may contain zeros; the std::string carries its length, so the body and
    // its Content-Length stay whole.
    route.Body = deflated.toStdString();
    route.Headers = {{"Content-Encoding", "deflate"}};
    server.Add("/feed", route);
    const std::atomic<bool> stop{false};
    const ParsedFeed parsed = DownloadFeed(server.Url("/feed"), stop);
    ASSERT_EQ(parsed.Items.size(), 1u);
    EXPECT_EQ(parsed.Items[0].Title, "one");
    // 10:00 at an offset of +0100 is 09:00 in UTC.
    EXPECT_EQ(FormatUtcDate(*parsed.Items[0].Date), "2024-01-01T09:00:00Z");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_NE(server.Requests()[0].find("User-Agent: Lumivane 5.0; RSS reader\r\n"), std::string::npos);
    // Neither the path nor the user agent contains this word, so finding it means that the request
    // offered the encoding in another header.
    EXPECT_NE(server.Requests()[0].find("deflate"), std::string::npos);
}

TEST_F(NetworkTest, TheHeaderCharsetDecodesADocumentWithoutDeclaration)
{
    Route route;
    route.ContentType = "text/xml; charset=windows-1252";
    // Bytes 0x93, 0x94 and 0xE9 are curly quotes and é in Windows-1252 but not valid UTF-8 here,
    // so only the charset in the header can give the expected title. A hex escape runs on through
    // every hex digit: text after one must not begin with 0-9 or a-f.
    route.Body = Rss("<item><title>\x93quoted\x94 caf\xe9</title></item>");
    server.Add("/feed", route);
    const std::atomic<bool> stop{false};
    const ParsedFeed parsed = DownloadFeed(server.Url("/feed"), stop);
    ASSERT_EQ(parsed.Items.size(), 1u);
    EXPECT_EQ(parsed.Items[0].Title, "\u201Cquoted\u201D caf\u00E9");
}

TEST_F(NetworkTest, RedirectsAreFollowedOnlyToWebAddressesAndOnlyFiveTimes)
{
    server.Add("/feed", {Route::Behaviour::Answer, 200, "application/xml", {}, Rss(RssItemXml("moved", ""))});
    // Builds a chain in which /r0 leads to /feed and each later one to its predecessor, so /rN
    // takes N + 1 redirects: five for /r4, six for /r5. The targets are bare paths, which also
    // makes the client resolve them against the current address.
    for (int i = 0; i < 7; ++i) {
        const std::string target = i == 0 ? "/feed" : "/r" + std::to_string(i - 1);
        server.Add("/r" + std::to_string(i), {Route::Behaviour::Answer, 302, "text/plain", {{"Location", target}}, ""});
    }
    server.Add("/to-file", {Route::Behaviour::Answer, 301, "text/plain", {{"Location", "file:///etc/passwd"}}, ""});
    server.Add("/loop", {Route::Behaviour::Answer, 302, "text/plain", {{"Location", "/loop"}}, ""});
    EXPECT_EQ(HttpGet(Request(server.Url("/r4"))).Body.size(), Rss(RssItemXml("moved", "")).size());  // 5 redirects
    EXPECT_THROW(HttpGet(Request(server.Url("/r5"))), HttpError);                                     // 6 redirects
    EXPECT_THROW(HttpGet(Request(server.Url("/to-file"))), HttpError);
    EXPECT_THROW(HttpGet(Request(server.Url("/loop"))), HttpError);
    EXPECT_THROW(HttpGet(Request("file:///etc/passwd")), HttpError);
    EXPECT_THROW(HttpGet(Request("ftp://127.0.0.1/feed")), HttpError);
    // The refused target must not have reached the server as a path either.
    for (const std::string& head : server.Requests())
        EXPECT_EQ(head.find("passwd"), std::string::npos);
}

TEST_F(NetworkTest, FailingServersThrow)
{
    server.Add("/gone", {Route::Behaviour::Answer, 404, "text/html", {}, "<html/>"});
    server.Add("/broken", {Route::Behaviour::Answer, 500, "text/html", {}, "<html/>"});
    server.Add("/reset", {Route::Behaviour::Reset, 200, "", {}, ""});
    // One byte over the limit that the loop below sets in MaxBytes.
    server.Add("/huge", {Route::Behaviour::Answer, 200, "application/xml", {}, std::string(kMaxFeedBytes + 1, ' ')});
    for (const char* path : {"/gone", "/broken", "/reset", "/huge"}) {
        HttpRequest request = Request(server.Url(path));
        request.MaxBytes = kMaxFeedBytes;
        EXPECT_THROW(HttpGet(request), HttpError) << path;
    }
    // Nothing listens on a port that was just freed.
    int freePort = 0;
    {
        // Leaving this block runs the destructor, which closes the listener before the request
        // below is made.
        LocalHttpServer closed;
        freePort = closed.Port();
    }
    EXPECT_THROW(HttpGet(Request("http://127.0.0.1:" + std::to_string(freePort) + "/")), HttpError);
}

TEST_F(NetworkTest, AStalledTransferEndsAtTheReadTimeout)
{
    // The client receives the headers and half the body before the silence, so the time-out that
    // ends this is the one for reading, not for connecting.
    server.Add("/stall", {Route::Behaviour::StallMidBody, 200, "application/xml", {}, Rss(RssItemXml("a", ""))});
    HttpRequest request = Request(server.Url("/stall"));
    // The server would hold the connection until the client leaves, so this limit alone ends the
    // transfer.
    request.ReadTimeoutMs = 200;
    EXPECT_THROW(HttpGet(request), HttpError);
}

// Waits for the reader's end without a clock: the worker's own end is the signal.
void WaitUntilDone(const TRssReaderThread& reader)
{
    // There is no deadline here: a reader that never reports Done keeps the test waiting.
    while (!reader.Done())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST_F(NetworkTest, ReaderMergesTwoFeedsByDateAndSkipsADeadAddress)
{
    server.Add("/a", {Route::Behaviour::Answer, 200, "application/rss+xml", {},
                      Rss(RssItemXml("a0", "Wed, 03 Jan 2024 00:00:00 GMT") + RssItemXml("a1", "Mon, 01 Jan 2024 00:00:00 GMT"))});
    server.Add("/b", {Route::Behaviour::Answer, 200, "application/atom+xml", {},
                      "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>b0</title><updated>2024-01-02T00:00:00Z</updated></entry>"
                      "<entry><title>b1</title><published>2024-01-04T00:00:00Z</published></entry></feed>"});
    // The blank line between two addresses does not count as a feed, while /missing does, although
    // it has no route and answers 404. That gives /a index 0, /missing 1 and /b 2.
    const std::string addresses = server.Url("/a") + "\r\n" + server.Url("/missing") + "\r\n\r\n" + server.Url("/b") + "\r\n";
    TRssReaderThread reader(addresses, false);
    EXPECT_EQ(reader.Feeds().size(), 3u);
    reader.Start();
    WaitUntilDone(reader);
    // From 4 January down to the 1st. The Atom entries are dated by different elements, b0 by
    // updated and b1 by published.
    EXPECT_EQ(Titles(reader.Items()), (std::vector<std::string>{"b1", "a0", "b0", "a1"}));
    // The failed feed keeps its number, so items of /b carry 2 and not 1.
    EXPECT_EQ(reader.Items()[0].FeedIndex, 2);
    EXPECT_EQ(reader.Items()[0].ItemIndex, 1);
}

TEST_F(NetworkTest, ClosingDuringAStalledDownloadReturnsAtOnceAndMergesNothing)
{
    server.Add("/stall", {Route::Behaviour::Stall, 200, "", {}, ""});
    server.Add("/a", {Route::Behaviour::Answer, 200, "application/xml", {}, Rss(RssItemXml("a0", ""))});
    // The stalling address comes first, so the second feed is still waiting its turn when the
    // reader is stopped.
    auto reader = std::make_unique<TRssReaderThread>(server.Url("/stall") + "\n" + server.Url("/a"), true);
    reader->Start();
    // The server records a head before it stalls, so a recorded request means the download is
    // under way. Terminating sooner could stop the reader before it had connected.
    while (server.Requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    reader->Terminate();
    EXPECT_TRUE(reader->Items().empty());
    // The destructor joins the worker: with the download broken off it does not wait for
    // the 10 s read time-out (a hang here fails the test by its time limit).
    reader.reset();
    // One request in all: after the broken download the reader did not go on to /a.
    EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
}  // namespace lumivane
