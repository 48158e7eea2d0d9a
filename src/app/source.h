// Forecast::Source: where the forecast comes from. One enum for the settings, the forecast
// controller (and through it QML) and the cache.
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
} // namespace Forecast
