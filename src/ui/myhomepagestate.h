// MyHomePageState: the home screen's state and the operations it owns.
#pragma once

#include "app/preferences.h"
#include "app/startup.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRectF>
#include <QSizeF>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppState;
class ForecastController;
class QQmlEngine;
class QJSEngine;

// The one state of the home screen, created once for the process: the screen's size and
// orientation, its floating buttons, the rebuild requests and the lifecycle rule. A build records
// the screen size and, when a load is wanted and the screen is ready to load (readyToLoad), asks
// the forecast controller for a new load of the forecast (the controller shows the newest only).
// Every rebuild request wants a load, and a wanted load stays wanted until a build has started it.
// A resize rebuilds once the size has settled; with the model source, whose drawing follows the
// size by itself, that rebuild lays the screen out again and wants no load of its own (a load
// requested meanwhile still runs).
//
// QML's MyHomePage binds to its properties and calls its invokables; every rule (margins,
// conditions, what a build does) lives here.
class MyHomePageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool initialised READ initialised NOTIFY initialisedChanged)
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool isLandscape READ isLandscape NOTIFY built)
    Q_PROPERTY(qreal screenHeight READ screenHeight NOTIFY built)
    Q_PROPERTY(bool showForecast READ readyToLoad NOTIFY built)
    Q_PROPERTY(bool showFavoriteArrows READ showFavoriteArrows NOTIFY built)
    Q_PROPERTY(bool showAdsButton READ showAdsButton NOTIFY built)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY built)
    Q_PROPERTY(qreal favoriteButtonTopMargin READ favoriteButtonTopMargin NOTIFY built)
    Q_PROPERTY(qreal adsButtonTopMargin READ adsButtonTopMargin NOTIFY built)
    Q_PROPERTY(int buildCount READ buildCount NOTIFY built)

public:
    // The floating buttons, each of them a round button in its square.
    enum FloatingButton { MenuButton, PreviousFavoriteButton, NextFavoriteButton, FavoriteButton, RemoveAdsButton };
    Q_ENUM(FloatingButton)

    // Saves go to `preferences` (the application's store unless a test gives its own).
    MyHomePageState(AppState &state, ForecastController &forecast, Preferences &preferences = Preferences::instance(),
                    QObject *parent = nullptr);
    ~MyHomePageState() override;

    static MyHomePageState &instance();
    static MyHomePageState *create(QQmlEngine *, QJSEngine *);

    bool initialised() const { return m_initialised; }
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    bool isLandscape() const { return m_isLandscape; }
    qreal screenHeight() const;
    // Whether the screen shows a forecast and so may start its load: the window's size is known and
    // both start-up reads (the package information, the preferences) are in. Decided here only.
    bool readyToLoad() const;
    bool showFavoriteArrows() const;
    bool showAdsButton() const;
    bool isFavorite() const;
    qreal favoriteButtonTopMargin() const;
    qreal adsButtonTopMargin() const;

    // Where a floating button lies on a page of that size (the advertising button's presence moves
    // the favourite's star down), in the page's coordinates: the page places the buttons there,
    // and the chart keeps clear of them.
    Q_INVOKABLE static QRectF floatingButtonRect(MyHomePageState::FloatingButton which, qreal pageWidth,
                                                 qreal pageHeight, bool adsButton);
    // The rectangles of the buttons shown on such a page: the menu and the star always, the
    // favourite arrows and the advertising button when shown.
    static QList<QRectF> floatingButtonRects(const QSizeF &page, bool favoriteArrows, bool adsButton);
    // The same, in the coordinates of a chart whose top left corner lies at (chartX, chartY) of
    // the page: what the chart is laid out clear of (a list of rects for QML).
    Q_INVOKABLE static QVariantList chartKeepClear(qreal pageWidth, qreal pageHeight, qreal chartX, qreal chartY,
                                                   bool favoriteArrows, bool adsButton);
    int buildCount() const { return m_buildCount; }
    qint64 sinceLoadMillis() const { return m_sinceLoadMillis; }

    // Runs once, before the first build: the lifecycle observer, then the splash goes. (Start-up
    // reads the package information and the preferences for the screen.)
    void initState();

    // Runs the change at once and builds the home screen once before the next frame; a request
    // made during a build runs its change and causes no further build. Either way it wants a
    // forecast load, which the next build that finds the screen ready to load starts.
    void requestRebuild(const std::function<void()> &change);
    // A rebuild request with an empty change: the next build starts a new forecast load.
    Q_INVOKABLE void reload();
    // Writes all the preferences (later, with the values of that moment).
    Q_INVOKABLE void savePreferences();

    // The window's content size. The first size builds at once; a burst of changes (a resize
    // drag) rebuilds once, when the size has settled for kResizeSettleMs.
    Q_INVOKABLE void setScreenSize(qreal width, qreal height);
    static constexpr int kResizeSettleMs = 150;

    // Lifecycle rule: sinceLoadMillis := now - the last load's time at every change; back to the
    // active state more than kReloadAfterMs (60000 ms) after the last load reloads, once a load has finished
    // (before that the first load is still on its way). Every change logs its decision in one
    // "-> Lifecycle: " line ending in ": reload" or ": no reload".
    void lifecycleChange(Qt::ApplicationState state, qint64 nowMillis);
    static constexpr qint64 kReloadAfterMs = 60000;

    // The floating buttons' actions.
    Q_INVOKABLE void removeAds();
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void nextFavorite();
    Q_INVOKABLE void previousFavorite();

    // What start-up needs of this screen: its rebuild request, the next drawn frame, the update
    // notice.
    Startup::ScreenHooks startupHooks();

signals:
    void initialisedChanged();
    void windowChanged();
    // A build has run: bindings re-read the properties; the legend's zoom starts anew.
    void built();
    // The newer-build notice, to be shown at the bottom of the window for 4 s.
    void updateNotice(const QString &text);

private:
    void build();
    void settled();
    // Builds once before the next frame, without wanting a load.
    void scheduleBuild();

    AppState &m_state;
    ForecastController &m_forecast;
    Preferences &m_preferences;
    QPointer<QQuickWindow> m_window;
    QTimer m_resizeSettle;
    QSizeF m_windowSize;
    bool m_haveWindowSize = false;
    bool m_initialised = false;
    bool m_isLandscape = false;
    bool m_building = false;
    bool m_buildScheduled = false;
    // A rebuild request wants a forecast load that no build has started yet.
    bool m_loadWanted = false;
    int m_buildCount = 0;
    qint64 m_sinceLoadMillis = 0;
};
