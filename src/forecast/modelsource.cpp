// ModelSource: the model's numbers, drawn as the chart.
#include "forecast/modelsource.h"

#include "app/appstate.h"
#include "app/logging.h"
#include "app/place.h"
#include "forecast/forecastload.h"
#include "forecast/runstamp.h"

#include <QTimer>

ModelSource::ModelSource(AppState &state)
    : m_state(state)
{
}

ForecastLoad *ModelSource::startLoad(QObject *parent)
{
    if (const std::optional<Place> place = cityPlace(m_state))
        return getModelForecast(m_state, ModelPoint{place->latitude, place->longitude}, parent);
    debugPrintEx(
        QStringLiteral("<!> No point for the city: row \"%1\", col \"%2\"").arg(m_state.cityRow(), m_state.cityCol()));
    auto *load = new ForecastLoad(parent);
    QTimer::singleShot(0, load, [load] { load->fail(Failure{QStringLiteral("No point for the city")}); });
    return load;
}

ShownForecast ModelSource::chartOf(const ModelForecast &forecast) const
{
    ShownForecast shown;
    shown.chart = MeteogramChart(forecast, cityPlace(m_state).value_or(Place{}));
    shown.lastStep = forecast.lastStep();
    return shown;
}

ShownForecast ModelSource::shown(const ForecastLoad &load)
{
    return chartOf(*load.model());
}

std::optional<CacheDraft> ModelSource::cacheDraft(const ForecastLoad &load) const
{
    return CacheDraft{runStamp(load.model()->run), [answer = load.answer()] { return answer; }};
}

Expected<ShownForecast> ModelSource::readCached(const QByteArray &payload, const QDateTime &run) const
{
    const Expected<ModelForecast> forecast = readSeriesAnswer(payload, run.toSecsSinceEpoch());
    if (!forecast)
        return Expected<ShownForecast>::failure(QStringLiteral("the cached forecast cannot be read: ")
                                                + forecast.error());
    return chartOf(*forecast);
}
