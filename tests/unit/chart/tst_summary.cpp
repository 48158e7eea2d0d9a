// The chart's spoken summary: days in the place's time zone, day and night parts, the amounts,
// the wind and the Russian number forms, from small answers and from a real one.
#include "chart/summary.h"
#include "sampleforecast.h"

#include <QFile>
#include <QTest>

#include <limits>

namespace {

using SampleForecast::answer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

MeteogramPlace placeIn(const QString &name, const QByteArray &zone)
{
    MeteogramPlace place;
    place.name = name;
    place.latitude = 54.7065;
    place.longitude = 20.5110;
    place.timeZone = QTimeZone(zone);
    return place;
}

QDateTime utc(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), QTimeZone::utc());
}

// A forecast from `first`, one step every `interval` seconds, holding only the given series
// (all of one length).
ModelForecast forecastOf(const QDateTime &first, int interval, const QHash<QString, QList<double>> &series)
{
    ModelForecast f;
    f.run = first;
    f.firstStep = first;
    f.intervalSeconds = interval;
    f.model = QStringLiteral("um4_60");
    f.series = series;
    f.steps = int(series.cbegin()->size());
    return f;
}

} // namespace

class TestSummary : public QObject
{
    Q_OBJECT

private slots:
    void summary_data();
    void summary();
};

void TestSummary::summary_data()
{
    QTest::addColumn<MeteogramChart>("chart");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("expected");

    const MeteogramPlace kaliningrad = placeIn(QStringLiteral("Калининград"), "Europe/Kaliningrad");

    // Every 3 h from 12:00 local (UTC+2) on Thursday: today's daytime, its night, tomorrow's
    // daytime. The amounts add up per day; wind and gusts round to whole m/s.
    QTest::newRow("today and tomorrow")
        << MeteogramChart(forecastOf(utc(17, 10), 3 * 3600,
                                     {{Series::airTemperature, {8.6, 9.4, 7.0, 6.4, 5.6, 5.9, 6.2, 6.8, 7.2, 7.4}},
                                      {Series::precipitation, {0, 1.2, 1.8, 0, 0, 0, 0, 0, 0.01, 0.02}},
                                      {Series::windSpeed, {5.2, 7.6, 6, 4, 3, 3, 3, 2, 2.4, 2.6}},
                                      {Series::windGust, {9, 14.4, 11, 7, 5, 5, 5, 4, 4, 4.4}}}),
                          kaliningrad)
        << utc(17, 10, 20)
        << QStringLiteral("Калининград: сегодня днём до +9 °C, ночью +6, осадки 3,0 мм, ветер до 8 м/с, "
                          "порывы до 14 м/с; завтра днём до +7 °C, без осадков, ветер до 3 м/с, порывы до 4 м/с.");

    // The chart in км/ч (as the app holds it when that unit is chosen): the same day in its words.
    QTest::newRow("wind in km/h") << MeteogramChart(forecastOf(utc(17, 10), 3 * 3600,
                                                               {{Series::airTemperature, {8.6, 9.4}},
                                                                {Series::windSpeed, {5.2, 7.6}},
                                                                {Series::windGust, {9, 14.4}}}),
                                                    kaliningrad)
                                         .inUnits({PressureUnit::Hectopascal, WindUnit::KilometrePerHour})
                                  << utc(17, 10, 20)
                                  << QStringLiteral(
                                         "Калининград: сегодня днём до +9 °C, ветер до 27 км/ч, порывы до 52 км/ч.");

    // At 04:30 local the step of 02:00 is past; today's hours before 09:00 are its morning. A
    // daytime high of −0,2 is "0", never "−0"; no amounts or wind: nothing said of them.
    QTest::newRow("morning, frost, past step left out") << MeteogramChart(
        forecastOf(utc(17, 0), 3 * 3600,
                   {{Series::airTemperature, {-9, -4.6, -3.2, -0.4, -0.2, -0.3, -1.5, -2.5, -5.5, -6.4, -6.0}}}),
        kaliningrad) << utc(17, 2, 30) << QStringLiteral("Калининград: сегодня утром −5 °C, днём до 0, ночью −6.");

    // The same hours of UTC are a different day in UTC+10: 00:00 UTC is 10:00 there.
    QTest::newRow("far time zone")
        << MeteogramChart(forecastOf(utc(17, 0), 3 * 3600, {{Series::airTemperature, {1, 2, 3, 4, -1, -2, -3, -4, 5}}}),
                          placeIn(QStringLiteral("Владивосток"), "Asia/Vladivostok"))
        << utc(17, 0) << QStringLiteral("Владивосток: сегодня днём до +4 °C, ночью −4; завтра днём до +5 °C.");

    // Ten days at noon and midnight: weekdays after tomorrow, with the date once a name comes
    // round again. A gap in the amounts leaves the day's sum to the rest; 12 mm and more is whole.
    QList<double> temperatures;
    QList<double> amounts;
    for (int i = 0; i < 18; ++i) {
        temperatures << (i % 2 ? -1.0 : 1.0); // noon +1, midnight −1
        amounts << (i < 2 ? 6.2 : i == 2 ? kNaN : 0.0);
    }
    QTest::newRow("weekdays")
        << MeteogramChart(forecastOf(utc(17, 10), 12 * 3600,
                                     {{Series::airTemperature, temperatures}, {Series::precipitation, amounts}}),
                          kaliningrad)
        << utc(17, 10)
        << QStringLiteral("Калининград: сегодня днём до +1 °C, ночью −1, осадки 12 мм; "
                          "завтра днём до +1 °C, ночью −1, без осадков; суббота днём до +1 °C, ночью −1, без осадков; "
                          "воскресенье днём до +1 °C, ночью −1, без осадков; понедельник днём до +1 °C, ночью −1, "
                          "без осадков; вторник днём до +1 °C, ночью −1, без осадков; среда днём до +1 °C, ночью −1, "
                          "без осадков; четверг 24.12 днём до +1 °C, ночью −1, без осадков; пятница 25.12 днём до "
                          "+1 °C, ночью −1, без осадков.");

    // The two-day answer of the service (31.10.2026 from 12 UTC, hourly), read as the app reads it;
    // the figures were added up by hand from its numbers.
    QTest::newRow("service answer")
        << MeteogramChart(answer(QStringLiteral("um4_60-answer.json")), kaliningrad)
        << QDateTime(QDate(2026, 10, 31), QTime(12, 0), QTimeZone::utc())
        << QStringLiteral("Калининград: сегодня днём до +9 °C, ночью +4, осадки 8,0 мм, ветер до 7 м/с; "
                          "завтра днём до +8 °C, ночью +3, без осадков, ветер до 6 м/с; "
                          "понедельник днём до +7 °C, ночью +2, без осадков, ветер до 7 м/с.");

    QTest::newRow("all past") << MeteogramChart(forecastOf(utc(17, 0), 3600, {{Series::airTemperature, {1, 2}}}),
                                                kaliningrad)
                              << utc(17, 3) << QStringLiteral("Калининград: прогноз уже прошёл.");
    QTest::newRow("empty chart") << MeteogramChart() << utc(17, 3) << QString();
}

void TestSummary::summary()
{
    QFETCH(MeteogramChart, chart);
    QFETCH(QDateTime, now);
    QFETCH(QString, expected);
    QCOMPARE(meteogramSummary(chart, now), expected);
}

QTEST_APPLESS_MAIN(TestSummary)
#include "tst_summary.moc"
