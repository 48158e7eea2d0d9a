// Sunrise and sunset: facts of geometry, and almanac values.
#include "chart/suntimes.h"

#include <QTest>
#include <QTimeZone>

namespace {

QDateTime utc(int y, int m, int d, int h, int min, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), QTimeZone::utc());
}

qint64 minutesBetween(const QDateTime &a, const QDateTime &b)
{
    return a.secsTo(b) / 60;
}

} // namespace

class TestSunTimes : public QObject
{
    Q_OBJECT

private slots:
    // At the equator on an equinox the day is 12 hours plus what refraction and the sun's disc
    // add (about 7 minutes), wherever the point lies on the equator.
    void equinoxAtEquator_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<double>("longitude");
        QTest::newRow("March, Greenwich") << QDate(2026, 3, 20) << 0.0;
        QTest::newRow("March, 100 E") << QDate(2026, 3, 20) << 100.0;
        QTest::newRow("September, 78 W") << QDate(2026, 9, 23) << -78.0;
    }
    void equinoxAtEquator()
    {
        QFETCH(QDate, date);
        QFETCH(double, longitude);
        const SunDay day = sunDay(date, 0.0, longitude);
        QCOMPARE(day.kind, SunDay::Normal);
        const qint64 length = minutesBetween(day.sunrise, day.sunset);
        QVERIFY2(length >= 12 * 60 + 3 && length <= 12 * 60 + 10, qPrintable(QString::number(length)));
    }

    // 70° is north of the polar circle by more than the sun's declination allows at the
    // solstices: no sunrise in late December, no sunset in late June; the south mirrors it.
    void polar_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<int>("kind");
        QTest::newRow("70 N, 15 December") << QDate(2026, 12, 15) << 70.0 << int(SunDay::PolarNight);
        QTest::newRow("70 N, 21 December") << QDate(2026, 12, 21) << 70.0 << int(SunDay::PolarNight);
        QTest::newRow("70 N, 28 December") << QDate(2026, 12, 28) << 70.0 << int(SunDay::PolarNight);
        QTest::newRow("70 N, 21 June") << QDate(2026, 6, 21) << 70.0 << int(SunDay::PolarDay);
        QTest::newRow("70 N, 30 June") << QDate(2026, 6, 30) << 70.0 << int(SunDay::PolarDay);
        QTest::newRow("70 S, 21 December") << QDate(2026, 12, 21) << -70.0 << int(SunDay::PolarDay);
        QTest::newRow("70 S, 21 June") << QDate(2026, 6, 21) << -70.0 << int(SunDay::PolarNight);
        QTest::newRow("North Pole, June") << QDate(2026, 6, 1) << 90.0 << int(SunDay::PolarDay);
        QTest::newRow("North Pole, January") << QDate(2026, 1, 10) << 90.0 << int(SunDay::PolarNight);
        // The sun is back at 70 N by late January and the midnight sun gone by mid-August.
        QTest::newRow("70 N, 1 February") << QDate(2026, 2, 1) << 70.0 << int(SunDay::Normal);
        QTest::newRow("70 N, 15 August") << QDate(2026, 8, 15) << 70.0 << int(SunDay::Normal);
    }
    void polar()
    {
        QFETCH(QDate, date);
        QFETCH(double, latitude);
        QFETCH(int, kind);
        const SunDay day = sunDay(date, latitude, 25.0);
        QCOMPARE(int(day.kind), kind);
        QCOMPARE(day.sunrise.isValid(), kind == SunDay::Normal);
        QCOMPARE(day.sunset.isValid(), kind == SunDay::Normal);
        QVERIFY(day.solarNoon.isValid());
    }

    // Wherever the sun rises and sets, it rises first, both around solar noon, and solar noon
    // is 12:00 local mean time (UTC + longitude / 15 h) give or take the equation of time,
    // which never exceeds 16.5 minutes.
    void riseBeforeSetAroundNoon_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        const QList<QDate> dates = {QDate(2026, 1, 5), QDate(2026, 2, 11), QDate(2026, 4, 20),
                                    QDate(2026, 7, 1), QDate(2026, 11, 3), QDate(2026, 12, 17)};
        const QList<QPair<double, double>> points = {{54.71, 20.51},  {59.94, 30.31}, {52.23, 21.01}, {-33.87, 151.21},
                                                     {40.71, -74.01}, {64.0, -150.0}, {0.0, 179.9},   {-45.0, -179.9}};
        for (const QDate &date : dates) {
            for (const auto &point : points) {
                QTest::addRow("%s %.2f %.2f", qPrintable(date.toString(Qt::ISODate)), point.first, point.second)
                    << date << point.first << point.second;
            }
        }
    }
    void riseBeforeSetAroundNoon()
    {
        QFETCH(QDate, date);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        const SunDay day = sunDay(date, latitude, longitude);
        const QDateTime meanNoon = QDateTime(date, QTime(12, 0), QTimeZone::utc()).addSecs(qint64(-longitude * 240));
        QVERIFY2(std::abs(meanNoon.secsTo(day.solarNoon)) <= 16.5 * 60,
                 qPrintable(day.solarNoon.toString(Qt::ISODate)));
        if (day.kind != SunDay::Normal)
            return;
        QVERIFY(day.sunrise < day.solarNoon);
        QVERIFY(day.solarNoon < day.sunset);
        // Rise and set lie symmetrically about noon to within a few minutes.
        QVERIFY(std::abs(day.sunrise.secsTo(day.solarNoon) - day.solarNoon.secsTo(day.sunset)) <= 5 * 60);
    }

    // Published values. Tolerances: the almanacs round to the minute and the algorithm is good
    // to about a minute at these latitudes, so 2 minutes for rise and set, 1 for noon.
    void publishedValues_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QDateTime>("sunrise");
        QTest::addColumn<QDateTime>("noon");
        QTest::addColumn<QDateTime>("sunset");
        // US Naval Observatory, "Sun and Moon data for one day", 20 March 2002, EST (UTC-5):
        // Washington, DC (W77.0, N38.9): rise 6:12, transit 12:16, set 18:21.
        QTest::newRow("Washington, 2002-03-20") << QDate(2002, 3, 20) << 38.9 << -77.0 << utc(2002, 3, 20, 11, 12)
                                                << utc(2002, 3, 20, 17, 16) << utc(2002, 3, 20, 23, 21);
        // Same source and day, Cape May, NJ (W74.9, N38.9): rise 6:04, transit 12:07, set 18:12.
        QTest::newRow("Cape May, 2002-03-20") << QDate(2002, 3, 20) << 38.9 << -74.9 << utc(2002, 3, 20, 11, 4)
                                              << utc(2002, 3, 20, 17, 7) << utc(2002, 3, 20, 23, 12);
        // A published table for London (the Houses of Parliament, 51.5 N, 0.125 W), 21 June
        // 2025, BST (UTC+1): rise 04:42:38, set 21:22:06; noon is taken as their midpoint.
        QTest::newRow("London, 2025-06-21") << QDate(2025, 6, 21) << 51.5 << -0.125 << utc(2025, 6, 21, 3, 42, 38)
                                            << utc(2025, 6, 21, 12, 2, 22) << utc(2025, 6, 21, 20, 22, 6);
        // The equation of time at its extremes, Greenwich meridian: the sun is 16.4 minutes
        // early around 3 November and 14.2 minutes late around 11 February.
        QTest::newRow("Greenwich, 2026-11-03")
            << QDate(2026, 11, 3) << 51.48 << 0.0 << QDateTime() << utc(2026, 11, 3, 11, 43, 36) << QDateTime();
        QTest::newRow("Greenwich, 2026-02-11")
            << QDate(2026, 2, 11) << 51.48 << 0.0 << QDateTime() << utc(2026, 2, 11, 12, 14, 12) << QDateTime();
    }
    void publishedValues()
    {
        QFETCH(QDate, date);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QDateTime, sunrise);
        QFETCH(QDateTime, noon);
        QFETCH(QDateTime, sunset);
        const SunDay day = sunDay(date, latitude, longitude);
        QCOMPARE(day.kind, SunDay::Normal);
        if (sunrise.isValid())
            QVERIFY2(std::abs(sunrise.secsTo(day.sunrise)) <= 120, qPrintable(day.sunrise.toString(Qt::ISODate)));
        if (sunset.isValid())
            QVERIFY2(std::abs(sunset.secsTo(day.sunset)) <= 120, qPrintable(day.sunset.toString(Qt::ISODate)));
        QVERIFY2(std::abs(noon.secsTo(day.solarNoon)) <= 60, qPrintable(day.solarNoon.toString(Qt::ISODate)));
    }

    // Nights between two moments: from a sunset to the next sunrise, cut to the span.
    void nightsInWinter()
    {
        const qint64 from = utc(2026, 12, 17, 6, 0).toSecsSinceEpoch();
        const qint64 to = utc(2026, 12, 19, 6, 0).toSecsSinceEpoch();
        const QList<TimeSpan> nights = nightsBetween(from, to, 54.7065, 20.5110);
        // 08:00 local is before the December sunrise (about 09:00), so the span opens in the
        // night; two more nights follow, the last cut by the span's end.
        QCOMPARE(nights.size(), 3);
        QCOMPARE(nights.first().from, from);
        const SunDay first = sunDay(QDate(2026, 12, 17), 54.7065, 20.5110);
        QCOMPARE(nights.first().to, first.sunrise.toSecsSinceEpoch());
        QCOMPARE(nights.at(1).from, first.sunset.toSecsSinceEpoch());
        QCOMPARE(nights.at(1).to, sunDay(QDate(2026, 12, 18), 54.7065, 20.5110).sunrise.toSecsSinceEpoch());
        QCOMPARE(nights.last().to, to);
        // Kaliningrad's shortest days last about 7 hours, so its nights about 17.
        const qint64 nightLength = nights.at(1).to - nights.at(1).from;
        QVERIFY2(nightLength > 16 * 3600 && nightLength < 18 * 3600, qPrintable(QString::number(nightLength)));
    }

    void nightsAtThePoles()
    {
        const qint64 winterFrom = utc(2026, 12, 17, 0, 0).toSecsSinceEpoch();
        const QList<TimeSpan> polarNight = nightsBetween(winterFrom, winterFrom + 48 * 3600, 70.0, 25.0);
        QCOMPARE(polarNight.size(), 1);
        QCOMPARE(polarNight.first().from, winterFrom);
        QCOMPARE(polarNight.first().to, winterFrom + 48 * 3600);

        const qint64 summerFrom = utc(2026, 6, 20, 0, 0).toSecsSinceEpoch();
        QVERIFY(nightsBetween(summerFrom, summerFrom + 48 * 3600, 70.0, 25.0).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSunTimes)
#include "tst_suntimes.moc"
