// A realistic forecast for the chart's tests and bench: 60 hourly steps of all 34 series of a
// December run for Kaliningrad (a diurnal temperature curve that crosses 0 °C, snow, sleet and
// rain episodes with a thunderstorm, a low passing, wind veering from SE to NW, cloud layers with
// their bases -- NaN where there is no cloud -- and a foggy morning).
#pragma once

#include "chart/meteogramchart.h"
#include "forecast/modelforecast.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace SampleForecast {

// The run time, which make() also uses as the first step, so step i of the forecast falls exactly
// i hours after it.
inline QDateTime run()
{
    return QDateTime(QDate(2026, 12, 17), QTime(6, 0), QTimeZone::utc());
}
// 11:20 in Kaliningrad, a little over three hours into the run.
inline QDateTime now()
{
    // Lies 3 h 20 min after run(), between steps 3 and 4.
    return QDateTime(QDate(2026, 12, 17), QTime(9, 20), QTimeZone::utc());
}

// The coordinates are the same as the forecast point that make() writes into pointLat and
// pointLon.
inline MeteogramPlace kaliningrad()
{
    MeteogramPlace place;
    place.name = QStringLiteral("Калининград");
    place.latitude = 54.7065;
    place.longitude = 20.5110;
    place.timeZone = QTimeZone(QByteArrayLiteral("Europe/Kaliningrad"));
    return place;
}

// Each value at step i is a closed-form function of h = i hours, so a larger steps count keeps the
// earlier values unchanged and only adds more.
inline ModelForecast make(int steps = 60)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double pi = std::numbers::pi;
    ModelForecast f;
    f.run = run();
    f.firstStep = run();
    f.intervalSeconds = 3600;
    f.steps = steps;
    f.model = QStringLiteral("um4_60");
    f.pointLat = 54.7065;
    f.pointLon = 20.5110;
    // A half-sine bump that is zero outside [from, to] and peaks at the midpoint. For example,
    // episode(8, 4, 12, 1.2) = 1.2 · sin(π/2) = 1.2, while both ends give sin 0 or sin π, which
    // are effectively zero.
    const auto episode = [](double h, double from, double to, double peak) {
        if (h < from || h > to)
            return 0.0;
        return peak * std::sin(pi * (h - from) / (to - from));
    };
    // Every series is sized before the loop, so the indexed writes below stay in range for any
    // steps.
    for (const QString &name : {Series::airTemperature,
                                Series::airTemperatureMin,
                                Series::airTemperatureMax,
                                Series::groundTemperatureMin,
                                Series::groundTemperatureMax,
                                Series::dewPoint,
                                Series::windChill,
                                Series::windChillMin,
                                Series::windChillMax,
                                Series::precipitation,
                                Series::precipitationMax,
                                Series::precipitationProbability,
                                Series::precipitationType,
                                Series::storm,
                                Series::flash,
                                Series::humidity,
                                Series::seaLevelPressure,
                                Series::terrainPressure,
                                Series::windSpeed,
                                Series::windGust,
                                Series::windDirection,
                                Series::cloudBase01,
                                Series::cloudBase25,
                                Series::cloudBase45,
                                Series::cloudBase65,
                                Series::cloudBase79,
                                Series::cloudTop,
                                Series::visibility,
                                Series::cloudVeryLow,
                                Series::cloudLow,
                                Series::cloudMedium,
                                Series::cloudHigh,
                                Series::cloudTotal,
                                Series::fog})
        f.series[name].resize(steps);
    for (int i = 0; i < steps; ++i) {
        const double h = i; // hours since 06 UTC = 08 local
        // Local hour of step h, counting the run's 06 UTC as 08 local. For example, h = 20 gives
        // 28 mod 24 = 4.
        const double localHour = std::fmod(h + 8.0, 24.0);
        // The sine peaks where localHour − 8.5 = 6, i.e. 14:30, and bottoms out at 02:30.
        const double diurnal = std::sin(2 * pi * (localHour - 8.5) / 24.0); // warmest ~14:30
        // At h = 0, diurnal ≈ −0.13, so t ≈ −1.62. At 14:30 on the first day, h = 6.5, so t ≈ −1.2
        // + 0.455 + 3.2 ≈ 2.46.
        const double t = -1.2 + 0.07 * h + 3.2 * diurnal;
        const double spread = 0.4 + 0.35 * std::fabs(diurnal);
        const double snow = episode(h, 4, 12, 1.2);
        const double sleet = episode(h, 19, 26, 0.9);
        const double rain = episode(h, 33, 45, 2.6);
        const double drizzle = (h >= 52 && h <= 54) ? 0.05 : 0.0;
        const double amount = snow + sleet + rain + drizzle;
        // Snow is checked before sleet, and sleet before rain. Drizzle alone leaves type 0. The
        // episode windows do not overlap.
        const double type = snow > 0 ? 2 : sleet > 0 ? 3 : rain > 0 ? 1 : 0;
        // Clamping h at 50 ends the sine hump, so from then on the wind is 3.5 plus the diurnal
        // term.
        const double wind = 3.5 + 5.0 * std::sin(pi * std::min(h, 50.0) / 50.0) + 0.8 * diurnal;
        // Precipitation saturates the low layer once amount reaches 0.4, since 0.4 × 2.5 = 1.
        // Hours 45–49 add 0.5 more, and the clamp caps the result at 1.
        const double low =
            std::clamp(0.15 + 0.85 * std::min(1.0, amount * 2.5) + (h > 44 && h < 50 ? 0.5 : 0), 0.0, 1.0);
        const double medium = std::clamp(0.6 * std::sin(pi * h / 30.0) + 0.2, 0.0, 1.0);
        const double high = std::clamp(0.7 - h / 40.0, 0.0, 1.0);
        const double fog = (h >= 44 && h <= 50) ? 0.6 * std::sin(pi * (h - 44) / 6.0) : 0.0;
        // The layers combine as independent covers. At h = 0: low 0.15, medium 0.2 and high 0.7
        // give 1 − 0.85 · 0.8 · 0.3 ≈ 0.796.
        const double total = std::clamp(1 - (1 - low) * (1 - medium) * (1 - high), 0.0, 1.0);
        // The base sinks as precipitation grows, down to 0.35 + 0.3·diurnal once amount reaches 1.
        const double base = 0.35 + 0.9 * (1 - std::min(1.0, amount)) + 0.3 * diurnal;

        f.series[Series::airTemperature][i] = t;
        f.series[Series::airTemperatureMin][i] = t - spread;
        f.series[Series::airTemperatureMax][i] = t + spread;
        f.series[Series::groundTemperatureMin][i] = t - 1.5;
        f.series[Series::groundTemperatureMax][i] = t + 0.5;
        // At h = 0 diurnal is negative, so the daytime term drops out and the dew point is t − 1.0
        // ≈ −2.62.
        f.series[Series::dewPoint][i] = t - 1.0 - 1.4 * std::max(0.0, diurnal) + 0.6 * std::min(1.0, amount);
        const double chill = t - 0.55 * wind;
        f.series[Series::windChill][i] = chill;
        f.series[Series::windChillMin][i] = chill - 0.6;
        f.series[Series::windChillMax][i] = chill + 0.6;
        f.series[Series::precipitation][i] = amount;
        // Dry steps get 0. Wet steps get 1.7 × amount plus 0.1, so this series never falls below
        // precipitation.
        f.series[Series::precipitationMax][i] = amount > 0 ? amount * 1.7 + 0.1 : 0;
        // The probability has an 8 % floor and reaches 98 % at amount 0.625.
        f.series[Series::precipitationProbability][i] = std::clamp(8 + 90 * std::min(1.0, amount * 1.6), 0.0, 100.0);
        f.series[Series::precipitationType][i] = type;
        // The storm hours 38–40 and flash hours 38–39 lie inside the rain episode.
        f.series[Series::storm][i] = (h >= 38 && h <= 40) ? 1 : 0;
        f.series[Series::flash][i] = (h >= 38 && h <= 39) ? 0.4 : 0;
        f.series[Series::humidity][i] = std::clamp(84 - 9 * diurnal + 12 * std::min(1.0, amount), 0.0, 100.0);
        // The pressure dips by 1900 at h = 27, holds flat after h = 54 apart from the rising 350 ×
        // h/60 trend, and starts at 101650 at h = 0.
        const double pressure = 101650 - 1900 * std::sin(pi * std::min(h, 54.0) / 54.0) + 350 * (h / 60.0);
        f.series[Series::seaLevelPressure][i] = pressure;
        f.series[Series::terrainPressure][i] = pressure - 250;
        f.series[Series::windSpeed][i] = wind;
        f.series[Series::windGust][i] = wind * 1.55 + 1.2 + 2.5 * std::min(1.0, rain);
        // At h = 59 this gives 307.9°. The fmod only wraps once steps exceed about 76.
        f.series[Series::windDirection][i] = std::fmod(125.0 + 3.1 * h, 360.0); // SE, veering to NW
        // Higher cover thresholds lift the base further; below its threshold a level is NaN. At h
        // = 0, total 0.796 ≥ 0.79, so even cloudBase79 gets base + 0.9.
        const auto baseAt = [&](double threshold, double lift) { return total >= threshold ? base + lift : nan; };
        f.series[Series::cloudBase01][i] = baseAt(0.01, 0.0);
        f.series[Series::cloudBase25][i] = baseAt(0.25, 0.2);
        f.series[Series::cloudBase45][i] = baseAt(0.45, 0.4);
        f.series[Series::cloudBase65][i] = baseAt(0.65, 0.65);
        f.series[Series::cloudBase79][i] = baseAt(0.79, 0.9);
        // Uses a strict > where baseAt uses >=, so at exactly 0.01 cover cloudBase01 is set while
        // cloudTop stays NaN.
        f.series[Series::cloudTop][i] = total > 0.01 ? base + 1.5 + 3 * medium : nan;
        // Fog takes precedence over precipitation. At the fog peak (h = 47, fog 0.6) visibility is
        // 600. Snow steps lose a further 2500.
        f.series[Series::visibility][i] = fog > 0.05 ? 600 + 3000 * (0.6 - fog)
            : amount > 0                             ? 9000 - 5000 * std::min(1.0, amount) - 2500 * (type == 2)
                                                     : 22000 + 6000 * diurnal;
        f.series[Series::cloudVeryLow][i] = fog;
        f.series[Series::cloudLow][i] = low;
        f.series[Series::cloudMedium][i] = medium;
        f.series[Series::cloudHigh][i] = high;
        f.series[Series::cloudTotal][i] = total;
        f.series[Series::fog][i] = fog;
    }
    return f;
}

#ifdef METEOGRAM_TEST_DATA
// A series answer of tests/data/model, read.
inline ModelForecast answer(const QString &name)
{
    // The macro is a string literal joined at compile time with the subdirectory; the answer's
    // name is appended at run time.
    QFile file(QStringLiteral(METEOGRAM_TEST_DATA "/model/") + name);
    // A missing file or a failed parse ends the whole test run with qFatal, naming the file or
    // series.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    const Expected<ModelForecast> read = readSeriesAnswer(file.readAll(), 1793448000);
    if (!read)
        qFatal("%s: %s", qPrintable(name), qPrintable(read.error()));
    return *read;
}
#endif

// Built from make(steps) and kaliningrad(), so its data match the forecast and place above.
inline MeteogramChart chart(int steps = 60)
{
    return MeteogramChart(make(steps), kaliningrad());
}

} // namespace SampleForecast
