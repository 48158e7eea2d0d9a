/*
 * Turns the service's JSON answers into plain values: run lists become run times, newest first,
 * and series answers become a ModelForecast on one time grid. It also builds the series request
 * body, cuts a forecast to a number of hours and writes the log summary. Both readers parse
 * through readObject, which retries with bare NaN and Infinity words read as null when the first
 * parse fails. Times and intervals go through wholeNumber, so digit text and JSON numbers are
 * accepted alike. readSeriesAnswer takes its grid from "airtmp_point" and leaves out any series
 * that states another grid.
 */
#include "forecast/modelforecast.h"

#include "app/logging.h"
#include "forecast/runstamp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>

// readSeriesAnswer walks the series in this order, and a name missing here is never read from an
// answer.
QStringList Series::known()
{
    return {airTemperature,
            airTemperatureMin,
            airTemperatureMax,
            groundTemperatureMin,
            groundTemperatureMax,
            dewPoint,
            windChill,
            windChillMin,
            windChillMax,
            precipitation,
            precipitationMax,
            precipitationProbability,
            precipitationType,
            storm,
            flash,
            humidity,
            seaLevelPressure,
            terrainPressure,
            windSpeed,
            windGust,
            windDirection,
            cloudBase01,
            cloudBase25,
            cloudBase45,
            cloudBase65,
            cloudBase79,
            cloudTop,
            visibility,
            cloudVeryLow,
            cloudLow,
            cloudMedium,
            cloudHigh,
            cloudTotal,
            fog};
}

// forecastSummary takes its cloud-base range over these five names only, so the cloud top is not
// part of it.
QStringList Series::cloudBases()
{
    return {cloudBase01, cloudBase25, cloudBase45, cloudBase65, cloudBase79};
}

namespace {

// The gap marker: gaps are NaN and never zero, so range() can skip them with std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Python's JSON writer puts NaN, Infinity and -Infinity into documents as bare words, which JSON
// does not have. They mean "no value", so they are read as null; the same words inside strings
// stay as they are.
QByteArray bareNonNumbersAsNull(const QByteArray &body)
{
    // "-Infinity" is tried before "Infinity" so the minus sign is replaced along with the word;
    // otherwise "-Infinity" would become "-null", which is still not JSON.
    static constexpr std::string_view words[] = {"-Infinity", "Infinity", "NaN"};
    QByteArray out;
    out.reserve(body.size());
    const std::string_view text(body.constData(), size_t(body.size()));
    bool inString = false;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (inString) {
            // A backslash and the character after it are copied as a pair, so an escaped quote
            // such as \" does not end the string.
            if (c == '\\' && i + 1 < text.size()) {
                out.append(text.data() + i, 2);
                i += 2;
                continue;
            }
            // An unescaped quote ends the string; the quote itself is still copied below.
            inString = c != '"';
        } else if (c == '"') {
            inString = true;
        } else {
            const auto word = std::find_if(std::begin(words), std::end(words),
                                           [&](std::string_view w) { return text.substr(i).starts_with(w); });
            if (word != std::end(words)) {
                out.append("null");
                i += word->size();
                continue;
            }
        }
        out.append(c);
        ++i;
    }
    return out;
}

// A document that must be a JSON object; `what` names it in the failure text.
Expected<QJsonObject> readObject(const QByteArray &body, const QString &what)
{
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // The retry runs only after a failed parse of a body that contains one of the words, so a
    // valid document is never rewritten. If the mended text fails too, the first error is the one
    // reported.
    if (error.error != QJsonParseError::NoError && (body.contains("NaN") || body.contains("Infinity"))) {
        QJsonParseError retry;
        const QJsonDocument mended = QJsonDocument::fromJson(bareNonNumbersAsNull(body), &retry);
        if (retry.error == QJsonParseError::NoError) {
            doc = mended;
            error = retry;
        }
    }
    if (error.error != QJsonParseError::NoError)
        return Expected<QJsonObject>::failure(what + QStringLiteral(" is not JSON (") + error.errorString()
                                              + QStringLiteral(" at ") + QString::number(error.offset)
                                              + QLatin1Char(')'));
    if (!doc.isObject())
        return Expected<QJsonObject>::failure(what + QStringLiteral(" is not a JSON object"));
    return doc.object();
}

// Digits only, at most 15 of them (exact in a double, far beyond any time or interval the API
// sends); no sign, blank or fraction.
std::optional<qint64> wholeFromText(const QString &text)
{
    // Fifteen digits at most keep value * 10 + digit far inside qint64. An empty text is refused.
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// A whole, non-negative number given as a JSON number or as text (the API sends first_timestamp
// as text), no larger than `max`.
std::optional<qint64> wholeNumber(const QJsonValue &value, qint64 max)
{
    std::optional<qint64> whole;
    if (value.isString()) {
        whole = wholeFromText(value.toString());
    } else if (value.isDouble()) {
        const double d = value.toDouble();
        // The range test comes before the conversion: an out-of-range double is undefined as an
        // integer.
        if (d >= 0 && d <= double(max) && d == std::trunc(d))
            whole = qint64(d);
    }
    // The text path has no bound of its own, so this check covers it too: "999999999999999" is a
    // whole number but lies past kMaxUnixSeconds, so the result is nullopt.
    if (whole && *whole > max)
        return std::nullopt;
    return whole;
}

// Unix seconds up to the last second of year 9999: the run stamp keeps four year digits.
constexpr qint64 kMaxUnixSeconds = 253402300799;
// One day, the upper bound readSeriesAnswer accepts for "interval".
constexpr qint64 kMaxIntervalSeconds = 86400;

// Only a JSON number is a value. Null and text such as "5.0" are gaps, and so is the cloud-base
// marker -327276480, whose magnitude is at least kNoValueMagnitude.
double readValue(const QJsonValue &value)
{
    if (!value.isDouble())
        return kNaN;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::fabs(d) >= kNoValueMagnitude)
        return kNaN;
    return d;
}

// Unlike readValue, numeric text is accepted here. Unparsable text, any other JSON type or a
// non-finite result gives NaN.
double coordinate(const QJsonValue &value)
{
    double d = kNaN;
    if (value.isDouble()) {
        d = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        d = value.toString().toDouble(&ok);
        if (!ok)
            d = kNaN;
    }
    return std::isfinite(d) ? d : kNaN;
}

// Smallest and largest value of the named series, gaps left out; nullopt when none holds a value.
std::optional<std::pair<double, double>> range(const ModelForecast &forecast, const QStringList &names)
{
    std::optional<std::pair<double, double>> result;
    for (const QString &name : names) {
        // A name the forecast lacks gives an empty list, so it adds nothing to the range.
        for (double v : forecast.series.value(name)) {
            if (std::isnan(v))
                continue;
            if (!result)
                result = std::pair(v, v);
            result->first = std::min(result->first, v);
            result->second = std::max(result->second, v);
        }
    }
    return result;
}

} // namespace

// Entries that are not whole seconds within range are skipped, and duplicates are kept once. The
// list fails only when nothing usable remains. The result is sorted descending, so first() is the
// newest run.
Expected<QList<qint64>> readRuns(const QByteArray &body, const QString &model)
{
    using Result = Expected<QList<qint64>>;
    const auto document = readObject(body, QStringLiteral("the run list"));
    if (!document)
        return Result::failure(document.error());
    const QJsonValue list = document->value(model);
    if (!list.isArray())
        return Result::failure(QStringLiteral("the run list has no \"%1\" list").arg(model));
    const QJsonArray entries = list.toArray();
    if (entries.isEmpty())
        return Result::failure(QStringLiteral("the \"%1\" run list is empty").arg(model));
    QList<qint64> runs;
    for (const QJsonValue &entry : entries) {
        const auto run = wholeNumber(entry, kMaxUnixSeconds);
        if (run && !runs.contains(*run))
            runs.append(*run);
    }
    if (runs.isEmpty())
        return Result::failure(QStringLiteral("no run of the \"%1\" list is a whole number of seconds").arg(model));
    std::sort(runs.begin(), runs.end(), std::greater<>());
    return runs;
}

Expected<qint64> readNewestRun(const QByteArray &body)
{
    // readRuns sorts newest first, so first() is the largest run; the list is never empty on
    // success.
    const Expected<QList<qint64>> runs = readRuns(body, QStringLiteral("um4_60"));
    if (!runs)
        return Expected<qint64>::failure(runs.why());
    return runs->first();
}

QByteArray seriesRequestBody(double lat, double lon, qint64 run)
{
    // With four decimals, -0.00004 becomes "-0.0000", which is replaced by "0.0000". The
    // coordinates are sent as JSON strings and the run as a bare number.
    const auto degrees = [](double value) {
        QByteArray text = QByteArray::number(value, 'f', 4);
        // A small negative value rounds to "-0.0000"; the service gets the plain zero.
        if (text == "-0.0000")
            text = "0.0000";
        return text;
    };
    return QByteArrayLiteral("{\"point\":{\"lat\":\"") + degrees(lat) + QByteArrayLiteral("\",\"lon\":\"")
        + degrees(lon) + QByteArrayLiteral("\"},\"date\":") + QByteArray::number(run) + '}';
}

Expected<ModelForecast> readSeriesAnswer(const QByteArray &body, qint64 run, const QString &model)
{
    using Result = Expected<ModelForecast>;
    const auto document = readObject(body, QStringLiteral("the model answer"));
    if (!document)
        return Result::failure(document.error());
    const QJsonValue dataValue = document->value(QLatin1String("data"));
    if (!dataValue.isObject())
        return Result::failure(QStringLiteral("the model answer has no \"data\" object"));
    const QJsonObject data = dataValue.toObject();

    // A known series with values: an object with a non-empty "data" array.
    const auto valuesOf = [&data](const QString &name) {
        // A missing or non-object member yields an empty array, so an absent series and one with
        // empty data are treated alike.
        return data.value(name).toObject().value(QLatin1String("data")).toArray();
    };
    const QJsonObject air = data.value(Series::airTemperature).toObject();
    if (valuesOf(Series::airTemperature).isEmpty())
        return Result::failure(QStringLiteral("the model answer has no \"airtmp_point\" series"));

    const QJsonValue firstValue = air.value(QLatin1String("first_timestamp"));
    const QJsonValue intervalValue = air.value(QLatin1String("interval"));
    const auto first = wholeNumber(firstValue, kMaxUnixSeconds);
    if (!first)
        return Result::failure(QStringLiteral("the air temperature's \"first_timestamp\" is not a whole number of "
                                              "seconds"));
    const auto interval = wholeNumber(intervalValue, kMaxIntervalSeconds);
    // Zero is refused because every stepTime would then equal firstStep.
    if (!interval || *interval == 0)
        return Result::failure(QStringLiteral("the air temperature's \"interval\" is not a whole number of seconds "
                                              "from 1 to 86400"));

    // The known series that carry values on the air temperature's time grid, in the order of
    // Series::known(). A series that states another first time or interval is left out: its values
    // would be drawn at the wrong times. One that states none is taken to share the grid.
    const auto sameTiming = [&](const QJsonObject &series) {
        const QJsonValue ownFirst = series.value(QLatin1String("first_timestamp"));
        const QJsonValue ownInterval = series.value(QLatin1String("interval"));
        // wholeNumber gives nullopt for an unreadable stated value, and nullopt never equals the
        // engaged first or interval, so such a series is dropped.
        return (ownFirst.isUndefined() || wholeNumber(ownFirst, kMaxUnixSeconds) == first)
            && (ownInterval.isUndefined() || wholeNumber(ownInterval, kMaxIntervalSeconds) == interval);
    };
    QList<std::pair<QString, QJsonArray>> present;
    // -1 means no series counted yet. Air temperature always passes, so steps is set. Example: air
    // with 121 values and a cloud base with 97 gives steps = 97, and the air temperature is cut to
    // 97.
    qsizetype steps = -1;
    for (const QString &name : Series::known()) {
        const QJsonArray array = valuesOf(name);
        if (array.isEmpty() || !sameTiming(data.value(name).toObject()))
            continue;
        present.append({name, array});
        steps = steps < 0 ? array.size() : std::min(steps, array.size());
    }
    if (steps < 2)
        return Result::failure(QStringLiteral("the model answer has fewer than 2 steps"));
    // An answer that is too long is refused rather than cut, so a forecast never holds more than
    // kMaxSteps steps.
    if (steps > kMaxSteps)
        return Result::failure(QStringLiteral("the model answer has ") + QString::number(steps)
                               + QStringLiteral(" steps, more than ") + QString::number(kMaxSteps));

    ModelForecast forecast;
    // The run comes from the caller, not from the answer.
    forecast.run = QDateTime::fromSecsSinceEpoch(run, Qt::UTC);
    forecast.firstStep = QDateTime::fromSecsSinceEpoch(*first, Qt::UTC);
    forecast.intervalSeconds = int(*interval);
    forecast.steps = int(steps);
    for (const auto &[name, array] : present) {
        QList<double> values;
        values.reserve(steps);
        // Every array in present has at least steps entries, so at(i) stays in range.
        for (qsizetype i = 0; i < steps; ++i)
            values.append(readValue(array.at(i)));
        forecast.series.insert(name, values);
    }
    const QList<double> &airValues = forecast.series[Series::airTemperature];
    if (std::all_of(airValues.cbegin(), airValues.cend(), [](double v) { return std::isnan(v); }))
        return Result::failure(QStringLiteral("the air temperature has no value"));
    const QJsonArray airArray = valuesOf(Series::airTemperature);
    // airSteps is measured on the uncut air array. Scanning from its end, the first value found
    // sets airSteps to its index + 1, capped at kMaxSteps. Example: 121 entries whose last 24 are
    // null gives 97. The loop always finds a value, because the all-NaN check above passed.
    for (qsizetype i = airArray.size(); i > 0 && forecast.airSteps == 0; --i)
        if (!std::isnan(readValue(airArray.at(i - 1))))
            forecast.airSteps = int(std::min<qsizetype>(i, kMaxSteps));

    const QJsonObject point = air.value(QLatin1String("point")).toObject();
    forecast.pointLat = coordinate(point.value(QLatin1String("lat")));
    forecast.pointLon = coordinate(point.value(QLatin1String("lon")));
    forecast.model = point.value(QLatin1String("model")).toString();
    // The answer's own model name wins, and the requested one fills in only when the answer gives
    // none.
    if (forecast.model.isEmpty())
        forecast.model = model;
    return forecast;
}

ModelForecast cutToHours(const ModelForecast &forecast, int hours)
{
    // The horizon counts from the run, not from the first step. Example: run 00:00, first step
    // 01:00, hourly, 48 hours: stepTime(47) is 48:00 and still counts, so 48 steps stay.
    const QDateTime end = forecast.run.addSecs(qint64(hours) * 3600);
    int keep = 0;
    while (keep < forecast.steps && forecast.stepTime(keep) <= end)
        ++keep;
    // At least two steps stay, or all of them when the forecast has fewer, so a very small hours
    // value still leaves a drawable chart.
    keep = std::max(keep, std::min(2, forecast.steps));
    if (keep >= forecast.steps)
        return forecast;
    ModelForecast cut = forecast;
    cut.steps = keep;
    // Every series is cut, keeping the rule that each series holds exactly steps values.
    for (QList<double> &values : cut.series)
        values.resize(keep);
    return cut;
}

QString forecastSummary(const ModelForecast &forecast)
{
    // A quantity with no value in any of its series is written as "none" rather than as a range.
    const auto span = [](const std::optional<std::pair<double, double>> &r, const QString &unit) {
        if (!r)
            return QStringLiteral("none");
        return logNumber(r->first) + QStringLiteral(" .. ") + logNumber(r->second) + unit;
    };
    return QString::number(forecast.steps) + QStringLiteral(" steps from ")
        + forecast.firstStep.toUTC().toString(Qt::ISODate) + QStringLiteral(", run ") + runStamp(forecast.run)
        + QStringLiteral(", air temperature ") + span(range(forecast, {Series::airTemperature}), QStringLiteral(" °C"))
        + QStringLiteral(", cloud base ") + span(range(forecast, Series::cloudBases()), QStringLiteral(" km"));
}
