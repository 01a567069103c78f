// lumivane-feed FILE-or-URL [--json]: reads a feed with the saver's own reader and prints
// every item, so an author sees what the RSS box will show.

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>

#include "net/FeedDate.h"
#include "net/FeedParser.h"
#include "net/RssReader.h"
#include "platform/http/HttpGet.h"

namespace {

using namespace lumivane;

// Turns the command line into one feed source, reads it into a ParsedFeed and prints that as text
// or JSON. Web addresses go through DownloadFeed and files through ReadFeedFile; both yield the
// same structure, so the two printers need not know where it came from. Output goes to standard
// output and complaints to standard error. The exit status is 0 on success, 1 when reading throws
// and 2 for a wrong command line.
constexpr const char* kUsage = "usage: lumivane-feed FILE-or-URL [--json]\n"
                               "       lumivane-feed --help | --version\n";

ParsedFeed ReadFeedFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw FeedError("cannot open " + path + ": " + file.errorString().toStdString());
    // Checked before readAll, so an oversized file is refused without being loaded into memory. A
    // file of exactly kMaxFeedBytes still passes.
    if (file.size() > kMaxFeedBytes)
        throw FeedError(path + " is larger than the " + std::to_string(kMaxFeedBytes / (1024 * 1024))
                        + " MB a saver reads of a feed");
    return ParseFeed(file.readAll());
}

// An undated item gives an empty text; both printers test Date themselves, as each shows a missing
// date in its own way.
std::string DateText(const FeedItem& item) { return item.Date ? FormatUtcDate(*item.Date) : std::string{}; }

void PrintText(const ParsedFeed& feed)
{
    std::cout << "dialect: " << feed.Dialect << "\n";
    std::cout << "items: " << feed.Items.size() << "\n";
    int number = 1;
    for (const FeedItem& item : feed.Items) {
        std::cout << "\n[" << number++ << "] " << item.Title << "\n";
        std::cout << "  link: " << item.Link << "\n";
        std::cout << "  date: " << (item.Date ? DateText(item) : std::string("(none)")) << "\n";
        std::cout << "  description: " << item.ShownDescription() << "\n";
    }
}

void PrintJson(const ParsedFeed& feed)
{
    QJsonArray items;
    for (const FeedItem& item : feed.Items) {
        QJsonObject object;
        object.insert("title", QString::fromStdString(item.Title));
        object.insert("link", QString::fromStdString(item.Link));
        object.insert("description", QString::fromStdString(item.ShownDescription()));
        // A default QJsonValue is null, so an undated item keeps its "date" key, with null rather
        // than an empty string.
        object.insert("date", item.Date ? QJsonValue(QString::fromStdString(DateText(item))) : QJsonValue());
        items.append(object);
    }
    QJsonObject root;
    root.insert("dialect", QString::fromStdString(feed.Dialect));
    root.insert("items", items);
    // Indented JSON already ends with a line break, so none is added. QJsonObject sorts its keys,
    // so the order of the inserts above does not show in the output.
    std::cout << QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::string source;
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--json") {
            json = true;
        } else if (argument == "--help" || argument == "-h") {
            std::cout << kUsage
                      << "Reads a feed (a file, or an http or https address) with the saver's own reader and\n"
                         "prints every item: title, link, description and date (UTC), and the feed's dialect.\n"
                         "--json prints one object {\"dialect\": ..., \"items\": [...]} instead.\n";
            return 0;
        } else if (argument == "--version") {
            std::cout << "lumivane-feed " << LUMIVANE_VERSION << "\n";
            return 0;
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone "-" is too short to get here and is taken as a file name.
            std::cerr << "lumivane-feed: unknown option " << argument << "\n" << kUsage;
            return 2;
        } else if (source.empty()) {
            source = argument;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (source.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        ParsedFeed feed;
        if (source.find("://") != std::string::npos) {
            if (!IsWebAddress(source))
                throw FeedError("only http and https addresses are read: " + source);
            // Nothing sets this flag, so the download is never cancelled from here.
            const std::atomic<bool> stop{false};
            feed = DownloadFeed(source, stop);
        } else {
            feed = ReadFeedFile(source);
        }
        // A partly read feed is still printed and exits with 0; the warning stays off standard
        // output, so --json output remains parseable.
        if (!feed.Problem.empty())
            std::cerr << "lumivane-feed: " << source << ": read up to a fault: " << feed.Problem << "\n";
        if (json)
            PrintJson(feed);
        else
            PrintText(feed);
    } catch (const std::exception& error) {
        std::cerr << "lumivane-feed: " << source << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
