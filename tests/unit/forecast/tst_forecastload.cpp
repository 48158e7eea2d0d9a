// The forecast load end to end against the local stand-in service: the two requests, the state it
// writes, the log lines, the kept picture and every failure path.
#include "app/appstate.h"
#include "app/catalogue.h"
#include "app/network.h"
#include "app/remoteconfig.h"
#include "app/rotatedgrid.h"
#include "app/settings.h"
#include "forecast/forecastcache.h"
#include "forecast/forecastcontroller.h"
#include "forecast/forecastimageprovider.h"
#include "forecast/forecastload.h"
#include "forecast/imageex.h"
#include "forecast/picturesource.h"
#include "forecast/runstamp.h"
#include "logcapture.h"
#include "meteogrampainter.h"
#include "modelanswer.h"
#include "standinserver.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

// Which request of a load is faulted.
enum class Request { Config, Page, Picture, RunList, Series };
// Registers Request with the meta-type system, so the data tables can hold it as a column through
// QTest::addColumn<Request> and the tests can read it back with QFETCH.
Q_DECLARE_METATYPE(Request)

namespace {

// The run that StandinServer is told to publish in initTestCase. kRunStamp is the run stamp the
// tests expect a load to write for it: year, month, day and hour, run together as digits.
const QDateTime kRun(QDate(2024, 3, 5), QTime(6, 0), Qt::UTC);
const QString kRunStamp = QStringLiteral("2024030506");

// Converts the picture to RGB32 before comparing, so that QCOMPARE against servedPicture judges
// pixels and does not fail only because the two images are stored in different formats.
QImage shownPicture(const ForecastLoad &load)
{
    return load.picture().convertToFormat(QImage::Format_RGB32);
}

// The picture the load is expected to show, drawn by MeteogramPainter from the same width, row,
// col and fdate that the picture request carries. It is converted to the same format as
// shownPicture.
QImage servedPicture(int width, const QString &row, const QString &col, const QString &fdate)
{
    return MeteogramPainter::draw(width, row, col, fdate).convertToFormat(QImage::Format_RGB32);
}

// Puts the opening script tag at the very first byte of a page body. The "blank line first" and
// "byte-order mark first" rows show that anything before the tag leaves the stamp empty.
QByteArray withPrefix(const QByteArray &rest)
{
    return QByteArrayLiteral("<script language='javascript'>\n") + rest;
}

// Bytes grown to `size` with trailing blanks (which neither the page, the PNG nor JSON read).
QByteArray paddedTo(QByteArray bytes, qint64 size)
{
    // Appends enough spaces to reach `size`. For example, a 900-byte page padded to kMaxPageBytes
    // comes out exactly at the cap, which is the boundary answerOfExactlyItsCap needs.
    bytes.append(size - bytes.size(), ' ');
    return bytes;
}

// What may pass the cap of an endless answer before the load stops it: the client's read buffer
// and what the loopback socket buffers hold (Debian lets a receive buffer grow to 32 MB), well
// under the gigabytes a read without a bound takes.
constexpr qint64 kEndlessSlack = 64 * 1024 * 1024;

// Keeps only the messages marked "<!> ", which are the failure lines, and drops the "-> " progress
// lines. Tests use it to check that a failure is reported exactly once, with its exact text,
// whatever progress was logged around it.
QStringList failureLines(const QStringList &messages)
{
    QStringList lines;
    for (const QString &message : messages)
        if (message.startsWith(QLatin1String("<!> ")))
            lines << message;
    return lines;
}

} // namespace

// The server lives for the whole run, while init and cleanup rebuild the application state, the
// picture and the owner of the loads for each test. A fault or changed setting left by one test
// therefore reaches the next only through the server, and init clears those faults.
class TestForecastLoad : public QObject
{
    Q_OBJECT

private:
    // One listening server shared by every test. A fault set on a path changes how that path
    // answers until clearFaults is called, and its request counts and last queries back up the
    // assertions.
    StandinServer m_server;
    // Owned through unique_ptr so that cleanup can destroy these in a chosen order. m_owner
    // parents every load that start and startModel create, so resetting it destroys those loads.
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<ImageEx> m_picture;
    std::unique_ptr<QObject> m_owner;

    QString base() const { return m_server.baseUrl(); }
    // The page address a load should log. The default row and col match what init stores in the
    // state, so tests that keep those values can compare the log lines exactly.
    QString pageAddress(const QString &row = QStringLiteral("339"), const QString &col = QStringLiteral("241")) const
    {
        return base() + QStringLiteral("/um/php/meteorogram_map_um.php?ntype=0u&row=%1&col=%2&lang=en").arg(row, col);
    }
    // The picture address as the load logs it. fdate is the run stamp taken from the page, and
    // dummy is the state's cache buster, which the test reads back after the load.
    QString pictureAddress(const QString &fdate, const QString &dummy) const
    {
        return base()
            + QStringLiteral("/um/metco/mgram_pict.php?ntype=0u&fdate=%1&row=339&col=241&lang=en&dummy=%2")
                  .arg(fdate, dummy);
    }

    // Both starters parent the load to m_owner. start goes through the map page and then the
    // picture; startModel asks the model service for a fixed point, which is the same coordinates
    // the catalogue row in modelLoadAsksForTheCitysPoint_data gives city 1.
    ForecastLoad *start() { return getPage(*m_state, *m_picture, m_owner.get()); }
    ForecastLoad *startModel() { return getModelForecast(*m_state, ModelPoint{54.7065, 20.5110}, m_owner.get()); }

    // Starts a load (the picture source's unless told) and waits for its end; checks that it ends
    // exactly once.
    ForecastLoad *run(bool model = false)
    {
        // The spy is attached right after the load is created. This relies on a load never ending
        // inside getPage or getModelForecast, which unusableAddresses checks through the Waiting
        // status.
        ForecastLoad *load = model ? startModel() : start();
        QSignalSpy finished(load, &ForecastLoad::finished);
        // The helper warns instead of using QVERIFY, because QVERIFY returns from the function and
        // a bare return does not compile in a function that returns ForecastLoad*. A missed end
        // still fails later on the status check.
        if (!QTest::qWaitFor([&finished] { return finished.count() > 0; }, 20000))
            qWarning("the load did not end");
        // Runs any queued events after the first finished(), so that a second emission already
        // waiting would be counted before the exactly-once check.
        QCoreApplication::processEvents();
        if (finished.count() != 1)
            qWarning("finished() emitted %d times", int(finished.count()));
        return load;
    }

    // Fills a Fault through the given function, then installs it on the path. The caller can shape
    // the fault in one expression instead of declaring a local.
    void setFault(const QString &path, void (*shape)(StandinServer::Fault &))
    {
        StandinServer::Fault fault;
        shape(fault);
        m_server.setFault(path, fault);
    }

private slots:
    // Runs once before all tests. It points both the service URL and the API URL at the local
    // server, so that every page, picture and model request goes there.
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        m_server.setRunStart(kRun);
        Settings settings;
        settings.serviceBaseUrl = m_server.baseUrl();
        settings.apiUrl = m_server.baseUrl();
        setAppSettings(settings);
    }

    // Each test starts with a fresh state: the picture template built from the server's base, row
    // 339 and col 241, and no kept picture. The server's faults and counts are cleared, and the
    // picture width goes back to 540, since pictureWidthIsRecorded raises it.
    void init()
    {
        m_state = std::make_unique<AppState>();
        m_state->setImageUrlTemplate(AppState::defaultImageUrlTemplate(base()));
        m_state->setCityRow(QStringLiteral("339"));
        m_state->setCityCol(QStringLiteral("241"));
        m_picture = std::make_unique<ImageEx>();
        m_owner = std::make_unique<QObject>();
        m_server.clearFaults();
        m_server.resetCounts();
        m_server.setPictureWidth(540);
    }

    // Undoes what single tests change. The transfer timeout is shortened to 300 ms by the hang
    // cases. The deadline scale is lowered by the drip cases. The settings are repointed by
    // unusableAddresses and endlessAnswerWhileBusy.
    void cleanup()
    {
        m_owner.reset(); // loads first: they refer to the state and the picture
        m_picture.reset();
        m_state.reset();
        networkAccess().setTransferTimeout(QNetworkRequest::DefaultTransferTimeoutConstant);
        setRequestDeadlineScale(1);
        Settings settings;
        settings.serviceBaseUrl = m_server.baseUrl();
        settings.apiUrl = m_server.baseUrl();
        setAppSettings(settings);
    }

    // The plain path end to end: a page request, then a picture request for the page's stamp, then
    // the size line. The times taken before and after the run bound both loadedAtMillis and the
    // cache buster.
    void loadsThePicture()
    {
        LogCapture log;
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        ForecastLoad *load = run();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(load->status(), ForecastLoad::Done);
        QVERIFY(load->failure().text.isEmpty());
        QVERIFY(!load->picture().isNull());

        QCOMPARE(m_state->forecastDate(), kRunStamp);
        QCOMPARE(m_state->imageWidth(), 540);
        QCOMPARE(m_state->imageHeight(), 660);
        QVERIFY(load->loadedAtMillis() >= before && load->loadedAtMillis() <= after);
        const QString cacheBuster = m_state->cacheBuster();
        // The cache buster is in seconds, so it is checked against the bounds in milliseconds
        // divided by 1000. For example, before = 12345678 ms gives a lower bound of 12345 s, and
        // integer division rounds down on both ends.
        QVERIFY(cacheBuster.toLongLong() >= before / 1000 && cacheBuster.toLongLong() <= after / 1000);

        // Exactly three lines, in this order. Any extra progress or failure line, or a missing
        // one, fails the comparison.
        QCOMPARE(log.messages(),
                 (QStringList{
                     QStringLiteral("-> getPage(mainpage):  ") + pageAddress(),
                     QStringLiteral("-> getImage(forecast):  ") + pictureAddress(kRunStamp, cacheBuster),
                     QStringLiteral("-> Image size: 540x660"),
                 }));
        // Checks the query the server actually received. This proves that the fdate and dummy
        // values in the log line are the ones sent, not just the ones printed.
        const QUrlQuery asked = m_server.lastQuery(StandinServer::picturePath());
        QCOMPARE(asked.queryItemValue(QStringLiteral("fdate")), kRunStamp);
        QCOMPARE(asked.queryItemValue(QStringLiteral("dummy")), cacheBuster);
        QCOMPARE(m_server.lastQuery(StandinServer::pagePath()).queryItemValue(QStringLiteral("row")),
                 QStringLiteral("339"));

        // A pixel check against an independent drawing. It catches a picture that decodes but
        // comes from the wrong row, col or stamp.
        QCOMPARE(shownPicture(*load), servedPicture(540, QStringLiteral("339"), QStringLiteral("241"), kRunStamp));
    }

    // The width recorded in the state follows the served picture, here 630, while the height stays
    // 660. The state therefore takes both from the decoded image rather than from fixed values.
    void pictureWidthIsRecorded()
    {
        m_server.setPictureWidth(630);
        ForecastLoad *load = run();
        QCOMPARE(load->status(), ForecastLoad::Done);
        QCOMPARE(m_state->imageWidth(), 630);
        QCOMPARE(m_state->imageHeight(), 660);
        QCOMPARE(shownPicture(*load).size(), QSize(630, 660));
    }

    // With hideAds set, the state still records the full 540x660 size, while the shown picture is
    // the served one without its top 120 rows. copy(0, 120, 540, 540) keeps rows 120 to 659.
    void hideAdsCutsTheStripAndRecordsTheFullSize()
    {
        m_state->setHideAds(true);
        LogCapture log;
        ForecastLoad *load = run();
        QCOMPARE(load->status(), ForecastLoad::Done);
        QCOMPARE(m_state->imageWidth(), 540);
        QCOMPARE(m_state->imageHeight(), 660);
        QCOMPARE(log.messages().last(), QStringLiteral("-> Image size: 540x660"));
        const QImage served = servedPicture(540, QStringLiteral("339"), QStringLiteral("241"), kRunStamp);
        QCOMPARE(shownPicture(*load), served.copy(0, 120, 540, 540));
    }

    // Six statuses with hideAds set, plus one row without it. The extra row shows that a kept
    // picture which was never cut is also shown unchanged.
    void pictureStatusOtherThan200ShowsTheKeptPictureCroppedOnce_data()
    {
        QTest::addColumn<bool>("hideAds");
        QTest::addColumn<int>("status");
        // Qt reports 400 and 418 as protocol errors and 407 as a proxy error: answers all the same.
        for (int status : {400, 404, 407, 418, 500, 503})
            QTest::addRow("hideAds, %d", status) << true << status;
        QTest::newRow("ads shown, 404") << false << 404;
    }
    // The first run keeps a picture. Then two reloads meet a status fault on the picture. Each
    // must show the kept picture exactly as it was first shown, so with hideAds set it is not cut
    // a second time, and the load still counts as Done.
    void pictureStatusOtherThan200ShowsTheKeptPictureCroppedOnce()
    {
        QFETCH(bool, hideAds);
        QFETCH(int, status);
        m_state->setHideAds(hideAds);
        ForecastLoad *first = run();
        QCOMPARE(first->status(), ForecastLoad::Done);
        const QImage shown = shownPicture(*first);
        QCOMPARE(shown.height(), hideAds ? 540 : 660);

        StandinServer::Fault fault;
        fault.status = status;
        m_server.setFault(StandinServer::picturePath(), fault);
        for (int reload = 0; reload < 2; ++reload) {
            // The height is set to -1 before each reload, so the check for 660 below proves the
            // size is written again from the kept picture and not just left over.
            m_state->setImageHeight(-1);
            LogCapture log;
            ForecastLoad *again = run();
            QCOMPARE(again->status(), ForecastLoad::Done);
            QCOMPARE(shownPicture(*again), shown); // not cut again

            QCOMPARE(log.messages().last(), QStringLiteral("-> Image size: 540x660"));
            QCOMPARE(failureLines(log.messages()),
                     QStringList{QStringLiteral("<!> The picture service answered with status %1: %2")
                                     .arg(status)
                                     .arg(pictureAddress(kRunStamp, m_state->cacheBuster()))});
            QCOMPARE(m_state->imageHeight(), 660);
            QVERIFY(again->loadedAtMillis() > 0);
        }
        // One request from the first run plus one from each of the two reloads.
        QCOMPARE(m_server.requestCount(StandinServer::picturePath()), 3);
    }

    // Every status is tried both with and without a picture kept from an earlier load, which gives
    // 12 rows.
    void pageStatusOtherThan200_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("keptPicture");
        for (int status : {400, 404, 407, 418, 500, 503}) {
            QTest::addRow("%d with a kept picture", status) << status << true;
            QTest::addRow("%d without a picture", status) << status << false;
        }
    }
    // A page answering with a status other than 200 must stop the load before the picture request
    // and write nothing. The outcome depends on the kept picture: with one, the load is Done and
    // shows it; without one, the load Fails and carries the status.
    void pageStatusOtherThan200()
    {
        QFETCH(int, status);
        QFETCH(bool, keptPicture);
        QImage kept;
        if (keptPicture) {
            ForecastLoad *first = run();
            QCOMPARE(first->status(), ForecastLoad::Done);
            kept = shownPicture(*first);
        }
        // Values a load would not write. Finding them unchanged afterwards proves the failed load
        // left the state alone.
        m_state->setForecastDate(QStringLiteral("earlier"));
        m_state->setCacheBuster(QStringLiteral("earlier"));
        m_state->setImageWidth(-5);
        StandinServer::Fault fault;
        fault.status = status;
        m_server.setFault(StandinServer::pagePath(), fault);
        // Counts are reset after the optional first run, so the zero picture requests checked
        // below belong to the failing load alone.
        m_server.resetCounts();

        LogCapture log;
        ForecastLoad *load = run();
        QCOMPARE(log.messages(),
                 (QStringList{
                     QStringLiteral("-> getPage(mainpage):  ") + pageAddress(),
                     QStringLiteral("<!> The map page answered with status %1: ").arg(status) + pageAddress(),
                 }));
        QCOMPARE(m_server.requestCount(StandinServer::picturePath()), 0);
        QCOMPARE(m_state->forecastDate(), QStringLiteral("earlier"));
        QCOMPARE(m_state->cacheBuster(), QStringLiteral("earlier"));
        QCOMPARE(m_state->imageWidth(), -5);
        // A load that never received a picture leaves loadedAtMillis at 0.
        QCOMPARE(load->loadedAtMillis(), qint64(0));
        if (keptPicture) {
            QCOMPARE(load->status(), ForecastLoad::Done);
            QCOMPARE(shownPicture(*load), kept);
        } else {
            QCOMPARE(load->status(), ForecastLoad::Failed);
            QCOMPARE(load->failure().kind, FailureKind::Status);
            QCOMPARE(load->failure().status, status);
        }
    }

    // The page parser as these rows show it. Capital letters are accepted. The script tag must
    // open the page. Invalid UTF-8 around the fields does no harm. A field given twice keeps its
    // first value, so the hour stays 06 and not 12. A missing hour leaves a stamp with the day and
    // no hour.
    void pageVariants_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("expectedDate");
        QTest::newRow("as served") << StandinServer::mapPage(kRun) << kRunStamp;
        QTest::newRow("capitals") << QByteArray(
            "<SCRIPT LANGUAGE='JAVASCRIPT'>UM_SYYYY=\"2025\";UM_SMM=\"01\";UM_SDD=\"02\";UM_SST=\"18\";")
                                  << "2025010218";
        QTest::newRow("byte-order mark first") << QByteArray("\xEF\xBB\xBF") + StandinServer::mapPage(kRun) << "";
        QTest::newRow("blank line first") << QByteArray("\n") + StandinServer::mapPage(kRun) << "";
        QTest::newRow("no script") << QByteArray("<html><body>maintenance</body></html>") << "";
        QTest::newRow("hour missing") << withPrefix("UM_SYYYY=\"2024\"; UM_SMM=\"03\"; UM_SDD=\"05\";") << "20240305";
        QTest::newRow("empty, single-quoted and spaced")
            << withPrefix("UM_SYYYY=\"2024\"; UM_SMM=''; UM_SMM='03'; UM_SDD =\"05\"; UM_SST=\"\";") << "2024";
        QTest::newRow("given twice") << withPrefix(
            "UM_SYYYY=\"2024\";UM_SMM=\"03\";UM_SDD=\"05\";UM_SST=\"06\";UM_SST=\"12\";")
                                     << "2024030506";
        QTest::newRow("UTF-8 text around")
            << withPrefix("// Прогноз\nUM_SYYYY=\"2024\";UM_SMM=\"03\";UM_SDD=\"05\";UM_SST=\"00\";") << "2024030500";
        QTest::newRow("invalid UTF-8 around")
            << withPrefix("\xFF\xFE UM_SYYYY=\"2024\";UM_SMM=\"03\";UM_SDD=\"05\";UM_SST=\"00\";") << "2024030500";
    }
    // Whatever the page yields, even an empty stamp, the load goes on to the picture. The same
    // stamp is written to the state and sent as fdate.
    void pageVariants()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, expectedDate);
        StandinServer::Fault fault;
        fault.body = page;
        m_server.setFault(StandinServer::pagePath(), fault);
        // Set beforehand so that an empty expected stamp proves the load wrote the empty value
        // over it, rather than skipping the write.
        m_state->setForecastDate(QStringLiteral("before"));
        ForecastLoad *load = run();
        // The load goes on with whatever stamp it got.
        QCOMPARE(load->status(), ForecastLoad::Done);
        QCOMPARE(m_state->forecastDate(), expectedDate);
        QCOMPARE(m_server.lastQuery(StandinServer::picturePath()).queryItemValue(QStringLiteral("fdate")),
                 expectedDate);
    }

    void pageTransferFailure_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("connection reset") << true;
        QTest::newRow("server never answers") << false;
    }
    // A transfer failure on the page fails the load even though a picture is kept, unlike the
    // status case above. The reset row breaks the connection mid-body; the other row hangs until
    // the shortened 300 ms transfer timeout runs out.
    void pageTransferFailure()
    {
        QFETCH(bool, reset);
        ForecastLoad *first = run();
        QCOMPARE(first->status(), ForecastLoad::Done);
        m_state->setForecastDate(QStringLiteral("before"));
        const int widthBefore = m_state->imageWidth();
        if (!reset)
            networkAccess().setTransferTimeout(300); // instead of the default 30 s
        StandinServer::Fault fault;
        fault.resetMidBody = reset;
        fault.hang = !reset;
        m_server.setFault(StandinServer::pagePath(), fault);

        LogCapture log;
        ForecastLoad *load = run();
        QCOMPARE(load->status(), ForecastLoad::Failed);
        QVERIFY(!load->failure().text.isEmpty());
        // The failure line repeats the load's failure text, so what is logged and what the caller
        // reads agree word for word.
        QCOMPARE(log.messages(),
                 (QStringList{
                     QStringLiteral("-> getPage(mainpage):  ") + pageAddress(),
                     QStringLiteral("<!> Error during HTTP request: ") + load->failure().text,
                 }));
        QCOMPARE(m_state->forecastDate(), QStringLiteral("before"));
        QCOMPARE(m_state->imageWidth(), widthBefore);
        // One picture request from the first run. The failed load asked for none.
        QCOMPARE(m_server.requestCount(StandinServer::picturePath()), 1);
    }

    void pictureFailures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("connection reset") << 0;
        QTest::newRow("server never answers") << 1;
        QTest::newRow("no content-type") << 2;
    }
    // kind indexes both the fault and the FailureKind array below: 0 is a reset connection
    // (Network), 1 is a hang past the timeout (Timeout), 2 is an answer without a content type
    // (BadAnswer).
    void pictureFailures()
    {
        QFETCH(int, kind);
        ForecastLoad *first = run();
        QCOMPARE(first->status(), ForecastLoad::Done);
        const QImage kept = shownPicture(*first);
        // A width of -1 that a failed picture load must not overwrite, which is checked below.
        m_state->setImageWidth(-1);
        if (kind == 1)
            networkAccess().setTransferTimeout(300); // instead of the default 30 s
        StandinServer::Fault fault;
        fault.resetMidBody = kind == 0;
        fault.hang = kind == 1;
        fault.noContentType = kind == 2;
        m_server.setFault(StandinServer::picturePath(), fault);

        LogCapture log;
        ForecastLoad *load = run();
        QCOMPARE(load->status(), ForecastLoad::Failed);
        QVERIFY(!load->failure().text.isEmpty());
        // What the user is told: no connection, no answer in time, an answer that cannot be used.
        const FailureKind kinds[] = {FailureKind::Network, FailureKind::Timeout, FailureKind::BadAnswer};
        QCOMPARE(load->failure().kind, kinds[kind]);
        if (kind == 2)
            QCOMPARE(load->failure().text, ImageEx::noContentTypeError());
        // One line says what failed, and no size is recorded.
        const QString address = pictureAddress(kRunStamp, m_state->cacheBuster());
        QCOMPARE(log.messages(),
                 (QStringList{
                     QStringLiteral("-> getPage(mainpage):  ") + pageAddress(),
                     QStringLiteral("-> getImage(forecast):  ") + address,
                     kind == 2 ? QStringLiteral("<!> ") + ImageEx::noContentTypeError() + QStringLiteral(": ") + address
                               : QStringLiteral("<!> Error during HTTP request: ") + load->failure().text,
                 }));
        QCOMPARE(m_state->imageWidth(), -1);
        QCOMPARE(load->loadedAtMillis(), qint64(0));
        // The page step succeeded before the picture failed, so the stamp has already been
        // written.
        QCOMPARE(m_state->forecastDate(), kRunStamp);

        // The kept picture is still there for the next load.
        networkAccess().setTransferTimeout(QNetworkRequest::DefaultTransferTimeoutConstant);
        // Faults are cleared and the picture then answers 404, which makes the next load show
        // whatever picture is kept. Comparing it with the picture from the first run proves the
        // failed load did not replace or drop it.
        m_server.clearFaults();
        StandinServer::Fault gone;
        gone.status = 404;
        m_server.setFault(StandinServer::picturePath(), gone);
        QCOMPARE(shownPicture(*run()), kept);
    }

    void undecodablePicture_data()
    {
        QTest::addColumn<bool>("hideAds");
        QTest::addColumn<bool>("huge");
        QTest::newRow("HTML body") << false << false;
        QTest::newRow("HTML body, hideAds") << true << false;
        QTest::newRow("declares 50000 x 50000") << false << true;
        QTest::newRow("declares 50000 x 50000, hideAds") << true << true;
    }
    // An answer that arrives but cannot be decoded, either an HTML body or a PNG declaring 50000 x
    // 50000, fails as BadAnswer both with and without hideAds. The size is logged as 0x0 and
    // written to the state as 0 by 0, and loadedAtMillis is still set because an answer came.
    void undecodablePicture()
    {
        QFETCH(bool, hideAds);
        QFETCH(bool, huge);
        m_state->setHideAds(hideAds);
        QCOMPARE(run()->status(), ForecastLoad::Done);
        StandinServer::Fault fault;
        fault.undecodable = !huge;
        fault.hugePicture = huge;
        m_server.setFault(StandinServer::picturePath(), fault);

        LogCapture log;
        ForecastLoad *load = run();
        QCOMPARE(load->status(), ForecastLoad::Failed);
        QCOMPARE(load->failure().kind, FailureKind::BadAnswer);
        const QStringList lines = log.messages();
        // Only the last two lines are fixed. Before them come the page and picture request lines.
        QCOMPARE(lines.mid(lines.size() - 2),
                 (QStringList{
                     QStringLiteral("-> Image size: 0x0"),
                     QStringLiteral("<!> The picture cannot be decoded: ")
                         + pictureAddress(kRunStamp, m_state->cacheBuster()),
                 }));
        QCOMPARE(failureLines(lines).size(), 1);
        QCOMPARE(m_state->imageWidth(), 0);
        QCOMPARE(m_state->imageHeight(), 0);
        QVERIFY(load->loadedAtMillis() > 0);
    }

    // Each request refuses a body one byte over its cap, with one "<!> " line.
    void answerOverItsCap_data()
    {
        QTest::addColumn<Request>("request");
        QTest::addColumn<qint64>("cap");
        QTest::newRow("map page") << Request::Page << kMaxPageBytes;
        QTest::newRow("picture") << Request::Picture << ImageEx::kMaxPictureBytes;
        QTest::newRow("run list") << Request::RunList << kMaxModelAnswerBytes;
        QTest::newRow("series") << Request::Series << kMaxModelAnswerBytes;
    }
    void answerOverItsCap()
    {
        QFETCH(Request, request);
        QFETCH(qint64, cap);
        // The run list and series paths belong to the model load, so run(model) starts that load
        // for them and the page load for the others.
        const bool model = request == Request::RunList || request == Request::Series;
        const QString path = request == Request::Page ? StandinServer::pagePath()
            : request == Request::Picture             ? StandinServer::picturePath()
            : request == Request::RunList             ? ModelAnswer::availablePath()
                                                      : ModelAnswer::seriesPath();
        StandinServer::Fault fault;
        fault.body = QByteArray(cap + 1, 'x');
        m_server.setFault(path, fault);

        LogCapture log;
        ForecastLoad *load = run(model);
        QCOMPARE(load->status(), ForecastLoad::Failed);
        QCOMPARE(load->failure().kind, FailureKind::BadAnswer);
        // The page and the picture are logged with their full query, while a model answer is
        // logged as base plus path, since the series request is a POST.
        const QString line = request == Request::Page
            ? QStringLiteral("<!> The map page is larger than 1 MB: ") + pageAddress()
            : request == Request::Picture
            ? QStringLiteral("<!> The picture is larger than 16 MB: ")
                + pictureAddress(kRunStamp, m_state->cacheBuster())
            : QStringLiteral("<!> The model service's answer is larger than 8 MB: ") + base() + path;
        QCOMPARE(failureLines(log.messages()), QStringList{line});

        // The next load, with the service back to normal, goes through.
        m_server.clearFaults();
        QCOMPARE(run(model)->status(), ForecastLoad::Done);
    }

    // An answer that never ends, sent at loopback speed by the stand-in program, while the UI
    // thread is busy for a second just as the headers come: the client must not read on past its
    // read buffer meanwhile. Each request ends with its cap's line, and the stand-in got out no
    // more than the cap and what the socket buffers hold (a client reading without a bound takes
    // gigabytes in that second).
    void endlessAnswerWhileBusy_data()
    {
        QTest::addColumn<Request>("request");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QString>("line"); // followed by the address
        QTest::newRow("configuration") << Request::Config << QStringLiteral("/config.json") << kMaxConfigBytes
                                       << QStringLiteral("<!> The configuration document is larger than 1 MB: ");
        QTest::newRow("map page") << Request::Page << StandinServer::pagePath() << kMaxPageBytes
                                  << QStringLiteral("<!> The map page is larger than 1 MB: ");
        QTest::newRow("picture") << Request::Picture << StandinServer::picturePath() << ImageEx::kMaxPictureBytes
                                 << QStringLiteral("<!> The picture is larger than 16 MB: ");
        QTest::newRow("model answer") << Request::RunList << ModelAnswer::availablePath() << kMaxModelAnswerBytes
                                      << QStringLiteral("<!> The model service's answer is larger than 8 MB: ");
    }
    // A separate server process is started with port 0 and an "endless" fault on the row's path.
    // Its first output line is its base address. After the load ends, its report of bytes sent
    // must stay within the cap plus kEndlessSlack.
    void endlessAnswerWhileBusy()
    {
        QFETCH(Request, request);
        QFETCH(QString, path);
        QFETCH(qint64, cap);
        QFETCH(QString, line);
        QProcess standin;
        standin.start(QStringLiteral(STANDIN_EXECUTABLE),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fault"),
                       path + QStringLiteral(":endless")});
        QVERIFY(standin.waitForStarted());
        // The guard kills and reaps the process on every way out of the test, including a failed
        // QVERIFY, so it is never left running.
        auto stop = qScopeGuard([&standin] {
            standin.kill();
            standin.waitForFinished();
        });
        QVERIFY(QTest::qWaitFor([&standin] { return standin.canReadLine(); }, 15000));
        const QString base = QString::fromUtf8(standin.readLine()).trimmed();
        // Both URLs and the picture template are repointed to the separate process. cleanup puts
        // the settings back for the following tests.
        Settings settings;
        settings.serviceBaseUrl = base;
        settings.apiUrl = base;
        setAppSettings(settings);
        m_state->setImageUrlTemplate(AppState::defaultImageUrlTemplate(base));
        // The address each request is expected to log. The picture is loaded here straight through
        // ImageEx, with only row and col in its query.
        const QString address = request == Request::Config ? base + path
            : request == Request::Page                     ? pageUrlFor(base)
            : request == Request::Picture                  ? base + path + QStringLiteral("?row=339&col=241")
                                                           : base + path;

        LogCapture log;
        bool ended = false;
        // Counts the replies that exist before the request, so that the check below proves exactly
        // one new reply was made, and that the test hooks that one.
        const auto replyCount = networkAccess().findChildren<QNetworkReply *>().size();
        switch (request) {
        case Request::Config:
            // Each case starts one request of the chosen kind, and its end, whether success or
            // failure, sets `ended`.
            loadJSONData(address, [&ended](const QString &) { ended = true; });
            break;
        case Request::Page:
            connect(start(), &ForecastLoad::finished, this, [&ended] { ended = true; });
            break;
        case Request::Picture:
            m_picture->loadNetworkImage(address, m_owner.get(), [&ended](const Expected<bool> &) { ended = true; });
            break;
        default:
            connect(startModel(), &ForecastLoad::finished, this, [&ended] { ended = true; });
            break;
        }
        const QList<QNetworkReply *> replies = networkAccess().findChildren<QNetworkReply *>();
        QCOMPARE(replies.size(), replyCount + 1);
        // Sleeping in this slot blocks the event loop for a second just as the headers arrive.
        // During that second the process keeps sending, and the socket buffers fill.
        connect(replies.last(), &QNetworkReply::metaDataChanged, this, [] { QThread::msleep(1000); });

        QVERIFY(QTest::qWaitFor([&ended] { return ended; }, 30000));
        QStringList lines = failureLines(log.messages());
        QCOMPARE(lines, QStringList{line + address});
        QByteArray output;
        // The process reports the bytes it got out in a line matching this pattern. Its standard
        // output is gathered until that line appears.
        const QRegularExpression sent(QStringLiteral(" -> endless \\((\\d+) bytes sent"));
        QRegularExpressionMatch match;
        QVERIFY(QTest::qWaitFor(
            [&] {
                output += standin.readAllStandardOutput();
                match = sent.match(QString::fromUtf8(output));
                return match.hasMatch();
            },
            10000));
        const qint64 bytes = match.captured(1).toLongLong();
        // The bytes sent must stay within the cap plus kEndlessSlack, the allowance for what
        // buffers hold.
        QVERIFY2(bytes <= cap + kEndlessSlack, qPrintable(QStringLiteral("%1 bytes sent").arg(bytes)));
    }

    // A body of exactly the cap is taken.
    void answerOfExactlyItsCap_data()
    {
        QTest::addColumn<Request>("request");
        QTest::newRow("map page, 1 MB") << Request::Page;
        QTest::newRow("picture, 16 MB") << Request::Picture;
        QTest::newRow("run list, 8 MB") << Request::RunList;
    }
    // A body padded to exactly its cap is accepted: the load is Done, counts as fresh and logs no
    // failure. Trailing spaces are ignored by the page parser, the PNG decoder and the JSON reader
    // alike, so the content still parses.
    void answerOfExactlyItsCap()
    {
        QFETCH(Request, request);
        StandinServer::Fault fault;
        QString path;
        switch (request) {
        case Request::Page:
            path = StandinServer::pagePath();
            fault.body = paddedTo(StandinServer::mapPage(kRun), kMaxPageBytes);
            break;
        case Request::Picture:
            path = StandinServer::picturePath();
            fault.body =
                paddedTo(MeteogramPainter::drawPng(540, QStringLiteral("339"), QStringLiteral("241"), kRunStamp),
                         ImageEx::kMaxPictureBytes);
            break;
        default:
            path = ModelAnswer::availablePath();
            // The run list is built for the server's newest run, so the model load finds a run and
            // goes on to the series.
            fault.body = paddedTo(ModelAnswer::availableAnswer(m_server.newestRun()), kMaxModelAnswerBytes);
            break;
        }
        m_server.setFault(path, fault);
        LogCapture log;
        ForecastLoad *load = run(request == Request::RunList);
        QCOMPARE(load->status(), ForecastLoad::Done);
        QVERIFY(load->isFresh());
        QCOMPARE(failureLines(log.messages()), QStringList());
        if (request == Request::Picture)
            QCOMPARE(shownPicture(*load), servedPicture(540, QStringLiteral("339"), QStringLiteral("241"), kRunStamp));
        else
            QVERIFY(!m_state->forecastDate().isEmpty());
    }

    // An empty serviceBase keeps the settings from init, and an empty template keeps the picture
    // template. The first two rows break the page request; the others let the page succeed and
    // break the picture.
    void unusableAddresses_data()
    {
        QTest::addColumn<QString>("serviceBase");
        QTest::addColumn<QString>("imageTemplate");
        QTest::addColumn<bool>("pageFails");
        QTest::newRow("unparsable service address") << "http://exa mple.com" << QString() << true;
        QTest::newRow("file service address") << "file:///etc" << QString() << true;
        QTest::newRow("unparsable picture template") << QString() << "http://exa mple.com/%row%.png" << false;
        QTest::newRow("file picture template")
            << QString() << QStringLiteral("file://") + QStringLiteral(METEOGRAM_SOURCE_DIR) + "/CMakeLists.txt?%row%"
            << false;
        QTest::newRow("qrc picture template")
            << QString() << "qrc:/qt/qml/Meteogram/assets/cities.json?r=%row%" << false;
    }
    // A bad address must not end the load inside start(): the status is still Waiting on return,
    // and the failure comes later through finished(). The picture server gets no request, and the
    // width stays at 0.
    void unusableAddresses()
    {
        QFETCH(QString, serviceBase);
        QFETCH(QString, imageTemplate);
        QFETCH(bool, pageFails);
        if (!serviceBase.isEmpty()) {
            Settings settings;
            settings.serviceBaseUrl = serviceBase;
            setAppSettings(settings);
        }
        if (!imageTemplate.isEmpty())
            m_state->setImageUrlTemplate(imageTemplate);

        LogCapture log;
        ForecastLoad *load = start();
        QCOMPARE(load->status(), ForecastLoad::Waiting); // ends later, never inside getPage
        QSignalSpy finished(load, &ForecastLoad::finished);
        QVERIFY(QTest::qWaitFor([&finished] { return finished.count() > 0; }, 10000));
        QCOMPARE(load->status(), ForecastLoad::Failed);
        QVERIFY(!load->failure().text.isEmpty());
        QCOMPARE(m_state->imageWidth(), 0);
        QCOMPARE(m_server.requestCount(StandinServer::picturePath()), 0);
        if (pageFails) {
            QCOMPARE(log.messages(),
                     (QStringList{
                         QStringLiteral("-> getPage(mainpage):  ") + pageUrlFor(serviceBase),
                         QStringLiteral("<!> Error during HTTP request: ") + load->failure().text,
                     }));
        } else {
            // The picture's address is refused before anything is sent, in one line.
            QCOMPARE(log.messages().size(), 3);
            QVERIFY(log.messages().at(1).startsWith(QStringLiteral("-> getImage(forecast):  ")));
            QCOMPARE(log.messages().at(2), QStringLiteral("<!> Error during HTTP request: ") + load->failure().text);
            // The page came from the working server, so its stamp is written before the picture
            // address is refused.
            QCOMPARE(m_state->forecastDate(), kRunStamp);
        }
    }

    // The model source asks for the city's point: the catalogue's coordinates for a city it
    // holds; for a stored selection it no longer holds, the centre of the grid cell cityRow/cityCol.
    // The answer's run becomes forecastDate, and the summary line gives its figures.
    void modelLoadAsksForTheCitysPoint_data()
    {
        // The expected lat and lon are strings with four decimals, matching how the point is
        // compared in the body of the series request.
        QTest::addColumn<int>("cityId");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("col");
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lon");
        // For an id the catalogue lacks, the expected point is the centre of grid cell (350, 260),
        // the row and col set for that row.
        const RotatedGrid::GeoPoint centre = RotatedGrid::cellCentre({350, 260});
        QTest::newRow("a catalogue city") << 1 << "339"
                                          << "241"
                                          << "54.7065"
                                          << "20.5110";
        QTest::newRow("an id the catalogue lacks")
            << 9999 << "350"
            << "260" << QString::number(centre.lat, 'f', 4) << QString::number(centre.lon, 'f', 4);
    }
    // The shipped catalogue is loaded into the state so that city 1 resolves to its coordinates.
    // The controller then runs the model source until it is Shown. The body of the series POST,
    // the stamp written to the state and the three log lines are checked against the server's
    // newest run.
    void modelLoadAsksForTheCitysPoint()
    {
        QFETCH(int, cityId);
        QFETCH(QString, row);
        QFETCH(QString, col);
        QFETCH(QString, lat);
        QFETCH(QString, lon);
        QFile shipped(catalogueAssetPath());
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        handleCatalogueText(*m_state, shipped.readAll());
        m_state->setCityId(cityId);
        m_state->setCityRow(row);
        m_state->setCityCol(col);

        ForecastController controller(*m_state, Forecast::Source::Model);
        LogCapture log;
        controller.load();
        QTRY_COMPARE_WITH_TIMEOUT(controller.status(), ForecastController::Shown, 20000);
        const QJsonObject body = QJsonDocument::fromJson(m_server.lastBody(ModelAnswer::seriesPath())).object();
        const QJsonObject point = body.value(QLatin1String("point")).toObject();
        QCOMPARE(point.value(QLatin1String("lat")).toString(), lat);
        QCOMPARE(point.value(QLatin1String("lon")).toString(), lon);
        // JSON keeps numbers as doubles, so the date is read as a double and cut to qint64 before
        // comparing with newestRun, which counts seconds.
        QCOMPARE(qint64(body.value(QLatin1String("date")).toDouble()), m_server.newestRun());

        const QString run = runStamp(QDateTime::fromSecsSinceEpoch(m_server.newestRun(), Qt::UTC));
        QCOMPARE(m_state->forecastDate(), run);
        const QStringList lines = log.messages();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0),
                 QStringLiteral("-> getRuns(model):  ") + base() + QStringLiteral("/meteorograms/available"));
        QCOMPARE(lines.at(1),
                 QStringLiteral("-> getSeries(model):  ") + base() + QStringLiteral("/meteorograms/um4_60 ")
                     + QString::fromUtf8(m_server.lastBody(ModelAnswer::seriesPath())));
        // Only the start of the summary and its run and temperature part are fixed. The step range
        // and figures depend on the served series.
        QVERIFY2(lines.at(2).startsWith(QStringLiteral("-> Forecast: 60 steps from ")), qPrintable(lines.at(2)));
        QVERIFY2(lines.at(2).contains(QStringLiteral(", run ") + run + QStringLiteral(", air temperature ")),
                 qPrintable(lines.at(2)));
        QVERIFY(controller.chart().isValid());
        QCOMPARE(controller.chart().placeName(), m_state->cityName());
    }

    // The cache keeps what the service gave: a load that shows the kept picture again (a picture
    // status other than 200) does not store it as fetched anew.
    void keptPictureIsNotCachedAsFresh()
    {
        // A fresh cache directory per test, read back through a second ForecastCache on the same
        // path.
        QTemporaryDir cacheDir;
        QVERIFY(cacheDir.isValid());
        m_state->setCityId(1);
        m_state->setRemoteConfig(QJsonObject());
        ForecastController controller(*m_state, Forecast::Source::Picture, cacheDir.path());
        const ForecastCache cache(cacheDir.path());
        const auto cached = [&] {
            return cache.load(1, QStringLiteral("339"), QStringLiteral("241"), Forecast::Source::Picture);
        };
        controller.load();
        // The first load stores the picture with its fetch time and the run stamp from the page.
        QTRY_VERIFY_WITH_TIMEOUT(cached().has_value(), 20000);
        const QDateTime stored = cached()->fetched;
        QCOMPARE(cached()->run, kRunStamp);

        StandinServer::Fault gone;
        gone.status = 404;
        m_server.setFault(StandinServer::picturePath(), gone);
        QTRY_VERIFY(QDateTime::currentDateTimeUtc() > stored); // a later store would carry a later time
        controller.load();
        // The second load meets a 404 on the picture, so it shows the kept picture without being
        // fresh.
        QTRY_VERIFY_WITH_TIMEOUT(controller.currentLoad()->isFinished(), 20000);
        QCOMPARE(controller.status(), ForecastController::Shown);
        QVERIFY(!controller.currentLoad()->isFresh());
        QCoreApplication::processEvents(); // a store would run now
        // An unchanged fetch time proves nothing was stored as fetched again.
        QCOMPARE(cached()->fetched, stored);
    }

    // The forecast controller keeps only its newest load: starting one supersedes the running one,
    // whose request is aborted and whose result is never shown.
    void newerLoadSupersedesOlder()
    {
        // The page is delayed 400 ms, and the test waits until the server has seen the request, so
        // the first load is surely in flight when the second starts.
        ForecastController controller(*m_state, Forecast::Source::Picture);
        m_state->setRemoteConfig(QJsonObject());
        StandinServer::Fault slow;
        slow.delayMs = 400;
        m_server.setFault(StandinServer::pagePath(), slow);
        controller.load();
        QPointer<ForecastLoad> older = controller.currentLoad();
        QSignalSpy olderFinished(older.data(), &ForecastLoad::finished);
        QVERIFY(QTest::qWaitFor([this] { return m_server.requestCount(StandinServer::pagePath()) == 1; }, 5000));

        m_server.clearFaults();
        m_state->setCityRow(QStringLiteral("400"));
        controller.load();
        ForecastLoad *newer = controller.currentLoad();
        // The older load ends inside the second load() call, before any event is processed, as
        // Failed and marked superseded.
        QCOMPARE(olderFinished.count(), 1); // at once
        QCOMPARE(older->status(), ForecastLoad::Failed);
        QVERIFY(older->superseded());

        QTRY_COMPARE_WITH_TIMEOUT(controller.status(), ForecastController::Shown, 20000);
        QCOMPARE(shownPicture(*newer), servedPicture(540, QStringLiteral("400"), QStringLiteral("241"), kRunStamp));
        // The image provider serves the shown picture under the address the controller gives for
        // it.
        QCOMPARE(ForecastImageProvider::imageFor(controller.picture().toString()).size(), QSize(540, 660));
        QCOMPARE(olderFinished.count(), 1);
        // Only the newer load reached the picture, and with row 400. The older load's page answer,
        // had it arrived, led to no picture request.
        QCOMPARE(m_server.requestCount(StandinServer::picturePath()), 1); // the older load asked no picture
        QCOMPARE(m_server.lastQuery(StandinServer::picturePath()).queryItemValue(QStringLiteral("row")),
                 QStringLiteral("400"));
    }

    void supersededDuringThePictureLeavesThePictureAlone()
    {
        // The reference is taken before the move, since `source` is empty once its ownership
        // passes to the controller.
        auto source = std::make_unique<PictureSource>(*m_state);
        const ImageEx &picture = source->picture();
        ForecastController controller(*m_state, std::move(source));
        m_state->setRemoteConfig(QJsonObject());
        controller.load();
        QTRY_COMPARE_WITH_TIMEOUT(controller.status(), ForecastController::Shown, 20000);
        // A copy of the uncropped picture from the first load, to compare against after the
        // aborted one.
        const QImage image = *picture.uncroppedImage();
        StandinServer::Fault hang;
        hang.hang = true;
        m_server.setFault(StandinServer::picturePath(), hang);
        controller.load();
        ForecastLoad *older = controller.currentLoad();
        // Two picture requests: one from the first load, one from the second, which now hangs.
        QVERIFY(QTest::qWaitFor([this] { return m_server.requestCount(StandinServer::picturePath()) == 2; }, 10000));

        StandinServer::Fault gone;
        gone.status = 404;
        m_server.setFault(StandinServer::picturePath(), gone);
        LogCapture log;
        // A third load supersedes the hanging one, whose request is aborted. That abort must
        // neither change the kept picture nor its recorded width, and it must not be logged. The
        // 404 of the third load is the only failure line.
        controller.load();
        QCOMPARE(older->status(), ForecastLoad::Failed);
        QTRY_COMPARE_WITH_TIMEOUT(controller.currentLoad()->status(), ForecastLoad::Done, 20000);
        QCOMPARE(*picture.uncroppedImage(), image);
        QCOMPARE(m_state->imageWidth(), 540);
        // The aborted request of the superseded load is no failure to report; the 404 is.
        const QStringList failures = failureLines(log.messages());
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().startsWith(QStringLiteral("<!> The picture service answered with status 404: ")),
                 qPrintable(failures.first()));
    }

    // A server that keeps each request alive with a byte now and then (the transfer time-out ends
    // only silence) is cut off at the request's deadline: the load ends out of time with one line
    // naming the deadline. The deadlines run at a twentieth here (page 30 s, the rest 60 s).
    void dripPastTheDeadline_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("deadline");
        QTest::newRow("map page") << StandinServer::pagePath() << "1500 ms";
        QTest::newRow("picture") << StandinServer::picturePath() << "3 s";
        QTest::newRow("run list") << ModelAnswer::availablePath() << "3 s";
        QTest::newRow("series") << ModelAnswer::seriesPath() << "3 s";
    }
    // The deadlines are scaled by 0.05, so the page's 30 s becomes 1500 ms and the others' 60 s
    // become 3 s. A byte every 100 ms keeps the transfer timeout from firing, so only the deadline
    // can end the request.
    void dripPastTheDeadline()
    {
        QFETCH(QString, path);
        QFETCH(QString, deadline);
        setRequestDeadlineScale(0.05);
        StandinServer::Fault drip;
        drip.dripMs = 100;
        m_server.setFault(path, drip);

        LogCapture log;
        ForecastLoad *load = run(path == ModelAnswer::availablePath() || path == ModelAnswer::seriesPath());
        QCOMPARE(load->status(), ForecastLoad::Failed);
        QCOMPARE(load->failure().kind, FailureKind::Timeout);
        // The user-facing text the controller gives for a Timeout failure.
        QCOMPARE(ForecastController::failureMessage(load->failure()), QStringLiteral("Сервис не успел ответить"));
        QCOMPARE(failureLines(log.messages()),
                 QStringList{QStringLiteral("<!> Error during HTTP request: No complete answer within ") + deadline});
        // One request only: the load does not retry after a deadline.
        QCOMPARE(m_server.requestCount(path), 1);
    }

    // The model service's requests follow no redirect to another origin (a second listener on
    // 127.0.0.1 is one): the POST would be sent on to whoever the answer names. The redirect is
    // the answer. The picture keeps Qt's default and follows it.
    void redirectToAnotherOrigin_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("followed");
        QTest::newRow("run list") << ModelAnswer::availablePath() << false;
        QTest::newRow("series POST") << ModelAnswer::seriesPath() << false;
        QTest::newRow("picture") << StandinServer::picturePath() << true;
    }
    // The main server answers the path with 307, pointing at a second server on the same host. The
    // second server's count shows whether the redirect was followed.
    void redirectToAnotherOrigin()
    {
        QFETCH(QString, path);
        QFETCH(bool, followed);
        StandinServer other;
        QVERIFY(other.listen());
        other.setRunStart(kRun);
        StandinServer::Fault moved;
        moved.status = 307;
        moved.location = (other.baseUrl() + path).toUtf8();
        m_server.setFault(path, moved);

        LogCapture log;
        // Every path but the picture belongs to the model load.
        ForecastLoad *load = run(path != StandinServer::picturePath());
        QCOMPARE(other.requestCount(path), followed ? 1 : 0);
        if (followed) {
            QCOMPARE(load->status(), ForecastLoad::Done);
            QCOMPARE(failureLines(log.messages()), QStringList());
        } else {
            QCOMPARE(load->status(), ForecastLoad::Failed);
            QCOMPARE(load->failure().kind, FailureKind::Status);
            // Not followed, the redirect itself is the answer: a Status failure carrying 307,
            // logged with the main server's address.
            QCOMPARE(load->failure().status, 307);
            QCOMPARE(failureLines(log.messages()),
                     QStringList{QStringLiteral("<!> The model service answered with status 307: ") + base() + path});
        }
    }

    // Deleting a waiting load directly must not log a failure or write to the state. processEvents
    // delivers whatever the abort queued, before the checks.
    void destroyedLoadEndsQuietly()
    {
        StandinServer::Fault hang;
        hang.hang = true;
        m_server.setFault(StandinServer::pagePath(), hang);
        LogCapture log;
        ForecastLoad *load = start();
        QVERIFY(QTest::qWaitFor([this] { return m_server.requestCount(StandinServer::pagePath()) == 1; }, 5000));
        delete load;
        QCoreApplication::processEvents();
        // Only the page request line, logged before the hang.
        QCOMPARE(log.messages().size(), 1); // no error line for a load nobody waits for
        // The fresh state from init still has an empty stamp, so nothing was written.
        QCOMPARE(m_state->forecastDate(), QString());
    }

private:
    // The page address for any service base, with row 339 and col 241 as init sets. It is used
    // where the base differs from m_server's.
    static QString pageUrlFor(const QString &serviceBase)
    {
        return serviceBase + QStringLiteral("/um/php/meteorogram_map_um.php?ntype=0u&row=339&col=241&lang=en");
    }
};

// Provides main: it creates the application object that the event loops and network code need, and
// runs each private slot as a test, with init and cleanup around it.
QTEST_MAIN(TestForecastLoad)
#include "tst_forecastload.moc"
