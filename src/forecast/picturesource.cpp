// PictureSource: the service's ready meteogram picture under its mask.
#include "forecast/picturesource.h"

#include "app/appstate.h"
#include "app/logging.h"
#include "forecast/forecastimageprovider.h"
#include "forecast/forecastload.h"

#include <QTimer>

PictureSource::PictureSource(AppState &state)
    : m_state(state)
{
}

ForecastLoad *PictureSource::startLoad(QObject *parent)
{
    if (m_state.cityIsPlace()) {
        // The service draws its picture for the catalogue's grid cells only.
        debugPrintEx(QStringLiteral("<!> No picture forecast for a place that is not a catalogue city: ")
                     + m_state.cityName());
        auto *load = new ForecastLoad(parent);
        QTimer::singleShot(0, load, [load] { load->fail(Failure{kOnlyCataloguePicture, FailureKind::NotOffered}); });
        return load;
    }
    return getPage(m_state, m_picture, parent);
}

bool PictureSource::waitsForConfiguration() const
{
    return !m_state.hasRemoteConfig();
}

ShownForecast PictureSource::onScreen(const QImage &shown, bool hideAds, QSize uncropped)
{
    ShownForecast forecast;
    forecast.verticalAmendment = verticalAmendmentFor(hideAds, uncropped.height());
    forecast.maskAsset = maskAssetFor(uncropped.width());
    forecast.picture = ForecastImageProvider::publish(shown);
    forecast.pictureSize = shown.size();
    return forecast;
}

ShownForecast PictureSource::shown(const ForecastLoad &load)
{
    // The load recorded the picture's size before any crop.
    ShownForecast forecast =
        onScreen(load.picture(), m_state.hideAds(), QSize(m_state.imageWidth(), m_state.imageHeight()));
    debugPrintEx(QStringLiteral("-> verticalAmendment = ") + logNumber(forecast.verticalAmendment));
    debugPrintEx(QStringLiteral("-> Mask: ") + forecast.maskAsset);
    return forecast;
}

std::optional<CacheDraft> PictureSource::cacheDraft(const ForecastLoad &) const
{
    if (!m_picture.uncroppedImage())
        return std::nullopt;
    // The picture as decoded is shared, not copied; a later load replaces the holder's, not this.
    const QImage picture = *m_picture.uncroppedImage();
    return CacheDraft{m_state.forecastDate(), [picture] { return ImageEx::encodePng(picture); }};
}

Expected<ShownForecast> PictureSource::readCached(const QByteArray &payload, const QDateTime &run) const
{
    const std::optional<QImage> decoded = ImageEx::decodePicture(payload);
    if (!decoded)
        return Expected<ShownForecast>::failure(QStringLiteral("the cached picture cannot be decoded"));
    // Shown as a fresh one would be, without touching what the loads record.
    const bool hideAds = m_state.hideAds();
    ShownForecast forecast = onScreen(hideAds ? ImageEx::cropStrip(*decoded) : *decoded, hideAds, decoded->size());
    // The service's meteogram covers the 48 hours after its run.
    forecast.lastStep = run.addSecs(48 * 3600);
    return forecast;
}

double PictureSource::verticalAmendmentFor(bool hideAds, int imageHeight)
{
    return hideAds ? 0.0 : imageHeight / 120.0;
}

QString PictureSource::maskAssetFor(int imageWidth)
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
