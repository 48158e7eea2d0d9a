// The one HTTP client of the process and the one way every request goes through it: a GET or a
// POST whose answer is read as it arrives, with a cap on its size, ended by the transfer time-out
// or by its own deadline.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

// Qt's default redirect policy and QNetworkRequest::DefaultTransferTimeoutConstant as transfer
// time-out, so a server that stops answering ends a request with an error.
QNetworkAccessManager &networkAccess();

// Only http and https addresses are ever requested (Qt's client would also read file: and qrc:).
bool isWebAddress(const QUrl &url);

// Whether sendHttpRequest would send a request to the address: it parses strictly (no blanks, no
// control characters) as an http or https address. Otherwise `why` (when given) says what is wrong.
bool isRequestableAddress(const QString &address, QString *why = nullptr);

// Multiplies every request's deadline (1 unless changed). Only tests change it, so that a
// deadline of a minute passes in a fraction of a second.
void setRequestDeadlineScale(double factor);

// "8 MB" for a whole number of mebibytes, "N bytes" otherwise: how a cap is named in log lines.
QString byteSizeText(qint64 bytes);

// One request: a GET, or a POST when postBody is not null.
struct HttpRequest
{
    QString address;
    // The most body bytes taken; a body that passes it is refused while it arrives.
    qint64 maxBytes = 0;
    QByteArray postBody;
    QByteArray contentType; // of the POST's body
    // The most time the whole request may take, from sending to the last byte of the body; 0:
    // none. The transfer time-out ends only silence, so a server that sends a byte now and then
    // would otherwise hold the request for ever.
    int deadlineMs = 0;
    // Follows a redirect only to the same scheme, host and port (a POST is sent again on a 307);
    // any other redirect is not followed and is the answer. Otherwise Qt's default: every
    // redirect except from https to http.
    bool sameOriginRedirects = false;
};

// How a request ended.
struct HttpResult
{
    enum class Outcome {
        Answered, // the server answered, with any status (404 and 500 too): status, headers, body
        BadAddress, // nothing was sent: the address is unparsable or not an http(s) address
        Network, // the transfer broke: refused, reset, TLS, a response that broke the protocol
        Timeout, // the transfer time-out ended it (Qt reports that as a cancellation, like an abort)
        TooLarge, // the body passed the cap; the transfer was aborted there
        DeadlinePassed, // the request's deadline passed before the answer was complete; aborted there
    };

    Outcome outcome = Outcome::Network;
    int status = 0;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Why it failed; for an answer, Qt's own text for its status ("Unknown error" for a success).
    QString errorText;

    bool answered() const { return outcome == Outcome::Answered; }
    // Whether the answer carries the header, its name compared without regard to letter case.
    bool hasHeader(QByteArrayView name) const;
};

using HttpDone = std::function<void(const HttpResult &result)>;

// Sends the request through networkAccess() and calls `done` exactly once on this thread, unless
// `context` is destroyed first: that aborts the request and `done` is never called (no context:
// the completion lives as long as the client). `done` never runs inside this call.
//
// The body is read on readyRead into the request's own buffer through a bounded read buffer, so
// the client holds at most the cap plus one read buffer however fast or long the server sends: an
// answer that declares a larger Content-Length, or whose body passes request.maxBytes, is aborted
// right there and ends TooLarge.
//
// A request with a deadline that passes is aborted there and ends DeadlinePassed, whose errorText
// names the deadline ("No complete answer within 20 s").
//
// Returns the running reply, so that a caller can abort it (the completion then comes as Timeout:
// Qt reports an abort like the time-out; the caller knows it gave up); nullptr when nothing was
// sent. The reply deletes itself once finished.
QNetworkReply *sendHttpRequest(const HttpRequest &request, QObject *context, HttpDone done);
