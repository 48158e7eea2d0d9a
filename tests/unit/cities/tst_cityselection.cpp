// The city selection dialog's rows: order, groups, texts, trace lines and the choice.
#include "app/appstate.h"
#include "logcapture.h"
#include "places/gazetteer.h"
#include "ui/cityselection.h"
#include "ui/favorites.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// Name order: Warsaw (6), Вильнюс (4), Гданьск (3), Калининград (1), Минск (2), Рига (5),
// Ярцево (7), Ёлка (8).
const char *const kCatalogue = R"json({"cities":[
    {"id":1,"name":"Калининград (РФ)","row":"339","col":"241"},
    {"id":2,"name":"Минск (РБ)","row":"352","col":"355"},
    {"id":3,"name":"гданьск (РП)","row":"347","col":"210"},
    {"id":4,"name":"Вильнюс (ЛТ)","row":"333","col":"316"},
    {"id":5,"name":"Рига (ЛВ)","row":"272","col":"293"},
    {"id":6,"name":"Warsaw","row":"405","col":"250"},
    {"id":7,"name":"Ярцево (РФ)","row":"320","col":"430"},
    {"id":8,"name":"Ёлка (РФ)","row":"300","col":"300"}]})json";

struct Fixture
{
    // Declared ahead of selection on purpose: members are built in declaration order, so the state
    // exists before CitySelection is constructed with a reference to it.
    AppState state;
    // Collects rebuild and save markers in call order, so tests can check that a save falls
    // between "rebuild begins" and "rebuild ends".
    QStringList events;
    // The first callback wraps each change in two markers, and the second records the city name as
    // it is when the save runs.
    CitySelection selection{state,
                            [this](const std::function<void()> &change) {
                                events << "rebuild begins";
                                // The change has to run inside the callback; if it is dropped,
                                // choose leaves the state as it was and the choice tests fail.
                                change();
                                events << "rebuild ends";
                            },
                            [this] { events << "save " + state.cityName(); }};

    // Passing nullptr loads no catalogue at all, which the no-catalogue and places-only tests
    // need; otherwise the JSON text is parsed and set before any test calls prepare.
    explicit Fixture(const char *catalogue = kCatalogue)
    {
        if (catalogue)
            state.setCityCatalogue(Catalogue::fromJson(QJsonDocument::fromJson(QByteArray(catalogue)).object()));
    }
};

// Catalogue cities with their points, against the gazetteer fixture's places: Калининград where
// the fixture has it, Гданьск 40 km off its namesake, Москва (РФ) where the Russian one is,
// Зеленоградск without a point.
const char *const kPointedCatalogue = R"json({"cities":[
    {"id":1,"name":"Калининград (РФ)","row":"339","col":"241","lat":54.7065,"lon":20.511,"tz":"Europe/Kaliningrad"},
    {"id":3,"name":"гданьск (РП)","row":"347","col":"210","lat":54.7,"lon":18.4},
    {"id":9,"name":"Москва (РФ)","row":"1","col":"1","lat":55.7558,"lon":37.6173},
    {"id":2,"name":"Зеленоградск (РФ)","row":"330","col":"240"}]})json";

// The path is joined at compile time with the METEOGRAM_TEST_DATA macro, so the build has to
// define that macro.
const QString kGazetteerFixture = QStringLiteral(METEOGRAM_TEST_DATA "/gazetteer/fixture.bin");

// Янтарный and Зеленоградск as the fixture has them, and a typed point.
SavedPlace fixtureYantarny()
{
    // The id comes from placeIdForGeoname, the same helper the favourites list and stepping use,
    // so the id matches the one put in the favourites.
    return {placeIdForGeoname(2609894),
            QStringLiteral("Янтарный"),
            QStringLiteral("Россия, Калининградская область"),
            54.86907,
            19.94112,
            QStringLiteral("Europe/Kaliningrad")};
}
SavedPlace fixtureZelenogradsk()
{
    return {placeIdForGeoname(463828),
            QStringLiteral("Зеленоградск"),
            QStringLiteral("Россия, Калининградская область"),
            54.9589,
            20.4753,
            QStringLiteral("Europe/Kaliningrad")};
}
SavedPlace typedPoint()
{
    // The result of pointPlace is dereferenced without a check, so these coordinates must give a
    // place.
    SavedPlace point = *pointPlace(54.87, 19.94);
    // Only this copy gets the zone; each call builds a new point, so typedPoint().id can be used
    // again as a favourite id.
    point.timeZone = QStringLiteral("Europe/Kaliningrad");
    return point;
}

// QVariant::toString turns the favourite role into "true" or "false" and the id role into decimal
// text, which is the form the expected lists are written in.
QStringList column(const CitySelection &model, int role)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row), role).toString();
    return out;
}

} // namespace

class TestCitySelection : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the favourite ids in marking order, the expected ids from top to bottom, and
    // each row's favourite flag; for example, favourites 8, 2, 6 come out as 6, 2, 8 (Warsaw,
    // Минск, Ёлка by name), and the other five follow in name order.
    void rows_data()
    {
        QTest::addColumn<QList<int>>("favorites");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("favoriteFlags");
        // With no favourites the rows are the catalogue's name order, Latin Warsaw first and Ёлка
        // last.
        QTest::newRow("no favourites: all blue in name order")
            << QList<int>{} << QStringList{"6", "4", "3", "1", "2", "5", "7", "8"}
            << QStringList{"false", "false", "false", "false", "false", "false", "false", "false"};
        QTest::newRow("favourites first, each group in name order")
            << QList<int>{8, 2, 6} << QStringList{"6", "2", "8", "4", "3", "1", "5", "7"}
            << QStringList{"true", "true", "true", "false", "false", "false", "false", "false"};
        // Ёлка sorts last of all names, but as the only favourite it still heads the list.
        QTest::newRow("the last favourite still before every other city")
            << QList<int>{8} << QStringList{"8", "6", "4", "3", "1", "2", "5", "7"}
            << QStringList{"true", "false", "false", "false", "false", "false", "false", "false"};
        QTest::newRow("every city a favourite: all red")
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8} << QStringList{"6", "4", "3", "1", "2", "5", "7", "8"}
            << QStringList{"true", "true", "true", "true", "true", "true", "true", "true"};
        // Id 99 has no record, so it adds no row: the count stays 8 and only Рига is flagged.
        QTest::newRow("a favourite the catalogue lacks has no row")
            << QList<int>{99, 5} << QStringList{"5", "6", "4", "3", "1", "2", "7", "8"}
            << QStringList{"true", "false", "false", "false", "false", "false", "false", "false"};
    }
    void rows()
    {
        QFETCH(QList<int>, favorites);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, favoriteFlags);
        Fixture f;
        f.state.setFavorites(favorites);
        // prepare reads the favourites at the time it is called, so they have to be set first;
        // rowsAreFixedPerOpening shows later changes are not picked up.
        f.selection.prepare();
        // One row for each of the eight catalogue records, whatever the favourites.
        QCOMPARE(f.selection.count(), 8); // one row per record
        QCOMPARE(column(f.selection, CitySelection::CityIdRole), ids);
        QCOMPARE(column(f.selection, CitySelection::FavoriteRole), favoriteFlags);
    }

    // The display text is the name with one space in front, for every row, and the three roles are
    // exposed to views under the names checked at the end.
    void rowTextStartsWithASpace()
    {
        Fixture f;
        f.selection.prepare();
        const QStringList texts = column(f.selection, CitySelection::TextRole);
        const QStringList names = column(f.selection, CitySelection::NameRole);
        QCOMPARE(texts.first(), QStringLiteral(" Warsaw"));
        // The lower-case "г" from the catalogue is kept as it is; the row text does not capitalise
        // names.
        QCOMPARE(texts.at(2), QStringLiteral(" гданьск (РП)"));
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(texts.at(i), QLatin1Char(' ') + names.at(i));
        const QHash<int, QByteArray> roles = f.selection.roleNames();
        QCOMPARE(roles.value(CitySelection::TextRole), QByteArray("rowText"));
        QCOMPARE(roles.value(CitySelection::FavoriteRole), QByteArray("favorite"));
        QCOMPARE(roles.value(CitySelection::CityIdRole), QByteArray("cityId"));
    }

    // Each prepare writes one log line per row in row order: " Favorite" or " Other" by group,
    // then the record text that cityRecordText builds.
    void traceLines()
    {
        Fixture f;
        f.state.setFavorites({2, 6});
        LogCapture log;
        f.selection.prepare();
        const QStringList expected{
            " Favorite List<dynamic> [...] = {id: 6, name: Warsaw, row: 405, col: 250}",
            " Favorite List<dynamic> [...] = {id: 2, name: Минск (РБ), row: 352, col: 355}",
            " Other List<dynamic> [...] = {id: 4, name: Вильнюс (ЛТ), row: 333, col: 316}",
            " Other List<dynamic> [...] = {id: 3, name: гданьск (РП), row: 347, col: 210}",
            " Other List<dynamic> [...] = {id: 1, name: Калининград (РФ), row: 339, col: 241}",
            " Other List<dynamic> [...] = {id: 5, name: Рига (ЛВ), row: 272, col: 293}",
            " Other List<dynamic> [...] = {id: 7, name: Ярцево (РФ), row: 320, col: 430}",
            " Other List<dynamic> [...] = {id: 8, name: Ёлка (РФ), row: 300, col: 300}",
        };
        QCOMPARE(log.lines(), expected); // plain lines: no time stamp
        // Opening again writes them again.
        log.clear();
        // A second prepare writes the lines again, so the trace is not cached between openings.
        f.selection.prepare();
        QCOMPARE(log.lines(), expected);
    }

    // The trace writes the fields a record had, in the catalogue's key order, whatever the
    // document's order; keys the catalogue does not know are left out.
    void recordText_data()
    {
        // Each row is one city object as JSON text, and the trace text expected for it.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("older record, keys out of order")
            << QByteArray(R"json({"col":"241","row":"339","name":"Калининград (РФ)","id":1})json")
            << "{id: 1, name: Калининград (РФ), row: 339, col: 241}";
        // 20.5110 is written back as 20.511, so the number is printed without trailing zeros
        // rather than copied from the document.
        QTest::newRow("with point and time zone") << QByteArray(
            R"json({"id":1,"name":"Калининград (РФ)","row":"339","col":"241","lat":54.7065,"lon":20.5110,"tz":"Europe/Kaliningrad"})json")
                                                  << "{id: 1, name: Калининград (РФ), row: 339, col: 241, "
                                                     "lat: 54.7065, lon: 20.511, tz: Europe/Kaliningrad}";
        QTest::newRow("catalogue order, not the document's") << QByteArray(
            R"json({"tz":"Europe/Minsk","lon":27.5667,"lat":53.9,"col":"355","row":"352","name":"Минск (РБ)","id":2})json")
                                                             << "{id: 2, name: Минск (РБ), row: 352, col: 355, "
                                                                "lat: 53.9, lon: 27.5667, tz: Europe/Minsk}";
        QTest::newRow("only the fields it had")
            << QByteArray(R"json({"id":2,"name":"Минск","row":"352","col":"355","lon":27.5667})json")
            << "{id: 2, name: Минск, row: 352, col: 355, lon: 27.5667}";
        // A whole number prints with no decimals (54), a negative one keeps its sign, and an empty
        // name leaves nothing after "name: ".
        QTest::newRow("whole and negative numbers")
            << QByteArray(R"json({"id":-3,"name":"","row":"0","col":"1","lat":54,"lon":-1.5,"tz":"UTC"})json")
            << "{id: -3, name: , row: 0, col: 1, lat: 54, lon: -1.5, tz: UTC}";
        // The extra keys are dropped whatever their JSON type: number, boolean, array or null.
        QTest::newRow("unknown keys left out") << QByteArray(
            R"json({"id":2,"name":"Минск","row":"1","col":"2","pop":1.5,"big":true,"tags":["a",3],"x":null})json")
                                               << "{id: 2, name: Минск, row: 1, col: 2}";
    }
    // Wraps the single record in a "cities" list so that the catalogue's own validation decides
    // whether it becomes a city.
    void recordText()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const Catalogue catalogue =
            Catalogue::fromJson(QJsonDocument::fromJson("{\"cities\":[" + json + "]}").object());
        // The record must be accepted as a city before its text is checked; a rejected record
        // would make first() fail.
        QCOMPARE(catalogue.cities().size(), 1);
        QCOMPARE(cityRecordText(catalogue.cities().first()), expected);
    }

    // Entries of the list that are not cities get no row and no trace line; the cities around
    // them keep theirs.
    void entriesThatAreNotCitiesHaveNoRows()
    {
        // Rejected here: the bare 7, a string id "2", a numeric row 347, a record with no name, id
        // 0.5 and the empty object; only ids 1 and 6 survive.
        Fixture f(R"json({"cities":[
            {"id":1,"name":"Калининград (РФ)","row":"339","col":"241"},
            7,
            {"id":"2","name":"Минск (РБ)","row":"352","col":"355"},
            {"id":3,"name":"Гданьск (РП)","row":347,"col":"210"},
            {"id":4,"row":"333","col":"316"},
            {"id":0.5,"name":"Рига (ЛВ)","row":"272","col":"293"},
            {},
            {"id":6,"name":"Warsaw","row":"405","col":"250"}]})json");
        // Favourites 0 and 2 match no accepted record (not even the empty object), so only Warsaw
        // is in the favourite group.
        f.state.setFavorites({0, 2, 6});
        LogCapture log;
        f.selection.prepare();
        QCOMPARE(column(f.selection, CitySelection::CityIdRole), (QStringList{"6", "1"}));
        QCOMPARE(column(f.selection, CitySelection::FavoriteRole), (QStringList{"true", "false"}));
        QCOMPARE(log.lines(),
                 (QStringList{" Favorite List<dynamic> [...] = {id: 6, name: Warsaw, row: 405, col: 250}",
                              " Other List<dynamic> [...] = {id: 1, name: Калининград (РФ), row: 339, col: 241}"}));
    }

    // Saved places among the favourites are favourite rows too, in the name order that Left and
    // Right step through; a saved place that is no favourite has no row.
    void favouritePlacesAmongTheFavourites()
    {
        Fixture f;
        // Зеленоградск is saved but not marked, so it gets no row.
        f.state.setSavedPlaces({fixtureYantarny(), typedPoint(), fixtureZelenogradsk()});
        // Favourite ids mix saved places and catalogue cities in one list, marked out of name
        // order.
        f.state.setFavorites({fixtureYantarny().id, 1, typedPoint().id, 6});
        LogCapture log;
        f.selection.prepare();
        const QStringList names = column(f.selection, CitySelection::NameRole);
        // The favourite group is sorted by name as one list: Latin Warsaw, then Калининград, Точка
        // and Янтарный by their first letters.
        QCOMPARE(names.mid(0, 4),
                 (QStringList{"Warsaw", "Калининград (РФ)", "Точка 54,87° с. ш., 19,94° в. д.", "Янтарный"}));
        QCOMPARE(f.selection.count(), 10); // 8 cities and two places; Зеленоградск is no favourite
        QCOMPARE(column(f.selection, CitySelection::FavoriteRole).count("true"), 4);
        // The fourth trace line is Янтарный's; a place record carries a row and column taken from
        // its point, plus lat, lon and tz.
        QCOMPARE(log.lines().at(3),
                 QStringLiteral(" Favorite List<dynamic> [...] = {id: 1002609894, name: Янтарный, "
                                "row: 332, col: 231, lat: 54.86907, lon: 19.94112, "
                                "tz: Europe/Kaliningrad}"));

        // The same order as the favourites are stepped through.
        QList<int> stepped;
        // This is Калининград's id 1; stepping on from it gives the point (row 2), Янтарный (row
        // 3), then wraps to Warsaw (row 0) and Калининград (row 1).
        int id = f.state.cityId();
        for (int i = 0; i < 4; ++i)
            stepped << (id = nextFavoriteCityId(f.state, id));
        QCOMPARE(stepped,
                 (QList<int>{f.selection.records().at(2).id, f.selection.records().at(3).id,
                             f.selection.records().at(0).id, f.selection.records().at(1).id}));
    }

    // Choosing a favourite place's row makes it the current place, as choosing it under "Другие
    // места" does.
    void chooseAFavouritePlace()
    {
        Fixture f;
        f.state.setSavedPlaces({fixtureYantarny()});
        f.state.setFavorites({fixtureYantarny().id});
        f.selection.prepare();
        // placeChosen is emitted for a place row; a city choice is checked through state and
        // events instead.
        QSignalSpy chosen(&f.selection, &CitySelection::placeChosen);
        // Row 0 is the only row: Янтарный is the only favourite, and the catalogue's eight cities
        // follow it.
        f.selection.choose(0);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(f.state.cityId(), fixtureYantarny().id);
        QCOMPARE(f.state.cityName(), QStringLiteral("Янтарный"));
        // With no catalogue record for the place, the row and column come from the place's own
        // point.
        QCOMPARE(f.state.cityRow(), QStringLiteral("332"));
        QCOMPARE(f.state.cityCol(), QStringLiteral("231"));
        // A place choice is saved inside the rebuild, just like a city choice.
        QCOMPARE(f.events, (QStringList{"rebuild begins", "save Янтарный", "rebuild ends"}));
    }

    // Favourite places need no catalogue.
    void favouritePlacesWithoutACatalogue()
    {
        // No catalogue, so favourite 1 has no record and only the saved place gives a row.
        Fixture f(nullptr);
        f.state.setSavedPlaces({fixtureYantarny()});
        f.state.setFavorites({1, fixtureYantarny().id});
        f.selection.prepare();
        QCOMPARE(column(f.selection, CitySelection::NameRole), QStringList{"Янтарный"});
    }

    // "Другие места" leaves out what is listed above: a catalogue city of the same name (case, ё
    // and the country mark aside) within a few km, and a favourite place. The best match's row
    // is where the focus goes when no name starts with the text.
    void otherPlacesLeaveOutTheListed_data()
    {
        // Each row gives the typed search text, the expected "Другие места" entries as name and
        // last detail part, and the name at matchRow, or empty for no match.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("places");
        QTest::addColumn<QString>("matchName");
        // The gazetteer's Калининград is within a few km of the catalogue city with the same name,
        // so it is not listed again, and the focus goes to the catalogue row.
        QTest::newRow("a catalogue city") << "Кали" << QStringList{} << "Калининград (РФ)";
        QTest::newRow("typed in Latin") << "kaliningrad" << QStringList{} << "Калининград (РФ)";
        // Only the Russian Москва is matched to the catalogue city; the two American namesakes are
        // far away and stay.
        QTest::newRow("namesakes elsewhere stay")
            << "моск" << QStringList{"Москва | Айдахо", "Москва | Пенсильвания"} << "Москва (РФ)";
        // The catalogue's Гданьск point (54.7, 18.4) is about 40 km from the gazetteer's, so the
        // gazetteer place is kept and no row is matched.
        QTest::newRow("the same name 40 km away is another place") << "gda" << QStringList{"Гданьск | Pomerania"} << "";
        // The catalogue's Зеленоградск has no lat/lon, so it cannot rule out the gazetteer entry.
        QTest::newRow("a city without a point is not compared")
            << "зел" << QStringList{"Зеленоградск | Калининградская область"} << "";
        QTest::newRow("a favourite place") << "янт" << QStringList{} << "Янтарный";
        // Coordinates typed as text find the favourite point, so its row is the match and nothing
        // is listed below.
        QTest::newRow("a favourite point") << "54.87, 19.94" << QStringList{} << "Точка 54,87° с. ш., 19,94° в. д.";
        QTest::newRow("other places stay") << "sop" << QStringList{"Sopot | Pomerania"} << "";
    }
    void otherPlacesLeaveOutTheListed()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, places);
        QFETCH(QString, matchName);
        // The pointed catalogue is needed because only records with lat/lon are compared by
        // distance.
        Fixture f(kPointedCatalogue);
        Gazetteer gazetteer(kGazetteerFixture);
        // The gazetteer is set before prepare and searchPlaces so the search has a source.
        f.selection.setGazetteer(&gazetteer);
        f.state.setSavedPlaces({fixtureYantarny(), typedPoint()});
        f.state.setFavorites({fixtureYantarny().id, typedPoint().id});
        // Rows must exist before searchPlaces, since both the leaving-out and matchRow refer to
        // them.
        f.selection.prepare();
        f.selection.searchPlaces(text);
        QStringList shown;
        for (const SavedPlace &place : f.selection.places())
            shown << place.name + " | " + place.detail.section(QStringLiteral(", "), -1);
        QCOMPARE(shown, places);
        const int row = f.selection.matchRow();
        // A negative matchRow means no row, which compares as an empty name.
        QCOMPARE(row < 0 ? QString() : f.selection.records().at(row).name, matchName);
    }

    // Typed in Latin letters, no name starts with the text: the focus goes to the first row that
    // a match is listed in, a favourite namesake before the more populous catalogue city.
    void matchRowIsTheFirstListed()
    {
        Fixture f(kPointedCatalogue);
        Gazetteer gazetteer(kGazetteerFixture);
        f.selection.setGazetteer(&gazetteer);
        // Asks for at most two results and takes the second; value(1) yields an empty place if
        // there are fewer, and the next line asserts it is Idaho's.
        const SavedPlace idaho = gazetteer.search(u"Moscow", 2).value(1);
        QCOMPARE(idaho.detail, QStringLiteral("США, Айдахо"));
        f.state.setSavedPlaces({idaho});
        // The Idaho Moscow becomes the only favourite, so it is row 0, above the catalogue's
        // Москва (РФ).
        f.state.setFavorites({idaho.id});
        f.selection.prepare();
        f.selection.searchPlaces(QStringLiteral("moscow"));
        // Row 0 wins over the catalogue city because it is listed first.
        QCOMPARE(f.selection.matchRow(), 0);
        QCOMPARE(f.selection.places().size(), 1); // Пенсильвания's
    }

    void rowsAreFixedPerOpening()
    {
        Fixture f;
        // With no favourites Калининград is fourth by name (Warsaw, Вильнюс, гданьск,
        // Калининград), which is row 3.
        f.selection.prepare();
        // Marking after prepare moves nothing: the row stays at 3 and its flag stays false.
        f.state.setFavorites({1});
        QCOMPARE(f.selection.data(f.selection.index(3), CitySelection::CityIdRole).toInt(), 1);
        QCOMPARE(f.selection.data(f.selection.index(3), CitySelection::FavoriteRole).toBool(), false);
        // Only a new prepare takes the change in, moving Калининград to row 0 as a favourite.
        f.selection.prepare();
        QCOMPARE(f.selection.data(f.selection.index(0), CitySelection::CityIdRole).toInt(), 1);
        QCOMPARE(f.selection.data(f.selection.index(0), CitySelection::FavoriteRole).toBool(), true);
    }

    void chooseAppliesInsideARebuildAndSaves()
    {
        Fixture f;
        f.state.setFavorites({5});
        f.selection.prepare();
        LogCapture log;
        f.selection.choose(5); // favourites: Рига; others: Warsaw, Вильнюс, гданьск, Калининград, Минск
        // Row 5 is Минск, the fifth of the other group after the single favourite Рига.
        QCOMPARE(f.state.cityId(), 2);
        QCOMPARE(f.state.cityName(), QStringLiteral("Минск (РБ)"));
        QCOMPARE(f.state.cityRow(), QStringLiteral("352"));
        QCOMPARE(f.state.cityCol(), QStringLiteral("355"));
        QCOMPARE(f.events, (QStringList{"rebuild begins", "save Минск (РБ)", "rebuild ends"}));
        QVERIFY(log.lines().isEmpty()); // a choice writes no log line
        // Choosing a city leaves the favourites as they were.
        QCOMPARE(f.state.favorites(), QList<int>{5});
    }

    void chooseCurrentCitySavesAgain()
    {
        Fixture f;
        f.selection.prepare();
        f.selection.choose(3); // Калининград, already current
        QCOMPARE(f.state.cityId(), 1);
        // Choosing the city that is already current still runs a full rebuild and save.
        QCOMPARE(f.events, (QStringList{"rebuild begins", "save Калининград (РФ)", "rebuild ends"}));
    }

    void chooseOutsideTheRowsDoesNothing()
    {
        Fixture f;
        f.selection.prepare();
        // -1 is below the first row and 8 is one past the last of eight rows; both are ignored.
        f.selection.choose(-1);
        f.selection.choose(8);
        // No callback ran at all, not even the rebuild markers.
        QVERIFY(f.events.isEmpty());
        // The current city is still 1, the id a new AppState starts with.
        QCOMPARE(f.state.cityId(), 1);
    }

    // Three ways of having no cities: nothing loaded, a document without "cities", and an empty
    // list.
    void noCatalogue_data()
    {
        QTest::addColumn<QByteArray>("catalogue");
        QTest::newRow("none loaded") << QByteArray();
        QTest::newRow("no cities list") << QByteArray(R"json({"towns":[]})json");
        QTest::newRow("empty list") << QByteArray(R"json({"cities":[]})json");
    }
    void noCatalogue()
    {
        QFETCH(QByteArray, catalogue);
        // An empty byte array stands for nothing loaded, so nullptr goes to the fixture.
        Fixture f(catalogue.isEmpty() ? nullptr : catalogue.constData());
        f.state.setFavorites({1});
        LogCapture log;
        f.selection.prepare();
        // Favourite 1 has no record to show, so there are no rows and no trace lines either.
        QCOMPARE(f.selection.count(), 0);
        QVERIFY(log.lines().isEmpty());
    }

    void clearDropsRows()
    {
        Fixture f;
        QSignalSpy countChanged(&f.selection, &CitySelection::countChanged);
        f.selection.prepare();
        // prepare emits countChanged once on its own.
        QCOMPARE(countChanged.size(), 1);
        f.selection.clear();
        QCOMPARE(f.selection.count(), 0);
        // clear emits it again while emptying the rows, so views relying on count update.
        QCOMPARE(countChanged.size(), 2);
    }

    // With favourite 7 the rows are Ярцево, Warsaw, Вильнюс, гданьск, Калининград, Минск, Рига and
    // Ёлка; each expected value is the first row whose name starts with the text, ignoring case.
    void typeAheadRow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("row");
        QTest::newRow("exact start") << "Минск" << 5;
        QTest::newRow("case ignored") << "ГДА" << 3;
        QTest::newRow("lower-case name") << "г" << 3;
        QTest::newRow("Рига") << "р" << 6;
        // "ё" finds Ёлка at row 7, so ё is matched as itself, not as е.
        QTest::newRow("ё") << "ё" << 7;
        QTest::newRow("Latin") << "wa" << 1;
        QTest::newRow("favourite rows first") << "я" << 0;
        QTest::newRow("no match") << "Щ" << -1;
        // Empty text matches nothing instead of the first row.
        QTest::newRow("empty") << "" << -1;
        // Only the start of a name counts; text inside a name does not match.
        QTest::newRow("not at the start") << "инск" << -1;
    }
    void typeAheadRow()
    {
        QFETCH(QString, text);
        QFETCH(int, row);
        Fixture f;
        f.state.setFavorites({7}); // Ярцево first
        f.selection.prepare();
        QCOMPARE(f.selection.rowForPrefix(text), row);
    }
};

// Runs the tests without a GUI application; the moc include that follows is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCitySelection)
#include "tst_cityselection.moc"
