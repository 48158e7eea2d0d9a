// AppState: the process-wide state every part of the app reads and writes.
#pragma once

#include "app/catalogue.h"
#include "app/packageinfo.h"
#include "app/savedplace.h"
#include "app/source.h"
#include "chart/units.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QtQml/qqml.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

// The current city, the flags and the shared values of the forecast load. One instance lives
// for the whole process (instance()); QML sees that one as the singleton AppState. Logic classes
// take an AppState& so tests can run them on a fresh one. Every property has a …Changed signal
// that fires only when the value really changes.
class AppState : public QObject
{
    Q_OBJECT

    Q_PROPERTY(int cityId READ cityId WRITE setCityId NOTIFY cityIdChanged)
    Q_PROPERTY(QString cityName READ cityName WRITE setCityName NOTIFY cityNameChanged)
    Q_PROPERTY(QString cityRow READ cityRow WRITE setCityRow NOTIFY cityRowChanged)
    Q_PROPERTY(QString cityCol READ cityCol WRITE setCityCol NOTIFY cityColChanged)
    Q_PROPERTY(bool hideAds READ hideAds WRITE setHideAds NOTIFY hideAdsChanged)
    // The chosen length of forecast, as the weather model that gives it (the model source only).
    Q_PROPERTY(Forecast::WeatherModel weatherModel READ weatherModel WRITE setWeatherModel NOTIFY weatherModelChanged)
    Q_PROPERTY(bool prefsLoaded READ prefsLoaded WRITE setPrefsLoaded NOTIFY prefsLoadedChanged)
    Q_PROPERTY(bool packageInfoLoaded READ packageInfoLoaded WRITE setPackageInfoLoaded NOTIFY packageInfoLoadedChanged)
    // The running application's version ("Unknown" until the package information has been read).
    Q_PROPERTY(QString version READ version NOTIFY packageInfoChanged)
    Q_PROPERTY(QString imageUrlTemplate READ imageUrlTemplate WRITE setImageUrlTemplate NOTIFY imageUrlTemplateChanged)
    Q_PROPERTY(QString forecastDate READ forecastDate WRITE setForecastDate NOTIFY forecastDateChanged)
    Q_PROPERTY(QString cacheBuster READ cacheBuster WRITE setCacheBuster NOTIFY cacheBusterChanged)
    Q_PROPERTY(int imageWidth READ imageWidth WRITE setImageWidth NOTIFY imageWidthChanged)
    Q_PROPERTY(int imageHeight READ imageHeight WRITE setImageHeight NOTIFY imageHeightChanged)
    Q_PROPERTY(bool hasCatalogue READ hasCatalogue NOTIFY cityCatalogueChanged)
    Q_PROPERTY(bool hasRemoteConfig READ hasRemoteConfig NOTIFY remoteConfigChanged)
    Q_PROPERTY(QList<int> favorites READ favorites WRITE setFavorites NOTIFY favoritesChanged)
    // True when the current place is a chosen place, not a catalogue city (isPlaceId(cityId)).
    Q_PROPERTY(bool cityIsPlace READ cityIsPlace NOTIFY cityIdChanged)
    // The units the chart shows pressure and wind in, by their stored names ("hPa" or "mmHg",
    // "m/s" or "km/h"); a write of any other name is ignored.
    Q_PROPERTY(QString pressureUnit READ pressureUnit WRITE setPressureUnit NOTIFY unitsChanged)
    Q_PROPERTY(QString windUnit READ windUnit WRITE setWindUnit NOTIFY unitsChanged)

public:
    explicit AppState(QObject *parent = nullptr);

    // The process-wide instance.
    static AppState &instance();

    // The picture address template before any remote replacement.
    static QString defaultImageUrlTemplate(const QString &serviceBaseUrl);

    int cityId() const { return m_cityId; }
    QString cityName() const { return m_cityName; }
    QString cityRow() const { return m_cityRow; }
    QString cityCol() const { return m_cityCol; }
    bool hideAds() const { return m_hideAds; }
    Forecast::WeatherModel weatherModel() const { return m_weatherModel; }
    bool prefsLoaded() const { return m_prefsLoaded; }
    bool packageInfoLoaded() const { return m_packageInfoLoaded; }
    const PackageInfo &packageInfo() const { return m_packageInfo; }
    QString version() const { return m_packageInfo.version; }
    QString imageUrlTemplate() const { return m_imageUrlTemplate; }
    QString forecastDate() const { return m_forecastDate; }
    QString cacheBuster() const { return m_cacheBuster; }
    int imageWidth() const { return m_imageWidth; }
    int imageHeight() const { return m_imageHeight; }
    // The parsed city catalogue; absent until a catalogue text that is a JSON object was handled.
    const std::optional<Catalogue> &cityCatalogue() const { return m_cityCatalogue; }
    bool hasCatalogue() const { return m_cityCatalogue.has_value(); }
    const std::optional<QJsonObject> &remoteConfig() const { return m_remoteConfig; }
    bool hasRemoteConfig() const { return m_remoteConfig.has_value(); }
    QList<int> favorites() const { return m_favorites; }
    bool cityIsPlace() const { return isPlaceId(m_cityId); }
    // The chosen places known to this run (the current one, the favourite ones, and any chosen
    // earlier in the run), at most one per id. The preferences keep those that are current or
    // favourite.
    const QList<SavedPlace> &savedPlaces() const { return m_savedPlaces; }
    // The saved place with the id, or nullptr.
    const SavedPlace *savedPlace(int id) const;
    MeteogramUnits units() const { return m_units; }
    QString pressureUnit() const { return MeteogramUnits::name(m_units.pressure); }
    QString windUnit() const { return MeteogramUnits::name(m_units.wind); }
    // "sceen" (sic): the established name other parts use; keep it.
    const std::optional<QSizeF> &sceenSize() const { return m_sceenSize; }

    void setCityId(int v);
    void setCityName(const QString &v);
    void setCityRow(const QString &v);
    void setCityCol(const QString &v);
    void setHideAds(bool v);
    void setWeatherModel(Forecast::WeatherModel v) { assign(m_weatherModel, v, &AppState::weatherModelChanged); }
    void setPrefsLoaded(bool v);
    void setPackageInfoLoaded(bool v);
    void setPackageInfo(const PackageInfo &v);
    void setImageUrlTemplate(const QString &v);
    void setForecastDate(const QString &v);
    void setCacheBuster(const QString &v);
    void setImageWidth(int v);
    void setImageHeight(int v);
    void setCityCatalogue(const Catalogue &v);
    void setRemoteConfig(const QJsonObject &v);
    void setFavorites(const QList<int> &v);
    void setSavedPlaces(const QList<SavedPlace> &v);
    // Adds the place, or replaces the saved place with its id.
    void rememberPlace(const SavedPlace &place);
    void setUnits(const MeteogramUnits &v) { assign(m_units, v, &AppState::unitsChanged); }
    void setPressureUnit(const QString &name);
    void setWindUnit(const QString &name);
    void setSceenSize(const QSizeF &v) { m_sceenSize = v; } // "sceen" (sic), as above

signals:
    void cityIdChanged();
    void cityNameChanged();
    void cityRowChanged();
    void cityColChanged();
    void hideAdsChanged();
    void weatherModelChanged();
    void prefsLoadedChanged();
    void packageInfoLoadedChanged();
    void packageInfoChanged();
    void imageUrlTemplateChanged();
    void forecastDateChanged();
    void cacheBusterChanged();
    void imageWidthChanged();
    void imageHeightChanged();
    void cityCatalogueChanged();
    void remoteConfigChanged();
    void favoritesChanged();
    void savedPlacesChanged();
    void unitsChanged();

private:
    template<typename T>
    void assign(T &field, const T &value, void (AppState::*changed)())
    {
        if (field == value)
            return;
        field = value;
        emit(this->*changed)();
    }

    int m_cityId = 1;
    QString m_cityName = QStringLiteral("Калининград (РФ)");
    QString m_cityRow = QStringLiteral("339");
    QString m_cityCol = QStringLiteral("241");
    bool m_hideAds = false;
    Forecast::WeatherModel m_weatherModel = Forecast::WeatherModel::Um4_60;
    bool m_prefsLoaded = false;
    bool m_packageInfoLoaded = false;
    PackageInfo m_packageInfo;
    QString m_imageUrlTemplate;
    QString m_forecastDate;
    QString m_cacheBuster;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    std::optional<Catalogue> m_cityCatalogue;
    std::optional<QJsonObject> m_remoteConfig;
    QList<int> m_favorites;
    QList<SavedPlace> m_savedPlaces;
    MeteogramUnits m_units;
    std::optional<QSizeF> m_sceenSize; // "sceen" (sic), as sceenSize()
};

// QML's AppState singleton is the process-wide instance. The registration goes through this
// foreign type: QML would otherwise construct its own AppState, since the class is
// default-constructible.
struct AppStateForeign
{
    Q_GADGET
    QML_FOREIGN(AppState)
    QML_NAMED_ELEMENT(AppState)
    QML_SINGLETON

public:
    static AppState *create(QQmlEngine *, QJSEngine *);
};
