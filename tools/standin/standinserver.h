// StandinServer: a local stand-in for the meteogram service and the configuration server.
#pragma once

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
//   GET|POST /_control...  the control interface for end-to-end runs (see handleControl below);
// and 404 for anything else. Faults set per path shape the next responses of that path until
// cleared. Every request is counted per path and reported through requestServed().
//
// Control interface (query parameters; answers "ok" or 400 with the reason):
//   /_control?path=P[&status=N][&delay=MS][&nocontenttype=1][&undecodable=1][&reset=1][&huge=1][&hang=1]
//        sets the fault of path P (replacing the previous one);
//   /_control?path=P&clear=1   clears the fault of P;   /_control?clear=1   clears every fault;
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
        bool undecodable = false; // a body that no image codec recognises (an HTML error text)
        bool resetMidBody = false; // send the headers and half of the body, then reset the connection
        bool hugePicture = false; // a PNG whose header declares kHugeSide x kHugeSide pixels
        bool hang = false; // read the request and never answer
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

    void setPictureWidth(int width) { m_pictureWidth = width; }
    int pictureWidth() const { return m_pictureWidth; }
    void setConfigBody(const QByteArray &body) { m_configBody = body; }
    QByteArray configBody() const { return m_configBody; }
    void setConfigPath(const QString &path) { m_configPath = path; }
    QString configPath() const { return m_configPath; }
    // Fixes the run the map page announces (UTC); without it the page announces the current run.
    void setRunStart(const QDateTime &utc) { m_runStart = utc; }

    void setFault(const QString &path, const Fault &fault) { m_faults.insert(path, fault); }
    void clearFault(const QString &path) { m_faults.remove(path); }
    void clearFaults() { m_faults.clear(); }

    // Requests received for a path (query ignored) since the start or the last resetCounts().
    int requestCount(const QString &path) const { return m_counts.value(path); }
    void resetCounts() { m_counts.clear(); }
    // The query of the last request to a path.
    QUrlQuery lastQuery(const QString &path) const { return m_lastQueries.value(path); }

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
        QByteArray body;
    };
    struct Response
    {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const Request &request);
    Response normalResponse(const QString &path, const QUrlQuery &query) const;
    Response handleControl(const QString &path, const Request &request, const QUrlQuery &query);
    void send(QTcpSocket *socket, const Request &request, const Response &response, const Fault &fault);

    QTcpServer *m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_pictureWidth = 540;
    QByteArray m_configBody = QByteArrayLiteral("{\"update_url\":\"false\",\"build\":\"12\"}");
    QString m_configPath = QStringLiteral("/config.json");
    std::optional<QDateTime> m_runStart;
    QHash<QString, Fault> m_faults;
    QHash<QString, int> m_counts;
    QHash<QString, QUrlQuery> m_lastQueries;
};
