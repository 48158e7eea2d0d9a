// Place: where a forecast is for, and cityPlace, the current city as such a place.
#pragma once

#include <QString>
#include <QTimeZone>

#include <limits>
#include <optional>

class AppState;

// The city's name as shown, its coordinates (for the model's point, sunrise and sunset, and the
// chart's header when the forecast names no grid point) and its time zone (the time axis).
struct Place
{
    QString name;
    double latitude = std::numeric_limits<double>::quiet_NaN();
    double longitude = std::numeric_limits<double>::quiet_NaN();
    QTimeZone timeZone = QTimeZone::utc();
    // A typed point: its name is its coordinates, which the header shows already, and its zone is
    // only the nearest town's, so the clock caption names no place ("время местное, UTC+2").
    bool isPoint = false;
};

// Where the current city is: for a place id, the saved place's point and time zone (the system's
// zone when it has none or an unknown one), isPoint for a typed point; else the catalogue's record
// of cityId (its time zone when the zone is known, else the system's), or else (a stored selection
// that the catalogue no longer holds) the centre of the grid cell cityRow/cityCol in the system's
// time zone. Nothing when neither gives a finite point.
std::optional<Place> cityPlace(const AppState &state);
