#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// A feed that cannot be read at all: not XML, no feed element, entity declarations.
class FeedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One item of a feed, texts in UTF-8. Description is the item's summary (RSS description,
// Atom summary, dc:description, itunes:summary); Content its full text (content:encoded,
// Atom content, xhtml:body). Mark-up inside them is kept as mark-up.
struct FeedItem {
    std::string Title;
    std::string Link;
    std::string Description;
    std::string Content;
    std::optional<std::int64_t> Date;  // seconds since 1970 UTC

    // What the RSS box shows below the title: the summary, else the full text.
    const std::string& ShownDescription() const { return Description.empty() ? Content : Description; }
};

struct ParsedFeed {
    // The dialect read off the root element: rss090, rss091n, rss091u, rss092, rss093,
    // rss094, rss20, rss (no version), rss10, atom03, atom10.
    std::string Dialect;
    std::vector<FeedItem> Items;
    // Empty when the document was read to its end; otherwise why reading stopped (the items
    // read before that point are kept, as real feeds are often cut or slightly broken).
    std::string Problem;
};

// Bounds that keep a hostile feed from costing more than a feed is worth.
struct FeedLimits {
    std::size_t MaxItems = 1000;          // later items are dropped
    std::size_t MaxTextCharacters = 65536;  // per field; longer texts are cut
    int MaxDepth = 256;                   // deeper nesting ends the reading
};

// Parses a feed document. The character set is the one the XML declaration or a byte-order
// mark names; without either, `httpCharset` (the Content-Type header's) when the system
// knows it, else UTF-8. No DTD is processed: a document that declares entities is refused,
// and nothing outside the document is ever read.
ParsedFeed ParseFeed(const QByteArray& document, std::string_view httpCharset = {}, const FeedLimits& limits = {});

}  // namespace lumivane
