#include "chart/suntimes.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
// The sun's centre at sunrise and sunset: 34' of refraction plus 16' of semi-diameter below a
// flat horizon.
constexpr double kHorizonZenith = 90.833;
constexpr double kMinutesPerDay = 1440.0;

double sinDeg(double x)
{
    return std::sin(x * kDegree);
}
double cosDeg(double x)
{
    return std::cos(x * kDegree);
}

// The sun's declination (degrees) and the equation of time (minutes) at a Julian day, from the
// NOAA solar equations.
struct SunPosition
{
    double declination = 0;
    double equationOfTime = 0;
};

SunPosition sunAt(double julianDay)
{
    const double t = (julianDay - 2451545.0) / 36525.0; // Julian centuries since J2000.0
    const double meanLongitude = std::fmod(280.46646 + t * (36000.76983 + t * 0.0003032), 360.0);
    const double meanAnomaly = 357.52911 + t * (35999.05029 - 0.0001537 * t);
    const double eccentricity = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
    const double centre = sinDeg(meanAnomaly) * (1.914602 - t * (0.004817 + 0.000014 * t))
        + sinDeg(2 * meanAnomaly) * (0.019993 - 0.000101 * t) + sinDeg(3 * meanAnomaly) * 0.000289;
    const double trueLongitude = meanLongitude + centre;
    const double omega = 125.04 - 1934.136 * t;
    const double apparentLongitude = trueLongitude - 0.00569 - 0.00478 * sinDeg(omega);
    const double meanObliquity = 23.0 + (26.0 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60.0) / 60.0;
    const double obliquity = meanObliquity + 0.00256 * cosDeg(omega);

    SunPosition p;
    p.declination = std::asin(sinDeg(obliquity) * sinDeg(apparentLongitude)) / kDegree;
    const double y = std::pow(std::tan(obliquity * kDegree / 2), 2);
    const double l0 = meanLongitude * kDegree;
    const double m = meanAnomaly * kDegree;
    p.equationOfTime = 4.0
        * (y * std::sin(2 * l0) - 2 * eccentricity * std::sin(m) + 4 * eccentricity * y * std::sin(m) * std::cos(2 * l0)
           - 0.5 * y * y * std::sin(4 * l0) - 1.25 * eccentricity * eccentricity * std::sin(2 * m))
        / kDegree;
    return p;
}

// cos of the hour angle at which the sun crosses the horizon: > 1 it never rises, < -1 it never
// sets.
double cosHourAngle(double latitude, double declination)
{
    return (cosDeg(kHorizonZenith) - sinDeg(latitude) * sinDeg(declination)) / (cosDeg(latitude) * cosDeg(declination));
}

QDateTime utcAt(QDate date, double minutes)
{
    return QDateTime(date, QTime(0, 0), QTimeZone::utc()).addMSecs(qint64(std::llround(minutes * 60000.0)));
}

} // namespace

SunDay sunDay(QDate date, double latitude, double longitude)
{
    SunDay day;
    if (!date.isValid() || !std::isfinite(latitude) || !std::isfinite(longitude))
        return day;
    // At the poles themselves the hour angle is undefined; a hair away it is not.
    latitude = std::clamp(latitude, -89.999, 89.999);
    const double midnight = double(date.toJulianDay()) - 0.5; // 00:00 UTC of the date

    // Solar noon: start from the mean noon at this longitude, correct by the equation of time
    // there, twice (the second pass moves it by well under a second).
    double noon = 720.0 - 4.0 * longitude;
    for (int i = 0; i < 2; ++i)
        noon = 720.0 - 4.0 * longitude - sunAt(midnight + noon / kMinutesPerDay).equationOfTime;
    day.solarNoon = utcAt(date, noon);

    const double atNoon = cosHourAngle(latitude, sunAt(midnight + noon / kMinutesPerDay).declination);
    if (atNoon > 1.0) {
        day.kind = SunDay::PolarNight;
        return day;
    }
    if (atNoon < -1.0) {
        day.kind = SunDay::PolarDay;
        return day;
    }

    // Each event again with the sun's position at the event itself (it moves by up to ~0.4° of
    // declination in half a day); a pass that leaves the valid range keeps the previous value.
    const auto event = [&](double sign) {
        double minutes = noon + sign * 4.0 * std::acos(atNoon) / kDegree;
        for (int i = 0; i < 3; ++i) {
            const SunPosition p = sunAt(midnight + minutes / kMinutesPerDay);
            const double c = cosHourAngle(latitude, p.declination);
            if (c < -1.0 || c > 1.0)
                break;
            minutes = 720.0 - 4.0 * longitude - p.equationOfTime + sign * 4.0 * std::acos(c) / kDegree;
        }
        return minutes;
    };
    day.sunrise = utcAt(date, event(-1.0));
    day.sunset = utcAt(date, event(+1.0));
    return day;
}

QList<TimeSpan> nightsBetween(qint64 from, qint64 to, double latitude, double longitude)
{
    QList<TimeSpan> nights;
    if (to < from || !std::isfinite(latitude) || !std::isfinite(longitude))
        return nights;

    // The daylight of every solar day that can touch the span, merged.
    QList<TimeSpan> days;
    const QDate first = QDateTime::fromSecsSinceEpoch(from, QTimeZone::utc()).date().addDays(-1);
    const QDate last = QDateTime::fromSecsSinceEpoch(to, QTimeZone::utc()).date().addDays(1);
    for (QDate date = first; date <= last; date = date.addDays(1)) {
        const SunDay sun = sunDay(date, latitude, longitude);
        if (sun.kind == SunDay::Normal) {
            days.append({sun.sunrise.toSecsSinceEpoch(), sun.sunset.toSecsSinceEpoch()});
        } else if (sun.kind == SunDay::PolarDay) {
            // Solar days are not exactly 24 h long; a margin keeps neighbouring polar days
            // joined.
            const qint64 noon = sun.solarNoon.toSecsSinceEpoch();
            days.append({noon - 43200 - 600, noon + 43200 + 600});
        }
    }
    std::sort(days.begin(), days.end(), [](const TimeSpan &a, const TimeSpan &b) { return a.from < b.from; });

    // The gaps between them, cut to the span.
    qint64 cursor = from;
    for (const TimeSpan &day : std::as_const(days)) {
        if (day.to <= cursor)
            continue;
        if (day.from > cursor)
            nights.append({cursor, std::min(day.from, to)});
        cursor = day.to;
        if (cursor >= to)
            break;
    }
    if (cursor < to)
        nights.append({cursor, to});
    nights.erase(std::remove_if(nights.begin(), nights.end(), [](const TimeSpan &n) { return n.to <= n.from; }),
                 nights.end());
    return nights;
}
