// SavedPlace: a place chosen by the user that is not a catalogue city (a town or village of the
// gazetteer, or a point typed as coordinates), and the ids that keep such places apart from the
// catalogue's cities.
#pragma once

#include <QList>
#include <QString>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

// Catalogue ids stay below placeIdBase (the shipped catalogue uses 1…454). A gazetteer place is
// placeIdBase + its GeoNames id; a point is pointIdBase + its coordinates rounded to 0.01°, so the
// same point typed twice is the same place. Both ranges fit an int and never meet.
inline constexpr int placeIdBase = 1'000'000'000;
inline constexpr int pointIdBase = 1'200'000'000;

inline bool isPlaceId(int id)
{
    return id >= placeIdBase;
}

// The id of a gazetteer place; 0 when the GeoNames id does not fit below pointIdBase.
inline int placeIdForGeoname(qint64 geonameId)
{
    return geonameId > 0 && geonameId < pointIdBase - placeIdBase ? placeIdBase + int(geonameId) : 0;
}

// The id of a point; 0 when the coordinates are not a point on the Earth.
inline int placeIdForPoint(double latitude, double longitude)
{
    if (!(std::abs(latitude) <= 90.0) || !(std::abs(longitude) <= 180.0))
        return 0;
    const int row = int(std::lround((latitude + 90.0) * 100.0)); // 0…18000
    const int col = int(std::lround((longitude + 180.0) * 100.0)); // 0…36000
    return pointIdBase + row * 36001 + col;
}

struct SavedPlace
{
    int id = 0; // isPlaceId(id)
    QString name; // as shown in the title and lists: "Янтарный", "Точка 54,87° с. ш., 19,94° в. д."
    // What tells same-named places apart: country and region ("Россия, Калининградская обл.");
    // may be empty.
    QString detail;
    double latitude = std::numeric_limits<double>::quiet_NaN();
    double longitude = std::numeric_limits<double>::quiet_NaN();
    QString timeZone; // IANA ("Europe/Kaliningrad"); empty when unknown (the system's zone is used)

    friend bool operator==(const SavedPlace &, const SavedPlace &) = default;
};

class AppState;

// The most characters a name or a detail line may have; a longer one is no place's.
inline constexpr int kMaxPlaceTextLength = 200;

// Why the place cannot be used (a text for the log), or empty: the id must be a place id that
// agrees with the kind of place (a point's id is the one of its coordinates), the name must not be
// empty, the texts must fit kMaxPlaceTextLength and hold no control characters or bidirectional
// embeddings (right-to-left letters are fine), the point must be on the Earth, and the time zone
// must look like an IANA id (letters, digits, "_", "-", "+", "/"), or be empty.
QString savedPlaceFault(const SavedPlace &place);

// The point's label: "Точка 54,87° с. ш., 19,94° в. д." (ю. ш. south, з. д. west; the degrees to
// 0.01°, trailing zeros dropped).
QString pointPlaceName(double latitude, double longitude);

// A point as a place (id placeIdForPoint, its label as the name, no time zone); nothing when the
// coordinates are not a point on the Earth.
std::optional<SavedPlace> pointPlace(double latitude, double longitude);

// The model grid cell of the place's point as the row and column texts ("339", "241"), or two
// empty texts when the point lies outside the grid's valid area.
std::pair<QString, QString> placeGridCell(const SavedPlace &place);

// Makes the place the current one as choosing a catalogue city does: it is remembered among the
// saved places, then cityName, cityRow, cityCol (its grid cell, or empty) and cityId (the place id)
// are set in that order; then `save` runs when given. A place that savedPlaceFault refuses changes
// nothing (logged).
void choosePlace(AppState &state, const SavedPlace &place, const std::function<void()> &save = {});

// The saved places whose id is among the favourites, in the catalogue's name order.
QList<SavedPlace> favoritePlaces(const AppState &state);
