// The city selection dialog's rows and the choice of a city.
#include "ui/cityselection.h"

#include "app/appstate.h"
#include "app/logging.h"
#include "app/savedplace.h"
#include "places/gazetteer.h"
#include "ui/myhomepagestate.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// A catalogue name as a gazetteer name would read: without its country mark ("Калининград (РФ)"
// -> "Калининград"), folded as the search folds.
std::string foldedCityName(const QString &name)
{
    static const QRegularExpression mark(QStringLiteral(R"(\s*\([^()]*\)\s*$)"));
    QString plain = name;
    plain.remove(mark);
    return foldForSearch(plain);
}

// Great-circle distance in km.
double distanceKm(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double earthKm = 6371.0;
    constexpr double toRadians = M_PI / 180.0;
    const double dLat = (lat2 - lat1) * toRadians;
    const double dLon = (lon2 - lon1) * toRadians;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(lat1 * toRadians) * std::cos(lat2 * toRadians) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * earthKm * std::asin(std::min(1.0, std::sqrt(a)));
}

// A saved place as a row: its grid cell, point and zone go to the trace line.
City placeRecord(const SavedPlace &place)
{
    City record;
    record.id = place.id;
    record.name = place.name;
    std::tie(record.row, record.col) = placeGridCell(place);
    record.lat = place.latitude;
    record.lon = place.longitude;
    record.tz = place.timeZone;
    return record;
}

// A number as the trace writes it: whole values without a fraction (54, -1), others in their
// shortest exact form (20.511).
QString numberText(double number)
{
    if (std::trunc(number) == number && std::abs(number) < 9.007199254740992e15)
        return QString::number(qint64(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QString cityRecordText(const City &city)
{
    QStringList pairs{QStringLiteral("id: ") + QString::number(city.id), QStringLiteral("name: ") + city.name,
                      QStringLiteral("row: ") + city.row, QStringLiteral("col: ") + city.col};
    if (!std::isnan(city.lat))
        pairs << QStringLiteral("lat: ") + numberText(city.lat);
    if (!std::isnan(city.lon))
        pairs << QStringLiteral("lon: ") + numberText(city.lon);
    if (!city.tz.isEmpty())
        pairs << QStringLiteral("tz: ") + city.tz;
    return QLatin1Char('{') + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
}

CitySelection::CitySelection(QObject *parent)
    : CitySelection(
        AppState::instance(),
        [](const std::function<void()> &change) { MyHomePageState::instance().requestRebuild(change); },
        [] { MyHomePageState::instance().savePreferences(); }, parent)
{
}

CitySelection::CitySelection(AppState &state, RebuildRequest rebuild, Action save, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state)
    , m_rebuild(std::move(rebuild))
    , m_save(std::move(save))
    , m_gazetteer(&Gazetteer::instance())
{
}

int CitySelection::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CitySelection::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const City &city = m_rows.at(index.row());
    switch (role) {
    case CityIdRole:
        return city.id;
    case NameRole:
        return city.name;
    case Qt::DisplayRole:
    case TextRole:
        return QLatin1Char(' ') + city.name;
    case FavoriteRole:
        return index.row() < m_favoriteCount;
    default:
        return {};
    }
}

QHash<int, QByteArray> CitySelection::roleNames() const
{
    return {
        {CityIdRole, "cityId"},
        {NameRole, "name"},
        {TextRole, "rowText"},
        {FavoriteRole, "favorite"},
    };
}

void CitySelection::prepare()
{
    const QList<City> cities = catalogueCities(m_state);
    // The favourites as Left/Right step through them: the catalogue's, then the saved places,
    // sorted together (the sort keeps that order among equal names).
    QList<City> favorites = filterCities(cities, m_state.favorites(), true);
    for (const SavedPlace &place : favoritePlaces(m_state))
        favorites.append(placeRecord(place));
    QList<City> others = filterCities(cities, m_state.favorites(), false);
    sortCities(favorites);
    sortCities(others);

    const int oldCount = count();
    beginResetModel();
    m_rows = favorites + others;
    m_favoriteCount = int(favorites.size());
    endResetModel();
    m_listedCities.clear();
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        const City &city = m_rows.at(row);
        if (!isPlaceId(city.id) && std::isfinite(city.lat) && std::isfinite(city.lon))
            m_listedCities.push_back({foldedCityName(city.name), city.lat, city.lon, int(row)});
    }
    if (count() != oldCount)
        emit countChanged();

    for (const City &city : std::as_const(favorites))
        plainPrint(QStringLiteral(" Favorite List<dynamic> [...] = ") + cityRecordText(city));
    for (const City &city : std::as_const(others))
        plainPrint(QStringLiteral(" Other List<dynamic> [...] = ") + cityRecordText(city));
}

void CitySelection::clear()
{
    m_listedCities.clear();
    if (!m_places.isEmpty() || m_matchRow >= 0) {
        m_places.clear();
        m_matchRow = -1;
        emit placesChanged();
    }
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    m_favoriteCount = 0;
    endResetModel();
    emit countChanged();
}

void CitySelection::choose(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const City city = m_rows.at(row);
    if (isPlaceId(city.id)) {
        if (const SavedPlace *saved = m_state.savedPlace(city.id)) {
            const SavedPlace place = *saved; // choosing it rewrites the saved places
            applyPlace(place);
        }
        return;
    }
    AppState &state = m_state;
    const Action save = m_save;
    const auto change = [&state, city, save] { applyCityRecord(state, city, save); };
    if (m_rebuild)
        m_rebuild(change);
    else
        change();
}

int CitySelection::rowForPrefix(const QString &text) const
{
    if (text.isEmpty())
        return -1;
    const QString prefix = text.toLower();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).name.toLower().startsWith(prefix))
            return int(i);
    }
    return -1;
}

bool CitySelection::isPlaceQuery(const QString &text) const
{
    const auto letters = std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    return letters >= 2 || parseCoordinates(text);
}

int CitySelection::rowOfPlace(const SavedPlace &place) const
{
    if (isPlaceId(place.id)) {
        for (int row = 0; row < m_favoriteCount; ++row) {
            if (m_rows.at(row).id == place.id)
                return row;
        }
    }
    if (place.id >= pointIdBase)
        return -1;
    const std::string name = foldForSearch(place.name);
    for (const ListedCity &city : m_listedCities) {
        if (city.foldedName == name
            && distanceKm(city.latitude, city.longitude, place.latitude, place.longitude) <= kSameCityKm)
            return city.row;
    }
    return -1;
}

void CitySelection::searchPlaces(const QString &text)
{
    constexpr int shown = 20;
    QList<SavedPlace> found;
    int matchRow = -1;
    if (m_gazetteer && isPlaceQuery(text)) {
        // Room for the matches left out below: a few at most, the cities the text also names.
        const QList<SavedPlace> matches = m_gazetteer->search(text, shown * 2);
        for (const SavedPlace &place : matches) {
            const int row = rowOfPlace(place);
            if (row >= 0) {
                // The first of them in the list, as a name's first letters find the first row.
                matchRow = matchRow < 0 ? row : std::min(matchRow, row);
            } else if (found.size() < shown) {
                found.append(place);
            }
        }
    }
    if (found == m_places && matchRow == m_matchRow)
        return;
    m_places = found;
    m_matchRow = matchRow;
    emit placesChanged();
}

void CitySelection::choosePlace(int index)
{
    if (index < 0 || index >= m_places.size())
        return;
    applyPlace(m_places.at(index));
}

void CitySelection::applyPlace(const SavedPlace &place)
{
    emit placeChosen(place);
    AppState &state = m_state;
    const Action save = m_save;
    const auto change = [&state, place = place, save] { ::choosePlace(state, place, save); };
    if (m_rebuild)
        m_rebuild(change);
    else
        change();
}

QVariantList CitySelection::placesForQml() const
{
    QVariantList out;
    out.reserve(m_places.size());
    for (const SavedPlace &place : m_places)
        out.append(QVariantMap{{QStringLiteral("name"), place.name}, {QStringLiteral("detail"), place.detail}});
    return out;
}
