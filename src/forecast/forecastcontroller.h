// ForecastController: the forecast of the current city, from its load to what the forecast view
// shows.
#pragma once

#include "app/source.h"
#include "chart/meteogramchart.h"
#include "forecast/forecastcache.h"
#include "forecast/forecastload.h"
#include "forecast/forecastsource.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class AppState;
class QQmlEngine;
class QJSEngine;

// The one owner of the forecast's life: it starts a load of its source (a ForecastSource: the
// picture or the model's numbers) when the home screen asks (load()), keeps only the newest load
// (starting one supersedes the running one: its request is aborted and its result never shown),
// records the time of the last load and tells the view what to show through one status:
//
// - Waiting: a load runs. After a failed load the status stays Failed until the next load of the
//   same city ends (a load of another city waits), and a finished load that its source holds back
//   (a picture before the remote configuration) waits for the configuration.
// - Shown: the newest load's forecast is there, as its source made it: the picture with its mask
//   and vertical amendment, or the chart.
// - Failed: the newest load failed; failureText says what failed, in Russian, for the user.
//
// With a cache (the process instance has one), every good answer is kept per city and source, and
// at start and on every change of city the cached forecast of that city is shown at once
// (fromCache, dated by ageText) while the fresh one loads. The city's forecast on screen (a cached
// one, or a fresh one of a source that keepsShownOnReload: the chart) stays Shown while loads of
// the same city run (reloading), and when one fails it stays on screen, dated by ageText, with the
// failure as a badge (loadFailed) instead of the error mark. A change of city leaves nothing of the previous city on
// screen: no badge, age or failure text, and nothing its source held for it. A cached forecast keeps its time scale: it
// is drawn from its first step, the hours gone greyed; a fresh one from the current hour. Only an answer with a run
// stamp that is a date and hour is kept: one without is shown, not cached.
//
// QML's ForecastController singleton is the process instance (instance()).
class ForecastController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Which source the forecasts come from; the view chooses the picture view or the chart by it.
    Q_PROPERTY(Forecast::Source source READ source CONSTANT)
    // Only the service's picture has an advertising strip to remove.
    Q_PROPERTY(bool hasAdStrip READ hasAdStrip CONSTANT)
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    // Picture source: the picture to show ("image://forecast/<n>"), its size in pixels (the image
    // provider reports sizes divided by the screen's pixel ratio, so the view lays the picture out
    // by this one), the mask and its vertical amendment.
    Q_PROPERTY(QUrl picture READ picture NOTIFY changed)
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY changed)
    Q_PROPERTY(double verticalAmendment READ verticalAmendment NOTIFY changed)
    Q_PROPERTY(QString maskAsset READ maskAsset NOTIFY changed)
    // Model source: the chart to draw.
    Q_PROPERTY(MeteogramChart chart READ chart NOTIFY changed)
    // The forecast on screen came from the cache, or a reload of it failed: "Прогноз от 17.12 14:00 —
    // 3 ч назад" on the place's clock (kept up to date every minute), red when the forecast lies
    // wholly in the past.
    Q_PROPERTY(bool fromCache READ fromCache NOTIFY changed)
    Q_PROPERTY(QString ageText READ ageText NOTIFY ageChanged)
    Q_PROPERTY(bool stale READ stale NOTIFY ageChanged)
    // The newest load failed while the city's forecast (cached or fresh) stays on screen.
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
    // A load of the city whose forecast is on screen runs (the view shows a thin progress bar).
    Q_PROPERTY(bool reloading READ reloading NOTIFY changed)
    // The title line's text before the city's name: the chosen length's for the model source
    // ("Прогноз на 5 дней для г. "; "Прогноз на 5 дней: " for a place that is no catalogue city), the
    // 48 hours' for the picture, which has that length only.
    Q_PROPERTY(QString titlePrefix READ titlePrefix NOTIFY titlePrefixChanged)

public:
    enum Status { Waiting, Shown, Failed };
    Q_ENUM(Status)

    // Without a cache directory nothing is cached.
    ForecastController(AppState &state, std::unique_ptr<ForecastSource> source,
                       std::optional<QString> cacheDirectory = {}, QObject *parent = nullptr);
    // The source of that kind (makeForecastSource).
    ForecastController(AppState &state, Forecast::Source source, std::optional<QString> cacheDirectory = {},
                       QObject *parent = nullptr);

    // The process instance, with the source of appSettings() and the cache in the user's cache
    // directory.
    static ForecastController &instance();
    static ForecastController *create(QQmlEngine *, QJSEngine *);

    // Starts a load of the current city's forecast; the running one, if any, is superseded.
    void load();

    Forecast::Source source() const { return m_source->kind(); }
    bool hasAdStrip() const { return m_source->hasAdStrip(); }
    Status status() const { return m_status; }
    QString failureText() const { return m_failureText; }
    QUrl picture() const { return m_shown.picture; }
    QSize pictureSize() const { return m_shown.pictureSize; }
    double verticalAmendment() const { return m_shown.verticalAmendment; }
    QString maskAsset() const { return m_shown.maskAsset; }
    MeteogramChart chart() const { return m_shown.chart; }
    bool fromCache() const { return m_cachedFetch.isValid(); }
    QString ageText() const;
    bool stale() const;
    bool loadFailed() const { return m_loadFailed; }
    bool reloading() const { return m_status == Shown && m_loadRunning; }
    QString titlePrefix() const;

    // The user chooses a length of forecast (the model source's weather model): it becomes the
    // state's, and the preferences store it from now on, even in a run whose model an option set.
    // The caller saves the preferences and reloads.
    Q_INVOKABLE void chooseWeatherModel(Forecast::WeatherModel model);

    // Until when the service asked to be left alone (a 429 or 503 with Retry-After; invalid when
    // it did not): a load before then sends nothing and fails at once, saying so.
    QDateTime notBefore() const { return m_notBefore; }

    // The newest load (nullptr before the first).
    ForecastLoad *currentLoad() const { return m_load; }
    // Whether any load has ended (failed ones included).
    bool hasFinishedLoad() const { return m_finishedLoads > 0; }
    // The wall-clock time of the last load, as the loads record it (0 before the first).
    qint64 lastLoadMillis() const { return m_lastLoadMillis; }

    // The view reports that the forecast is on screen (the picture under its mask, or the chart).
    Q_INVOKABLE void notifyShown() { emit shown(); }

    // The user's words for a failure: what failed, not how.
    static QString failureMessage(const Failure &failure);

signals:
    void changed();
    // A minute has passed: the age line reads anew.
    void ageChanged();
    void titlePrefixChanged();
    // The forecast is on screen.
    void shown();

private:
    // What the cache knows a city by, with the source's variant (the model, for the model source):
    // a forecast of another variant is another place's for the screen.
    struct CityKey
    {
        int id = 0;
        QString row;
        QString col;
        QString variant;
        bool operator==(const CityKey &) const = default;
    };
    // An answer the app holds for a city: the cached one shown or the fresh one kept.
    struct HeldAnswer
    {
        CityKey city;
        QString run;
        QByteArray payload;
    };
    CityKey currentCity() const;

    void finished(ForecastLoad *load, const CityKey &city);
    // Shows a finished load's forecast for the city, or (when its source holds it back) leaves it
    // waiting for the configuration; a shown fresh answer is kept in the cache.
    void show(ForecastLoad *load, const CityKey &city);
    // The newest load failed: the error mark, or the badge on the city's cached forecast.
    void showFailure(const Failure &failure, const CityKey &city);
    // Puts a forecast on screen: a fresh one (cachedFetch invalid) or a cached one fetched then.
    void present(const ShownForecast &shown, const QDateTime &cachedFetch);
    // Nothing of the cached forecast's dating is left: no age, no badge, no failure text.
    void forgetCachedBadge();
    // The city's cached entry, if the cache has one.
    std::optional<ForecastCache::Entry> cachedEntry(const CityKey &city) const;
    // Shows the city's cached entry. True when it did (false: it does not read, and is discarded).
    bool showCached(const CityKey &city, const ForecastCache::Entry &entry);
    // A load that sends nothing, as the service asked to wait: it fails on the next turn.
    ForecastLoad *waitingLoad();
    // Keeps a good answer for the city (after it is on screen).
    void keep(const CityKey &city, const ForecastLoad &load);

    AppState &m_state;
    const std::unique_ptr<ForecastSource> m_source;
    std::optional<ForecastCache> m_cache;
    QPointer<ForecastLoad> m_load;
    int m_finishedLoads = 0;
    qint64 m_lastLoadMillis = 0;

    Status m_status = Waiting;
    QString m_failureText;
    ShownForecast m_shown;

    // The city of the newest load, and the finished load that waits for the configuration.
    std::optional<CityKey> m_loadCity;
    QPointer<ForecastLoad> m_waitingForConfig;
    // The city whose forecast is on screen (none once another city's load has started without a
    // cached forecast), and when a cached one on screen was fetched (invalid when it is a fresh one).
    std::optional<CityKey> m_shownCity;
    QDateTime m_cachedFetch;
    // When the fresh forecast on screen came (invalid while a cached one is shown).
    QDateTime m_freshAt;
    bool m_loadFailed = false;
    // The newest load has not ended.
    bool m_loadRunning = false;
    QTimer m_ageTimer;
    std::optional<HeldAnswer> m_held;
    QDateTime m_notBefore;
};
