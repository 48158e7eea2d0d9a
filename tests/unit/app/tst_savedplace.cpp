// Chosen places: the checks, the point label, the choice into AppState, and what follows from it
// (the model's request point and model, the time axis's zone, the title).
#include "app/appstate.h"
#include "app/place.h"
#include "app/rotatedgrid.h"
#include "app/savedplace.h"
#include "app/weathermodel.h"
#include "chart/meteogramchart.h"
#include "forecast/forecastcontroller.h"
#include "forecast/forecastload.h"
#include "forecast/modelforecast.h"
#include "forecast/modelsource.h"
#include "forecast/picturesource.h"
#include "logcapture.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(SavedPlace)

namespace {

constexpr qint64 kRun = 1793448000; // 2026-10-31 12:00 UTC

SavedPlace gazetteerPlace(qint64 geonameId, const QString &name, double lat, double lon, const QString &tz)
{
    return SavedPlace{placeIdForGeoname(geonameId), name, QStringLiteral("Россия"), lat, lon, tz};
}

// Янтарный, Калининградская обл.: inside the UM grid.
SavedPlace yantarny()
{
    return gazetteerPlace(555312, QStringLiteral("Янтарный"), 54.8717, 19.9411, QStringLiteral("Europe/Kaliningrad"));
}

// Дели: far outside the UM grid, in a zone half an hour off whole hours.
SavedPlace delhi()
{
    return gazetteerPlace(1273294, QStringLiteral("Дели"), 28.6519, 77.2315, QStringLiteral("Asia/Kolkata"));
}

} // namespace

class TestSavedPlace : public QObject
{
    Q_OBJECT

private slots:
    void pointLabel_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("label");
        QTest::newRow("north and east") << 54.87 << 19.94 << QStringLiteral("Точка 54,87° с. ш., 19,94° в. д.");
        QTest::newRow("south and west, rounded to 0.01°")
            << -33.904 << -70.6549 << QStringLiteral("Точка 33,9° ю. ш., 70,65° з. д.");
        QTest::newRow("whole degrees") << 54.0 << 20.0 << QStringLiteral("Точка 54° с. ш., 20° в. д.");
        QTest::newRow("a hair south of the equator is no south")
            << -0.004 << -0.001 << QStringLiteral("Точка 0° с. ш., 0° в. д.");
        QTest::newRow("the poles' corners") << 90.0 << -180.0 << QStringLiteral("Точка 90° с. ш., 180° з. д.");
    }
    void pointLabel()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, label);
        QCOMPARE(pointPlaceName(lat, lon), label);
        const std::optional<SavedPlace> point = pointPlace(lat, lon);
        QVERIFY(point);
        QCOMPARE(point->name, label);
        QCOMPARE(point->id, placeIdForPoint(lat, lon));
        QVERIFY(savedPlaceFault(*point).isEmpty());
    }

    void fault_data()
    {
        QTest::addColumn<SavedPlace>("place");
        QTest::addColumn<bool>("usable");
        const SavedPlace good = yantarny();
        QTest::newRow("a gazetteer place") << good << true;
        QTest::newRow("a point") << *pointPlace(54.87, 19.94) << true;
        SavedPlace p = good;
        p.id = 454;
        QTest::newRow("a catalogue id") << p << false;
        p = *pointPlace(54.87, 19.94);
        p.latitude = 55.0;
        QTest::newRow("a point id of other coordinates") << p << false;
        p = good;
        p.latitude = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("no latitude") << p << false;
        p = good;
        p.latitude = 95.0;
        QTest::newRow("latitude off the Earth") << p << false;
        p = good;
        p.name = QStringLiteral("  ");
        QTest::newRow("blank name") << p << false;
        p = good;
        p.name = QStringLiteral("Янтарный\nг. Москва");
        QTest::newRow("a line break in the name") << p << false;
        p = good;
        p.detail = QStringLiteral("Россия\x07");
        QTest::newRow("a control character in the detail") << p << false;
        p = good;
        p.name = QString(10000, QLatin1Char('a'));
        QTest::newRow("a name of 10 000 characters") << p << false;
        p = good;
        p.name = QStringLiteral("\u202Eйынратня");
        QTest::newRow("a right-to-left override") << p << false;
        p = good;
        p.name = QStringLiteral("תל אביב-יפו");
        QTest::newRow("right-to-left letters") << p << true;
        p = good;
        p.timeZone = QStringLiteral("../../etc/passwd");
        QTest::newRow("a path as the time zone") << p << false;
        p = good;
        p.timeZone = QStringLiteral("Mars/Olympus_Mons");
        QTest::newRow("an unknown zone of the right shape") << p << true;
    }
    void fault()
    {
        QFETCH(SavedPlace, place);
        QFETCH(bool, usable);
        QCOMPARE(savedPlaceFault(place).isEmpty(), usable);
    }

    // The place becomes the current one: the state, the model's request point and model, the
    // title's form and the time zone of the time axis all follow it.
    void choosePlaceFollowsThrough_data()
    {
        QTest::addColumn<SavedPlace>("place");
        QTest::addColumn<bool>("inGrid");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Forecast::WeatherModel>("model");
        QTest::newRow("inside the UM area")
            << yantarny() << true << QByteArray(R"({"point":{"lat":"54.8717","lon":"19.9411"},"date":1793448000})")
            << Forecast::WeatherModel::Um4_120;
        QTest::newRow("outside: GFS") << delhi() << false
                                      << QByteArray(R"({"point":{"lat":"28.6519","lon":"77.2315"},"date":1793448000})")
                                      << Forecast::WeatherModel::Gfs;
        QTest::newRow("a point without a zone")
            << *pointPlace(-33.9, 151.2) << false
            << QByteArray(R"({"point":{"lat":"-33.9000","lon":"151.2000"},"date":1793448000})")
            << Forecast::WeatherModel::Gfs;
    }
    void choosePlaceFollowsThrough()
    {
        QFETCH(SavedPlace, place);
        QFETCH(bool, inGrid);
        QFETCH(QByteArray, body);
        QFETCH(Forecast::WeatherModel, model);
        AppState state;
        state.setWeatherModel(Forecast::WeatherModel::Um4_120);
        int saves = 0;
        choosePlace(state, place, [&] { ++saves; });
        QCOMPARE(saves, 1);
        QCOMPARE(state.cityId(), place.id);
        QCOMPARE(state.cityName(), place.name);
        QVERIFY(state.cityIsPlace());
        QVERIFY(state.savedPlace(place.id));
        QCOMPARE(*state.savedPlace(place.id), place);
        if (inGrid) {
            // The cell whose centre is nearest to the place.
            const RotatedGrid::GeoPoint centre =
                RotatedGrid::cellCentre({state.cityRow().toInt(), state.cityCol().toInt()});
            QVERIFY2(std::abs(centre.lat - place.latitude) < 0.03 && std::abs(centre.lon - place.longitude) < 0.05,
                     qPrintable(state.cityRow() + "/" + state.cityCol()));
        } else {
            QCOMPARE(state.cityRow(), QString());
            QCOMPARE(state.cityCol(), QString());
        }

        const std::optional<Place> where = cityPlace(state);
        QVERIFY(where);
        QCOMPARE(where->name, place.name);
        QCOMPARE(seriesRequestBody(where->latitude, where->longitude, kRun), body);
        const QByteArray zone = place.timeZone.isEmpty() ? QTimeZone::systemTimeZoneId() : place.timeZone.toLatin1();
        QCOMPARE(where->timeZone.id(), zone);
        QCOMPARE(ModelSource(state).model(), model);
        QCOMPARE(ForecastController(state, Forecast::Source::Model, std::nullopt).titlePrefix(),
                 QStringLiteral("Прогноз на 5 дней: "));
    }

    // The chart's hours are the place's: in Delhi (UTC+5:30) the axis starts at the local hour,
    // half an hour off the UTC one.
    void timeAxisFollowsThePlacesZone()
    {
        AppState state;
        choosePlace(state, delhi());
        QByteArray values;
        for (int i = 0; i < 60; ++i)
            values += (i ? "," : "") + QByteArray::number(20 + i % 5);
        const QByteArray answer = "{\"data\":{\"" + Series::airTemperature.toUtf8() + "\":{\"data\":[" + values
            + "],\"first_timestamp\":\"1793448000\",\"interval\":3600,\"unit\":\"C\"}},\"fstart\":\"2026-10-31T12:00:"
              "00Z\"}";
        const Expected<ModelForecast> read = readSeriesAnswer(answer, kRun);
        QVERIFY2(read.hasValue(), qPrintable(read.error()));
        const MeteogramChart chart(*read, *cityPlace(state));
        const QDateTime now = QDateTime::fromSecsSinceEpoch(kRun + 3 * 3600 + 10 * 60, QTimeZone::utc()); // 15:10 UTC
        const MeteogramLayout layout = chart.layout(QRectF(0, 0, 1000, 600), now);
        // 20:40 in Delhi: the hour began at 20:00 there, 14:30 UTC.
        QCOMPARE(layout.start, QDateTime::fromSecsSinceEpoch(kRun + 2 * 3600 + 30 * 60, QTimeZone::utc()));
    }

    // The clock caption names a town's clock, but not a typed point's: its name is its
    // coordinates (the header shows them) and its zone is only the nearest town's.
    void clockCaptionOfAPlace_data()
    {
        QTest::addColumn<SavedPlace>("place");
        QTest::addColumn<QString>("caption");
        QTest::newRow("a town") << yantarny() << QStringLiteral("время местное, Янтарный, UTC+2");
        SavedPlace point = *pointPlace(54.87, 19.94);
        point.timeZone = QStringLiteral("Europe/Kaliningrad");
        QTest::newRow("a point") << point << QStringLiteral("время местное, UTC+2");
    }
    void clockCaptionOfAPlace()
    {
        QFETCH(SavedPlace, place);
        QFETCH(QString, caption);
        AppState state;
        choosePlace(state, place);
        const QByteArray answer = "{\"data\":{\"" + Series::airTemperature.toUtf8()
            + "\":{\"data\":[1,2,3,4,5,6],\"first_timestamp\":\"1793448000\",\"interval\":3600,\"unit\":\"C\"}},"
              "\"fstart\":\"2026-10-31T12:00:00Z\"}";
        const Expected<ModelForecast> read = readSeriesAnswer(answer, kRun);
        QVERIFY2(read.hasValue(), qPrintable(read.error()));
        const MeteogramChart chart(*read, *cityPlace(state));
        const QDateTime now = QDateTime::fromSecsSinceEpoch(kRun + 600, QTimeZone::utc());
        const MeteogramLayout layout = chart.layout(QRectF(0, 0, 1000, 600), now);
        QCOMPARE(layout.clockCaption, caption);
        QCOMPARE(layout.headerPlace, place.name); // the header still says which place it is
    }

    // The picture exists for the catalogue's cities only: a place gets the message, a "<!> " line
    // and no request.
    void pictureSourceRefusesAPlace()
    {
        AppState state;
        choosePlace(state, yantarny());
        PictureSource source(state);
        LogCapture log;
        std::unique_ptr<ForecastLoad> load(source.startLoad(nullptr));
        QSignalSpy finished(load.get(), &ForecastLoad::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(load->status(), ForecastLoad::Failed);
        QCOMPARE(ForecastController::failureMessage(load->failure()),
                 QStringLiteral("Картинка прогноза есть только для городов из списка"));
        QCOMPARE(log.messages(),
                 QStringList{"<!> No picture forecast for a place that is not a catalogue city: Янтарный"});
    }

    void refusedPlaceChangesNothing()
    {
        AppState state;
        SavedPlace bad = yantarny();
        bad.name = QStringLiteral("a\tb");
        int saves = 0;
        LogCapture log;
        choosePlace(state, bad, [&] { ++saves; });
        QCOMPARE(saves, 0);
        QCOMPARE(state.cityId(), 1);
        QVERIFY(state.savedPlaces().isEmpty());
        QCOMPARE(log.messages().size(), 1);
        QVERIFY(log.messages().constFirst().startsWith("<!> The place cannot be chosen: "));
    }

    // Choosing a place again replaces its saved record, and ids keep places apart.
    void rememberingReplacesBySameId()
    {
        AppState state;
        SavedPlace first = yantarny();
        choosePlace(state, first);
        choosePlace(state, delhi());
        first.detail = QStringLiteral("Россия, Калининградская обл.");
        choosePlace(state, first);
        QCOMPARE(state.savedPlaces().size(), 2);
        QCOMPARE(state.savedPlace(first.id)->detail, first.detail);
        QCOMPARE(state.cityId(), first.id);
    }

    // The title names a catalogue city with "г." and a place without it, for every length.
    void titleForm_data()
    {
        QTest::addColumn<Forecast::WeatherModel>("model");
        QTest::addColumn<bool>("catalogueCity");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("2 days, city") << Forecast::WeatherModel::Um4_60 << true
                                      << QStringLiteral("Прогноз на 48 часов для г. ");
        QTest::newRow("2 days, place") << Forecast::WeatherModel::Um4_60 << false
                                       << QStringLiteral("Прогноз на 48 часов: ");
        QTest::newRow("5 days, city") << Forecast::WeatherModel::Um4_120 << true
                                      << QStringLiteral("Прогноз на 5 дней для г. ");
        QTest::newRow("5 days, place") << Forecast::WeatherModel::Um4_120 << false
                                       << QStringLiteral("Прогноз на 5 дней: ");
        QTest::newRow("10 days, place") << Forecast::WeatherModel::Gfs << false
                                        << QStringLiteral("Прогноз на 10 дней: ");
    }
    void titleForm()
    {
        QFETCH(Forecast::WeatherModel, model);
        QFETCH(bool, catalogueCity);
        QFETCH(QString, prefix);
        AppState state;
        state.setWeatherModel(model);
        ForecastController controller(state, Forecast::Source::Model, std::nullopt);
        QSignalSpy changed(&controller, &ForecastController::titlePrefixChanged);
        if (!catalogueCity)
            choosePlace(state, yantarny());
        QCOMPARE(controller.titlePrefix(), prefix);
        QCOMPARE(changed.size(), catalogueCity ? 0 : 1);
    }
};

QTEST_MAIN(TestSavedPlace)
#include "tst_savedplace.moc"
