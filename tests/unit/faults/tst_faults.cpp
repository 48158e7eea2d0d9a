// The fault matrix: the whole home screen (configuration fetch, preference load, forecast loads)
// against the local stand-in service while something goes wrong. Every case checks that the run
// goes on, that the stored preferences are left as they were, and that the forecast area shows
// what the rules give for that fault; most then check that a reload recovers.
#include "app/appstate.h"
#include "app/catalogue.h"
#include "app/network.h"
#include "app/remoteconfig.h"
#include "app/settings.h"
#include "app/startup.h"
#include "forecast/forecastcache.h"
#include "forecast/forecastcontroller.h"
#include "forecast/imageex.h"
#include "forecast/runstamp.h"
#include "logcapture.h"
#include "standinserver.h"
#include "ui/myhomepagestate.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

using Content = ForecastController::Status;
using Fault = StandinServer::Fault;
using Newest = StandinServer::NewestRun;
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Newest)

namespace {

// What is wrong with the forecast cache when the app starts.
enum class CacheDamage {
    TruncatedFile, // the current city's file cut short
    PngInPlace, // a PNG file where the cache file should be
    RandomBytes, // noise in its place
    PngAsModel, // a well-formed entry of the model source whose payload is a PNG
    JsonAsPicture, // a well-formed entry of the picture source whose payload is JSON
    UnknownCity, // a well-formed entry of a city the catalogue does not hold
    FetchedInTheFuture, // the clock has been set back since the entry was stored
    ReadOnlyDirectory,
    ParentIsAFile, // nothing can be written: a file stands where a folder should be
    EmptyDirectory, // an empty directory where the current city's file should be
    FullDirectory, // a directory with a file in it there
    BmpAsPicture, // a well-formed entry of the picture source whose payload is a BMP picture
};

// A store as a save writes it: Гродно, strip removed, three favourites.
const QByteArray kStoredPrefs =
    QByteArrayLiteral("[General]\nadv=true\ncity=\xd0\x93\xd1\x80\xd0\xbe\xd0\xb4\xd0\xbd\xd0\xbe (\xd0\xa0\xd0\x91)\n"
                      "col=260\nfavorites=\"[3,1,7]\"\nid=3\nrow=350\n");

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

Fault statusFault(int status)
{
    Fault f;
    f.status = status;
    return f;
}

Fault flagFault(bool Fault::*flag)
{
    Fault f;
    f.*flag = true;
    return f;
}

} // namespace

Q_DECLARE_METATYPE(CacheDamage)

class TestFaults : public QObject
{
    Q_OBJECT

    StandinServer m_server;
    std::unique_ptr<QTemporaryDir> m_configRoot;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<ForecastController> m_forecast;
    std::unique_ptr<MyHomePageState> m_home;
    std::unique_ptr<Startup> m_startup;
    // The source of the next run's forecast controller, and its cache directory (none: no cache).
    Forecast::Source m_source = Forecast::Source::Picture;
    std::optional<QString> m_cacheDirectory;
    int m_case = 0;

    // The native preference store of this case (a fresh directory and file name per case). Built
    // by hand: a QSettings object made only to ask its file name would read and cache the file.
    QString m_prefsPath;
    QString prefsPath() const { return m_prefsPath; }

    // The start of the app as main() makes it: start-up (configuration, catalogue, package
    // information, preferences) and the home screen's initialisation.
    void startApp(const QString &catalogueFile = {})
    {
        m_state = std::make_unique<AppState>();
        m_preferences = std::make_unique<Preferences>();
        m_forecast = std::make_unique<ForecastController>(*m_state, m_source, m_cacheDirectory);
        m_home = std::make_unique<MyHomePageState>(*m_state, *m_forecast, *m_preferences);
        m_startup = std::make_unique<Startup>(*m_state, *m_preferences, m_home->startupHooks(), nullptr, catalogueFile);
        m_startup->start();
        m_home->initState();
    }

    // A run up to its first picture: the start, both start-up reads and the configuration in, then
    // the window's first size, whose build starts the first forecast load.
    bool startRun(const QString &catalogueFile = {})
    {
        startApp(catalogueFile);
        if (!QTest::qWaitFor([this] { return m_state->prefsLoaded() && m_state->packageInfoLoaded(); }, 10000))
            return false;
        if (!QTest::qWaitFor([this] { return m_state->hasRemoteConfig(); }, 10000))
            return false;
        return build([this] { m_home->setScreenSize(540, 800); });
    }

    // Runs an action that asks for a build and waits until the forecast load that build started
    // has ended.
    bool build(const std::function<void()> &action)
    {
        const int before = m_home->buildCount();
        action();
        const bool ended = QTest::qWaitFor(
            [&] {
                return m_home->buildCount() > before && m_forecast->currentLoad()
                    && m_forecast->currentLoad()->isFinished();
            },
            20000);
        QCoreApplication::processEvents();
        return ended;
    }
    bool reload()
    {
        return build([this] { m_home->reload(); });
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("meteogram-faults"));
        QVERIFY(m_server.listen());
        Settings settings;
        settings.serviceBaseUrl = m_server.baseUrl();
        settings.configDocumentUrl = m_server.baseUrl() + m_server.configPath();
        settings.apiUrl = m_server.baseUrl();
        setAppSettings(settings);
    }

    void init()
    {
        // QSettings keeps parsed files by name: a new directory and name for every case.
        m_configRoot = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_configRoot->path());
        QCoreApplication::setApplicationName(QStringLiteral("faults-%1").arg(++m_case));
        m_prefsPath = m_configRoot->filePath(QStringLiteral("meteogram-faults/faults-%1.conf").arg(m_case));
        m_server.clearFaults();
        m_server.resetCounts();
        m_server.setPictureWidth(540);
        m_source = Forecast::Source::Picture;
        m_cacheDirectory.reset();
        m_server.setConfigBody(QByteArrayLiteral("{\"update_url\":\"false\",\"build\":\"12\"}"));
        QVERIFY(writeFile(prefsPath(), kStoredPrefs));
    }

    void cleanup()
    {
        m_startup.reset();
        m_home.reset();
        m_forecast.reset();
        m_preferences.reset();
        m_state.reset();
        networkAccess().setTransferTimeout(QNetworkRequest::DefaultTransferTimeoutConstant);
        setRequestDeadlineScale(1);
        if (m_configRoot)
            QFile::setPermissions(QFileInfo(prefsPath()).absolutePath(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_configRoot.reset();
    }

    // The stored preferences reach the state, and the first load shows the picture: the baseline
    // every other case departs from.
    void healthyRunShowsThePicture()
    {
        QVERIFY(startRun());
        QCOMPARE(m_forecast->status(), ForecastController::Shown);
        QCOMPARE(m_state->cityId(), 3);
        QCOMPARE(m_state->cityRow(), QStringLiteral("350"));
        QCOMPARE(m_state->favorites(), (QList<int>{3, 1, 7}));
        QCOMPARE(m_server.lastQuery(StandinServer::picturePath()).queryItemValue("row"), QStringLiteral("350"));
        QCOMPARE(readFile(prefsPath()), kStoredPrefs);
        QCOMPARE(QSettings().fileName(), prefsPath());
    }

    // A slow configuration host: the first picture is ready before the configuration. It waits
    // behind the waiting view and comes up as soon as the configuration arrives, without a new load.
    void pictureBeforeTheConfigurationShowsWhenItArrives()
    {
        StandinServer::Fault slow;
        slow.delayMs = 1500;
        m_server.setFault(m_server.configPath(), slow);
        startApp();
        QTRY_VERIFY(m_state->prefsLoaded() && m_state->packageInfoLoaded());
        QVERIFY(build([this] { m_home->setScreenSize(540, 800); }));
        QCOMPARE(m_forecast->currentLoad()->status(), ForecastLoad::Done);
        QVERIFY(!m_state->hasRemoteConfig());
        QCOMPARE(m_forecast->status(), ForecastController::Waiting);

        const int builds = m_home->buildCount();
        LogCapture log;
        QTRY_COMPARE_WITH_TIMEOUT(m_forecast->status(), ForecastController::Shown, 10000);
        QVERIFY(log.messages().contains(QStringLiteral("-> Mask: assets/images/mgram_mask_540.png")));
        QCOMPARE(m_home->buildCount(), builds);
        QCOMPARE(m_server.requestCount(StandinServer::pagePath()), 1);
    }

    // Faults of the map page or the picture, with or without a picture from an earlier load.
    void requestFaults_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("earlierPicture");
        QTest::addColumn<Content>("content");
        QTest::addColumn<int>("imageWidth"); // AppState after the faulty load

        const QString page = StandinServer::pagePath(), picture = StandinServer::picturePath();
        const Content shown = ForecastController::Shown, error = ForecastController::Failed;
        Fault huge = flagFault(&Fault::hugePicture);

        QTest::newRow("page 500, first load") << page << statusFault(500) << false << error << 0;
        QTest::newRow("page 500 shows the kept picture") << page << statusFault(500) << true << shown << 540;
        QTest::newRow("picture 500, first load") << picture << statusFault(500) << false << error << 0;
        QTest::newRow("picture 500 shows the kept picture") << picture << statusFault(500) << true << shown << 540;
        QTest::newRow("picture 404 shows the kept picture") << picture << statusFault(404) << true << shown << 540;
        QTest::newRow("page reset mid body") << page << flagFault(&Fault::resetMidBody) << true << error << 540;
        QTest::newRow("picture reset mid body") << picture << flagFault(&Fault::resetMidBody) << false << error << 0;
        QTest::newRow("picture reset mid body after a picture")
            << picture << flagFault(&Fault::resetMidBody) << true << error << 540;
        QTest::newRow("picture 200 without content-type")
            << picture << flagFault(&Fault::noContentType) << false << error << 0;
        QTest::newRow("picture 200 without content-type after a picture")
            << picture << flagFault(&Fault::noContentType) << true << error << 540;
        QTest::newRow("page 200 without content-type still works")
            << page << flagFault(&Fault::noContentType) << false << shown << 540;
        QTest::newRow("undecodable picture") << picture << flagFault(&Fault::undecodable) << false << error << 0;
        QTest::newRow("undecodable picture drops the kept one")
            << picture << flagFault(&Fault::undecodable) << true << error << 0;
        // The service serves PNG: a picture in another format is not decoded, whatever it shows.
        Fault tiff;
        {
            QImage image(540, 660, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(QImageWriter(&buffer, "tiff").write(image));
            tiff.body = buffer.data();
        }
        QTest::newRow("TIFF picture") << picture << tiff << false << error << 0;
        QTest::newRow("TIFF picture drops the kept one") << picture << tiff << true << error << 0;
        QTest::newRow("picture declaring 50000 x 50000") << picture << huge << false << error << 0;
        QTest::newRow("picture declaring 50000 x 50000 after a picture") << picture << huge << true << error << 0;
    }
    void requestFaults()
    {
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(bool, earlierPicture);
        QFETCH(Content, content);
        QFETCH(int, imageWidth);

        if (!earlierPicture)
            m_server.setFault(path, fault);
        QVERIFY(startRun());
        if (earlierPicture) {
            QCOMPARE(m_forecast->status(), ForecastController::Shown);
            m_server.setFault(path, fault);
            QVERIFY(reload());
        }
        QCOMPARE(m_forecast->status(), content);
        QCOMPARE(m_forecast->currentLoad()->status(),
                 content == ForecastController::Shown ? ForecastLoad::Done : ForecastLoad::Failed);
        QCOMPARE(m_state->imageWidth(), imageWidth);
        if (content == ForecastController::Shown)
            QVERIFY(m_forecast->picture().isValid());

        // The service recovers: the next reload shows a fresh picture.
        m_server.clearFaults();
        QVERIFY(reload());
        QCOMPARE(m_forecast->status(), ForecastController::Shown);
        QCOMPARE(m_state->imageWidth(), 540);
        QCOMPARE(m_state->imageHeight(), 660);
        QCOMPARE(readFile(prefsPath()), kStoredPrefs);
        QCOMPARE(m_state->cityId(), 3);
    }

    // The model source against faults of its two requests, with or without a chart shown before:
    // each ends with one "<!> " line and the error mark (or, for a quirk the reader takes, the
    // chart), the preferences untouched; the service recovering brings the chart back.
    void modelFaults_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<Content>("content");
        QTest::addColumn<QString>("line"); // the start of the "<!> " line

        using B = ModelAnswer::Broken;
        const QString runs = ModelAnswer::availablePath(), series = ModelAnswer::seriesPath();
        const Content error = ForecastController::Failed;
        const QString status = QStringLiteral("<!> The model service answered with status ");
        const QString unreadable = QStringLiteral("<!> Cannot read the model's answer: ");
        const QString transfer = QStringLiteral("<!> Error during HTTP request: ");
        const auto broken = [](B b) {
            Fault f;
            f.answer = b;
            return f;
        };
        for (const QString &path : {runs, series}) {
            const QString which = path == runs ? QStringLiteral("run list") : QStringLiteral("series");
            QTest::addRow("%s 500", qPrintable(which)) << path << statusFault(500) << error << status + "500";
            QTest::addRow("%s 503", qPrintable(which)) << path << statusFault(503) << error << status + "503";
            QTest::addRow("%s HTML", qPrintable(which)) << path << broken(B::Html) << error << unreadable;
            QTest::addRow("%s a JSON array", qPrintable(which)) << path << broken(B::Array) << error << unreadable;
            QTest::addRow("%s {}", qPrintable(which)) << path << broken(B::EmptyObject) << error << unreadable;
            QTest::addRow("%s garbage", qPrintable(which))
                << path << flagFault(&Fault::undecodable) << error << unreadable;
            QTest::addRow("%s over 8 MB", qPrintable(which))
                << path << flagFault(&Fault::hugePicture) << error
                << QStringLiteral("<!> The model service's answer is larger than 8 MB");
            QTest::addRow("%s reset mid-body", qPrintable(which))
                << path << flagFault(&Fault::resetMidBody) << error << transfer;
        }
        QTest::newRow("no um4_60 list") << runs << broken(B::NoUm4_60) << error << unreadable;
        QTest::newRow("an empty um4_60 list") << runs << broken(B::EmptyUm4_60) << error << unreadable;
        QTest::newRow("{\"data\": 5}") << series << broken(B::Data5) << error << unreadable;
        QTest::newRow("no airtmp_point") << series << broken(B::NoAirTemperature) << error << unreadable;
        QTest::newRow("first_timestamp not a number") << series << broken(B::TimestampText) << error << unreadable;
        QTest::newRow("interval 0") << series << broken(B::Interval0) << error << unreadable;
        QTest::newRow("every value a no-value marker") << series << broken(B::AllMarkers) << error << unreadable;
        QTest::newRow("numbers as text") << series << broken(B::NumbersAsText) << error << unreadable;
        // Series of different lengths are read over their common length: a million air
        // temperatures beside 60 of everything else are 60 steps.
        QTest::newRow("series of different lengths")
            << series << broken(B::Ragged) << ForecastController::Shown << QString();
        QTest::newRow("a million steps in one series")
            << series << broken(B::MillionSteps) << ForecastController::Shown << QString();
    }
    void modelFaults()
    {
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(Content, content);
        QFETCH(QString, line);

        m_source = Forecast::Source::Model;
        for (const bool chartBefore : {false, true}) {
            m_server.clearFaults();
            if (!chartBefore)
                m_server.setFault(path, fault);
            LogCapture log;
            QVERIFY(startRun());
            if (chartBefore) {
                QCOMPARE(m_forecast->status(), ForecastController::Shown);
                m_server.setFault(path, fault);
                log.clear();
                QVERIFY(reload());
            }
            // A chart on screen stays when its reload fails, the failure as its badge.
            const bool failed = content == ForecastController::Failed;
            QCOMPARE(m_forecast->status(), chartBefore && failed ? ForecastController::Shown : content);
            QCOMPARE(m_forecast->loadFailed(), chartBefore && failed);
            QStringList failures;
            for (const QString &message : log.messages()) {
                if (message.startsWith(QLatin1String("<!> ")))
                    failures << message;
            }
            if (line.isEmpty()) {
                QCOMPARE(failures, QStringList());
            } else {
                QCOMPARE(failures.size(), 1);
                QVERIFY2(failures.first().startsWith(line), qPrintable(failures.first()));
                QVERIFY(!m_forecast->failureText().isEmpty());
            }
            QCOMPARE(readFile(prefsPath()), kStoredPrefs);

            m_server.clearFaults();
            QVERIFY(reload());
            QCOMPARE(m_forecast->status(), ForecastController::Shown);
            QVERIFY(m_forecast->chart().isValid());
        }
    }

    // The five- and ten-day models against the faults their own shapes bring: an answer cut off,
    // a series null, a newest run not finished or failing (the run before it, with its log line),
    // a busy service on the series request. Each ends as the rules say with its one line, the
    // preferences untouched; with the service well again a reload shows the chart, unless the
    // service asked to wait: then the reload asks nothing.
    void longForecastFaults_data()
    {
        QTest::addColumn<Forecast::WeatherModel>("model");
        QTest::addColumn<Fault>("fault"); // on the model's series request
        QTest::addColumn<Newest>("newest");
        QTest::addColumn<Content>("content");
        // The starts of the "<!> " and "-> Falling back" lines, in order; %1 is the run before the
        // newest.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("seriesRequests");
        QTest::addColumn<bool>("waits"); // the service asked to wait: the reload asks nothing

        using M = Forecast::WeatherModel;
        const Content error = ForecastController::Failed, shown = ForecastController::Shown;
        const auto broken = [](ModelAnswer::Broken b) {
            Fault f;
            f.answer = b;
            return f;
        };
        const auto busy = [](int status, int seconds) {
            Fault f;
            f.status = status;
            f.retryAfterSeconds = seconds;
            return f;
        };
        const QString fallback = QStringLiteral("-> Falling back to run %1: ");
        const QString notJson = QStringLiteral("the model answer is not JSON");
        const QString wait = QStringLiteral("<!> The model service asks to wait until ");
        for (const M model : {M::Um4_120, M::Gfs}) {
            const char *days = model == M::Gfs ? "10 days" : "5 days";
            const QString steps =
                model == M::Gfs ? QStringLiteral("(40 of 80 steps)") : QStringLiteral("(60 of 120 steps)");
            // A cut-off answer of the newest run gives way to the run before, which is cut off too.
            QTest::addRow("%s, answer cut off", days)
                << model << broken(ModelAnswer::Broken::Truncated) << Newest::Normal << error
                << QStringList{fallback + notJson, QStringLiteral("<!> Cannot read the model's answer: ") + notJson}
                << 2 << false;
            QTest::addRow("%s, gusts null", days) << model << broken(ModelAnswer::Broken::NullSeries) << Newest::Normal
                                                  << shown << QStringList() << 1 << false;
            QTest::addRow("%s, newest run incomplete", days)
                << model << Fault() << Newest::Incomplete << shown
                << QStringList{fallback + QStringLiteral("the run is incomplete ") + steps} << 2 << false;
            QTest::addRow("%s, newest run failing", days)
                << model << Fault() << Newest::Failing << shown << QStringList{fallback + QStringLiteral("status 500")}
                << 2 << false;
            // A busy service is not asked for another run.
            QTest::addRow("%s, 429 with Retry-After", days)
                << model << busy(429, 600) << Newest::Normal << error
                << QStringList{QStringLiteral("<!> The model service answered with status 429: "), wait} << 1 << true;
            QTest::addRow("%s, 503 with Retry-After", days)
                << model << busy(503, 120) << Newest::Normal << error
                << QStringList{QStringLiteral("<!> The model service answered with status 503: "), wait} << 1 << true;
        }
    }
    void longForecastFaults()
    {
        QFETCH(Forecast::WeatherModel, model);
        QFETCH(Fault, fault);
        QFETCH(Newest, newest);
        QFETCH(Content, content);
        QFETCH(QStringList, lines);
        QFETCH(int, seriesRequests);
        QFETCH(bool, waits);

        const ModelAnswer::Model served =
            model == Forecast::WeatherModel::Gfs ? ModelAnswer::Model::Gfs : ModelAnswer::Model::Um4_120;
        const QString series = ModelAnswer::seriesPath(served);
        const QByteArray prefs = kStoredPrefs + "model=" + ModelAnswer::modelName(served).toLatin1() + '\n';
        QVERIFY(writeFile(prefsPath(), prefs));
        m_source = Forecast::Source::Model;
        // A fault's status replaces the answer's own: the newest run's trouble comes without one.
        if (newest == Newest::Normal)
            m_server.setFault(series, fault);
        m_server.setNewestRun(newest);
        const auto normal = qScopeGuard([this] { m_server.setNewestRun(Newest::Normal); });
        LogCapture log;
        QVERIFY(startRun());
        QCOMPARE(m_state->weatherModel(), model);
        QCOMPARE(m_server.requestCount(ModelAnswer::seriesPath()), 0);
        QCOMPARE(m_server.requestCount(series), seriesRequests);
        QCOMPARE(m_forecast->status(), content);

        // The run before the newest of this model's list.
        QList<qint64> runs = ModelAnswer::runsOf(served, m_server.newestRun());
        std::sort(runs.begin(), runs.end(), std::greater<>());
        const QString previous = runStamp(QDateTime::fromSecsSinceEpoch(runs.at(1), Qt::UTC));
        QStringList seen;
        for (const QString &message : log.messages()) {
            if (message.startsWith(QLatin1String("<!> ")) || message.startsWith(QLatin1String("-> Falling back")))
                seen << message;
        }
        QCOMPARE(seen.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            const QString expected =
                lines.at(i).contains(QLatin1String("%1")) ? lines.at(i).arg(previous) : lines.at(i);
            QVERIFY2(seen.at(i).startsWith(expected), qPrintable(seen.at(i)));
        }
        if (content == ForecastController::Failed)
            QVERIFY(!m_forecast->failureText().isEmpty());
        else if (newest != Newest::Normal)
            QCOMPARE(m_state->forecastDate(), previous);
        if (fault.answer == ModelAnswer::Broken::NullSeries) {
            // The chart and its key go without the gusts, and keep the mean wind.
            QList<MeteogramMark> marks;
            for (const MeteogramKeyEntry &entry : m_forecast->chart().keyLayout(QRectF(0, 0, 240, 720)).entries) {
                if (entry.mark)
                    marks << entry.mark->mark;
            }
            QVERIFY(!marks.contains(MeteogramMark::WindGust));
            QVERIFY(marks.contains(MeteogramMark::WindSpeed));
        }
        QCOMPARE(readFile(prefsPath()), prefs);

        m_server.clearFaults();
        m_server.setNewestRun(Newest::Normal);
        m_server.resetCounts();
        QVERIFY(reload());
        if (waits) {
            QCOMPARE(m_forecast->status(), ForecastController::Failed);
            QCOMPARE(m_server.requestCount(series) + m_server.requestCount(ModelAnswer::availablePath()), 0);
            QVERIFY(m_forecast->failureText().startsWith(QStringLiteral("Сервис прогноза просит подождать до ")));
        } else {
            QCOMPARE(m_forecast->status(), ForecastController::Shown);
            QVERIFY(m_forecast->chart().isValid());
            QCOMPARE(
                m_state->forecastDate(),
                runStamp(QDateTime::fromSecsSinceEpoch(ModelAnswer::newestOf(served, m_server.newestRun()), Qt::UTC)));
        }
    }

    // Neither source's model answers ever reach the map page: the model source asks only the API.
    void modelSourceAsksOnlyTheApi()
    {
        m_source = Forecast::Source::Model;
        QVERIFY(startRun());
        QCOMPARE(m_forecast->status(), ForecastController::Shown);
        QCOMPARE(m_server.requestCount(ModelAnswer::availablePath()), 1);
        QCOMPARE(m_server.requestCount(ModelAnswer::seriesPath()), 1);
        QCOMPARE(m_server.requestCount(StandinServer::pagePath()), 0);
        QCOMPARE(m_server.requestCount(StandinServer::picturePath()), 0);
        QCOMPARE(m_state->forecastDate(), runStamp(QDateTime::fromSecsSinceEpoch(m_server.newestRun(), Qt::UTC)));
        QVERIFY(!m_home->showAdsButton());
    }

    // A server that takes the request and never answers, or answers a byte now and then: the
    // transfer time-out, or the request's deadline (at a twentieth here), ends the load with the
    // error mark and one "<!> " line; a reload with the server answering again shows the picture.
    void hungServer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Forecast::Source>("source");
        QTest::addColumn<bool>("drip");
        const QString page = StandinServer::pagePath(), picture = StandinServer::picturePath();
        const QString runs = ModelAnswer::availablePath(), series = ModelAnswer::seriesPath();
        const Forecast::Source pictures = Forecast::Source::Picture, model = Forecast::Source::Model;
        QTest::newRow("map page hangs") << page << pictures << false;
        QTest::newRow("picture hangs") << picture << pictures << false;
        QTest::newRow("run list hangs") << runs << model << false;
        QTest::newRow("series hang") << series << model << false;
        QTest::newRow("map page drips") << page << pictures << true;
        QTest::newRow("picture drips") << picture << pictures << true;
        QTest::newRow("run list drips") << runs << model << true;
        QTest::newRow("series drip") << series << model << true;
    }
    void hungServer()
    {
        QFETCH(QString, path);
        QFETCH(Forecast::Source, source);
        QFETCH(bool, drip);
        m_source = source;
        QVERIFY(startRun());
        QCOMPARE(m_forecast->status(), ForecastController::Shown);

        Fault fault = flagFault(&Fault::hang);
        if (drip) {
            fault = Fault();
            fault.dripMs = 100;
            setRequestDeadlineScale(0.05);
        } else {
            networkAccess().setTransferTimeout(400);
        }
        m_server.setFault(path, fault);
        LogCapture log;
        QVERIFY(reload());
        // The chart stays with the failure as its badge; the picture gives way to the error mark.
        const bool keeps = source == Forecast::Source::Model;
        const ForecastController::Status failed = keeps ? ForecastController::Shown : ForecastController::Failed;
        QCOMPARE(m_forecast->status(), failed);
        QCOMPARE(m_forecast->loadFailed(), keeps);
        QCOMPARE(m_forecast->failureText(), QStringLiteral("Сервис не успел ответить"));
        QCOMPARE(m_server.requestCount(path), 2);
        const QStringList failures = log.messages().filter(QRegularExpression(QStringLiteral("^<!> ")));
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().startsWith(QStringLiteral("<!> Error during HTTP request: ")),
                 qPrintable(failures.first()));

        m_server.clearFaults();
        networkAccess().setTransferTimeout(QNetworkRequest::DefaultTransferTimeoutConstant);
        setRequestDeadlineScale(1);
        // The reload's view keeps the error mark (or the badge) until its load ends, then shows
        // the forecast.
        QVERIFY(build([this, failed] {
            m_home->reload();
            QCoreApplication::processEvents();
            QCOMPARE(m_forecast->status(), failed);
        }));
        QCOMPARE(m_forecast->status(), ForecastController::Shown);
        QCOMPARE(readFile(prefsPath()), kStoredPrefs);
    }

    // A configuration host that sends its document a byte now and then does not hold the picture
    // back for longer than the fetch's deadline (20 s, at a twentieth here): the fetch gives up,
    // counts as failed, and the picture that came in meanwhile shows.
    void configurationPastItsDeadlineReleasesThePicture()
    {
        Fault drip;
        drip.dripMs = 100;
        drip.body = QByteArray(4096, ' ');
        m_server.setFault(m_server.configPath(), drip);
        setRequestDeadlineScale(0.05);
        LogCapture log;
        startApp();
        QTRY_VERIFY(m_state->prefsLoaded() && m_state->packageInfoLoaded());
        QVERIFY(build([this] { m_home->setScreenSize(540, 800); }));
        QCOMPARE(m_forecast->currentLoad()->status(), ForecastLoad::Done);
        QTRY_COMPARE_WITH_TIMEOUT(m_forecast->status(), ForecastController::Shown, 10000);
        QCOMPARE(*m_state->remoteConfig(), QJsonObject());
        QVERIFY(log.messages().contains(
            QStringLiteral("<!> Cannot load the configuration document: No complete answer within 1 s")));
        QCOMPARE(m_server.requestCount(StandinServer::pagePath()), 1);
    }

    // Configuration documents that are bad in one way or another: the run goes on, the picture
    // shows (a document that is not an object counts as the empty one), and only an http(s)
    // template is ever taken.
    void configurationFaults_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("takenTemplate"); // empty: the default template stays
        QTest::addColumn<QString>("logLine"); // a line the chain writes on its way

        const QString notTaken =
            QStringLiteral("-> WARNING: The new picture address is not an http(s) address; it is not taken: ");
        const QString notObject =
            QStringLiteral("-> WARNING: The configuration document is not a JSON object; it is ignored");
        QTest::newRow("a JSON array") << QByteArray("[1,2,3]") << 200 << QString() << notObject;
        QTest::newRow("a JSON text") << QByteArray("\"url\"") << 200 << QString() << notObject;
        QTest::newRow("an HTML error page")
            << QByteArray("<html><body>502</body></html>") << 200 << QString() << notObject;
        QTest::newRow("an empty body") << QByteArray() << 200 << QString() << notObject;
        QTest::newRow("status 500") << QByteArray("{\"update_url\":\"true\",\"url\":\"http://127.0.0.1:1/x\"}") << 500
                                    << QString()
                                    << QStringLiteral(
                                           "-> WARNING: Information about updates is currently unavailable ...");
        QTest::newRow("url with a file: scheme")
            << QByteArray("{\"update_url\":\"true\",\"url\":\"file:///etc/passwd?%fdate%\",\"build\":\"12\"}") << 200
            << QString() << notTaken + "file:///etc/passwd?%fdate%";
        QTest::newRow("url with a qrc: scheme")
            << QByteArray(
                   "{\"update_url\":\"true\",\"url\":\"qrc:/qt/qml/Meteogram/assets/cities.json\",\"build\":\"12\"}")
            << 200 << QString() << notTaken + "qrc:/qt/qml/Meteogram/assets/cities.json";
        // A template that could forge a log line is refused, its control character escaped.
        QTest::newRow("url with a line break")
            << QByteArray("{\"update_url\":\"true\",\"url\":\"http://127.0.0.1:1/p?%row%\\n"
                          "[2026-01-01 00:00:00.000] -> New URL: http://127.0.0.1:1/forged\",\"build\":\"12\"}")
            << 200 << QString()
            << QStringLiteral("-> WARNING: The new picture address is not a valid address; it is not taken: "
                              "http://127.0.0.1:1/p?%row%\\n[2026-01-01 00:00:00.000] -> New URL: "
                              "http://127.0.0.1:1/forged");
        // The control row: an http template on the stand-in is taken, and the next load uses it.
        QTest::newRow("url on the service is taken")
            << QByteArray("{\"update_url\":\"true\",\"url\":\"BASE/um/metco/mgram_pict.php?ntype=%ntype%&fdate=%fdate%"
                          "&row=%row%&col=%col%&lang=%lang%&dummy=%dummy%&via=config\",\"build\":\"12\"}")
            << 200 << QStringLiteral("via=config") << QString();
    }
    void configurationFaults()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, takenTemplate);
        QFETCH(QString, logLine);

        m_server.setConfigBody(QByteArray(body).replace("BASE", m_server.baseUrl().toUtf8()));
        if (status != 200)
            m_server.setFault(m_server.configPath(), statusFault(status));
        const QString defaultTemplate = AppState::defaultImageUrlTemplate(m_server.baseUrl());
        LogCapture log;
        startApp();
        // The whole chain has run: the template is taken, or the line of its way is written.
        if (takenTemplate.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(log.messages().contains(logLine), 10000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(m_state->imageUrlTemplate().endsWith(takenTemplate), 10000);
        QVERIFY(m_state->hasRemoteConfig());
        if (!body.startsWith('{') || status != 200)
            QCOMPARE(*m_state->remoteConfig(), QJsonObject());
        if (takenTemplate.isEmpty())
            QCOMPARE(m_state->imageUrlTemplate(), defaultTemplate);
        for (const QString &line : log.lines()) // as written: one line each
            QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line));
        QCOMPARE(log.messages().filter(QRegularExpression(QStringLiteral("^-> New URL: "))).size(),
                 takenTemplate.isEmpty() ? 0 : 1);

        QTRY_VERIFY_WITH_TIMEOUT(m_state->prefsLoaded() && m_state->packageInfoLoaded(), 10000);
        QVERIFY(build([this] { m_home->setScreenSize(540, 800); }));
        QCOMPARE(m_forecast->status(), ForecastController::Shown);
        QCOMPARE(m_server.requestCount(StandinServer::picturePath()), 1);
        const QUrlQuery query = m_server.lastQuery(StandinServer::picturePath());
        QCOMPARE(query.hasQueryItem(QStringLiteral("via")), !takenTemplate.isEmpty());
        QCOMPARE(query.queryItemValue(QStringLiteral("row")), QStringLiteral("350"));
        QCOMPARE(readFile(prefsPath()), kStoredPrefs);
    }

    // Preference files written by something else: the load still sets prefsLoaded, the forecast
    // shows, the entries that can be read are taken, and the file is not rewritten.
    void damagedPreferences_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("cityId");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("hideAds");
        QTest::addColumn<QList<int>>("favorites");

        QTest::newRow("every entry of the wrong type") << QByteArray(
            "[General]\nid=three\ncity=a, b\nrow=1, 2\ncol=x, y\nadv=maybe\nfavorites=\"{\\\"a\\\":1}\"\n")
                                                       << 1 << QStringLiteral("339") << false << QList<int>{};
        QTest::newRow("one bad entry among good ones")
            << QByteArray("[General]\nid=3\nrow=350\ncol=260\nadv=2\nfavorites=\"[3,1,7]\"\n") << 3
            << QStringLiteral("350") << false << QList<int>{3, 1, 7};
        QTest::newRow("favourites a fraction and a text")
            << QByteArray("[General]\nid=3\nrow=350\ncol=260\nfavorites=\"[1.5,\\\"2\\\"]\"\n") << 3
            << QStringLiteral("350") << false << QList<int>{};
        QTest::newRow("id beyond the integer range")
            << QByteArray("[General]\nid=99999999999999999999\nrow=350\ncol=260\n") << 1 << QStringLiteral("350")
            << false << QList<int>{};
        QTest::newRow("unparsable: unclosed section")
            << QByteArray("[General\nid=5\nadv=true\n") << 1 << QStringLiteral("339") << false << QList<int>{};
        QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe[\x01=\x02\n\xc3(\x00", 11) << 1
                                        << QStringLiteral("339") << false << QList<int>{};
        QTest::newRow("a variant of another type") << QByteArray(
            "[General]\nid=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x5QSize\\0\\0\\0\\0\\x1\\0\\0\\0\\x2)\nrow=350\n")
                                                   << 1 << QStringLiteral("350") << false << QList<int>{};
    }
    void damagedPreferences()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, cityId);
        QFETCH(QString, row);
        QFETCH(bool, hideAds);
        QFETCH(QList<int>, favorites);

        QVERIFY(writeFile(prefsPath(), file));
        QVERIFY(startRun());
        QVERIFY(m_state->prefsLoaded());
        QCOMPARE(m_state->cityId(), cityId);
        QCOMPARE(m_state->cityRow(), row);
        QCOMPARE(m_state->hideAds(), hideAds);
        QCOMPARE(m_state->favorites(), favorites);
        QCOMPARE(m_forecast->status(), ForecastController::Shown);
        QCOMPARE(m_server.lastQuery(StandinServer::picturePath()).queryItemValue("row"), row);
        QCOMPARE(readFile(prefsPath()), file);
    }

    // A corrupt catalogue: the handler reports and stops, the catalogue keeps its earlier value
    // (absent), the id keeps what the walk had set, and the screen goes on loading forecasts.
    void corruptCatalogue_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("storedId"); // cityId when the catalogue arrives
        QTest::addColumn<bool>("taken"); // cityCatalogue set
        QTest::addColumn<int>("cityId"); // after the handler

        QTest::newRow("not JSON") << QByteArray("{\"cities\": [") << 3 << false << 3;
        QTest::newRow("truncated UTF-8") << QByteArray("{\"cities\":[{\"name\":\"\xd0") << 0 << false << 0;
        QTest::newRow("an array") << QByteArray("[{\"id\":1}]") << 0 << false << 0;
        QTest::newRow("empty") << QByteArray() << 0 << false << 0;
        QTest::newRow("no cities list") << QByteArray("{\"towns\":[]}") << 0 << true << 0;
        QTest::newRow("cities not a list") << QByteArray("{\"cities\":{\"id\":5}}") << 0 << true << 0;
        QTest::newRow("record not an object, after a match") << QByteArray(
            "{\"cities\":[{\"id\":5,\"row\":\"350\",\"col\":\"260\"},7,{\"id\":6,\"row\":\"350\",\"col\":\"260\"}]}")
                                                             << 0 << true << 5;
        QTest::newRow("matching id a text")
            << QByteArray("{\"cities\":[{\"id\":\"5\",\"row\":\"350\",\"col\":\"260\"}]}") << 0 << true << 0;
        QTest::newRow("matching id a fraction")
            << QByteArray("{\"cities\":[{\"id\":5.5,\"row\":\"350\",\"col\":\"260\"}]}") << 0 << true << 0;
        QTest::newRow("matching id beyond the integer range")
            << QByteArray("{\"cities\":[{\"id\":1e30,\"row\":\"350\",\"col\":\"260\"}]}") << 0 << true << 0;
    }
    void corruptCatalogue()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, storedId);
        QFETCH(bool, taken);
        QFETCH(int, cityId);

        QByteArray prefs = kStoredPrefs;
        prefs.replace("id=3", "id=" + QByteArray::number(storedId));
        QVERIFY(writeFile(prefsPath(), prefs));
        const QString catalogue = m_configRoot->filePath(QStringLiteral("cities.json"));
        QVERIFY(writeFile(catalogue, text));

        LogCapture log;
        QVERIFY(startRun(catalogue));
        QCOMPARE(m_state->hasCatalogue(), taken);
        QCOMPARE(m_state->cityId(), cityId);
        bool reported = false;
        for (const QString &line : log.messages())
            reported = reported || line.startsWith(QStringLiteral("ERROR: "));
        QVERIFY(reported);

        QCOMPARE(m_forecast->status(), ForecastController::Shown);
        QVERIFY(reload());
        QCOMPARE(m_forecast->status(), ForecastController::Shown);
        QCOMPARE(readFile(prefsPath()), prefs);
    }

    // Saves into a configuration directory that cannot be written: the save fails with one line, the
    // state keeps the change for the rest of the run, the forecast goes on, and a stored file
    // stays as it was.
    void unwritableConfigurationDirectory_data()
    {
        QTest::addColumn<bool>("readOnly"); // true: a read-only directory; false: a file in its place
        QTest::newRow("read-only directory") << true;
        QTest::newRow("a file where the directory should be") << false;
    }
    void unwritableConfigurationDirectory()
    {
        QFETCH(bool, readOnly);
        const QString dir = QFileInfo(prefsPath()).absolutePath();
        QByteArray stored;
        if (readOnly) {
            QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            QFile probe(dir + QStringLiteral("/probe"));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QSKIP("this user writes into read-only directories (root); the next row covers the failure");
            }
            stored = kStoredPrefs;
        } else {
            QVERIFY(QDir(dir).removeRecursively());
            QVERIFY(writeFile(dir, QByteArrayLiteral("not a directory")));
        }

        QVERIFY(startRun());
        QCOMPARE(m_forecast->status(), ForecastController::Shown);
        const bool wasFavorite = m_home->isFavorite();
        LogCapture log;
        QVERIFY(build([this] { m_home->toggleFavorite(); }));
        QCOMPARE(m_home->isFavorite(), !wasFavorite);
        // The failed save says so, and never claims it saved.
        QTRY_VERIFY_WITH_TIMEOUT(
            !log.messages().filter(QStringLiteral("<!> The preferences cannot be saved to ")).isEmpty(), 5000);
        QCOMPARE(log.messages().filter(QStringLiteral("_savePreferences(): ")), QStringList());
        QCOMPARE(m_forecast->status(), ForecastController::Shown);

        QVERIFY(build([this] { m_home->removeAds(); }));
        QVERIFY(m_state->hideAds());
        QCOMPARE(m_forecast->status(), ForecastController::Shown);
        QCOMPARE(m_state->imageHeight(), 660); // the height before the crop
        if (readOnly)
            QCOMPARE(readFile(prefsPath()), stored);
        else
            QCOMPARE(readFile(dir), QByteArrayLiteral("not a directory"));
    }

    // A damaged or unwritable forecast cache at start: the run goes on to the fresh forecast, every
    // file the cache deletes is named in one "-> WARNING: " line, a file it cannot use is never
    // kept to be read again, and the stored preferences stay as they were.
    void damagedCache_data()
    {
        QTest::addColumn<CacheDamage>("damage");
        QTest::addColumn<Forecast::Source>("source");
        QTest::addColumn<QString>("warning"); // the start of the one expected warning; empty: none
        QTest::addColumn<bool>("cachedShown"); // the current city's entry showed at start

        const Forecast::Source picture = Forecast::Source::Picture, model = Forecast::Source::Model;
        const QString deletedPicture = QStringLiteral("-> WARNING: Forecast cache: 3.picture.fc is deleted: ");
        const QString deletedModel = QStringLiteral("-> WARNING: Forecast cache: 3.model.fc is deleted: ");
        const QString unwritable = QStringLiteral("-> WARNING: Forecast cache: cannot write to ");
        QTest::newRow("truncated file") << CacheDamage::TruncatedFile << picture << deletedPicture << false;
        QTest::newRow("a PNG in place of the file") << CacheDamage::PngInPlace << model << deletedModel << false;
        QTest::newRow("random bytes") << CacheDamage::RandomBytes << picture << deletedPicture << false;
        QTest::newRow("model entry holding a PNG") << CacheDamage::PngAsModel << model << deletedModel << false;
        QTest::newRow("picture entry holding JSON") << CacheDamage::JsonAsPicture << picture << deletedPicture << false;
        // Cached pictures are read as the service serves them: PNG only.
        QTest::newRow("picture entry holding a BMP") << CacheDamage::BmpAsPicture << picture << deletedPicture << false;
        QTest::newRow("entry of a city not in the catalogue")
            << CacheDamage::UnknownCity << picture << QString() << false;
        QTest::newRow("fetched in the future") << CacheDamage::FetchedInTheFuture << model << QString() << true;
        QTest::newRow("read-only directory") << CacheDamage::ReadOnlyDirectory << picture << unwritable << true;
        QTest::newRow("a file in place of a parent folder")
            << CacheDamage::ParentIsAFile << model << unwritable << false;
        QTest::newRow("an empty directory in place of the file")
            << CacheDamage::EmptyDirectory << picture
            << QStringLiteral("-> WARNING: Forecast cache: 3.picture.fc is deleted: a directory") << false;
        QTest::newRow("a directory with a file in place of the file")
            << CacheDamage::FullDirectory << model
            << QStringLiteral("-> WARNING: Forecast cache: 3.model.fc is a directory and cannot be deleted (") << false;
    }
    void damagedCache()
    {
        QFETCH(CacheDamage, damage);
        QFETCH(Forecast::Source, source);
        QFETCH(QString, warning);
        QFETCH(bool, cachedShown);

        const QString root = m_configRoot->filePath(QStringLiteral("cache"));
        QString directory = root + QStringLiteral("/forecasts");
        const Forecast::Source kind =
            source == Forecast::Source::Model ? Forecast::Source::Model : Forecast::Source::Picture;
        QImage image(540, 660, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QByteArray png = ImageEx::encodePng(image);
        ForecastCache::Entry entry;
        entry.cityId = 3;
        entry.row = QStringLiteral("350");
        entry.col = QStringLiteral("260");
        entry.source = kind;
        entry.payload =
            kind == Forecast::Source::Model ? ModelAnswer::seriesAnswer(53.7, 23.8, m_server.newestRun()) : png;
        entry.fetched = QDateTime::currentDateTimeUtc().addSecs(-2 * 3600);
        entry.run = runStamp(QDateTime::fromSecsSinceEpoch(m_server.newestRun(), Qt::UTC));
        const QString path = ForecastCache(directory).filePath(3, kind);
        QByteArray untouched; // a file that must stay as it is
        QString untouchedPath;

        const auto restore = qScopeGuard([directory] {
            QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        switch (damage) {
        case CacheDamage::TruncatedFile:
            QVERIFY(ForecastCache(directory).store(entry));
            QVERIFY(QFile::resize(path, QFileInfo(path).size() / 2));
            break;
        case CacheDamage::PngInPlace:
            QVERIFY(writeFile(path, png));
            break;
        case CacheDamage::RandomBytes: {
            QByteArray noise;
            for (int i = 0; i < 20000; ++i)
                noise.append(char((i * 7919 + 13) % 251));
            QVERIFY(writeFile(path, noise));
            break;
        }
        case CacheDamage::PngAsModel:
            entry.payload = png;
            QVERIFY(ForecastCache(directory).store(entry));
            break;
        case CacheDamage::JsonAsPicture:
            entry.payload = QByteArrayLiteral("{\"data\":{\"airtmp_point\":{}}}");
            QVERIFY(ForecastCache(directory).store(entry));
            break;
        case CacheDamage::BmpAsPicture: {
            QBuffer bmp;
            bmp.open(QIODevice::WriteOnly);
            QVERIFY(QImageWriter(&bmp, "bmp").write(image));
            entry.payload = bmp.data();
            QVERIFY(ForecastCache(directory).store(entry));
            break;
        }
        case CacheDamage::UnknownCity:
            entry.cityId = 9999;
            QVERIFY(ForecastCache(directory).store(entry));
            untouchedPath = ForecastCache(directory).filePath(9999, kind);
            untouched = readFile(untouchedPath);
            break;
        case CacheDamage::FetchedInTheFuture:
            entry.fetched = QDateTime::currentDateTimeUtc().addSecs(5 * 3600);
            QVERIFY(ForecastCache(directory).store(entry));
            break;
        case CacheDamage::ReadOnlyDirectory: {
            QVERIFY(ForecastCache(directory).store(entry));
            QVERIFY(QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            if (geteuid() == 0)
                QSKIP("Running as root: the permissions of a directory cannot make a write fail");
            untouchedPath = path;
            untouched = readFile(path);
            break;
        }
        case CacheDamage::ParentIsAFile:
            QVERIFY(writeFile(root, QByteArrayLiteral("not a folder")));
            break;
        case CacheDamage::EmptyDirectory:
            QVERIFY(QDir().mkpath(path));
            break;
        case CacheDamage::FullDirectory:
            QVERIFY(writeFile(path + QStringLiteral("/inside"), QByteArrayLiteral("x")));
            untouchedPath = path + QStringLiteral("/inside");
            untouched = "x";
            break;
        }

        m_source = source;
        m_cacheDirectory = directory;
        LogCapture log;
        QVERIFY(startRun());
        QCOMPARE(m_forecast->status(), ForecastController::Shown);
        QVERIFY(!m_forecast->fromCache());
        QCOMPARE(log.messages().filter(QStringLiteral("-> Cached forecast: ")).size(), cachedShown ? 1 : 0);
        QCoreApplication::processEvents(); // the store after the show

        const QStringList warnings = log.messages().filter(QRegularExpression(QStringLiteral("^-> WARNING: ")));
        if (warning.isEmpty()) {
            QCOMPARE(warnings, QStringList());
        } else {
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warnings.first().startsWith(warning), qPrintable(warnings.first()));
        }
        if (!untouchedPath.isEmpty())
            QCOMPARE(readFile(untouchedPath), untouched);
        // What the cache holds now for the city is the fresh forecast (when it can be written),
        // never the damaged file.
        const std::optional<ForecastCache::Entry> now =
            ForecastCache(directory).load(3, QStringLiteral("350"), QStringLiteral("260"), kind);
        if (damage == CacheDamage::ParentIsAFile || damage == CacheDamage::ReadOnlyDirectory
            || damage == CacheDamage::FullDirectory) {
            QCOMPARE(now.has_value(), damage == CacheDamage::ReadOnlyDirectory);
        } else {
            QVERIFY(now.has_value());
            QVERIFY(now->fetched <= QDateTime::currentDateTimeUtc());
            QVERIFY(now->fetched > QDateTime::currentDateTimeUtc().addSecs(-600));
        }

        // A reload goes on as usual, and the preferences were never touched.
        QVERIFY(reload());
        QCOMPARE(m_forecast->status(), ForecastController::Shown);
        QCOMPARE(readFile(prefsPath()), kStoredPrefs);
    }
};

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
