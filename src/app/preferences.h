// Preferences: the current city, the advertising flag, the favourites and the chosen length of
// forecast, kept in QSettings.
#pragma once

#include "app/savedplace.h"
#include "app/source.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class QSettings;

// The stored entries ("id", "city", "row", "col", "adv", "favorites", "model", "places") in the
// platform's native settings store. One store object serves the whole run: load() reads it once,
// save() writes every entry (and the units below) with the values AppState holds when the write runs.
//
// "places" is a JSON list of the chosen places that are not catalogue cities, [{"id":…,"name":
// "…","detail":"…","lat":…,"lon":…,"tz":"…"}, …]: a save keeps the current place and the
// favourite ones (whose ids stand in "id" and "favorites" like city ids). A file without it loads
// with no places. A value that is not a JSON list is skipped with a warning; so is each entry that
// savedPlaceFault refuses, has fields of the wrong type or repeats an id (the others load); only
// the first kMaxSavedPlaces entries are read.
//
// A place given for the run (Settings::place, --place) becomes the current one after the load,
// but is not stored as current: while it stays current, saves keep the stored current city.
//
// "model" is the chosen length as its model's name ("um4_60", "um4_120", "gfs"). A file without
// it (written before there was a choice) loads with the default, um4_60; a value that is no model
// name, or not text, is skipped with a warning like any entry of the wrong type. A model given for
// the run (Settings::model, --model) wins over the stored one but is not stored: saves keep the
// stored choice until the user chooses a length (modelChosen()).
//
// Beside them, the chart's units: "pressureUnit" ("hPa" or "mmHg") and "windUnit" ("m/s" or
// "km/h"). A file without them loads with гПа and м/с; a value that is no unit's name keeps that
// default with a warning.
//
// Both operations return at once and do their work on a later turn of the event loop, in the
// order they were asked for; the load is asked for at start-up, before any user action can ask
// for a save, so a save never writes the initial values over stored ones.
class Preferences
{
public:
    using RebuildRequest = std::function<void(const std::function<void()> &change)>;

    // The store at `filePath` (tests), or the application's native store when empty.
    explicit Preferences(QString filePath = {});
    // The application's native store, for the whole process.
    static Preferences &instance();
    ~Preferences();
    Preferences(const Preferences &) = delete;
    Preferences &operator=(const Preferences &) = delete;

    // Copies the stored values into the state inside a rebuild request, logs them and sets
    // prefsLoaded. An entry of the wrong type is skipped with a warning; a file that cannot be
    // parsed counts as empty and is left alone until the next save.
    // The load first deletes what a save killed half-way left next to the file (its temporary
    // file, once it is a minute old). A save logs "_savePreferences(): ..." once the file is
    // written, or a "<!> " line with the reason when it cannot be; the file then stays as it was.
    void load(AppState &state, RebuildRequest rebuild);
    void save(AppState &state);

    // The same steps without the event-loop hop (tests and the asynchronous wrappers above).
    void loadNow(AppState &state, const RebuildRequest &rebuild);
    void saveNow(const AppState &state);

    // The user has chosen a length: from now on saves store the state's model, even in a run whose
    // model an option set.
    void modelChosen() { m_heldModel.reset(); }

    static constexpr int kMaxSavedPlaces = 500;

    // List notation of the log lines: [3, 1, 7].
    static QString listText(const QList<int> &list);

private:
    QSettings &store();

    QString m_filePath;
    std::unique_ptr<QSettings> m_store;
    bool m_unreadable = false;
    // The stored current city while the run's place (optionId) is the current one.
    struct HeldCity
    {
        int optionId = 0;
        int id = 0;
        QString name;
        QString row;
        QString col;
    };
    std::optional<HeldCity> m_heldCity;
    // The stored model while an option of this run overrides it.
    std::optional<Forecast::WeatherModel> m_heldModel;
};
