// ModelForecast: the model's numbers for one point, as the service's JSON API answers them, read
// into plain values that the drawing and the log use.
#pragma once

#include "forecast/expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cmath>
#include <limits>

// The series names of the API that the app reads (units as the API states them). Any other series
// of an answer is ignored.
namespace Series {
// °C
inline const QString airTemperature = QStringLiteral("airtmp_point");
inline const QString airTemperatureMin = QStringLiteral("airtmp_min");
inline const QString airTemperatureMax = QStringLiteral("airtmp_max");
inline const QString groundTemperatureMin = QStringLiteral("grdtmp_min");
inline const QString groundTemperatureMax = QStringLiteral("grdtmp_max");
inline const QString dewPoint = QStringLiteral("dwptmp_point");
inline const QString windChill = QStringLiteral("wchill_point");
inline const QString windChillMin = QStringLiteral("wchill_min");
inline const QString windChillMax = QStringLiteral("wchill_max");
// mm/h (kg/m² per hour), %, type 0 none / 1 rain / 2 snow / 3 sleet
inline const QString precipitation = QStringLiteral("pcpttl_aver");
inline const QString precipitationMax = QStringLiteral("pcpttl_max");
inline const QString precipitationProbability = QStringLiteral("pcpttlprob_point");
inline const QString precipitationType = QStringLiteral("pcpttl_type_max");
inline const QString storm = QStringLiteral("storm_max");
inline const QString flash = QStringLiteral("flash_max");
// %
inline const QString humidity = QStringLiteral("realhum_aver");
// Pa
inline const QString seaLevelPressure = QStringLiteral("slpres_point");
inline const QString terrainPressure = QStringLiteral("trpres_point");
// m/s; degrees the wind comes from
inline const QString windSpeed = QStringLiteral("wind10_sd_true_prev_point");
inline const QString windGust = QStringLiteral("wind_gust_max");
inline const QString windDirection = QStringLiteral("wind10_dr_deg_true_prev_point");
// km
inline const QString cloudBase01 = QStringLiteral("cldbse01");
inline const QString cloudBase25 = QStringLiteral("cldbse25");
inline const QString cloudBase45 = QStringLiteral("cldbse45");
inline const QString cloudBase65 = QStringLiteral("cldbse65");
inline const QString cloudBase79 = QStringLiteral("cldbse79");
inline const QString cloudTop = QStringLiteral("cldtop");
// m
inline const QString visibility = QStringLiteral("visibl_min");
// fractions 0..1 (the API's unit says "%")
inline const QString cloudVeryLow = QStringLiteral("cldvlow_aver");
inline const QString cloudLow = QStringLiteral("cldlow_aver");
inline const QString cloudMedium = QStringLiteral("cldmed_aver");
inline const QString cloudHigh = QStringLiteral("cldhigh_aver");
inline const QString cloudTotal = QStringLiteral("cldtot_aver");
inline const QString fog = QStringLiteral("fog_max");

// Every name above, in this order.
QStringList known();
// The five cloud-base series.
QStringList cloudBases();
} // namespace Series

// One answer of the series endpoint for one point and one run. Every series it holds has exactly
// `steps` values, step i at firstStep + i * intervalSeconds; a value the model does not give (a
// no-value marker, NaN, a non-number) is NaN: a gap, never zero.
struct ModelForecast
{
    QDateTime run; // start of the model run, UTC
    QDateTime firstStep; // time of the first value, UTC
    int intervalSeconds = 3600; // > 0
    int steps = 0; // >= 2 in a forecast that was read successfully

    // The known series the answer carries, cut to `steps` values.
    QHash<QString, QList<double>> series;

    // The grid point the service answered for, as its series describe it (NaN / empty when absent).
    double pointLat = std::numeric_limits<double>::quiet_NaN();
    double pointLon = std::numeric_limits<double>::quiet_NaN();
    QString model; // e.g. "um4_60"
    // How far the air temperature goes in the answer as received, before the common length cut
    // it: the steps up to its last value. A run the service has not finished falls short here.
    int airSteps = 0;

    bool has(const QString &name) const { return series.contains(name); }
    // The values of a series; an empty list when the answer has none.
    QList<double> values(const QString &name) const { return series.value(name); }
    QDateTime stepTime(int i) const { return firstStep.addSecs(qint64(i) * intervalSeconds); }
    QDateTime lastStep() const { return stepTime(steps - 1); }
};

// Bodies larger than this are refused by the model load before they are read.
inline constexpr qint64 kMaxModelAnswerBytes = 8 * 1024 * 1024;

// A value whose magnitude is at least this is the service's no-value marker (it sends
// -327276480 as the cloud base when there is no cloud); no real value of the known series comes
// near it, so it is read as a gap.
inline constexpr double kNoValueMagnitude = 1e6;

// The run list ("meteorograms/available"): the newest run of "um4_60" (Unix seconds, UTC); the
// list's order does not matter. A run is a whole, non-negative number of seconds up to the end of
// year 9999, given as a JSON number or as text of digits; other entries are skipped. Fails with a
// text that says what was wrong: not JSON, not an object, no "um4_60" list, an empty list, no run
// in it that is a whole number of seconds.
Expected<qint64> readNewestRun(const QByteArray &body);

// The runs the run list gives for one model (its API name), newest first, each once; the same
// rules for an entry as above. Fails like readNewestRun, naming the model's list.
Expected<QList<qint64>> readRuns(const QByteArray &body, const QString &model);

// The body of the series request: {"point":{"lat":"54.7065","lon":"20.5110"},"date":<run>}, the
// coordinates (finite degrees) as text with four decimals ("0.0000", never "-0.0000"), compact,
// in this key order.
QByteArray seriesRequestBody(double lat, double lon, qint64 run);

// The series answer ("meteorograms/<model>") of the given run. `model` is the model asked for: the
// forecast's model when the answer does not name its own.
//
// How it is read:
// - Only the series of Series::known() count; any other member of "data" is ignored, and so is a
//   known series that is not an object with a non-empty "data" array (it counts as absent).
// - steps is the common length of the known series present: longer ones are cut to it.
// - Each value is a JSON number; null, text (even "5.0"), a value whose magnitude is at least
//   kNoValueMagnitude, and the bare words NaN, Infinity and -Infinity (not JSON, but what
//   Python's JSON writer puts in) become NaN. A number beyond a double's range makes the
//   document unreadable.
// - firstStep, intervalSeconds and the point (lat, lon as number or text, model) come from
//   "airtmp_point". "first_timestamp" is a whole number of seconds as text of digits or as a JSON
//   number, from 0 to the end of year 9999 like a run; "interval" likewise, from 1 to 86400.
// - Every other series is on that time grid or left out (absent): one whose own
//   "first_timestamp" or "interval" is another (or unreadable) is not read; one without them
//   shares the grid. A series that is null or absent is simply absent (GFS has no cloud bases).
//
// Fails with a text that says what was wrong: not JSON, not an object, no "data" object, no
// "airtmp_point" series, a "first_timestamp" that is not a whole number of seconds, an interval
// that is missing or not from 1 to 86400, fewer than 2 steps, more than kMaxSteps (refused, not
// cut), an air temperature with no value at all among the steps.
Expected<ModelForecast> readSeriesAnswer(const QByteArray &body, qint64 run, const QString &model = QString());
inline constexpr int kMaxSteps = 10000;

// The forecast up to `hours` after its run: the steps after that are cut off (at least two steps
// stay). A forecast that ends earlier comes back as it is.
ModelForecast cutToHours(const ModelForecast &forecast, int hours);

// The log line's text after "-> Forecast: ": "<steps> steps from <first step, ISO 8601 UTC>, run
// <YYYYMMDDHH>, air temperature <min> .. <max> °C, cloud base <min> .. <max> km", numbers as
// logNumber() writes them, gaps left out; the cloud base spans the five cloud-base series (not
// the cloud top). "none" stands for the range of a quantity no series holds a value of ("cloud
// base none").
QString forecastSummary(const ModelForecast &forecast);
