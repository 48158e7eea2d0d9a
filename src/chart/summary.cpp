/*
 * Turns the chart's data into a short Russian forecast text, one clause per local day. It walks
 * the steps from the start of the current local hour and sorts each step into a day and a part of
 * it (morning, daytime, night). The Day record for that date keeps the extreme air temperature of
 * each part, the summed precipitation, and the highest wind and gust. The days are then formatted
 * in date order and joined after the place's name.
 */
#include "chart/summary.h"

#include "chart/chartdata.h"
#include "chart/text.h"

#include <QDate>
#include <QStringList>

#include <array>
#include <cmath>
#include <map>

using namespace Chart;

namespace {

// PartCount is both the size of Day::temperature and the bound of the loop in dayText, so a new
// part must go before it.
enum Part { Morning, Daytime, Night, PartCount };

// What one local day collects over its steps.
struct Day
{
    // Daytime keeps its maximum; morning and night keep their minimum. NaN means no step with a
    // finite temperature fell in that part, and dayText then leaves the part out.
    std::array<double, PartCount> temperature{kNaN, kNaN, kNaN}; // highest by day, lowest else
    // This separates "no precipitation data" (no clause at all) from a sum of zero ("без
    // осадков").
    bool hasAmount = false;
    double amount = 0;
    double wind = kNaN;
    double gust = kNaN;
};

void keepHighest(double &into, double v)
{
    // When into is still NaN, the comparison is false, so the first finite v replaces it. A NaN v
    // is ignored.
    if (std::isfinite(v) && !(into >= v))
        into = v;
}
void keepLowest(double &into, double v)
{
    if (std::isfinite(v) && !(into <= v))
        into = v;
}

// A whole temperature with its sign: "+9", "−3", "0".
QString temperatureText(double value)
{
    const QString text = numberText(std::round(value), 0);
    // Only a value that rounds above zero gets "+": 8.6 gives "+9" and 0.4 gives "0".
    return std::round(value) > 0 ? QLatin1Char('+') + text : text;
}

QString dayName(QDate date, QDate today)
{
    static const std::array<const char16_t *, 7> names = {u"понедельник", u"вторник", u"среда",      u"четверг",
                                                          u"пятница",     u"суббота", u"воскресенье"};
    const qint64 ahead = today.daysTo(date);
    if (ahead == 0)
        return QStringLiteral("сегодня");
    if (ahead == 1)
        return QStringLiteral("завтра");
    const QString name = QString::fromUtf16(names[date.dayOfWeek() - 1]);
    // Days within a week are named by weekday alone; from the seventh day on, dd.MM is added, so a
    // weekday that repeats stays unambiguous.
    return ahead < 7 ? name : name + QLatin1Char(' ') + date.toString(QStringLiteral("dd.MM"));
}

QString dayText(const Day &day, const QString &name, const QString &windUnit)
{
    static const std::array<const char16_t *, PartCount> partNames = {u"утром", u"днём", u"ночью"};
    QStringList parts;
    for (int p = 0; p < PartCount; ++p) {
        const double t = day.temperature[p];
        if (!std::isfinite(t))
            continue;
        QString text = QString::fromUtf16(partNames[p]) + QLatin1Char(' ');
        if (p == Daytime)
            text += QStringLiteral("до ");
        text += temperatureText(t);
        // The unit is written once, after the first temperature shown: "утром −3 °C, днём до +2".
        if (parts.isEmpty())
            text += QStringLiteral(" °C");
        parts << text;
    }
    if (day.hasAmount) {
        const double mm = day.amount;
        // Below 0.05 mm the sum would print as 0,0, so it reads as none. Below 9.95 it keeps one
        // decimal (9.94 gives "9,9"); above that it is whole (12.3 gives "12"), which avoids
        // "10,0".
        if (mm < 0.05)
            parts << QStringLiteral("без осадков");
        else
            parts << QStringLiteral("осадки %1 мм").arg(numberText(mm, mm < 9.95 ? 1 : 0));
    }
    if (std::isfinite(day.wind))
        parts << QStringLiteral("ветер до %1 %2").arg(numberText(std::round(day.wind), 0), windUnit);
    if (std::isfinite(day.gust))
        parts << QStringLiteral("порывы до %1 %2").arg(numberText(std::round(day.gust), 0), windUnit);
    return name + QLatin1Char(' ') + parts.join(QStringLiteral(", "));
}

} // namespace

QString meteogramSummary(const MeteogramChart &chart, const QDateTime &now)
{
    if (!chart.isValid())
        return {};
    const MeteogramChart::Data &d = *chart.d;
    const QTimeZone &zone = d.place.timeZone;
    const QDateTime localNow = now.toTimeZone(zone);
    const QDate today = localNow.date();
    // This is the epoch second at the start of the current local hour: at 14:37:20 it is 14:37:20
    // minus 2240 s, that is 14:00:00. A step at 14:00 is still included.
    const qint64 hourStart = localNow.toSecsSinceEpoch() - localNow.time().minute() * 60 - localNow.time().second();

    std::map<QDate, Day> days;
    for (size_t i = 0; i < d.times.size(); ++i) {
        if (d.times[i] < hourStart)
            continue;
        const QDateTime local = QDateTime::fromSecsSinceEpoch(d.times[i], zone);
        QDate date = local.date();
        const int hour = local.time().hour();
        Part part = Night;
        // Hours 9 to 20 are daytime. A step before 9 on today's date is this morning. A step
        // before 9 on a later date is the night of the previous date: 03:00 on Friday goes into
        // Thursday's night, together with Thursday's steps from 21:00.
        if (hour >= 9 && hour < 21)
            part = Daytime;
        else if (hour < 9 && date == today)
            part = Morning;
        else if (hour < 9)
            date = date.addDays(-1);
        Day &day = days[date];
        if (part == Daytime)
            keepHighest(day.temperature[part], d.at(Air, int(i)));
        else
            keepLowest(day.temperature[part], d.at(Air, int(i)));
        const double amount = d.at(Precip, int(i));
        if (std::isfinite(amount)) {
            day.hasAmount = true;
            day.amount += amount;
        }
        keepHighest(day.wind, d.at(Wind, int(i)));
        keepHighest(day.gust, d.at(Gust, int(i)));
    }

    const QString place = d.place.name.isEmpty() ? QStringLiteral("Прогноз") : d.place.name;
    if (days.empty())
        return QStringLiteral("%1: прогноз уже прошёл.").arg(place);
    QStringList texts;
    // std::map keeps its keys sorted, so the days come out in date order.
    for (const auto &[date, day] : days)
        texts << dayText(day, dayName(date, today), MeteogramUnits::label(d.units.wind));
    return QStringLiteral("%1: %2.").arg(place, texts.join(QStringLiteral("; ")));
}
