#include "chart/meteogramchart.h"

#include "chart/chartdata.h"
#include "chart/suntimes.h"

#include <QCryptographicHash>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Chart;

namespace {

// How a series becomes display units, and the physical limits of the result: a value beyond them
// is a no-value marker that slipped through (the service marks gaps with numbers such as
// -327276480) and is treated as a gap, so that it can neither draw nor widen an axis.
struct SeriesInfo
{
    const QString *name;
    double scale;
    double lowest;
    double highest;
    double clampLow; // values between lowest and clampLow (rounding noise) are drawn as clampLow
    double clampHigh;
};

const std::array<SeriesInfo, SeriesCount> &seriesInfo()
{
    static const std::array<SeriesInfo, SeriesCount> info = {{
        {&Series::airTemperature, 1, -95, 65, -95, 65},
        {&Series::airTemperatureMin, 1, -95, 65, -95, 65},
        {&Series::airTemperatureMax, 1, -95, 65, -95, 65},
        {&Series::windChill, 1, -110, 75, -110, 75},
        {&Series::dewPoint, 1, -110, 45, -110, 45},
        {&Series::precipitation, 1, -0.01, 400, 0, 400},
        {&Series::precipitationMax, 1, -0.01, 600, 0, 600},
        {&Series::precipitationProbability, 1, -0.5, 100.5, 0, 100},
        {&Series::precipitationType, 1, 0, 3, 0, 3},
        {&Series::storm, 1, 0, 1e6, 0, 1e6},
        {&Series::flash, 1, 0, 1e6, 0, 1e6},
        {&Series::seaLevelPressure, 0.01, 850, 1090, 850, 1090}, // Pa -> hPa
        {&Series::windSpeed, 1, -0.01, 120, 0, 120},
        {&Series::windGust, 1, -0.01, 150, 0, 150},
        {&Series::windDirection, 1, -360, 720, -360, 720},
        {&Series::cloudLow, 100, -1, 101, 0, 100}, // fraction -> %
        {&Series::cloudMedium, 100, -1, 101, 0, 100},
        {&Series::cloudHigh, 100, -1, 101, 0, 100},
        {&Series::fog, 100, -1, 101, 0, 100},
        {&Series::cloudTotal, 100, -1, 101, 0, 100},
        {&Series::cloudBase01, 1, -0.05, 25, 0, 25},
        {&Series::cloudBase25, 1, -0.05, 25, 0, 25},
        {&Series::cloudBase45, 1, -0.05, 25, 0, 25},
        {&Series::cloudBase65, 1, -0.05, 25, 0, 25},
        {&Series::cloudBase79, 1, -0.05, 25, 0, 25},
        {&Series::visibility, 0.001, -0.001, 500, 0, 500}, // m -> km
        {&Series::humidity, 1, -1, 110, 0, 100},
    }};
    return info;
}

// A digest of everything a chart is made from: two charts with equal fingerprints draw alike.
// Whatever else comes to shape the drawing must be added here.
QByteArray fingerprintOf(const ModelForecast &forecast, const MeteogramPlace &place, const QStringList &header)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const auto number = [&](auto value) {
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&value), sizeof value));
    };
    const auto text = [&](const QString &value) {
        number(qsizetype(value.size()));
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(value.constData()), value.size() * 2));
    };
    for (const QString &line : header)
        text(line);
    text(place.name);
    number(place.latitude);
    number(place.longitude);
    hash.addData(place.timeZone.id());
    hash.addData(QByteArrayView("\0", 1));
    number(forecast.run.isValid() ? forecast.run.toMSecsSinceEpoch() : qint64(-1));
    number(forecast.firstStep.toMSecsSinceEpoch());
    number(forecast.intervalSeconds);
    number(forecast.steps);
    number(forecast.pointLat);
    number(forecast.pointLon);
    text(forecast.model);
    QStringList names = forecast.series.keys();
    names.sort();
    for (const QString &name : std::as_const(names)) {
        const QList<double> &values = forecast.series[name];
        text(name);
        number(values.size());
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(values.constData()),
                                    values.size() * qsizetype(sizeof(double))));
    }
    return hash.result().toHex();
}

// The fingerprint of a chart in `units`, from the one of the same forecast in гПа and м/с (which
// it is itself in those units).
QByteArray fingerprintOf(QByteArray base, const MeteogramUnits &units)
{
    const qsizetype plain = base.indexOf(';');
    if (plain >= 0)
        base.truncate(plain);
    if (units == MeteogramUnits{})
        return base;
    return base + ';' + MeteogramUnits::name(units.pressure).toLatin1() + ','
        + MeteogramUnits::name(units.wind).toLatin1();
}

} // namespace

MeteogramChart::MeteogramChart() = default;

MeteogramChart::MeteogramChart(const ModelForecast &forecast, const MeteogramPlace &place, const QString &modelCaption,
                               const MeteogramUnits &units)
{
    if (forecast.steps < 2 || forecast.intervalSeconds <= 0 || !forecast.firstStep.isValid())
        return;
    auto data = std::make_shared<Data>();
    data->place = place;
    if (!data->place.timeZone.isValid())
        data->place.timeZone = QTimeZone::utc();
    data->model = forecast.model;
    data->run = forecast.run;
    data->interval = forecast.intervalSeconds;
    const int steps = forecast.steps;
    const qint64 first = forecast.firstStep.toSecsSinceEpoch();
    data->times.resize(steps);
    for (int i = 0; i < steps; ++i)
        data->times[i] = first + qint64(i) * forecast.intervalSeconds;

    const auto &info = seriesInfo();
    for (int s = 0; s < SeriesCount; ++s) {
        const auto found = forecast.series.constFind(*info[s].name);
        if (found == forecast.series.cend())
            continue;
        std::vector<double> &out = data->values[s];
        out.assign(steps, kNaN);
        const QList<double> &in = found.value();
        const int n = std::min(steps, int(in.size()));
        for (int i = 0; i < n; ++i) {
            const double v = in.at(i) * info[s].scale;
            if (!std::isfinite(v) || v < info[s].lowest || v > info[s].highest)
                continue;
            out[i] = std::clamp(v, info[s].clampLow, info[s].clampHigh);
        }
        if (s == PrecipType) {
            for (double &v : out)
                v = std::isfinite(v) ? std::round(v) : v;
        } else if (s == Direction) {
            for (double &v : out)
                v = std::isfinite(v) ? std::fmod(v + 720.0, 360.0) : v;
        }
    }

    const double lat = place.latitude;
    const double lon = place.longitude;
    if (std::isfinite(lat) && std::isfinite(lon))
        data->nights = nightsBetween(data->times.front() - 86400, data->times.back() + 86400, lat, lon);

    data->headerPlace = place.name;
    const double pointLat = std::isfinite(forecast.pointLat) ? forecast.pointLat : lat;
    const double pointLon = std::isfinite(forecast.pointLon) ? forecast.pointLon : lon;
    QStringList details;
    if (std::isfinite(pointLat) && std::isfinite(pointLon))
        details << QStringLiteral("точка %1").arg(coordinateText(pointLat, pointLon));
    const QString model = modelCaption.isEmpty() ? meteogramModelCaption(forecast.model) : modelCaption;
    if (!model.isEmpty())
        details << model;
    if (forecast.run.isValid())
        details << meteogramRunText(forecast.run);
    data->headerDetails = details;
    data->fingerprint = fingerprintOf(forecast, place, details);
    // The limits above hold in гПа and м/с: other units come after them.
    d = std::move(data);
    if (units != MeteogramUnits{})
        *this = inUnits(units);
}

MeteogramUnits MeteogramChart::units() const
{
    return d ? d->units : MeteogramUnits{};
}

MeteogramChart MeteogramChart::inUnits(const MeteogramUnits &units) const
{
    if (!d || d->units == units)
        return *this;
    auto data = std::make_shared<Data>(*d);
    convertUnits(*data, units);
    // The fingerprint is of the forecast in гПа and м/с; other units draw another picture.
    data->fingerprint = fingerprintOf(d->fingerprint, units);
    MeteogramChart converted;
    converted.d = std::move(data);
    converted.m_keepsPast = m_keepsPast;
    return converted;
}

MeteogramChart MeteogramChart::withUnits(const QString &pressure, const QString &wind) const
{
    return inUnits(MeteogramUnits::fromNames(pressure, wind));
}

bool MeteogramChart::isValid() const
{
    return bool(d);
}
QString MeteogramChart::placeName() const
{
    return d ? d->place.name : QString();
}

MeteogramChart MeteogramChart::keepingPast() const
{
    MeteogramChart chart = *this;
    chart.m_keepsPast = bool(d);
    return chart;
}

QByteArray MeteogramChart::drawingKey(const QDateTime &now) const
{
    if (!d)
        return {};
    // As the layout takes it: the city's current hour while now is inside the forecast, else the
    // first step (the same for every now outside).
    qint64 hour = -1;
    if (now.isValid()) {
        const qint64 t = now.toSecsSinceEpoch();
        if (t >= d->times.front() && t <= d->times.back()) {
            const qint64 offset = d->place.timeZone.offsetFromUtc(now);
            const qint64 local = t + offset;
            hour = local - ((local % 3600) + 3600) % 3600 - offset;
        }
    }
    // A chart that keeps its past starts at its first step, and its veil ends at now's hour.
    return d->fingerprint + ' ' + QByteArray::number(hour) + (m_keepsPast ? " past" : "");
}
