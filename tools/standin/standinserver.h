// StandinServer: a local stand-in for the meteogram service, its model API and the configuration
// server.
#pragma once

#include "modelanswer.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrlQuery>

#include <optional>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests, benches and demos (one response per
// connection, "Connection: close"). It serves
//   GET  pagePath()?...    the map page: the script prefix and UM_SYYYY, UM_SMM, UM_SDD, UM_SST of
//                          the run (by default the current 6-hour UTC run), plus filler HTML;
//   GET  picturePath()?... a synthetic meteogram PNG (MeteogramPainter) for the asked row, col and
//                          fdate, 540 x 660 by default, 630 x 660 after setPictureWidth(630);
//   GET  configPath()      the configuration JSON (default {"update_url":"false","build":"12"});
//   GET  availablePath()   the model API's run list (ModelAnswer::availableAnswer) whose newest
//                          um4_60 run is the one the map page announces;
//   POST seriesPath(model) the model API's series of a model (um4_60, um4_120, gfs) for one point and
//                          run (ModelAnswer::seriesAnswer); seriesPath() is um4_60's;
//   GET|POST /_control...  the control interface for end-to-end runs (see below);
// and 404 for anything else. The base address is both the meteogram service's and the model
// API's. Faults set per path shape the next responses of that path until cleared. Every request is
// counted per path and reported through requestServed().
//
// The series request must be a POST with Content-Type application/json (parameters allowed) and a
// body {"point":{"lat":"54.7065","lon":"20.5110"},"date":<run>}: lat and lon as text with four
// decimals within -90..90 and -180..180, date a whole number. Anything else is refused with 400 and
// {"error":"<why>"}; a date that is not one of the model's listed runs gets 404 and an error body
// (what the real service does there is not known; 404 is the stand-in's choice). The wrong method
// on either API path gets 405. Faults shape the answers to valid requests only: a refused request
// (400, 404, 405) keeps its status and error body, so that a fault never hides a malformed request
// (the delay, reset, hang, endless and no-content-type faults still apply to it).
//
// Control interface (query parameters; answers "ok" or 400 with the reason):
//   /_control?path=P[&status=N][&delay=MS][&nocontenttype=1][&undecodable=1][&reset=1][&huge=1][&hang=1]
//            [&endless=1][&drip=MS][&location=URL][&answer=NAME][&retryafter=N]
//        sets the fault of path P (replacing the previous one); answer=NAME (a name of
//        ModelAnswer::brokenNames(), only on availablePath() or seriesPath() and only one that fits
//        it) serves that broken answer instead of the normal one;
//        retryafter=N adds "Retry-After: N" to the answers (with status=429 or 503: a busy service);
//   /_control?newest=incomplete|failing|normal   the newest run of every model: its series cut to
//        half the steps (a run the service has not finished), answered with status 500, or as usual;
//   /_control?previousrun=N|0   the run list, the series and the map page as they were N um4_60 runs
//        earlier (N from 1 to 8; 2 is um4_120's previous run), or as now again;
//   /_control?path=P&clear=1   clears the fault of P;   /_control?clear=1   clears every fault (and
//        the newest run's trouble);
//   /_control?width=630        sets the picture width;  /_control?resetcounts=1   zeroes the counts;
//   POST /_control/config      the request body becomes the configuration document;
//   GET /_control/counts       the request counts as a JSON object {"<path>": n, ...}.
class StandinServer : public QObject
{
    Q_OBJECT

public:
    // How the responses of one path go wrong.
    struct Fault
    {
        int status = 200; // status code of the response (its normal body is still sent)
        int delayMs = 0; // wait before answering
        bool noContentType = false; // no Content-Type header
        QByteArray contentTypeName = "Content-Type"; // the header's name as written (letter case)
        // a body no decoder takes: an HTML error text, or ModelAnswer::garbage() on the model API
        bool undecodable = false;
        bool resetMidBody = false; // send the headers and half of the body, then reset the connection
        // too big a body: a PNG whose header declares kHugeSide x kHugeSide pixels, or on the model
        // API the normal answer grown to ModelAnswer::kHugeBytes of valid JSON
        bool hugePicture = false;
        bool hang = false; // read the request and never answer
        // send the headers without a length, then the body over and over for as long as the client
        // reads, as fast as it reads, until it hangs up
        bool endless = false;
        // send the headers (with the full length), then the body one byte every dripMs
        int dripMs = 0;
        QByteArray location; // a Location header (with a 3xx status: a redirect there)
        ModelAnswer::Broken answer = ModelAnswer::Broken::None; // a broken model API answer
        int retryAfterSeconds = -1; // >= 0: a "Retry-After" header with this many seconds
        std::optional<QByteArray> body; // replaces the normal body
    };
    static constexpr quint32 kHugeSide = 50000;

    explicit StandinServer(QObject *parent = nullptr);
    ~StandinServer() override;

    // Listens on 127.0.0.1 (port 0: any free port). False when the port cannot be had.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:PORT": what the app takes as its service base address.
    QString baseUrl() const;

    static QString pagePath() { return QStringLiteral("/um/php/meteorogram_map_um.php"); }
    static QString picturePath() { return QStringLiteral("/um/metco/mgram_pict.php"); }
    static QString availablePath() { return ModelAnswer::availablePath(); }
    static QString seriesPath() { return ModelAnswer::seriesPath(); }

    void setPictureWidth(int width) { m_pictureWidth = width; }
    int pictureWidth() const { return m_pictureWidth; }
    void setConfigBody(const QByteArray &body) { m_configBody = body; }
    QByteArray configBody() const { return m_configBody; }
    void setConfigPath(const QString &path) { m_configPath = path; }
    QString configPath() const { return m_configPath; }
    // Fixes the run the map page announces (UTC) and the newest um4_60 run of the model API;
    // without it both follow the clock (the 6-hour UTC run that has started).
    void setRunStart(const QDateTime &utc) { m_runStart = utc; }
    // The newest um4_60 run the model API lists now (Unix seconds).
    qint64 newestRun() const;

    // Why a broken answer cannot be set on a path (it is not a model API path, or the answer is
    // for the other endpoint); empty when it can.
    static QString answerMismatch(const QString &path, ModelAnswer::Broken broken);

    // What the newest run of every model is like: as usual, not finished (half the steps), failing
    // (status 500).
    enum class NewestRun { Normal, Incomplete, Failing };
    void setNewestRun(NewestRun trouble) { m_newestTrouble = trouble; }

    void setFault(const QString &path, const Fault &fault) { m_faults.insert(path, fault); }
    void clearFault(const QString &path) { m_faults.remove(path); }
    void clearFaults() { m_faults.clear(); }

    // Requests received for a path (query ignored) since the start or the last resetCounts().
    int requestCount(const QString &path) const { return m_counts.value(path); }
    void resetCounts() { m_counts.clear(); }
    // The query of the last request to a path.
    QUrlQuery lastQuery(const QString &path) const { return m_lastQueries.value(path); }
    // The body of the last request to a path (empty for a GET).
    QByteArray lastBody(const QString &path) const { return m_lastBodies.value(path); }
    // The body bytes of the last endless answer on a path that left the stand-in (handed to the
    // kernel) before the client hung up; -1 while it is still being sent or when there was none.
    qint64 endlessBytesSent(const QString &path) const { return m_endlessSent.value(path, -1); }

    // The 6-hour UTC run that has started at the given time (00, 06, 12 or 18 hours).
    static QDateTime runStartAt(const QDateTime &utc);
    // The map page announcing a run, in the form UM_SYYYY="2026" ... UM_SST="06".
    static QByteArray mapPage(const QDateTime &runStartUtc);
    // The run stamp the app builds from that page: "YYYYMMDDHH".
    static QString runStamp(const QDateTime &runStartUtc);

signals:
    // One line per answered (or deliberately unanswered) request: "GET /path?query -> 200 (N bytes)".
    void requestServed(const QString &line);

private:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QByteArray contentType;
        QByteArray body;
    };
    struct Response
    {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
        bool refused = false; // a model API request turned away as malformed; faults leave it be
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const Request &request);
    Response normalResponse(const QString &path, const QUrlQuery &query, const Request &request,
                            ModelAnswer::Broken broken) const;
    Response seriesResponse(const Request &request, ModelAnswer::Broken broken, ModelAnswer::Model model) const;
    static Response refusal(int status, const QString &why);
    Response handleControl(const QString &path, const Request &request, const QUrlQuery &query);
    void send(QTcpSocket *socket, const Request &request, const Response &response, const Fault &fault);
    void sendEndless(QTcpSocket *socket, const Request &request, const QByteArray &head, const QByteArray &body);
    void sendDrip(QTcpSocket *socket, const QByteArray &head, const QByteArray &body, int intervalMs);

    QTcpServer *m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_pictureWidth = 540;
    QByteArray m_configBody = QByteArrayLiteral("{\"update_url\":\"false\",\"build\":\"12\"}");
    QString m_configPath = QStringLiteral("/config.json");
    std::optional<QDateTime> m_runStart;
    NewestRun m_newestTrouble = NewestRun::Normal;
    QHash<QString, Fault> m_faults;
    QHash<QString, int> m_counts;
    QHash<QString, QUrlQuery> m_lastQueries;
    QHash<QString, QByteArray> m_lastBodies;
    QHash<QString, qint64> m_endlessSent;
};
