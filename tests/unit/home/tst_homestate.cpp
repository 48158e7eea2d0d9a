// The home screen's state: rebuild requests, the lifecycle rule, the floating layout rules.
#include "app/appstate.h"
#include "app/settings.h"
#include "forecast/forecastcontroller.h"
#include "logcapture.h"
#include "ui/myhomepagestate.h"

#include <QSignalSpy>
#include <QTest>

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
            const Settings saved = appSettings();
            Settings refused = saved;
            refused.serviceBaseUrl = QStringLiteral("http://127.0.0.1:1");
            setAppSettings(refused);
            state.setPrefsLoaded(true);
            state.setPackageInfoLoaded(true);
            home.reload();
            QTRY_VERIFY(forecast.hasFinishedLoad());
            setAppSettings(saved);
        }
        const int builds = built.count();
        for (int s : states)
            home.lifecycleChange(Qt::ApplicationState(s), now);
        QCOMPARE(home.sinceLoadMillis(), now);
        if (reloads)
            QTRY_COMPARE(built.count(), builds + 1);
        QTest::qWait(20); // a reload's build is queued at once: a few turns of the loop show no other comes
        QCOMPARE(built.count(), reloads ? builds + 1 : builds);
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
        QVERIFY(!home.showForecast());
        QVERIFY(!forecast.currentLoad());
    }
};

QTEST_GUILESS_MAIN(TestHomeState)
#include "tst_homestate.moc"
