// The model source's choice of model and run against the local stand-in: the newest complete
// run (falling back to the previous one), the UM area rule, the unchanged-run rule, Retry-After,
// and the cache kept per place and model.
#include "app/appstate.h"
#include "app/rotatedgrid.h"
#include "app/settings.h"
#include "app/weathermodel.h"
#include "forecast/forecastcache.h"
#include "forecast/forecastcontroller.h"
#include "forecast/forecastload.h"
#include "forecast/modelsource.h"
#include "forecast/runstamp.h"
#include "forecast/webrequest.h"
#include "logcapture.h"
#include "modelanswer.h"
#include "standinserver.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Forecast::WeatherModel;

Q_DECLARE_METATYPE(StandinServer::NewestRun)

namespace {

const QDateTime kRun(QDate(2024, 3, 5), QTime(6, 0), Qt::UTC);

QString stamp(qint64 run)
{
    return runStamp(QDateTime::fromSecsSinceEpoch(run, Qt::UTC));
}

// The runs of a model's list, newest first.
QList<qint64> listed(WeatherModel model, qint64 newest)
{
    QList<qint64> runs = ModelAnswer::runsOf(ModelAnswer::Model(int(model)), newest);
    std::sort(runs.begin(), runs.end(), std::greater<>());
    return runs;
}

QStringList linesStartingWith(const QStringList &lines, const QString &start)
{
    QStringList found;
    for (const QString &line : lines)
        if (line.startsWith(start))
            found << line;
    return found;
}

// A place whose grid cell is outside the UM area (the boundary zone past the last row).
const RotatedGrid::Cell kOutsideCell{RotatedGrid::kRowMax + 5, 200};

} // namespace

class TestModelRuns : public QObject
{
    Q_OBJECT

    StandinServer m_server;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<QObject> m_owner;

    // The current city: a selection the catalogue does not hold, at the centre of a grid cell.
    void placeAt(RotatedGrid::Cell cell, int id = 7)
    {
        m_state->setCityId(id);
        m_state->setCityRow(QString::number(cell.row));
        m_state->setCityCol(QString::number(cell.col));
    }

    int seriesRequests() const
    {
        int n = 0;
        for (ModelAnswer::Model model : ModelAnswer::models())
            n += m_server.requestCount(ModelAnswer::seriesPath(model));
        return n;
    }

    // Runs a load of the source to its end.
    ForecastLoad *runLoad(ModelSource &source)
    {
        ForecastLoad *load = source.startLoad(m_owner.get());
        QSignalSpy finished(load, &ForecastLoad::finished);
        if (!QTest::qWaitFor([&finished] { return finished.count() > 0; }, 20000))
            qWarning("the load did not end");
        return load;
    }

    // Loads through the controller and waits for the load's end.
    void loadAndWait(ForecastController &controller)
    {
        controller.load();
        ForecastLoad *load = controller.currentLoad();
        QVERIFY(load);
        QVERIFY(QTest::qWaitFor([load] { return load->isFinished(); }, 20000));
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        m_server.setRunStart(kRun);
        Settings settings;
        settings.apiUrl = m_server.baseUrl();
        setAppSettings(settings);
    }

    void init()
    {
        m_state = std::make_unique<AppState>();
        placeAt({339, 241});
        m_owner = std::make_unique<QObject>();
        m_server.clearFaults();
        m_server.setNewestRun(StandinServer::NewestRun::Normal);
        m_server.resetCounts();
    }

    void cleanup()
    {
        m_owner.reset();
        m_state.reset();
    }

    // The UM area is the grid's published cells; its edges belong to it, the boundary zone not.
    void umArea_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<bool>("inside");
        const auto centre = [](int row, int col) { return RotatedGrid::cellCentre({row, col}); };
        using RotatedGrid::kColMax, RotatedGrid::kColMin, RotatedGrid::kRowMax, RotatedGrid::kRowMin;
        QTest::newRow("Kaliningrad") << 54.7065 << 20.5110 << true;
        QTest::newRow("first row and column") << centre(kRowMin, kColMin).lat << centre(kRowMin, kColMin).lon << true;
        QTest::newRow("last row and column") << centre(kRowMax, kColMax).lat << centre(kRowMax, kColMax).lon << true;
        QTest::newRow("a row before") << centre(kRowMin - 1, 200).lat << centre(kRowMin - 1, 200).lon << false;
        QTest::newRow("a column after") << centre(300, kColMax + 1).lat << centre(300, kColMax + 1).lon << false;
        QTest::newRow("far away") << -33.9 << 18.4 << false;
        QTest::newRow("no place") << qQNaN() << 20.0 << false;
    }
    void umArea()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(bool, inside);
        QCOMPARE(WeatherModels::inUmArea(lat, lon), inside);
        for (WeatherModel chosen : {WeatherModel::Um4_60, WeatherModel::Um4_120, WeatherModel::Gfs})
            QCOMPARE(WeatherModels::modelFor(chosen, lat, lon), inside ? chosen : WeatherModel::Gfs);
    }

    // Every length asks its own model inside the UM area; outside it, always GFS, shown for the
    // chosen length's hours with the header's note. A UM series is never asked for outside.
    void modelOfThePlace_data()
    {
        QTest::addColumn<bool>("outside");
        QTest::addColumn<WeatherModel>("chosen");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("hours"); // from the run to the shown forecast's last step
        QTest::newRow("inside, 2 days") << false << WeatherModel::Um4_60 << "um4_60" << 60;
        QTest::newRow("inside, 5 days") << false << WeatherModel::Um4_120 << "um4_120" << 120;
        QTest::newRow("inside, 10 days") << false << WeatherModel::Gfs << "gfs" << 240;
        QTest::newRow("outside, 2 days") << true << WeatherModel::Um4_60 << "gfs" << 60;
        QTest::newRow("outside, 5 days") << true << WeatherModel::Um4_120 << "gfs" << 120;
        QTest::newRow("outside, 10 days") << true << WeatherModel::Gfs << "gfs" << 240;
    }
    void modelOfThePlace()
    {
        QFETCH(bool, outside);
        QFETCH(WeatherModel, chosen);
        QFETCH(QString, asked);
        QFETCH(int, hours);
        if (outside)
            placeAt(kOutsideCell);
        m_state->setWeatherModel(chosen);
        ModelSource source(*m_state);
        QCOMPARE(source.modelCaption(), outside ? QStringLiteral("вне области модели UM — модель GFS") : QString());
        ForecastLoad *load = runLoad(source);
        QCOMPARE(load->status(), ForecastLoad::Done);
        for (ModelAnswer::Model model : ModelAnswer::models())
            QCOMPARE(m_server.requestCount(ModelAnswer::seriesPath(model)), ModelAnswer::modelName(model) == asked);
        QCOMPARE(load->model()->model, asked);
        const qint64 run = ModelAnswer::newestOf(*ModelAnswer::modelFromName(asked), m_server.newestRun());
        QCOMPARE(load->model()->run.toSecsSinceEpoch(), run);
        QCOMPARE(source.shown(*load).lastStep, QDateTime::fromSecsSinceEpoch(run + hours * 3600, Qt::UTC));
        QCOMPARE(source.cacheVariant(), asked == QLatin1String("um4_60") ? QString() : asked);
    }

    // The newest run failing or not finished: the previous listed run once, with its log line.
    void fallBackToThePreviousRun_data()
    {
        QTest::addColumn<WeatherModel>("model");
        QTest::addColumn<StandinServer::NewestRun>("trouble");
        QTest::addColumn<QString>("why");
        QTest::newRow("2 days, failing") << WeatherModel::Um4_60 << StandinServer::NewestRun::Failing << "status 500";
        QTest::newRow("2 days, incomplete")
            << WeatherModel::Um4_60 << StandinServer::NewestRun::Incomplete << "the run is incomplete (30 of 60 steps)";
        QTest::newRow("5 days, incomplete") << WeatherModel::Um4_120 << StandinServer::NewestRun::Incomplete
                                            << "the run is incomplete (60 of 120 steps)";
        QTest::newRow("10 days, failing") << WeatherModel::Gfs << StandinServer::NewestRun::Failing << "status 500";
        QTest::newRow("10 days, incomplete")
            << WeatherModel::Gfs << StandinServer::NewestRun::Incomplete << "the run is incomplete (40 of 80 steps)";
    }
    void fallBackToThePreviousRun()
    {
        QFETCH(WeatherModel, model);
        QFETCH(StandinServer::NewestRun, trouble);
        QFETCH(QString, why);
        m_state->setWeatherModel(model);
        m_server.setNewestRun(trouble);
        ModelSource source(*m_state);
        LogCapture log;
        ForecastLoad *load = runLoad(source);
        QCOMPARE(load->status(), ForecastLoad::Done);
        const QList<qint64> runs = listed(model, m_server.newestRun());
        QCOMPARE(load->model()->run.toSecsSinceEpoch(), runs.at(1));
        QCOMPARE(m_state->forecastDate(), stamp(runs.at(1)));
        QCOMPARE(seriesRequests(), 2);
        QCOMPARE(linesStartingWith(log.messages(), "-> Falling back"),
                 QStringList{QStringLiteral("-> Falling back to run %1: %2").arg(stamp(runs.at(1)), why)});
        QVERIFY(load->isFresh());
    }

    // Only one fallback: when the previous run fails too, the load fails, after two series requests.
    void previousRunFailingTooEndsTheLoad()
    {
        StandinServer::Fault fault;
        fault.status = 502;
        m_server.setFault(ModelAnswer::seriesPath(), fault);
        ModelSource source(*m_state);
        ForecastLoad *load = runLoad(source);
        QCOMPARE(load->status(), ForecastLoad::Failed);
        QCOMPARE(load->failure().status, 502);
        QCOMPARE(seriesRequests(), 2);
    }

    // A held answer of the newest run: the run list only, never the series again. A held answer of
    // an older run is replaced.
    void unchangedRunAsksOnlyTheRunList()
    {
        ModelSource source(*m_state);
        ForecastLoad *first = runLoad(source);
        QCOMPARE(first->status(), ForecastLoad::Done);
        const QString run = runStamp(first->model()->run);
        m_server.resetCounts();

        source.holdAnswer(run, first->answer());
        LogCapture log;
        ForecastLoad *again = runLoad(source);
        QCOMPARE(again->status(), ForecastLoad::Done);
        QCOMPARE(m_server.requestCount(StandinServer::availablePath()), 1);
        QCOMPARE(seriesRequests(), 0);
        QVERIFY(!again->isFresh());
        QCOMPARE(again->answer(), first->answer());
        QCOMPARE(log.messages().last(), QStringLiteral("-> Forecast unchanged: run ") + run);

        // The service has a newer run now: the held one is an old run.
        m_server.setRunStart(kRun.addSecs(6 * 3600));
        const auto restore = qScopeGuard([this] { m_server.setRunStart(kRun); });
        ForecastLoad *newer = runLoad(source);
        QCOMPARE(newer->status(), ForecastLoad::Done);
        QCOMPARE(seriesRequests(), 1);
        QVERIFY(newer->isFresh());
        QCOMPARE(runStamp(newer->model()->run), stamp(m_server.newestRun()));
    }

    // Through the controller and its cache: after a restart, the cached forecast of the newest run
    // costs one request.
    void cachedNewestRunAfterARestart()
    {
        QTemporaryDir cacheDir;
        {
            ForecastController controller(*m_state, Forecast::Source::Model, cacheDir.path());
            loadAndWait(controller);
            QCOMPARE(controller.status(), ForecastController::Shown);
            QTRY_VERIFY(QFile::exists(cacheDir.filePath("7.model.fc")));
        }
        m_server.resetCounts();
        ForecastController restarted(*m_state, Forecast::Source::Model, cacheDir.path());
        LogCapture log;
        loadAndWait(restarted);
        QCOMPARE(restarted.status(), ForecastController::Shown);
        QCOMPARE(m_server.requestCount(StandinServer::availablePath()), 1);
        QCOMPARE(seriesRequests(), 0);
        QVERIFY(log.messages().contains(QStringLiteral("-> Forecast unchanged: run ") + stamp(m_server.newestRun())));
    }

    // Each model of a place has its own cache entry; a change of length shows that length's
    // cached forecast at once, never the other length's.
    void cachePerPlaceAndModel()
    {
        QTemporaryDir cacheDir;
        ForecastController controller(*m_state, Forecast::Source::Model, cacheDir.path());
        loadAndWait(controller);
        QTRY_VERIFY(QFile::exists(cacheDir.filePath("7.model.fc")));

        m_state->setWeatherModel(WeatherModel::Gfs);
        controller.load();
        // Nothing cached for 10 days yet: the 2-day chart does not stay on screen meanwhile.
        QCOMPARE(controller.status(), ForecastController::Waiting);
        QVERIFY(QTest::qWaitFor([&] { return controller.currentLoad()->isFinished(); }, 20000));
        QCOMPARE(controller.status(), ForecastController::Shown);
        QTRY_VERIFY(QFile::exists(cacheDir.filePath("7.model-gfs.fc")));

        m_state->setWeatherModel(WeatherModel::Um4_60);
        m_server.resetCounts();
        LogCapture log;
        controller.load();
        QVERIFY(controller.fromCache());
        QCOMPARE(controller.status(), ForecastController::Shown);
        QVERIFY(QTest::qWaitFor([&] { return controller.currentLoad()->isFinished(); }, 20000));
        QCOMPARE(m_server.requestCount(ModelAnswer::seriesPath(ModelAnswer::Model::Gfs)), 0);
        QCOMPARE(seriesRequests(), 0); // the cached 2-day forecast is of the newest run
        QCOMPARE(ForecastCache(cacheDir.path()).load(7, "339", "241", Forecast::Source::Model, "gfs")->variant,
                 QStringLiteral("gfs"));
    }

    // A busy service's Retry-After: no request before it, and the user reads why.
    void retryAfterIsHonoured_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("retryAfter"); // -1: none
        QTest::addColumn<bool>("waits");
        QTest::newRow("429 on the run list") << StandinServer::availablePath() << 429 << 600 << true;
        QTest::newRow("503 on the series") << ModelAnswer::seriesPath() << 503 << 120 << true;
        QTest::newRow("503 without Retry-After") << StandinServer::availablePath() << 503 << -1 << false;
        QTest::newRow("500 with Retry-After") << StandinServer::availablePath() << 500 << 600 << false;
    }
    void retryAfterIsHonoured()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(int, retryAfter);
        QFETCH(bool, waits);
        StandinServer::Fault fault;
        fault.status = status;
        fault.retryAfterSeconds = retryAfter;
        m_server.setFault(path, fault);
        ForecastController controller(*m_state, Forecast::Source::Model);
        const QDateTime before = QDateTime::currentDateTimeUtc();
        loadAndWait(controller);
        QCOMPARE(controller.status(), ForecastController::Failed);
        // No fallback to another run once the service asked to wait.
        QCOMPARE(seriesRequests(), path == ModelAnswer::seriesPath() ? 1 : 0);
        QCOMPARE(controller.notBefore().isValid(), waits);
        if (waits) {
            QVERIFY(controller.notBefore() >= before.addSecs(retryAfter - 1));
            QVERIFY(controller.notBefore() <= QDateTime::currentDateTimeUtc().addSecs(retryAfter + 1));
            QCOMPARE(controller.failureText(),
                     QStringLiteral("Сервис прогноза просит подождать до ")
                         + controller.notBefore().toLocalTime().toString("HH:mm"));
        }

        m_server.clearFaults();
        m_server.resetCounts();
        LogCapture log;
        loadAndWait(controller); // F5
        const int requests = m_server.requestCount(StandinServer::availablePath()) + seriesRequests();
        QCOMPARE(requests, waits ? 0 : 2);
        QCOMPARE(controller.status(), waits ? ForecastController::Failed : ForecastController::Shown);
        if (waits) {
            QVERIFY(controller.failureText().startsWith(QStringLiteral("Сервис прогноза просит подождать до ")));
            QCOMPARE(linesStartingWith(log.messages(), "-> No request before ").size(), 1);
        }
    }

    void retryAfterHeader_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<qint64>("seconds"); // -1: no wait
        QTest::newRow("seconds") << 429 << QByteArray("120") << qint64(120);
        QTest::newRow("blanks around") << 503 << QByteArray(" 30 ") << qint64(30);
        QTest::newRow("HTTP date") << 503 << QByteArray("Tue, 05 Mar 2024 06:10:00 GMT") << qint64(600);
        QTest::newRow("a day at most") << 429 << QByteArray("999999") << qint64(86400);
        QTest::newRow("zero") << 429 << QByteArray("0") << qint64(-1);
        QTest::newRow("a date past") << 429 << QByteArray("Tue, 05 Mar 2024 05:00:00 GMT") << qint64(-1);
        QTest::newRow("negative") << 429 << QByteArray("-5") << qint64(-1);
        QTest::newRow("words") << 503 << QByteArray("soon") << qint64(-1);
        QTest::newRow("other status") << 500 << QByteArray("120") << qint64(-1);
        QTest::newRow("no header") << 429 << QByteArray() << qint64(-1);
    }
    void retryAfterHeader()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, header);
        QFETCH(qint64, seconds);
        HttpResult result;
        result.outcome = HttpResult::Outcome::Answered;
        result.status = status;
        if (!header.isNull())
            result.headers.append({QByteArray("retry-after"), header});
        const QDateTime now(QDate(2024, 3, 5), QTime(6, 0), Qt::UTC);
        const QDateTime until = retryAfterOf(result, now);
        QCOMPARE(until.isValid(), seconds >= 0);
        if (seconds >= 0)
            QCOMPARE(now.secsTo(until), seconds);
    }
};

QTEST_GUILESS_MAIN(TestModelRuns)
#include "tst_modelruns.moc"
