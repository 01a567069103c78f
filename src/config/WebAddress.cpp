/*
 * Turns address text from a package into something the desktop may open. WebAddressToOpen decides
 * whether a scheme is present, adds http if not, and accepts the result only after parsing it;
 * OpenWebAddress passes on that parsed form, not the original text. WithWebsitePrefix is a plain
 * text step that checks nothing.
 */
#include "config/WebAddress.h"

#include <QUrl>

#include "common/Trace.h"
#include "platform/Desktop.h"
#include "platform/PackageText.h"

namespace lumivane {

namespace {

// Only the text is lowered, and only A to Z, so the prefix must be given in lower case.
bool StartsWithNoCase(const std::string& text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

}  // namespace

std::string WithWebsitePrefix(const std::string& address)
{
    if (StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://"))
        return address;
    return "http://" + address;
}

QString WebAddressToOpen(const std::string& address)
{
    QString text = FromWindows1252(address).trimmed();
    if (text.isEmpty())
        return {};
    // A scheme is letters, digits, "+", "-" and "." before the first ":"; "www.x.org:8080"
    // has none, "javascript:..." and "file:..." have one.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    bool hasScheme = colon > 0 && (slash < 0 || colon < slash);
    if (hasScheme) {
        const QString head = text.left(colon);
        for (QChar c : head)
            if (!(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.')))
                hasScheme = false;
        // "www.example.com:8080/path": a port, not a scheme.
        const QString rest = text.mid(colon + 1);
        // The dot in the head is required too: "tel:123" has none, so it keeps its scheme and is
        // refused below.
        if (hasScheme && !rest.isEmpty() && rest.front().isDigit() && head.contains(QLatin1Char('.')))
            hasScheme = false;
    }
    if (!hasScheme)
        text.prepend(QStringLiteral("http://"));
    // Strict mode rejects malformed addresses instead of repairing them.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return {};
    return url.toString(QUrl::FullyEncoded);
}

bool OpenWebAddress(const std::string& address)
{
    const QString url = WebAddressToOpen(address);
    if (url.isEmpty()) {
        Trace("Not a web address, not opened: " + address);
        return false;
    }
    OpenAddress(url.toStdString());
    return true;
}

}  // namespace lumivane
