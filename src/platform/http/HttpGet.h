#pragma once

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumivane {

class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HttpRequest {
    std::string Url;
    std::string UserAgent;
    // A transfer that receives nothing for this long is given up.
    int ReadTimeoutMs = 10000;
    int MaxRedirects = 5;
    // A body (after decompression) larger than this is dropped.
    std::int64_t MaxBytes = 4 * 1024 * 1024;
};

struct HttpResponse {
    QByteArray Body;
    std::string Charset;   // of the Content-Type header; empty when it names none
    std::string FinalUrl;  // after redirects
};

// True for an absolute http or https address with a host; nothing else is ever fetched.
bool IsWebAddress(std::string_view url);

// GET of an http or https address on the calling thread (any thread: it runs its own event
// loop; a QCoreApplication must exist). gzip and deflate are accepted and inflated. Redirects
// are followed up to MaxRedirects, each only to another http or https address. A status
// other than 2xx, a time-out, a body over MaxBytes or `cancel` turning true (checked every
// few milliseconds, so a stalled transfer ends promptly) throws HttpError.
HttpResponse HttpGet(const HttpRequest& request, const std::atomic<bool>* cancel = nullptr);

}  // namespace lumivane
