// ForecastController: the forecast of the current city, from its load to what the forecast view
// shows.
#pragma once

#include "app/settings.h"
#include "chart/meteogramchart.h"
#include "forecast/forecastcache.h"
#include "forecast/forecastload.h"
#include "forecast/imageex.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppState;
class QQmlEngine;
class QJSEngine;

// The one owner of the forecast's life: it starts a load of the configured source when the home
// screen asks (load()), keeps only the newest load (starting one supersedes the running one: its
// request is aborted and its result never shown), owns the picture holder of the picture source,
// records the time of the last load and tells the view what to show through one status:
//
// - Waiting: a load runs. After a failed load the status stays Failed until the next load of the
//   same city ends (a load of another city waits), and a picture that is ready while the remote
//   configuration has not arrived waits for it.
// - Shown: the newest load's forecast is there: the picture with its mask and vertical amendment
//   (picture source; "-> verticalAmendment = " and "-> Mask: " are logged then), or the chart
//   (model source).
// - Failed: the newest load failed; failureText says what failed, in Russian, for the user.
//
// With a cache (the process instance has one), every good answer is kept per city and source, and
// at start and on every change of city the cached forecast of that city is shown at once
// (fromCache, dated by ageText) while the fresh one loads; it stays Shown while loads of the same
// city run, and when one fails it stays on screen with the failure as a badge (loadFailed) instead
// of the error mark. A change of city leaves nothing of the previous city on screen: no badge, age
// or failure text, and not the picture kept for failed pages. A cached forecast is shown as a fresh
// one would be, from the current hour; one wholly in the past (stale) from its first step.
//
// QML's ForecastController singleton is the process instance (instance()).
class ForecastController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(Source source READ source CONSTANT)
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
    // The forecast on screen came from the cache: "Прогноз от 17.12 14:00 — 3 ч назад" (kept up to
    // date every minute), red when the forecast lies wholly in the past.
    Q_PROPERTY(bool fromCache READ fromCache NOTIFY changed)
    Q_PROPERTY(QString ageText READ ageText NOTIFY ageChanged)
    Q_PROPERTY(bool stale READ stale NOTIFY ageChanged)
    // The newest load failed while the cached forecast stays on screen.
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)

public:
    enum Source { Model, Picture };
    Q_ENUM(Source)
    enum Status { Waiting, Shown, Failed };
    Q_ENUM(Status)

    // Without a cache directory nothing is cached.
    ForecastController(AppState &state, Settings::Source source, std::optional<QString> cacheDirectory = {},
                       QObject *parent = nullptr);

    // The process instance, with the source of appSettings() and the cache in the user's cache
    // directory.
    static ForecastController &instance();
    static ForecastController *create(QQmlEngine *, QJSEngine *);

    // Starts a load of the current city's forecast; the running one, if any, is superseded.
    void load();

    Source source() const { return m_source; }
    bool hasAdStrip() const { return m_source == Picture; }
    Status status() const { return m_status; }
    QString failureText() const { return m_failureText; }
    QUrl picture() const { return m_picture; }
    QSize pictureSize() const { return m_pictureSize; }
    double verticalAmendment() const { return m_verticalAmendment; }
    QString maskAsset() const { return m_maskAsset; }
    MeteogramChart chart() const { return m_chart; }
    bool fromCache() const { return m_cachedFetch.isValid(); }
    QString ageText() const;
    bool stale() const;
    bool loadFailed() const { return m_loadFailed; }

    // The newest load (nullptr before the first).
    ForecastLoad *currentLoad() const { return m_load; }
    // Whether any load has ended (failed ones included).
    bool hasFinishedLoad() const { return m_finishedLoads > 0; }
    // The wall-clock time of the last load, as the loads record it (0 before the first).
    qint64 lastLoadMillis() const { return m_lastLoadMillis; }
    ImageEx &forecastPicture() { return m_forecastPicture; }

    // The view reports that the forecast is on screen (the picture under its mask, or the chart).
    Q_INVOKABLE void notifyShown() { emit shown(); }

    // The user's words for a failure: what failed, not how.
    static QString failureMessage(const Failure &failure);
    // Divisor that places the mask's top edge: 0 without the strip, else picture height / 120.
    static double verticalAmendmentFor(bool hideAds, int imageHeight);
    // The mask made for the picture's width; a fully transparent one for any other width.
    static QString maskAssetFor(int imageWidth);

signals:
    void changed();
    // A minute has passed: the age line reads anew.
    void ageChanged();
    // The forecast is on screen.
    void shown();

private:
    // What the cache knows a city by.
    struct CityKey
    {
        int id = 0;
        QString row;
        QString col;
        bool operator==(const CityKey &) const = default;
    };
    CityKey currentCity() const;

    void finished(ForecastLoad *load, const CityKey &city);
    // Shows a finished load's forecast for the city, or (a picture before the configuration)
    // leaves it waiting for the configuration; a shown fresh answer is kept in the cache.
    void show(ForecastLoad *load, const CityKey &city);
    void showResult(ForecastLoad *load);
    // The newest load failed: the error mark, or the badge on the city's cached forecast.
    void showFailure(const Failure &failure, const CityKey &city);
    // Puts a picture on screen with the mask and amendment of its uncropped size.
    void setPicture(const QImage &shown, bool hideAds, QSize uncropped);
    // Shows the city's cached forecast, if the cache has one. True when it did.
    bool showCached(const CityKey &city);
    // Keeps a good answer for the city (after it is on screen).
    void keep(const CityKey &city, ForecastLoad *load);

    AppState &m_state;
    const Source m_source;
    std::optional<ForecastCache> m_cache;
    ImageEx m_forecastPicture;
    QPointer<ForecastLoad> m_load;
    int m_finishedLoads = 0;
    qint64 m_lastLoadMillis = 0;

    Status m_status = Waiting;
    QString m_failureText;
    QUrl m_picture;
    QSize m_pictureSize;
    double m_verticalAmendment = 0.0;
    QString m_maskAsset;
    MeteogramChart m_chart;

    // The city of the newest load, and the load whose picture waits for the configuration.
    std::optional<CityKey> m_loadCity;
    QPointer<ForecastLoad> m_waitingForConfig;
    // The city whose forecast is on screen (none once another city's load has started without a
    // cached forecast), and when a cached one on screen was fetched (invalid when it is a fresh one).
    std::optional<CityKey> m_shownCity;
    QDateTime m_cachedFetch;
    QDateTime m_cachedLastStep;
    bool m_loadFailed = false;
    QTimer m_ageTimer;
};
