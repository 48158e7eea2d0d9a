#include "app/appstate.h"

#include "app/settings.h"

#include <QJSEngine>

#include <algorithm>

AppState::AppState(QObject *parent)
    : QObject(parent)
    , m_imageUrlTemplate(defaultImageUrlTemplate(appSettings().serviceBaseUrl))
{
}

AppState &AppState::instance()
{
    static AppState *state = new AppState;
    return *state;
}

AppState *AppStateForeign::create(QQmlEngine *, QJSEngine *)
{
    AppState *state = &AppState::instance();
    QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    return state;
}

QString AppState::defaultImageUrlTemplate(const QString &serviceBaseUrl)
{
    return serviceBaseUrl
        + QStringLiteral("/um/metco/mgram_pict.php?ntype=%ntype%&fdate=%fdate%&row=%row%&col=%col%"
                         "&lang=%lang%&dummy=%dummy%");
}

void AppState::setCityId(int v)
{
    assign(m_cityId, v, &AppState::cityIdChanged);
}
void AppState::setCityName(const QString &v)
{
    assign(m_cityName, v, &AppState::cityNameChanged);
}
void AppState::setCityRow(const QString &v)
{
    assign(m_cityRow, v, &AppState::cityRowChanged);
}
void AppState::setCityCol(const QString &v)
{
    assign(m_cityCol, v, &AppState::cityColChanged);
}
void AppState::setHideAds(bool v)
{
    assign(m_hideAds, v, &AppState::hideAdsChanged);
}
void AppState::setPrefsLoaded(bool v)
{
    assign(m_prefsLoaded, v, &AppState::prefsLoadedChanged);
}
void AppState::setPackageInfoLoaded(bool v)
{
    assign(m_packageInfoLoaded, v, &AppState::packageInfoLoadedChanged);
}
void AppState::setImageUrlTemplate(const QString &v)
{
    assign(m_imageUrlTemplate, v, &AppState::imageUrlTemplateChanged);
}
void AppState::setForecastDate(const QString &v)
{
    assign(m_forecastDate, v, &AppState::forecastDateChanged);
}
void AppState::setCacheBuster(const QString &v)
{
    assign(m_cacheBuster, v, &AppState::cacheBusterChanged);
}
void AppState::setImageWidth(int v)
{
    assign(m_imageWidth, v, &AppState::imageWidthChanged);
}
void AppState::setImageHeight(int v)
{
    assign(m_imageHeight, v, &AppState::imageHeightChanged);
}
void AppState::setFavorites(const QList<int> &v)
{
    assign(m_favorites, v, &AppState::favoritesChanged);
}
void AppState::setSavedPlaces(const QList<SavedPlace> &v)
{
    assign(m_savedPlaces, v, &AppState::savedPlacesChanged);
}

const SavedPlace *AppState::savedPlace(int id) const
{
    for (const SavedPlace &place : m_savedPlaces) {
        if (place.id == id)
            return &place;
    }
    return nullptr;
}

void AppState::rememberPlace(const SavedPlace &place)
{
    QList<SavedPlace> places = m_savedPlaces;
    const auto same = std::find_if(places.begin(), places.end(), [&](const SavedPlace &p) { return p.id == place.id; });
    if (same != places.end())
        *same = place;
    else
        places.append(place);
    setSavedPlaces(places);
}

void AppState::setPressureUnit(const QString &name)
{
    if (const std::optional<PressureUnit> unit = MeteogramUnits::pressureFromName(name))
        setUnits({*unit, m_units.wind});
}

void AppState::setWindUnit(const QString &name)
{
    if (const std::optional<WindUnit> unit = MeteogramUnits::windFromName(name))
        setUnits({m_units.pressure, *unit});
}

void AppState::setPackageInfo(const PackageInfo &v)
{
    m_packageInfo = v;
    emit packageInfoChanged();
}

void AppState::setCityCatalogue(const Catalogue &v)
{
    m_cityCatalogue = v;
    emit cityCatalogueChanged();
}

void AppState::setRemoteConfig(const QJsonObject &v)
{
    m_remoteConfig = v;
    emit remoteConfigChanged();
}
