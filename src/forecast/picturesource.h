// PictureSource: the service's ready meteogram picture, with the Russian caption mask laid over it.
#pragma once

#include "forecast/forecastsource.h"
#include "forecast/imageex.h"

class AppState;

// Loads with getPage (the map page for the run stamp, then the picture) into the one picture
// holder it keeps across loads, so a load that gets no new picture shows the one kept before. A
// picture shows with the mask made for its width and the vertical amendment of its height, both
// before any crop; a fresh one logs "-> verticalAmendment = " and "-> Mask: " as it goes on
// screen. It waits for the remote configuration, which may replace the picture's address.
//
// The cache keeps the picture as decoded, before the strip is cut, under the run stamp the map page
// gave (forecastDate); the service's picture covers the 48 hours after its run.
class PictureSource : public ForecastSource
{
public:
    // What a place that is not a catalogue city gets instead of a picture (its load fails with
    // this text, FailureKind::NotOffered, and a "<!> " log line; nothing is requested).
    static inline const QString kOnlyCataloguePicture =
        QStringLiteral("Картинка прогноза есть только для городов из списка");

    explicit PictureSource(AppState &state);

    Forecast::Source kind() const override { return Forecast::Source::Picture; }
    bool hasAdStrip() const override { return true; }
    ForecastLoad *startLoad(QObject *parent) override;
    // The picture kept for failed pages is the previous city's: it goes.
    void forgetCity() override { m_picture.clear(); }
    bool waitsForConfiguration() const override;
    ShownForecast shown(const ForecastLoad &load) override;
    std::optional<CacheDraft> cacheDraft(const ForecastLoad &load) const override;
    Expected<ShownForecast> readCached(const QByteArray &payload, const QDateTime &run) const override;

    // The picture holder the loads share.
    ImageEx &picture() { return m_picture; }

    // Divisor that places the mask's top edge: 0 without the strip, else picture height / 120.
    static double verticalAmendmentFor(bool hideAds, int imageHeight);
    // The mask made for the picture's width; a fully transparent one for any other width.
    static QString maskAssetFor(int imageWidth);

private:
    // The picture as shown (strip cut or not) with the mask and amendment of its uncropped size.
    static ShownForecast onScreen(const QImage &shown, bool hideAds, QSize uncropped);

    AppState &m_state;
    ImageEx m_picture;
};
