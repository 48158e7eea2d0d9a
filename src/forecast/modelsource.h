// ModelSource: the model's numbers from the service's JSON API, drawn by the app as the chart.
#pragma once

#include "forecast/forecastsource.h"

class AppState;

// Loads with getModelForecast for the current city's point (cityPlace); a city without a point
// fails its load with "<!> No point for the city: row "<row>", col "<col>"" in the log. A finished
// load shows the chart of the answer for the city's place. The cache keeps the series answer
// exactly as received, under the run it is of; the chart runs out at the answer's last step.
class ModelSource : public ForecastSource
{
public:
    explicit ModelSource(AppState &state);

    Forecast::Source kind() const override { return Forecast::Source::Model; }
    bool hasAdStrip() const override { return false; }
    ForecastLoad *startLoad(QObject *parent) override;
    ShownForecast shown(const ForecastLoad &load) override;
    std::optional<CacheDraft> cacheDraft(const ForecastLoad &load) const override;
    Expected<ShownForecast> readCached(const QByteArray &payload, const QDateTime &run) const override;

private:
    ShownForecast chartOf(const ModelForecast &forecast) const;

    AppState &m_state;
};
