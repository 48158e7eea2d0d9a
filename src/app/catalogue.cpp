#include "app/catalogue.h"

#include "app/appstate.h"
#include "app/jsonint.h"
#include "app/logging.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {

bool sameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// A coordinate: any finite JSON number; anything else reads as absent (NaN).
double coordinate(const QJsonValue &value)
{
    const double number = value.isDouble() ? value.toDouble() : std::numeric_limits<double>::quiet_NaN();
    return std::isfinite(number) ? number : std::numeric_limits<double>::quiet_NaN();
}

CatalogueEntry readEntry(const QJsonValue &value)
{
    CatalogueEntry entry;
    if (!value.isObject()) {
        entry.faults = CityFault::NotAnObject;
        return entry;
    }
    const QJsonObject record = value.toObject();
    City &city = entry.city;

    if (const auto id = jsonInt(record.value(QLatin1String("id"))))
        city.id = *id;
    else
        entry.faults |= CityFault::IdNotInteger;

    const auto text = [&record, &entry](QLatin1String key, QString &field, CityFault fault) {
        const QJsonValue value = record.value(key);
        if (value.isString())
            field = value.toString();
        else
            entry.faults |= fault;
    };
    text(QLatin1String("name"), city.name, CityFault::NameNotText);
    text(QLatin1String("row"), city.row, CityFault::RowNotText);
    text(QLatin1String("col"), city.col, CityFault::ColNotText);

    city.lat = coordinate(record.value(QLatin1String("lat")));
    city.lon = coordinate(record.value(QLatin1String("lon")));
    const QJsonValue tz = record.value(QLatin1String("tz"));
    if (tz.isString())
        city.tz = tz.toString();
    return entry;
}

} // namespace

bool operator==(const City &a, const City &b)
{
    return a.id == b.id && a.name == b.name && a.row == b.row && a.col == b.col && sameNumber(a.lat, b.lat)
        && sameNumber(a.lon, b.lon) && a.tz == b.tz;
}

bool operator==(const CatalogueEntry &a, const CatalogueEntry &b)
{
    return a.faults == b.faults && a.city == b.city;
}

Catalogue Catalogue::fromJson(const QJsonObject &document)
{
    Catalogue catalogue;
    const QJsonValue list = document.value(QLatin1String("cities"));
    if (!list.isArray())
        return catalogue;
    catalogue.m_hasCityList = true;
    const QJsonArray array = list.toArray();
    catalogue.m_entries.reserve(array.size());
    for (const QJsonValue &value : array) {
        CatalogueEntry entry = readEntry(value);
        if (entry.isCity())
            catalogue.m_cities.append(entry.city);
        catalogue.m_entries.append(std::move(entry));
    }
    return catalogue;
}

QList<City> Catalogue::citiesWithId(int id) const
{
    QList<City> out;
    for (const City &city : m_cities) {
        if (city.id == id)
            out.append(city);
    }
    return out;
}

CellIds Catalogue::idsAtCell(const QString &row, const QString &col) const
{
    CellIds found;
    if (!m_hasCityList) {
        found.fault = QStringLiteral("city catalogue has no \"cities\" list");
        return found;
    }
    for (const CatalogueEntry &entry : m_entries) {
        if (entry.faults.testFlag(CityFault::NotAnObject)) {
            found.fault = QStringLiteral("city catalogue holds a record that is not an object");
            return found;
        }
        // A record whose row or col is not a text has no cell to match, whatever else it holds.
        if (entry.faults.testAnyFlags(CityFault::RowNotText | CityFault::ColNotText) || entry.city.row != row
            || entry.city.col != col)
            continue;
        if (entry.faults.testFlag(CityFault::IdNotInteger)) {
            found.fault = QStringLiteral("city record with a matching cell has an id that is not an integer");
            return found;
        }
        // Only the cell and the id count here: a record lacking its name still gives its id.
        found.ids.append(entry.city.id);
    }
    return found;
}

QList<City> filterCities(const QList<City> &cities, const QList<int> &ids, bool keep)
{
    QList<City> out;
    for (const City &city : cities) {
        if (ids.contains(city.id) == keep)
            out.append(city);
    }
    return out;
}

int compareCityNames(const City &a, const City &b)
{
    const int result = QString::compare(a.name.toLower(), b.name.toLower(), Qt::CaseSensitive);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

void sortCities(QList<City> &cities)
{
    std::stable_sort(cities.begin(), cities.end(),
                     [](const City &a, const City &b) { return compareCityNames(a, b) < 0; });
}

QList<City> favoriteCities(const Catalogue &catalogue, const QList<int> &favorites)
{
    QList<City> list = filterCities(catalogue.cities(), favorites, true);
    sortCities(list);
    return list;
}

QString catalogueAssetPath()
{
    return QStringLiteral(":/qt/qml/Meteogram/assets/cities.json");
}

CatalogueText parseCatalogueText(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return {std::nullopt, QStringLiteral("city catalogue is not JSON: ") + error.errorString()};
    if (!doc.isObject())
        return {std::nullopt, QStringLiteral("city catalogue is not a JSON object")};
    return {Catalogue::fromJson(doc.object()), QString()};
}

void applyCatalogueText(AppState &state, const CatalogueText &parsed)
{
    if (!parsed.catalogue) {
        reportError(parsed.fault);
        return;
    }
    state.setCityCatalogue(*parsed.catalogue);
    if (state.prefsLoaded())
        deriveCityId(state);
}

void handleCatalogueText(AppState &state, const QByteArray &text)
{
    applyCatalogueText(state, parseCatalogueText(text));
}

void deriveCityId(AppState &state)
{
    if (state.cityId() != 0 || !state.hasCatalogue())
        return;
    debugPrintEx(QStringLiteral("-> WARNING: No ID preferences found..."));

    const CellIds found = state.cityCatalogue()->idsAtCell(state.cityRow(), state.cityCol());
    for (const int id : found.ids) {
        state.setCityId(id);
        debugPrintEx(QStringLiteral("-> New ID is ") + QString::number(id));
    }
    if (!found.fault.isEmpty())
        reportError(found.fault);
}

QList<City> catalogueCities(const AppState &state)
{
    return state.hasCatalogue() ? state.cityCatalogue()->cities() : QList<City>{};
}
