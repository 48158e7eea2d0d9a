// ModelSource: the model's numbers from the service's JSON API, drawn by the app as the chart.
#pragma once

#include "forecast/forecastsource.h"

class AppState;

// Loads with getModelForecast for the current city's point (cityPlace); a city without a point
// fails its load with "<!> No point for the city: row "<row>", col "<col>"" in the log. A finished
// load shows the chart of the answer for the city's place. The cache keeps the series answer
// exactly as received, under the run it is of, one entry per model (the variant: the model's name,
// empty for um4_60).
//
// The model is the chosen length's (AppState::weatherModel) for a place in the UM area, GFS for a
// place outside it whatever the length (WeatherModels::modelFor); the chart then runs to the
// chosen length's hours and its header says "вне области модели UM — модель GFS". Otherwise the
// chart runs out at the answer's last step.
class ModelSource : public ForecastSource
{
public:
    explicit ModelSource(AppState &state);

    Forecast::Source kind() const override { return Forecast::Source::Model; }
    bool hasAdStrip() const override { return false; }
    bool keepsShownOnReload() const override { return true; }
    ForecastLoad *startLoad(QObject *parent) override;
    ShownForecast shown(const ForecastLoad &load) override;
    std::optional<CacheDraft> cacheDraft(const ForecastLoad &load) const override;
    Expected<ShownForecast> readCached(const QByteArray &payload, const QDateTime &run) const override;
    QString cacheVariant() const override;
    void holdAnswer(const QString &run, const QByteArray &payload) override;

    // The model the current city's loads read.
    Forecast::WeatherModel model() const;
    // The chart header's model name, when the place says more than the model does: outside the UM
    // area, "вне области модели UM — модель GFS"; empty otherwise (the chart names the model).
    QString modelCaption() const;

private:
    ShownForecast chartOf(const ModelForecast &forecast) const;

    QString m_heldRun;
    QByteArray m_heldAnswer;

    AppState &m_state;
};
