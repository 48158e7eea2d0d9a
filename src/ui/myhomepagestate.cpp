/*
 * Keeps the home page's state for QML as a single shared object and decides when the screen is
 * rebuilt and when a forecast load starts. Rebuild requests mark a load as wanted and queue one
 * build. build records the window size and orientation, and starts the load only once the size,
 * the package info and the preferences are all in. Resizes after the first size wait for a settle
 * timer, lifecycle changes reload after a long enough absence, and the floating buttons'
 * rectangles are computed so that the chart can be laid out clear of them.
 */
#include "ui/myhomepagestate.h"

#include "app/appstate.h"
#include "app/logging.h"
#include "forecast/forecastcontroller.h"
#include "ui/favorites.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QJSEngine>
#include <QQuickWindow>

#include <utility>

namespace {

qint64 nowMillis()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString stateName(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationSuspended:
        return QStringLiteral("suspended");
    case Qt::ApplicationHidden:
        return QStringLiteral("hidden");
    case Qt::ApplicationInactive:
        return QStringLiteral("inactive");
    case Qt::ApplicationActive:
        break;
    }
    // Active, and any value the switch does not return for, reads as "active".
    return QStringLiteral("active");
}

QString sizeText(const QSizeF &size)
{
    // One decimal each, for example "Size(390.0, 844.0)".
    return QStringLiteral("Size(%1, %2)").arg(size.width(), 0, 'f', 1).arg(size.height(), 0, 'f', 1);
}

} // namespace

MyHomePageState::MyHomePageState(AppState &state, ForecastController &forecast, Preferences &preferences,
                                 QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_forecast(forecast)
    , m_preferences(preferences)
{
    m_resizeSettle.setSingleShot(true);
    m_resizeSettle.setInterval(kResizeSettleMs);
    connect(&m_resizeSettle, &QTimer::timeout, this, &MyHomePageState::settled);
}

MyHomePageState::~MyHomePageState() = default;

MyHomePageState &MyHomePageState::instance()
{
    // Created on first use and never deleted, so it lives for the whole process.
    static MyHomePageState *state = new MyHomePageState(AppState::instance(), ForecastController::instance());
    return *state;
}

MyHomePageState *MyHomePageState::create(QQmlEngine *, QJSEngine *)
{
    MyHomePageState *state = &instance();
    // CppOwnership keeps the QML engine from deleting the shared instance.
    QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    return state;
}

void MyHomePageState::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    m_window = window;
    emit windowChanged();
}

void MyHomePageState::initState()
{
    // A second call does nothing, so the lifecycle handler is connected only once.
    if (m_initialised)
        return;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState s) { lifecycleChange(s, nowMillis()); });
    m_initialised = true;
    emit initialisedChanged(); // the splash goes
}

void MyHomePageState::lifecycleChange(Qt::ApplicationState state, qint64 now)
{
    // Recorded on every change, whether the app becomes active or not.
    m_sinceLoadMillis = now - m_forecast.lastLoadMillis();
    QString why;
    bool reloads = false;
    if (state != Qt::ApplicationActive) {
        why = stateName(state);
    } else if (!m_forecast.hasFinishedLoad()) {
        // While no load has finished yet the first one is on its way (or starts once the start-up
        // reads are in): the window becoming active at start-up is part of the start, not a return.
        why = QStringLiteral("active before the first load has ended");
    } else {
        // Reloads only when more than kReloadAfterMs have passed since the last load.
        reloads = m_sinceLoadMillis > kReloadAfterMs;
        why = QStringLiteral("active %1 ms after the last load").arg(m_sinceLoadMillis);
        if (m_forecast.lastLoadMillis() == 0)
            why += QStringLiteral(" (none recorded)"); // the loads so far failed before recording one
    }
    // The decision is logged, so that a test (or a user's log) sees that nothing was done and why.
    debugPrintEx(QStringLiteral("-> Lifecycle: %1: %2")
                     .arg(why, reloads ? QStringLiteral("reload") : QStringLiteral("no reload")));
    if (reloads)
        reload();
}

void MyHomePageState::requestRebuild(const std::function<void()> &change)
{
    // The load stays wanted even if a build is already queued; a later build starts it once
    // readyToLoad holds.
    m_loadWanted = true;
    // The change runs at once, before the build it queues.
    if (change)
        change();
    scheduleBuild();
}

void MyHomePageState::scheduleBuild()
{
    // Requests made while a build is queued or running schedule nothing more.
    if (m_building || m_buildScheduled)
        return;
    m_buildScheduled = true;
    // Queued, so that several requests in one event-loop turn end in a single build.
    QMetaObject::invokeMethod(this, &MyHomePageState::build, Qt::QueuedConnection);
}

void MyHomePageState::reload()
{
    requestRebuild({});
}

void MyHomePageState::savePreferences()
{
    m_preferences.save(m_state);
}

void MyHomePageState::setScreenSize(qreal width, qreal height)
{
    const QSizeF size(width, height);
    // Once a size is known, the same size again changes nothing.
    if (m_haveWindowSize && size == m_windowSize)
        return;
    m_windowSize = size;
    if (!m_haveWindowSize) {
        // The first size builds at once, with a load; later sizes wait for the settle timer.
        m_haveWindowSize = true;
        reload();
        return;
    }
    // Every build starts a forecast load, so a resize drag rebuilds once it has settled.
    m_resizeSettle.start();
}

void MyHomePageState::settled()
{
    // For the Picture source a settled resize reloads, unlike the drawn chart below, which only
    // needs a new layout.
    if (m_forecast.source() == Forecast::Source::Picture) {
        reload();
        return;
    }
    // The drawing follows the size by itself: lay the screen out again, without a load of its own
    // (a load that is already wanted stays wanted).
    scheduleBuild();
}

void MyHomePageState::build()
{
    m_buildScheduled = false;
    if (!m_haveWindowSize)
        return; // the first size builds
    // Set while building, so scheduleBuild calls made meanwhile queue nothing.
    m_building = true;
    // A square window counts as portrait.
    m_isLandscape = m_windowSize.width() > m_windowSize.height();
    m_state.setSceenSize(m_windowSize);
    debugPrintEx(QStringLiteral("-> Screen size: ") + sizeText(m_windowSize));
    ++m_buildCount;
    // A wanted load waits for readyToLoad; it stays wanted, and a later build tries again.
    if (m_loadWanted && readyToLoad()) {
        m_loadWanted = false;
        m_forecast.load();
    }
    m_building = false;
    emit built();
}

qreal MyHomePageState::screenHeight() const
{
    // Returns 0 while the app state has no screen size yet.
    return m_state.sceenSize() ? m_state.sceenSize()->height() : 0.0;
}

bool MyHomePageState::readyToLoad() const
{
    return m_haveWindowSize && m_state.packageInfoLoaded() && m_state.prefsLoaded();
}

bool MyHomePageState::showFavoriteArrows() const
{
    return m_state.favorites().size() >= 2;
}

bool MyHomePageState::showAdsButton() const
{
    return m_forecast.hasAdStrip() && !m_state.hideAds();
}

bool MyHomePageState::isFavorite() const
{
    return isFavorieCity(m_state, m_state.cityId());
}

qreal MyHomePageState::favoriteButtonTopMargin() const
{
    // Only the top is used, so the page width passed is 0.
    return floatingButtonRect(FavoriteButton, 0, screenHeight(), showAdsButton()).top();
}

qreal MyHomePageState::adsButtonTopMargin() const
{
    return floatingButtonRect(RemoveAdsButton, 0, screenHeight(), true).top();
}

QRectF MyHomePageState::floatingButtonRect(FloatingButton which, qreal pageWidth, qreal pageHeight, bool adsButton)
{
    // FloatingButton's size: 56 px, or its glyph and 16 px when larger (the arrows' 50 px glyphs).
    constexpr qreal kButton = 56;
    constexpr qreal kArrow = 66;
    constexpr qreal kMenuMargin = 16;
    constexpr qreal kArrowMargin = 12;
    switch (which) {
    case MenuButton:
        // Bottom-right corner, 16 px in: a 400×800 page gives (328, 728).
        return QRectF(pageWidth - kMenuMargin - kButton, pageHeight - kMenuMargin - kButton, kButton, kButton);
    case PreviousFavoriteButton:
        // Centred vertically: on an 800 px page the top is (800 - 66) / 2 = 367.
        return QRectF(kArrowMargin, (pageHeight - kArrow) / 2, kArrow, kArrow);
    case NextFavoriteButton:
        return QRectF(pageWidth - kArrow, (pageHeight - kArrow) / 2, kArrow, kArrow);
    // Example: on an 1800 px page the top is 340 with the ads button and 45 without it.
    case FavoriteButton:
        // Below the advertising button while it is there.
        return QRectF(pageWidth - kButton, adsButton ? pageHeight / 6.0 + 40.0 : 45.0, kButton, kButton);
    case RemoveAdsButton:
        break;
    }
    // The remove-ads button sits at the right edge; an 1800 px page gives a top of 1800/18 + 20 =
    // 120.
    return QRectF(pageWidth - kButton, pageHeight / 18.0 + 20.0, kButton, kButton);
}

QList<QRectF> MyHomePageState::floatingButtonRects(const QSizeF &page, bool favoriteArrows, bool adsButton)
{
    QList<QRectF> rects;
    for (const FloatingButton which :
         {MenuButton, PreviousFavoriteButton, NextFavoriteButton, FavoriteButton, RemoveAdsButton}) {
        // The arrows are included only with favoriteArrows, and the remove-ads button only with
        // adsButton.
        if ((which == PreviousFavoriteButton || which == NextFavoriteButton) && !favoriteArrows)
            continue;
        if (which == RemoveAdsButton && !adsButton)
            continue;
        rects.append(floatingButtonRect(which, page.width(), page.height(), adsButton));
    }
    return rects;
}

QVariantList MyHomePageState::chartKeepClear(qreal pageWidth, qreal pageHeight, qreal chartX, qreal chartY,
                                             bool favoriteArrows, bool adsButton)
{
    QVariantList rects;
    for (const QRectF &r : floatingButtonRects(QSizeF(pageWidth, pageHeight), favoriteArrows, adsButton))
        rects.append(r.translated(-chartX, -chartY));
    return rects;
}

void MyHomePageState::removeAds()
{
    m_state.setHideAds(true);
    savePreferences();
    reload();
}

void MyHomePageState::toggleFavorite()
{
    toggleFavoriteCity(
        m_state, [this] { savePreferences(); }, [this] { reload(); });
}

void MyHomePageState::nextFavorite()
{
    // The city change runs inside requestRebuild, so the build and the load it starts see the new
    // city.
    requestRebuild([this] { goToNextFavoriteCity(m_state, [this] { savePreferences(); }); });
}

void MyHomePageState::previousFavorite()
{
    requestRebuild([this] { goToPreviousFavoriteCity(m_state, [this] { savePreferences(); }); });
}

Startup::ScreenHooks MyHomePageState::startupHooks()
{
    return {
        [this](const std::function<void()> &change) { requestRebuild(change); },
        [this](std::function<void()> check) {
            // Without a window, the check runs on the next event-loop turn.
            if (!m_window) {
                QTimer::singleShot(0, this, std::move(check));
                return;
            }
            // Single-shot: the check runs after the next frame is swapped, and update makes sure
            // such a frame comes.
            connect(m_window, &QQuickWindow::frameSwapped, this, std::move(check), Qt::SingleShotConnection);
            m_window->update();
        },
        [this](const QString &text) {
            // Returns whether the notice could be shown: false while there is no visible window.
            if (!m_window || !m_window->isVisible())
                return false;
            emit updateNotice(text);
            return true;
        },
    };
}
