// Fuzz target: a document from a feed or update server, as any server may send it.
//
// The bytes go through the feed parser (with and without a charset from the HTTP header),
// the update description parser and the date parser. The oracles: a document is refused
// only with the parsers' own errors, and what is read stays within the reader's bounds.

#include "FuzzSupport.h"

#include "net/FeedDate.h"
#include "net/FeedParser.h"
#include "net/UpdateDescription.h"

#include <algorithm>
#include <string_view>

namespace lumivane::fuzz {
namespace {

void CheckFeed(const ParsedFeed& feed, const FeedLimits& limits)
{
    Check(feed.Items.size() <= limits.MaxItems, "more items than the bound");
    for (const FeedItem& item : feed.Items) {
        // UTF-8 takes at most three bytes for a UTF-16 unit.
        for (const std::string* text : {&item.Title, &item.Link, &item.Description, &item.Content})
            Check(text->size() <= 3 * limits.MaxTextCharacters + 64, "a text longer than the bound");
        if (item.Date)
            Check(FormatUtcDate(*item.Date).size() >= 20, "a date that does not format");
    }
}

}  // namespace
}  // namespace lumivane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumivane;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    FeedLimits limits;
    limits.MaxItems = 50;
    limits.MaxTextCharacters = 1024;
    for (std::string_view charset : {std::string_view(), std::string_view("windows-1252")}) {
        try {
            fuzz::CheckFeed(ParseFeed(bytes, charset, limits), limits);
        } catch (const FeedError&) {
        }
    }
    try {
        const TUpdateCommands commands = ParseUpdateDescription(bytes);
        fuzz::Check(commands.size() <= kMaxUpdateCommands, "more commands than the bound");
    } catch (const UpdateDescriptionError&) {
    }
    const std::string_view text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 200));
    if (const auto date = ParseFeedDate(text))
        fuzz::Check(!FormatUtcDate(*date).empty(), "a date that does not format");
    return 0;
}
