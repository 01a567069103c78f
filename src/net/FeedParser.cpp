/*
 * Turns the bytes of an RSS, RDF or Atom document into a ParsedFeed in one streaming pass, keeping
 * for each item the best-ranked source of each field. ParseFeed runs Parse in a loop and, when the
 * error is one it can mend, changes one setting or the source bytes and starts again. Parse picks
 * the text decoding, then drives a fresh FeedReader. The reader opens an ItemBuilder at each item,
 * collects one child element at a time in a Capture, and offers the finished text to the builder
 * with a rank. Depth counters tie starts to ends, so each start element must be matched by exactly
 * one pass through EndElement.
 */
#include "net/FeedParser.h"

#include <QStringDecoder>
#include <QUrl>
#include <QXmlStreamReader>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

#include "net/FeedDate.h"

namespace lumivane {

namespace {

enum class Ns { Plain, Rdf, Rss10, Rss090, Atom10, Atom03, Content, Dc, DcTerms, Itunes, Media, Xhtml, Other };

Ns Classify(QStringView uri)
{
    // An element without a namespace is ordinary RSS, so an empty URI shares the value of the two
    // URIs some RSS documents declare for the same elements.
    if (uri.isEmpty() || uri == u"http://backend.userland.com/rss2" || uri == u"http://blogs.law.harvard.edu/tech/rss")
        return Ns::Plain;
    if (uri == u"http://www.w3.org/1999/02/22-rdf-syntax-ns#")
        return Ns::Rdf;
    // This URI is also the beginning of the content module's URI below, so it has to be compared
    // whole; a prefix test here would turn content elements into RSS ones.
    if (uri == u"http://purl.org/rss/1.0/")
        return Ns::Rss10;
    if (uri == u"http://my.netscape.com/rdf/simple/0.9/")
        return Ns::Rss090;
    if (uri == u"http://www.w3.org/2005/Atom")
        return Ns::Atom10;
    if (uri == u"http://purl.org/atom/ns#")
        return Ns::Atom03;
    if (uri == u"http://purl.org/rss/1.0/modules/content/")
        return Ns::Content;
    if (uri == u"http://purl.org/dc/elements/1.1/")
        return Ns::Dc;
    if (uri == u"http://purl.org/dc/terms/")
        return Ns::DcTerms;
    // Only the beginning is compared, and without regard to case, so the spellings that differ in
    // the rest of the URI or in capitals all count as one namespace.
    if (uri.startsWith(u"http://www.itunes.com/dtds/podcast", Qt::CaseInsensitive))
        return Ns::Itunes;
    if (uri.startsWith(u"http://search.yahoo.com/mrss"))
        return Ns::Media;
    if (uri == u"http://www.w3.org/1999/xhtml")
        return Ns::Xhtml;
    return Ns::Other;
}

// Namespaces by their usual prefixes, for documents that use a prefix without declaring it.
Ns ClassifyPrefix(QStringView prefix)
{
    // With no URI to go by, a name without a prefix is taken as plain RSS. Rss10, Rss090 and
    // Atom03 are not results of this function.
    if (prefix.isEmpty() || prefix == u"rss")
        return Ns::Plain;
    if (prefix == u"rdf")
        return Ns::Rdf;
    if (prefix == u"atom")
        return Ns::Atom10;
    if (prefix == u"content")
        return Ns::Content;
    if (prefix == u"dc")
        return Ns::Dc;
    if (prefix == u"dcterms")
        return Ns::DcTerms;
    if (prefix == u"itunes")
        return Ns::Itunes;
    if (prefix == u"media")
        return Ns::Media;
    if (prefix == u"xhtml")
        return Ns::Xhtml;
    return Ns::Other;
}

bool IsRssLike(Ns ns) { return ns == Ns::Plain || ns == Ns::Rss10 || ns == Ns::Rss090; }
bool IsAtom(Ns ns) { return ns == Ns::Atom10 || ns == Ns::Atom03; }

enum class Field { None, Title, Link, Guid, Description, Content, Date };

// Lower is better: the first-rank element of a field wins over its fallbacks whatever
// their order in the item.
struct FieldChoice {
    Field Which = Field::None;
    int Rank = 0;
};

// Maps an element to the field it can fill and how good a source it is; Field::None means the
// element is skipped. The ranks only matter within one field. For a date, pubDate has 0, dc:date
// 1, dcterms:created 2 and updated 3, so an item with both dc:date and updated takes dc:date.
FieldChoice ChooseField(Ns ns, QStringView name)
{
    if (IsRssLike(ns) || IsAtom(ns)) {
        if (name == u"title")
            return {Field::Title, 0};
        if (name == u"link")
            return {Field::Link, 0};
        if (name == u"description" && IsRssLike(ns))
            return {Field::Description, 0};
        if (name == u"summary" && IsAtom(ns))
            return {Field::Description, 0};
        if (name == u"content" && IsAtom(ns))
            return {Field::Content, 0};
        // A guid competes with link for the same value: rank 2 puts it behind a real link (0) but
        // ahead of an Atom link with another rel (4).
        if (name == u"guid" && IsRssLike(ns))
            return {Field::Guid, 2};
        if (name == u"pubDate" && IsRssLike(ns))
            return {Field::Date, 0};
        // These date names are accepted in RSS as well as Atom, since the namespace is not tested
        // again here.
        if (name == u"published" || name == u"issued")
            return {Field::Date, 0};
        if (name == u"created")
            return {Field::Date, 2};
        if (name == u"updated" || name == u"modified")
            return {Field::Date, 3};
        if (name == u"fullitem")
            return {Field::Content, 2};
        return {};
    }
    switch (ns) {
    case Ns::Dc:
        if (name == u"title")
            return {Field::Title, 1};
        if (name == u"description")
            return {Field::Description, 1};
        if (name == u"date")
            return {Field::Date, 1};
        return {};
    case Ns::DcTerms:
        if (name == u"issued")
            return {Field::Date, 1};
        if (name == u"created")
            return {Field::Date, 2};
        if (name == u"modified")
            return {Field::Date, 3};
        return {};
    case Ns::Content:
        return name == u"encoded" ? FieldChoice{Field::Content, 0} : FieldChoice{};
    case Ns::Itunes:
        if (name == u"title")
            return {Field::Title, 3};
        if (name == u"summary")
            return {Field::Description, 2};
        if (name == u"subtitle")
            return {Field::Description, 3};
        return {};
    case Ns::Media:
        return name == u"title" ? FieldChoice{Field::Title, 2} : FieldChoice{};
    case Ns::Xhtml:
        return name == u"body" ? FieldChoice{Field::Content, 1} : FieldChoice{};
    default:
        return {};
    }
}

// The entities of HTML that feeds use without declaring them (RSS 0.91's DTD names them).
QString HtmlEntity(QStringView name);

// Undeclared HTML entities as character references, and any other undeclared entity as its
// literal text: "a&nbsp;b" reads as "a\u00A0b", "&foo;" as "&foo;". The five entities of XML
// and character references are left alone.
QByteArray ResolveHtmlEntities(const QByteArray& document)
{
    QByteArray out;
    out.reserve(document.size());
    qsizetype i = 0;
    while (i < document.size()) {
        const char c = document[i];
        if (c != '&') {
            out += c;
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        // The name may have up to 32 characters, which keeps a stray ampersand from starting a
        // long scan through the text.
        while (end < document.size() && end - i <= 32
               && (std::isalnum(static_cast<unsigned char>(document[end])) || document[end] == '#'))
            ++end;
        // An ampersand that starts no reference is escaped alone and the scan goes on right behind
        // it. In "AT&T shares" the run stops at the space, so the output is "AT&amp;T shares".
        if (end >= document.size() || document[end] != ';' || end == i + 1) {
            out += "&amp;";
            ++i;
            continue;
        }
        const QByteArray name = document.mid(i + 1, end - i - 1);
        if (name.startsWith('#') || name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") {
            out += document.mid(i, end - i + 1);
        } else {
            const QString replacement = HtmlEntity(QString::fromLatin1(name));
            // HtmlEntity gives one character for a name it knows and at least three for one it
            // does not, so the length tells the two apart. "&nbsp;" becomes "&#160;", while
            // "&foo;" becomes "&amp;foo;". The output is plain ASCII, so it adds no bytes that
            // depend on the document's encoding.
            if (replacement.size() == 1)
                out += "&#" + QByteArray::number(replacement[0].unicode()) + ";";
            else
                out += "&amp;" + name + ";";
        }
        i = end + 1;
    }
    return out;
}

// Serves both the byte-level repair above and the reader's entity events. An unknown name comes
// back as its own literal text, and ResolveHtmlEntities relies on that form being longer than one
// character. Names are matched with their case.
QString HtmlEntity(QStringView name)
{
    struct Entity {
        const char16_t* Name;
        char16_t Character;
    };
    // Each character has to fit one UTF-16 unit, and the array length has to grow with the list.
    static constexpr std::array<Entity, 34> kEntities{{
        {u"nbsp", 0xA0},   {u"copy", 0xA9},   {u"reg", 0xAE},    {u"trade", 0x2122}, {u"euro", 0x20AC},
        {u"sect", 0xA7},   {u"para", 0xB6},   {u"permil", 0x2030}, {u"mdash", 0x2014}, {u"ndash", 0x2013},
        {u"hellip", 0x2026}, {u"lsquo", 0x2018}, {u"rsquo", 0x2019}, {u"ldquo", 0x201C}, {u"rdquo", 0x201D},
        {u"laquo", 0xAB},  {u"raquo", 0xBB},  {u"bull", 0x2022}, {u"middot", 0xB7}, {u"deg", 0xB0},
        {u"pound", 0xA3},  {u"yen", 0xA5},    {u"cent", 0xA2},   {u"eacute", 0xE9}, {u"egrave", 0xE8},
        {u"aacute", 0xE1}, {u"agrave", 0xE0}, {u"ouml", 0xF6},   {u"uuml", 0xFC},   {u"auml", 0xE4},
        {u"szlig", 0xDF},  {u"ccedil", 0xE7}, {u"times", 0xD7},  {u"iexcl", 0xA1},
    }};
    for (const Entity& entity : kEntities) {
        if (name == QStringView(entity.Name))
            return QString(QChar(entity.Character));
    }
    return QStringLiteral("&") + name.toString() + QStringLiteral(";");
}

// The XML reader hands over text with its references already resolved, so text kept beside tags
// must be escaped again: "a < b" is stored as "a &lt; b" and cannot be taken for a tag.
void AppendEscaped(QString& out, QStringView text)
{
    for (QChar c : text) {
        if (c == u'<')
            out += u"&lt;";
        else if (c == u'>')
            out += u"&gt;";
        else if (c == u'&')
            out += u"&amp;";
        else
            out += c;
    }
}

// The encoding the XML declaration names, or "" when it names none.
bool DeclaresEncoding(const QByteArray& document)
{
    // A byte order mark settles the encoding as firmly as a declaration does, so it also keeps the
    // HTTP charset from being used.
    if (document.startsWith("\xEF\xBB\xBF") || document.startsWith("\xFF\xFE") || document.startsWith("\xFE\xFF"))
        return true;
    if (!document.startsWith("<?xml"))
        return false;
    const qsizetype end = document.indexOf("?>");
    if (end < 0)
        return false;
    // The result is only yes or no: the word is looked for inside the declaration, and its value
    // is left to the XML reader.
    return document.left(end).contains("encoding");
}

// One element being read into a field: its text and child mark-up.
struct Capture {
    FieldChoice Choice;
    // The m_depth of the element that opened the capture; the end tag at the same depth finishes
    // it.
    int Depth = 0;
    bool Markup = false;        // child elements are kept as mark-up and text is escaped
    bool Base64 = false;
    bool StripOuterDiv = false;  // Atom 1.0 xhtml: the div is a container, not content
    bool PermaLink = true;       // guid
    QString Text;
    // The child elements open inside it, by qualified name; none for one that was not
    // written because the text was full.
    std::vector<std::optional<QString>> Open;
};

struct ItemBuilder {
    FeedItem Item;
    // Best rank so far, indexed by Field, so the length must equal the number of Field values. 99
    // is worse than any rank ChooseField gives, and means the field is unset.
    std::array<int, 7> Ranks{99, 99, 99, 99, 99, 99, 99};
    // Set once any field has been accepted; an item that ends with this false is dropped.
    bool Any = false;

    void Offer(Field field, int rank, std::string value)
    {
        auto& best = Ranks[static_cast<std::size_t>(field)];
        // A tie keeps the earlier value, so the first of two titles stays. An empty value does not
        // claim the rank, which leaves the field open to a fallback: an empty link element still
        // lets the guid supply the address.
        if (rank >= best || value.empty())
            return;
        best = rank;
        Any = true;
        switch (field) {
        case Field::Title: Item.Title = std::move(value); break;
        case Field::Link:
        // Link and guid fill the same member, so both ranks move together. A guid at 2 followed by
        // a link at 0 is replaced; in the reverse order the guid finds 0 in its slot and is
        // ignored.
        case Field::Guid: Item.Link = std::move(value); Ranks[static_cast<std::size_t>(Field::Link)] = rank; Ranks[static_cast<std::size_t>(Field::Guid)] = rank; break;
        case Field::Description: Item.Description = std::move(value); break;
        case Field::Content: Item.Content = std::move(value); break;
        default: break;
        }
    }
    void OfferDate(int rank, const std::string& value)
    {
        auto& best = Ranks[static_cast<std::size_t>(Field::Date)];
        if (rank >= best)
            return;
        // The rank is taken only when the text parses, so an unreadable pubDate does not shut out
        // a good dc:date.
        if (auto date = ParseFeedDate(value)) {
            best = rank;
            Item.Date = date;
            Any = true;
        }
    }
};

class FeedReader {
public:
    // byPrefix must agree with the XML reader's namespace processing: true goes with processing
    // switched off, when names arrive with their prefixes and no URI.
    FeedReader(const FeedLimits& limits, bool byPrefix) : m_limits(limits), m_byPrefix(byPrefix) {}

    // Runs the document to its end, to an error or to a limit. A fault before the root element
    // throws; a later one is noted in Problem and the items read so far are returned. The result
    // is moved out of the reader, so one FeedReader serves one document.
    ParsedFeed Read(QXmlStreamReader& xml)
    {
        while (!xml.atEnd() && !m_stop) {
            switch (xml.readNext()) {
            case QXmlStreamReader::DTD:
                // Nothing of a DTD is processed: entities it declares could read local files,
                // reach other addresses or multiply into gigabytes.
                if (!xml.entityDeclarations().isEmpty())
                    throw FeedError("the feed declares entities in its document type; it is not read");
                // The document type comes before the root element, so this is known by the time
                // Root has to tell the two kinds of version 0.91 apart.
                m_netscapeDtd = xml.text().contains(u"Netscape");
                break;
            case QXmlStreamReader::StartElement: StartElement(xml); break;
            case QXmlStreamReader::EndElement: EndElement(); break;
            case QXmlStreamReader::Characters:
                if (m_capture)
                    AppendText(xml.text());
                break;
            case QXmlStreamReader::EntityReference:
                // The reader reports an entity it could not resolve with empty text, and then its
                // name is looked up among the HTML ones.
                if (m_capture)
                    AppendText(xml.text().isEmpty() ? QStringView(HtmlEntity(xml.name())) : xml.text());
                break;
            default: break;
            }
        }
        if (xml.hasError() && !m_stop) {
            if (!m_rootSeen)
                throw FeedError(xml.errorString().toStdString());
            m_feed.Problem = xml.errorString().toStdString() + " (line " + std::to_string(xml.lineNumber()) + ")";
            // A cut feed still gives the item it was cut in.
            if (m_item && m_item->Any && m_feed.Items.size() < m_limits.MaxItems) {
                if (m_capture)
                    FinishCapture();
                m_feed.Items.push_back(std::move(m_item->Item));
            }
        }
        if (!m_rootSeen)
            throw FeedError("the document is empty");
        return std::move(m_feed);
    }

private:
    void StartElement(QXmlStreamReader& xml)
    {
        // Depth and base are pushed before any early return, because EndElement pops both without
        // knowing what was done with the element. The root has depth 1.
        ++m_depth;
        PushBase(xml.attributes());
        if (m_depth > m_limits.MaxDepth) {
            m_feed.Problem = "elements nested more than " + std::to_string(m_limits.MaxDepth) + " deep";
            m_stop = true;
            return;
        }
        Ns ns = Classify(xml.namespaceUri());
        QStringView name = xml.name();
        if (m_byPrefix) {
            const QStringView qualified = xml.qualifiedName();
            const qsizetype colon = qualified.indexOf(u':');
            ns = ClassifyPrefix(colon < 0 ? QStringView() : qualified.left(colon));
            name = colon < 0 ? qualified : qualified.mid(colon + 1);
        }
        if (!m_rootSeen) {
            m_rootSeen = true;
            Root(ns, name, xml);
            return;
        }
        if (m_capture) {
            // The first child turns a plain capture into mark-up, so text from here on is escaped
            // to stand beside the tags.
            m_capture->Markup = true;
            if (m_capture->Text.size() >= static_cast<qsizetype>(m_limits.MaxTextCharacters)) {
                // The empty entry keeps Open in step with the nesting: its end tag pops it and
                // writes nothing.
                m_capture->Open.emplace_back();
            } else {
                m_capture->Open.emplace_back(xml.qualifiedName().toString());
                m_capture->Text += u'<';
                m_capture->Text += xml.qualifiedName();
                for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                    m_capture->Text += u' ';
                    m_capture->Text += attribute.qualifiedName();
                    m_capture->Text += u"=\"";
                    AppendEscaped(m_capture->Text, attribute.value());
                    m_capture->Text += u'"';
                }
                m_capture->Text += u'>';
                CapText();
            }
            return;
        }
        if (!m_item) {
            // Items are accepted at any depth below the root, which covers both an item inside a
            // channel and one standing beside it under RDF.
            if ((name == u"item" && IsRssLike(ns)) || (name == u"entry" && IsAtom(ns))) {
                if (ns == Ns::Rss090 && m_feed.Dialect == "rss10")
                    m_feed.Dialect = "rss090";
                m_item.emplace();
                m_itemDepth = m_depth;
            } else if (name == u"channel" && ns == Ns::Rss090 && m_feed.Dialect == "rss10") {
                m_feed.Dialect = "rss090";
            }
            return;
        }
        // Only direct children of the item are fields. A title nested deeper, such as that of an
        // Atom source element, must not replace the item's own.
        if (m_depth != m_itemDepth + 1)
            return;
        const FieldChoice choice = ChooseField(ns, name);
        if (choice.Which == Field::None)
            return;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (choice.Which == Field::Link && IsAtom(ns)) {
            const QStringView rel = attributes.value(QLatin1StringView("rel"));
            const QString href = attributes.value(QLatin1StringView("href")).toString().trimmed();
            // Atom keeps the address in an attribute, so no text is captured. A missing rel means
            // "alternate". If a rel="enclosure" link comes first it is stored at rank 4 and the
            // later alternate one, at 0, replaces it.
            if (!href.isEmpty())
                m_item->Offer(Field::Link, rel.isEmpty() || rel == u"alternate" ? 0 : 4, Resolved(href).toStdString());
            return;
        }
        Capture capture;
        capture.Choice = choice;
        capture.Depth = m_depth;
        if (IsAtom(ns)) {
            const QStringView type = attributes.value(QLatin1StringView("type"));
            const QStringView mode = attributes.value(QLatin1StringView("mode"));
            // In xhtml content the text is escaped from its first character, before any child is
            // seen. Content of type "html" needs no such step, since its resolved text already is
            // the mark-up.
            capture.Markup = type == u"xhtml" || type == u"application/xhtml+xml";
            capture.StripOuterDiv = type == u"xhtml";
            // Atom content of a type that is neither text nor XML is carried as base64:
            // "image/png" is decoded, while "text/plain", "html" and "image/svg+xml" are not.
            capture.Base64 = mode == u"base64"
                             || (!type.isEmpty() && !type.startsWith(u"text") && type != u"html" && type != u"xhtml"
                                 && !type.contains(u"xml"));
        }
        if (choice.Which == Field::Guid)
            capture.PermaLink = attributes.value(QLatin1StringView("isPermaLink")) != u"false";
        m_capture = std::move(capture);
    }

    void EndElement()
    {
        // Compared before m_depth is lowered, since the depth still belongs to the element now
        // ending.
        if (m_capture && m_depth == m_capture->Depth) {
            FinishCapture();
        } else if (m_capture) {
            // Every child written at its start is closed, so the kept mark-up stays balanced.
            if (!m_capture->Open.empty()) {
                if (m_capture->Open.back()) {
                    m_capture->Text += u"</";
                    m_capture->Text += *m_capture->Open.back();
                    m_capture->Text += u'>';
                    CapText();
                }
                m_capture->Open.pop_back();
            }
        } else if (m_item && m_depth == m_itemDepth) {
            if (m_item->Any) {
                if (m_feed.Items.size() < m_limits.MaxItems)
                    m_feed.Items.push_back(std::move(m_item->Item));
                // Reading stops as soon as the limit is reached, so the rest of a long document is
                // not parsed and its later faults go unreported.
                if (m_feed.Items.size() >= m_limits.MaxItems)
                    m_stop = true;
            }
            m_item.reset();
        }
        if (!m_bases.empty())
            m_bases.pop_back();
        --m_depth;
    }

    // xml:base in scope of every element, so relative Atom links become absolute.
    void PushBase(const QXmlStreamAttributes& attributes)
    {
        QUrl base = m_bases.empty() ? QUrl() : m_bases.back();
        QStringView declared = attributes.value(QLatin1StringView("http://www.w3.org/XML/1998/namespace"), QLatin1StringView("base"));
        // Without namespace processing the attribute has no namespace URI and is found only by its
        // written name.
        if (declared.isEmpty())
            declared = attributes.value(QLatin1StringView("xml:base"));
        // A declared base may itself be relative and is resolved against the enclosing one:
        // "posts/" within a base ending in "/blog/" gives one ending in "/blog/posts/".
        if (!declared.isEmpty())
            base = base.resolved(QUrl(declared.toString()));
        m_bases.push_back(base);
    }

    QString Resolved(const QString& href) const
    {
        const QUrl url(href);
        // With no usable base a relative address is returned as it was written.
        if (m_bases.empty() || !m_bases.back().isValid() || m_bases.back().isEmpty() || !url.isRelative())
            return href;
        return m_bases.back().resolved(url).toString();
    }

    void AppendText(QStringView text)
    {
        QString& out = m_capture->Text;
        // The room is counted before escaping, so the result can still overshoot: with 10
        // characters left, five ampersands grow to 25 and CapText trims them.
        const qsizetype room = static_cast<qsizetype>(m_limits.MaxTextCharacters) - out.size();
        if (room <= 0)
            return;
        if (m_capture->Markup)
            AppendEscaped(out, text.left(room));
        else
            out += text.left(room);
        CapText();
    }

    // Escapes and tags can carry a text past its bound: it is cut there, mark-up or not.
    void CapText()
    {
        if (m_capture->Text.size() > static_cast<qsizetype>(m_limits.MaxTextCharacters))
            m_capture->Text.truncate(static_cast<qsizetype>(m_limits.MaxTextCharacters));
    }

    void FinishCapture()
    {
        // The capture is taken out and cleared first, so the reader is back at item level on every
        // path out of here.
        Capture capture = std::move(*m_capture);
        m_capture.reset();
        QString text = capture.Text.trimmed();
        if (capture.Base64)
            text = QString::fromUtf8(QByteArray::fromBase64(text.toLatin1())).trimmed();
        if (capture.StripOuterDiv && text.startsWith(u"<div") && text.endsWith(u"</div>")) {
            const qsizetype open = text.indexOf(u'>');
            // The 6 is the length of "</div>". For "<div><p>Hi</p></div>", 20 characters with the
            // first '>' at 4, it keeps 9 from position 5: "<p>Hi</p>". Attribute values have '>'
            // escaped, so the first one found does end the tag.
            text = text.mid(open + 1, text.size() - open - 1 - 6).trimmed();
        }
        if (capture.Choice.Which == Field::Date) {
            m_item->OfferDate(capture.Choice.Rank, text.toStdString());
            return;
        }
        // Such a guid is only an identifier, not an address to open.
        if (capture.Choice.Which == Field::Guid && !capture.PermaLink)
            return;
        m_item->Offer(capture.Choice.Which, capture.Choice.Rank, text.toStdString());
    }

    void Root(Ns ns, QStringView name, QXmlStreamReader& xml)
    {
        const QStringView version = xml.attributes().value(QLatin1StringView("version"));
        if (name == u"rss" && IsRssLike(ns)) {
            if (version.isEmpty())
                m_feed.Dialect = "rss";
            else if (version == u"0.91")
                m_feed.Dialect = m_netscapeDtd ? "rss091n" : "rss091u";
            else if (version == u"0.92")
                m_feed.Dialect = "rss092";
            else if (version == u"0.93")
                m_feed.Dialect = "rss093";
            else if (version == u"0.94")
                m_feed.Dialect = "rss094";
            else if (version.startsWith(u"2"))
                m_feed.Dialect = "rss20";
            else
                m_feed.Dialect = "rss";
        } else if (name == u"RDF") {
            // RDF is the root of both RSS 1.0 and 0.90. The later one is assumed until the 0.90
            // namespace shows up, here or on a channel or item further down.
            m_feed.Dialect = "rss10";
            for (const QXmlStreamNamespaceDeclaration& declaration : xml.namespaceDeclarations()) {
                if (Classify(declaration.namespaceUri()) == Ns::Rss090)
                    m_feed.Dialect = "rss090";
            }
        } else if (name == u"feed" && (IsAtom(ns) || ns == Ns::Plain)) {
            m_feed.Dialect = ns == Ns::Atom03 || version == u"0.3" ? "atom03" : "atom10";
        } else if (name == u"channel" && IsRssLike(ns)) {
            // A bare channel without an rss element round it, as some old feeds send.
            m_feed.Dialect = "rss";
        } else {
            throw FeedError("<" + xml.qualifiedName().toString().toStdString() + "> is not the root of a feed");
        }
    }

    FeedLimits m_limits;
    bool m_byPrefix;
    ParsedFeed m_feed;
    bool m_rootSeen = false;
    bool m_netscapeDtd = false;
    bool m_stop = false;
    int m_depth = 0;
    // Meaningful only while m_item is set.
    int m_itemDepth = 0;
    std::optional<ItemBuilder> m_item;
    // Set only while m_item is set too, which is why FinishCapture can use the item without a
    // test.
    std::optional<Capture> m_capture;
    // One entry for each open element, holding the base in force inside it.
    std::vector<QUrl> m_bases;
};

}  // namespace

namespace {

ParsedFeed Parse(const QByteArray& document, std::string_view httpCharset, const FeedLimits& limits, bool byPrefix,
                 bool lossyUtf8)
{
    QXmlStreamReader xml;
    xml.setNamespaceProcessing(!byPrefix);
    // Nothing in a feed needs more; a DTD with entities is refused before any is used.
    xml.setEntityExpansionLimit(1024);
    QString decoded;
    if (lossyUtf8) {
        decoded = QString::fromUtf8(document);
    } else if (!httpCharset.empty() && !DeclaresEncoding(document)) {
        // The charset view need not end in a zero byte, so it is copied into a QByteArray to get
        // the terminated name the decoder expects.
        QStringDecoder decoder(QByteArray(httpCharset.data(), static_cast<qsizetype>(httpCharset.size())).constData());
        if (decoder.isValid()) {
            decoded = decoder.decode(document);
            if (decoder.hasError())
                decoded.clear();
        }
    }
    if (!decoded.isEmpty())
        xml.addData(decoded);
    else
        xml.addData(document);
    FeedReader reader(limits, byPrefix);
    ParsedFeed feed = reader.Read(xml);
    // A fault that a second reading mends is handed to the caller, which reads again.
    if ((!byPrefix && feed.Problem.find("Namespace prefix") != std::string::npos)
        || (!lossyUtf8 && feed.Problem.find("incorrectly encoded") != std::string::npos)
        || (feed.Problem.find("Entity") != std::string::npos && feed.Problem.find("not declared") != std::string::npos))
        throw FeedError(feed.Problem);
    return feed;
}

}  // namespace

ParsedFeed ParseFeed(const QByteArray& document, std::string_view httpCharset, const FeedLimits& limits)
{
    bool byPrefix = false;
    bool lossyUtf8 = false;
    QByteArray source = document;
    // Blank lines before the XML declaration, as some servers' templates send them.
    qsizetype start = 0;
    while (start < source.size() && (source[start] == ' ' || source[start] == '\n' || source[start] == '\r' || source[start] == '\t'))
        ++start;
    // An XML declaration is valid only at the very start, so leading blanks are removed when one
    // follows. Before any other content they do no harm and stay.
    if (start > 0 && source.mid(start, 5) == "<?xml")
        source.remove(0, start);
    bool entitiesResolved = false;
    // Two slips of real feeds are read past, each by reading the document once more: a
    // prefix used without its declaration (then taken at its usual meaning), and bytes that
    // are not the UTF-8 they claim to be (then each bad sequence becomes U+FFFD).
    for (int attempt = 0;; ++attempt) {
        try {
            return Parse(source, httpCharset, limits, byPrefix, lossyUtf8);
        } catch (const FeedError& error) {
            const std::string_view message = error.what();
            // Each remedy is used at most once, so a document with all three faults is read four
            // times. The settings add up: a later reading keeps the earlier remedies.
            if (attempt < 3 && !byPrefix && message.find("Namespace prefix") != std::string_view::npos) {
                byPrefix = true;
            } else if (attempt < 3 && !lossyUtf8 && message.find("incorrectly encoded") != std::string_view::npos) {
                lossyUtf8 = true;
            } else if (attempt < 3 && !entitiesResolved && message.find("not declared") != std::string_view::npos
                       && message.find("Entity") != std::string_view::npos) {
                // HTML's entities without a declaration, the commonest fault of real feeds.
                entitiesResolved = true;
                source = ResolveHtmlEntities(source);
            } else {
                throw;
            }
        }
    }
}

}  // namespace lumivane
