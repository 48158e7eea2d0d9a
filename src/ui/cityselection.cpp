// The city selection dialog's rows and the choice of a city.
#include "ui/cityselection.h"

#include "app/appstate.h"
#include "app/logging.h"
#include "ui/myhomepagestate.h"

#include <QJsonArray>

#include <cmath>

namespace {

const QStringList &recordKeyOrder()
{
    static const QStringList keys{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("row"),
                                  QStringLiteral("col")};
    return keys;
}

QString valueText(const QJsonValue &value);

QString objectText(const QJsonObject &object, const QStringList &leading)
{
    QStringList pairs;
    for (const QString &key : leading) {
        if (object.contains(key))
            pairs << key + QStringLiteral(": ") + valueText(object.value(key));
    }
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!leading.contains(it.key()))
            pairs << it.key() + QStringLiteral(": ") + valueText(it.value());
    }
    return QLatin1Char('{') + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (std::trunc(number) == number && std::abs(number) < 9.007199254740992e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array: {
        QStringList items;
        for (const QJsonValue &item : value.toArray())
            items << valueText(item);
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case QJsonValue::Object:
        return objectText(value.toObject(), {});
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

} // namespace

QString cityRecordText(const CityRecord &record)
{
    return objectText(record, recordKeyOrder());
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
    const CityRecord &record = m_rows.at(index.row());
    switch (role) {
    case CityIdRole:
        return record.value(QLatin1String("id")).toInt();
    case NameRole:
        return record.value(QLatin1String("name")).toString();
    case Qt::DisplayRole:
    case TextRole:
        return QLatin1Char(' ') + record.value(QLatin1String("name")).toString();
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
    const CityList cities = catalogueCities(m_state);
    CityList favorites = filterCities(cities, m_state.favorites(), true);
    CityList others = filterCities(cities, m_state.favorites(), false);
    sortCities(favorites);
    sortCities(others);

    const int oldCount = count();
    beginResetModel();
    m_rows = favorites + others;
    m_favoriteCount = int(favorites.size());
    endResetModel();
    if (count() != oldCount)
        emit countChanged();

    for (const CityRecord &record : std::as_const(favorites))
        plainPrint(QStringLiteral(" Favorite List<dynamic> [...] = ") + cityRecordText(record));
    for (const CityRecord &record : std::as_const(others))
        plainPrint(QStringLiteral(" Other List<dynamic> [...] = ") + cityRecordText(record));
}

void CitySelection::clear()
{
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
    const CityRecord record = m_rows.at(row);
    AppState &state = m_state;
    const Action save = m_save;
    const auto change = [&state, record, save] { applyCityRecord(state, record, save); };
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
        if (m_rows.at(i).value(QLatin1String("name")).toString().toLower().startsWith(prefix))
            return int(i);
    }
    return -1;
}
