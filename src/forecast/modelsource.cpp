// ModelSource: the model's numbers, drawn as the chart.
#include "forecast/modelsource.h"

#include "app/appstate.h"
#include "app/logging.h"
#include "app/place.h"
#include "app/weathermodel.h"
#include "forecast/forecastload.h"
#include "forecast/runstamp.h"

#include <QTimer>

ModelSource::ModelSource(AppState &state)
    : m_state(state)
{
}

namespace {

bool outsideUmArea(const std::optional<Place> &place)
{
    // Without a place, the city counts as inside the area, so the chosen model is kept.
    return place && !WeatherModels::inUmArea(place->latitude, place->longitude);
}

} // namespace

Forecast::WeatherModel ModelSource::model() const
{
    return outsideUmArea(cityPlace(m_state)) ? Forecast::WeatherModel::Gfs : m_state.weatherModel();
}

QString ModelSource::modelCaption() const
{
    return outsideUmArea(cityPlace(m_state)) ? QStringLiteral("вне области модели UM — модель GFS") : QString();
}

QString ModelSource::cacheVariant() const
{
    const Forecast::WeatherModel read = model();
    // um4_60 gets an empty variant; any other model is cached under its own name.
    return read == Forecast::WeatherModel::Um4_60 ? QString() : WeatherModels::name(read);
}

void ModelSource::holdAnswer(const QString &run, const QByteArray &payload)
{
    // The held run and answer go into the request of every later startLoad until they are
    // replaced.
    m_heldRun = run;
    m_heldAnswer = payload;
}

ForecastLoad *ModelSource::startLoad(QObject *parent)
{
    if (const std::optional<Place> place = cityPlace(m_state)) {
        const ModelRequest request{ModelPoint{place->latitude, place->longitude}, model(), m_heldRun, m_heldAnswer};
        return getModelForecast(m_state, request, parent);
    }
    debugPrintEx(
        QStringLiteral("<!> No point for the city: row \"%1\", col \"%2\"").arg(m_state.cityRow(), m_state.cityCol()));
    auto *load = new ForecastLoad(parent);
    // The failure is sent from the event loop, so the caller gets the load back and can connect to
    // it before it fails. With the load as the timer's context, the call is dropped if the load is
    // deleted first.
    QTimer::singleShot(0, load, [load] { load->fail(Failure{QStringLiteral("No point for the city")}); });
    return load;
}

ShownForecast ModelSource::chartOf(const ModelForecast &forecast) const
{
    // GFS read for a shorter length outside the UM area runs to that length.
    const ModelForecast cut = cutToHours(forecast, WeatherModels::forecastHours(m_state.weatherModel()));
    ShownForecast shown;
    // A city without a place is drawn with a default Place.
    shown.chart = MeteogramChart(cut, cityPlace(m_state).value_or(Place{}), modelCaption());
    shown.lastStep = cut.lastStep();
    return shown;
}

ShownForecast ModelSource::shown(const ForecastLoad &load)
{
    return chartOf(*load.model());
}

std::optional<CacheDraft> ModelSource::cacheDraft(const ForecastLoad &load) const
{
    // The entry is keyed by the run's stamp, and its payload is the series answer as received,
    // captured in the lambda.
    return CacheDraft{runStamp(load.model()->run), [answer = load.answer()] { return answer; }};
}

Expected<ShownForecast> ModelSource::readCached(const QByteArray &payload, const QDateTime &run) const
{
    // The model name is only the fallback for an answer that names none; the run comes from the
    // cache entry.
    const Expected<ModelForecast> forecast =
        readSeriesAnswer(payload, run.toSecsSinceEpoch(), WeatherModels::name(model()));
    if (!forecast)
        return Expected<ShownForecast>::failure(QStringLiteral("the cached forecast cannot be read: ")
                                                + forecast.error());
    // A cached forecast keeps its time scale from its first step, the hours gone greyed; a fresh
    // one starts at the current hour.
    ShownForecast shown = chartOf(*forecast);
    // The cached chart keeps the steps before now and shows them greyed.
    shown.chart = shown.chart.keepingPast();
    return shown;
}
