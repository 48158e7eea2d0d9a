// The favourites operations on the screen state.
#include "ui/favorites.h"

#include "app/appstate.h"
#include "app/logging.h"

namespace {

// The favourites the catalogue or the saved places hold, in name order (a place as a record with
// its name and id); without a catalogue, the places alone.
QList<City> favoriteList(const AppState &state)
{
    QList<City> list = state.hasCatalogue() ? favoriteCities(*state.cityCatalogue(), state.favorites()) : QList<City>{};
    for (const SavedPlace &place : favoritePlaces(state)) {
        City record;
        record.id = place.id;
        record.name = place.name;
        list.append(record);
    }
    sortCities(list);
    return list;
}

qsizetype indexOfId(const QList<City> &list, int id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).id == id)
            return i;
    }
    return -1;
}

void stepTo(AppState &state, int id, const QString &logPrefix, const Action &save)
{
    if (const SavedPlace *place = isPlaceId(id) ? state.savedPlace(id) : nullptr) {
        const SavedPlace chosen = *place;
        debugPrintEx(logPrefix + chosen.name);
        choosePlace(state, chosen, save);
        return;
    }
    state.setCityId(id);
    if (!state.hasCatalogue())
        return;
    // Every city with the id is applied, so with several the last in the document wins.
    for (const City &city : state.cityCatalogue()->citiesWithId(state.cityId())) {
        debugPrintEx(logPrefix + city.name + QStringLiteral(", row: ") + city.row + QStringLiteral(", col: ")
                     + city.col);
        applyCityRecord(state, city, save);
    }
}

} // namespace

bool isFavorieCity(const AppState &state, int id)
{
    return state.favorites().contains(id);
}

int nextFavoriteCityId(const AppState &state, int id)
{
    if (state.favorites().isEmpty())
        return id;
    const QList<City> list = favoriteList(state);
    if (list.isEmpty())
        return id; // no catalogue, or none of the favourites in it
    if (!isFavorieCity(state, id))
        return list.first().id;
    const qsizetype i = indexOfId(list, id);
    // A favourite the catalogue lacks (i == -1) goes to the first one as well.
    return list.at((i + 1) % list.size()).id;
}

int previousFavoriteCityId(const AppState &state, int id)
{
    if (state.favorites().isEmpty())
        return id;
    const QList<City> list = favoriteList(state);
    if (list.isEmpty())
        return id;
    if (!isFavorieCity(state, id))
        return list.last().id;
    const qsizetype i = indexOfId(list, id);
    if (i < 0)
        return id; // a favourite the catalogue lacks stays where it is
    return (i == 0 ? list.last() : list.at(i - 1)).id;
}

void applyCityRecord(AppState &state, const City &city, const Action &save)
{
    state.setCityName(city.name);
    state.setCityRow(city.row);
    state.setCityCol(city.col);
    state.setCityId(city.id);
    if (save)
        save();
}

void goToNextFavoriteCity(AppState &state, const Action &save)
{
    stepTo(state, nextFavoriteCityId(state, state.cityId()), QStringLiteral("-> Next favorite city: "), save);
}

void goToPreviousFavoriteCity(AppState &state, const Action &save)
{
    stepTo(state, previousFavoriteCityId(state, state.cityId()), QStringLiteral("-> Previous favorite city: "), save);
}

void toggleFavoriteCity(AppState &state, const Action &save, const Action &reload)
{
    QList<int> favorites = state.favorites();
    if (favorites.contains(state.cityId()))
        favorites.removeOne(state.cityId()); // the first occurrence only
    else
        favorites.append(state.cityId());
    state.setFavorites(favorites);
    if (save)
        save();
    if (reload)
        reload();
}
