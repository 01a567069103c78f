/*
 * Fetches a web address synchronously by running a local event loop around Qt's asynchronous
 * network classes. Each pass of the loop in HttpGet sends one request, collects its body under the
 * size limit and ends in a response, an HttpError or the next redirect target. Callbacks only
 * record why they aborted; the code after the event loop turns that into the exception. Every
 * address, the first as well as each redirect target, passes IsWebUrl before it is requested.
 */
#include "platform/http/HttpGet.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace lumivane {

namespace {

// The cancel flag cannot wake the event loop, so a timer looks at it this often; a stalled
// transfer would otherwise notice it only at its time-out.
constexpr int kCancelPollMs = 20;

bool IsWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // The host test turns down addresses such as "http:page", which have a scheme but name no
    // server.
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

std::string CharsetOf(const QString& contentType)
{
    for (const QString& part : contentType.split(u';')) {
        const QString trimmed = part.trimmed();
        if (trimmed.startsWith(u"charset=", Qt::CaseInsensitive)) {
            QString value = trimmed.mid(8).trimmed();
            // For charset="utf-8" the quoted value has 7 characters and mid(1, 5) leaves utf-8.
            // The size test keeps a lone quote mark from counting as both ends.
            if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
                value = value.mid(1, value.size() - 2);
            return value.toStdString();
        }
    }
    return {};
}

}  // namespace

bool IsWebAddress(std::string_view url)
{
    // The view need not be null-terminated, so its length is passed along. StrictMode rejects
    // malformed addresses instead of repairing them.
    return IsWebUrl(QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode));
}

HttpResponse HttpGet(const HttpRequest& request, const std::atomic<bool>* cancel)
{
    QUrl address(QString::fromStdString(request.Url), QUrl::StrictMode);
    QNetworkAccessManager manager;
    for (int redirects = 0;; ++redirects) {
        if (!IsWebUrl(address))
            throw HttpError("not an http or https address: " + address.toString().toStdString());
        QNetworkRequest get(address);
        // Redirects are followed here, so that each target's scheme is checked first.
        get.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (!request.UserAgent.empty())
            get.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(request.UserAgent));
        get.setTransferTimeout(request.ReadTimeoutMs);

        std::unique_ptr<QNetworkReply> reply(manager.get(get));
        QEventLoop loop;
        QByteArray body;
        bool tooLarge = false;
        bool cancelled = false;
        QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
            body += reply->readAll();
            // Checked as data arrives, so an endless body is stopped soon after passing the limit.
            // abort() also emits finished, which ends the event loop.
            if (body.size() > request.MaxBytes) {
                tooLarge = true;
                reply->abort();
            }
        });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer poll;
        poll.setInterval(kCancelPollMs);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (cancel && cancel->load()) {
                cancelled = true;
                reply->abort();
            }
        });
        poll.start();
        // A reply that has already finished sends no further signal, and exec() would then never
        // return.
        if (!reply->isFinished())
            loop.exec();
        poll.stop();
        // Both flags are tested before reply->error(), because abort() sets an error of its own
        // that would hide the real reason.
        if (cancelled)
            throw HttpError("cancelled");
        if (tooLarge)
            throw HttpError("larger than " + std::to_string(request.MaxBytes) + " bytes: " + request.Url);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400 && reply->hasRawHeader("Location")) {
            // With MaxRedirects at 5, five redirects are followed and a sixth throws, so at most
            // six requests are sent.
            if (redirects >= request.MaxRedirects)
                throw HttpError("more than " + std::to_string(request.MaxRedirects) + " redirects: " + request.Url);
            address = address.resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location"))));
            continue;
        }
        if (reply->error() != QNetworkReply::NoError)
            throw HttpError(reply->errorString().toStdString());
        if (status < 200 || status >= 300)
            throw HttpError("HTTP status " + std::to_string(status));
        // Takes what arrived after the last readyRead, which is why the size is tested once more
        // below.
        if (!tooLarge && !reply->atEnd())
            body += reply->readAll();
        if (body.size() > request.MaxBytes)
            throw HttpError("larger than " + std::to_string(request.MaxBytes) + " bytes: " + request.Url);
        HttpResponse response;
        response.Body = std::move(body);
        response.Charset = CharsetOf(reply->header(QNetworkRequest::ContentTypeHeader).toString());
        response.FinalUrl = address.toString().toStdString();
        return response;
    }
}

}  // namespace lumivane
