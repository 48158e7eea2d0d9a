// The weather models' names, lengths and area rule.
#include "app/weathermodel.h"

#include "app/rotatedgrid.h"

#include <cmath>

namespace WeatherModels {

QString name(WeatherModel model)
{
    switch (model) {
    case WeatherModel::Um4_60:
        break;
    case WeatherModel::Um4_120:
        return QStringLiteral("um4_120");
    case WeatherModel::Gfs:
        return QStringLiteral("gfs");
    }
    return QStringLiteral("um4_60");
}

std::optional<WeatherModel> fromName(QStringView text)
{
    for (WeatherModel model : {WeatherModel::Um4_60, WeatherModel::Um4_120, WeatherModel::Gfs})
        if (text == name(model))
            return model;
    return std::nullopt;
}

QStringList names()
{
    return {name(WeatherModel::Um4_60), name(WeatherModel::Um4_120), name(WeatherModel::Gfs)};
}

int forecastHours(WeatherModel model)
{
    switch (model) {
    case WeatherModel::Um4_60:
        break;
    case WeatherModel::Um4_120:
        return 120;
    case WeatherModel::Gfs:
        return 240;
    }
    return 60;
}

int shownHours(WeatherModel model)
{
    return model == WeatherModel::Um4_60 ? 48 : forecastHours(model);
}

int completeSteps(WeatherModel model, int intervalSeconds)
{
    return intervalSeconds > 0 ? forecastHours(model) * 3600 / intervalSeconds : 0;
}

QString titlePrefix(WeatherModel model, bool catalogueCity)
{
    QString length = QStringLiteral("Прогноз на 48 часов");
    if (model == WeatherModel::Um4_120)
        length = QStringLiteral("Прогноз на 5 дней");
    else if (model == WeatherModel::Gfs)
        length = QStringLiteral("Прогноз на 10 дней");
    return length + (catalogueCity ? QStringLiteral(" для г. ") : QStringLiteral(": "));
}

bool inUmArea(double lat, double lon)
{
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return false;
    const std::optional<RotatedGrid::Cell> cell = RotatedGrid::nearestCell({lat, lon});
    return cell && RotatedGrid::inValidArea(*cell);
}

WeatherModel modelFor(WeatherModel chosen, double lat, double lon)
{
    return inUmArea(lat, lon) ? chosen : WeatherModel::Gfs;
}

} // namespace WeatherModels
