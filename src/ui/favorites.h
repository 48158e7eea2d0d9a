// The city catalogue and the favourites: the favourite test, the filter, the name order,
// stepping through the favourites, applying a city and toggling the favourite mark.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

class AppState;

// A city record: one object of the catalogue's "cities" list, with "id" (integer), "name",
// "row" and "col" (texts).
using CityRecord = QJsonObject;
using CityList = QList<CityRecord>;
// What the operations call to save the preferences and to reload the home screen. The app
// passes the home screen's actions; tests pass their own.
using Action = std::function<void()>;

// The records of the catalogue's "cities" list in document order; empty when no catalogue
// is loaded or it has no such list.
CityList catalogueCities(const AppState &state);

// True when favorites holds the id.
bool isFavorieCity(const AppState &state, int id);

// The records whose id's membership in ids equals keep, in the input's order.
CityList filterCities(const CityList &cities, const QList<int> &ids, bool keep);

// Name order: both names lower-cased (Unicode, locale-independent), then compared as UTF-16
// code units. No collation on purpose: ё (U+0451) sorts after я (U+044F), and digits and
// Latin letters come before Cyrillic. Negative, zero or positive.
int compareCityNames(const CityRecord &a, const CityRecord &b);

// Sorts ascending by compareCityNames; records with equal names keep their relative order.
void sortCities(CityList &cities);

// The id after (before) the given one among the favourites the catalogue holds, in name
// order, wrapping around. Not a favourite: the first (last) favourite. With no favourites,
// or none of them in the catalogue, or no catalogue: the id unchanged. A favourite the
// catalogue lacks: next gives the first favourite, previous the id unchanged.
int nextFavoriteCityId(const AppState &state, int id);
int previousFavoriteCityId(const AppState &state, int id);

// Makes the record the current city (name, row, col, id, in this order), then saves.
void applyCityRecord(AppState &state, const CityRecord &record, const Action &save);

// Moves cityId to the next (previous) favourite, then applies every catalogue record with
// that id, logging each. Without a catalogue only cityId is written.
void goToNextFavoriteCity(AppState &state, const Action &save);
void goToPreviousFavoriteCity(AppState &state, const Action &save);

// Removes the first occurrence of cityId from favorites, or appends it; saves; reloads.
void toggleFavoriteCity(AppState &state, const Action &save, const Action &reload);
