#include "app/preferences.h"

#include "app/appstate.h"
#include "app/jsonint.h"
#include "app/logging.h"
#include "app/savedplace.h"
#include "app/settings.h"
#include "app/settingsfile.h"
#include "app/weathermodel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

#include <cstdlib>
#include <sys/stat.h>

namespace {

const QString kId = QStringLiteral("id");
const QString kCity = QStringLiteral("city");
const QString kRow = QStringLiteral("row");
const QString kCol = QStringLiteral("col");
const QString kAdv = QStringLiteral("adv");
const QString kFavorites = QStringLiteral("favorites");
const QString kModel = QStringLiteral("model");
const QString kPlaces = QStringLiteral("places");
const QString kPressureUnit = QStringLiteral("pressureUnit");
const QString kWindUnit = QStringLiteral("windUnit");

void warnWrongType(const QString &key)
{
    debugPrintEx(QStringLiteral("-> WARNING: stored preference \"%1\" has the wrong type; it is ignored").arg(key));
}

// After a restart QSettings gives every scalar back as text, so each reader accepts the native
// type and its text form, and nothing else.
std::optional<int> readInt(const QVariant &v)
{
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return int(v.toLongLong());
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const int n = v.toString().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// The ini reader's escapes can give a text with a lone surrogate, which the file (UTF-8) cannot
// hold: such a text is taken with U+FFFD in its place, so that what was loaded is what a save
// writes and a save's read-back check finds.
QString withoutLoneSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

std::optional<QString> readText(const QVariant &v)
{
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = v.toString();
    return text.isValidUtf16() ? text : withoutLoneSurrogates(text);
}

std::optional<bool> readBool(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    if (v.toString() == QLatin1String("true"))
        return true;
    if (v.toString() == QLatin1String("false"))
        return false;
    return std::nullopt;
}

// The stored text, e.g. "[3,1,7]". An unquoted text with commas comes back from the ini reader
// as a list of its comma-separated pieces; joining them gives the text back.
std::optional<QString> favoritesText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return readText(v);
}

std::optional<QList<int>> decodeFavorites(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<int> ids;
    for (const QJsonValue &v : doc.array()) {
        const auto id = jsonInt(v);
        if (!id)
            return std::nullopt;
        ids << *id;
    }
    return ids;
}

QString encodeFavorites(const QList<int> &ids)
{
    QJsonArray array;
    for (int id : ids)
        array.append(id);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// One stored place: {"id":…,"name":"…","detail":"…","lat":…,"lon":…,"tz":"…"}. "detail" and "tz"
// may be absent (empty); the others must be there with their types.
std::optional<SavedPlace> decodePlace(const QJsonValue &value, QString *why)
{
    if (!value.isObject()) {
        *why = QStringLiteral("not an object");
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    const std::optional<int> id = jsonInt(o.value(QStringLiteral("id")));
    const QJsonValue name = o.value(QStringLiteral("name"));
    const QJsonValue detail = o.value(QStringLiteral("detail"));
    const QJsonValue lat = o.value(QStringLiteral("lat"));
    const QJsonValue lon = o.value(QStringLiteral("lon"));
    const QJsonValue tz = o.value(QStringLiteral("tz"));
    if (!id || !name.isString() || !(detail.isString() || detail.isUndefined()) || !lat.isDouble() || !lon.isDouble()
        || !(tz.isString() || tz.isUndefined())) {
        *why = QStringLiteral("a field is missing or has the wrong type");
        return std::nullopt;
    }
    SavedPlace place{*id, name.toString(), detail.toString(), lat.toDouble(), lon.toDouble(), tz.toString()};
    *why = savedPlaceFault(place);
    return why->isEmpty() ? std::optional<SavedPlace>(place) : std::nullopt;
}

// The stored places that can be used, each id once (the first wins), at most kMaxSavedPlaces of
// them; the entries after those are not looked at. Nothing when the text is no JSON list.
std::optional<QList<SavedPlace>> decodePlaces(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray array = doc.array();
    if (array.size() > Preferences::kMaxSavedPlaces)
        debugPrintEx(QStringLiteral("-> WARNING: stored preference \"places\" holds %1 entries; only the first %2 "
                                    "are read")
                         .arg(array.size())
                         .arg(Preferences::kMaxSavedPlaces));
    QList<SavedPlace> places;
    for (qsizetype i = 0; i < std::min<qsizetype>(array.size(), Preferences::kMaxSavedPlaces); ++i) {
        QString why;
        const std::optional<SavedPlace> place = decodePlace(array.at(i), &why);
        if (place
            && std::none_of(places.cbegin(), places.cend(), [&](const SavedPlace &p) { return p.id == place->id; }))
            places.append(*place);
        else
            debugPrintEx(QStringLiteral("-> WARNING: stored place %1 is ignored: %2")
                             .arg(i)
                             .arg(place ? QStringLiteral("its id is there before") : why));
    }
    return places;
}

QString encodePlaces(const QList<SavedPlace> &places)
{
    QJsonArray array;
    for (const SavedPlace &place : places) {
        QJsonObject o{{QStringLiteral("id"), place.id},
                      {QStringLiteral("name"), place.name},
                      {QStringLiteral("lat"), place.latitude},
                      {QStringLiteral("lon"), place.longitude}};
        if (!place.detail.isEmpty())
            o.insert(QStringLiteral("detail"), place.detail);
        if (!place.timeZone.isEmpty())
            o.insert(QStringLiteral("tz"), place.timeZone);
        array.append(o);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// A save writes a new file next to the store, "<file name>.XXXXXX" (six letters or digits), reads
// it back as "<that name>c" and renames it over the store; QSettings' own writing adds "<that
// name>.lock" and "<that name>.XXXXXX" for a moment. A writer killed on the way leaves these
// behind; one that has not changed for a minute is no other instance's save in progress.
constexpr qint64 kStaleTempSeconds = 60;

void removeStaleTempFiles(const QString &storePath)
{
    const QFileInfo store(storePath);
    const QRegularExpression pattern(QLatin1Char('^') + QRegularExpression::escape(store.fileName())
                                     + QStringLiteral(R"(\.[A-Za-z0-9]{6}(c|\.lock|\.[A-Za-z0-9]{6})?$)"));
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-kStaleTempSeconds);
    const QFileInfoList entries = QDir(store.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (!pattern.match(entry.fileName()).hasMatch())
            continue;
        struct stat st
        {
        };
        const QByteArray path = QFile::encodeName(entry.absoluteFilePath());
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || entry.lastModified().toUTC() > staleBefore)
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            debugPrintEx(
                QStringLiteral("-> Preferences: deleted %1, left by an unfinished save").arg(entry.fileName()));
    }
}

// The units of the chart: an older file has none (the defaults stay); a value that is no unit's
// name keeps the default with a warning.
template<typename Value>
void loadUnits(const Value &value, AppState &state)
{
    MeteogramUnits units;
    const auto read = [&](const QString &key, auto fromName, auto &field) {
        const QVariant v = value(key);
        if (!v.isValid())
            return;
        const std::optional<QString> text = readText(v);
        if (!text) {
            warnWrongType(key);
        } else if (const auto unit = fromName(*text)) {
            field = *unit;
        } else {
            debugPrintEx(QStringLiteral("-> WARNING: stored preference \"%1\" is no known unit (\"%2\"); the default "
                                        "is kept")
                             .arg(key, *text));
        }
    };
    read(kPressureUnit, &MeteogramUnits::pressureFromName, units.pressure);
    read(kWindUnit, &MeteogramUnits::windFromName, units.wind);
    state.setUnits(units);
}

// The stored model: one of the API's model names, as text.
std::optional<Forecast::WeatherModel> readModel(const QVariant &v)
{
    const std::optional<QString> text = readText(v);
    return text ? WeatherModels::fromName(*text) : std::nullopt;
}

// What a save writes.
struct StoredValues
{
    int id = 0;
    QString city;
    QString row;
    QString col;
    bool hideAds = false;
    QList<int> favorites;
    QList<SavedPlace> places;
    Forecast::WeatherModel model = Forecast::WeatherModel::Um4_60;
    MeteogramUnits units;
};

void writeValues(QSettings &settings, const StoredValues &values)
{
    settings.setValue(kId, values.id);
    settings.setValue(kCity, values.city);
    settings.setValue(kRow, values.row);
    settings.setValue(kCol, values.col);
    settings.setValue(kAdv, values.hideAds);
    settings.setValue(kFavorites, encodeFavorites(values.favorites));
    settings.setValue(kModel, WeatherModels::name(values.model));
    settings.setValue(kPlaces, encodePlaces(values.places));
    settings.setValue(kPressureUnit, MeteogramUnits::name(values.units.pressure));
    settings.setValue(kWindUnit, MeteogramUnits::name(values.units.wind));
}

// The file at `path` holds the values, as a new read finds them.
bool holdsValues(const QString &path, const StoredValues &values)
{
    const QSettings read(path, QSettings::NativeFormat);
    const std::optional<QString> favorites = favoritesText(read.value(kFavorites));
    const std::optional<QString> places = favoritesText(read.value(kPlaces));
    return read.status() == QSettings::NoError && readInt(read.value(kId)) == values.id
        && readText(read.value(kCity)) == values.city && readText(read.value(kRow)) == values.row
        && readText(read.value(kCol)) == values.col && readBool(read.value(kAdv)) == values.hideAds && favorites
        && decodeFavorites(*favorites) == values.favorites && readModel(read.value(kModel)) == values.model && places
        && decodePlaces(*places) == values.places
        && readText(read.value(kPressureUnit)) == MeteogramUnits::name(values.units.pressure)
        && readText(read.value(kWindUnit)) == MeteogramUnits::name(values.units.wind);
}

// Writes the values over the store at `path`; a failed save leaves the old file as it was. The
// reason of a failure, or empty.
QString writeStore(const QString &path, const StoredValues &values)
{
    return writeSettingsFile(
        path, QSettings::NativeFormat, [&](QSettings &write) { writeValues(write, values); },
        [&](const QString &written) { return holdsValues(written, values); });
}

} // namespace

Preferences::Preferences(QString filePath)
    : m_filePath(std::move(filePath))
{
}

Preferences::~Preferences() = default;

Preferences &Preferences::instance()
{
    static Preferences *preferences = new Preferences;
    return *preferences;
}

QSettings &Preferences::store()
{
    if (!m_store) {
        m_store = m_filePath.isEmpty() ? std::make_unique<QSettings>()
                                       : std::make_unique<QSettings>(m_filePath, QSettings::NativeFormat);
        m_unreadable = m_store->status() == QSettings::FormatError;
    }
    return *m_store;
}

QString Preferences::listText(const QList<int> &list)
{
    QStringList parts;
    for (int id : list)
        parts << QString::number(id);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

void Preferences::load(AppState &state, RebuildRequest rebuild)
{
    QTimer::singleShot(0, [this, &state, rebuild = std::move(rebuild)] { loadNow(state, rebuild); });
}

void Preferences::save(AppState &state)
{
    QTimer::singleShot(0, [this, &state] { saveNow(state); });
}

void Preferences::loadNow(AppState &state, const RebuildRequest &rebuild)
{
    QSettings &s = store();
    removeStaleTempFiles(s.fileName());
    if (m_unreadable)
        debugPrintEx(
            QStringLiteral("-> WARNING: the preferences file %1 cannot be read; starting from the initial values")
                .arg(s.fileName()));
    const auto value = [&](const QString &key) { return m_unreadable ? QVariant() : s.value(key); };

    rebuild([&] {
        // The places come first, so that a place id below finds its place.
        const QVariant places = value(kPlaces);
        if (places.isValid()) {
            const std::optional<QString> text = favoritesText(places);
            if (const auto read = text ? decodePlaces(*text) : std::nullopt)
                state.setSavedPlaces(*read);
            else
                warnWrongType(kPlaces);
        }

        QStringList logged;
        const QVariant id = value(kId);
        if (id.isValid()) {
            if (const auto n = readInt(id)) {
                state.setCityId(*n);
                logged << QString::number(*n);
            } else {
                warnWrongType(kId);
                logged << id.toString();
            }
        } else {
            logged << QStringLiteral("null");
        }

        const std::pair<const QString *, void (AppState::*)(const QString &)> texts[] = {
            {&kCity, &AppState::setCityName}, {&kRow, &AppState::setCityRow}, {&kCol, &AppState::setCityCol}};
        for (const auto &[key, setter] : texts) {
            const QVariant v = value(*key);
            if (!v.isValid()) {
                logged << QStringLiteral("null");
            } else if (const auto text = readText(v)) {
                (state.*setter)(*text);
                logged << *text;
            } else {
                warnWrongType(*key);
                logged << v.toStringList().join(QLatin1Char(','));
            }
        }

        const QVariant adv = value(kAdv);
        if (!adv.isValid()) {
            logged << QStringLiteral("null");
        } else if (const auto b = readBool(adv)) {
            state.setHideAds(*b);
            logged << boolText(*b);
        } else {
            warnWrongType(kAdv);
            logged << adv.toString();
        }

        const QVariant fav = value(kFavorites);
        const std::optional<QString> favText = fav.isValid() ? favoritesText(fav) : QStringLiteral("[]");
        const auto ids = favText ? decodeFavorites(*favText) : std::nullopt;
        if (ids) {
            state.setFavorites(*ids);
            logged << listText(*ids);
        } else {
            warnWrongType(kFavorites);
            logged << (favText ? *favText : fav.toString());
        }

        // The model: an older file has none (the default stays); an option of this run wins over
        // the stored one, which is kept for the next save.
        const QVariant model = value(kModel);
        std::optional<Forecast::WeatherModel> stored;
        if (model.isValid()) {
            stored = readModel(model);
            if (!stored)
                warnWrongType(kModel);
        }
        m_heldModel.reset();
        if (const std::optional<Forecast::WeatherModel> option = appSettings().model) {
            m_heldModel = stored.value_or(Forecast::WeatherModel::Um4_60);
            state.setWeatherModel(*option);
        } else if (stored) {
            state.setWeatherModel(*stored);
        }

        loadUnits(value, state);

        debugPrintEx(QStringLiteral("-> _loadPreferences(): ") + logged.join(QStringLiteral(", ")));

        // A place given for the run becomes the current one; the stored current place is kept
        // for the saves while it stays so.
        m_heldCity.reset();
        if (const std::optional<SavedPlace> &option = appSettings().place) {
            m_heldCity = HeldCity{option->id, state.cityId(), state.cityName(), state.cityRow(), state.cityCol()};
            choosePlace(state, *option);
            debugPrintEx(QStringLiteral("-> Place for this run: ") + option->name);
        }
        state.setPrefsLoaded(true);
    });
}

void Preferences::saveNow(const AppState &state)
{
    StoredValues values{state.cityId(),
                        state.cityName(),
                        state.cityRow(),
                        state.cityCol(),
                        state.hideAds(),
                        state.favorites(),
                        {},
                        m_heldModel.value_or(state.weatherModel()),
                        state.units()};
    if (m_heldCity && m_heldCity->optionId == state.cityId()) {
        values.id = m_heldCity->id;
        values.city = m_heldCity->name;
        values.row = m_heldCity->row;
        values.col = m_heldCity->col;
    } else {
        m_heldCity.reset(); // the user has moved on from the run's place
    }
    // The places kept: the one written as current and the favourite ones.
    for (const SavedPlace &place : state.savedPlaces()) {
        if (place.id == values.id || values.favorites.contains(place.id))
            values.places.append(place);
    }
    const QString path = store().fileName();
    const QString failure = writeStore(path, values);
    // The next load reads what is on disk now: the new file, or the old one after a failure.
    m_store.reset();
    m_unreadable = false;
    if (!failure.isEmpty()) {
        debugPrintEx(QStringLiteral("<!> The preferences cannot be saved to %1: %2").arg(path, failure));
        return;
    }
    debugPrintEx(
        QStringLiteral("_savePreferences(): ")
        + QStringList{values.city, values.row, values.col, boolText(values.hideAds), listText(values.favorites)}.join(
            QStringLiteral(", ")));
}
