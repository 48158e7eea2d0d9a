// The current city as a place: a chosen place's point, the catalogue's record, or the centre of
// its grid cell.
#include "app/place.h"

#include "app/appstate.h"
#include "app/catalogue.h"
#include "app/rotatedgrid.h"

#include <cmath>

std::optional<Place> cityPlace(const AppState &state)
{
    Place place;
    place.name = state.cityName();
    // Starts from the system's zone; each branch below replaces it only with a zone that QTimeZone
    // accepts as valid.
    place.timeZone = QTimeZone::systemTimeZone();
    // A saved place counts only when the city is a place and its id finds one; a non-finite point
    // falls through to the catalogue.
    if (const SavedPlace *saved = state.cityIsPlace() ? state.savedPlace(state.cityId()) : nullptr) {
        if (std::isfinite(saved->latitude) && std::isfinite(saved->longitude)) {
            place.latitude = saved->latitude;
            place.longitude = saved->longitude;
            // Ids at or above pointIdBase mark typed points.
            place.isPoint = saved->id >= pointIdBase;
            const QTimeZone zone(saved->timeZone.toLatin1());
            if (!saved->timeZone.isEmpty() && zone.isValid())
                place.timeZone = zone;
            return place;
        }
    }
    if (state.hasCatalogue()) {
        // The first record of this id with finite coordinates wins; records with NaN or infinite
        // coordinates are skipped.
        for (const City &city : state.cityCatalogue()->citiesWithId(state.cityId())) {
            if (!std::isfinite(city.lat) || !std::isfinite(city.lon))
                continue;
            place.latitude = city.lat;
            place.longitude = city.lon;
            const QTimeZone zone(city.tz.toLatin1());
            if (zone.isValid())
                place.timeZone = zone;
            return place;
        }
    }
    // Last resort: both texts must parse as integers, e.g. "350" and "260"; "35a" gives nothing.
    bool rowOk = false, colOk = false;
    const int row = state.cityRow().toInt(&rowOk);
    const int col = state.cityCol().toInt(&colOk);
    if (!rowOk || !colOk)
        return std::nullopt;
    const RotatedGrid::GeoPoint centre = RotatedGrid::cellCentre({row, col});
    if (!std::isfinite(centre.lat) || !std::isfinite(centre.lon))
        return std::nullopt;
    place.latitude = centre.lat;
    place.longitude = centre.lon;
    return place;
}
