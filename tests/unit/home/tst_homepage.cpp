// The home page in a real (offscreen) window: floating buttons, legend panel, forecast content,
// keyboard, against the in-process stand-in service.
#include "app/appstate.h"
#include "app/catalogue.h"
#include "app/preferences.h"
#include "app/settings.h"
#include "app/startup.h"
#include "forecast/forecastcache.h"
#include "forecast/forecastcontroller.h"
#include "logcapture.h"
#include "standinserver.h"
#include "ui/engine.h"
#include "ui/icons.h"
#include "ui/myhomepagestate.h"
#include "ui/windowmemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>
#include <cmath>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(MeteogramPlugin)

namespace {

// Every warning that names a QML file: a binding error, a type error, a missing property.
QStringList &qmlWarnings()
{
    static QStringList warnings;
    return warnings;
}

void recordQmlWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String(".qml")))
        qmlWarnings() << message;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

class TestHomePage : public QObject
{
    Q_OBJECT

    // The forecast controller takes its source when it is first used, which the members below do:
    // this screen is the service's picture.
    const bool m_pictureSource = [] {
        Settings settings;
        settings.source = Forecast::Source::Picture;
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

    // Resizes the window and waits for the build that follows.
    void resizeTo(int width, int height)
    {
        QSignalSpy built(&m_home, &MyHomePageState::built);
        m_window->resize(width, height);
        QTRY_VERIFY(built.count() >= 1);
        QTRY_COMPARE(m_state.sceenSize()->toSize(), QSize(width, height));
    }
    void rebuild()
    {
        QSignalSpy built(&m_home, &MyHomePageState::built);
        m_home.reload();
        QTRY_VERIFY(built.count() >= 1);
    }

private slots:
    void initTestCase()
    {
        qInstallMessageHandler(recordQmlWarnings);
        // Every run starts without a cached forecast.
        QDir(ForecastCache::defaultDirectory()).removeRecursively();
        QVERIFY(m_standin.listen());
        Settings settings;
        settings.source = Forecast::Source::Picture;
        settings.serviceBaseUrl = m_standin.baseUrl();
        settings.configDocumentUrl = m_standin.baseUrl() + QStringLiteral("/config.json");
        setAppSettings(settings);
        m_state.setImageUrlTemplate(AppState::defaultImageUrlTemplate(settings.serviceBaseUrl));

        m_engine = std::make_unique<QQmlApplicationEngine>();
        setUpEngine(*m_engine);
        m_startup = std::make_unique<Startup>(m_state, Preferences::instance(), m_home.startupHooks());
        m_startup->start();
        m_home.initState();
        m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Meteogram/Main.qml")));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QTRY_VERIFY(m_state.prefsLoaded() && m_state.packageInfoLoaded() && m_state.hasCatalogue());
        QTRY_COMPARE(m_forecast.status(), ForecastController::Shown);
    }

    // Runs last: the whole session of this test (every screen state above) gave no QML warning.
    void cleanupTestCase() { QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n'))); }

    void titleNamesTheCity()
    {
        auto *title = item("titleText");
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Прогноз на 48 часов для г. Калининград (РФ)"));
        QVERIFY(!item("splash")->isVisible());
    }

    void buttonsShowIconGlyphs_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<qreal>("glyphSize");
        QTest::newRow("menu") << QStringLiteral("menuButton") << 24.0;
        QTest::newRow("star") << QStringLiteral("favoriteButton") << 25.0;
    }
    // The floating buttons' faces are glyphs of the bundled icon font. No one registered it before
    // the page was made here (the app's start does so on a thread of its own), so the first icon
    // must have: a system copy of the family may be missing, or be the slow WOFF2 one. A glyph is
    // one em wide; its name spelt out in a fallback font would be several times that.
    void buttonsShowIconGlyphs()
    {
        QFETCH(QString, button);
        QFETCH(qreal, glyphSize);
        QStringList registered;
        for (int id = 0; id < 8; ++id)
            registered += QFontDatabase::applicationFontFamilies(id);
        QVERIFY2(registered.contains(QString::fromLatin1(Icons::family)), qPrintable(registered.join(", ")));
        auto *face = item(qPrintable(button))->property("contentItem").value<QQuickItem *>();
        QVERIFY(face);
        QCOMPARE(face->property("contentWidth").toReal(), glyphSize);
    }

    void arrowsNeedTwoFavorites_data()
    {
        QTest::addColumn<QList<int>>("favorites");
        QTest::addColumn<bool>("shown");
        QTest::newRow("none") << QList<int>{} << false;
        QTest::newRow("one") << QList<int>{1} << false;
        QTest::newRow("two") << QList<int>{1, 2} << true;
    }
    void arrowsNeedTwoFavorites()
    {
        QFETCH(QList<int>, favorites);
        QFETCH(bool, shown);
        m_state.setFavorites(favorites);
        rebuild();
        // The arrows are made only while they show.
        const auto showing = [this](const char *name) { return item(name) && item(name)->isVisible(); };
        QTRY_COMPARE(showing("previousFavoriteButton"), shown);
        QTRY_COMPARE(showing("nextFavoriteButton"), shown);
        // Their glyphs come from the outlined icon font, registered when first asked for: one
        // ligature glyph as wide as its size (50 px), not the icon's name spelt out in letters.
        for (const char *name : {"previousFavoriteButton", "nextFavoriteButton"}) {
            if (!shown)
                break;
            const auto *glyph = item(name)->property("contentItem").value<QQuickItem *>();
            QVERIFY(glyph);
            QVERIFY2(glyph->implicitWidth() <= 60, qPrintable(QString::number(glyph->implicitWidth())));
        }
    }

    void buttonsOnAWindow720High()
    {
        resizeTo(500, 720);
        m_state.setHideAds(false);
        rebuild();
        QCOMPARE(item("favoriteButton")->y(), 160.0);
        QVERIFY(item("removeAdsButton")->isVisible());
        QCOMPARE(item("removeAdsButton")->y(), 60.0);
        QCOMPARE(item("menuButton")->y() + item("menuButton")->height(), 704.0);

        m_state.setHideAds(true);
        rebuild();
        QCOMPARE(item("favoriteButton")->y(), 45.0);
        QVERIFY(!item("removeAdsButton")->isVisible());
        m_state.setHideAds(false);
        rebuild();
    }

    void legendPanelOnlyInLandscape()
    {
        // Square and one pixel wider, both wide enough for the key panel's text.
        resizeTo(900, 900);
        QVERIFY(!item("legendPanel")->isVisible());
        resizeTo(901, 900);
        QVERIFY(item("legendPanel")->isVisible());
        QCOMPARE(item("legendPanel")->width(), 901.0 / 4);
    }

    // The key panel shows only where its text can be read; narrower, the forecast takes the
    // whole width.
    void compactLayoutBelowTheKeyPanelsWidth_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("keyPanel");
        QTest::newRow("wide") << QSize(1000, 700) << true;
        QTest::newRow("just wide enough") << QSize(720, 500) << true;
        QTest::newRow("one pixel narrower") << QSize(719, 500) << false;
        QTest::newRow("the smallest window") << QSize(480, 360) << false;
    }
    void compactLayoutBelowTheKeyPanelsWidth()
    {
        QFETCH(QSize, window);
        QFETCH(bool, keyPanel);
        resizeTo(window.width(), window.height());
        QCOMPARE(item("legendPanel")->isVisible(), keyPanel);
        QQuickItem *area = item("forecastArea");
        QCOMPARE(area->width(), keyPanel ? window.width() * 3.0 / 4 : double(window.width()));
        // The title line keeps the whole of its text.
        QQuickItem *title = item("titleText");
        QVERIFY(title->mapRectToScene(title->boundingRect()).left() >= area->mapToScene({0, 0}).x());
        QVERIFY(title->width() <= area->width());
    }

    // The window asks the window manager for the minimum the layout is made for (the end-to-end
    // tests see a real window manager keep it); a start fits the stored size to the same one.
    void minimumSizeIsTheLayoutsMinimum() { QCOMPARE(m_window->minimumSize(), kMinimumWindowSize); }

    // Task bars and several windows tell the cities apart.
    void windowTitleNamesTheCity()
    {
        QCOMPARE(m_window->title(), QStringLiteral("Калининград (РФ) — Прогноз погоды"));
        const QString before = m_state.cityName();
        m_state.setCityName(QStringLiteral("Гродно (РБ)"));
        QCOMPARE(m_window->title(), QStringLiteral("Гродно (РБ) — Прогноз погоды"));
        m_state.setCityName(before);
    }

    // The mask covers the picture's own rectangle, whether the window leaves room around the
    // picture or makes it shrink: its top edge is the strip's lower edge (120 of 660 rows).
    void maskLiesOnThePicture_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("wider and taller than the picture") << QSize(960, 720);
        QTest::newRow("narrower than the picture") << QSize(400, 720);
    }
    void maskLiesOnThePicture()
    {
        QFETCH(QSize, window);
        resizeTo(window.width(), window.height());
        QTRY_COMPARE(m_forecast.status(), ForecastController::Shown);
        QQuickItem *picture = nullptr, *mask = nullptr;
        QTRY_VERIFY((picture = item("forecastPicture")) && (mask = item("mask")) && mask->isVisible());
        const QRectF shown = picture->mapRectToScene(picture->boundingRect());
        const QRectF masked = mask->mapRectToScene(mask->boundingRect());
        QVERIFY(shown.width() <= window.width() && shown.height() > 0);
        QCOMPARE(masked.left(), shown.left());
        QCOMPARE(masked.width(), shown.width());
        QCOMPARE(masked.bottom(), shown.bottom());
        QCOMPARE(masked.top(), shown.top() + shown.height() * 120 / 660);
    }

    void keyboardStepsThroughFavorites()
    {
        m_state.setFavorites({1, 2});
        rebuild();
        m_window->requestActivate();
        LogCapture log;
        QTest::keyClick(m_window, Qt::Key_Right);
        QTRY_VERIFY(log.messages().join('\n').contains("-> Next favorite city: "));
        QCOMPARE(m_state.cityId(), 2);
        QTest::keyClick(m_window, Qt::Key_Left);
        QTRY_COMPARE(m_state.cityId(), 1);
        m_state.setFavorites({});
        rebuild();
    }

    // The failure screen: its text reads at 4.5:1 or better against what lies behind it, and a
    // retry while the service still fails shows itself (busy button, then one more failed try).
    void failureScreenReadsAndAnswersItsRetry()
    {
        // An undecodable picture drops the kept one, so the load ends with an error.
        // (A fresh forecast on screen first: a failure over a cached one is only a badge.)
        rebuild();
        QTRY_VERIFY(m_forecast.status() == ForecastController::Shown && !m_forecast.fromCache());
        const auto clear = qScopeGuard([this] { m_standin.clearFaults(); });
        StandinServer::Fault bad;
        bad.undecodable = true;
        m_standin.setFault(StandinServer::picturePath(), bad);
        rebuild();
        QTRY_COMPARE(m_forecast.status(), ForecastController::Failed);
        QQuickItem *text = nullptr;
        QTRY_VERIFY((text = item("failureText")) && text->isVisible());
        QTest::qWait(100); // drawn

        const QImage grab = m_window->grabWindow();
        const qreal dpr = grab.devicePixelRatio();
        const QRectF shown = text->mapRectToScene(text->boundingRect());
        // Left of the first glyph, inside the text's padding: what the text lies on.
        const QPoint behind = (QPointF(shown.left() + 5, shown.center().y()) * dpr).toPoint();
        const QColor back = grab.pixelColor(behind);
        const QColor fore = text->property("color").value<QColor>();
        const auto luminance = [](const QColor &c) {
            const auto channel = [](qreal v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        const qreal lighter = std::max(luminance(fore), luminance(back));
        const qreal darker = std::min(luminance(fore), luminance(back));
        const qreal contrast = (lighter + 0.05) / (darker + 0.05);
        QVERIFY2(contrast >= 4.5,
                 qPrintable(QStringLiteral("%1 on %2: %3:1").arg(fore.name(), back.name()).arg(contrast)));

        QQuickItem *retry = item("retryButton");
        QVERIFY(retry && retry->isEnabled());
        QTest::mouseClick(m_window, Qt::LeftButton, {}, retry->mapToScene(retry->boundingRect().center()).toPoint());
        QTRY_VERIFY(item("retryBusy") && item("retryBusy")->isVisible());
        QVERIFY(!item("retryButton")->isEnabled());
        QTRY_VERIFY(item("failureText") && item("failureText")->property("text").toString().contains("попыток: 2"));
        QTRY_VERIFY(item("retryButton")->isEnabled());
        QVERIFY(!item("retryBusy")->isVisible());

        m_standin.clearFaults();
        retry = item("retryButton");
        QTest::mouseClick(m_window, Qt::LeftButton, {}, retry->mapToScene(retry->boundingRect().center()).toPoint());
        QTRY_COMPARE(m_forecast.status(), ForecastController::Shown);
    }

    // The keys that open the menu, the city dialog and the shortcuts sheet; the sheet names every
    // key the home screen answers to.
    void keysOpenTheMenuTheCitiesAndTheSheet_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("popup");
        QTest::newRow("F10") << int(Qt::Key_F10) << int(Qt::NoModifier) << "mainMenu";
        QTest::newRow("Alt alone") << int(Qt::Key_Alt) << int(Qt::NoModifier) << "mainMenu";
        QTest::newRow("Ctrl+L") << int(Qt::Key_L) << int(Qt::ControlModifier) << "cityDialog";
        QTest::newRow("F1") << int(Qt::Key_F1) << int(Qt::NoModifier) << "shortcutsDialog";
    }
    void keysOpenTheMenuTheCitiesAndTheSheet()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, popup);
        m_window->requestActivate();
        QTest::keyClick(m_window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QObject *opened = nullptr;
        QTRY_VERIFY((opened = m_window->findChild<QObject *>(popup)) && opened->property("opened").toBool());
        if (popup == QLatin1String("shortcutsDialog")) {
            QString keys;
            for (const QVariant &row : opened->property("rows").toList())
                keys += row.toList().value(0).toString() + QLatin1Char('\n');
            for (const char *name : {"F10",    "Alt",    "Ctrl+L", "F5",        "Ctrl+R",       "Ctrl++",    "Ctrl+0",
                                     "F1",     "Escape", "Enter",  "Tab",       "Ctrl+Q",       "Ctrl+1",    "Ctrl+3",
                                     "Ctrl+S", "Ctrl+C", "Ctrl+U", "Shift+F10", "Shift+\u2190", "Backspace", "Home"})
                QVERIFY2(keys.contains(QString::fromUtf8(name)), name);
        }
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!opened->property("visible").toBool());
    }

    // Alt held for another key is no menu key.
    void altWithAnotherKeyOpensNothing()
    {
        m_window->requestActivate();
        QTest::keyPress(m_window, Qt::Key_Alt);
        QTest::keyClick(m_window, Qt::Key_X, Qt::AltModifier);
        QTest::keyRelease(m_window, Qt::Key_Alt);
        QTest::qWait(100);
        QObject *menu = m_window->findChild<QObject *>(QStringLiteral("mainMenu"));
        QVERIFY(!menu || !menu->property("visible").toBool());
    }

    // A cached forecast whose fresh load failed: the age line with the badge and the retry sits
    // above the forecast, never over it, and the retry brings the fresh one in its place.
    void cachedForecastWithAFailedLoad()
    {
        // Both cities were shown once, so both are in the cache.
        m_state.setFavorites({1, 2});
        rebuild();
        QTRY_COMPARE(m_forecast.status(), ForecastController::Shown);
        QTRY_VERIFY(QFileInfo::exists(ForecastCache::defaultDirectory() + QStringLiteral("/1.picture.fc")));
        m_home.nextFavorite();
        QTRY_COMPARE(m_forecast.status(), ForecastController::Shown);
        QTRY_VERIFY(QFileInfo::exists(ForecastCache::defaultDirectory() + QStringLiteral("/2.picture.fc")));

        StandinServer::Fault reset;
        reset.resetMidBody = true;
        m_standin.setFault(StandinServer::pagePath(), reset);
        m_home.previousFavorite();
        QTRY_VERIFY(m_forecast.loadFailed());
        QCOMPARE(m_forecast.status(), ForecastController::Shown);
        QVERIFY(m_forecast.fromCache());
        QQuickItem *ageBar = item("ageBar");
        QQuickItem *view = item("forecastView");
        QTRY_VERIFY(ageBar->isVisible());
        // The badge and the retry are made when the load fails.
        QTRY_VERIFY(item("errorBadge") && item("errorBadge")->isVisible());
        QTRY_VERIFY(item("badgeRetryButton") && item("badgeRetryButton")->isVisible());
        const QRectF bar = ageBar->mapRectToScene(ageBar->boundingRect());
        const QRectF forecast = view->mapRectToScene(view->boundingRect());
        QVERIFY2(
            forecast.top() >= bar.bottom(),
            qPrintable(QStringLiteral("forecast top %1, age line bottom %2").arg(forecast.top()).arg(bar.bottom())));
        // The pill stays inside the window and clear of the floating buttons, with the retry
        // inside it, at the usual width and a narrow one (its words are elided instead), with the
        // star below the advertising button and, with the advertising hidden, at the top beside
        // the pill, which the retry makes taller than its text.
        const QSize original = m_window->size();
        for (const bool hideAds : {false, true}) {
            if (hideAds) {
                m_state.setHideAds(true);
                rebuild();
                QTRY_VERIFY(m_forecast.loadFailed());
            }
            for (const int width : {original.width(), 560}) {
                if (width != m_window->width())
                    resizeTo(width, m_window->height());
                QTRY_VERIFY(item("badgeRetryButton") && item("badgeRetryButton")->isVisible());
                const QRectF pill = ageBar->mapRectToScene(ageBar->boundingRect());
                QVERIFY2(
                    pill.left() >= 0 && pill.right() <= width,
                    qPrintable(
                        QStringLiteral("%1 px: the pill spans %2..%3").arg(width).arg(pill.left()).arg(pill.right())));
                for (const char *name : {"favoriteButton", "menuButton", "previousFavoriteButton", "nextFavoriteButton",
                                         "removeAdsButton"}) {
                    QQuickItem *button = item(name);
                    if (!button || !button->isVisible())
                        continue;
                    const QRectF round = button->mapRectToScene(button->boundingRect());
                    QVERIFY2(!pill.intersects(round),
                             qPrintable(QStringLiteral("%1 px: the pill %2..%3 meets %4 at %5..%6")
                                            .arg(width)
                                            .arg(pill.left())
                                            .arg(pill.right())
                                            .arg(QLatin1String(name))
                                            .arg(round.left())
                                            .arg(round.right())));
                }
                QQuickItem *retry = item("badgeRetryButton");
                const QRectF retryRect = retry->mapRectToScene(retry->boundingRect());
                QVERIFY2(pill.contains(retryRect.center()) && retryRect.right() <= pill.right(),
                         qPrintable(QStringLiteral("%1 px: the retry ends at %2, the pill at %3")
                                        .arg(width)
                                        .arg(retryRect.right())
                                        .arg(pill.right())));
            }
            resizeTo(original.width(), original.height());
        }
        m_state.setHideAds(false);

        m_standin.clearFaults();
        QQuickItem *retry = item("badgeRetryButton");
        QTest::mouseClick(m_window, Qt::LeftButton, {}, retry->mapToScene(retry->boundingRect().center()).toPoint());
        QTRY_VERIFY(!m_forecast.fromCache());
        QCOMPARE(m_forecast.status(), ForecastController::Shown);
        QTRY_VERIFY(!ageBar->isVisible());
        QCOMPARE(view->mapToScene(QPointF()).y(), view->parentItem()->mapToScene(QPointF()).y());
        m_state.setFavorites({});
        rebuild();
    }

    // Ctrl+plus and Ctrl+minus zoom the shown forecast by 1.25 and 0.8, within 1..5; Ctrl+0 resets.
    void keyboardZoomsTheForecast()
    {
        QTRY_COMPARE(m_forecast.status(), ForecastController::Shown);
        QQuickItem *viewer = nullptr;
        QTRY_VERIFY((viewer = item("forecastViewer")));
        const auto zoom = [viewer] { return viewer->property("zoom").toReal(); };
        m_window->requestActivate();
        QTRY_VERIFY(m_window->isActive());
        QTest::keyClick(m_window, Qt::Key_Plus, Qt::ControlModifier);
        QTRY_VERIFY(qFuzzyCompare(zoom(), 1.25));
        QTest::keyClick(m_window, Qt::Key_Equal, Qt::ControlModifier);
        QTRY_VERIFY(qFuzzyCompare(zoom(), 1.5625));
        QTest::keyClick(m_window, Qt::Key_Minus, Qt::ControlModifier);
        QTRY_VERIFY(qFuzzyCompare(zoom(), 1.25));
        QTest::keyClick(m_window, Qt::Key_0, Qt::ControlModifier);
        QTRY_VERIFY(qFuzzyCompare(zoom(), 1.0));
        QTest::keyClick(m_window, Qt::Key_Minus, Qt::ControlModifier); // not below 1
        QTest::keyClick(m_window, Qt::Key_Plus, Qt::ControlModifier);
        QTRY_VERIFY(qFuzzyCompare(zoom(), 1.25));
        QTest::keyClick(m_window, Qt::Key_0, Qt::ControlModifier);
        QTRY_VERIFY(qFuzzyCompare(zoom(), 1.0));
    }

    void errorMarkStaysUntilTheNextLoadEnds()
    {
        // The step back to city 1 above shows its cached forecast first; the fresh one comes next.
        QTRY_VERIFY(m_forecast.status() == ForecastController::Shown && !m_forecast.fromCache());
        // An undecodable picture drops the kept one, so the load ends with an error.
        StandinServer::Fault bad;
        bad.undecodable = true;
        m_standin.setFault(StandinServer::picturePath(), bad);
        rebuild();
        QTRY_COMPARE(m_forecast.status(), ForecastController::Failed);
        QTRY_VERIFY(item("errorMark") && item("errorMark")->isVisible());

        // The next load is slow: the error mark stays while it runs.
        StandinServer::Fault delayed;
        delayed.delayMs = 400;
        m_standin.setFault(StandinServer::pagePath(), delayed);
        m_standin.clearFault(StandinServer::picturePath());
        rebuild();
        QCOMPARE(m_forecast.status(), ForecastController::Failed);
        QVERIFY(item("errorMark") && item("errorMark")->isVisible());
        QTRY_COMPARE(m_forecast.status(), ForecastController::Shown);
        // The mark is gone with its status.
        QTRY_VERIFY(!item("errorMark") || !item("errorMark")->isVisible());
        m_standin.clearFaults();
    }

    void reloadAfterAPictureShowsTheWaitingView()
    {
        QTRY_COMPARE(m_forecast.status(), ForecastController::Shown);
        StandinServer::Fault delayed;
        delayed.delayMs = 400;
        m_standin.setFault(StandinServer::pagePath(), delayed);
        rebuild();
        QCOMPARE(m_forecast.status(), ForecastController::Waiting);
        QTRY_VERIFY(item("waitingView") && item("waitingView")->isVisible());
        QCOMPARE(m_forecast.status(), ForecastController::Waiting);
        QTRY_COMPARE(m_forecast.status(), ForecastController::Shown);
        QTRY_VERIFY(!item("waitingView") || !item("waitingView")->isVisible());
        m_standin.clearFaults();
    }

    void updateNoticeWhenANewerBuildIsOut()
    {
        m_standin.setConfigBody(R"({"build":"13"})");
        QSignalSpy notices(&m_home, &MyHomePageState::updateNotice);
        m_startup->buildApp();
        QTRY_COMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().toString(), QStringLiteral("🔥   Вышла новая версия приложения!"));
        QObject *notice = m_window->findChild<QObject *>(QStringLiteral("updateNotice"));
        QVERIFY(notice);
        QTRY_VERIFY(notice->property("visible").toBool());
        m_standin.setConfigBody(R"({"update_url":"false","build":"12"})");
    }

    void configurationServerAnswering404()
    {
        StandinServer::Fault missing;
        missing.status = 404;
        m_standin.setFault(QStringLiteral("/config.json"), missing);
        LogCapture log;
        m_startup->buildApp();
        QTRY_VERIFY(log.messages().contains("-> WARNING: Information about updates is currently unavailable ..."));
        QVERIFY(m_state.hasRemoteConfig());
        QVERIFY(m_state.remoteConfig()->isEmpty());
        m_standin.clearFaults();
    }
};

QTEST_MAIN(TestHomePage)
#include "tst_homepage.moc"
