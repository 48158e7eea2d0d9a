// The city selection dialog's rows and the choice of a city.
#include "ui/cityselection.h"

#include "app/appstate.h"
#include "app/logging.h"
#include "app/savedplace.h"
#include "places/gazetteer.h"
#include "ui/myhomepagestate.h"

#include <algorithm>
#include <cmath>

namespace {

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
    QList<City> favorites = filterCities(cities, m_state.favorites(), true);
    QList<City> others = filterCities(cities, m_state.favorites(), false);
    sortCities(favorites);
    sortCities(others);

    const int oldCount = count();
    beginResetModel();
    m_rows = favorites + others;
    m_favoriteCount = int(favorites.size());
    endResetModel();
    if (count() != oldCount)
        emit countChanged();

    for (const City &city : std::as_const(favorites))
        plainPrint(QStringLiteral(" Favorite List<dynamic> [...] = ") + cityRecordText(city));
    for (const City &city : std::as_const(others))
        plainPrint(QStringLiteral(" Other List<dynamic> [...] = ") + cityRecordText(city));
}

void CitySelection::clear()
{
    if (!m_places.isEmpty()) {
        m_places.clear();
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

void CitySelection::searchPlaces(const QString &text)
{
    QList<SavedPlace> found;
    const auto letters = std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    if (m_gazetteer && (letters >= 2 || parseCoordinates(text)))
        found = m_gazetteer->search(text, 20);
    if (found == m_places)
        return;
    m_places = found;
    emit placesChanged();
}

void CitySelection::choosePlace(int index)
{
    if (index < 0 || index >= m_places.size())
        return;
    const SavedPlace place = m_places.at(index);
    emit placeChosen(place);
    AppState &state = m_state;
    const Action save = m_save;
    const auto change = [&state, place, save] { ::choosePlace(state, place, save); };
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
