// Feeds written to hurt the reader: each gives a bounded, truncated or refused result.

#include <gtest/gtest.h>

#include <QByteArray>

#include "net/FeedDate.h"
#include "net/FeedParser.h"

namespace lumivane {
namespace {

// Gives ParseFeed documents built in memory and checks which way each one ends: a FeedError, a
// result cut to a limit, a partial result with Problem set, or a normal reading. Rss wraps item
// mark-up, unescaped, in a minimal RSS 2.0 envelope; documents whose prolog or root element
// matters are written out whole. Sizes are compared with a default-constructed FeedLimits, so the
// expectations follow the defaults when those change.
QByteArray Rss(const std::string& items)
{
    return QByteArray::fromStdString("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>" + items + "</channel></rss>");
}

TEST(FeedSafety, DocumentsDeclaringEntitiesAreRefused)
{
    // In the first document each level is ten times the one before: a is 10 characters, b 100, c
    // 1,000 and d 10,000, so the title would expand to 50,000. That is small enough for a parser
    // that did expand it to finish and fail the test plainly.
    const char* const documents[] = {
        // Entity expansion ("billion laughs").
        "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
        "<rss version=\"2.0\"><channel><item><title>&d;&d;&d;&d;&d;</title></item></channel></rss>",
        // External entities naming a local file and another address.
        "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>"
        "<rss version=\"2.0\"><channel><item><title>&secret;</title></item></channel></rss>",
        "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY remote SYSTEM \"http://127.0.0.1:9/x\">]>"
        "<rss version=\"2.0\"><channel><item><title>&remote;</title></item></channel></rss>",
    };
    // A parse that succeeds with the entity left out fails as well: the declaration alone has to
    // cause the refusal.
    for (const char* document : documents)
        EXPECT_THROW(ParseFeed(QByteArray(document)), FeedError) << document;
}

TEST(FeedSafety, HugeTextsAndItemCountsAreBounded)
{
    const FeedLimits limits;
    // The title is cut, not dropped, hence the exact comparison. It is plain ASCII, so the byte
    // count from size() equals the number of characters.
    const ParsedFeed longTitle = ParseFeed(Rss("<item><title>" + std::string(10 * 1024 * 1024, 'x') + "</title></item>"));
    ASSERT_EQ(longTitle.Items.size(), 1u);
    EXPECT_EQ(longTitle.Items[0].Title.size(), limits.MaxTextCharacters);

    // Mark-up inside a description counts too, attributes included.
    const ParsedFeed longAttribute = ParseFeed(
        Rss("<item><description><a href=\"" + std::string(1024 * 1024, 'h') + "\">x</a>&lt;&lt;</description></item>"));
    ASSERT_EQ(longAttribute.Items.size(), 1u);
    // Only an upper bound, because the cut may fall inside mark-up and the test does not fix how
    // much of it remains.
    EXPECT_LE(longAttribute.Items[0].Description.size(), limits.MaxTextCharacters);

    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += "<item><title>t</title></item>";
    // The 100,000 items come to 2.9 million characters. The equality needs MaxItems to be no
    // larger than the number of items generated.
    EXPECT_EQ(ParseFeed(Rss(many)).Items.size(), limits.MaxItems);

    // Nesting inside an item's description is kept as mark-up up to the depth bound.
    std::string nested = "<item><title>before</title></item><item><description>";
    for (int i = 0; i < 10000; ++i)
        nested += "<b>";
    // Every tag is closed, so the document is well formed and depth is the only thing wrong with
    // it.
    for (int i = 0; i < 10000; ++i)
        nested += "</b>";
    nested += "</description></item>";
    const ParsedFeed deepFeed = ParseFeed(Rss(nested));
    // Excessive depth is reported through Problem, not thrown, so that items finished earlier
    // survive. Whether the deep item itself appears is left open, which is why the count is only
    // checked from below.
    EXPECT_FALSE(deepFeed.Problem.empty());
    ASSERT_GE(deepFeed.Items.size(), 1u);
    EXPECT_EQ(deepFeed.Items[0].Title, "before");
}

TEST(FeedSafety, BrokenBytesAndDatesKeepWhatWasReadable)
{
    const ParsedFeed invalidUtf8 =
        ParseFeed(Rss("<item><title>good</title></item><item><title>bad \xC3\x28 \xFF</title></item>"));
    ASSERT_EQ(invalidUtf8.Items.size(), 2u);
    EXPECT_EQ(invalidUtf8.Items[0].Title, "good");
    // C3 announces a two-byte sequence, but 28 is "(" and cannot continue it, so C3 alone is
    // replaced and the bracket stays. FF can never occur in UTF-8 and gets a replacement character
    // of its own.
    EXPECT_EQ(invalidUtf8.Items[1].Title, "bad \uFFFD( \uFFFD");

    // Day 99 costs the item its date only; the item itself is still delivered.
    const ParsedFeed badDate = ParseFeed(Rss("<item><title>t</title><pubDate>Sun, 99 Jun 2009 12:00:00 GMT</pubDate></item>"));
    ASSERT_EQ(badDate.Items.size(), 1u);
    EXPECT_FALSE(badDate.Items[0].Date.has_value());

    // With no feed to salvage, the result is an exception and not an empty ParsedFeed.
    EXPECT_THROW(ParseFeed(QByteArray()), FeedError);
    EXPECT_THROW(ParseFeed(QByteArray("<html><body>not a feed</body></html>")), FeedError);
}

TEST(FeedParsing, SlipsOfRealFeedsAreReadPast)
{
    // Undeclared HTML entities, blank lines before the declaration, relative Atom links.
    const ParsedFeed entities = ParseFeed("\n\n<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><item>"
                                          "<title>caf&eacute;&nbsp;&amp;&unknown;</title></item></channel></rss>");
    ASSERT_EQ(entities.Items.size(), 1u);
    EXPECT_TRUE(entities.Problem.empty()) << entities.Problem;
    // The first ampersand comes from &amp; and the second is that of the unknown entity, which is
    // kept as literal text. The check above makes sure that such repairs are not reported as a
    // problem.
    EXPECT_EQ(entities.Items[0].Title, "caf\u00E9\u00A0&&unknown;");

    const ParsedFeed atom = ParseFeed("<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:base=\"http://example.org/blog/\">"
                                      "<entry xml:base=\"posts/\"><title>t</title><link href=\"1.html\"/></entry>"
                                      "<entry><title>u</title><link href=\"https://other.example/x\"/></entry></feed>");
    ASSERT_EQ(atom.Items.size(), 2u);
    // The bases nest: "posts/" is resolved against the feed's base, and "1.html" against the
    // result. The second entry's link is absolute, so the base leaves it unchanged.
    EXPECT_EQ(atom.Items[0].Link, "http://example.org/blog/posts/1.html");
    EXPECT_EQ(atom.Items[1].Link, "https://other.example/x");
}

TEST(FeedParsing, FallbacksAndLinksFollowTheirRanks)
{
    // The order of the elements is deliberate: guid stands before link and dc:title before title,
    // so taking the first candidate would give wrong values. The image's own title and link follow
    // the item's title, so they must not overwrite it.
    const ParsedFeed feed = ParseFeed(Rss(
        "<item xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:content=\"http://purl.org/rss/1.0/modules/content/\">"
        "<guid>http://guid.example.com/</guid><dc:title>dc</dc:title><title>A &amp; B</title>"
        "<image><link>http://image.example.com/</link><title>image</title></image>"
        "<link>http://link.example.com/?a=1&amp;b=2</link><content:encoded><![CDATA[<p>full</p>]]></content:encoded>"
        "<dc:date>2004-01-01T19:48:21+01:00</dc:date></item>"));
    ASSERT_EQ(feed.Items.size(), 1u);
    const FeedItem& item = feed.Items[0];
    EXPECT_EQ(item.Title, "A & B");
    EXPECT_EQ(item.Link, "http://link.example.com/?a=1&b=2");
    // The item has no description, so the full content is shown in its place.
    EXPECT_EQ(item.ShownDescription(), "<p>full</p>");
    // 19:48:21 at one hour ahead of UTC is 18:48:21 UTC.
    EXPECT_EQ(FormatUtcDate(*item.Date), "2004-01-01T18:48:21Z");
}

}  // namespace
}  // namespace lumivane
