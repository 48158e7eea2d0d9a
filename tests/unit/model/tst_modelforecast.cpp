// Reading the model's numbers: the run list, the request body, the series answer with its quirks,
// the run stamp and the log summary.
#include "forecast/modelforecast.h"
#include "forecast/runstamp.h"

#include <QFile>
#include <QTest>

#include <cmath>

namespace {

constexpr qint64 kRun = 1793448000; // 2026-10-31 12:00 UTC
// Kept as text so it can be spliced into the value lists below; the rows that use it expect it to
// read as a gap, and the "positive marker" row expects the same for the number without its sign.
const QByteArray kMarker = "-327276480";

// Reads a whole fixture file from the test data folder that the build passes in as
// METEOGRAM_TEST_DATA; qFatal ends the entire test run when a file cannot be opened, so a missing
// fixture never looks like a parse failure.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(METEOGRAM_TEST_DATA "/model/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// One series member of "data": "<name>":{"data":[<values>],"first_timestamp":...,"interval":...}.
QByteArray series(const QString &name, const QByteArray &values, const QByteArray &first = "\"1793448000\"",
                  const QByteArray &interval = "3600")
{
    // By default the first time is the run as quoted text and the interval is 3600 as a number;
    // the rows that test timing pass other spellings for these two; the unit is always "C".
    return '"' + name.toUtf8() + "\":{\"data\":[" + values + "],\"first_timestamp\":" + first
        + ",\"interval\":" + interval + ",\"unit\":\"C\"}";
}

QByteArray answer(const QList<QByteArray> &members)
{
    // Members are joined with commas and wrapped in the "data" object; the "fstart" field is added
    // to every answer but no test here reads it back.
    QByteArray text = "{\"data\":{";
    for (qsizetype i = 0; i < members.size(); ++i)
        text += (i ? "," : "") + members.at(i);
    return text + "},\"fstart\":\"2026-10-31T12:00:00Z\"}";
}

// Joins count copies with commas, for example ("1", 3) gives "1,1,1"; a count of 0 gives an empty
// list body.
QByteArray repeated(const QByteArray &value, int count)
{
    QByteArrayList values;
    for (int i = 0; i < count; ++i)
        values.append(value);
    return values.join(',');
}

// NaN compares unequal to itself, so lists of values are compared with gaps written as "gap".
QStringList shown(const QList<double> &values)
{
    QStringList texts;
    for (double v : values)
        texts.append(std::isnan(v) ? QStringLiteral("gap") : QString::number(v));
    return texts;
}

} // namespace

// Data-driven QtTest slots: each slot named x_data adds named rows whose columns the slot x pulls
// out with QFETCH in the same order and types, and QtTest runs x once per row.
class TestModelForecast : public QObject
{
    Q_OBJECT

private slots:
    void newestRun_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("fixture: unsorted, other models ignored")
            << fixture(QStringLiteral("available.json")) << qint64(1793448000);
        QTest::newRow("newest first") << QByteArray(R"({"um4_60":[30,20,10]})") << qint64(30);
        QTest::newRow("single run") << QByteArray(R"({"um4_60":[1793448000]})") << qint64(1793448000);
        QTest::newRow("runs as text") << QByteArray(R"({"um4_60":["1793426400","1793448000"]})") << qint64(1793448000);
        // Rows with an entry of 1.8e9 and with "1.9e9" show that a JSON number with an exponent
        // counts when it is whole, but the same value written as text does not; 1800000000 then
        // beats 1793448000 as the newest run.
        QTest::newRow("entries that are no run are skipped")
            << QByteArray(R"({"um4_60":[1793404800,1.8e9,"1.9e9",-1,1793448000.5,null,{},"x"]})") << qint64(1800000000);
        QTest::newRow("a newer run of another model does not count")
            << QByteArray(R"({"gfs":[1893448000],"um4_60":[1793448000]})") << qint64(1793448000);
    }
    void newestRun()
    {
        QFETCH(QByteArray, body);
        QFETCH(qint64, expected);
        // The result is checked with hasValue() before it is dereferenced, and error() is printed
        // when it fails, so a broken parse shows its message rather than a bad dereference.
        const auto run = readNewestRun(body);
        QVERIFY2(run.hasValue(), qPrintable(run.error()));
        QCOMPARE(*run, expected);
    }

    void newestRunFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("HTML") << QByteArray("<html><body>502 Bad Gateway</body></html>") << "the run list is not JSON";
        QTest::newRow("empty body") << QByteArray() << "the run list is not JSON";
        QTest::newRow("JSON array") << QByteArray("[1793448000]") << "the run list is not a JSON object";
        QTest::newRow("empty object") << QByteArray("{}") << "the run list has no \"um4_60\" list";
        QTest::newRow("um4_60 missing") << QByteArray(R"({"um4_120":[1793448000],"gfs":[1793448000]})")
                                        << "the run list has no \"um4_60\" list";
        QTest::newRow("um4_60 not a list")
            << QByteArray(R"({"um4_60":1793448000})") << "the run list has no \"um4_60\" list";
        QTest::newRow("um4_60 empty") << QByteArray(R"({"um4_60":[]})") << "the \"um4_60\" run list is empty";
        QTest::newRow("no whole run") << QByteArray(R"({"um4_60":[1.5,"soon",-3600,"-3600",1e300,null]})")
                                      << "no run of the \"um4_60\" list is a whole number of seconds";
    }
    void newestRunFailures()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        const auto run = readNewestRun(body);
        QVERIFY(!run.hasValue());
        // Only the start of the message is pinned, so the reader may add detail after it without
        // breaking these rows.
        QVERIFY2(run.error().startsWith(error), qPrintable(run.error()));
    }

    void requestBody_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<qint64>("run");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("Kaliningrad") << 54.70649 << 20.51095 << kRun
                                     << QByteArray(R"({"point":{"lat":"54.7065","lon":"20.5110"},"date":1793448000})");
        QTest::newRow("whole degrees get four decimals")
            << 54.0 << 20.0 << qint64(1) << QByteArray(R"({"point":{"lat":"54.0000","lon":"20.0000"},"date":1})");
        QTest::newRow("west and south") << -33.91 << -1.5 << kRun
                                        << QByteArray(
                                               R"({"point":{"lat":"-33.9100","lon":"-1.5000"},"date":1793448000})");
        // -0.00001 rounds to zero at four decimals and must print "0.0000", not "-0.0000".
        QTest::newRow("no negative zero")
            << -0.00001 << 0.0 << kRun << QByteArray(R"({"point":{"lat":"0.0000","lon":"0.0000"},"date":1793448000})");
    }
    void requestBody()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(qint64, run);
        QFETCH(QByteArray, expected);
        // The body is compared byte for byte, so key order, quoting of lat and lon as text, and
        // the bare number for "date" are all fixed by these rows.
        QCOMPARE(seriesRequestBody(lat, lon, run), expected);
    }

    void fixtureAnswer()
    {
        const auto read = readSeriesAnswer(fixture(QStringLiteral("um4_60-answer.json")), kRun);
        QVERIFY2(read.hasValue(), qPrintable(read.error()));
        const ModelForecast &f = *read;
        // Sixty hourly steps that begin at the run end 59 hours later, which is how lastStep()
        // gives 23:00 two days after the 12:00 run: first step plus (steps - 1) times the
        // interval.
        QCOMPARE(f.steps, 60);
        QCOMPARE(f.intervalSeconds, 3600);
        QCOMPARE(f.run, QDateTime(QDate(2026, 10, 31), QTime(12, 0), Qt::UTC));
        QCOMPARE(f.firstStep, QDateTime(QDate(2026, 10, 31), QTime(12, 0), Qt::UTC));
        QCOMPARE(f.lastStep(), QDateTime(QDate(2026, 11, 2), QTime(23, 0), Qt::UTC));

        // The unknown snow depth is left out; series of either grid spelling ("P5", "p5") are in.
        QStringList names = f.series.keys();
        names.sort();
        QCOMPARE(names,
                 QStringList({"airtmp_max", "airtmp_min", "airtmp_point", "cldbse01", "cldbse25", "cldtot_aver",
                              "pcpttl_aver", "slpres_point", "wind10_sd_true_prev_point"}));
        for (const QString &name : names)
            QCOMPARE(f.values(name).size(), 60);
        QVERIFY(!f.has(Series::fog));
        QVERIFY(f.values(Series::fog).isEmpty());

        QCOMPARE(shown(f.values(Series::airTemperature).mid(0, 3)), QStringList({"9.4", "9.1", "8.7"}));
        QCOMPARE(f.values(Series::airTemperature).last(), 1.5);
        // The window from index 12 shows the cloud base turning into gaps partway through, which
        // the fixture encodes with its no-value entries.
        QCOMPARE(shown(f.values(Series::cloudBase01).mid(12, 4)), QStringList({"0.6", "0.65", "gap", "gap"}));
        QCOMPARE(shown(f.values(Series::cloudBase25).mid(0, 3)), QStringList({"gap", "1.3", "1.35"}));
        QCOMPARE(shown(f.values(Series::cloudTotal).mid(0, 2)), QStringList({"1", "0.995"}));
        QCOMPARE(f.values(Series::seaLevelPressure).first(), 101300.0);

        // These come from the answer's "point" object and are compared exactly, so they are read
        // without rounding.
        QCOMPARE(f.pointLat, 54.7066);
        QCOMPARE(f.pointLon, 20.5113);
        QCOMPARE(f.model, QStringLiteral("um4_60"));

        // The summary takes air temperature minimum and maximum over the whole forecast (1.5 is
        // the last value, 9.4 the first) and the run through runStamp().
        QCOMPARE(forecastSummary(f),
                 QStringLiteral("60 steps from 2026-10-31T12:00:00Z, run 2026103112, "
                                "air temperature 1.5 .. 9.4 °C, cloud base 0.45 .. 1.65 km"));
    }

    // Answers that read, with the quirks the service shows.
    void quirks_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("values");

        const QString air = Series::airTemperature;
        const QString base = Series::cloudBase01;
        QTest::newRow("different lengths: cut to the shortest")
            << answer({series(air, "1,2,3,4,5"), series(base, "0.5,0.6,0.7")}) << 3 << air
            << QStringList({"1", "2", "3"});
        QTest::newRow("the shortest may be the air temperature")
            << answer({series(air, "1,2"), series(base, "0.5,0.6,0.7")}) << 2 << base << QStringList({"0.5", "0.6"});
        QTest::newRow("no-value markers and NaN in cloud base")
            << answer(
                   {series(air, "1,2,3,4,5,6,7"), series(base, kMarker + ",-1e6,-1000000.0,\"NaN\",null,-999999,0.3")})
            << 7 << base << QStringList({"gap", "gap", "gap", "gap", "gap", "-999999", "0.3"});
        QTest::newRow("a positive marker is a gap too")
            << answer({series(air, "1,2,3"), series(base, "327276480,1e6,0.4")}) << 3 << base
            << QStringList({"gap", "gap", "0.4"});
        QTest::newRow("bare NaN and infinities as Python writes them")
            << answer({series(air, "1,2,3,4"), series(base, "NaN,Infinity,-Infinity,0.4")}) << 4 << base
            << QStringList({"gap", "gap", "gap", "0.4"});
        QTest::newRow("numbers as text are gaps, never zero")
            << answer({series(air, "\"5.0\",6,\"7\",true,[8],{}")}) << 6 << air
            << QStringList({"gap", "6", "gap", "gap", "gap", "gap"});
        QTest::newRow("gaps in the air temperature when some value is left")
            << answer({series(air, kMarker + ",2," + kMarker)}) << 3 << air << QStringList({"gap", "2", "gap"});
        QTest::newRow("zero stays zero") << answer({series(air, "0,-0.0,0")}) << 3 << air
                                         << QStringList({"0", "0", "0"});
        QTest::newRow("unknown series of another length do not count")
            << answer({series(air, "1,2,3"), series(QStringLiteral("snow_depth_point"), "0")}) << 3 << air
            << QStringList({"1", "2", "3"});
        QTest::newRow("a known series without a data list is ignored") << answer(
            {series(air, "1,2,3"), '"' + base.toUtf8() + "\":{\"data\":5}", '"' + Series::fog.toUtf8() + "\":[0.1]"})
                                                                       << 3 << air << QStringList({"1", "2", "3"});
        QTest::newRow("an empty known series counts as absent")
            << answer({series(air, "1,2,3"), series(base, "")}) << 3 << air << QStringList({"1", "2", "3"});
        QTest::newRow("first_timestamp as a number")
            << answer({series(air, "1,2", "1793448000")}) << 2 << air << QStringList({"1", "2"});
        QTest::newRow("interval as text")
            << answer({series(air, "1,2", "\"1793448000\"", "\"3600\"")}) << 2 << air << QStringList({"1", "2"});
        QTest::newRow("exactly the most steps")
            << answer({series(air, repeated("1", kMaxSteps))}) << kMaxSteps << Series::fog << QStringList();
    }
    void quirks()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, steps);
        QFETCH(QString, name);
        QFETCH(QStringList, values);
        const auto read = readSeriesAnswer(body, kRun);
        QVERIFY2(read.hasValue(), qPrintable(read.error()));
        QCOMPARE(read->steps, steps);
        QCOMPARE(shown(read->values(name)), values);
        // Checks that no kept series is left longer or shorter than the step count after cutting.
        for (const QList<double> &list : read->series)
            QCOMPARE(list.size(), steps);
    }

    // Each series is read on the air temperature's time grid or not at all: one that states another
    // first time or interval would be drawn at the wrong times, so it is absent, and it does not
    // shorten the others either.
    void seriesTiming_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("baseRead");
        const QString air = Series::airTemperature;
        const QString base = Series::cloudBase01;
        QTest::newRow("same timing") << answer({series(air, "1,2,3"), series(base, "0.5,0.6,0.7")}) << 3 << true;
        QTest::newRow("same timing, written otherwise")
            << answer({series(air, "1,2,3"), series(base, "0.5,0.6,0.7", "1793448000", "\"3600\"")}) << 3 << true;
        QTest::newRow("another interval")
            << answer({series(air, "1,2,3"), series(base, "0.5,0.6", "\"1793448000\"", "10800")}) << 3 << false;
        QTest::newRow("another first time")
            << answer({series(air, "1,2,3"), series(base, "0.5,0.6,0.7", "\"1793451600\"")}) << 3 << false;
        QTest::newRow("an unreadable first time")
            << answer({series(air, "1,2,3"), series(base, "0.5,0.6,0.7", "\"soon\"")}) << 3 << false;
        QTest::newRow("no timing of its own")
            << answer({series(air, "1,2,3"), '"' + base.toUtf8() + "\":{\"data\":[0.5,0.6]}"}) << 2 << true;
        // A known series that is null is simply absent; the answer still reads.
        QTest::newRow("null series") << answer({series(air, "1,2,3"), '"' + base.toUtf8() + "\":null"}) << 3 << false;
    }
    void seriesTiming()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, steps);
        QFETCH(bool, baseRead);
        const auto read = readSeriesAnswer(body, kRun);
        QVERIFY2(read.hasValue(), qPrintable(read.error()));
        QCOMPARE(read->steps, steps);
        QCOMPARE(read->has(Series::cloudBase01), baseRead);
        // The interval always comes from the air temperature, which states 3600 in every row.
        QCOMPARE(read->intervalSeconds, 3600);
    }

    // The answer's own model name wins; the model asked for stands in when it has none.
    void modelName()
    {
        const QByteArray unnamed = answer({series(Series::airTemperature, "1,2")});
        // The third argument is the model asked for; without it and without a name in the answer
        // the model stays an empty string.
        QCOMPARE(readSeriesAnswer(unnamed, kRun, QStringLiteral("gfs"))->model, QStringLiteral("gfs"));
        QCOMPARE(readSeriesAnswer(unnamed, kRun)->model, QString());
        const auto named = readSeriesAnswer(fixture(QStringLiteral("um4_60-answer.json")), kRun, QStringLiteral("gfs"));
        QVERIFY2(named.hasValue(), qPrintable(named.error()));
        QCOMPARE(named->model, QStringLiteral("um4_60"));
    }

    void runsOfAModel_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QList<qint64>>("runs");
        QTest::addColumn<QString>("error");
        // um4_120 holds "86400" as text, which is accepted here, and gfs holds 21600 twice, -1 and
        // "x", which show duplicates and entries that are no run being dropped.
        const QByteArray list = R"({"um4_60":[21600,0],"um4_120":[0,43200,"86400"],"gfs":[21600,21600,-1,"x",0]})";
        QTest::newRow("5 days, newest first") << list << "um4_120" << QList<qint64>{86400, 43200, 0} << "";
        QTest::newRow("10 days: once each, bad entries skipped") << list << "gfs" << QList<qint64>{21600, 0} << "";
        QTest::newRow("no list") << QByteArray(R"({"um4_60":[0]})") << "gfs" << QList<qint64>{}
                                 << "the run list has no \"gfs\" list";
        QTest::newRow("empty") << QByteArray(R"({"um4_120":[]})") << "um4_120" << QList<qint64>{}
                               << "the \"um4_120\" run list is empty";
    }
    void runsOfAModel()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, model);
        QFETCH(QList<qint64>, runs);
        QFETCH(QString, error);
        const auto read = readRuns(body, model);
        // A read succeeds exactly when the row expects no error; on failure the whole message is
        // compared, not only its start.
        QCOMPARE(read.hasValue(), error.isEmpty());
        if (read)
            QCOMPARE(*read, runs);
        else
            QCOMPARE(read.error(), error);
    }

    void cutToHours_data()
    {
        // Both series start at 1793458800, which is 10800 seconds (3 hours) after the run
        // 1793448000, with 3-hour steps, so step i falls 3(i + 1) hours after the run: 12 hours
        // keeps steps at 3, 6, 9 and 12, that is 4; 13 hours keeps the same 4; 30 hours reaches
        // the tenth and last step.
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("steps");
        // Ten steps of 3 hours from 3 hours after the run.
        QTest::newRow("longer than the forecast") << 100 << 10;
        QTest::newRow("exactly its end") << 30 << 10;
        QTest::newRow("on a step") << 12 << 4;
        QTest::newRow("between steps") << 13 << 4;
        // One hour would keep no step at all, yet the cut keeps at least 2 steps.
        QTest::newRow("two steps at least") << 1 << 2;
    }
    void cutToHours()
    {
        QFETCH(int, hours);
        QFETCH(int, steps);
        const QByteArray body =
            answer({series(Series::airTemperature, "1,2,3,4,5,6,7,8,9,10", "\"1793458800\"", "10800"),
                    series(Series::fog, "0,0,0,0,0,0,0,0,0,0.5", "\"1793458800\"", "10800")});
        const auto read = readSeriesAnswer(body, 1793448000);
        QVERIFY2(read.hasValue(), qPrintable(read.error()));
        const ModelForecast cut = ::cutToHours(*read, hours);
        QCOMPARE(cut.steps, steps);
        for (const QList<double> &values : cut.series)
            QCOMPARE(values.size(), steps);
        // The air temperature's values are 1 to 10, so the last kept value equals the number of
        // kept steps and shows that the cut keeps the earliest steps.
        QCOMPARE(cut.values(Series::airTemperature).last(), double(steps));
    }

    void grid()
    {
        // The grid's spelling differs between series of one answer; both are read, point from air.
        const QByteArray body = R"({"data":{
            "airtmp_point":{"data":[1,2],"first_timestamp":"1793448000","interval":3600,
                "point":{"lat":54.7066,"lon":"20.5113","model":"um4_60","grid":"P5"}},
            "cldtot_aver":{"data":[0.5,1],"first_timestamp":"1793448000","interval":3600,
                "point":{"lat":"1","lon":"2","model":"other","grid":"p5"}}}})";
        const auto read = readSeriesAnswer(body, kRun);
        QVERIFY2(read.hasValue(), qPrintable(read.error()));
        QVERIFY(read->has(Series::cloudTotal));
        // lat is a number and lon is text in the air temperature's point, and both are read; the
        // cloud total's point of 1, 2 and "other" is ignored even though that series is kept.
        QCOMPARE(read->pointLat, 54.7066);
        QCOMPARE(read->pointLon, 20.5113);
        QCOMPARE(read->model, QStringLiteral("um4_60"));

        const auto bare = readSeriesAnswer(answer({series(Series::airTemperature, "1,2")}), kRun);
        QVERIFY(bare.hasValue());
        // With no point object the coordinates are NaN rather than 0, so a missing position cannot
        // pass for a real one.
        QVERIFY(std::isnan(bare->pointLat));
        QVERIFY(std::isnan(bare->pointLon));
        QVERIFY(bare->model.isEmpty());
    }

    void bareWordsInsideTexts()
    {
        // Only bare words are taken for no value; inside strings (escaped quotes too) they stay.
        // (A plain literal: moc loses its way in a raw string that holds an escaped quote.)
        const QByteArray body = "{\"data\":{\"airtmp_point\":{\"data\":[NaN,2],\"first_timestamp\":\"1793448000\","
                                "\"interval\":3600,\"point\":{\"model\":\"NaN \\\"Infinity\\\" -Infinity\"}}}}";
        // The C++ escapes leave the JSON text NaN \"Infinity\" -Infinity inside one string, so the
        // reader has to follow escaped quotes to know the words are still inside the string.
        const auto read = readSeriesAnswer(body, kRun);
        QVERIFY2(read.hasValue(), qPrintable(read.error()));
        QCOMPARE(shown(read->values(Series::airTemperature)), QStringList({"gap", "2"}));
        QCOMPARE(read->model, QStringLiteral("NaN \"Infinity\" -Infinity"));
    }

    void timeAxis()
    {
        // The step times come from the air temperature, whatever the other series say.
        const auto read = readSeriesAnswer(answer({series(Series::airTemperature, "1,2,3", "\"1793426400\"", "10800"),
                                                   series(Series::cloudTotal, "0,0,0", "\"0\"", "60")}),
                                           kRun);
        QVERIFY2(read.hasValue(), qPrintable(read.error()));
        // The air temperature starts 21600 seconds (6 hours) before the run, so the first step
        // comes before the run; with an interval of 10800, step 1 is 3 hours later and the third
        // and last step lands on the run itself.
        QCOMPARE(read->firstStep, QDateTime(QDate(2026, 10, 31), QTime(6, 0), Qt::UTC));
        QCOMPARE(read->intervalSeconds, 10800);
        QCOMPARE(read->stepTime(1), QDateTime(QDate(2026, 10, 31), QTime(9, 0), Qt::UTC));
        QCOMPARE(read->lastStep(), QDateTime(QDate(2026, 10, 31), QTime(12, 0), Qt::UTC));
        QCOMPARE(read->firstStep.timeSpec(), Qt::UTC);
        // The run is kept as given, independently of the step times.
        QCOMPARE(read->run.toSecsSinceEpoch(), kRun);
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");

        const QString air = Series::airTemperature;
        const QString base = Series::cloudBase01;
        const QString noFirst = QStringLiteral("the air temperature's \"first_timestamp\" is not a whole number of "
                                               "seconds");
        const QString badInterval = QStringLiteral("the air temperature's \"interval\" is not a whole number of "
                                                   "seconds from 1 to 86400");
        const QString noAir = QStringLiteral("the model answer has no \"airtmp_point\" series");
        const QString tooFew = QStringLiteral("the model answer has fewer than 2 steps");

        QTest::newRow("HTML") << QByteArray("<!DOCTYPE html><html><body>Service unavailable</body></html>")
                              << "the model answer is not JSON (";
        // The first 3000 bytes of the fixture end partway through the JSON, so the parser reports
        // an error; this relies on the fixture being longer than that.
        QTest::newRow("cut short") << fixture(QStringLiteral("um4_60-answer.json")).left(3000)
                                   << "the model answer is not JSON (";
        QTest::newRow("JSON array") << QByteArray("[{\"data\":{}}]") << "the model answer is not a JSON object";
        QTest::newRow("empty object") << QByteArray("{}") << "the model answer has no \"data\" object";
        QTest::newRow("data a number") << QByteArray(R"({"data": 5})") << "the model answer has no \"data\" object";
        QTest::newRow("data a list") << QByteArray(R"({"data": [1,2]})") << "the model answer has no \"data\" object";
        QTest::newRow("data empty") << QByteArray(R"({"data": {}})") << noAir;
        QTest::newRow("air temperature missing") << answer({series(base, "0.5,0.6")}) << noAir;
        QTest::newRow("air temperature not a list") << answer({'"' + air.toUtf8() + "\":{\"data\":\"1,2\"}"}) << noAir;
        QTest::newRow("air temperature empty") << answer({series(air, ""), series(base, "0.5,0.6")}) << noAir;
        QTest::newRow("first_timestamp missing")
            << answer({'"' + air.toUtf8() + "\":{\"data\":[1,2],\"interval\":3600}"}) << noFirst;
        QTest::newRow("first_timestamp a date") << answer({series(air, "1,2", "\"2026-10-31T12:00:00Z\"")}) << noFirst;
        QTest::newRow("first_timestamp with a fraction") << answer({series(air, "1,2", "1793448000.5")}) << noFirst;
        QTest::newRow("first_timestamp as text with a fraction")
            << answer({series(air, "1,2", "\"1793448000.0\"")}) << noFirst;
        QTest::newRow("first_timestamp negative") << answer({series(air, "1,2", "\"-3600\"")}) << noFirst;
        QTest::newRow("first_timestamp with blanks") << answer({series(air, "1,2", "\" 1793448000\"")}) << noFirst;
        // 1e15 seconds is whole and positive but lies beyond the date range the reader accepts, so
        // it is refused like a malformed time.
        QTest::newRow("first_timestamp beyond year 9999") << answer({series(air, "1,2", "1e15")}) << noFirst;
        QTest::newRow("first_timestamp null") << answer({series(air, "1,2", "null")}) << noFirst;
        QTest::newRow("interval 0") << answer({series(air, "1,2", "\"1793448000\"", "0")}) << badInterval;
        QTest::newRow("interval negative") << answer({series(air, "1,2", "\"1793448000\"", "-3600")}) << badInterval;
        QTest::newRow("interval a fraction") << answer({series(air, "1,2", "\"1793448000\"", "0.5")}) << badInterval;
        // Intervals must be whole seconds from 1 to 86400; 86401 is the first value above the
        // range.
        QTest::newRow("interval over a day") << answer({series(air, "1,2", "\"1793448000\"", "86401")}) << badInterval;
        QTest::newRow("interval huge") << answer({series(air, "1,2", "\"1793448000\"", "1e300")}) << badInterval;
        QTest::newRow("interval missing") << answer({'"' + air.toUtf8()
                                                     + "\":{\"data\":[1,2],"
                                                       "\"first_timestamp\":\"1793448000\"}"})
                                          << badInterval;
        QTest::newRow("one step") << answer({series(air, "1")}) << tooFew;
        // A known series of one value cuts the answer to 1 step, so even a longer air temperature
        // fails the 2-step minimum.
        QTest::newRow("another series of one value") << answer({series(air, "1,2,3"), series(base, "0.5")}) << tooFew;
        QTest::newRow("every value a no-value marker")
            << answer({series(air, repeated(kMarker, 60)), series(base, "0.5,0.6")})
            << "the air temperature has no value";
        QTest::newRow("every value a gap of some kind")
            << answer({series(air, "null,\"5\",-1e6,NaN,-Infinity")}) << "the air temperature has no value";
        // 1e999 overflows a double, and the answer is refused as JSON rather than taking that step
        // as a gap.
        QTest::newRow("a number too large for a double")
            << answer({series(air, "1,2,1e999")}) << "the model answer is not JSON (";
        QTest::newRow("bare NaN where JSON is broken anyway")
            << QByteArray(R"({"data":{"airtmp_point":NaN,}})") << "the model answer is not JSON (";
        // Cutting to the cloud base's 2 steps leaves only the two markers of the air temperature,
        // so the no-value check runs after the cut and the 4 in the third place does not save it.
        QTest::newRow("values only past the shortest series")
            << answer({series(air, kMarker + "," + kMarker + ",4"), series(base, "0.5,0.6")})
            << "the air temperature has no value";
        // The message gives the count and the limit, 10001 and 10000, so kMaxSteps is 10000 for
        // these rows.
        QTest::newRow("too many steps") << answer({series(air, repeated("1", kMaxSteps + 1))})
                                        << "the model answer has 10001 steps, more than 10000";
    }
    void failures()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        const auto read = readSeriesAnswer(body, kRun);
        QVERIFY(!read.hasValue());
        QVERIFY2(read.error().startsWith(error), qPrintable(read.error()));
    }

    void runStamp_data()
    {
        QTest::addColumn<QDateTime>("run");
        QTest::addColumn<QString>("expected");
        QTest::newRow("UTC") << QDateTime(QDate(2026, 10, 31), QTime(12, 0), Qt::UTC) << "2026103112";
        QTest::newRow("early hour, single-digit month")
            << QDateTime(QDate(2026, 3, 5), QTime(0, 0), Qt::UTC) << "2026030500";
        // 01:00 at +3 hours is 22:00 UTC on the day before, and the stamp carries that UTC day and
        // hour.
        QTest::newRow("an offset is taken back to UTC")
            << QDateTime(QDate(2026, 11, 1), QTime(1, 0), Qt::OffsetFromUTC, 3 * 3600) << "2026103122";
        // An invalid time gives an empty stamp instead of a failure.
        QTest::newRow("invalid") << QDateTime() << "";
    }
    void runStamp()
    {
        QFETCH(QDateTime, run);
        QFETCH(QString, expected);
        QCOMPARE(::runStamp(run), expected);
    }

    void summaryWithoutCloud()
    {
        // The null air temperature is skipped in the range, giving -3.5 .. 5.0, with 5 shown as
        // "5.0"; every cloud base entry is a marker or null, so the base reads "none".
        const auto read = readSeriesAnswer(
            answer({series(Series::airTemperature, "-3.5,null,5,-0.25"),
                    series(Series::cloudBase01, "-1e6,null,-1e6,-1e6"), series(Series::cloudTop, "4,5,6,7")}),
            kRun);
        QVERIFY2(read.hasValue(), qPrintable(read.error()));
        // The cloud top alone is no cloud base.
        QCOMPARE(forecastSummary(*read),
                 QStringLiteral("4 steps from 2026-10-31T12:00:00Z, run 2026103112, "
                                "air temperature -3.5 .. 5.0 °C, cloud base none"));
    }
};

// Runs the tests without a GUI application; the .moc include is needed because the Q_OBJECT class
// lives in this .cpp file.
QTEST_GUILESS_MAIN(TestModelForecast)
#include "tst_modelforecast.moc"
