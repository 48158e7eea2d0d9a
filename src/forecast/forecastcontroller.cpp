#include "forecast/forecastcontroller.h"

#include "app/appstate.h"
#include "app/catalogue.h"
#include "app/logging.h"
#include "app/rotatedgrid.h"
#include "forecast/forecastimageprovider.h"

#include <QJSEngine>
#include <QTimeZone>
#include <QTimer>

#include <cmath>

namespace {

// Where the current city is: the catalogue's record of cityId, or else (a stored selection that
// the catalogue no longer holds) the centre of the grid cell cityRow/cityCol.
std::optional<MeteogramPlace> cityPlace(const AppState &state)
{
    MeteogramPlace place;
    place.name = state.cityName();
    place.timeZone = QTimeZone::systemTimeZone();
    if (state.hasCatalogue()) {
        for (const City &city : state.cityCatalogue()->citiesWithId(state.cityId())) {
            if (!std::isfinite(city.lat) || !std::isfinite(city.lon))
                continue;
            place.latitude = city.lat;
            place.longitude = city.lon;
            const QTimeZone zone(city.tz.toLatin1());
            if (zone.isValid())
                place.timeZone = zone;
            return place;
        }
    }
    bool rowOk = false, colOk = false;
    const int row = state.cityRow().toInt(&rowOk);
    const int col = state.cityCol().toInt(&colOk);
    if (!rowOk || !colOk)
        return std::nullopt;
    const RotatedGrid::GeoPoint centre = RotatedGrid::cellCentre({row, col});
    if (!std::isfinite(centre.lat) || !std::isfinite(centre.lon))
        return std::nullopt;
    place.latitude = centre.lat;
    place.longitude = centre.lon;
    return place;
}

} // namespace

ForecastController::ForecastController(AppState &state, Settings::Source source, std::optional<QString> cacheDirectory,
                                       QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_source(source == Settings::Source::Picture ? Picture : Model)
{
    if (cacheDirectory)
        m_cache.emplace(*cacheDirectory);
    // A picture that came before the configuration waits for it, not for the next load.
    connect(&m_state, &AppState::remoteConfigChanged, this, [this] {
        ForecastLoad *waiting = m_waitingForConfig;
        if (waiting && waiting == m_load && !waiting->superseded() && m_loadCity)
            show(waiting, *m_loadCity);
    });
    m_ageTimer.setInterval(60 * 1000);
    connect(&m_ageTimer, &QTimer::timeout, this, &ForecastController::ageChanged);
}

ForecastController &ForecastController::instance()
{
    static ForecastController *controller =
        new ForecastController(AppState::instance(), appSettings().source, ForecastCache::defaultDirectory());
    return *controller;
}

ForecastController *ForecastController::create(QQmlEngine *, QJSEngine *)
{
    ForecastController *controller = &instance();
    QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    return controller;
}

ForecastController::CityKey ForecastController::currentCity() const
{
    return CityKey{m_state.cityId(), m_state.cityRow(), m_state.cityCol()};
}

void ForecastController::load()
{
    if (m_load) {
        ForecastLoad *previous = m_load;
        previous->supersede();
        previous->deleteLater();
    }
    const CityKey city = currentCity();
    // Nothing of this city is on screen: its cached forecast can show at once.
    const bool otherCity = !m_shownCity || *m_shownCity != city;
    // The previous load was of another city: nothing of that one may show over this one.
    const bool cityChanged = m_loadCity && *m_loadCity != city;
    m_loadCity = city;
    m_waitingForConfig = nullptr;
    ForecastLoad *load = nullptr;
    if (m_source == Picture) {
        // The picture held for failed pages is the previous city's: never shown for this one.
        if (cityChanged)
            m_forecastPicture.clear();
        load = getPage(m_state, m_forecastPicture, this);
    } else if (const auto place = cityPlace(m_state)) {
        load = getModelForecast(m_state, ModelPoint{place->latitude, place->longitude}, this);
    } else {
        debugPrintEx(QStringLiteral("<!> No point for the city: row \"%1\", col \"%2\"")
                         .arg(m_state.cityRow(), m_state.cityCol()));
        load = new ForecastLoad(this);
        QTimer::singleShot(0, load, [load] { load->fail(Failure{QStringLiteral("No point for the city")}); });
    }
    m_load = load;
    connect(load, &ForecastLoad::finished, this, [this, load, city] {
        if (load == m_load && !load->superseded())
            finished(load, city);
    });

    // At start and on a change of city, the city's cached forecast shows at once; a cached
    // forecast stays while the fresh one loads. Otherwise a new load waits, but a failed one keeps
    // its error mark until this one ends, unless it was another city's.
    if (otherCity && showCached(city))
        return;
    if (otherCity)
        m_shownCity.reset();
    if ((m_status == Shown && (otherCity || !fromCache())) || (m_status == Failed && cityChanged)) {
        m_status = Waiting;
        m_cachedFetch = QDateTime();
        m_loadFailed = false;
        m_failureText.clear();
        m_ageTimer.stop();
        emit changed();
    }
}

void ForecastController::finished(ForecastLoad *load, const CityKey &city)
{
    ++m_finishedLoads;
    if (load->loadedAtMillis() != 0)
        m_lastLoadMillis = load->loadedAtMillis();
    if (load->status() == ForecastLoad::Failed) {
        showFailure(load->failure(), city);
        return;
    }
    // A map page whose run stamp is no date and hour was not understood; its picture is not shown
    // and not kept for later failed pages.
    if (m_source == Picture && load->isFresh() && !runStampTime(m_state.forecastDate())) {
        debugPrintEx(
            QStringLiteral("<!> The map page's run stamp is not a date and hour: \"%1\"").arg(m_state.forecastDate()));
        m_forecastPicture.clear();
        showFailure(Failure{QStringLiteral("The run stamp is not a date and hour"), FailureKind::BadAnswer, 0}, city);
        return;
    }
    show(load, city);
}

void ForecastController::showFailure(const Failure &failure, const CityKey &city)
{
    m_failureText = failureMessage(failure);
    if (fromCache() && m_shownCity == city) {
        // The cached forecast stays; the failure becomes a badge on it.
        m_loadFailed = true;
    } else {
        m_status = Failed;
    }
    emit changed();
}

void ForecastController::show(ForecastLoad *load, const CityKey &city)
{
    if (m_source == Picture && !m_state.hasRemoteConfig()) {
        // A picture that came before the configuration waits for it (a cached one stays meanwhile).
        m_waitingForConfig = load;
        if (!fromCache()) {
            m_status = Waiting;
            emit changed();
        }
        return;
    }
    m_waitingForConfig = nullptr;
    showResult(load);
    m_shownCity = city;
    if (load->isFresh())
        keep(city, load);
}

void ForecastController::showResult(ForecastLoad *load)
{
    m_cachedFetch = QDateTime();
    m_loadFailed = false;
    m_failureText.clear();
    m_ageTimer.stop();
    if (m_source == Model) {
        m_chart = MeteogramChart(*load->model(), cityPlace(m_state).value_or(MeteogramPlace{}));
    } else {
        setPicture(load->picture(), m_state.hideAds(), QSize(m_state.imageWidth(), m_state.imageHeight()));
        debugPrintEx(QStringLiteral("-> verticalAmendment = ") + logNumber(m_verticalAmendment));
        debugPrintEx(QStringLiteral("-> Mask: ") + m_maskAsset);
    }
    m_status = Shown;
    emit changed();
}

void ForecastController::setPicture(const QImage &shown, bool hideAds, QSize uncropped)
{
    m_verticalAmendment = verticalAmendmentFor(hideAds, uncropped.height());
    m_maskAsset = maskAssetFor(uncropped.width());
    m_picture = ForecastImageProvider::publish(shown);
    m_pictureSize = shown.size();
}

bool ForecastController::showCached(const CityKey &city)
{
    if (!m_cache || city.id <= 0)
        return false;
    const auto source = m_source == Model ? ForecastCache::Model : ForecastCache::Picture;
    const std::optional<ForecastCache::Entry> entry = m_cache->load(city.id, city.row, city.col, source);
    if (!entry)
        return false;
    // The run stamp is a UTC time (the cache gives only entries whose stamp is a date and hour).
    const std::optional<QDateTime> runTime = runStampTime(entry->run);
    if (!runTime)
        return false;
    const QDateTime run = *runTime;
    QDateTime lastStep;
    if (m_source == Model) {
        const Expected<ModelForecast> forecast = readSeriesAnswer(entry->payload, run.toSecsSinceEpoch());
        if (!forecast) {
            // Unreadable now means unreadable at every start: the entry goes.
            m_cache->discard(city.id, source,
                             QStringLiteral("the cached forecast cannot be read: ") + forecast.error());
            return false;
        }
        m_chart = MeteogramChart(*forecast, cityPlace(m_state).value_or(MeteogramPlace{}));
        lastStep = forecast->lastStep();
    } else {
        const std::optional<QImage> decoded = ImageEx::decodePicture(entry->payload);
        if (!decoded) {
            m_cache->discard(city.id, source, QStringLiteral("the cached picture cannot be decoded"));
            return false;
        }
        // Shown as the picture source shows a fresh one, without touching what the loads record.
        const bool hideAds = m_state.hideAds();
        setPicture(hideAds ? ImageEx::cropStrip(*decoded) : *decoded, hideAds, decoded->size());
        // The service's meteogram covers the 48 hours after its run.
        lastStep = run.addSecs(48 * 3600);
    }
    debugPrintEx(QStringLiteral("-> ") + cachedForecastLogText(entry->run, entry->fetched));
    m_cachedFetch = entry->fetched;
    m_cachedLastStep = lastStep;
    m_shownCity = city;
    m_loadFailed = false;
    m_failureText.clear();
    m_status = Shown;
    m_ageTimer.start();
    const int id = city.id;
    QTimer::singleShot(0, this, [this, id] { m_cache->markShown(id); });
    emit changed();
    emit ageChanged();
    return true;
}

void ForecastController::keep(const CityKey &city, ForecastLoad *load)
{
    if (!m_cache || city.id <= 0)
        return;
    ForecastCache::Entry entry;
    entry.cityId = city.id;
    entry.row = city.row;
    entry.col = city.col;
    entry.fetched = QDateTime::currentDateTimeUtc();
    QImage picture; // encoded for the cache later, off the way to the screen
    if (m_source == Model) {
        entry.source = ForecastCache::Model;
        entry.payload = load->answer();
        entry.run = runStamp(load->model()->run);
    } else {
        if (!m_forecastPicture.uncroppedImage())
            return;
        picture = *m_forecastPicture.uncroppedImage();
        entry.source = ForecastCache::Picture;
        entry.run = m_state.forecastDate();
    }
    // Encoded and written once the forecast is on screen: the PNG costs milliseconds, the write
    // waits for the disk.
    QTimer::singleShot(0, this, [this, entry, picture]() mutable {
        if (!picture.isNull())
            entry.payload = ImageEx::encodePng(picture);
        if (m_cache->store(entry))
            m_cache->markShown(entry.cityId);
    });
}

QString ForecastController::ageText() const
{
    return fromCache() ? cachedForecastAgeText(m_cachedFetch, QDateTime::currentDateTimeUtc()) : QString();
}

bool ForecastController::stale() const
{
    return fromCache() && m_cachedLastStep.isValid() && m_cachedLastStep < QDateTime::currentDateTimeUtc();
}

QString ForecastController::failureMessage(const Failure &failure)
{
    switch (failure.kind) {
    case FailureKind::Network:
        return QStringLiteral("Нет связи с сервисом прогноза");
    case FailureKind::Timeout:
        return QStringLiteral("Сервис не успел ответить");
    case FailureKind::Status:
        return QStringLiteral("Сервис прогноза ответил ошибкой %1").arg(failure.status);
    case FailureKind::BadAnswer:
        break;
    }
    return QStringLiteral("Сервис прогноза прислал непонятный ответ");
}

double ForecastController::verticalAmendmentFor(bool hideAds, int imageHeight)
{
    return hideAds ? 0.0 : imageHeight / 120.0;
}

QString ForecastController::maskAssetFor(int imageWidth)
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
