#include "app/network.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// What the reply may hold unread: the client thread stops reading the socket while this much
// waits, so a fast server cannot fill the memory ahead of the cap check.
constexpr qint64 kReadBufferBytes = 256 * 1024;

double g_deadlineScale = 1.0;

// "20 s" for whole seconds, "N ms" otherwise: how a deadline is named in error texts.
QString durationText(int ms)
{
    return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
}

// The address as a URL to request, or an invalid URL and why (Qt's client would otherwise read
// file: and qrc: addresses).
QUrl parseWebAddress(const QString &address, QString *why)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) {
        const QString error = url.errorString(); // empty for an empty address
        *why = error.isEmpty() ? QStringLiteral("Invalid address: \"%1\"").arg(address) : error;
        return {};
    }
    if (!isWebAddress(url)) {
        *why = QStringLiteral("Unsupported address (only http and https are requested): ") + address;
        return {};
    }
    return url;
}

// The HTTP status of a finished reply when the server answered (any status, 404 and 500 too);
// nothing when the transfer failed (refused, reset, timed out, aborted).
std::optional<int> httpStatusOf(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    // A reply that carries a status is the server's answer, whatever Qt makes of the status: it
    // reports 4xx and 5xx answers through content, server, protocol and even proxy error codes
    // (400 and 418 as ProtocolInvalidOperationError, 407 as ProxyAuthenticationRequiredError).
    // Only a broken transfer is a failure, even when the status line had already arrived: the
    // network-level errors (refused, reset in the middle of the body, timed out, aborted, TLS)
    // and a response that broke the protocol.
    // A redirect the request's policy does not follow is the answer too: its 3xx status.
    const QNetworkReply::NetworkError error = reply.error();
    const bool transferBroke = (error > QNetworkReply::NoError && error <= QNetworkReply::UnknownNetworkError
                                && error != QNetworkReply::InsecureRedirectError)
        || error == QNetworkReply::ProtocolFailure;
    if (transferBroke)
        return std::nullopt;
    return status.toInt();
}

// One running request: its body so far and how it ends.
struct Transfer
{
    QNetworkReply *reply = nullptr;
    qint64 maxBytes = 0;
    HttpDone done;
    QByteArray body;
    int deadlineMs = 0;
    bool tooLarge = false;
    bool deadlinePassed = false;
    bool contextGone = false;

    void passDeadline()
    {
        if (reply->isFinished())
            return;
        deadlinePassed = true;
        reply->abort(); // finishes the reply at once
    }

    void refuse()
    {
        tooLarge = true;
        reply->abort(); // finishes the reply at once
    }

    // A declared length over the cap is refused before any of the body is read.
    void onHeaders()
    {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (!known || tooLarge)
            return;
        if (length > maxBytes)
            refuse();
        else
            body.reserve(length);
    }

    // Takes what has arrived; false, with the transfer aborted, once the body would pass the cap.
    bool take()
    {
        if (tooLarge)
            return false;
        const qint64 available = reply->bytesAvailable();
        if (available > maxBytes - body.size()) {
            if (!reply->isFinished())
                refuse();
            tooLarge = true;
            return false;
        }
        body += reply->read(available);
        return true;
    }

    void onFinished()
    {
        if (contextGone)
            return;
        take(); // what came with the end
        HttpResult result;
        if (tooLarge) {
            result.outcome = HttpResult::Outcome::TooLarge;
            result.errorText = QStringLiteral("The answer is larger than ") + byteSizeText(maxBytes);
        } else if (deadlinePassed) {
            result.outcome = HttpResult::Outcome::DeadlinePassed;
            result.errorText = QStringLiteral("No complete answer within ") + durationText(deadlineMs);
        } else if (const std::optional<int> status = httpStatusOf(*reply)) {
            result.outcome = HttpResult::Outcome::Answered;
            result.status = *status;
            result.body = std::move(body);
            result.headers = reply->rawHeaderPairs();
            result.errorText = reply->errorString();
        } else {
            // The transfer time-out aborts the reply, which Qt reports as a cancellation; the
            // callers' own aborts end requests whose answer nobody waits for any more.
            const QNetworkReply::NetworkError error = reply->error();
            const bool outOfTime =
                error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
            result.outcome = outOfTime ? HttpResult::Outcome::Timeout : HttpResult::Outcome::Network;
            result.errorText = reply->errorString();
        }
        body.clear();
        done(result);
    }
};

} // namespace

QNetworkAccessManager &networkAccess()
{
    static QNetworkAccessManager *manager = [] {
        auto *m = new QNetworkAccessManager;
        m->setTransferTimeout(QNetworkRequest::DefaultTransferTimeoutConstant);
        return m;
    }();
    return *manager;
}

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

bool isRequestableAddress(const QString &address, QString *why)
{
    QString error;
    const bool requestable = parseWebAddress(address, &error).isValid();
    if (why)
        *why = error;
    return requestable;
}

void setRequestDeadlineScale(double factor)
{
    g_deadlineScale = factor;
}

QString byteSizeText(qint64 bytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    if (bytes > 0 && bytes % mebibyte == 0)
        return QStringLiteral("%1 MB").arg(bytes / mebibyte);
    return QStringLiteral("%1 bytes").arg(bytes);
}

bool HttpResult::hasHeader(QByteArrayView name) const
{
    return std::any_of(headers.begin(), headers.end(), [name](const std::pair<QByteArray, QByteArray> &header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

QNetworkReply *sendHttpRequest(const HttpRequest &request, QObject *context, HttpDone done)
{
    if (!context)
        context = &networkAccess();
    QString why;
    const QUrl url = parseWebAddress(request.address, &why);
    if (!url.isValid()) {
        HttpResult result;
        result.outcome = HttpResult::Outcome::BadAddress;
        result.errorText = why;
        QTimer::singleShot(0, context, [done = std::move(done), result] { done(result); });
        return nullptr;
    }

    QNetworkRequest networkRequest(url);
    if (request.sameOriginRedirects)
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                    QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply *reply = nullptr;
    if (request.postBody.isNull()) {
        reply = networkAccess().get(networkRequest);
    } else {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
        reply = networkAccess().post(networkRequest, request.postBody);
    }
    // Before the request leaves: the client thread takes the limit when it starts the transfer.
    reply->setReadBufferSize(std::min(kReadBufferBytes, request.maxBytes + 1));

    auto transfer = std::make_shared<Transfer>();
    transfer->reply = reply;
    transfer->maxBytes = request.maxBytes;
    transfer->done = std::move(done);
    if (request.deadlineMs > 0) {
        transfer->deadlineMs = std::max(1, int(request.deadlineMs * g_deadlineScale));
        // Owned by the reply, so it goes with it; a finished reply ignores it.
        auto *deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, reply, [transfer] { transfer->passDeadline(); });
        deadline->start(transfer->deadlineMs);
    }
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [transfer] { transfer->onHeaders(); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [transfer] { transfer->take(); });
    QObject::connect(reply, &QNetworkReply::finished, context, [transfer] { transfer->onFinished(); });
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    // A context that goes away takes its request with it. The abort finishes the reply while the
    // context is being destroyed, so the completion is switched off first.
    QObject::connect(context, &QObject::destroyed, reply, [transfer] {
        transfer->contextGone = true;
        transfer->reply->abort();
    });
    return reply;
}
