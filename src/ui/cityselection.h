// CitySelection: the rows of the city selection dialog and the choice of a city.
#pragma once

#include "app/savedplace.h"
#include "ui/favorites.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppState;
class Gazetteer;

// The city's text form for the trace: {id: 1, name: Калининград (РФ), row: 339, col: 241,
// lat: 54.7065, lon: 20.511, tz: Europe/Kaliningrad}: the fields in the catalogue's key order,
// lat, lon and tz only when the record had them; texts go without quotation marks, whole
// numbers without a fraction, others in their shortest form.
QString cityRecordText(const City &city);

// The list behind CitySelectionDialog. prepare() builds it at each opening from the
// catalogue and favorites of that moment (the favourites the catalogue holds, then the other
// cities, each group in name order) and writes one trace line per row; it does not follow
// later changes. choose(row) applies that row's city inside a rebuild request of the home
// screen. Below the cities, "Другие места": the gazetteer's places (or the typed point) for the
// text typed so far, from two letters on; choosePlace(index) makes one the current place.
// Without a catalogue (or without its "cities" list) there are no rows; entries of the
// list that are not cities have none either.
class CitySelection : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The places found for the last searchPlaces(): [{name, detail}], at most 20.
    Q_PROPERTY(QVariantList places READ placesForQml NOTIFY placesChanged)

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
    // Makes the row's city the current one, inside a rebuild request, and saves.
    Q_INVOKABLE void choose(int row);
    // The first row whose name starts with the text, ignoring case; -1 when none does.
    Q_INVOKABLE int rowForPrefix(const QString &text) const;

    // Finds the places for the typed text: typed coordinates give their point; other text needs
    // two letters or digits, else the list is empty.
    Q_INVOKABLE void searchPlaces(const QString &text);
    // Makes the place at index of the last search the current place (as choose() does a city),
    // announcing it with placeChosen.
    Q_INVOKABLE void choosePlace(int index);
    const QList<SavedPlace> &places() const { return m_places; }
    QVariantList placesForQml() const;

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
    QList<City> m_rows;
    int m_favoriteCount = 0;
    Gazetteer *m_gazetteer = nullptr;
    QList<SavedPlace> m_places;
};
