// Forecast::Source: where the forecast comes from, and Forecast::WeatherModel: which model's
// numbers the model source reads. One namespace for the settings, the forecast controller (and
// through it QML) and the cache.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Forecast {
Q_NAMESPACE
// QML reads it as Forecast.Model and Forecast.Picture (ForecastController.source).
QML_ELEMENT

// The model's numbers from the service's JSON API, drawn by the app, or the service's ready
// picture (the map page, then the picture).
enum class Source { Model, Picture };
Q_ENUM_NS(Source)

// The weather model the model source reads, which is the forecast's length the user chooses: the
// regional UM model for 2 days ("um4_60") and for 5 days ("um4_120"), the global GFS model for 10
// days ("gfs"). QML reads them as Forecast.Um4_60, Forecast.Um4_120 and Forecast.Gfs.
enum class WeatherModel { Um4_60, Um4_120, Gfs };
Q_ENUM_NS(WeatherModel)
} // namespace Forecast
