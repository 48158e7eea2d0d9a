// CitySelection: the rows of the city selection dialog and the choice of a city.
#pragma once

#include "app/savedplace.h"
#include "ui/favorites.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <string>
#include <vector>

class AppState;
class Gazetteer;

// The city's text form for the trace: {id: 1, name: Калининград (РФ), row: 339, col: 241,
// lat: 54.7065, lon: 20.511, tz: Europe/Kaliningrad}: the fields in the catalogue's key order,
// lat, lon and tz only when the record had them; texts go without quotation marks, whole
// numbers without a fraction, others in their shortest form.
QString cityRecordText(const City &city);

// The list behind CitySelectionDialog. prepare() builds it at each opening from the
// catalogue, favorites and saved places of that moment (the favourites, catalogue cities and
// saved places together in the name order the favourites are stepped through, then the other
// cities in name order) and writes one trace line per row; it does not follow later changes.
// choose(row) applies that row's city, or makes that row's place the current place, inside a
// rebuild request of the home screen. Below the cities, "Другие места": the gazetteer's places
// (or the typed point) for the text typed so far, from two letters on, less those already listed
// above; choosePlace(index) makes one the current place. Without a catalogue (or without its
// "cities" list) only the favourite places have rows; entries of the list that are not cities
// have none.
class CitySelection : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The places found for the last searchPlaces(): [{name, detail}], at most 20.
    Q_PROPERTY(QVariantList places READ placesForQml NOTIFY placesChanged)
    // The first row above that a match of the last search is (a catalogue city or a favourite
    // place left out of the places for being listed already), or -1: where the focus goes when no
    // row's name starts with the typed text, as for "Gdansk" typed in Latin letters.
    Q_PROPERTY(int matchRow READ matchRow NOTIFY placesChanged)

public:
    enum Role {
        CityIdRole = Qt::UserRole + 1,
        NameRole, // the city's name
        TextRole, // what the row shows: " " + name
        FavoriteRole, // true for the favourite rows (red), false for the others (blue)
    };
    Q_ENUM(Role)

    using RebuildRequest = std::function<void(const std::function<void()> &change)>;

    // Works on AppState::instance() with the home screen's rebuild request and save.
    explicit CitySelection(QObject *parent = nullptr);
    // Works on the given state with the given actions (tests).
    CitySelection(AppState &state, RebuildRequest rebuild, Action save, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<City> &records() const { return m_rows; }

    // Builds the rows for this opening and writes their trace lines.
    Q_INVOKABLE void prepare();
    // Drops the rows (the dialog holds nothing after closing).
    Q_INVOKABLE void clear();
    // Makes the row's city (or saved place, as choosePlace does) the current one, inside a
    // rebuild request, and saves.
    Q_INVOKABLE void choose(int row);
    // The first row whose name starts with the text, ignoring case; -1 when none does.
    Q_INVOKABLE int rowForPrefix(const QString &text) const;

    // True when the typed text asks for places: typed coordinates, or two letters or digits.
    Q_INVOKABLE bool isPlaceQuery(const QString &text) const;
    // Finds the places for the typed text (nothing unless isPlaceQuery). A match that is already
    // a row is left out: a favourite place by its id, a catalogue city when the names agree
    // (ignoring case, ё and the country mark "(РФ)") and the two points lie within
    // kSameCityKm.
    Q_INVOKABLE void searchPlaces(const QString &text);
    // Makes the place at index of the last search the current place (as choose() does a city),
    // announcing it with placeChosen.
    Q_INVOKABLE void choosePlace(int index);
    const QList<SavedPlace> &places() const { return m_places; }
    QVariantList placesForQml() const;
    int matchRow() const { return m_matchRow; }

    // How far apart a catalogue city and a gazetteer place of the same name may lie and still be
    // one town. The catalogue's points come from the same GeoNames data: its cities lie within
    // 2.2 km of their gazetteer namesakes (most within metres), while the nearest namesake that
    // is another place is 227 km away (Свидник: Świdnik, Poland, and Svidník, Slovakia). Within
    // 5 km two places share the model's 4 km grid cell or its neighbour anyway.
    static constexpr double kSameCityKm = 5.0;

    // The gazetteer searched (the shipped one unless a test gives another); not owned.
    void setGazetteer(Gazetteer *gazetteer) { m_gazetteer = gazetteer; }
    void setSaveAction(Action save) { m_save = std::move(save); }
    void setRebuildRequest(RebuildRequest rebuild) { m_rebuild = std::move(rebuild); }

signals:
    void countChanged();
    void placesChanged();
    // The user chose a place that is not a catalogue city; making it the current place is the
    // receiver's business.
    void placeChosen(const SavedPlace &place);

private:
    AppState &m_state;
    RebuildRequest m_rebuild;
    Action m_save;
    // The catalogue rows as the search compares places with them.
    struct ListedCity
    {
        std::string foldedName; // without the country mark
        double latitude;
        double longitude;
        int row;
    };

    int rowOfPlace(const SavedPlace &place) const;
    // Announces the place and makes it the current one inside a rebuild request.
    void applyPlace(const SavedPlace &place);

    QList<City> m_rows; // a favourite place as a record: its id, name, grid cell, point and zone
    int m_favoriteCount = 0;
    std::vector<ListedCity> m_listedCities;
    Gazetteer *m_gazetteer = nullptr;
    QList<SavedPlace> m_places;
    int m_matchRow = -1;
};
