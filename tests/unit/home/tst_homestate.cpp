// The home screen's state: rebuild requests, the lifecycle rule, the floating layout rules.
#include "app/appstate.h"
#include "app/settings.h"
#include "forecast/forecastcontroller.h"
#include "logcapture.h"
#include "ui/myhomepagestate.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

// Points both sources at a port where nothing listens, for the life of the object: loads start
// and fail at once, and never reach another address.
class RefusedService
{
public:
    RefusedService()
        : m_saved(appSettings())
    {
        Settings refused = m_saved;
        refused.serviceBaseUrl = QStringLiteral("http://127.0.0.1:1");
        refused.apiUrl = QStringLiteral("http://127.0.0.1:1");
        setAppSettings(refused);
    }
    ~RefusedService() { setAppSettings(m_saved); }
    RefusedService(const RefusedService &) = delete;
    RefusedService &operator=(const RefusedService &) = delete;

private:
    Settings m_saved;
};

} // namespace

class TestHomeState : public QObject
{
    Q_OBJECT

private slots:
    void rebuildRequestsCoalesce()
    {
        AppState state;
        ForecastController forecast(state, Forecast::Source::Picture);
        MyHomePageState home(state, forecast);
        home.setScreenSize(400, 300);
        QSignalSpy built(&home, &MyHomePageState::built);
        QTRY_COMPARE(built.count(), 1);
        int changes = 0;
        home.requestRebuild([&] { ++changes; });
        home.requestRebuild([&] { ++changes; });
        home.reload();
        QCOMPARE(changes, 2); // changes run at once
        QCOMPARE(built.count(), 1); // the build comes later, once
        QTRY_COMPARE(built.count(), 2);
        QTest::qWait(20); // a further build would be queued at once: a few turns of the loop show none comes
        QCOMPARE(built.count(), 2); // the request made inside the build caused no further build
    }

    void buildLogsScreenSizeAndLandscape_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("square is portrait") << QSizeF(700, 700) << false;
        QTest::newRow("one pixel wider") << QSizeF(701, 700) << true;
        QTest::newRow("tall") << QSizeF(540, 800) << false;
    }
    void buildLogsScreenSizeAndLandscape()
    {
        QFETCH(QSizeF, size);
        QFETCH(bool, landscape);
        AppState state;
        ForecastController forecast(state, Forecast::Source::Picture);
        MyHomePageState home(state, forecast);
        LogCapture log;
        home.setScreenSize(size.width(), size.height());
        QSignalSpy built(&home, &MyHomePageState::built);
        QTRY_COMPARE(built.count(), 1);
        QCOMPARE(home.isLandscape(), landscape);
        QCOMPARE(*state.sceenSize(), size);
        QCOMPARE(log.messages().size(), 1);
        QVERIFY(log.messages().first().startsWith("-> Screen size: "));
    }

    void resizeBurstBuildsOnce()
    {
        AppState state;
        ForecastController forecast(state, Forecast::Source::Picture);
        MyHomePageState home(state, forecast);
        home.setScreenSize(400, 300);
        QSignalSpy built(&home, &MyHomePageState::built);
        QTRY_COMPARE(built.count(), 1);
        for (int w = 401; w < 440; ++w)
            home.setScreenSize(w, 300);
        QTRY_COMPARE(built.count(), 2);
        QTest::qWait(2 * MyHomePageState::kResizeSettleMs); // a second settle period passes without a build
        QCOMPARE(built.count(), 2);
        QCOMPARE(state.sceenSize()->width(), 439.0);
    }

    void lifecycleRule_data()
    {
        QTest::addColumn<bool>("loadFinished");
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("reloads");
        const int active = Qt::ApplicationActive, inactive = Qt::ApplicationInactive, hidden = Qt::ApplicationHidden;
        // The finished load fails (nothing answers), so lastLoadMillis stays 0 and `now` is the age.
        QTest::newRow("back after exactly 60000 ms") << true << QList<int>{inactive, active} << qint64(60000) << false;
        QTest::newRow("back after 60001 ms") << true << QList<int>{inactive, active} << qint64(60001) << true;
        QTest::newRow("to the background never reloads") << true << QList<int>{hidden} << qint64(999999) << false;
        QTest::newRow("losing focus never reloads") << true << QList<int>{inactive} << qint64(999999) << false;
        QTest::newRow("before any recorded load, a return reloads")
            << true << QList<int>{inactive, active} << qint64(1'700'000'000'000) << true;
        // Started without the focus (another workspace): the first activation, hours later, is a return.
        QTest::newRow("a late first activation reloads") << true << QList<int>{active} << qint64(999999) << true;
        // While the first load runs, the window's activation at start-up is part of the start.
        QTest::newRow("activation before any load has finished")
            << false << QList<int>{inactive, active} << qint64(999999) << false;
    }
    void lifecycleRule()
    {
        QFETCH(bool, loadFinished);
        QFETCH(QList<int>, states);
        QFETCH(qint64, now);
        QFETCH(bool, reloads);
        AppState state;
        ForecastController forecast(state, Forecast::Source::Picture);
        MyHomePageState home(state, forecast);
        home.setScreenSize(400, 300);
        QSignalSpy built(&home, &MyHomePageState::built);
        QTRY_COMPARE(built.count(), 1);
        if (loadFinished) {
            RefusedService refused;
            state.setPrefsLoaded(true);
            state.setPackageInfoLoaded(true);
            home.reload();
            QTRY_VERIFY(forecast.hasFinishedLoad());
        }
        const int builds = built.count();
        LogCapture log;
        for (int s : states)
            home.lifecycleChange(Qt::ApplicationState(s), now);
        QCOMPARE(home.sinceLoadMillis(), now);
        // One decision per change, each logged; only the last one (if any) is a reload.
        const QStringList decisions = log.messages().filter(QRegularExpression(QStringLiteral("^-> Lifecycle: ")));
        QCOMPARE(decisions.size(), states.size());
        for (qsizetype i = 0; i < decisions.size(); ++i) {
            const bool reloadHere = reloads && i == decisions.size() - 1;
            QVERIFY2(decisions.at(i).endsWith(reloadHere ? QStringLiteral(": reload") : QStringLiteral(": no reload")),
                     qPrintable(decisions.at(i)));
        }
        // A reload's build is already queued: the posted events run it, and nothing else comes.
        QCoreApplication::processEvents();
        QCOMPARE(built.count(), reloads ? builds + 1 : builds);
    }

    // A resize settles while a reload waits for its build (a favourite step, F5, the preferences):
    // the reload still loads. A settled resize alone loads with the picture source only.
    void resizeSettlesWithReloadPending_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("reloadPending");
        QTest::addColumn<bool>("loads");
        QTest::newRow("model source lays out without a load") << false << false << false;
        QTest::newRow("picture source reloads") << true << false << true;
        QTest::newRow("reload pending when the resize settles") << false << true << true;
        QTest::newRow("reload pending, picture source") << true << true << true;
    }
    void resizeSettlesWithReloadPending()
    {
        QFETCH(bool, picture);
        QFETCH(bool, reloadPending);
        QFETCH(bool, loads);
        RefusedService refused;
        AppState state;
        state.setPrefsLoaded(true);
        state.setPackageInfoLoaded(true);
        ForecastController forecast(state, picture ? Forecast::Source::Picture : Forecast::Source::Model);
        MyHomePageState home(state, forecast);
        home.setScreenSize(400, 300);
        QSignalSpy built(&home, &MyHomePageState::built);
        QTRY_COMPARE(built.count(), 1);
        const ForecastLoad *first = forecast.currentLoad();
        QVERIFY(first);

        // The reload is requested by a timer due before the settle timer: when the event loop next
        // runs timers both are due, so the settle comes while the reload's build is still queued.
        QTimer reload;
        reload.setSingleShot(true);
        reload.setTimerType(Qt::PreciseTimer);
        connect(&reload, &QTimer::timeout, &home, [&] {
            if (reloadPending)
                home.reload();
        });
        reload.start(MyHomePageState::kResizeSettleMs / 2);
        home.setScreenSize(500, 300);
        QThread::msleep(2 * MyHomePageState::kResizeSettleMs);
        QTRY_COMPARE(built.count(), 2);
        QCOMPARE(forecast.currentLoad() != first, loads);
        QCOMPARE(state.sceenSize()->width(), 500.0);
    }

    void floatingLayout_data()
    {
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("hideAds");
        QTest::addColumn<QList<int>>("favorites");
        QTest::addColumn<qreal>("favoriteTop");
        QTest::addColumn<bool>("adsButton");
        QTest::addColumn<qreal>("adsTop");
        QTest::addColumn<bool>("arrows");
        QTest::newRow("720 high with the strip") << 720.0 << false << QList<int>{} << 160.0 << true << 60.0 << false;
        QTest::newRow("strip removed") << 720.0 << true << QList<int>{1} << 45.0 << false << 60.0 << false;
        QTest::newRow("real arithmetic") << 700.0 << false << QList<int>{1, 2} << 700.0 / 6 + 40 << true
                                         << 700.0 / 18 + 20 << true;
        QTest::newRow("unknown ids count too")
            << 720.0 << false << QList<int>{9998, 9999} << 160.0 << true << 60.0 << true;
    }
    void floatingLayout()
    {
        QFETCH(qreal, height);
        QFETCH(bool, hideAds);
        QFETCH(QList<int>, favorites);
        QFETCH(qreal, favoriteTop);
        QFETCH(bool, adsButton);
        QFETCH(qreal, adsTop);
        QFETCH(bool, arrows);
        AppState state;
        state.setHideAds(hideAds);
        state.setFavorites(favorites);
        ForecastController forecast(state, Forecast::Source::Picture);
        MyHomePageState home(state, forecast);
        home.setScreenSize(500, height);
        QSignalSpy built(&home, &MyHomePageState::built);
        QTRY_COMPARE(built.count(), 1);
        QCOMPARE(home.favoriteButtonTopMargin(), favoriteTop);
        QCOMPARE(home.showAdsButton(), adsButton);
        QCOMPARE(home.adsButtonTopMargin(), adsTop);
        QCOMPARE(home.showFavoriteArrows(), arrows);
    }

    void noForecastBeforeBothReads()
    {
        AppState state;
        state.setPrefsLoaded(true);
        ForecastController forecast(state, Forecast::Source::Picture);
        MyHomePageState home(state, forecast);
        home.setScreenSize(400, 300);
        QSignalSpy built(&home, &MyHomePageState::built);
        QTRY_COMPARE(built.count(), 1);
        QVERIFY(!home.readyToLoad());
        QVERIFY(!forecast.currentLoad());
    }
};

QTEST_GUILESS_MAIN(TestHomeState)
#include "tst_homestate.moc"
