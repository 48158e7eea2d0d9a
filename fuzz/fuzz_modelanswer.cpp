// Fuzzes the reading of the model's JSON answers: every input is tried as the run list and as the
// series answer, and a series answer that reads is summarised for the log.
#include "forecast/modelforecast.h"
#include "forecast/runstamp.h"

#include <QByteArray>
#include <QJsonDocument>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkForecast(const ModelForecast &f)
{
    check(f.steps >= 2 && f.steps <= kMaxSteps);
    check(f.intervalSeconds >= 1 && f.intervalSeconds <= 86400);
    check(f.firstStep.isValid() && f.lastStep().isValid());
    check(f.series.contains(Series::airTemperature));
    const QStringList known = Series::known();
    bool airValue = false;
    for (auto it = f.series.cbegin(); it != f.series.cend(); ++it) {
        check(known.contains(it.key()));
        check(it.value().size() == f.steps);
        // A value is a gap or a real number well away from the no-value markers.
        for (double v : it.value())
            check(std::isnan(v) || (std::isfinite(v) && std::fabs(v) < kNoValueMagnitude));
    }
    for (double v : f.values(Series::airTemperature))
        airValue = airValue || !std::isnan(v);
    check(airValue);
    check(!forecastSummary(f).isEmpty());
    check(runStamp(f.run).size() == 10);
    if (std::isfinite(f.pointLat) && std::isfinite(f.pointLon))
        check(QJsonDocument::fromJson(seriesRequestBody(f.pointLat, f.pointLon, f.run.toSecsSinceEpoch())).isObject());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));

    qint64 run = 1793448000;
    const auto newest = readNewestRun(body);
    if (newest) {
        check(*newest >= 0 && *newest <= 253402300799);
        run = *newest;
    } else {
        check(!newest.error().isEmpty());
    }

    const auto forecast = readSeriesAnswer(body, run);
    if (forecast)
        checkForecast(*forecast);
    else
        check(!forecast.error().isEmpty());
    return 0;
}
