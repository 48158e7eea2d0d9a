// ForecastSource: what the forecast controller asks of a source of forecasts (the picture or the
// model's numbers), and ShownForecast, what a source gives the screen.
#pragma once

#include "app/source.h"
#include "chart/meteogramchart.h"
#include "forecast/expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class ForecastLoad;
class QObject;

// What the forecast view shows of one forecast, fresh or cached: the picture under its mask
// (picture source) or the chart (model source); a source leaves the other part empty.
struct ShownForecast
{
    // The picture as published to the view ("image://forecast/<n>"), its size in pixels, the
    // divisor that places the mask's top edge and the mask's asset.
    QUrl picture;
    QSize pictureSize;
    double verticalAmendment = 0.0;
    QString maskAsset;
    MeteogramChart chart;
    // The time of the forecast's last step (UTC): a cached forecast past it is stale.
    QDateTime lastStep;
};

// A fresh answer as the cache would keep it: the run stamp it is of (forecastDate's form, which
// need not be a date and hour: the cache keeps only those that are) and its payload. The payload
// is made when the cache asks, after the forecast is on screen, because making it may cost
// milliseconds (the picture's PNG); it is made from what the answer was when the draft was taken.
struct CacheDraft
{
    QString run;
    std::function<QByteArray()> payload;
};

// One source of forecasts. The controller starts its loads, keeps the newest, and asks the source
// only what differs between sources: how to load, what a finished load shows, and how an answer
// goes into the cache and comes back out. Everything runs on the UI thread.
class ForecastSource
{
public:
    virtual ~ForecastSource() = default;

    // Which source this is (the cache's file name and the view's choice of view follow it).
    virtual Forecast::Source kind() const = 0;
    // Whether what it shows has the service's advertising strip, which the user may hide.
    virtual bool hasAdStrip() const = 0;

    // Starts a load of the current city's forecast (owned by parent). It ends later, never inside
    // this call, so the caller can connect to finished() first.
    virtual ForecastLoad *startLoad(QObject *parent) = 0;
    // The current city is another than the one of the previous load: nothing held for that one
    // may show for this one.
    virtual void forgetCity() { }
    // Which of the source's kinds of forecast the current city's loads give, as the cache keeps
    // them apart (ForecastCache's variant): empty for the source's first kind. A change of it is a
    // change of place for the screen.
    virtual QString cacheVariant() const { return {}; }
    // Before a load: the answer of the current city and variant that the app holds (run stamp and
    // payload, as the cache keeps them), so the load need not fetch it again; empty for none.
    virtual void holdAnswer(const QString &run, const QByteArray &payload)
    {
        Q_UNUSED(run);
        Q_UNUSED(payload);
    }
    // Whether a finished load must wait before it shows (the picture waits for the remote
    // configuration, as its address may come from it); the controller shows it once
    // AppState::remoteConfigChanged comes.
    virtual bool waitsForConfiguration() const { return false; }
    // Whether a fresh forecast stays on screen while the same place's next load runs, and with a
    // badge when that fails, as a cached one does (the chart); else the view waits for the load
    // and shows its failure alone (the picture, which keeps its last one by itself).
    virtual bool keepsShownOnReload() const { return false; }

    // What a load that ended Done shows.
    virtual ShownForecast shown(const ForecastLoad &load) = 0;
    // A fresh answer (isFresh) as the cache would keep it; nothing when there is nothing to keep.
    virtual std::optional<CacheDraft> cacheDraft(const ForecastLoad &load) const = 0;
    // What a cached payload of the given run shows, or why it cannot be read (for the log line of
    // the entry's removal).
    virtual Expected<ShownForecast> readCached(const QByteArray &payload, const QDateTime &run) const = 0;
};

// The source of that kind, for the current city of state (which must outlive it).
std::unique_ptr<ForecastSource> makeForecastSource(Forecast::Source kind, AppState &state);
