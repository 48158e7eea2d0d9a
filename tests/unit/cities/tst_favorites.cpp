// The favourites operations: the favourite test, the filter, the name order, stepping,
// applying a city and toggling.
#include "app/appstate.h"
#include "app/savedplace.h"
#include "logcapture.h"
#include "ui/favorites.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Name order: Вильнюс (4), Гданьск (3), Калининград (1), Минск (2), Рига (5).
const char *const kCatalogue = R"json({"cities":[
    {"id":1,"name":"Калининград (РФ)","row":"339","col":"241"},
    {"id":2,"name":"Минск (РБ)","row":"352","col":"355"},
    {"id":3,"name":"Гданьск (РП)","row":"347","col":"210"},
    {"id":4,"name":"Вильнюс (ЛТ)","row":"333","col":"316"},
    {"id":5,"name":"Рига (ЛВ)","row":"272","col":"293"}]})json";

// Parses the JSON text and hands the top-level object to Catalogue::fromJson, so tests get the
// same checks as loaded data.
Catalogue parseCatalogue(const QByteArray &json)
{
    return Catalogue::fromJson(QJsonDocument::fromJson(json).object());
}

// Builds a City directly, skipping JSON checks; row and column default to "300" when a test only
// cares about names.
City record(int id, const QString &name, const QString &row = QStringLiteral("300"),
            const QString &col = QStringLiteral("300"))
{
    City city;
    city.id = id;
    city.name = name;
    city.row = row;
    city.col = col;
    return city;
}

// Ids in list order, so comparing them checks order as well as membership.
QList<int> idsOf(const QList<City> &list)
{
    QList<int> ids;
    for (const City &city : list)
        ids << city.id;
    return ids;
}

// Places that are not catalogue cities; with kCatalogue's cities the name order of favourites
// 2, 4 and these is Борисов, Вильнюс (4), Минск (2), Точка…, Янтарный.
SavedPlace place(qint64 geonameId, const QString &name, double lat, double lon)
{
    // Every place gets an empty detail and the Europe/Minsk zone; only id, name and point change
    // between them.
    return SavedPlace{placeIdForGeoname(geonameId), name, QString(), lat, lon, QStringLiteral("Europe/Minsk")};
}
// These namespace constants are built once, before any test runs, so each test sees the same ids.
const SavedPlace kYantarny = place(555312, QStringLiteral("Янтарный"), 54.8717, 19.9411);
const SavedPlace kBorisov = place(630429, QStringLiteral("Борисов"), 54.2279, 28.5050);
// pointPlace's result is dereferenced unchecked, so these coordinates must give a point.
const SavedPlace kPoint = *pointPlace(54.87, 19.94);

// Sets the catalogue before the saved places and the favourites, then returns the same state so a
// caller can keep going.
AppState &withPlaces(AppState &state, bool catalogue, const QList<int> &favorites)
{
    if (catalogue)
        state.setCityCatalogue(parseCatalogue(kCatalogue));
    state.setSavedPlaces({kYantarny, kBorisov, kPoint});
    state.setFavorites(favorites);
    return state;
}

} // namespace

class TestFavorites : public QObject
{
    Q_OBJECT

private slots:
    void isFavorite_data()
    {
        QTest::addColumn<QList<int>>("favorites");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty") << QList<int>{} << 1 << false;
        QTest::newRow("member") << QList<int>{3, 1, 7} << 1 << true;
        QTest::newRow("not a member") << QList<int>{3, 7} << 1 << false;
        // Id 0 is an ordinary member here and is found like any other.
        QTest::newRow("id 0") << QList<int>{0} << 0 << true;
    }
    void isFavorite()
    {
        QFETCH(QList<int>, favorites);
        QFETCH(int, id);
        QFETCH(bool, expected);
        AppState state;
        state.setFavorites(favorites);
        QCOMPARE(isFavorieCity(state, id), expected);
    }

    void filter_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QList<int>>("expected");
        // The result keeps the order of the input list (catalogue order 1 to 5), not the order of
        // the ids, so 5, 2, 4 gives 2, 4, 5.
        QTest::newRow("keep members, input order") << QList<int>{5, 2, 4} << true << QList<int>{2, 4, 5};
        QTest::newRow("drop members") << QList<int>{5, 2, 4} << false << QList<int>{1, 3};
        QTest::newRow("keep none") << QList<int>{} << true << QList<int>{};
        // With keep false, an empty id list drops nothing.
        QTest::newRow("keep all when nothing listed") << QList<int>{} << false << QList<int>{1, 2, 3, 4, 5};
        // An id that is not in the input gives nothing back when keeping.
        QTest::newRow("unknown ids") << QList<int>{99} << true << QList<int>{};
    }
    void filter()
    {
        QFETCH(QList<int>, ids);
        QFETCH(bool, keep);
        QFETCH(QList<int>, expected);
        AppState state;
        state.setCityCatalogue(parseCatalogue(kCatalogue));
        // catalogueCities returns the records in document order, as the filter results show.
        const QList<City> input = catalogueCities(state);
        // A copy taken to prove that filterCities does not change its input.
        const QList<City> before = input;
        QCOMPARE(idsOf(filterCities(input, ids, keep)), expected);
        QCOMPARE(input, before);
    }

    void compareNames_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("equal") << "Минск"
                               << "Минск" << 0;
        QTest::newRow("case only, Cyrillic") << "МИНСК"
                                             << "минск" << 0;
        QTest::newRow("case only, Latin") << "Warsaw"
                                          << "WARSAW" << 0;
        QTest::newRow("Ё lowered like the rest") << "Ёлка"
                                                 << "ёлка" << 0;
        // Consistent with comparing lower-cased text by code point: ё (U+0451) comes after я
        // (U+044F) and after е.
        QTest::newRow("ё after я") << "Ёлка"
                                   << "Ярославль" << 1;
        QTest::newRow("я before ё") << "яр"
                                    << "ёж" << -1;
        QTest::newRow("ё after е") << "ёж"
                                   << "еж" << 1;
        // For the same reason Latin letters, digits and spaces, which all have lower code points,
        // come before Cyrillic.
        QTest::newRow("Latin before Cyrillic") << "Warsaw"
                                               << "Апатиты" << -1;
        QTest::newRow("digit before Cyrillic") << "1 Мая"
                                               << "Апатиты" << -1;
        QTest::newRow("space before letters") << " Я"
                                              << "А" << -1;
        // Without lowering, "Z" (0x5A) would come before "a" (0x61); lowered, "z" comes after "a".
        QTest::newRow("lower-casing changes the order") << "Z"
                                                        << "a" << 1;
        // When one name is the start of the other, the shorter one comes first.
        QTest::newRow("prefix first") << "Рига"
                                      << "Рига (ЛВ)" << -1;
        QTest::newRow("longer last") << "Рига (ЛВ)"
                                     << "Рига" << 1;
        QTest::newRow("empty first") << ""
                                     << "а" << -1;
        QTest::newRow("first difference decides") << "Абв"
                                                  << "Абга" << -1;
    }
    void compareNames()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(compareCityNames(record(1, a), record(2, b)), expected);
        // Swapping the arguments must flip the sign, which checks both directions of every row.
        QCOMPARE(compareCityNames(record(2, b), record(1, a)), -expected);
    }

    void sortByName()
    {
        QList<City> list{record(1, "ёлка"), record(2, "Яр"),    record(3, "Warsaw"), record(4, "абв"),
                         record(5, "Абв"),  record(6, "1 Мая"), record(7, "Брест")};
        sortCities(list);
        // "1 Мая", Warsaw, the two "абв" spellings, Брест, Яр, ёлка; the names that differ only in
        // case keep their input order, 4 before 5.
        QCOMPARE(idsOf(list), (QList<int>{6, 3, 4, 5, 7, 2, 1}));
    }

    void stepIds_data()
    {
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<QList<int>>("favorites");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("previous");
        const QList<int> three{2, 4, 1}; // marked out of name order: 4, 1, 2 by name
        // With no favourites both directions return the id given, even one no record has.
        QTest::newRow("no favourites") << true << QList<int>{} << 1 << 1 << 1;
        QTest::newRow("no favourites, unknown id") << true << QList<int>{} << 42 << 42 << 42;
        QTest::newRow("one favourite, current") << true << QList<int>{3} << 3 << 3 << 3;
        // A single favourite is reached in both directions from any other city.
        QTest::newRow("one favourite, elsewhere") << true << QList<int>{3} << 1 << 3 << 3;
        // From a city that is not a favourite, next goes to the first by name (4) and previous to
        // the last (2).
        QTest::newRow("not a favourite") << true << three << 5 << 4 << 2;
        QTest::newRow("first in name order") << true << three << 4 << 1 << 2;
        QTest::newRow("middle") << true << three << 1 << 2 << 4;
        QTest::newRow("last in name order") << true << three << 2 << 4 << 1;
        // 99 has no record and is left out of the ring 4, 2, so from 2 both directions reach 4.
        QTest::newRow("lacking id skipped, wraps") << true << QList<int>{2, 99, 4} << 2 << 4 << 4;
        QTest::newRow("lacking id skipped, first") << true << QList<int>{2, 99, 4} << 4 << 2 << 2;
        // When the current id is the missing favourite, next starts from the first by name and
        // previous returns 99 unchanged.
        QTest::newRow("current favourite lacking") << true << QList<int>{2, 99, 4} << 99 << 4 << 99;
        // No favourite has a record, so the id given comes back in both directions.
        QTest::newRow("no favourite in the catalogue") << true << QList<int>{98, 99} << 1 << 1 << 1;
        QTest::newRow("no favourite in the catalogue, current") << true << QList<int>{98, 99} << 99 << 99 << 99;
        // Without a catalogue no favourite can be resolved, and the id comes back unchanged.
        QTest::newRow("no catalogue") << false << QList<int>{2, 4} << 2 << 2 << 2;
        QTest::newRow("no catalogue, not a favourite") << false << QList<int>{2, 4} << 1 << 1 << 1;
    }
    void stepIds()
    {
        QFETCH(bool, catalogue);
        QFETCH(QList<int>, favorites);
        QFETCH(int, id);
        QFETCH(int, next);
        QFETCH(int, previous);
        AppState state;
        if (catalogue)
            state.setCityCatalogue(parseCatalogue(kCatalogue));
        state.setFavorites(favorites);
        QCOMPARE(nextFavoriteCityId(state, id), next);
        QCOMPARE(previousFavoriteCityId(state, id), previous);
    }

    // Marking the same cities in any order gives the same sequence of steps.
    void navigationFollowsNamesNotMarking_data()
    {
        QTest::addColumn<QList<int>>("favorites");
        QTest::newRow("2 4 1 3") << QList<int>{2, 4, 1, 3};
        QTest::newRow("3 1 4 2") << QList<int>{3, 1, 4, 2};
        QTest::newRow("1 2 3 4") << QList<int>{1, 2, 3, 4};
    }
    void navigationFollowsNamesNotMarking()
    {
        QFETCH(QList<int>, favorites);
        AppState state;
        state.setCityCatalogue(parseCatalogue(kCatalogue));
        state.setFavorites(favorites);
        QList<int> forward;
        QList<int> backward;
        // Both walks start at Рига (5), which is not a favourite; forward goes 4, 3, 1, 2 by name
        // and wraps to 4, and backward starts at the last, 2.
        int id = 5;
        int back = 5;
        for (int i = 0; i < 5; ++i) {
            forward << (id = nextFavoriteCityId(state, id));
            backward << (back = previousFavoriteCityId(state, back));
        }
        QCOMPARE(forward, (QList<int>{4, 3, 1, 2, 4}));
        QCOMPARE(backward, (QList<int>{2, 1, 3, 4, 2}));
    }

    // Cities and places step together in name order, whichever was marked first; a favourite
    // place whose record is gone is skipped as a city the catalogue lacks is.
    void stepThroughCitiesAndPlaces_data()
    {
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<QList<int>>("favorites");
        QTest::addColumn<QList<int>>("forward");
        // Ids of the three saved places; withPlaces always saves all three, but only the marked
        // ones take part.
        const int y = kYantarny.id, b = kBorisov.id, p = kPoint.id;
        // By name the ring is Борисов, Вильнюс, Минск, the point, Янтарный; starting from 5, which
        // is not a favourite, it begins at Борисов and returns to it on the sixth step.
        QTest::newRow("mixed") << true << QList<int>{2, y, 4, b, p} << QList<int>{b, 4, 2, p, y, b};
        QTest::newRow("mixed, marked in another order")
            << true << QList<int>{p, b, 2, y, 4} << QList<int>{b, 4, 2, p, y, b};
        // A place id with no saved place is skipped, so the ring is Минск and Янтарный.
        QTest::newRow("a place id without its record")
            << true << QList<int>{2, placeIdForGeoname(1), y} << QList<int>{2, y, 2, y, 2, y};
        // Without a catalogue, city 2 cannot be resolved, and only the two places remain.
        QTest::newRow("places alone, no catalogue") << false << QList<int>{y, 2, b} << QList<int>{b, y, b, y, b, y};
    }
    void stepThroughCitiesAndPlaces()
    {
        QFETCH(bool, catalogue);
        QFETCH(QList<int>, favorites);
        QFETCH(QList<int>, forward);
        AppState state;
        withPlaces(state, catalogue, favorites);
        QList<int> ahead;
        // Starts at 5, which is in none of the favourite lists.
        int id = 5;
        for (qsizetype i = 0; i < forward.size(); ++i)
            ahead << (id = nextFavoriteCityId(state, id));
        QCOMPARE(ahead, forward);
        // Backwards the same ring, the other way round.
        QList<int> back;
        // After the forward walk the id is back at the first element; stepping back one fewer time
        // and prepending rebuilds the walk, for example b then y, p, 2, 4 gives b, 4, 2, p, y.
        for (qsizetype i = 0; i < forward.size() - 1; ++i)
            back.prepend(id = previousFavoriteCityId(state, id));
        QCOMPARE(back, forward.mid(0, forward.size() - 1));
    }

    // Stepping onto a place makes it the current one (name, id, its grid cell), logged by name;
    // stepping on to a city brings the city's own row and column back.
    void goToPlaceAndBack()
    {
        AppState state;
        // By name the ring is Минск, Янтарный, so one step forward from 2 reaches the place.
        withPlaces(state, true, {2, kYantarny.id});
        state.setCityId(2);
        int saves = 0;
        LogCapture capture;
        goToNextFavoriteCity(state, [&] { ++saves; });
        QCOMPARE(state.cityId(), kYantarny.id);
        QCOMPARE(state.cityName(), QStringLiteral("Янтарный"));
        // The place's grid cell is its point's cell, and the next line shows it is not empty.
        QCOMPARE(placeGridCell(kYantarny), std::make_pair(state.cityRow(), state.cityCol()));
        QVERIFY(!state.cityRow().isEmpty());
        // A place is logged by name only, while a city's log line also gives its row and column.
        QCOMPARE(capture.messages(), QStringList{"-> Next favorite city: Янтарный"});
        QCOMPARE(saves, 1);
        // Wrapping back to Минск writes the catalogue's row and column again, replacing the
        // place's cell.
        goToNextFavoriteCity(state, [&] { ++saves; });
        QCOMPARE(state.cityId(), 2);
        QCOMPARE(state.cityName(), QStringLiteral("Минск (РБ)"));
        QCOMPARE(state.cityRow(), QStringLiteral("352"));
        QCOMPARE(state.cityCol(), QStringLiteral("355"));
        QCOMPARE(saves, 2);
    }

    // The star marks the current place as it marks a city.
    void togglePlace()
    {
        AppState state;
        withPlaces(state, true, {2});
        // Makes Борисов current without marking it.
        choosePlace(state, kBorisov);
        QVERIFY(!isFavorieCity(state, kBorisov.id));
        // Empty save and reload actions are accepted; the toggle adds the current place's id at
        // the end.
        toggleFavoriteCity(state, {}, {});
        QCOMPARE(state.favorites(), (QList<int>{2, kBorisov.id}));
        QVERIFY(isFavorieCity(state, kBorisov.id));
        // favoritePlaces gives the saved places whose ids are among the favourites.
        QCOMPARE(favoritePlaces(state), QList<SavedPlace>{kBorisov});
        toggleFavoriteCity(state, {}, {});
        QCOMPARE(state.favorites(), QList<int>{2});
    }

    void applyWritesInOrderThenSaves()
    {
        AppState state;
        QStringList events;
        connect(&state, &AppState::cityNameChanged, this, [&] { events << "name=" + state.cityName(); });
        connect(&state, &AppState::cityRowChanged, this, [&] { events << "row=" + state.cityRow(); });
        connect(&state, &AppState::cityColChanged, this, [&] { events << "col=" + state.cityCol(); });
        connect(&state, &AppState::cityIdChanged, this, [&] { events << "id=" + QString::number(state.cityId()); });
        applyCityRecord(state, record(2, "Минск (РБ)", "352", "355"),
                        [&] { events << "save:" + state.cityName() + "/" + QString::number(state.cityId()); });
        // Name, row, column and id are written in that order, each with its own signal, and the
        // save runs last, so it sees the new name and id.
        QCOMPARE(events, (QStringList{"name=Минск (РБ)", "row=352", "col=355", "id=2", "save:Минск (РБ)/2"}));
    }

    void applySameCitySavesAgain()
    {
        AppState state;
        int saves = 0;
        // The save action runs once for each apply, even when nothing seems to change.
        applyCityRecord(state, record(1, "Калининград (РФ)", "339", "241"), [&] { ++saves; });
        QCOMPARE(saves, 1);
        QCOMPARE(state.cityName(), QStringLiteral("Калининград (РФ)"));
    }

    void goTo_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QByteArray>("catalogue"); // empty: none loaded
        QTest::addColumn<QList<int>>("favorites");
        QTest::addColumn<int>("startId");
        QTest::addColumn<int>("endId");
        QTest::addColumn<QString>("endName");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<int>("saves");

        const QByteArray catalogue(kCatalogue);
        const QString startName = QStringLiteral("Калининград (РФ)");
        // With favourites 2 and 4, the name order is Вильнюс (4), Минск (2), so next from 4 is 2.
        QTest::newRow("next") << true << catalogue << QList<int>{2, 4} << 4 << 2 << "Минск (РБ)"
                              << QStringList{"-> Next favorite city: Минск (РБ), row: 352, col: 355"} << 1;
        QTest::newRow("next wraps") << true << catalogue << QList<int>{2, 4} << 2 << 4 << "Вильнюс (ЛТ)"
                                    << QStringList{"-> Next favorite city: Вильнюс (ЛТ), row: 333, col: 316"} << 1;
        QTest::newRow("previous") << false << catalogue << QList<int>{2, 4} << 2 << 4 << "Вильнюс (ЛТ)"
                                  << QStringList{"-> Previous favorite city: Вильнюс (ЛТ), row: 333, col: 316"} << 1;
        // Favourites 4 and 3 go by name Вильнюс, Гданьск; previous from 1, which is not a
        // favourite, lands on the last, 3.
        QTest::newRow("previous from a non-favourite goes to the last")
            << false << catalogue << QList<int>{4, 3} << 1 << 3 << "Гданьск (РП)"
            << QStringList{"-> Previous favorite city: Гданьск (РП), row: 347, col: 210"} << 1;
        // With no favourites the current record is applied, logged and saved again.
        QTest::newRow("no favourites: the current city again")
            << true << catalogue << QList<int>{} << 1 << 1 << startName
            << QStringList{"-> Next favorite city: Калининград (РФ), row: 339, col: 241"} << 1;
        // Every record with the stepped-to id is applied in document order, each logged and saved,
        // so the last one decides the final state.
        QTest::newRow("several records of one id: each applied, the last wins")
            << true
            << QByteArray(R"json({"cities":[{"id":2,"name":"Минск (РБ)","row":"352","col":"355"},)json"
                          R"json({"id":1,"name":"Калининград (РФ)","row":"339","col":"241"},)json"
                          R"json({"id":2,"name":"Минск-2 (РБ)","row":"353","col":"356"}]})json")
            << QList<int>{2} << 1 << 2 << "Минск-2 (РБ)"
            << QStringList{"-> Next favorite city: Минск (РБ), row: 352, col: 355",
                           "-> Next favorite city: Минск-2 (РБ), row: 353, col: 356"}
            << 2;
        // The second record has a numeric row, so it is not a city and is neither applied nor
        // logged.
        QTest::newRow("a record of the id that is not a city is not applied")
            << true
            << QByteArray(R"json({"cities":[{"id":2,"name":"Минск (РБ)","row":"352","col":"355"},)json"
                          R"json({"id":2,"name":"Минск-2 (РБ)","row":353,"col":"356"}]})json")
            << QList<int>{2} << 1 << 2 << "Минск (РБ)"
            << QStringList{"-> Next favorite city: Минск (РБ), row: 352, col: 355"} << 1;
        // The string id "7" rejects the whole record; it is not read as 0, so favourite 0 matches
        // nothing and 2 is the only one left.
        QTest::newRow("an id that is not an integer is not favourite 0")
            << true
            << QByteArray(R"json({"cities":[{"id":"7","name":"Аа","row":"1","col":"1"},)json"
                          R"json({"id":2,"name":"Минск (РБ)","row":"352","col":"355"}]})json")
            << QList<int>{0, 2} << 2 << 2 << "Минск (РБ)"
            << QStringList{"-> Next favorite city: Минск (РБ), row: 352, col: 355"} << 1;
        // Previous from the missing 99 returns 99, and with no record to apply there is no log
        // line and no save.
        QTest::newRow("previous of a lacking favourite: nothing applied")
            << false << catalogue << QList<int>{2, 99} << 99 << 99 << startName << QStringList{} << 0;
        // With no catalogue only the id could change, and it stays 7 with nothing logged or saved.
        QTest::newRow("no catalogue: only the id")
            << true << QByteArray() << QList<int>{2, 4} << 7 << 7 << startName << QStringList{} << 0;
    }
    void goTo()
    {
        QFETCH(bool, forward);
        QFETCH(QByteArray, catalogue);
        QFETCH(QList<int>, favorites);
        QFETCH(int, startId);
        QFETCH(int, endId);
        QFETCH(QString, endName);
        QFETCH(QStringList, log);
        QFETCH(int, saves);

        AppState state;
        if (!catalogue.isEmpty())
            state.setCityCatalogue(parseCatalogue(catalogue));
        state.setFavorites(favorites);
        state.setCityId(startId);
        int saveCount = 0;
        LogCapture capture;
        if (forward)
            goToNextFavoriteCity(state, [&] { ++saveCount; });
        else
            goToPreviousFavoriteCity(state, [&] { ++saveCount; });
        QCOMPARE(state.cityId(), endId);
        QCOMPARE(state.cityName(), endName);
        QCOMPARE(capture.messages(), log);
        QCOMPARE(saveCount, saves);
        // Stepping never changes the favourites list.
        QCOMPARE(state.favorites(), favorites);
    }

    void goToWritesRowAndCol()
    {
        AppState state;
        state.setCityCatalogue(parseCatalogue(kCatalogue));
        // By name the favourites go Гданьск (3), Рига (5); the first step from the starting city 1
        // goes to 3, and the next goes to 5.
        state.setFavorites({5, 3});
        // An empty save action is passed on purpose; stepping still writes the row and column.
        goToNextFavoriteCity(state, {});
        QCOMPARE(state.cityId(), 3);
        QCOMPARE(state.cityRow(), QStringLiteral("347"));
        QCOMPARE(state.cityCol(), QStringLiteral("210"));
        goToNextFavoriteCity(state, {});
        QCOMPARE(state.cityId(), 5);
        QCOMPARE(state.cityRow(), QStringLiteral("272"));
        QCOMPARE(state.cityCol(), QStringLiteral("293"));
    }

    void toggle_data()
    {
        QTest::addColumn<QList<int>>("favorites");
        QTest::addColumn<int>("cityId");
        QTest::addColumn<QList<int>>("once");
        QTest::addColumn<QList<int>>("twice");
        QTest::newRow("mark then unmark") << QList<int>{} << 5 << QList<int>{5} << QList<int>{};
        QTest::newRow("mark appends, unmark restores")
            << QList<int>{1, 2} << 5 << QList<int>{1, 2, 5} << QList<int>{1, 2};
        // Unmarking drops the id and marking appends it again, so it moves to the end.
        QTest::newRow("unmark then mark moves to the end")
            << QList<int>{5, 1} << 5 << QList<int>{1} << QList<int>{1, 5};
        // Only the first copy of a duplicate is removed on the first toggle; the second toggle
        // removes the other.
        QTest::newRow("only the first occurrence goes")
            << QList<int>{5, 1, 5} << 5 << QList<int>{1, 5} << QList<int>{1};
        // Toggling does not check the catalogue: an id it lacks is added and removed the same way.
        QTest::newRow("an id the catalogue lacks") << QList<int>{3} << 99 << QList<int>{3, 99} << QList<int>{3};
    }
    void toggle()
    {
        QFETCH(QList<int>, favorites);
        QFETCH(int, cityId);
        QFETCH(QList<int>, once);
        QFETCH(QList<int>, twice);
        AppState state;
        state.setCityCatalogue(parseCatalogue(kCatalogue));
        state.setFavorites(favorites);
        state.setCityId(cityId);
        QStringList events;
        // Records the list size when save runs, so "save 3" shows the list was changed before
        // saving.
        const Action save = [&] { events << "save " + QString::number(state.favorites().size()); };
        const Action reload = [&] { events << "reload"; };

        toggleFavoriteCity(state, save, reload);
        QCOMPARE(state.favorites(), once);
        // Save runs before reload on each toggle.
        QCOMPARE(events, (QStringList{"save " + QString::number(once.size()), "reload"}));
        toggleFavoriteCity(state, save, reload);
        QCOMPARE(state.favorites(), twice);
        // The second toggle adds one more save and one more reload.
        QCOMPARE(events.size(), 4);
        // Toggling changes only the favourites, never the current city.
        QCOMPARE(state.cityId(), cityId);
    }
};

// The moc include below is needed because TestFavorites is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFavorites)
#include "tst_favorites.moc"
