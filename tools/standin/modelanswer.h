// ModelAnswer: synthetic answers of the weather service's model API for the local stand-in.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The answers the stand-in serves for the model API, made up but shaped like the service's:
//
//   GET  meteorograms/available -> {"um4_60":[run,...],"um4_120":[...],"gfs":[...]}, runs in Unix
//        seconds (UTC), each list in a fixed order that is not sorted;
//   POST meteorograms/um4_60    -> {"data":{"<series>":{"data":[60 values],"first_timestamp":"<text>",
//        "interval":3600,"unit":"...","point":{"lat":"..","lon":"..","model":"um4_60","grid":"P5",
//        "row":..,"col":..},"fstart":"<run, ISO 8601>"},...},"fstart":"<run, ISO 8601>"}.
//
// The series answer carries the 34 series the app knows, 60 hourly steps from run + 1 h, and the
// quirks of real answers: first_timestamp as text, the grid written "P5" in some series and "p5" in
// others, and the no-value marker kNoValue in the cloud heights where the sky is not covered to the
// level the series stands for. The weather in it is synthetic but coherent: a diurnal temperature
// curve by latitude and season, min <= point <= max, dew point <= temperature, one rain (with a
// thunderstorm), one snow and one sleet episode with their probabilities, a clear calm spell with
// fog, wind veering with gusts >= mean, pressure around 101325 Pa varying smoothly, visibility
// dropping in fog and precipitation. All three precipitation types come in every answer whatever the
// season: around each episode the air temperature is pulled into the type's band (rain >= +1.5 °C,
// snow <= -0.3 °C, sleet -0.5..+1.5 °C), which takes large pulls in deep winter, in high summer and
// in the tropics, because the app's drawing of every type is what the stand-in is for.
//
// Everything is a function of its inputs only (no clock, no random seed): the same point and run
// give the same bytes. Points are snapped to the stand-in's own grid (0.036 deg x 0.058 deg), so two
// points in one cell share an answer and points in different cells differ.
namespace ModelAnswer {

inline constexpr int kSteps = 60;
inline constexpr int kIntervalSeconds = 3600;
// The hours the longest model (gfs) covers; the weather is made hour by hour up to it.
inline constexpr int kMaxHours = 240;
inline constexpr qint64 kRunSpacingSeconds = 6 * 3600; // um4_60 runs at 00, 06, 12 and 18 UTC
// What the service writes where the model has no value (a cloud base under a clear sky).
inline constexpr double kNoValue = -327276480.0;
// The size of the "huge" answers: more than the 8 MB the app accepts.
inline constexpr qsizetype kHugeBytes = 9 * 1024 * 1024;
// The length of the one long series of Broken::MillionSteps.
inline constexpr int kMillionSteps = 1000000;

// The three models the API serves:
//   um4_60   60 hourly steps, runs every 6 hours (the answer described above);
//   um4_120  120 hourly steps, runs at 00 and 12 UTC;
//   gfs      80 steps of 3 hours (interval 10800), runs every 6 hours; no cloud-base series
//            (cldbse01..cldbse79 are absent), amounts (pcpttl_aver, pcpttl_max) per 3 hours, the
//            point named "gfs" on grid "gfs025".
// The longer models' weather is the same weather as um4_60's over its hours, and goes on after.
enum class Model { Um4_60, Um4_120, Gfs };
struct ModelShape
{
    const char *name;
    int steps; // of a complete run
    int intervalSeconds;
};
ModelShape shapeOf(Model model);
QString modelName(Model model);
std::optional<Model> modelFromName(QStringView name);
QList<Model> models();

// The two endpoints, relative to the API's base address.
enum class Endpoint { Available, Series };
inline QString availablePath()
{
    return QStringLiteral("/meteorograms/available");
}
inline QString seriesPath()
{
    return QStringLiteral("/meteorograms/um4_60");
}
inline QString seriesPath(Model model)
{
    return QStringLiteral("/meteorograms/") + modelName(model);
}
// The model of a series path; nothing for any other path.
std::optional<Model> modelOfPath(QStringView path);

// Deliberately broken answers, for fault tests. Each fits one endpoint or both (brokenFits).
enum class Broken {
    None, // the normal answer
    Html, // both: an HTML error page (served as text/html)
    Array, // both: the normal answer wrapped in a JSON array
    EmptyObject, // both: {}
    NoUm4_60, // available: no "um4_60" list
    EmptyUm4_60, // available: "um4_60":[]
    Data5, // series: {"data":5,"fstart":...}
    NoAirTemperature, // series: no "airtmp_point" series
    TimestampText, // series: first_timestamp is an ISO 8601 text, not Unix seconds
    Interval0, // series: "interval":0
    AllMarkers, // series: every value is kNoValue
    Ragged, // series: lengths 60, 56, 52, ..., 36 (the i-th series 60 - 4 * (i % 7)), the first one 60
    NumbersAsText, // series: every value a JSON string ("12.3")
    MillionSteps, // series: "airtmp_point" with kMillionSteps values, the others 60
    Truncated, // series: the normal answer cut off in the middle (what a dropped upstream leaves)
    NullSeries, // series: "wind_gust_max" is null instead of a series
};
// The names the control interface and --fault use: "html", "array", "empty-object", "no-um4_60",
// "empty-um4_60", "data-5", "no-airtmp", "timestamp-text", "interval-0", "all-markers", "ragged",
// "numbers-as-text", "million-steps", "truncated", "null-series" (and "none").
QString brokenName(Broken broken);
std::optional<Broken> brokenFromName(QStringView name);
QStringList brokenNames(); // every name but "none", in the order above
bool brokenFits(Broken broken, Endpoint endpoint);

// The newest um4_60 run started at or before nowSeconds (Unix seconds): a multiple of 6 hours.
qint64 newestRunAt(qint64 nowSeconds);
// The um4_60 runs "available" lists when `newest` is the newest: it and the four before it, 6 hours
// apart, in the order newest - 12 h, newest, newest - 24 h, newest - 6 h, newest - 18 h.
QList<qint64> um4_60Runs(qint64 newest);

// The runs "available" lists of a model: um4_60's above; um4_120 its 00 and 12 UTC runs up to
// `newest` (three); gfs `newest` and the four 6-hourly runs before it; none sorted.
QList<qint64> runsOf(Model model, qint64 newest);
// The newest run of a model's list.
qint64 newestOf(Model model, qint64 newest);

// The run list.
QByteArray availableAnswer(qint64 newest, Broken broken = Broken::None);
// The series answer of a model for a point (degrees) and a run (Unix seconds); um4_60's is about
// 16 KB, compact. `steps` (when >= 0 and less than the model's) cuts every series to that many
// values: a run the service has not finished.
QByteArray seriesAnswer(double lat, double lon, qint64 run, Broken broken = Broken::None, Model model = Model::Um4_60,
                        int steps = -1);
// The body of Broken::Html.
QByteArray htmlPage();

// `body` grown to exactly kHugeBytes while staying valid JSON (a "padding" member or trailing
// array elements; whitespace for a body that is not JSON). A body already that long is returned as is.
QByteArray huge(const QByteArray &body);
// 4 KB that no JSON parser takes: a gzip header and noise, as when a compressed body comes without
// its Content-Encoding.
QByteArray garbage();

} // namespace ModelAnswer
