/*
 * Turns numbers, coordinates, run times, zone offsets, weekdays, model ids and step lengths into
 * the chart's Russian labels. numberText is the base that coordinateText builds on, and it passes
 * its result through minusSign, so every negative number carries U+2212. The meteogram functions
 * outside the namespace build header and axis texts from dates, zones and step lengths and share
 * no state.
 */
#include "chart/text.h"

#include <QLocale>

#include <array>
#include <cmath>
#include <cstdlib>

namespace Chart {

QString minusSign(QString text)
{
    text.replace(QLatin1Char('-'), QChar(0x2212));
    return text;
}

QString numberText(double value, int decimals)
{
    static const QLocale russian(QLocale::Russian, QLocale::Russia);
    // A value that would round to zero at this many decimals is set to an exact zero first: with 1
    // decimal, -0.04 is below 0.05 and prints "0,0" instead of a signed zero.
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0; // never "−0"
    QString text = russian.toString(value, 'f', decimals);
    // The locale's group separator is stripped, so 12345 reads as one unbroken run of digits.
    text.remove(russian.groupSeparator());
    return minusSign(text);
}

QString coordinateText(double latitude, double longitude)
{
    return QStringLiteral("%1° %2, %3° %4")
        .arg(numberText(std::fabs(latitude), 2), latitude >= 0 ? QStringLiteral("с. ш.") : QStringLiteral("ю. ш."),
             numberText(std::fabs(longitude), 2), longitude >= 0 ? QStringLiteral("в. д.") : QStringLiteral("з. д."));
}

int decimalsFor(double step)
{
    // Tries 0, 1 and 2 decimals in turn: 0.25 scaled by 1 gives 0.25, by 10 gives 2.5, and by 100
    // gives 25, which is whole within 1e-6, so the answer is 2.
    for (int decimals = 0; decimals < 3; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        if (std::fabs(scaled - std::round(scaled)) < 1e-6)
            return decimals;
    }
    return 3;
}

const QString &cloudRowLabel(int row)
{
    static const std::array<QString, 4> labels = {QStringLiteral("верх."), QStringLiteral("сред."),
                                                  QStringLiteral("ниж."), QStringLiteral("туман")};
    // row must be 0 to 3, because the array is indexed without a range check.
    return labels[row];
}

} // namespace Chart

QString meteogramRunText(const QDateTime &runUtc)
{
    const QDateTime utc = runUtc.toUTC();
    return QStringLiteral("прогон %1 UTC").arg(utc.toString(QStringLiteral("dd.MM.yyyy HH")));
}

QString meteogramUtcOffsetText(int offsetSeconds)
{
    if (offsetSeconds == 0)
        return QStringLiteral("UTC");
    // Works in whole minutes of the absolute offset: 19800 s gives 330 min, hour 5, remainder 30,
    // so "UTC+5:30"; -3600 gives "UTC−1".
    const int minutes = std::abs(offsetSeconds) / 60;
    QString text =
        QStringLiteral("UTC") + (offsetSeconds < 0 ? QChar(0x2212) : QLatin1Char('+')) + QString::number(minutes / 60);
    if (minutes % 60 != 0)
        text += QStringLiteral(":%1").arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return text;
}

QString meteogramClockCaption(const QString &placeName, const QTimeZone &zone, const QDateTime &at)
{
    // An invalid zone is told as plain UTC.
    const QString offset = meteogramUtcOffsetText(zone.isValid() ? zone.offsetFromUtc(at) : 0);
    if (placeName.isEmpty())
        return QStringLiteral("время местное, %1").arg(offset);
    return QStringLiteral("время местное, %1, %2").arg(placeName, offset);
}

QString meteogramDayText(QDate date)
{
    static const std::array<const char16_t *, 7> names = {u"пн", u"вт", u"ср", u"чт", u"пт", u"сб", u"вс"};
    if (!date.isValid())
        return {};
    // dayOfWeek runs from 1 (Monday) to 7, hence the minus one into the Monday-first names.
    return QStringLiteral("%1 %2").arg(QString::fromUtf16(names[date.dayOfWeek() - 1]),
                                       date.toString(QStringLiteral("dd.MM")));
}

QString meteogramModelCaption(const QString &model)
{
    if (model.isEmpty())
        return {};
    if (model == QLatin1String("um4_60") || model == QLatin1String("um4_120"))
        return QStringLiteral("модель UM 4 км");
    if (model == QLatin1String("gfs"))
        return QStringLiteral("модель GFS");
    return QStringLiteral("модель %1").arg(model);
}

QString meteogramAmountUnit(int intervalSeconds)
{
    if (intervalSeconds == 3600)
        return QStringLiteral("мм/ч");
    if (intervalSeconds > 0 && intervalSeconds % 3600 == 0)
        return QStringLiteral("мм/%1 ч").arg(intervalSeconds / 3600);
    if (intervalSeconds > 0 && intervalSeconds % 60 == 0)
        return QStringLiteral("мм/%1 мин").arg(intervalSeconds / 60);
    return QStringLiteral("мм/%1 с").arg(intervalSeconds);
}

QString meteogramStepText(int intervalSeconds)
{
    if (intervalSeconds == 3600)
        return QStringLiteral("час");
    if (intervalSeconds > 0 && intervalSeconds % 3600 == 0)
        return QStringLiteral("%1 ч").arg(intervalSeconds / 3600);
    if (intervalSeconds > 0 && intervalSeconds % 60 == 0)
        return QStringLiteral("%1 мин").arg(intervalSeconds / 60);
    return QStringLiteral("%1 с").arg(intervalSeconds);
}
