/*
 * Runs a local HTTP/1.1 server on the loopback address that plays the weather service: the map
 * page, the meteogram picture, a configuration document, and the model API's run list and series
 * endpoints. Each accepted socket gets a buffer in m_buffers. onReadyRead fills it until the
 * headers and the whole Content-Length body have arrived, then drops the buffer and calls handle.
 * handle sends /_control requests to handleControl; for other paths it records the request, builds
 * the normal answer, applies that path's fault and hands the result to send, whose drip, reset and
 * endless variants shape how the bytes leave. The state that /_control changes (m_faults,
 * m_runStart, m_newestTrouble, m_pictureWidth, m_configBody) controls every later answer.
 */
#include "standinserver.h"

#include "meteogrampainter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <memory>
#include <tuple>

#include <sys/socket.h>

namespace {

// If the buffer grows past this size before the blank line that ends the headers, the connection
// is aborted and its buffer forgotten.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
// How long the half body written by a reset fault has to leave before the socket is reset.
constexpr int kResetAfterMs = 100;
// An endless answer is written in blocks of this size while less than kEndlessAhead waits to leave,
// so the stand-in sends exactly as fast as the client reads and holds little itself.
constexpr qsizetype kEndlessBlock = 64 * 1024;
constexpr qint64 kEndlessAhead = 256 * 1024;

// Only the text of the status line. A fault status can be any code from 100 to 599, so codes not
// listed here get the generic word "Status" and the line stays well formed.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// What a service under strain sends with status 200: text no image codec takes for a picture.
const QByteArray kUndecodableBody =
    QByteArrayLiteral("<html><head><title>Service temporarily unavailable</title></head>"
                      "<body><p>The meteogram could not be produced. Please try again later.</p></body></html>\n");

// The model API's answer to a request it turns away: {"error":"<why>"}.
QByteArray errorBody(const QString &why)
{
    // For example, errorBody("GET the run list") gives {"error":"GET the run list"} with no
    // whitespace.
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), why}}).toJson(QJsonDocument::Compact);
}

// A key that is present with an empty value ("?clear" or "?clear="), "1" or "true" counts as set.
// A missing key or any other value, such as "0" or "yes", counts as not set.
bool flag(const QUrlQuery &query, const QString &key)
{
    if (!query.hasQueryItem(key))
        return false;
    const QString value = query.queryItemValue(key);
    return value.isEmpty() || value == QLatin1String("1") || value == QLatin1String("true");
}

} // namespace

StandinServer::StandinServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &StandinServer::onNewConnection);
}

StandinServer::~StandinServer() = default;

bool StandinServer::listen(quint16 port)
{
    // The server binds only to the loopback interface. Port 0 lets the system pick a free port,
    // which port() then reports.
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 StandinServer::port() const
{
    return m_server->serverPort();
}

QString StandinServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QDateTime StandinServer::runStartAt(const QDateTime &utc)
{
    const QDateTime t = utc.toUTC();
    // Rounds the UTC hour down to a multiple of 6 and drops minutes and seconds, so 14:37 UTC
    // becomes 12:00 UTC on the same date.
    return QDateTime(t.date(), QTime(t.time().hour() / 6 * 6, 0), Qt::UTC);
}

QString StandinServer::runStamp(const QDateTime &runStartUtc)
{
    return runStartUtc.toUTC().toString(QStringLiteral("yyyyMMddHH"));
}

QByteArray StandinServer::mapPage(const QDateTime &runStartUtc)
{
    const QDateTime run = runStartUtc.toUTC();
    // Each placeholder appears twice, in the script variables and in the visible text. arg fills
    // every occurrence, so both carry the same zero-padded run year, month, day and hour.
    const QString page =
        QStringLiteral(
            "<script language='javascript'>\n"
            "var UM_SYYYY=\"%1\";\n"
            "var UM_SMM=\"%2\";\n"
            "var UM_SDD=\"%3\";\n"
            "var UM_SST=\"%4\";\n"
            "var UM_FCSTLEN=\"48\";\n"
            "function showMgram(row, col) { document.location = 'mgram_pict.php?row=' + row + '&col=' + col; }\n"
            "</script>\n"
            "<!DOCTYPE html>\n"
            "<html lang=\"en\">\n"
            "<head><meta charset=\"utf-8\"><title>UM model - meteogram map (stand-in)</title></head>\n"
            "<body>\n"
            "<h1>UM 4 km - meteograms</h1>\n"
            "<p>Forecast start: %1-%2-%3 %4:00 UTC. Click a grid cell on the map to see its meteogram.</p>\n"
            "<div id=\"map\" style=\"width:600px;height:500px;background:#dde\"></div>\n"
            "<p><small>Local stand-in service for development and tests.</small></p>\n"
            "</body>\n"
            "</html>\n")
            .arg(run.toString(QStringLiteral("yyyy")), run.toString(QStringLiteral("MM")),
                 run.toString(QStringLiteral("dd")), run.toString(QStringLiteral("HH")));
    return page.toUtf8();
}

void StandinServer::onNewConnection()
{
    // A single newConnection signal can stand for several waiting sockets, so the loop takes all
    // of them. Having an entry in m_buffers means the socket's request is still being read.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // deleteLater, because the socket itself is emitting this signal; deleting it at once
        // would destroy it while it is still in use.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void StandinServer::onReadyRead(QTcpSocket *socket)
{
    if (!m_buffers.contains(socket)) { // already answered or answering: ignore the rest
        socket->readAll();
        return;
    }
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Only CRLF CRLF ends the headers. Until it arrives, nothing is parsed.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (buffer.size() > kMaxHeaderBytes) {
            m_buffers.remove(socket);
            socket->abort();
        }
        return;
    }
    // Splitting on LF and then trimming removes the CR. The request line is split on single spaces
    // into method, target and version.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    qsizetype contentLength = 0;
    QByteArray contentType;
    // Only Content-Length and Content-Type are read, with names compared without case. Lines with
    // no colon, or with the colon first, are skipped. A repeated header keeps its last value, and
    // a length that is not a number reads as 0.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            contentLength = line.mid(colon + 1).trimmed().toLongLong();
        else if (name.compare("content-type", Qt::CaseInsensitive) == 0)
            contentType = line.mid(colon + 1).trimmed();
    }
    // Waits for the whole body. With the blank line at 120 and Content-Length 30, the request is
    // handled once 154 bytes are buffered; mid takes exactly 30 bytes and ignores anything after
    // them.
    if (buffer.size() < headerEnd + 4 + contentLength)
        return;
    Request request;
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    request.contentType = contentType;
    request.body = buffer.mid(headerEnd + 4, contentLength);
    // Dropping the buffer before handling makes onReadyRead discard any later bytes, so each
    // connection carries exactly one request, which fits the Connection: close that every answer
    // sends.
    m_buffers.remove(socket);
    handle(socket, request);
}

void StandinServer::handle(QTcpSocket *socket, const Request &request)
{
    const QUrl url = QUrl::fromEncoded(request.target);
    const QString path = url.path();
    const QUrlQuery query(url);

    // Control requests are not counted, recorded or subject to faults; they are sent with a
    // default Fault.
    if (path == QLatin1String("/_control") || path.startsWith(QLatin1String("/_control/"))) {
        send(socket, request, handleControl(path, request, query), Fault());
        return;
    }

    // The request is recorded before any fault applies, so hanging and delayed requests are
    // counted too.
    m_counts[path] += 1;
    m_lastQueries[path] = query;
    m_lastBodies[path] = request.body;
    // value() returns a default-constructed Fault for a path with no fault, so `faulty` is what
    // tells a registered fault apart from default values.
    const bool faulty = m_faults.contains(path);
    const Fault fault = m_faults.value(path);
    // No answer is ever written. The socket stays open until the client closes it, and the
    // disconnected handler then deletes it.
    if (fault.hang) {
        emit requestServed(QStringLiteral("%1 %2 -> (hangs, never answers)")
                               .arg(QString::fromLatin1(request.method), QString::fromLatin1(request.target)));
        return;
    }
    const bool modelApi = path == availablePath() || ModelAnswer::modelOfPath(path);
    // The normal answer is built even when a fault is set, so that refusals of malformed requests
    // win over the fault. Answers that are not refusals, such as the 404 for an unknown path or
    // the 500 of a failing newest run, do take the fault's status and body.
    Response response = normalResponse(path, query, request, fault.answer);
    if (faulty && !response.refused) {
        response.status = fault.status;
        // The order matters: the status first, then an explicit body, then undecodable replaces
        // the body, and huge grows whatever body is current. On a model API path, undecodable plus
        // huge therefore grows the garbage.
        if (fault.body)
            response.body = *fault.body;
        if (fault.undecodable)
            response.body = modelApi ? ModelAnswer::garbage() : kUndecodableBody;
        if (fault.hugePicture)
            response.body =
                modelApi ? ModelAnswer::huge(response.body) : MeteogramPainter::pngDeclaring(kHugeSide, kHugeSide);
    }
    // Applied even to refusals, unlike the changes above.
    if (faulty && fault.noContentType)
        response.contentType.clear();
    if (fault.delayMs > 0) {
        // The lambda keeps copies of the request, the answer and the fault. With the socket as the
        // timer's context, the send is dropped if the socket is destroyed first.
        QTimer::singleShot(fault.delayMs, socket,
                           [this, socket, request, response, fault] { send(socket, request, response, fault); });
        return;
    }
    send(socket, request, response, fault);
}

StandinServer::Response StandinServer::refusal(int status, const QString &why)
{
    // The refused flag keeps a fault's status and body off this answer in handle.
    Response response{status, "application/json", errorBody(why)};
    response.refused = true;
    return response;
}

// Returns an empty text when the named answer suits the path. For example, target "/other" gets
// the first message, and a series-only answer on the run list gets the second.
QString StandinServer::answerMismatch(const QString &path, ModelAnswer::Broken broken)
{
    const bool available = path == availablePath();
    if (!available && !ModelAnswer::modelOfPath(path))
        return QStringLiteral("answer= is for %1 and the series paths (%2) only").arg(availablePath(), seriesPath());
    if (!ModelAnswer::brokenFits(broken, available ? ModelAnswer::Endpoint::Available : ModelAnswer::Endpoint::Series))
        return QStringLiteral("answer=%1 does not fit %2").arg(ModelAnswer::brokenName(broken), path);
    return {};
}

qint64 StandinServer::newestRun() const
{
    // A run start set through previousrun overrides the clock; otherwise the newest 6-hourly run
    // at or before now is used.
    return m_runStart ? m_runStart->toSecsSinceEpoch() : ModelAnswer::newestRunAt(QDateTime::currentSecsSinceEpoch());
}

StandinServer::Response StandinServer::normalResponse(const QString &path, const QUrlQuery &query,
                                                      const Request &request, ModelAnswer::Broken broken) const
{
    // Checked in order: map page, picture, configuration document, run list, series paths, then
    // 404.
    if (path == pagePath())
        return {200, "text/html; charset=utf-8",
                mapPage(m_runStart ? *m_runStart : runStartAt(QDateTime::currentDateTimeUtc()))};
    if (path == picturePath()) {
        // row, col and fdate are passed as raw text; missing items arrive as empty strings.
        const QByteArray png = MeteogramPainter::drawPng(m_pictureWidth, query.queryItemValue(QStringLiteral("row")),
                                                         query.queryItemValue(QStringLiteral("col")),
                                                         query.queryItemValue(QStringLiteral("fdate")));
        return {200, "image/png", png};
    }
    if (path == m_configPath)
        return {200, "application/json", m_configBody};
    if (path == availablePath()) {
        if (request.method != "GET" && request.method != "HEAD")
            return refusal(405, QStringLiteral("GET the run list"));
        // Only the Html broken answer is labelled text/html, to match its body; every other
        // answer, broken or not, is labelled JSON.
        return {200, broken == ModelAnswer::Broken::Html ? "text/html; charset=utf-8" : "application/json",
                ModelAnswer::availableAnswer(newestRun(), broken)};
    }
    if (const std::optional<ModelAnswer::Model> model = ModelAnswer::modelOfPath(path))
        return seriesResponse(request, broken, *model);
    return {404, "text/plain; charset=utf-8", "Not found\n"};
}

StandinServer::Response StandinServer::seriesResponse(const Request &request, ModelAnswer::Broken broken,
                                                      ModelAnswer::Model model) const
{
    // The checks run in a fixed order (method, media type, JSON object, coordinates, date, known
    // run, newest-run trouble), and the first failure decides the answer.
    if (request.method != "POST")
        return refusal(405, QStringLiteral("POST the point and the run as JSON"));
    // Only the part before ';' is compared, in lower case, so "Application/JSON; charset=utf-8" is
    // accepted.
    const QByteArray mediaType = request.contentType.split(';').value(0).trimmed().toLower();
    if (mediaType != "application/json")
        return refusal(400, QStringLiteral("Content-Type must be application/json"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return refusal(400, QStringLiteral("the body must be a JSON object"));
    const QJsonObject object = document.object();
    const QJsonObject point = object.value(QStringLiteral("point")).toObject();
    // The service takes the coordinates as text with four decimals.
    static const QRegularExpression coordinate(QStringLiteral("^-?\\d{1,3}\\.\\d{4}$"));
    double lat = 0, lon = 0;
    // The pattern allows an optional minus, 1 to 3 whole digits and exactly four decimals:
    // "52.2297" passes, while "52.23", "+52.2297" and the number 52.2297 are refused. A lat of
    // "123.4567" matches the pattern but fails the range test.
    for (const auto &[key, value, limit] :
         {std::tuple{QStringLiteral("lat"), &lat, 90.0}, std::tuple{QStringLiteral("lon"), &lon, 180.0}}) {
        const QJsonValue text = point.value(key);
        if (!text.isString() || !coordinate.match(text.toString()).hasMatch())
            return refusal(400, QStringLiteral("point.%1 must be text with four decimals").arg(key));
        *value = text.toString().toDouble();
        if (std::abs(*value) > limit)
            return refusal(400, QStringLiteral("point.%1 is out of range").arg(key));
    }
    const QJsonValue date = object.value(QStringLiteral("date"));
    // A default of 0.5 makes a missing date fail the whole-number test as well. 21600 is accepted;
    // 21600.5 and the text "21600" are refused. The 1e15 bound keeps the conversion to qint64 in
    // range.
    const double seconds = date.toDouble(0.5);
    if (!date.isDouble() || seconds != std::floor(seconds) || std::abs(seconds) > 1e15)
        return refusal(400, QStringLiteral("date must be a whole number of seconds"));
    const qint64 run = qint64(seconds);
    // The run must be exactly one that the model's list holds for the current newest run; any
    // other number gets 404.
    if (!ModelAnswer::runsOf(model, newestRun()).contains(run))
        return refusal(404, QStringLiteral("no %1 run at %2").arg(ModelAnswer::modelName(model)).arg(run));
    // Trouble set for the newest run affects only the model's newest run. Failing gives a 500 that
    // is not a refusal, so a fault can still replace it. Incomplete halves the steps, so a 60-step
    // model answers with 30 values per series.
    const bool newest = run == ModelAnswer::newestOf(model, newestRun());
    if (newest && m_newestTrouble == NewestRun::Failing)
        return {500, "application/json", errorBody(QStringLiteral("the run is not available yet"))};
    const int steps = newest && m_newestTrouble == NewestRun::Incomplete ? ModelAnswer::shapeOf(model).steps / 2 : -1;
    return {200, broken == ModelAnswer::Broken::Html ? "text/html; charset=utf-8" : "application/json",
            ModelAnswer::seriesAnswer(lat, lon, run, broken, model, steps)};
}

StandinServer::Response StandinServer::handleControl(const QString &path, const Request &request,
                                                     const QUrlQuery &query)
{
    // Control errors come back as 400 in plain text with a trailing newline.
    const auto bad = [](const QString &why) { return Response{400, "text/plain; charset=utf-8", why.toUtf8() + '\n'}; };
    const Response ok{200, "text/plain; charset=utf-8", "ok\n"};

    // Maps each counted path to its number of requests; control requests never appear.
    if (path == QLatin1String("/_control/counts")) {
        QJsonObject counts;
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
            counts.insert(it.key(), it.value());
        return {200, "application/json", QJsonDocument(counts).toJson(QJsonDocument::Compact)};
    }
    if (path == QLatin1String("/_control/config")) {
        if (request.method != "POST")
            return bad(QStringLiteral("POST the configuration document as the body"));
        // The body is stored as sent, without checks, and served from then on at m_configPath.
        m_configBody = request.body;
        return ok;
    }
    if (path != QLatin1String("/_control"))
        return bad(QStringLiteral("unknown control path"));

    // Settings are applied in query order, and an error returns at once, so
    // "?width=630&newest=bogus" keeps the new width and still answers 400.
    if (query.hasQueryItem(QStringLiteral("width"))) {
        const int width = query.queryItemValue(QStringLiteral("width")).toInt();
        if (width != 540 && width != 630)
            return bad(QStringLiteral("width must be 540 or 630"));
        m_pictureWidth = width;
    }
    if (flag(query, QStringLiteral("resetcounts")))
        resetCounts();
    if (query.hasQueryItem(QStringLiteral("newest"))) {
        const QString trouble = query.queryItemValue(QStringLiteral("newest"));
        if (trouble == QLatin1String("incomplete"))
            m_newestTrouble = NewestRun::Incomplete;
        else if (trouble == QLatin1String("failing"))
            m_newestTrouble = NewestRun::Failing;
        else if (trouble == QLatin1String("normal"))
            m_newestTrouble = NewestRun::Normal;
        else
            return bad(QStringLiteral("newest must be incomplete, failing or normal"));
    }
    if (query.hasQueryItem(QStringLiteral("previousrun"))) {
        // The service as it was N um4_60 runs earlier (1 for "1", "true" or nothing; 2 reaches the
        // previous run of um4_120, whose runs are 12 hours apart): a forecast cached now is older
        // than the newest run once this is set back to 0.
        const QString value = query.queryItemValue(QStringLiteral("previousrun"));
        bool number = false;
        // Empty, "1" or "true" mean one run back; otherwise 0 to 8. The run start is worked out
        // from the clock when the setting is made and then stays put. Set at 14:00 UTC with 2, the
        // newest run 12:00 becomes 00:00 UTC.
        const int runs = flag(query, QStringLiteral("previousrun")) ? 1 : value.toInt(&number);
        if (!flag(query, QStringLiteral("previousrun")) && (!number || runs < 0 || runs > 8))
            return bad(QStringLiteral("previousrun must be 0 to 8"));
        if (runs > 0)
            m_runStart = QDateTime::fromSecsSinceEpoch(ModelAnswer::newestRunAt(QDateTime::currentSecsSinceEpoch())
                                                           - runs * ModelAnswer::kRunSpacingSeconds,
                                                       Qt::UTC);
        else
            m_runStart.reset();
    }
    // Decoded fully, so a path sent as "%2Fmeteorograms%2Favailable" also works.
    const QString target = query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
    // Without a path, clear removes every fault and the newest-run trouble; with a path, it
    // removes only that path's fault. Any fault options in the same request are ignored.
    if (flag(query, QStringLiteral("clear"))) {
        if (target.isEmpty()) {
            clearFaults();
            m_newestTrouble = NewestRun::Normal;
        } else
            clearFault(target);
        return ok;
    }
    // A request without a path only changes the general settings above.
    if (target.isEmpty())
        return ok;
    if (!target.startsWith(QLatin1Char('/')))
        return bad(QStringLiteral("path must start with /"));
    // The fault is built from this request alone: options that are not named keep Fault's
    // defaults.
    Fault fault;
    if (query.hasQueryItem(QStringLiteral("status"))) {
        bool valid = false;
        fault.status = query.queryItemValue(QStringLiteral("status")).toInt(&valid);
        if (!valid || fault.status < 100 || fault.status > 599)
            return bad(QStringLiteral("status must be 100..599"));
    }
    // Text that is not a number gives 0, and negative values are raised to 0, so delay=-5 means no
    // delay.
    fault.delayMs = qMax(0, query.queryItemValue(QStringLiteral("delay")).toInt());
    fault.noContentType = flag(query, QStringLiteral("nocontenttype"));
    fault.undecodable = flag(query, QStringLiteral("undecodable"));
    fault.resetMidBody = flag(query, QStringLiteral("reset"));
    fault.hugePicture = flag(query, QStringLiteral("huge"));
    fault.hang = flag(query, QStringLiteral("hang"));
    fault.endless = flag(query, QStringLiteral("endless"));
    fault.dripMs = qMax(0, query.queryItemValue(QStringLiteral("drip")).toInt());
    fault.location = query.queryItemValue(QStringLiteral("location"), QUrl::FullyDecoded).toUtf8();
    if (query.hasQueryItem(QStringLiteral("retryafter"))) {
        bool valid = false;
        fault.retryAfterSeconds = query.queryItemValue(QStringLiteral("retryafter")).toInt(&valid);
        if (!valid || fault.retryAfterSeconds < 0)
            return bad(QStringLiteral("retryafter must be a whole number of seconds"));
    }
    // The answer must be a known name and must suit the target's endpoint, as answerMismatch
    // judges.
    if (query.hasQueryItem(QStringLiteral("answer"))) {
        const QString name = query.queryItemValue(QStringLiteral("answer"), QUrl::FullyDecoded);
        const std::optional<ModelAnswer::Broken> broken = ModelAnswer::brokenFromName(name);
        if (!broken)
            return bad(QStringLiteral("answer must be one of ") + ModelAnswer::brokenNames().join(QLatin1Char(' ')));
        const QString why = answerMismatch(target, *broken);
        if (!why.isEmpty())
            return bad(why);
        fault.answer = *broken;
    }
    setFault(target, fault);
    return ok;
}

void StandinServer::send(QTcpSocket *socket, const Request &request, const Response &response, const Fault &fault)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        head += fault.contentTypeName + ": " + response.contentType + "\r\n";
    if (!fault.location.isEmpty())
        head += "Location: " + fault.location + "\r\n";
    if (fault.retryAfterSeconds >= 0)
        head += "Retry-After: " + QByteArray::number(fault.retryAfterSeconds) + "\r\n";
    // HEAD gets the headers, including the Content-Length a GET would get, but no body.
    const bool withBody = request.method != "HEAD";
    // An endless answer sends no Content-Length, so its end is decided only by the connection.
    if (fault.endless && withBody) {
        sendEndless(socket, request, head + "Connection: close\r\n\r\n", response.body);
        return;
    }
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";

    QString note;
    // Dripping needs a non-empty body and takes precedence over a reset mid-body; an empty body
    // falls through to the branches below.
    if (fault.dripMs > 0 && withBody && !response.body.isEmpty()) {
        sendDrip(socket, head, response.body, fault.dripMs);
        note = QStringLiteral(", one byte every %1 ms").arg(fault.dripMs);
    } else if (fault.resetMidBody && withBody) {
        // Content-Length declares the full size, so the client sees a short body and then a reset.
        // A 16 KB body sends 8 KB, and the reset follows 100 ms later.
        socket->write(head + response.body.left(response.body.size() / 2));
        socket->flush();
        // Give the partial body time to leave, then reset (SO_LINGER 0 makes close send RST).
        QTimer::singleShot(kResetAfterMs, socket, [socket] {
            // l_onoff 1 with l_linger 0 makes close discard unsent data and send RST instead of
            // FIN.
            const linger reset{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            socket->abort();
        });
        note = QStringLiteral(", reset mid-body");
    } else {
        socket->write(withBody ? head + response.body : head);
        // disconnectFromHost waits for the pending bytes to be written before it closes.
        socket->disconnectFromHost();
    }
    if (response.contentType.isEmpty())
        note += QStringLiteral(", no content-type");
    // For example "GET /meteorograms/available -> 200 (180 bytes)", with the drip, reset or
    // content-type notes appended.
    emit requestServed(QStringLiteral("%1 %2 -> %3 (%4 bytes%5)")
                           .arg(QString::fromLatin1(request.method), QString::fromLatin1(request.target))
                           .arg(response.status)
                           .arg(response.body.size())
                           .arg(note));
}

void StandinServer::sendDrip(QTcpSocket *socket, const QByteArray &head, const QByteArray &body, int intervalMs)
{
    // Never silent for long, so only a deadline on the whole answer ends it early.
    socket->write(head);
    // The timer is a child of the socket, so it dies with it. The counter sits behind a shared
    // pointer because the lambda is copied. At one byte per tick, a 16 KB body at 10 ms takes
    // about 164 s.
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent] {
        if (socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        socket->write(body.mid(*sent, 1));
        // Closes once the last byte is written, which also ends the timer's work.
        if (++*sent == body.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(intervalMs);
}

void StandinServer::sendEndless(QTcpSocket *socket, const Request &request, const QByteArray &head,
                                const QByteArray &body)
{
    // The answer has no length: it ends when the connection does, which only the client ends.
    const QString path = QUrl::fromEncoded(request.target).path();
    // The body is repeated until the block reaches 64 KB: a 10 KB body gives 7 copies (70 KB). An
    // empty body becomes 64 KB of spaces.
    QByteArray block = body.isEmpty() ? QByteArray(kEndlessBlock, ' ') : body;
    while (block.size() < kEndlessBlock)
        block += body;
    // -1 marks the path's endless answer as still running; end replaces it with the body bytes
    // sent.
    m_endlessSent.insert(path, -1);
    struct Progress
    {
        qint64 written = 0;
        bool ended = false;
    };
    auto progress = std::make_shared<Progress>();
    const qint64 headBytes = head.size();
    const auto fill = [socket, block] {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < kEndlessAhead)
            socket->write(block);
    };
    // Both disconnected and errorOccurred can fire, so the ended flag makes the report happen only
    // once. written includes the head, which is subtracted before reporting.
    const auto end = [this, socket, request, path, progress, headBytes] {
        if (progress->ended)
            return;
        progress->ended = true;
        const qint64 sent = qMax<qint64>(0, progress->written - headBytes);
        m_endlessSent.insert(path, sent);
        emit requestServed(QStringLiteral("%1 %2 -> endless (%3 bytes sent until the client hung up)")
                               .arg(QString::fromLatin1(request.method), QString::fromLatin1(request.target))
                               .arg(sent));
        socket->abort();
    };
    // Each confirmed write adds to the total and tops the queue up again, so sending keeps pace
    // with the client's reading.
    connect(socket, &QTcpSocket::bytesWritten, socket, [progress, fill](qint64 bytes) {
        progress->written += bytes;
        fill();
    });
    connect(socket, &QTcpSocket::disconnected, this, end);
    connect(socket, &QTcpSocket::errorOccurred, this, end);
    // The head is queued first; fill then queues blocks until kEndlessAhead bytes are waiting.
    socket->write(head);
    fill();
}
