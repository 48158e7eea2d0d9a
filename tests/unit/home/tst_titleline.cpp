// The home page's title line with the model source, in a real (offscreen) window against the
// in-process stand-in: the title and the length switch never overlap or touch, from the smallest
// window to a wide screen, and the switch never lies over the forecast.
#include "app/appstate.h"
#include "app/preferences.h"
#include "app/settings.h"
#include "app/startup.h"
#include "forecast/forecastcache.h"
#include "forecast/forecastcontroller.h"
#include "standinserver.h"
#include "ui/engine.h"
#include "ui/myhomepagestate.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(MeteogramPlugin)

class TestTitleLine : public QObject
{
    Q_OBJECT

    // The forecast controller takes its source when it is first used, which the members below do:
    // this screen is the model's, ten days long (the longest title).
    const bool m_modelSource = [] {
        Settings settings;
        settings.source = Forecast::Source::Model;
        settings.model = Forecast::WeatherModel::Gfs;
        setAppSettings(settings);
        return true;
    }();
    StandinServer m_standin;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    AppState &m_state = AppState::instance();
    MyHomePageState &m_home = MyHomePageState::instance();
    ForecastController &m_forecast = ForecastController::instance();
    std::unique_ptr<Startup> m_startup;

    QQuickItem *item(const char *name) { return m_window->findChild<QQuickItem *>(QLatin1String(name)); }
    QRectF sceneRect(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

private slots:
    void initTestCase()
    {
        QDir(ForecastCache::defaultDirectory()).removeRecursively();
        QVERIFY(m_standin.listen());
        Settings settings;
        settings.source = Forecast::Source::Model;
        settings.model = Forecast::WeatherModel::Gfs;
        settings.apiUrl = m_standin.baseUrl();
        settings.serviceBaseUrl = m_standin.baseUrl();
        settings.configDocumentUrl = m_standin.baseUrl() + QStringLiteral("/config.json");
        setAppSettings(settings);

        m_engine = std::make_unique<QQmlApplicationEngine>();
        setUpEngine(*m_engine);
        m_startup = std::make_unique<Startup>(m_state, Preferences::instance(), m_home.startupHooks());
        m_startup->start();
        m_home.initState();
        m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Meteogram/Main.qml")));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QTRY_COMPARE(m_forecast.status(), ForecastController::Shown);
        QCOMPARE(m_state.weatherModel(), Forecast::WeatherModel::Gfs);
    }

    // At each width the title is whole and centred over its column, the switch stays inside the
    // window and at least 8 px clear of the title's box (beside it when there is room, under it
    // otherwise), and the forecast starts below both.
    void titleAndSwitchKeepApart_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("beside"); // 1: beside the title, 0: under it, -1: either
        QTest::newRow("480, the smallest window") << 480 << 0;
        QTest::newRow("560") << 560 << 0;
        QTest::newRow("640") << 640 << -1;
        QTest::newRow("719, no key panel") << 719 << -1;
        QTest::newRow("720, the key panel back") << 720 << -1;
        QTest::newRow("800") << 800 << -1;
        QTest::newRow("960") << 960 << -1;
        QTest::newRow("1024") << 1024 << -1;
        QTest::newRow("1280") << 1280 << 1;
        QTest::newRow("1920") << 1920 << 1;
    }
    void titleAndSwitchKeepApart()
    {
        QFETCH(int, width);
        QFETCH(int, beside);
        QSignalSpy built(&m_home, &MyHomePageState::built);
        m_window->resize(width, 720);
        QTRY_VERIFY(built.count() >= 1);
        QTRY_COMPARE(qRound(item("titleLine")->width()), qRound(width - item("legendPanel")->width()));

        QQuickItem *line = item("titleLine");
        QQuickItem *title = item("titleText");
        QQuickItem *lengths = item("lengthSwitch");
        QVERIFY(title && lengths);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Прогноз на 10 дней для г. Калининград (РФ)"));
        QVERIFY(lengths->isVisible());
        QVERIFY(!title->property("truncated").toBool());

        const QRectF lineBox = sceneRect(line);
        const QRectF titleBox = sceneRect(title);
        const QRectF switchBox = sceneRect(lengths);
        QVERIFY(lineBox.contains(titleBox));
        QVERIFY(lineBox.contains(switchBox));
        QVERIFY(qAbs(titleBox.center().x() - lineBox.center().x()) < 1);
        QVERIFY(switchBox.right() <= m_window->width());

        const bool sameRow = switchBox.top() < titleBox.bottom() && titleBox.top() < switchBox.bottom();
        if (beside >= 0)
            QCOMPARE(sameRow, bool(beside));
        if (sameRow)
            QVERIFY2(switchBox.left() - titleBox.right() >= 8,
                     qPrintable(QStringLiteral("%1 px apart").arg(switchBox.left() - titleBox.right())));
        else
            QVERIFY(switchBox.top() >= titleBox.bottom());
        QVERIFY(!titleBox.intersects(switchBox));

        // The forecast area starts under the title line, which holds both.
        QTRY_VERIFY(sceneRect(item("forecastArea")).top() >= switchBox.bottom());
    }

    // A title that no width holds beside the switch is cut short with an ellipsis within the line,
    // never over the switch.
    void longTitleIsCutShort()
    {
        QSignalSpy built(&m_home, &MyHomePageState::built);
        m_window->resize(480, 720);
        QTRY_VERIFY(built.count() >= 1);
        QQuickItem *title = item("titleText");
        const QString before = m_state.cityName();
        m_state.setCityName(before + QStringLiteral(" и ещё очень длинное название места, которое не помещается"));
        QTRY_VERIFY(title->property("truncated").toBool());
        const QRectF lineBox = sceneRect(item("titleLine"));
        const QRectF titleBox = sceneRect(title);
        const QRectF switchBox = sceneRect(item("lengthSwitch"));
        QVERIFY(lineBox.contains(titleBox));
        QVERIFY(!titleBox.intersects(switchBox));
        QVERIFY(switchBox.top() >= titleBox.bottom());
        m_state.setCityName(before);
        QTRY_VERIFY(!title->property("truncated").toBool());
    }
};

QTEST_MAIN(TestTitleLine)
#include "tst_titleline.moc"
