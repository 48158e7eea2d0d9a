// ForecastController with its cache against the local stand-in service: run stamps in UTC in a
// zone east of UTC, a picture that comes before the configuration, a change of city after a
// failure, the picture kept for failed pages, and run stamps that are no date (cached: not shown;
// on the map page: shown, not cached), and a reload that keeps the forecast on screen.
#include "app/appstate.h"
#include "app/network.h"
#include "app/settings.h"
#include "forecast/forecastcache.h"
#include "forecast/forecastcontroller.h"
#include "forecast/forecastimageprovider.h"
#include "forecast/forecastload.h"
#include "forecast/imageex.h"
#include "forecast/modelforecast.h"
#include "logcapture.h"
#include "meteogrampainter.h"
#include "standinserver.h"

#include <QDateTime>
#include <QFile>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

namespace {

// Today's run late in the UTC day: three hours east it is already the next day, so a stamp read
// or written in local time would show another date and hour. Today's, so that its forecast is
// not wholly in the past.
const QDateTime kRun(QDateTime::currentDateTimeUtc().date(), QTime(22, 0), Qt::UTC);
const QString kRunStamp = kRun.toString(QStringLiteral("yyyyMMddHH"));

struct TestCity
{
    int id;
    QString row;
    QString col;
    QString name;
};
const TestCity kCityA{1, QStringLiteral("339"), QStringLiteral("241"), QStringLiteral("Калининград")};
const TestCity kCityB{2, QStringLiteral("350"), QStringLiteral("260"), QStringLiteral("Гродно")};

Forecast::Source cacheSource(Forecast::Source source)
{
    return source == Forecast::Source::Model ? Forecast::Source::Model : Forecast::Source::Picture;
}

QImage rgb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

QStringList linesStartingWith(const LogCapture &log, const QString &prefix)
{
    QStringList out;
    for (const QString &line : log.messages())
        if (line.startsWith(prefix))
            out << line;
    return out;
}

} // namespace

class TestForecastController : public QObject
{
    Q_OBJECT

    StandinServer m_server;
    std::unique_ptr<QTemporaryDir> m_cacheDir;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<ForecastController> m_controller;

    ForecastCache cache() const { return ForecastCache(m_cacheDir->path()); }

    void setCity(const TestCity &city)
    {
        m_state->setCityName(city.name);
        m_state->setCityRow(city.row);
        m_state->setCityCol(city.col);
        m_state->setCityId(city.id);
    }

    ForecastController &makeController(Forecast::Source source)
    {
        m_controller = std::make_unique<ForecastController>(*m_state, source, m_cacheDir->path());
        return *m_controller;
    }

    // Starts a load and waits until it has ended.
    bool load()
    {
        m_controller->load();
        return waitForLoad();
    }
    bool waitForLoad()
    {
        const bool ended = QTest::qWaitFor(
            [this] { return m_controller->currentLoad() && m_controller->currentLoad()->isFinished(); }, 20000);
        QCoreApplication::processEvents(); // the store after a show runs now
        return ended;
    }

    // The payload the app would have stored for the city: the model's answer for the run, or the
    // service's picture of the run as PNG.
    QByteArray payloadFor(Forecast::Source source, const TestCity &city, const QDateTime &run) const
    {
        if (source == Forecast::Source::Model)
            return ModelAnswer::seriesAnswer(54.7, 20.5, run.toSecsSinceEpoch());
        return ImageEx::encodePng(MeteogramPainter::draw(540, city.row, city.col, StandinServer::runStamp(run)));
    }

    // A cache entry as an earlier run of the app leaves it.
    void storeCached(Forecast::Source source, const TestCity &city, const QString &run, const QDateTime &fetched,
                     const QDateTime &payloadRun = kRun)
    {
        ForecastCache::Entry entry;
        entry.cityId = city.id;
        entry.row = city.row;
        entry.col = city.col;
        entry.source = cacheSource(source);
        entry.payload = payloadFor(source, city, payloadRun);
        entry.fetched = fetched;
        entry.run = run;
        QVERIFY(cache().store(entry));
    }

    std::optional<ForecastCache::Entry> cached(Forecast::Source source, const TestCity &city) const
    {
        return cache().load(city.id, city.row, city.col, cacheSource(source));
    }

private slots:
    void initTestCase()
    {
        // Moscow time, three hours east of UTC all year.
        qputenv("TZ", "MSK-3");
        tzset();
        QCOMPARE(kRun.toLocalTime().toString(QStringLiteral("yyyyMMddHH")),
                 kRun.addDays(1).toString(QStringLiteral("yyyyMMdd01")));

        QVERIFY(m_server.listen());
        m_server.setRunStart(kRun);
        Settings settings;
        settings.serviceBaseUrl = m_server.baseUrl();
        settings.apiUrl = m_server.baseUrl();
        setAppSettings(settings);
    }

    void init()
    {
        m_cacheDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_cacheDir->isValid());
        m_state = std::make_unique<AppState>();
        m_state->setImageUrlTemplate(AppState::defaultImageUrlTemplate(m_server.baseUrl()));
        m_state->setRemoteConfig(QJsonObject());
        setCity(kCityA);
        m_server.clearFaults();
        m_server.resetCounts();
        m_server.setPictureWidth(540);
    }

    void cleanup()
    {
        m_controller.reset();
        m_state.reset();
        m_cacheDir.reset();
    }

    // Run stamps are UTC wherever they appear: the fresh load's log line and forecastDate, the
    // stored entry, the line of the cached forecast and the run the cached chart names.
    void runStampsAreUtc_data()
    {
        QTest::addColumn<Forecast::Source>("source");
        QTest::newRow("model") << Forecast::Source::Model;
        QTest::newRow("picture") << Forecast::Source::Picture;
    }
    void runStampsAreUtc()
    {
        QFETCH(Forecast::Source, source);
        QCOMPARE(StandinServer::runStamp(kRun), kRunStamp);

        makeController(source);
        LogCapture log;
        QVERIFY(load());
        QCOMPARE(m_controller->status(), ForecastController::Shown);
        QCOMPARE(m_state->forecastDate(), kRunStamp);
        if (source == Forecast::Source::Model) {
            const QStringList fresh = linesStartingWith(log, QStringLiteral("-> Forecast: "));
            QCOMPARE(fresh.size(), 1);
            QVERIFY2(fresh.first().contains(QStringLiteral(", run ") + kRunStamp + QStringLiteral(",")),
                     qPrintable(fresh.first()));
        } else {
            QCOMPARE(m_server.lastQuery(StandinServer::picturePath()).queryItemValue(QStringLiteral("fdate")),
                     kRunStamp);
        }
        QTRY_VERIFY(cached(source, kCityA).has_value());
        QCOMPARE(cached(source, kCityA)->run, kRunStamp);
        const QDateTime fetched = cached(source, kCityA)->fetched;

        // The next start shows it from the cache, with the same run.
        m_controller.reset();
        m_state = std::make_unique<AppState>();
        m_state->setImageUrlTemplate(AppState::defaultImageUrlTemplate(m_server.baseUrl()));
        m_state->setRemoteConfig(QJsonObject());
        setCity(kCityA);
        StandinServer::Fault slow;
        slow.delayMs = 1000;
        m_server.setFault(
            source == Forecast::Source::Model ? StandinServer::availablePath() : StandinServer::pagePath(), slow);
        makeController(source);
        log.clear();
        m_controller->load();
        QCOMPARE(m_controller->status(), ForecastController::Shown);
        QVERIFY(m_controller->fromCache());
        QCOMPARE(
            linesStartingWith(log, QStringLiteral("-> Cached forecast: ")),
            QStringList{QStringLiteral("-> Cached forecast: run %1, saved %2")
                            .arg(kRunStamp, fetched.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))});
        QVERIFY(!m_controller->stale());
        if (source == Forecast::Source::Model) {
            const MeteogramLayout layout = m_controller->chart().layout(QRectF(0, 0, 1200, 800), kRun);
            QVERIFY2(layout.headerDetails.contains(
                         QStringLiteral("прогон %1 22 UTC").arg(kRun.toString(QStringLiteral("dd.MM.yyyy")))),
                     qPrintable(layout.headerDetails));
        }
        QVERIFY(waitForLoad());
        QCOMPARE(m_state->forecastDate(), kRunStamp);
    }

    // A reload of a fresh forecast keeps it on screen as a cached one would be kept: no waiting view
    // while it runs (reloading says so), and when it fails no error mark but the badge with the
    // reason and the forecast's age. The service stays unreachable, answers 500, or has not
    // answered yet.
    void reloadKeepsTheForecast_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("failure"); // empty: the load has not ended
        QTest::newRow("offline") << QStringLiteral("offline") << QStringLiteral("Нет связи с сервисом прогноза");
        QTest::newRow("500") << QStringLiteral("500") << QStringLiteral("Сервис прогноза ответил ошибкой 500");
        QTest::newRow("slow") << QStringLiteral("slow") << QString();
    }
    void reloadKeepsTheForecast()
    {
        QFETCH(QString, fault);
        QFETCH(QString, failure);
        makeController(Forecast::Source::Model);
        QVERIFY(load());
        QCOMPARE(m_controller->status(), ForecastController::Shown);
        QVERIFY(!m_controller->fromCache());
        QVERIFY(!m_controller->reloading());
        const MeteogramChart shown = m_controller->chart();
        QVERIFY(shown.isValid());

        const Settings reachable = appSettings();
        const auto restore = qScopeGuard([reachable] { setAppSettings(reachable); });
        if (fault == QLatin1String("offline")) {
            // A port nobody listens on: the connection is refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            Settings unreachable = reachable;
            unreachable.apiUrl = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
            closed.close();
            setAppSettings(unreachable);
        } else {
            StandinServer::Fault broken;
            broken.status = fault == QLatin1String("500") ? 500 : 200;
            broken.hang = fault == QLatin1String("slow");
            m_server.setFault(StandinServer::availablePath(), broken);
        }
        QSignalSpy changes(m_controller.get(), &ForecastController::changed);
        m_controller->load();
        // At once and while it runs: the same forecast, no waiting view, the progress shown.
        QCOMPARE(m_controller->status(), ForecastController::Shown);
        QVERIFY(m_controller->reloading());
        QVERIFY(!changes.isEmpty());
        QCOMPARE(m_controller->chart(), shown);
        if (failure.isEmpty()) {
            QTest::qWait(300);
            QVERIFY(!m_controller->currentLoad()->isFinished());
            QCOMPARE(m_controller->status(), ForecastController::Shown);
            QVERIFY(m_controller->reloading());
            QVERIFY(!m_controller->loadFailed());
            QVERIFY(m_controller->ageText().isEmpty());
            QCOMPARE(m_controller->chart(), shown);
            return;
        }
        QVERIFY(waitForLoad());
        QCOMPARE(m_controller->status(), ForecastController::Shown);
        QVERIFY(!m_controller->reloading());
        QCOMPARE(m_controller->chart(), shown);
        QVERIFY(m_controller->loadFailed());
        QCOMPARE(m_controller->failureText(), failure);
        QVERIFY(!m_controller->fromCache());
        QVERIFY2(m_controller->ageText().startsWith(QStringLiteral("Прогноз от "))
                     && m_controller->ageText().endsWith(QStringLiteral(" — только что")),
                 qPrintable(m_controller->ageText()));

        // The service back: the fresh forecast replaces it, without badge or age.
        setAppSettings(reachable);
        m_server.clearFaults();
        QVERIFY(load());
        QCOMPARE(m_controller->status(), ForecastController::Shown);
        QVERIFY(!m_controller->loadFailed());
        QVERIFY(m_controller->ageText().isEmpty());
        QVERIFY(m_controller->failureText().isEmpty());
    }

    // A picture ready before the configuration waits for it; when the configuration comes, the
    // newest finished load shows (the cached picture meanwhile stays) and is kept in the cache
    // like any shown load.
    void pictureBeforeTheConfiguration_data()
    {
        QTest::addColumn<bool>("cachedFirst"); // the city's cached picture shows at once
        QTest::addColumn<bool>("configFirst"); // the configuration comes while the load runs
        QTest::addColumn<bool>("loadFails"); // the map page answers 503
        QTest::newRow("no cache, the picture first") << false << false << false;
        QTest::newRow("a cached picture, the fresh one first") << true << false << false;
        QTest::newRow("a cached picture, the configuration first") << true << true << false;
        QTest::newRow("a cached picture, the load fails first") << true << false << true;
    }
    void pictureBeforeTheConfiguration()
    {
        QFETCH(bool, cachedFirst);
        QFETCH(bool, configFirst);
        QFETCH(bool, loadFails);
        m_state = std::make_unique<AppState>(); // no configuration yet
        m_state->setImageUrlTemplate(AppState::defaultImageUrlTemplate(m_server.baseUrl()));
        setCity(kCityA);
        const QDateTime earlier = QDateTime::currentDateTimeUtc().addSecs(-5 * 3600);
        const QDateTime earlierRun = kRun.addDays(-1);
        if (cachedFirst)
            storeCached(Forecast::Source::Picture, kCityA, StandinServer::runStamp(earlierRun), earlier, earlierRun);
        StandinServer::Fault fault;
        fault.delayMs = configFirst ? 800 : 0;
        fault.status = loadFails ? 503 : 200;
        m_server.setFault(StandinServer::pagePath(), fault);

        makeController(Forecast::Source::Picture);
        m_controller->load();
        QCOMPARE(m_controller->status(), cachedFirst ? ForecastController::Shown : ForecastController::Waiting);
        QCOMPARE(m_controller->fromCache(), cachedFirst);
        if (configFirst)
            m_state->setRemoteConfig(QJsonObject());
        QVERIFY(waitForLoad());
        QCOMPARE(m_controller->currentLoad()->status(), loadFails ? ForecastLoad::Failed : ForecastLoad::Done);
        if (!configFirst) {
            QCOMPARE(m_controller->status(), cachedFirst ? ForecastController::Shown : ForecastController::Waiting);
            QCOMPARE(m_controller->fromCache(), cachedFirst);
            m_state->setRemoteConfig(QJsonObject());
        }

        QCOMPARE(m_controller->status(), ForecastController::Shown);
        QCOMPARE(m_controller->fromCache(), loadFails);
        QCOMPARE(m_controller->loadFailed(), loadFails);
        const QImage drawn =
            MeteogramPainter::draw(540, kCityA.row, kCityA.col, StandinServer::runStamp(loadFails ? earlierRun : kRun));
        QCOMPARE(rgb(ForecastImageProvider::imageFor(m_controller->picture().toString())), rgb(drawn));

        // The shown picture is kept, with its run; a failed load keeps the earlier entry.
        QCoreApplication::processEvents();
        QTRY_VERIFY(cached(Forecast::Source::Picture, kCityA).has_value());
        const ForecastCache::Entry entry = *cached(Forecast::Source::Picture, kCityA);
        QCOMPARE(entry.run, StandinServer::runStamp(loadFails ? earlierRun : kRun));
        QCOMPARE(entry.fetched > earlier.addSecs(60), !loadFails);

        // Reloading the city with its fresh picture on screen waits for the next one: the cache
        // is for another city or a start, not for a reload.
        if (!loadFails) {
            m_controller->load();
            QCOMPARE(m_controller->status(), ForecastController::Waiting);
            QVERIFY(!m_controller->fromCache());
            QVERIFY(waitForLoad());
            QCOMPARE(m_controller->status(), ForecastController::Shown);
        }
    }

    // After a failure in city A, the next city shows nothing of it: no badge, age or failure
    // text; it waits, or shows its own cached forecast. Back in A its cached forecast shows again,
    // never B's failure.
    void changeOfCityAfterAFailure_data()
    {
        QTest::addColumn<bool>("cachedA");
        QTest::addColumn<bool>("cachedB");
        QTest::newRow("A cached, B without cache") << true << false;
        QTest::newRow("A cached, B cached") << true << true;
        QTest::newRow("A without cache, B without cache") << false << false;
        QTest::newRow("A without cache, B cached") << false << true;
    }
    void changeOfCityAfterAFailure()
    {
        QFETCH(bool, cachedA);
        QFETCH(bool, cachedB);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Cached from an older run than the two newest, so that the loads do ask for the series.
        const QDateTime older = kRun.addSecs(-18 * 3600);
        const QString olderStamp = older.toString(QStringLiteral("yyyyMMddHH"));
        if (cachedA)
            storeCached(Forecast::Source::Model, kCityA, olderStamp, now.addSecs(-3 * 3600 - 30), older);
        if (cachedB)
            storeCached(Forecast::Source::Model, kCityB, olderStamp, now.addSecs(-7 * 3600 - 30), older);
        StandinServer::Fault unavailable;
        unavailable.status = 503;
        m_server.setFault(StandinServer::seriesPath(), unavailable);
        const QString failure = QStringLiteral("Сервис прогноза ответил ошибкой 503");

        makeController(Forecast::Source::Model);
        QVERIFY(load());
        QCOMPARE(m_controller->failureText(), failure);
        QCOMPARE(m_controller->loadFailed(), cachedA);
        QCOMPARE(m_controller->status(), cachedA ? ForecastController::Shown : ForecastController::Failed);
        if (cachedA)
            QVERIFY2(m_controller->ageText().endsWith(QStringLiteral(" — 3 ч назад")),
                     qPrintable(m_controller->ageText()));

        // Choosing a city shows its own cached forecast, dated, or the waiting view; nothing of
        // the city before.
        const auto choose = [this](const TestCity &city, bool cachedHere, const QString &age) {
            setCity(city);
            m_controller->load();
            QCOMPARE(m_controller->status(), cachedHere ? ForecastController::Shown : ForecastController::Waiting);
            QCOMPARE(m_controller->fromCache(), cachedHere);
            QVERIFY(!m_controller->loadFailed());
            QCOMPARE(m_controller->failureText(), QString());
            if (cachedHere)
                QVERIFY2(m_controller->ageText().endsWith(age), qPrintable(m_controller->ageText()));
            else
                QCOMPARE(m_controller->ageText(), QString());
        };

        // B's load is held up, so what shows while it runs is seen; then it fails too.
        unavailable.delayMs = 600;
        m_server.setFault(StandinServer::seriesPath(), unavailable);
        choose(kCityB, cachedB, QStringLiteral(" — 7 ч назад"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitForLoad());
        QCOMPARE(m_controller->status(), cachedB ? ForecastController::Shown : ForecastController::Failed);
        QCOMPARE(m_controller->loadFailed(), cachedB);

        choose(kCityA, cachedA, QStringLiteral(" — 3 ч назад"));
        if (QTest::currentTestFailed())
            return;
        m_server.clearFaults();
        QVERIFY(waitForLoad());
        QCOMPARE(m_controller->status(), ForecastController::Shown);
        QVERIFY(!m_controller->fromCache());
        QVERIFY(!m_controller->loadFailed());
    }

    // The picture kept for map pages that answer with an error is the current city's only: after
    // a change of city, a failing page never brings back the previous city's picture.
    void keptPictureStaysWithItsCity_data()
    {
        QTest::addColumn<bool>("cachedB");
        QTest::newRow("B without cache") << false;
        QTest::newRow("B cached") << true;
    }
    void keptPictureStaysWithItsCity()
    {
        QFETCH(bool, cachedB);
        makeController(Forecast::Source::Picture);
        QVERIFY(load());
        QCOMPARE(m_controller->status(), ForecastController::Shown);
        QVERIFY(m_controller->currentLoad()->isFresh());

        // The same city keeps its picture for a failing page.
        StandinServer::Fault broken;
        broken.status = 500;
        m_server.setFault(StandinServer::pagePath(), broken);
        QVERIFY(load());
        QCOMPARE(m_controller->status(), ForecastController::Shown);
        const QImage pictureA = rgb(MeteogramPainter::draw(540, kCityA.row, kCityA.col, kRunStamp));
        QCOMPARE(rgb(ForecastImageProvider::imageFor(m_controller->picture().toString())), pictureA);

        if (cachedB)
            storeCached(Forecast::Source::Picture, kCityB, kRunStamp, QDateTime::currentDateTimeUtc().addSecs(-3600));
        setCity(kCityB);
        // B shows its own cached picture with the failure as a badge, or the error mark; a reload
        // with the page still failing alike.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(load());
            QCOMPARE(m_controller->failureText(), QStringLiteral("Сервис прогноза ответил ошибкой 500"));
            QCOMPARE(m_controller->status(), cachedB ? ForecastController::Shown : ForecastController::Failed);
            if (cachedB) {
                QVERIFY(m_controller->fromCache());
                QVERIFY(m_controller->loadFailed());
                QCOMPARE(rgb(ForecastImageProvider::imageFor(m_controller->picture().toString())),
                         rgb(MeteogramPainter::draw(540, kCityB.row, kCityB.col, kRunStamp)));
            }
            QCoreApplication::processEvents();
            QCOMPARE(cached(Forecast::Source::Picture, kCityB).has_value(), cachedB);
        }
    }

    // A cached entry whose run stamp is ten digits but no date and hour is unreadable: deleted
    // with a warning, never shown; the fresh forecast follows as without a cache.
    void cachedRunStampThatIsNoDate_data()
    {
        QTest::addColumn<Forecast::Source>("source");
        QTest::addColumn<QString>("run");
        for (const Forecast::Source source : {Forecast::Source::Model, Forecast::Source::Picture}) {
            const char *name = source == Forecast::Source::Model ? "model" : "picture";
            QTest::addRow("%s, hour 24", name) << source << QStringLiteral("2026121724");
            QTest::addRow("%s, hour 99", name) << source << QStringLiteral("2026121799");
            QTest::addRow("%s, month 13", name) << source << QStringLiteral("2026131706");
            QTest::addRow("%s, 30 February", name) << source << QStringLiteral("2026023006");
            QTest::addRow("%s, day 0", name) << source << QStringLiteral("2026120006");
        }
    }
    void cachedRunStampThatIsNoDate()
    {
        QFETCH(Forecast::Source, source);
        QFETCH(QString, run);
        // Written as a good entry, then given the bad stamp (the checksum covers the payload only).
        storeCached(source, kCityA, kRunStamp, QDateTime::currentDateTimeUtc().addSecs(-3600));
        const QString path = cache().filePath(kCityA.id, cacheSource(source));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        const QByteArray good = "\"run\":\"" + kRunStamp.toLatin1() + "\"";
        QVERIFY(bytes.contains(good));
        bytes.replace(good, "\"run\":\"" + run.toLatin1() + "\"");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        StandinServer::Fault slow;
        slow.delayMs = 300;
        m_server.setFault(
            source == Forecast::Source::Model ? StandinServer::availablePath() : StandinServer::pagePath(), slow);
        makeController(source);
        LogCapture log;
        m_controller->load();
        QCOMPARE(m_controller->status(), ForecastController::Waiting);
        QVERIFY(!m_controller->fromCache());
        QCOMPARE(linesStartingWith(log, QStringLiteral("-> Cached forecast: ")), QStringList());
        const QStringList warnings = linesStartingWith(log, QStringLiteral("-> WARNING: "));
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(QFileInfo(path).fileName() + QStringLiteral(" is deleted: ")),
                 qPrintable(warnings.first()));
        QVERIFY(!QFile::exists(path));

        QVERIFY(waitForLoad());
        QCOMPARE(m_controller->status(), ForecastController::Shown);
        QTRY_VERIFY(cached(source, kCityA).has_value());
        QCOMPARE(cached(source, kCityA)->run, kRunStamp);
    }

    // A map page that gives no run stamp the app can read as a date and hour (no script prefix at
    // its first character, or digits that are no date and hour) still names the picture: it is
    // requested with the stamp as the page gives it and shown. Only the cache passes it by, as an
    // entry is dated by its run: an earlier entry of the city stays as it was.
    void pageRunStampThatIsNoDate_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("stamp"); // forecastDate, as the page gives it
        QTest::addColumn<bool>("cachedBefore"); // the city has an earlier entry
        const auto withValue = [](const QByteArray &variable, const QByteArray &value) {
            QByteArray page = StandinServer::mapPage(kRun);
            const qsizetype at = page.indexOf(variable + "=\"");
            const qsizetype start = at + variable.size() + 2;
            return page.replace(start, page.indexOf('"', start) - start, value);
        };
        const QString day = kRunStamp.left(8);
        for (const bool cachedBefore : {false, true}) {
            const char *cache = cachedBefore ? "an earlier entry" : "no entry";
            QTest::addRow("hour 24, %s", cache)
                << withValue("UM_SST", "24") << day + QStringLiteral("24") << cachedBefore;
            QTest::addRow("hour 99, %s", cache)
                << withValue("UM_SST", "99") << day + QStringLiteral("99") << cachedBefore;
            QTest::addRow("month 13, %s", cache)
                << withValue("UM_SMM", "13") << kRunStamp.left(4) + QStringLiteral("13") + kRunStamp.mid(6)
                << cachedBefore;
            QTest::addRow("hour missing, %s", cache) << withValue("UM_SST", "") << day << cachedBefore;
            QTest::addRow("blank line before the script, %s", cache)
                << QByteArray("\n") + StandinServer::mapPage(kRun) << QString() << cachedBefore;
            QTest::addRow("no script, %s", cache)
                << QByteArray("<html><body>maintenance</body></html>") << QString() << cachedBefore;
        }
    }
    void pageRunStampThatIsNoDate()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, stamp);
        QFETCH(bool, cachedBefore);
        const QDateTime earlier = QDateTime::currentDateTimeUtc().addSecs(-3600);
        const QString earlierRun = StandinServer::runStamp(kRun.addDays(-1));
        if (cachedBefore)
            storeCached(Forecast::Source::Picture, kCityA, earlierRun, earlier, kRun.addDays(-1));
        StandinServer::Fault odd;
        odd.body = page;
        m_server.setFault(StandinServer::pagePath(), odd);

        makeController(Forecast::Source::Picture);
        LogCapture log;
        QVERIFY(load());
        QCOMPARE(m_state->forecastDate(), stamp);
        QCOMPARE(m_server.lastQuery(StandinServer::picturePath()).queryItemValue(QStringLiteral("fdate")), stamp);
        QCOMPARE(m_controller->status(), ForecastController::Shown);
        QVERIFY(!m_controller->fromCache());
        QVERIFY(!m_controller->loadFailed());
        QCOMPARE(rgb(ForecastImageProvider::imageFor(m_controller->picture().toString())),
                 rgb(MeteogramPainter::draw(540, kCityA.row, kCityA.col, stamp)));
        QCOMPARE(linesStartingWith(log, QStringLiteral("<!> ")), QStringList());

        QCoreApplication::processEvents();
        const std::optional<ForecastCache::Entry> entry = cached(Forecast::Source::Picture, kCityA);
        QCOMPARE(entry.has_value(), cachedBefore);
        if (cachedBefore) {
            QCOMPARE(entry->run, earlierRun);
            QCOMPARE(entry->fetched, earlier);
        }
        // Passed by, not refused by the cache as a malformed entry: nothing went wrong.
        QCOMPARE(linesStartingWith(log, QStringLiteral("-> WARNING: ")), QStringList());

        // A good page again: its picture shows and is kept.
        m_server.clearFaults();
        QVERIFY(load());
        QCOMPARE(m_controller->status(), ForecastController::Shown);
        QTRY_VERIFY(cached(Forecast::Source::Picture, kCityA)
                    && cached(Forecast::Source::Picture, kCityA)->run == kRunStamp);
    }
};

QTEST_MAIN(TestForecastController)
#include "tst_forecastcontroller.moc"
