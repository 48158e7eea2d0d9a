// ForecastController: the newest load, one status, the cache at start and on a change of city.
#include "forecast/forecastcontroller.h"

#include "app/appstate.h"
#include "app/logging.h"
#include "app/place.h"
#include "app/preferences.h"
#include "app/settings.h"
#include "app/weathermodel.h"
#include "forecast/runstamp.h"

#include <QJSEngine>
#include <QTimer>

ForecastController::ForecastController(AppState &state, std::unique_ptr<ForecastSource> source,
                                       std::optional<QString> cacheDirectory, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_source(std::move(source))
{
    if (cacheDirectory)
        m_cache.emplace(*cacheDirectory);
    // A load held back for the configuration waits for it, not for the next load.
    connect(&m_state, &AppState::remoteConfigChanged, this, [this] {
        ForecastLoad *waiting = m_waitingForConfig;
        if (waiting && waiting == m_load && !waiting->superseded() && m_loadCity)
            show(waiting, *m_loadCity);
    });
    connect(&m_state, &AppState::weatherModelChanged, this, &ForecastController::titlePrefixChanged);
    connect(&m_state, &AppState::cityIdChanged, this, &ForecastController::titlePrefixChanged);
    m_ageTimer.setInterval(60 * 1000);
    connect(&m_ageTimer, &QTimer::timeout, this, &ForecastController::ageChanged);
}

ForecastController::ForecastController(AppState &state, Forecast::Source source, std::optional<QString> cacheDirectory,
                                       QObject *parent)
    : ForecastController(state, makeForecastSource(source, state), std::move(cacheDirectory), parent)
{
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
    return CityKey{m_state.cityId(), m_state.cityRow(), m_state.cityCol(), m_source->cacheVariant()};
}

QString ForecastController::titlePrefix() const
{
    return WeatherModels::titlePrefix(source() == Forecast::Source::Model ? m_state.weatherModel()
                                                                          : Forecast::WeatherModel::Um4_60,
                                      !m_state.cityIsPlace());
}

void ForecastController::chooseWeatherModel(Forecast::WeatherModel model)
{
    m_state.setWeatherModel(model);
    Preferences::instance().modelChosen();
}

ForecastLoad *ForecastController::waitingLoad()
{
    const QDateTime until = m_notBefore;
    debugPrintEx(QStringLiteral("-> No request before %1: the service asked to wait").arg(until.toString(Qt::ISODate)));
    auto *load = new ForecastLoad(this);
    QTimer::singleShot(0, load, [load, until] {
        Failure why{QStringLiteral("The service asked to wait"), FailureKind::Status, 0, until};
        load->fail(why);
    });
    return load;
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
    if (cityChanged)
        m_source->forgetCity();
    // The city's cached answer shows at once when nothing of it is on screen, and the load may
    // find that the service has nothing newer.
    std::optional<ForecastCache::Entry> entry;
    if (otherCity)
        entry = cachedEntry(city);
    if (entry)
        m_held = HeldAnswer{city, entry->run, entry->payload};
    else if (m_held && m_held->city != city)
        m_held.reset();
    m_source->holdAnswer(m_held ? m_held->run : QString(), m_held ? m_held->payload : QByteArray());
    const bool wait = m_notBefore.isValid() && QDateTime::currentDateTimeUtc() < m_notBefore;
    ForecastLoad *load = wait ? waitingLoad() : m_source->startLoad(this);
    m_load = load;
    m_loadRunning = true;
    connect(load, &ForecastLoad::finished, this, [this, load, city] {
        if (load == m_load && !load->superseded())
            finished(load, city);
    });

    // At start and on a change of city, the city's cached forecast shows at once; the city's
    // forecast on screen, cached or fresh, stays while the next one loads (a failure of the last
    // load stays as its badge until this one ends). Otherwise a new load waits, but a failed one
    // keeps its error mark until this one ends, unless it was another city's.
    if (entry && showCached(city, *entry))
        return;
    if (otherCity)
        m_shownCity.reset();
    const bool keepShown = fromCache() || m_source->keepsShownOnReload();
    if ((m_status == Shown && (otherCity || !keepShown)) || (m_status == Failed && cityChanged)) {
        m_status = Waiting;
        forgetCachedBadge();
        emit changed();
    } else if (m_status == Shown) {
        emit changed(); // reloading
    }
}

void ForecastController::finished(ForecastLoad *load, const CityKey &city)
{
    ++m_finishedLoads;
    m_loadRunning = false;
    if (load->loadedAtMillis() != 0)
        m_lastLoadMillis = load->loadedAtMillis();
    if (load->status() == ForecastLoad::Failed && load->failure().retryAfter.isValid())
        m_notBefore = load->failure().retryAfter;
    if (load->status() == ForecastLoad::Failed)
        showFailure(load->failure(), city);
    else
        show(load, city);
}

void ForecastController::showFailure(const Failure &failure, const CityKey &city)
{
    m_failureText = failureMessage(failure);
    if (m_status == Shown && m_shownCity == city && (fromCache() || m_source->keepsShownOnReload())) {
        // The city's forecast stays; the failure becomes a badge on it, and its age counts.
        m_loadFailed = true;
        m_ageTimer.start();
        emit ageChanged();
    } else {
        m_status = Failed;
    }
    emit changed();
}

void ForecastController::show(ForecastLoad *load, const CityKey &city)
{
    if (m_source->waitsForConfiguration()) {
        // Held back until the configuration comes (a cached forecast stays meanwhile).
        m_waitingForConfig = load;
        if (m_status != Shown || m_shownCity != city) {
            m_status = Waiting;
            emit changed();
        }
        return;
    }
    m_waitingForConfig = nullptr;
    present(m_source->shown(*load), QDateTime());
    m_shownCity = city;
    // A confirmed answer is kept anew too: the cache then dates it from this check.
    if (load->isFresh() || load->isConfirmed())
        keep(city, *load);
}

void ForecastController::forgetCachedBadge()
{
    m_cachedFetch = QDateTime();
    m_freshAt = QDateTime();
    m_loadFailed = false;
    m_failureText.clear();
    m_ageTimer.stop();
}

void ForecastController::present(const ShownForecast &shown, const QDateTime &cachedFetch)
{
    forgetCachedBadge();
    m_shown = shown;
    m_cachedFetch = cachedFetch;
    if (!fromCache())
        m_freshAt = QDateTime::currentDateTimeUtc();
    if (fromCache())
        m_ageTimer.start();
    m_status = Shown;
    emit changed();
    emit ageChanged();
}

std::optional<ForecastCache::Entry> ForecastController::cachedEntry(const CityKey &city) const
{
    if (!m_cache || city.id <= 0)
        return std::nullopt;
    return m_cache->load(city.id, city.row, city.col, m_source->kind(), city.variant);
}

bool ForecastController::showCached(const CityKey &city, const ForecastCache::Entry &cached)
{
    const ForecastCache::Entry *entry = &cached;
    // The run stamp is a UTC time (the cache gives only entries whose stamp is a date and hour).
    const std::optional<QDateTime> run = runStampTime(entry->run);
    if (!run)
        return false;
    const Expected<ShownForecast> shown = m_source->readCached(entry->payload, *run);
    if (!shown) {
        // Unreadable now means unreadable at every start: the entry goes.
        m_cache->discard(city.id, m_source->kind(), shown.error(), city.variant);
        m_held.reset();
        return false;
    }
    debugPrintEx(QStringLiteral("-> ") + cachedForecastLogText(entry->run, entry->fetched));
    m_shownCity = city;
    present(*shown, entry->fetched);
    const int id = city.id;
    QTimer::singleShot(0, this, [this, id] { m_cache->markShown(id); });
    return true;
}

void ForecastController::keep(const CityKey &city, const ForecastLoad &load)
{
    if (!m_cache || city.id <= 0)
        return;
    std::optional<CacheDraft> draft = m_source->cacheDraft(load);
    // An entry is dated by its run: an answer whose run stamp is no date and hour is shown, not kept.
    if (!draft || !runStampTime(draft->run))
        return;
    ForecastCache::Entry entry;
    entry.cityId = city.id;
    entry.row = city.row;
    entry.col = city.col;
    entry.source = m_source->kind();
    entry.variant = city.variant;
    entry.fetched = QDateTime::currentDateTimeUtc();
    entry.run = draft->run;
    // Made and written once the forecast is on screen: the payload may cost milliseconds (the
    // picture's PNG), the write waits for the disk.
    QTimer::singleShot(0, this, [this, city, entry, payload = std::move(draft->payload)]() mutable {
        entry.payload = payload();
        m_held = HeldAnswer{city, entry.run, entry.payload};
        if (m_cache->store(entry))
            m_cache->markShown(entry.cityId);
    });
}

QString ForecastController::ageText() const
{
    // The place's clock dates it (the computer may be set to any zone); a place without a known
    // one falls back to the computer's, as the place itself does.
    const std::optional<Place> place = cityPlace(m_state);
    const QTimeZone zone = place ? place->timeZone : QTimeZone::systemTimeZone();
    if (fromCache())
        return cachedForecastAgeText(m_cachedFetch, QDateTime::currentDateTimeUtc(), zone);
    if (m_loadFailed && m_freshAt.isValid())
        return cachedForecastAgeText(m_freshAt, QDateTime::currentDateTimeUtc(), zone);
    return QString();
}

bool ForecastController::stale() const
{
    return fromCache() && m_shown.lastStep.isValid() && m_shown.lastStep < QDateTime::currentDateTimeUtc();
}

QString ForecastController::failureMessage(const Failure &failure)
{
    if (failure.retryAfter.isValid())
        return QStringLiteral("Сервис прогноза просит подождать до %1")
            .arg(failure.retryAfter.toLocalTime().toString(QStringLiteral("HH:mm")));
    switch (failure.kind) {
    case FailureKind::Network:
        return QStringLiteral("Нет связи с сервисом прогноза");
    case FailureKind::Timeout:
        return QStringLiteral("Сервис не успел ответить");
    case FailureKind::Status:
        return QStringLiteral("Сервис прогноза ответил ошибкой %1").arg(failure.status);
    case FailureKind::NotOffered:
        return failure.text;
    case FailureKind::BadAnswer:
        break;
    }
    return QStringLiteral("Сервис прогноза прислал непонятный ответ");
}
