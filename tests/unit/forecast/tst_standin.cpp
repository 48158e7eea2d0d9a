// The local stand-in service: its pages, its synthetic meteogram (the pixel facts other tests and
// the mask rely on), its model API (the shape and quirks of the answers, their weather, the request
// checks, the broken answers), its faults, its control interface and the meteogram-standin program.
#include "common/meteogramlayout.h"
#include "forecast/meteoquery.h"
#include "forecast/modelforecast.h"
#include "forecast/runstamp.h"
#include "meteogrampainter.h"
#include "modelanswer.h"
#include "standinserver.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace MeteogramLayout;

namespace {

struct Answer
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    bool hasHeader(const QByteArray &name) const
    {
        for (const auto &pair : headers)
            if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

// A GET, or a POST when there is a body (with the given Content-Type; Qt would otherwise send a
// form type).
Answer request(const QString &url, const QByteArray &postBody = QByteArray(), const QByteArray &contentType = {})
{
    static QNetworkAccessManager manager;
    QNetworkRequest req{QUrl(url)};
    req.setTransferTimeout(10000);
    if (!contentType.isEmpty())
        req.setRawHeader("Content-Type", contentType);
    QNetworkReply *reply = postBody.isNull() ? manager.get(req) : manager.post(req, postBody);
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 15000))
        qWarning("no answer from %s", qPrintable(url));
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.error = reply->error();
    answer.body = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    delete reply;
    return answer;
}

Answer post(const QString &url, const QByteArray &body, const QByteArray &contentType)
{
    return request(url, body, contentType);
}

// The series request as the app sends it.
QByteArray seriesRequest(const QString &lat, const QString &lon, qint64 run)
{
    return QStringLiteral("{\"point\":{\"lat\":\"%1\",\"lon\":\"%2\"},\"date\":%3}").arg(lat, lon).arg(run).toUtf8();
}

// A series request from parts given as JSON text; an empty part is left out (both coordinates: the
// point is left out).
QByteArray requestOf(const QByteArray &lat, const QByteArray &lon, const QByteArray &date)
{
    QByteArrayList members;
    if (!lat.isEmpty() || !lon.isEmpty())
        members.append("\"point\":{\"lat\":" + lat + ",\"lon\":" + lon + '}');
    if (!date.isEmpty())
        members.append("\"date\":" + date);
    return '{' + members.join(',') + '}';
}

constexpr double kMarker = -327276480.0;
bool isMarker(double v)
{
    return v <= -1e6;
}

// Every series of an answer's "data" object as numbers (NaN for what is not a number).
QHash<QString, QList<double>> valuesOf(const QJsonObject &data)
{
    QHash<QString, QList<double>> values;
    for (auto it = data.begin(); it != data.end(); ++it) {
        QList<double> list;
        for (const QJsonValue v : it->toObject().value(QStringLiteral("data")).toArray())
            list.append(v.isDouble() ? v.toDouble() : std::nan(""));
        values.insert(it.key(), list);
    }
    return values;
}

// The series the app reads and their units as the service states them.
QList<std::pair<QString, QString>> expectedUnits()
{
    const QString celsius = QStringLiteral("°C");
    return {{Series::airTemperature, celsius},
            {Series::airTemperatureMin, celsius},
            {Series::airTemperatureMax, celsius},
            {Series::groundTemperatureMin, celsius},
            {Series::groundTemperatureMax, celsius},
            {Series::dewPoint, celsius},
            {Series::windChill, celsius},
            {Series::windChillMin, celsius},
            {Series::windChillMax, celsius},
            {Series::precipitation, "kg/m2"},
            {Series::precipitationMax, "kg/m2"},
            {Series::precipitationProbability, "%"},
            {Series::precipitationType, "-"},
            {Series::storm, "%"},
            {Series::flash, "%"},
            {Series::humidity, "%"},
            {Series::seaLevelPressure, "Pa"},
            {Series::terrainPressure, "Pa"},
            {Series::windSpeed, "m/s"},
            {Series::windGust, "m/s"},
            {Series::windDirection, "degrees"},
            {Series::cloudBase01, "km"},
            {Series::cloudBase25, "km"},
            {Series::cloudBase45, "km"},
            {Series::cloudBase65, "km"},
            {Series::cloudBase79, "km"},
            {Series::cloudTop, "km"},
            {Series::visibility, "m"},
            {Series::cloudVeryLow, "%"},
            {Series::cloudLow, "%"},
            {Series::cloudMedium, "%"},
            {Series::cloudHigh, "%"},
            {Series::cloudTotal, "%"},
            {Series::fog, "%"}};
}

const qint64 kWinterRun = QDateTime(QDate(2026, 1, 15), QTime(6, 0), Qt::UTC).toSecsSinceEpoch();
const qint64 kSummerRun = QDateTime(QDate(2026, 7, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();

QImage decode(const QByteArray &png)
{
    QImage image;
    image.loadFromData(png, "PNG");
    return image;
}

} // namespace

class TestStandin : public QObject
{
    Q_OBJECT

private:
    StandinServer m_server; // follows the clock
    StandinServer m_model; // the model API with a pinned run (kWinterRun unless a test pins another)

    QString pictureUrl(const QString &row = QStringLiteral("339")) const
    {
        return m_server.baseUrl() + StandinServer::picturePath()
            + QStringLiteral("?ntype=0u&fdate=2024030506&row=%1&col=241&lang=en&dummy=5").arg(row);
    }

    QString seriesUrl() const { return m_model.baseUrl() + StandinServer::seriesPath(); }
    Answer postSeries(const QString &lat = QStringLiteral("54.7065"), const QString &lon = QStringLiteral("20.5110"),
                      qint64 run = kWinterRun) const
    {
        return post(seriesUrl(), seriesRequest(lat, lon, run), "application/json");
    }
    // Sets a fault through the control interface of m_model.
    bool control(const QString &path, const QString &items)
    {
        const Answer set = request(m_model.baseUrl() + "/_control?path=" + path + "&" + items);
        if (set.status != 200)
            qWarning("control refused %s: %s", qPrintable(items), set.body.constData());
        return set.status == 200;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        QVERIFY(m_model.listen());
    }
    void init() { m_model.setRunStart(QDateTime::fromSecsSinceEpoch(kWinterRun, Qt::UTC)); }
    void cleanup()
    {
        m_model.clearFaults();
        m_model.resetCounts();
        m_server.clearFaults();
        m_server.resetCounts();
        m_server.setPictureWidth(540);
        m_server.setConfigPath(QStringLiteral("/config.json"));
        m_server.setConfigBody(QByteArrayLiteral("{\"update_url\":\"false\",\"build\":\"12\"}"));
    }

    void baseAddress()
    {
        QVERIFY(m_server.port() > 0);
        QCOMPARE(m_server.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(m_server.port()));
    }

    void runStart_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("just after midnight") << QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC) << "2024030500";
        QTest::newRow("05:59") << QDateTime(QDate(2024, 3, 5), QTime(5, 59, 59), Qt::UTC) << "2024030500";
        QTest::newRow("06:00") << QDateTime(QDate(2024, 3, 5), QTime(6, 0), Qt::UTC) << "2024030506";
        QTest::newRow("13:30") << QDateTime(QDate(2024, 12, 31), QTime(13, 30), Qt::UTC) << "2024123112";
        QTest::newRow("23:59") << QDateTime(QDate(2024, 12, 31), QTime(23, 59), Qt::UTC) << "2024123118";
        QTest::newRow("local time is converted")
            << QDateTime(QDate(2024, 3, 5), QTime(2, 0), QTimeZone(3 * 3600)) << "2024030418";
    }
    void runStart()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, stamp);
        const QDateTime run = StandinServer::runStartAt(now);
        QCOMPARE(StandinServer::runStamp(run), stamp);
        // The model API's newest run is the run the map page announces.
        QCOMPARE(ModelAnswer::newestRunAt(now.toSecsSinceEpoch()), run.toSecsSinceEpoch());
        // What the app reads from the page is exactly that stamp.
        QCOMPARE(runStampOf(QString::fromUtf8(StandinServer::mapPage(run))), stamp);
    }

    void mapPageAnnouncesTheCurrentRun()
    {
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const Answer answer =
            request(m_server.baseUrl() + StandinServer::pagePath() + "?ntype=0u&row=339&col=241&lang=en");
        const QDateTime after = QDateTime::currentDateTimeUtc();
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.body.startsWith("<script language='javascript'>"));
        QVERIFY(answer.header("Content-Type").startsWith("text/html"));
        const QString stamp = runStampOf(QString::fromUtf8(answer.body));
        QVERIFY2(stamp == StandinServer::runStamp(StandinServer::runStartAt(before))
                     || stamp == StandinServer::runStamp(StandinServer::runStartAt(after)),
                 qPrintable(stamp));
        QCOMPARE(m_server.requestCount(StandinServer::pagePath()), 1);
        QCOMPARE(m_server.lastQuery(StandinServer::pagePath()).queryItemValue(QStringLiteral("col")),
                 QStringLiteral("241"));
    }

    void pixelFacts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("row");
        QTest::newRow("540") << 540 << "339";
        QTest::newRow("540, other cell") << 540 << "12";
        QTest::newRow("630") << 630 << "339";
    }
    void pixelFacts()
    {
        QFETCH(int, width);
        QFETCH(QString, row);
        m_server.setPictureWidth(width);
        const Answer answer = request(pictureUrl(row));
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.header("Content-Type"), QByteArray("image/png"));
        const QImage image = decode(answer.body);
        QCOMPARE(image.size(), QSize(width, kHeight));
        QCOMPARE(image.pixel(300, 60), MeteogramPainter::kStripColour.rgb());
        for (int x = 260; x <= 390; x += 10)
            for (int y = 52; y <= 68; y += 4)
                QCOMPARE(image.pixel(x, y), MeteogramPainter::kStripColour.rgb());
        for (int i = 0; i < kPanelCount; ++i) {
            QCOMPARE(image.pixel(10, panelTop(i) + 10), qRgb(255, 255, 255));
            QCOMPARE(image.pixel(0, panelTop(i) + 1), MeteogramPainter::kCaptionColumnColour.rgb());
            QCOMPARE(image.pixel(width - 1, panelTop(i) + 1), qRgb(255, 255, 255));
            // The caption is written inside its block: some dark pixels there, none outside the
            // block's central band.
            const Block b = captionBlock(i);
            int dark = 0;
            for (int y = b.y; y < b.y + b.height; ++y) {
                for (int x = b.x; x < b.x + b.width; ++x) {
                    const bool isDark = qGray(image.pixel(x, y)) < 128;
                    dark += isDark;
                    if (isDark && (x < b.x + 12 || x >= b.x + b.width - 12))
                        QFAIL(qPrintable(QStringLiteral("caption ink at %1,%2").arg(x).arg(y)));
                }
            }
            QVERIFY2(dark > 20, kEnglishCaptions[i]);
        }
        // The charts are drawn on: the panels below the first are far from blank.
        int inked = 0;
        for (int y = panelTop(1); y < kHeight; ++y)
            for (int x = kChartLeft + 2; x < kChartLeft + chartWidth(width) - 2; ++x)
                inked += image.pixel(x, y) != qRgb(255, 255, 255) && image.pixel(x, y) != qRgb(0xE0, 0xE0, 0xE0);
        QVERIFY(inked > 5000);
    }

    void pictureDependsOnTheRequestOnly()
    {
        const QByteArray first = request(pictureUrl()).body;
        QCOMPARE(request(pictureUrl()).body, first);
        const QByteArray other = request(pictureUrl(QStringLiteral("340"))).body;
        QVERIFY(other != first);
        QCOMPARE(
            first,
            MeteogramPainter::drawPng(540, QStringLiteral("339"), QStringLiteral("241"), QStringLiteral("2024030506")));
        QCOMPARE(m_server.requestCount(StandinServer::picturePath()), 3);
        QCOMPARE(m_server.lastQuery(StandinServer::picturePath()).queryItemValue(QStringLiteral("row")),
                 QStringLiteral("340"));
    }

    void configDocument()
    {
        Answer answer = request(m_server.baseUrl() + "/config.json");
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, QByteArray("{\"update_url\":\"false\",\"build\":\"12\"}"));
        QCOMPARE(answer.header("Content-Type"), QByteArray("application/json"));

        m_server.setConfigBody("{\"build\":\"13\"}");
        m_server.setConfigPath(QStringLiteral("/app/conf.json"));
        QCOMPARE(request(m_server.baseUrl() + "/app/conf.json").body, QByteArray("{\"build\":\"13\"}"));
        QCOMPARE(request(m_server.baseUrl() + "/config.json").status, 404);
        QCOMPARE(m_server.requestCount(QStringLiteral("/app/conf.json")), 1);
    }

    void faults_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("contentType");
        QTest::addColumn<QString>("bodyKind");
        QTest::newRow("status 503") << "status=503" << 503 << true << "png";
        QTest::newRow("no content-type") << "nocontenttype=1" << 200 << false << "png";
        QTest::newRow("undecodable") << "undecodable=1" << 200 << true << "html";
        QTest::newRow("huge") << "huge=1" << 200 << true << "huge";
        QTest::newRow("delay") << "delay=50" << 200 << true << "png";
    }
    void faults()
    {
        QFETCH(QString, control);
        QFETCH(int, status);
        QFETCH(bool, contentType);
        QFETCH(QString, bodyKind);
        const Answer set =
            request(m_server.baseUrl() + "/_control?path=" + StandinServer::picturePath() + "&" + control);
        QCOMPARE(set.status, 200);
        const Answer answer = request(pictureUrl());
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.hasHeader("Content-Type"), contentType);
        QBuffer buffer;
        buffer.setData(answer.body);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        if (bodyKind == QLatin1String("png"))
            QCOMPARE(decode(answer.body).size(), QSize(540, 660));
        else if (bodyKind == QLatin1String("huge"))
            QCOMPARE(reader.size(), QSize(int(StandinServer::kHugeSide), int(StandinServer::kHugeSide)));
        else
            QVERIFY(!reader.canRead());
        QCOMPARE(m_server.requestCount(StandinServer::picturePath()), 1); // control requests are not counted

        QCOMPARE(request(m_server.baseUrl() + "/_control?path=" + StandinServer::picturePath() + "&clear=1").status,
                 200);
        QCOMPARE(request(pictureUrl()).status, 200);
    }

    void resetAndHang()
    {
        StandinServer::Fault reset;
        reset.resetMidBody = true;
        m_server.setFault(StandinServer::picturePath(), reset);
        const Answer broken = request(pictureUrl());
        QVERIFY(broken.error != QNetworkReply::NoError);

        StandinServer::Fault hang;
        hang.hang = true;
        m_server.setFault(StandinServer::pagePath(), hang);
        QNetworkAccessManager manager;
        QNetworkRequest req{QUrl(m_server.baseUrl() + StandinServer::pagePath())};
        req.setTransferTimeout(300);
        QNetworkReply *reply = manager.get(req);
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QCOMPARE(m_server.requestCount(StandinServer::pagePath()), 1);
        delete reply;
    }

    // An endless answer: headers without a length, then the body over and over for as long as the
    // client reads; the stand-in tells how much it sent once the client hangs up.
    void endlessAnswer()
    {
        StandinServer::Fault fault;
        fault.endless = true;
        m_server.setFault(m_server.configPath(), fault);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server.port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write("GET /config.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        constexpr qint64 wanted = 3 * 1024 * 1024;
        QByteArray received;
        QVERIFY(QTest::qWaitFor(
            [&] {
                received += socket.readAll();
                return received.size() > wanted;
            },
            20000));
        const qsizetype headerEnd = received.indexOf("\r\n\r\n");
        QVERIFY(headerEnd > 0);
        const QByteArray head = received.left(headerEnd).toLower();
        QVERIFY2(head.startsWith("http/1.1 200 ok\r\n"), head.constData());
        QVERIFY(!head.contains("content-length"));
        QVERIFY(head.contains("connection: close"));
        const QByteArray body = received.mid(headerEnd + 4);
        QVERIFY(body.startsWith(m_server.configBody() + m_server.configBody()));
        QCOMPARE(m_server.endlessBytesSent(m_server.configPath()), -1); // still sending

        socket.abort();
        QTRY_VERIFY(m_server.endlessBytesSent(m_server.configPath()) >= body.size());
        QCOMPARE(m_server.requestCount(m_server.configPath()), 1);
    }

    void runList_data()
    {
        QTest::addColumn<bool>("pinned");
        QTest::newRow("pinned run") << true;
        QTest::newRow("run from the clock") << false;
    }
    void runList()
    {
        QFETCH(bool, pinned);
        StandinServer &server = pinned ? m_model : m_server;
        const qint64 before = ModelAnswer::newestRunAt(QDateTime::currentSecsSinceEpoch());
        const Answer answer = request(server.baseUrl() + StandinServer::availablePath());
        const qint64 after = ModelAnswer::newestRunAt(QDateTime::currentSecsSinceEpoch());
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject lists = QJsonDocument::fromJson(answer.body).object();
        QCOMPARE(lists.keys(), (QStringList{"gfs", "um4_120", "um4_60"}));

        QList<qint64> runs;
        for (const QJsonValue v : lists.value(QStringLiteral("um4_60")).toArray()) {
            QVERIFY(v.isDouble());
            runs.append(qint64(v.toDouble()));
            QCOMPARE(runs.last() % ModelAnswer::kRunSpacingSeconds, 0);
        }
        QVERIFY(runs.size() >= 3);
        const qint64 newest = *std::max_element(runs.begin(), runs.end());
        if (pinned)
            QCOMPARE(newest, kWinterRun);
        else
            QVERIFY(newest == before || newest == after);
        QCOMPARE(newest, server.newestRun());
        // Not in order either way: a reader that takes the first or the last element is wrong.
        QVERIFY(!std::is_sorted(runs.begin(), runs.end()));
        QVERIFY(!std::is_sorted(runs.rbegin(), runs.rend()));
        QVERIFY(runs.first() != newest && runs.last() != newest);
        for (const QString &model : {QStringLiteral("um4_120"), QStringLiteral("gfs")}) {
            const QJsonArray other = lists.value(model).toArray();
            QVERIFY(!other.isEmpty());
            for (const QJsonValue v : other)
                QVERIFY(v.isDouble() && qint64(v.toDouble()) <= newest);
        }
        QCOMPARE(server.requestCount(StandinServer::availablePath()), 1);
    }

    void seriesAnswer_data()
    {
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lon");
        QTest::addColumn<qint64>("run");
        QTest::newRow("Kaliningrad, winter") << "54.7065"
                                             << "20.5110" << kWinterRun;
        QTest::newRow("Kaliningrad, summer") << "54.7065"
                                             << "20.5110" << kSummerRun;
        QTest::newRow("Reykjavik, west of Greenwich") << "64.1466"
                                                      << "-21.9426" << kWinterRun;
        QTest::newRow("Sydney, southern summer") << "-33.8688"
                                                 << "151.2093" << kWinterRun;
        QTest::newRow("Singapore, tropics") << "1.3521"
                                            << "103.8198" << kSummerRun;
        QTest::newRow("Longyearbyen, polar night") << "78.2232"
                                                   << "15.6267" << kWinterRun + 6 * 3600;
    }
    // The shape and the quirks the app must cope with, and a weather that holds together.
    void seriesAnswer()
    {
        QFETCH(QString, lat);
        QFETCH(QString, lon);
        QFETCH(qint64, run);
        m_model.setRunStart(QDateTime::fromSecsSinceEpoch(run, Qt::UTC));
        const Answer answer = postSeries(lat, lon, run);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(!answer.body.contains('\n') && !answer.body.contains(": ")); // compact
        QCOMPARE(answer.body, ModelAnswer::seriesAnswer(lat.toDouble(), lon.toDouble(), run));
        QCOMPARE(QJsonDocument::fromJson(m_model.lastBody(StandinServer::seriesPath())).object(),
                 QJsonDocument::fromJson(seriesRequest(lat, lon, run)).object());

        QJsonParseError error;
        const QJsonObject top = QJsonDocument::fromJson(answer.body, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QString fstart = QDateTime::fromSecsSinceEpoch(run, Qt::UTC).toString(Qt::ISODate);
        QCOMPARE(top.value(QStringLiteral("fstart")).toString(), fstart);
        const QJsonObject data = top.value(QStringLiteral("data")).toObject();
        const auto units = expectedUnits();
        QCOMPARE(data.size(), units.size());
        QSet<QString> grids;
        for (const auto &[name, unit] : units) {
            QVERIFY2(data.contains(name), qPrintable(name));
            const QJsonObject series = data.value(name).toObject();
            QCOMPARE(series.value(QStringLiteral("data")).toArray().size(), ModelAnswer::kSteps);
            const QJsonValue first = series.value(QStringLiteral("first_timestamp"));
            QVERIFY2(first.isString(), qPrintable(name)); // text, not a number
            QCOMPARE(first.toString(), QString::number(run + 3600));
            QCOMPARE(series.value(QStringLiteral("interval")).toInt(), 3600);
            QCOMPARE(series.value(QStringLiteral("unit")).toString(), unit);
            QCOMPARE(series.value(QStringLiteral("fstart")).toString(), fstart);
            const QJsonObject point = series.value(QStringLiteral("point")).toObject();
            QCOMPARE(point.value(QStringLiteral("model")).toString(), QStringLiteral("um4_60"));
            QVERIFY(point.value(QStringLiteral("row")).isDouble() && point.value(QStringLiteral("col")).isDouble());
            // The grid point nearest to the asked one, as text with four decimals.
            const QString pointLat = point.value(QStringLiteral("lat")).toString();
            const QString pointLon = point.value(QStringLiteral("lon")).toString();
            QVERIFY2(QRegularExpression(QStringLiteral("^-?\\d+\\.\\d{4}$")).match(pointLat).hasMatch(),
                     qPrintable(pointLat));
            QVERIFY(std::abs(pointLat.toDouble() - lat.toDouble()) <= 0.0181);
            QVERIFY(std::abs(pointLon.toDouble() - lon.toDouble()) <= 0.0291);
            grids.insert(point.value(QStringLiteral("grid")).toString());
        }
        QCOMPARE(grids, (QSet<QString>{"P5", "p5"}));

        const QHash<QString, QList<double>> v = valuesOf(data);
        const auto at = [&v](const QString &name, int i) { return v.value(name).value(i); };
        const QStringList bases{Series::cloudBase01, Series::cloudBase25, Series::cloudBase45, Series::cloudBase65,
                                Series::cloudBase79};
        const QStringList heights = bases + QStringList{Series::cloudTop};
        const QList<int> thresholds{1, 25, 45, 65, 79}; // cldbseNN: the sky covered to NN %
        QSet<int> types;
        int markers = 0, stormy = 0, foggy = 0;
        double minVisibility = 1e9, maxVisibility = 0;
        for (int i = 0; i < ModelAnswer::kSteps; ++i) {
            const QString step = QStringLiteral("step %1").arg(i);
            for (auto it = v.begin(); it != v.end(); ++it) {
                QVERIFY2(std::isfinite(it.value().at(i)), qPrintable(it.key() + ' ' + step));
                // The no-value marker only in the cloud heights.
                if (isMarker(it.value().at(i)))
                    QVERIFY2(heights.contains(it.key()) && it.value().at(i) == kMarker, qPrintable(it.key()));
            }
            const double total = at(Series::cloudTotal, i);
            for (int b = 0; b < thresholds.size(); ++b) {
                const double base = at(bases.at(b), i);
                markers += isMarker(base);
                QVERIFY2(isMarker(base) == (std::lround(total * 100) < thresholds.at(b)),
                         qPrintable(QStringLiteral("%1 %2, cloud %3").arg(bases.at(b), step).arg(total)));
                if (!isMarker(base))
                    QVERIFY(base > 0 && base < 15);
            }
            // No cloud base at all only under a clear sky, and then no cloud top either.
            QCOMPARE(isMarker(at(Series::cloudBase01, i)), total == 0);
            QCOMPARE(isMarker(at(Series::cloudTop, i)), total == 0);

            const double t = at(Series::airTemperature, i);
            QVERIFY2(at(Series::airTemperatureMin, i) <= t && t <= at(Series::airTemperatureMax, i), qPrintable(step));
            QVERIFY(at(Series::windChillMin, i) <= at(Series::windChill, i)
                    && at(Series::windChill, i) <= at(Series::windChillMax, i));
            QVERIFY(at(Series::windChill, i) <= t);
            QVERIFY(at(Series::groundTemperatureMin, i) <= at(Series::groundTemperatureMax, i));
            QVERIFY2(at(Series::dewPoint, i) <= t, qPrintable(step));
            QVERIFY(at(Series::humidity, i) >= 40 && at(Series::humidity, i) <= 100);
            QVERIFY(at(Series::windGust, i) >= at(Series::windSpeed, i) && at(Series::windSpeed, i) >= 0);
            QVERIFY(at(Series::windDirection, i) >= 0 && at(Series::windDirection, i) < 360);
            const double pressure = at(Series::seaLevelPressure, i);
            QVERIFY2(std::abs(pressure - 101325) < 4000, qPrintable(QString::number(pressure)));
            if (i > 0)
                QVERIFY(std::abs(pressure - at(Series::seaLevelPressure, i - 1)) < 400); // smooth
            QVERIFY(at(Series::terrainPressure, i) <= pressure);
            for (const QString &cover :
                 {Series::cloudVeryLow, Series::cloudLow, Series::cloudMedium, Series::cloudHigh})
                QVERIFY(at(cover, i) >= 0 && at(cover, i) <= total);
            QVERIFY(total <= 1 && at(Series::fog, i) >= 0 && at(Series::fog, i) <= 1);

            const int type = int(at(Series::precipitationType, i));
            types.insert(type);
            QCOMPARE(type > 0, at(Series::precipitationMax, i) > 0);
            QVERIFY(at(Series::precipitation, i) <= at(Series::precipitationMax, i));
            if (at(Series::precipitation, i) >= 0.2)
                QVERIFY(at(Series::precipitationProbability, i) >= 50);
            if (type == 1) // rain above freezing, snow below it
                QVERIFY2(t >= 1.0, qPrintable(step));
            if (type == 2)
                QVERIFY2(t <= 0.0, qPrintable(step));
            stormy += at(Series::storm, i) >= 40;
            const double visibility = at(Series::visibility, i);
            QVERIFY(visibility >= 50 && visibility <= 60000);
            minVisibility = std::min(minVisibility, visibility);
            maxVisibility = std::max(maxVisibility, visibility);
            if (at(Series::fog, i) >= 0.4) {
                ++foggy;
                QVERIFY2(visibility < 1000, qPrintable(step));
            }
            if (type > 0)
                QVERIFY2(visibility < 15000, qPrintable(step));
        }
        QVERIFY(markers > 0);
        QCOMPARE(types, (QSet<int>{0, 1, 2, 3}));
        QVERIFY(stormy > 0);
        QVERIFY(foggy > 0);
        QVERIFY(maxVisibility >= 20000 && minVisibility < 1000);
        // The wind veers: unwrapped, the direction turns clockwise over the run.
        double turned = 0;
        for (int i = 1; i < ModelAnswer::kSteps; ++i) {
            double step = at(Series::windDirection, i) - at(Series::windDirection, i - 1);
            step -= 360.0 * std::round(step / 360.0);
            turned += step;
        }
        QVERIFY2(turned > 45, qPrintable(QString::number(turned)));
    }

    // The temperature depends on latitude, season and the time of day.
    void temperatureClimate()
    {
        const auto meanOf = [](double lat, double lon, qint64 run, int fromHour = 0, int toHour = 24) {
            const QJsonObject data =
                QJsonDocument::fromJson(ModelAnswer::seriesAnswer(lat, lon, run)).object().value("data").toObject();
            const QJsonArray t = data.value(Series::airTemperature).toObject().value("data").toArray();
            double sum = 0;
            int n = 0;
            for (int i = 0; i < t.size(); ++i) {
                const int hour = int(((run + (i + 1) * 3600) / 3600 + qint64(std::lround(lon / 15))) % 24);
                if (hour >= fromHour && hour < toHour) {
                    sum += t.at(i).toDouble();
                    ++n;
                }
            }
            return sum / n;
        };
        // Averaged over a few cells, so that one cell's weather does not decide.
        const auto regional = [&](double lat, double lon, qint64 run, int fromHour = 0, int toHour = 24) {
            double sum = 0;
            for (int k = 0; k < 8; ++k)
                sum += meanOf(lat + 0.1 * k, lon + 0.1 * k, run, fromHour, toHour);
            return sum / 8;
        };
        QVERIFY(regional(54.7, 20.5, kSummerRun) > regional(54.7, 20.5, kWinterRun) + 8);
        QVERIFY(regional(-33.9, 151.2, kWinterRun) > regional(-33.9, 151.2, kSummerRun) + 4); // southern summer
        QVERIFY(regional(1.3, 103.8, kWinterRun) > regional(70.0, 25.0, kWinterRun) + 15);
        for (const qint64 run : {kWinterRun, kSummerRun})
            QVERIFY(regional(47.0, 8.0, run, 12, 18) > regional(47.0, 8.0, run, 0, 6) + 2); // afternoon > night
    }

    void seriesAnswerIsDeterministic()
    {
        const QByteArray first = postSeries().body;
        QCOMPARE(postSeries().body, first);
        QCOMPARE(ModelAnswer::seriesAnswer(54.7065, 20.5110, kWinterRun), first);
        // Another point of the same grid cell: the same answer; another cell or run: another one.
        QCOMPARE(ModelAnswer::seriesAnswer(54.7070, 20.5100, kWinterRun), first);
        const auto series = [](const QByteArray &body) {
            return valuesOf(QJsonDocument::fromJson(body).object().value("data").toObject());
        };
        const auto here = series(first);
        const auto nextCell = series(ModelAnswer::seriesAnswer(54.7465, 20.5110, kWinterRun));
        const auto olderRun = series(ModelAnswer::seriesAnswer(54.7065, 20.5110, kWinterRun - 6 * 3600));
        QVERIFY(nextCell.value(Series::airTemperature) != here.value(Series::airTemperature));
        QVERIFY(nextCell.value(Series::precipitation) != here.value(Series::precipitation));
        QVERIFY(olderRun.value(Series::airTemperature) != here.value(Series::airTemperature));
        QCOMPARE(ModelAnswer::availableAnswer(kWinterRun), ModelAnswer::availableAnswer(kWinterRun));
    }

    void seriesRequestChecks_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        const QByteArray good = seriesRequest("54.7065", "20.5110", kWinterRun);
        const QByteArray date = QByteArray::number(kWinterRun);
        const QByteArray post = "POST", json = "application/json";
        QTest::newRow("valid") << post << json << good << "" << 200;
        QTest::newRow("content type with charset")
            << post << QByteArray("Application/JSON; charset=utf-8") << good << "" << 200;
        QTest::newRow("an older listed run")
            << post << json << seriesRequest("54.7065", "20.5110", kWinterRun - 86400) << "" << 200;
        QTest::newRow("form content type")
            << post << QByteArray("application/x-www-form-urlencoded") << good << "" << 400;
        QTest::newRow("text content type") << post << QByteArray("text/plain") << good << "" << 400;
        QTest::newRow("not JSON") << post << json << QByteArray("point=54.7,20.5") << "" << 400;
        QTest::newRow("JSON array") << post << json << QByteArray('[' + good + ']') << "" << 400;
        QTest::newRow("no point") << post << json << requestOf("", "", date) << "" << 400;
        QTest::newRow("lat as a number") << post << json << requestOf("54.7065", "\"20.5110\"", date) << "" << 400;
        QTest::newRow("two decimals") << post << json << seriesRequest("54.71", "20.5110", kWinterRun) << "" << 400;
        QTest::newRow("lat out of range")
            << post << json << seriesRequest("91.0000", "20.5110", kWinterRun) << "" << 400;
        QTest::newRow("lon out of range")
            << post << json << seriesRequest("54.7065", "-180.5000", kWinterRun) << "" << 400;
        QTest::newRow("date as text") << post << json << requestOf("\"54.7065\"", "\"20.5110\"", '"' + date + '"') << ""
                                      << 400;
        QTest::newRow("date with a fraction")
            << post << json << requestOf("\"54.7065\"", "\"20.5110\"", date + ".5") << "" << 400;
        QTest::newRow("no date") << post << json << requestOf("\"54.7065\"", "\"20.5110\"", "") << "" << 400;
        QTest::newRow("run not listed") << post << json << seriesRequest("54.7065", "20.5110", kWinterRun + 3 * 3600)
                                        << "" << 404;
        QTest::newRow("run too old") << post << json << seriesRequest("54.7065", "20.5110", kWinterRun - 30 * 3600)
                                     << "" << 404;
        QTest::newRow("GET") << QByteArray("GET") << QByteArray() << QByteArray() << "" << 405;
        // Faults shape the answers to valid requests only.
        QTest::newRow("valid, status fault") << post << json << good << "status=503" << 503;
        QTest::newRow("malformed, status fault") << post << QByteArray("text/plain") << good << "status=503" << 400;
        QTest::newRow("malformed, broken answer") << post << json << QByteArray("{}") << "answer=ragged" << 400;
        QTest::newRow("not listed, huge")
            << post << json << seriesRequest("54.7065", "20.5110", kWinterRun + 6 * 3600) << "huge=1" << 404;
    }
    void seriesRequestChecks()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, fault);
        QFETCH(int, status);
        if (!fault.isEmpty())
            QVERIFY(control(StandinServer::seriesPath(), fault));
        const Answer answer = method == "GET" ? request(seriesUrl()) : post(seriesUrl(), body, contentType);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject object = QJsonDocument::fromJson(answer.body).object();
        if (status == 200 || status == 503) {
            QCOMPARE(object.value("data").toObject().size(), 34);
        } else {
            QVERIFY(answer.body.size() < 200);
            QVERIFY2(!object.value("error").toString().isEmpty(), answer.body.constData());
        }
        QCOMPARE(m_model.requestCount(StandinServer::seriesPath()), 1);
    }

    void availableRefusesPost()
    {
        const Answer answer = post(m_model.baseUrl() + StandinServer::availablePath(), "{}", "application/json");
        QCOMPARE(answer.status, 405);
        QVERIFY(QJsonDocument::fromJson(answer.body).object().contains("error"));
    }

    void apiFaults_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QByteArray>("overrideBody");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("contentType");
        QTest::addColumn<QString>("bodyKind");
        for (const QString &path : {StandinServer::availablePath(), StandinServer::seriesPath()}) {
            const QByteArray name = path.section('/', -1).toUtf8();
            QTest::newRow(name + ", status 503") << path << "status=503" << QByteArray() << 503 << true << "normal";
            QTest::newRow(name + ", status 204") << path << "status=204" << QByteArray() << 204 << true << "empty";
            QTest::newRow(name + ", no content-type")
                << path << "nocontenttype=1" << QByteArray() << 200 << false << "normal";
            QTest::newRow(name + ", undecodable")
                << path << "undecodable=1" << QByteArray() << 200 << true << "garbage";
            QTest::newRow(name + ", huge") << path << "huge=1" << QByteArray() << 200 << true << "huge";
            QTest::newRow(name + ", delay") << path << "delay=50" << QByteArray() << 200 << true << "normal";
            QTest::newRow(name + ", body") << path << "" << QByteArray("{\"x\":1}") << 200 << true << "override";
            QTest::newRow(name + ", huge and broken")
                << path << "huge=1&answer=array" << QByteArray() << 200 << true << "huge";
        }
    }
    void apiFaults()
    {
        QFETCH(QString, path);
        QFETCH(QString, items);
        QFETCH(QByteArray, overrideBody);
        QFETCH(int, status);
        QFETCH(bool, contentType);
        QFETCH(QString, bodyKind);
        if (overrideBody.isEmpty()) {
            QVERIFY(control(path, items));
        } else {
            StandinServer::Fault fault;
            fault.body = overrideBody;
            m_model.setFault(path, fault);
        }
        const bool series = path == StandinServer::seriesPath();
        const auto ask = [&] {
            return series ? postSeries() : request(m_model.baseUrl() + StandinServer::availablePath());
        };
        const QByteArray normal =
            series ? ModelAnswer::seriesAnswer(54.7065, 20.5110, kWinterRun) : ModelAnswer::availableAnswer(kWinterRun);
        const Answer answer = ask();
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.hasHeader("Content-Type"), contentType);
        if (bodyKind == QLatin1String("normal")) {
            QCOMPARE(answer.body, normal);
        } else if (bodyKind == QLatin1String("empty")) {
            QVERIFY(answer.body.isEmpty()); // 204 has no body whatever is sent
        } else if (bodyKind == QLatin1String("override")) {
            QCOMPARE(answer.body, overrideBody);
        } else if (bodyKind == QLatin1String("garbage")) {
            QVERIFY(answer.body.size() >= 1024);
            QJsonParseError error;
            QJsonDocument::fromJson(answer.body, &error);
            QVERIFY(error.error != QJsonParseError::NoError);
        } else {
            // More than the app accepts, and still JSON that holds the (possibly broken) answer.
            QCOMPARE(answer.body.size(), ModelAnswer::kHugeBytes);
            QVERIFY(answer.body.size() > kMaxModelAnswerBytes);
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(answer.body, &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            const QJsonObject object = document.isArray() ? document.array().at(0).toObject() : document.object();
            QCOMPARE(object.value(series ? "data" : "um4_60"),
                     QJsonDocument::fromJson(normal).object().value(series ? "data" : "um4_60"));
        }
        QCOMPARE(m_model.requestCount(path), 1);

        m_model.clearFault(path);
        QCOMPARE(ask().body, normal);
        QCOMPARE(m_model.requestCount(path), 2);
    }

    void apiResetAndHang_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("available") << StandinServer::availablePath();
        QTest::newRow("um4_60") << StandinServer::seriesPath();
    }
    void apiResetAndHang()
    {
        QFETCH(QString, path);
        const bool series = path == StandinServer::seriesPath();
        QVERIFY(control(path, QStringLiteral("reset=1")));
        const Answer broken = series ? postSeries() : request(m_model.baseUrl() + path);
        QCOMPARE(broken.error, QNetworkReply::RemoteHostClosedError);

        QVERIFY(control(path, QStringLiteral("hang=1")));
        QNetworkAccessManager manager;
        QNetworkRequest req{QUrl(m_model.baseUrl() + path)};
        req.setTransferTimeout(300);
        req.setRawHeader("Content-Type", "application/json");
        QNetworkReply *reply =
            series ? manager.post(req, seriesRequest("54.7065", "20.5110", kWinterRun)) : manager.get(req);
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        delete reply;
        QCOMPARE(m_model.requestCount(path), 2);
    }

    void brokenAnswers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        for (const QString &name : ModelAnswer::brokenNames()) {
            const ModelAnswer::Broken broken = *ModelAnswer::brokenFromName(name);
            if (ModelAnswer::brokenFits(broken, ModelAnswer::Endpoint::Available))
                QTest::newRow(qPrintable("available, " + name)) << StandinServer::availablePath() << name;
            if (ModelAnswer::brokenFits(broken, ModelAnswer::Endpoint::Series))
                QTest::newRow(qPrintable("um4_60, " + name)) << StandinServer::seriesPath() << name;
        }
    }
    void brokenAnswers()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QVERIFY(control(path, "answer=" + name));
        const bool series = path == StandinServer::seriesPath();
        const Answer answer = series ? postSeries() : request(m_model.baseUrl() + path);
        QCOMPARE(answer.status, 200);
        QCOMPARE(m_model.requestCount(path), 1);
        const QJsonObject normal =
            QJsonDocument::fromJson(series ? ModelAnswer::seriesAnswer(54.7065, 20.5110, kWinterRun)
                                           : ModelAnswer::availableAnswer(kWinterRun))
                .object();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(answer.body, &error);
        if (name == QLatin1String("html")) {
            QVERIFY(answer.header("Content-Type").startsWith("text/html"));
            QVERIFY(answer.body.startsWith("<!DOCTYPE html>"));
            QVERIFY(error.error != QJsonParseError::NoError);
            return;
        }
        if (name == QLatin1String("truncated")) {
            // The first half of the normal answer, byte for byte: no JSON.
            const QByteArray whole = ModelAnswer::seriesAnswer(54.7065, 20.5110, kWinterRun);
            QCOMPARE(answer.body, whole.left(whole.size() / 2));
            QVERIFY(error.error != QJsonParseError::NoError);
            return;
        }
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(answer.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject object = document.object();
        const QJsonObject data = object.value("data").toObject();
        const QHash<QString, QList<double>> values = valuesOf(data);
        const auto eachSeries = [&data](const std::function<void(const QString &, const QJsonObject &)> &check) {
            QCOMPARE(data.size(), 34);
            for (auto it = data.begin(); it != data.end(); ++it)
                check(it.key(), it->toObject());
        };

        if (name == QLatin1String("array")) {
            QVERIFY(document.isArray());
            QCOMPARE(document.array().size(), 1);
            QCOMPARE(document.array().at(0).toObject(), normal);
        } else if (name == QLatin1String("empty-object")) {
            QVERIFY(document.isObject() && object.isEmpty());
        } else if (name == QLatin1String("no-um4_60")) {
            QVERIFY(!object.contains("um4_60"));
            QCOMPARE(object.value("gfs"), normal.value("gfs"));
        } else if (name == QLatin1String("empty-um4_60")) {
            QVERIFY(object.value("um4_60").isArray() && object.value("um4_60").toArray().isEmpty());
        } else if (name == QLatin1String("data-5")) {
            QCOMPARE(object.value("data").toInt(), 5);
        } else if (name == QLatin1String("no-airtmp")) {
            QCOMPARE(data.size(), 33);
            QVERIFY(!data.contains(Series::airTemperature));
            QCOMPARE(data.value(Series::dewPoint), normal.value("data").toObject().value(Series::dewPoint));
        } else if (name == QLatin1String("timestamp-text")) {
            eachSeries([&](const QString &, const QJsonObject &s) {
                const QString text = s.value("first_timestamp").toString();
                bool number = true;
                text.toLongLong(&number);
                QVERIFY2(!number, qPrintable(text));
                QCOMPARE(QDateTime::fromString(text, Qt::ISODate).toSecsSinceEpoch(), kWinterRun + 3600);
            });
        } else if (name == QLatin1String("interval-0")) {
            eachSeries([](const QString &, const QJsonObject &s) {
                QVERIFY(s.value("interval").isDouble());
                QCOMPARE(s.value("interval").toInt(), 0);
            });
        } else if (name == QLatin1String("all-markers")) {
            eachSeries([&](const QString &key, const QJsonObject &) {
                QCOMPARE(values.value(key).size(), 60);
                for (double v : values.value(key))
                    QCOMPARE(v, kMarker);
            });
        } else if (name == QLatin1String("ragged")) {
            QSet<qsizetype> lengths;
            eachSeries([&](const QString &key, const QJsonObject &) { lengths.insert(values.value(key).size()); });
            QVERIFY(lengths.size() > 3);
            QCOMPARE(*std::min_element(lengths.begin(), lengths.end()), 36);
            QCOMPARE(values.value(Series::airTemperature).size(), 60);
        } else if (name == QLatin1String("numbers-as-text")) {
            const QHash<QString, QList<double>> numbers = valuesOf(normal.value("data").toObject());
            eachSeries([&](const QString &key, const QJsonObject &s) {
                const QJsonArray texts = s.value("data").toArray();
                QCOMPARE(texts.size(), 60);
                for (int i = 0; i < texts.size(); ++i) {
                    QVERIFY(texts.at(i).isString());
                    QCOMPARE(texts.at(i).toString().toDouble(), numbers.value(key).at(i));
                }
            });
        } else if (name == QLatin1String("million-steps")) {
            QCOMPARE(values.value(Series::airTemperature).size(), ModelAnswer::kMillionSteps);
            QCOMPARE(values.value(Series::airTemperature).first(60),
                     valuesOf(normal.value("data").toObject()).value(Series::airTemperature));
            QCOMPARE(values.value(Series::dewPoint).size(), 60);
            for (double v : values.value(Series::airTemperature))
                QVERIFY(std::abs(v) < 80);
        } else if (name == QLatin1String("null-series")) {
            QCOMPARE(data.size(), 34);
            QVERIFY(data.value(Series::windGust).isNull());
            for (auto it = data.begin(); it != data.end(); ++it) {
                if (it.key() != Series::windGust)
                    QCOMPARE(it.value(), normal.value("data").toObject().value(it.key()));
            }
        } else {
            QFAIL(qPrintable("no check for " + name));
        }
    }

    void controlInterface()
    {
        const QString control = m_server.baseUrl() + "/_control";
        QCOMPARE(request(control + "?width=630").status, 200);
        QCOMPARE(decode(request(pictureUrl()).body).width(), 630);
        QCOMPARE(request(control + "?width=700").status, 400);
        QCOMPARE(m_server.pictureWidth(), 630);

        QCOMPARE(request(control + "/config", "{\"update_url\":\"true\"}").status, 200);
        QCOMPARE(request(m_server.baseUrl() + "/config.json").body, QByteArray("{\"update_url\":\"true\"}"));

        QCOMPARE(request(control + "?path=/config.json&status=500").status, 200);
        QCOMPARE(request(m_server.baseUrl() + "/config.json").status, 500);
        QCOMPARE(request(control + "?path=nope&status=500").status, 400);
        QCOMPARE(request(control + "?path=/x&status=99").status, 400);
        // A broken answer only by its name, and only on the model API path it fits.
        QCOMPARE(request(control + "?path=/meteorograms/um4_60&answer=nonsense").status, 400);
        QCOMPARE(request(control + "?path=/meteorograms/um4_60&answer=no-um4_60").status, 400);
        QCOMPARE(request(control + "?path=/meteorograms/available&answer=ragged").status, 400);
        QCOMPARE(request(control + "?path=/config.json&answer=html").status, 400);
        QCOMPARE(request(control + "?path=/meteorograms/available&answer=empty-um4_60").status, 200);
        QCOMPARE(QJsonDocument::fromJson(request(m_server.baseUrl() + "/meteorograms/available").body)
                     .object()
                     .value("um4_60")
                     .toArray()
                     .size(),
                 0);
        QCOMPARE(request(control + "?clear=1").status, 200);
        QCOMPARE(request(m_server.baseUrl() + "/config.json").status, 200);

        const QJsonObject counts = QJsonDocument::fromJson(request(control + "/counts").body).object();
        QCOMPARE(counts.value(QStringLiteral("/config.json")).toInt(), 3);
        QCOMPARE(counts.value(StandinServer::picturePath()).toInt(), 1);
        QVERIFY(!counts.contains(QStringLiteral("/_control")));
        QCOMPARE(request(control + "?resetcounts=1").status, 200);
        QCOMPARE(m_server.requestCount(QStringLiteral("/config.json")), 0);
        QCOMPARE(request(m_server.baseUrl() + "/nowhere").status, 404);
    }

    // The service as it was some runs earlier, and as now again.
    void previousRuns_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("runsBack"); // -1: refused
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("true") << "true" << 1;
        QTest::newRow("2, the previous run of um4_120") << "2" << 2;
        QTest::newRow("8") << "8" << 8;
        QTest::newRow("0, now again") << "0" << 0;
        QTest::newRow("9") << "9" << -1;
        QTest::newRow("-1") << "-1" << -1;
        QTest::newRow("a word") << "yes please" << -1;
    }
    void previousRuns()
    {
        QFETCH(QString, value);
        QFETCH(int, runsBack);
        const QString control = m_server.baseUrl() + "/_control?previousrun=";
        QCOMPARE(request(control + "3").status, 200); // something to set back or to keep
        const qint64 now = ModelAnswer::newestRunAt(QDateTime::currentSecsSinceEpoch());
        QCOMPARE(request(control + QUrl::toPercentEncoding(value)).status, runsBack < 0 ? 400 : 200);
        const qint64 expected = now - (runsBack < 0 ? 3 : runsBack) * ModelAnswer::kRunSpacingSeconds;
        QCOMPARE(m_server.newestRun(), expected);
        const QJsonObject runs =
            QJsonDocument::fromJson(request(m_server.baseUrl() + "/meteorograms/available").body).object();
        QVERIFY(runs.value("um4_60").toArray().contains(QJsonValue(double(expected))));
        QCOMPARE(request(control + "0").status, 200);
    }

    void hugePictureHeader()
    {
        const QByteArray png = MeteogramPainter::pngDeclaring(50000, 40000);
        QBuffer buffer;
        buffer.setData(png);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        QCOMPARE(reader.format(), QByteArray("png"));
        QCOMPARE(reader.size(), QSize(50000, 40000));
    }

    void program()
    {
        QTemporaryFile config;
        QVERIFY(config.open());
        config.write("{\"update_url\":\"false\",\"build\":\"99\"}");
        config.close();

        QProcess process;
        process.setProgram(QStringLiteral(STANDIN_EXECUTABLE));
        process.setArguments(
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--width"), QStringLiteral("630"),
             QStringLiteral("--config"), config.fileName(), QStringLiteral("--fault"),
             StandinServer::pagePath() + QStringLiteral(":status=500,delay=10"), QStringLiteral("--fault"),
             StandinServer::availablePath() + QStringLiteral(":answer=no-um4_60,delay=10")});
        process.start();
        QVERIFY(process.waitForStarted());
        QVERIFY(QTest::qWaitFor([&process] { return process.canReadLine(); }, 15000));
        const QString base = QString::fromUtf8(process.readLine()).trimmed();
        QVERIFY2(QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:\\d+$")).match(base).hasMatch(),
                 qPrintable(base));

        QCOMPARE(request(base + "/config.json").body, QByteArray("{\"update_url\":\"false\",\"build\":\"99\"}"));
        QCOMPARE(request(base + StandinServer::pagePath() + "?row=1").status, 500);
        const Answer picture = request(base + StandinServer::picturePath() + "?row=1&col=2&fdate=2024030506");
        QCOMPARE(decode(picture.body).size(), QSize(630, 660));
        // The same request gives the same picture in another process.
        QCOMPARE(
            picture.body,
            MeteogramPainter::drawPng(630, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2024030506")));

        // The model API: the broken run list asked for, and the same series as in this process for
        // a run that is listed on either side of a change of run.
        const QJsonObject lists = QJsonDocument::fromJson(request(base + StandinServer::availablePath()).body).object();
        QVERIFY(!lists.contains("um4_60") && lists.contains("gfs"));
        const qint64 run = ModelAnswer::newestRunAt(QDateTime::currentSecsSinceEpoch()) - 6 * 3600;
        const Answer series =
            post(base + StandinServer::seriesPath(), seriesRequest("54.7065", "20.5110", run), "application/json");
        QCOMPARE(series.status, 200);
        QCOMPARE(series.body, ModelAnswer::seriesAnswer(54.7065, 20.5110, run));

        QByteArray output;
        QVERIFY(QTest::qWaitFor(
            [&process, &output] {
                output += process.readAllStandardOutput();
                return output.contains("GET /um/metco/mgram_pict.php?row=1&col=2&fdate=2024030506 -> 200")
                    && output.contains("POST /meteorograms/um4_60 -> 200");
            },
            10000));
        process.kill();
        process.waitForFinished();
    }

    void programRejectsBadOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("width") << QStringList{"--width", "600"};
        QTest::newRow("port") << QStringList{"--port", "70000"};
        QTest::newRow("fault path") << QStringList{"--fault", "config.json:status=500"};
        QTest::newRow("fault item") << QStringList{"--fault", "/config.json:explode"};
        QTest::newRow("config file") << QStringList{"--config", "/nonexistent/config.json"};
        QTest::newRow("answer name") << QStringList{"--fault", "/meteorograms/um4_60:answer=nonsense"};
        QTest::newRow("answer of the other endpoint")
            << QStringList{"--fault", "/meteorograms/available:answer=ragged"};
        QTest::newRow("answer off the model API") << QStringList{"--fault", "/config.json:answer=html"};
    }
    void programRejectsBadOptions()
    {
        QFETCH(QStringList, arguments);
        QProcess process;
        process.start(QStringLiteral(STANDIN_EXECUTABLE), arguments);
        QVERIFY(process.waitForFinished(15000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardOutput().isEmpty());
    }
};

QTEST_MAIN(TestStandin)
#include "tst_standin.moc"
