// The feed parser against a bare QXmlStreamReader pass over the same bytes, and the reader
// fetching 20 feeds from a server on the loopback address.
//
//   build-cc/bin/lumivane-bench-feeds
//
// Peak memory is the process's high-water mark (VmHWM) after the run, in kB.

#include <benchmark/benchmark.h>

#include <QXmlStreamReader>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "net/FeedParser.h"
#include "net/RssReader.h"
#include "net/LocalHttpServer.h"

namespace {

using namespace lumivane;

// An RSS 2.0 feed of `items` items with a paragraph of HTML each: about 4 MB for 4000.
std::string LargeFeed(int items)
{
    std::string feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" "
                       "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"><channel><title>Large</title>\n";
    for (int i = 0; i < items; ++i) {
        // The number i goes into the title, link and guid, so no two items share an address or an
        // identity and none can pass for a duplicate.
        feed += "<item><title>Item number " + std::to_string(i) + " &amp; more</title><link>http://example.org/items/"
                + std::to_string(i) + "</link><guid>http://example.org/items/" + std::to_string(i)
                + "</guid><pubDate>Thu, 01 Jan 2004 19:48:21 GMT</pubDate><description>&lt;p&gt;A paragraph of "
                  "text that describes the item, with &lt;b&gt;mark-up&lt;/b&gt; escaped as feeds do, long enough "
                  "to be typical of news feeds that carry a summary of every article.&lt;/p&gt;</description>"
                  "<content:encoded><![CDATA[<p>The full text of the article, with <a href=\"http://example.org/\">"
                  "a link</a> and some more words to read through for the parser under test.</p>]]>"
                  "</content:encoded></item>\n";
    }
    return feed + "</channel></rss>\n";
}

// Scans the status text line by line for the VmHWM entry and returns its number in kB, or 0 if the
// file can't be opened or has no such line.
long PeakMemoryKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // With a start position of 0, rfind can match only at the beginning of the line, so this
        // is a prefix test. stol then skips the padding after the colon and stops before the unit.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

void BM_ParseFeed(benchmark::State& state)
{
    // The feed is built once, outside the loop, so its cost stays out of the timing.
    const QByteArray bytes = QByteArray::fromStdString(LargeFeed(static_cast<int>(state.range(0))));
    FeedLimits limits;
    // Far above the 4000 items of the input, so that an item limit doesn't cut the parse short
    // while the throughput below still counts every byte.
    limits.MaxItems = 1000000;
    for (auto _ : state) {
        ParsedFeed feed = ParseFeed(bytes, {}, limits);
        benchmark::DoNotOptimize(feed.Items.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ParseFeed)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_BareXmlStreamReader(benchmark::State& state)
{
    const QByteArray bytes = QByteArray::fromStdString(LargeFeed(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        QXmlStreamReader xml(bytes);
        std::size_t tokens = 0;
        // atEnd() also turns true after an XML error, so the loop ends on malformed input too.
        while (!xml.atEnd()) {
            xml.readNext();
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    // Total bytes over all iterations. Both parser benchmarks report it for the same input, so
    // their throughput figures can be compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_BareXmlStreamReader)->Arg(4000)->Unit(benchmark::kMillisecond);

// The saver's reader with 20 feed addresses of 50 items each (about 50 kB per feed).
void BM_Reader20Feeds(benchmark::State& state)
{
    testing_support::EnsureCoreApplication();
    testing_support::LocalHttpServer server;
    std::string addresses;
    // Each feed gets its own path, /feed0.xml to /feed19.xml, and its address goes on a line of
    // its own in the list handed to the reader.
    for (int i = 0; i < 20; ++i) {
        const std::string path = "/feed" + std::to_string(i) + ".xml";
        server.Add(path, {testing_support::Route::Behaviour::Answer, 200, "application/rss+xml", {}, LargeFeed(50)});
        addresses += server.Url(path) + "\r\n";
    }
    std::size_t items = 0;
    for (auto _ : state) {
        // A new reader for each iteration, so its construction, the fetches and its destruction
        // are all timed. Done() is polled with a short sleep, which can add a little over 200
        // microseconds to a run.
        TRssReaderThread reader(addresses, false);
        reader.Start();
        while (!reader.Done())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Overwritten, not summed: the counter shows the items of the last iteration.
        items = reader.Items().size();
    }
    state.counters["items"] = static_cast<double>(items);
    // The high-water mark belongs to the whole process and doesn't fall between benchmarks, so it
    // includes the parser runs above unless a filter selects this one alone.
    state.counters["peak_kB"] = static_cast<double>(PeakMemoryKb());
}
// Wall-clock time is what counts here, because this thread mostly sleeps while the feeds are
// fetched and its CPU time would hide the wait.
BENCHMARK(BM_Reader20Feeds)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
