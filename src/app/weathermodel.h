// The weather models of the service's JSON API: their names, the length of forecast each stands
// for, what a complete run of each holds, and the rule that keeps the regional model to its area.
#pragma once

#include "app/source.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace WeatherModels {

using Forecast::WeatherModel;

// The API's name: "um4_60", "um4_120", "gfs".
QString name(WeatherModel model);
// The model of an API name; nothing for any other word (letter case counts).
std::optional<WeatherModel> fromName(QStringView name);
// Every name, in the order of the enum.
QStringList names();

// The hours of forecast the model's runs cover: 60, 120 and 240.
int forecastHours(WeatherModel model);
// The hours the user's choice of length shows: 48 (2 days), 120 (5 days), 240 (10 days).
int shownHours(WeatherModel model);
// The steps a complete run of the model has at the given interval (forecastHours / interval): an
// answer with fewer is a run the service has not finished.
int completeSteps(WeatherModel model, int intervalSeconds);

// The title line's text before the city's name: "Прогноз на 48 часов для г. ", "Прогноз на 5 дней
// для г. ", "Прогноз на 10 дней для г. "; before a place that is no catalogue city (a village, a
// point) the "для г." goes: "Прогноз на 48 часов: ", "Прогноз на 5 дней: ", "Прогноз на 10 дней: ".
QString titlePrefix(WeatherModel model, bool catalogueCity = true);

// Whether a place (degrees north and east) lies in the regional UM model's area: the grid cell
// nearest to it is one the service publishes. A place outside it (or not finite) gets GFS.
bool inUmArea(double lat, double lon);
// The model whose numbers are read for the chosen length at that place: the choice itself inside
// the UM area, GFS outside it whatever the length (the UM API answers a point outside its area
// with the nearest edge cell: a forecast for somewhere else).
WeatherModel modelFor(WeatherModel chosen, double lat, double lon);

} // namespace WeatherModels
