// The favourites as they act on the screen state: the favourite test, stepping through the
// favourites, applying a city and toggling the favourite mark. The catalogue rules they rest on
// (the filter, the name order, the favourite list) live in app/catalogue.
#pragma once

#include "app/catalogue.h"

#include <QList>

#include <functional>

class AppState;

// What the operations call to save the preferences and to reload the home screen. The app
// passes the home screen's actions; tests pass their own.
using Action = std::function<void()>;

// True when favorites holds the id. "Favorie" is the established name callers use: keep it.
bool isFavorieCity(const AppState &state, int id);

// The id after (before) the given one among the favourites the catalogue or the saved places
// hold (cities and places together), in name order, wrapping around. Not a favourite: the first
// (last) favourite. With no favourites, or none of them known: the id unchanged. A favourite
// neither holds: next gives the first favourite, previous the id unchanged.
int nextFavoriteCityId(const AppState &state, int id);
int previousFavoriteCityId(const AppState &state, int id);

// Makes the city the current one (name, row, col, id, in this order), then saves.
void applyCityRecord(AppState &state, const City &city, const Action &save);

// Moves to the next (previous) favourite: a saved place is chosen (choosePlace, logged with its
// name); for a city, cityId is written, then every catalogue city with that id is applied,
// logging each. Without a catalogue only cityId is written.
void goToNextFavoriteCity(AppState &state, const Action &save);
void goToPreviousFavoriteCity(AppState &state, const Action &save);

// Removes the first occurrence of cityId from favorites, or appends it; saves; reloads.
void toggleFavoriteCity(AppState &state, const Action &save, const Action &reload);
