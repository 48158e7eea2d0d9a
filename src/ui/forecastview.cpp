#include "ui/forecastview.h"

#include <QLocale>

#include <cmath>

namespace ForecastView {

double verticalAmendment(bool hideAds, int imageHeight)
{
    return hideAds ? 0.0 : imageHeight / 120.0;
}

QString maskAsset(int imageWidth)
{
    switch (imageWidth) {
    case 540:
        return QStringLiteral("assets/images/mgram_mask_540.png");
    case 630:
        return QStringLiteral("assets/images/mgram_mask_630.png");
    default:
        return QStringLiteral("assets/images/transp_mask.png");
    }
}

QString realText(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(value, 'f', 1);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace ForecastView
