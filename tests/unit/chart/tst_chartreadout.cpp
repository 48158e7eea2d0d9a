// The values under the pointer and the stretched time axis: which step a point of the chart
// snaps to, what the readout says at a step (gaps and the service's no-value marker included),
// how the visible time window is kept inside the forecast, and that stretching the time axis
// leaves the captions and value axes where they are.
#include "chart/meteogramchart.h"
#include "sampleforecast.h"

#include <QFile>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

using SampleForecast::answer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The service's mark of a missing value, as it sends it.
constexpr double kMarker = -327276480;

// The ten-day GFS answer (three-hour steps from 31.10.2026 12 UTC) for Kaliningrad.
MeteogramChart gfsChart(const QHash<QString, double> &pokes = {}, int step = 0)
{
    ModelForecast f = answer(QStringLiteral("gfs-answer.json"));
    for (auto it = pokes.cbegin(); it != pokes.cend(); ++it)
        f.series[it.key()][step] = it.value();
    return MeteogramChart(f, SampleForecast::kaliningrad());
}

// 16:20 UTC on the GFS answer's first day: the span starts at 16 UTC, between two steps.
const QDateTime kGfsNow(QDate(2026, 10, 31), QTime(16, 20), QTimeZone::utc());

} // namespace

Q_DECLARE_METATYPE(MeteogramTimeWindow)

class TestChartReadout : public QObject
{
    Q_OBJECT

private slots:
    // One series changed at one step of a fixture answer, and the row the readout gives for it:
    // the value in the chart's units and number format, "—" for a gap or the no-value marker.
    void rows_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QVariantMap>("pokes"); // series -> the raw value put at the step
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value"); // empty: no such row at all
        QTest::addColumn<QString>("unit");
        const QString gfs = QStringLiteral("gfs-answer.json");
        const QString um = QStringLiteral("um4_60-answer.json");
        const auto poke = [](const QString &series, double v) { return QVariantMap{{series, v}}; };
        QTest::newRow("air below zero") << gfs << poke(Series::airTemperature, -3.24) << "температура воздуха"
                                        << "−3,2"
                                        << "°C";
        QTest::newRow("air gap") << gfs << poke(Series::airTemperature, kNaN) << "температура воздуха"
                                 << "—"
                                 << "°C";
        QTest::newRow("air marker") << gfs << poke(Series::airTemperature, kMarker) << "температура воздуха"
                                    << "—"
                                    << "°C";
        QTest::newRow("near zero is no minus") << gfs << poke(Series::dewPoint, -0.04) << "точка росы"
                                               << "0,0"
                                               << "°C";
        QTest::newRow("pressure in hPa") << gfs << poke(Series::seaLevelPressure, 101336) << "давление на уровне моря"
                                         << "1013,4"
                                         << "гПа";
        QTest::newRow("pressure marker") << gfs << poke(Series::seaLevelPressure, kMarker) << "давление на уровне моря"
                                         << "—"
                                         << "гПа";
        QTest::newRow("wind") << gfs << poke(Series::windSpeed, 12.34) << "средняя скорость"
                              << "12,3"
                              << "м/с";
        QTest::newRow("gust gap") << gfs << poke(Series::windGust, kNaN) << "порывы"
                                  << "—"
                                  << "м/с";
        QTest::newRow("from the south-west") << gfs << poke(Series::windDirection, 225) << "ветер дует с"
                                             << "ЮЗ, 225°" << QString();
        QTest::newRow("from the north, past 348.75") << gfs << poke(Series::windDirection, 350) << "ветер дует с"
                                                     << "С, 350°" << QString();
        QTest::newRow("direction marker") << gfs << poke(Series::windDirection, kMarker) << "ветер дует с"
                                          << "—" << QString();
        QTest::newRow("amount per three hours") << gfs << poke(Series::precipitation, 1.26) << "осадки"
                                                << "1,3"
                                                << "мм/3 ч";
        QTest::newRow("snow") << gfs << QVariantMap{{Series::precipitation, 0.8}, {Series::precipitationType, 2}}
                              << "вид осадков"
                              << "снег" << QString();
        QTest::newRow("nothing falls") << gfs
                                       << QVariantMap{{Series::precipitation, 0.0}, {Series::precipitationType, 1}}
                                       << "вид осадков"
                                       << "нет" << QString();
        QTest::newRow("amount gap: kind unknown")
            << gfs << QVariantMap{{Series::precipitation, kNaN}, {Series::precipitationType, 1}} << "вид осадков"
            << "—" << QString();
        QTest::newRow("probability") << gfs << poke(Series::precipitationProbability, 40) << "вероятность осадков"
                                     << "40"
                                     << "%";
        QTest::newRow("storm") << gfs << poke(Series::storm, 1) << "гроза"
                               << "да" << QString();
        QTest::newRow("no storm") << gfs << poke(Series::storm, 0) << "гроза"
                                  << "нет" << QString();
        QTest::newRow("humidity") << gfs << poke(Series::humidity, 87.4) << "относительная влажность"
                                  << "87"
                                  << "%";
        QTest::newRow("humidity marker") << gfs << poke(Series::humidity, kMarker) << "относительная влажность"
                                         << "—"
                                         << "%";
        QTest::newRow("cloud base") << um << poke(Series::cloudBase01, 1.234) << "облака от 1 %"
                                    << "1,2"
                                    << "км";
        QTest::newRow("cloud base marker") << um << poke(Series::cloudBase25, kMarker) << "облака от 25 %"
                                           << "—"
                                           << "км";
        QTest::newRow("hourly amount") << um << poke(Series::precipitation, 0.44) << "осадки"
                                       << "0,4"
                                       << "мм/ч";
        // Series the answer lacks are not drawn, so they get no row.
        QTest::newRow("GFS has no visibility") << gfs << QVariantMap() << "видимость" << QString() << QString();
        QTest::newRow("GFS has no cloud bases") << gfs << QVariantMap() << "облака от 1 %" << QString() << QString();
        QTest::newRow("UM has no direction") << um << QVariantMap() << "ветер дует с" << QString() << QString();
        QTest::newRow("UM has no storms") << um << QVariantMap() << "гроза" << QString() << QString();
    }
    void rows()
    {
        QFETCH(QString, file);
        QFETCH(QVariantMap, pokes);
        QFETCH(QString, label);
        QFETCH(QString, value);
        QFETCH(QString, unit);
        constexpr int step = 4;
        ModelForecast f = answer(file);
        for (auto it = pokes.cbegin(); it != pokes.cend(); ++it) {
            QVERIFY2(f.series.contains(it.key()), qPrintable(it.key()));
            f.series[it.key()][step] = it.value().toDouble();
        }
        const MeteogramChart chart(f, SampleForecast::kaliningrad());
        const MeteogramReadout r = chart.readout(step);
        QCOMPARE(r.step, step);
        const auto found = std::find_if(r.rows.cbegin(), r.rows.cend(),
                                        [&](const MeteogramReadoutRow &row) { return row.label == label; });
        if (value.isEmpty()) {
            QVERIFY2(found == r.rows.cend(), qPrintable(found == r.rows.cend() ? QString() : found->value));
            return;
        }
        QVERIFY2(found != r.rows.cend(), qPrintable(label));
        QCOMPARE(found->value, value);
        QCOMPARE(found->unit, unit);
        // Each row once.
        QCOMPARE(std::count_if(r.rows.cbegin(), r.rows.cend(),
                               [&](const MeteogramReadoutRow &row) { return row.label == label; }),
                 1);
    }

    // The rows follow the panels top to bottom, and a step out of range reads as nothing.
    void rowOrderAndRange()
    {
        const MeteogramChart chart = gfsChart();
        const MeteogramReadout r = chart.readout(10);
        QStringList labels;
        for (const MeteogramReadoutRow &row : r.rows)
            labels << row.label;
        const QStringList order = {
            QStringLiteral("температура воздуха"),     QStringLiteral("осадки"),
            QStringLiteral("давление на уровне моря"), QStringLiteral("средняя скорость"),
            QStringLiteral("общая облачность"),        QStringLiteral("относительная влажность")};
        qsizetype at = -1;
        for (const QString &label : order) {
            const qsizetype i = labels.indexOf(label);
            QVERIFY2(i > at, qPrintable(labels.join(QLatin1Char('|'))));
            at = i;
        }
        QVERIFY(!chart.readout(-1).isValid());
        QVERIFY(!chart.readout(chart.stepCount()).isValid());
        QVERIFY(chart.readout(chart.stepCount() - 1).isValid());
        QVERIFY(!MeteogramChart().readout(0).isValid());
    }

    // The time on the place's clock, in Russian.
    void timeText_data()
    {
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::newRow("Kaliningrad winter") << QDateTime(QDate(2026, 12, 17), QTime(13, 0), QTimeZone::utc())
                                            << QByteArray("Europe/Kaliningrad") << "чт, 17 декабря, 15:00";
        QTest::newRow("next local day") << QDateTime(QDate(2026, 12, 31), QTime(22, 0), QTimeZone::utc())
                                        << QByteArray("Europe/Moscow") << "пт, 1 января, 01:00";
        QTest::newRow("west of UTC") << QDateTime(QDate(2026, 5, 3), QTime(2, 0), QTimeZone::utc())
                                     << QByteArray("America/New_York") << "сб, 2 мая, 22:00";
        QTest::newRow("Sunday") << QDateTime(QDate(2026, 3, 1), QTime(0, 0), QTimeZone::utc()) << QByteArray("UTC")
                                << "вс, 1 марта, 00:00";
    }
    void timeText()
    {
        QFETCH(QDateTime, utc);
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QCOMPARE(meteogramReadoutTimeText(utc.toTimeZone(QTimeZone(zone))), text);
    }

    // The readout's own time is that of its step on the place's clock.
    void readoutTime()
    {
        const MeteogramReadout r = gfsChart().readout(1); // 31.10.2026 15 UTC
        QCOMPARE(r.time, QDateTime(QDate(2026, 10, 31), QTime(15, 0), QTimeZone::utc()));
        QCOMPARE(r.timeText, QStringLiteral("сб, 31 октября, 17:00"));
    }

    // The step a point of the plots snaps to: the nearest one inside the time axis, the earlier
    // of two at the same distance, none beside the plots; with the time axis stretched too.
    void stepAt_data()
    {
        QTest::addColumn<MeteogramTimeWindow>("window");
        QTest::addColumn<int>("nearStep"); // -1: the plots' left edge, -2: their right edge
        QTest::addColumn<double>("offset"); // in steps' widths, from there
        QTest::addColumn<int>("expected");
        const MeteogramChart chart = gfsChart();
        const auto t = [&](int step) { return chart.stepTime(step); };
        const MeteogramTimeWindow whole;
        // The span starts at 16 UTC; the first step inside is 18 UTC (step 2).
        QTest::newRow("left edge: first step inside") << whole << -1 << 0.0 << 2;
        QTest::newRow("left of the plots") << whole << -1 << -0.02 << -1;
        QTest::newRow("right edge: last step") << whole << -2 << 0.0 << 79;
        QTest::newRow("right of the plots") << whole << -2 << 0.02 << -1;
        QTest::newRow("a little after a step") << whole << 10 << 0.4 << 10;
        QTest::newRow("a little before a step") << whole << 10 << -0.4 << 10;
        QTest::newRow("past halfway") << whole << 10 << 0.55 << 11;
        QTest::newRow("halfway: the earlier") << whole << 10 << 0.5 << 10;
        const MeteogramTimeWindow day{t(20) - 3600, t(28) + 5400};
        QTest::newRow("stretched: left edge") << day << -1 << 0.0 << 20;
        QTest::newRow("stretched: near a step") << day << 24 << 0.3 << 24;
        QTest::newRow("stretched: past halfway") << day << 24 << 0.6 << 25;
        QTest::newRow("stretched: right edge") << day << -2 << 0.0 << 28;
        QTest::newRow("stretched: beyond the right") << day << -2 << 0.05 << -1;
        // A window sticking out of the span is moved back in: the same length from its start.
        const MeteogramTimeWindow late{t(79) - 8 * 3600, t(79) + 4 * 3600};
        QTest::newRow("clamped window: right edge") << late << -2 << 0.0 << 79;
        QTest::newRow("clamped window: left edge") << late << -1 << 0.0 << 75;
    }
    void stepAt()
    {
        QFETCH(MeteogramTimeWindow, window);
        QFETCH(int, nearStep);
        QFETCH(double, offset);
        QFETCH(int, expected);
        const MeteogramChart chart = gfsChart();
        const MeteogramLayout L = chart.layout(QRectF(0, 0, 1200, 800), kGfsNow, window);
        const double stepWidth = L.x(L.startSecs + 10800) - L.x(L.startSecs);
        const double from = nearStep == -1 ? L.plotLeft : nearStep == -2 ? L.plotRight : L.x(chart.stepTime(nearStep));
        QCOMPARE(chart.stepAt(from + offset * stepWidth, L), expected);
    }

    // Stretching the time axis moves only the time axis: the header, captions, plots and value
    // axes (their ranges too) stay; the ticks thicken to every hour or few at a day's width.
    void stretchedLayout_data()
    {
        QTest::addColumn<qint64>("from"); // seconds after the span's start; negative: before its end
        QTest::addColumn<qint64>("length");
        QTest::newRow("a day in the middle") << qint64(4 * 86400) << qint64(86400);
        QTest::newRow("the first half day") << qint64(0) << qint64(12 * 3600);
        QTest::newRow("the last day") << qint64(-86400) << qint64(86400);
    }
    void stretchedLayout()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, length);
        const MeteogramChart chart = gfsChart();
        const QRectF rect(0, 0, 1920, 1080);
        const MeteogramLayout whole = chart.layout(rect, kGfsNow);
        const qint64 first = from >= 0 ? whole.startSecs + from : whole.endSecs + from;
        const MeteogramTimeWindow window{first, first + length};
        const MeteogramLayout near = chart.layout(rect, kGfsNow, window);
        QCOMPARE(near.startSecs, window.from);
        QCOMPARE(near.endSecs, window.to);
        QCOMPARE(near.span, whole.span);
        QCOMPARE(near.header, whole.header);
        QCOMPARE(near.timeAxis, whole.timeAxis);
        QCOMPARE(near.plotLeft, whole.plotLeft);
        QCOMPARE(near.plotRight, whole.plotRight);
        QCOMPARE(near.panels.size(), whole.panels.size());
        for (qsizetype i = 0; i < whole.panels.size(); ++i) {
            const MeteogramPanelLayout &a = whole.panels.at(i);
            const MeteogramPanelLayout &b = near.panels.at(i);
            QCOMPARE(b.caption, a.caption);
            QCOMPARE(b.captionRect, a.captionRect);
            QCOMPARE(b.band, a.band);
            QCOMPARE(b.plot, a.plot);
            for (const auto &[p, q] : {std::pair(&a.left, &b.left), std::pair(&a.right, &b.right)}) {
                QCOMPARE(q->used, p->used);
                QCOMPARE(q->min, p->min);
                QCOMPARE(q->max, p->max);
                QCOMPARE(q->step, p->step);
            }
        }
        // Another time mapping: the window's ends at the plots' edges.
        QCOMPARE(near.x(window.from), near.plotLeft);
        QCOMPARE(near.x(window.to), near.plotRight);
        QVERIFY(std::fabs(near.x(window.from) - whole.x(window.from)) > 1
                || std::fabs(near.x(window.to) - whole.x(window.to)) > 1);
        QVERIFY2(whole.tickHours >= 6, qPrintable(QString::number(whole.tickHours)));
        QVERIFY2(near.tickHours >= 1 && near.tickHours <= 3, qPrintable(QString::number(near.tickHours)));
        QVERIFY(!near.ticks.isEmpty());
        for (const MeteogramTick &tick : near.ticks) {
            QVERIFY(tick.time.toSecsSinceEpoch() >= window.from && tick.time.toSecsSinceEpoch() <= window.to);
            QVERIFY(tick.x >= near.plotLeft - 1e-9 && tick.x <= near.plotRight + 1e-9);
        }
        for (const TimeSpan &night : near.nights)
            QVERIFY(night.from >= window.from && night.to <= window.to);
        for (const MeteogramExtreme &e : near.extremes) {
            QVERIFY(chart.stepTime(e.step) >= window.from && chart.stepTime(e.step) <= window.to);
            QVERIFY(e.box.left() >= near.plotLeft && e.box.right() <= near.plotRight);
        }
    }

    // The visible window stays inside the span, at least as long as the shortest window (or the
    // span, when that is shorter), and a stretch keeps the anchor where it is on screen.
    void window_data()
    {
        QTest::addColumn<QString>("op"); // clamp, stretch, pan
        QTest::addColumn<MeteogramTimeWindow>("window");
        QTest::addColumn<double>("by"); // the stretch's factor or the pan's seconds
        QTest::addColumn<double>("anchor");
        QTest::addColumn<MeteogramTimeWindow>("expected");
        // A span of 100 units and a shortest window of 10.
        const MeteogramTimeWindow span{1000, 1100};
        QTest::newRow("empty is the span") << "clamp" << MeteogramTimeWindow() << 0.0 << 0.0 << span;
        QTest::newRow("inside stays") << "clamp" << MeteogramTimeWindow{1020, 1050} << 0.0 << 0.0
                                      << MeteogramTimeWindow{1020, 1050};
        QTest::newRow("wider than the span") << "clamp" << MeteogramTimeWindow{900, 1200} << 0.0 << 0.0 << span;
        QTest::newRow("before the start")
            << "clamp" << MeteogramTimeWindow{950, 980} << 0.0 << 0.0 << MeteogramTimeWindow{1000, 1030};
        QTest::newRow("past the end") << "clamp" << MeteogramTimeWindow{1090, 1120} << 0.0 << 0.0
                                      << MeteogramTimeWindow{1070, 1100};
        QTest::newRow("too short grows") << "clamp" << MeteogramTimeWindow{1040, 1042} << 0.0 << 0.0
                                         << MeteogramTimeWindow{1036, 1046};
        QTest::newRow("too short at the end")
            << "clamp" << MeteogramTimeWindow{1098, 1100} << 0.0 << 0.0 << MeteogramTimeWindow{1090, 1100};
        QTest::newRow("stretch about the middle")
            << "stretch" << MeteogramTimeWindow() << 2.0 << 1050.0 << MeteogramTimeWindow{1025, 1075};
        QTest::newRow("stretch keeps the anchor's place")
            << "stretch" << MeteogramTimeWindow() << 4.0 << 1080.0 << MeteogramTimeWindow{1060, 1085};
        QTest::newRow("stretch at the start")
            << "stretch" << MeteogramTimeWindow() << 5.0 << 1000.0 << MeteogramTimeWindow{1000, 1020};
        QTest::newRow("stretch stops at the shortest")
            << "stretch" << MeteogramTimeWindow{1040, 1060} << 100.0 << 1050.0 << MeteogramTimeWindow{1045, 1055};
        QTest::newRow("shrink stops at the span")
            << "stretch" << MeteogramTimeWindow{1040, 1060} << 0.01 << 1050.0 << span;
        QTest::newRow("shrink near the end moves in")
            << "stretch" << MeteogramTimeWindow{1080, 1100} << 0.5 << 1100.0 << MeteogramTimeWindow{1060, 1100};
        QTest::newRow("bad factor") << "stretch" << MeteogramTimeWindow{1040, 1060} << kNaN << 1050.0
                                    << MeteogramTimeWindow{1040, 1060};
        QTest::newRow("pan later") << "pan" << MeteogramTimeWindow{1040, 1060} << 15.0 << 0.0
                                   << MeteogramTimeWindow{1055, 1075};
        QTest::newRow("pan stops at the end")
            << "pan" << MeteogramTimeWindow{1040, 1060} << 500.0 << 0.0 << MeteogramTimeWindow{1080, 1100};
        QTest::newRow("pan stops at the start")
            << "pan" << MeteogramTimeWindow{1040, 1060} << -500.0 << 0.0 << MeteogramTimeWindow{1000, 1020};
        QTest::newRow("the whole span does not pan") << "pan" << MeteogramTimeWindow() << 30.0 << 0.0 << span;
    }
    void window()
    {
        QFETCH(QString, op);
        QFETCH(MeteogramTimeWindow, window);
        QFETCH(double, by);
        QFETCH(double, anchor);
        QFETCH(MeteogramTimeWindow, expected);
        const MeteogramTimeWindow span{1000, 1100};
        MeteogramTimeWindow got;
        if (op == QLatin1String("clamp"))
            got = Chart::clampWindow(window, span, 10);
        else if (op == QLatin1String("stretch"))
            got = Chart::stretchWindow(window, span, 10, by, anchor);
        else
            got = Chart::panWindow(window, span, 10, by);
        QCOMPARE(got.from, expected.from);
        QCOMPARE(got.to, expected.to);
    }
};

QTEST_MAIN(TestChartReadout)
#include "tst_chartreadout.moc"
