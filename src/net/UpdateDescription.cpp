/*
 * Turns the XML of an update description into a list of commands by pulling tokens from one shared
 * reader. The parse loop handles the root and its direct children, passing each item to ReadItem
 * and skipping other elements with ElementText. Both helpers return only after the matching end
 * tag or at the end of the input, which keeps the caller at its own level. They don't report XML
 * errors; the parse function checks once after its loop, so a broken document yields an exception
 * and no commands.
 */
#include "net/UpdateDescription.h"

#include <QXmlStreamReader>

namespace lumivane {

namespace {

// Texts of a description are short words and captions; longer ones are cut.
constexpr qsizetype kMaxTextCharacters = 4096;

// The cut comes before the conversion, which bounds the result to 4096 bytes.
std::string Latin1(const QString& text)
{
    const QByteArray bytes = text.left(kMaxTextCharacters).toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A flag is set when the attribute is absent or says exactly "no"; any other value clears it.
bool Flag(const QXmlStreamAttributes& attributes, QLatin1StringView name)
{
    return !attributes.hasAttribute(name) || attributes.value(name) == u"no";
}

std::string Attribute(const QXmlStreamAttributes& attributes, QLatin1StringView name)
{
    // An absent attribute gives an empty string, the same as an empty one.
    return Latin1(attributes.value(name).toString());
}

// The text of the current element with its children's text, bounded.
QString ElementText(QXmlStreamReader& xml)
{
    QString text;
    // The reader stands on the start tag, which counts as level one. For
    // <caption>a<b>b</b>c</caption> the depth runs 1, 2, 1, 0 and the text is "abc".
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: ++depth; break;
        case QXmlStreamReader::EndElement: --depth; break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            // Text beyond the bound is dropped, but the tokens are still read; stopping early
            // would leave the caller inside this element.
            if (text.size() < kMaxTextCharacters)
                text += xml.text().left(kMaxTextCharacters - text.size());
            break;
        case QXmlStreamReader::DTD: break;
        default: break;
        }
    }
    return text;
}

// Called at the DTD token, once the declarations have been read. A plain DOCTYPE without entities
// passes.
void CheckDtd(const QXmlStreamReader& xml)
{
    // Nothing of a DTD is processed: its entities could read local files, make the saver
    // fetch other addresses or expand into gigabytes.
    if (!xml.entityDeclarations().isEmpty())
        throw UpdateDescriptionError("the description declares entities; it is not read");
}

// Expects the reader on the item's start tag. Children may come in any order, a repeated one
// overwrites the earlier, and a missing one leaves the defaults: empty texts and set flags.
TUpdateCommand ReadItem(QXmlStreamReader& xml)
{
    TUpdateCommand command;
    // Each child is consumed through its end tag by ElementText, so the end tag met in this loop
    // is the item's own.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (depth > 1) {
            // Nested elements inside an unknown child: skip them whole.
            ElementText(xml);
            continue;
        }
        const QStringView name = xml.name();
        // Taken before any ElementText call, because reading on moves the reader past this start
        // tag and its attributes.
        const QXmlStreamAttributes attributes = xml.attributes();
        if (name == u"command") {
            // Lower-cased so that "ADD" equals "add". Blanks are not trimmed, so " add " matches
            // no command.
            command.Command = Latin1(ElementText(xml).toLower());
        } else if (name == u"url") {
            command.Url = Latin1(ElementText(xml));
            // Derived from the text already cut and converted, so deriving it again from the
            // stored URL gives the same name.
            command.UrlFileName = UrlFileNameOf(command.Url);
        } else if (name == u"caption") {
            command.LabelPositionWord = Attribute(attributes, QLatin1StringView("labelposition"));
            command.FontColorText = Attribute(attributes, QLatin1StringView("fontcolor"));
            command.LabelXText = Attribute(attributes, QLatin1StringView("labelx"));
            command.LabelYText = Attribute(attributes, QLatin1StringView("labely"));
            command.FontBgText = Attribute(attributes, QLatin1StringView("fontbg"));
            command.FontSizeText = Attribute(attributes, QLatin1StringView("fontsize"));
            command.FontNameText = Attribute(attributes, QLatin1StringView("fontname"));
            command.Transparent = Flag(attributes, QLatin1StringView("transparent"));
            command.Antialiased = Flag(attributes, QLatin1StringView("antialiased"));
            command.Shadow = Flag(attributes, QLatin1StringView("shadow"));
            command.Italic = Flag(attributes, QLatin1StringView("italic"));
            command.Bold = Flag(attributes, QLatin1StringView("bold"));
            command.CaptionText = Latin1(ElementText(xml));
        } else if (name == u"imagesize") {
            command.ImagePositionWord = Attribute(attributes, QLatin1StringView("position"));
            command.ImageSizeWord = Latin1(ElementText(xml));
        } else {
            ElementText(xml);
        }
    }
    return command;
}

}  // namespace

std::string UrlFileNameOf(std::string_view url)
{
    // Slash, backslash and colon all separate, so the result contains none of them. A URL ending
    // in a slash gives an empty name, and one without separators is returned whole.
    const std::size_t last = url.find_last_of("/\\:");
    return std::string(last == std::string_view::npos ? url : url.substr(last + 1));
}

TUpdateCommands ParseUpdateDescription(const QByteArray& document)
{
    if (document.size() > kMaxUpdateDescriptionBytes)
        throw UpdateDescriptionError("the description is larger than the limit");
    QXmlStreamReader xml(document);
    xml.setEntityExpansionLimit(1024);
    TUpdateCommands commands;
    bool rootSeen = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            CheckDtd(xml);
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // The first start tag is the root. Later ones seen here are its direct children, since
        // deeper ones are consumed along with their parent.
        if (!rootSeen) {
            rootSeen = true;
            if (xml.name() != u"items")
                throw UpdateDescriptionError("the document element is not <items>");
            continue;
        }
        if (xml.name() == u"item") {
            TUpdateCommand command = ReadItem(xml);
            // Items over the limit are still parsed, so an XML error behind them still refuses the
            // document.
            if (commands.size() < kMaxUpdateCommands)
                commands.push_back(std::move(command));
        } else {
            ElementText(xml);
        }
    }
    // All or nothing: a document cut off after three good items throws instead of returning three
    // commands. Checked before the missing root, so the parser's own message wins.
    if (xml.hasError())
        throw UpdateDescriptionError(xml.errorString().toStdString());
    if (!rootSeen)
        throw UpdateDescriptionError("the description is empty");
    return commands;
}

}  // namespace lumivane
