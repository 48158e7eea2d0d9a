#include "app/preferences.h"

#include "app/appstate.h"
#include "app/jsonint.h"
#include "app/logging.h"
#include "app/settings.h"
#include "app/settingsfile.h"
#include "app/weathermodel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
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

void writeValues(QSettings &settings, const AppState &state, Forecast::WeatherModel model)
{
    settings.setValue(kId, state.cityId());
    settings.setValue(kCity, state.cityName());
    settings.setValue(kRow, state.cityRow());
    settings.setValue(kCol, state.cityCol());
    settings.setValue(kAdv, state.hideAds());
    settings.setValue(kFavorites, encodeFavorites(state.favorites()));
    settings.setValue(kModel, WeatherModels::name(model));
    settings.setValue(kPressureUnit, state.pressureUnit());
    settings.setValue(kWindUnit, state.windUnit());
}

// The file at `path` holds the state's values and the model, as a new read finds them.
bool holdsValues(const QString &path, const AppState &state, Forecast::WeatherModel model)
{
    const QSettings read(path, QSettings::NativeFormat);
    const std::optional<QString> favorites = favoritesText(read.value(kFavorites));
    return read.status() == QSettings::NoError && readInt(read.value(kId)) == state.cityId()
        && readText(read.value(kCity)) == state.cityName() && readText(read.value(kRow)) == state.cityRow()
        && readText(read.value(kCol)) == state.cityCol() && readBool(read.value(kAdv)) == state.hideAds() && favorites
        && decodeFavorites(*favorites) == state.favorites() && readModel(read.value(kModel)) == model
        && readText(read.value(kPressureUnit)) == state.pressureUnit()
        && readText(read.value(kWindUnit)) == state.windUnit();
}

// Writes the state's values over the store at `path`; a failed save leaves the old file as it
// was. The reason of a failure, or empty.
QString writeStore(const QString &path, const AppState &state, Forecast::WeatherModel model)
{
    return writeSettingsFile(
        path, QSettings::NativeFormat, [&](QSettings &write) { writeValues(write, state, model); },
        [&](const QString &written) { return holdsValues(written, state, model); });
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
        state.setPrefsLoaded(true);
    });
}

void Preferences::saveNow(const AppState &state)
{
    const QString path = store().fileName();
    const QString failure = writeStore(path, state, m_heldModel.value_or(state.weatherModel()));
    // The next load reads what is on disk now: the new file, or the old one after a failure.
    m_store.reset();
    m_unreadable = false;
    if (!failure.isEmpty()) {
        debugPrintEx(QStringLiteral("<!> The preferences cannot be saved to %1: %2").arg(path, failure));
        return;
    }
    debugPrintEx(QStringLiteral("_savePreferences(): ")
                 + QStringList{state.cityName(), state.cityRow(), state.cityCol(), boolText(state.hideAds()),
                               listText(state.favorites())}
                       .join(QStringLiteral(", ")));
}
