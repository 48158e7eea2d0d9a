// The city catalogue ("assets/cities.json"): its typed records, parsed once when the text is
// handled; the rules that work on them (look-ups, the filter, the name order, the favourite
// list); and the handler that puts it into AppState.
#pragma once

#include <QByteArray>
#include <QFlags>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <limits>
#include <optional>

class AppState;

// One city of the catalogue. row and col name the forecast grid cell; they stay texts because
// they are compared and put into addresses as they stand, never computed with ("0339" is not
// "339").
struct City
{
    int id = 0;
    QString name;
    QString row;
    QString col;
    double lat = std::numeric_limits<double>::quiet_NaN(); // degrees north; NaN when the record has none
    double lon = std::numeric_limits<double>::quiet_NaN(); // degrees east; NaN when the record has none
    QString tz; // IANA time zone ("Europe/Minsk"); empty when the record has none
};

// Field by field; an absent lat or lon (NaN) equals another absent one.
bool operator==(const City &a, const City &b);
inline bool operator!=(const City &a, const City &b)
{
    return !(a == b);
}

// What keeps an entry of the "cities" list from being a city; several can hold at once.
enum class CityFault : unsigned {
    NotAnObject = 0x1,
    IdNotInteger = 0x2, // absent, not a number, fractional, or outside int's range
    NameNotText = 0x4,
    RowNotText = 0x8, // absent, or a number (339 is not the text "339")
    ColNotText = 0x10,
};
Q_DECLARE_FLAGS(CityFaults, CityFault)
Q_DECLARE_OPERATORS_FOR_FLAGS(CityFaults)

// One entry of the "cities" list as read. With no faults it is a city; otherwise city holds the
// fields that could be read and the others keep City's defaults (the id-0 derivation looks at
// such entries too).
struct CatalogueEntry
{
    City city;
    CityFaults faults;

    bool isCity() const { return !faults; }
};

bool operator==(const CatalogueEntry &a, const CatalogueEntry &b);
inline bool operator!=(const CatalogueEntry &a, const CatalogueEntry &b)
{
    return !(a == b);
}

// What the id-0 derivation finds at a cell (Catalogue::idsAtCell).
struct CellIds
{
    QList<int> ids; // the ids of the records at the cell, in document order
    QString fault; // empty, or why the walk stopped early (the ids found before it stay)
};

// A parsed catalogue. Copies are cheap: the lists are shared.
class Catalogue
{
public:
    // A catalogue without a "cities" list.
    Catalogue() = default;

    // Reads a decoded catalogue document: {"cities":[{"id":1,"name":"…","row":"339","col":"241",
    // "lat":54.7065,"lon":20.511,"tz":"Europe/Kaliningrad"}, …]}. id must be a JSON number with
    // an integral value in int's range; name, row and col must be texts. lat and lon count when
    // they are numbers and tz when it is a text; otherwise they are absent, as in older
    // catalogues. Other keys are ignored.
    static Catalogue fromJson(const QJsonObject &document);

    // False when the document had no "cities" list (absent, or not a list).
    bool hasCityList() const { return m_hasCityList; }
    // Every entry of the list in document order, cities or not.
    const QList<CatalogueEntry> &entries() const { return m_entries; }
    // The entries that are cities, in document order.
    const QList<City> &cities() const { return m_cities; }

    // The cities with the id, in document order (an id may repeat).
    QList<City> citiesWithId(int id) const;

    // The id-0 derivation's walk over the entries in document order: the ids of the records whose
    // "row" and "col" texts equal row and col. It stops at the first entry that is not an object,
    // or at a record at the cell whose id is not an integer, with the reason in fault; entries
    // whose row or col is not a text never match. Without a "cities" list: no ids, and a fault.
    CellIds idsAtCell(const QString &row, const QString &col) const;

    friend bool operator==(const Catalogue &a, const Catalogue &b)
    {
        return a.m_hasCityList == b.m_hasCityList && a.m_entries == b.m_entries;
    }
    friend bool operator!=(const Catalogue &a, const Catalogue &b) { return !(a == b); }

private:
    bool m_hasCityList = false;
    QList<CatalogueEntry> m_entries;
    QList<City> m_cities;
};

// The cities whose id's membership in ids equals keep, in the input's order.
QList<City> filterCities(const QList<City> &cities, const QList<int> &ids, bool keep);

// Name order: both names lower-cased (Unicode, locale-independent), then compared as UTF-16
// code units. No collation on purpose: ё (U+0451) sorts after я (U+044F), and digits and
// Latin letters come before Cyrillic. Negative, zero or positive.
int compareCityNames(const City &a, const City &b);

// Sorts ascending by compareCityNames; cities with equal names keep their relative order.
void sortCities(QList<City> &cities);

// The favourite list: the catalogue's cities whose id is in favorites, in name order.
QList<City> favoriteCities(const Catalogue &catalogue, const QList<int> &favorites);

// Path of the catalogue inside the module's resources.
QString catalogueAssetPath();

// The catalogue's text parsed: the catalogue, or the console report saying why there is none
// (text that is not a JSON object). Touches no state, so any thread may parse.
struct CatalogueText
{
    std::optional<Catalogue> catalogue;
    QString fault;
};
CatalogueText parseCatalogueText(const QByteArray &text);

// Stores a parsed catalogue in cityCatalogue, then, when the preferences are already in, runs
// deriveCityId; a text that held none is reported on the console and leaves the state unchanged.
void applyCatalogueText(AppState &state, const CatalogueText &parsed);

// The catalogue handler: parses the text and applies it (the two steps above).
void handleCatalogueText(AppState &state, const QByteArray &text);

// A stored id of 0: derives cityId from the catalogue's records whose "row" and "col" texts equal
// cityRow and cityCol (every match logged, the last one wins; see Catalogue::idsAtCell for where
// it stops with a console report). Does nothing when cityId is not 0.
// It must see the stored id, so it runs once both the catalogue and the preferences are in,
// whichever comes last (the handler above, or start-up when the preferences arrive).
void deriveCityId(AppState &state);

// The cities of the loaded catalogue in document order; empty when none is loaded.
QList<City> catalogueCities(const AppState &state);
