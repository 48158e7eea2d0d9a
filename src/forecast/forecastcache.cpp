// ForecastCache: the last good forecast of each city and source on disk.
#include "forecast/forecastcache.h"

#include "app/jsonint.h"
#include "app/logging.h"
#include "forecast/runstamp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace {

constexpr auto kFormatName = "meteogram-forecast-cache";
// The metadata line is a few hundred bytes; a longer first line is not ours.
constexpr qint64 kMaxMetadataLine = 4096;

QString sourceName(Forecast::Source source)
{
    return source == Forecast::Source::Picture ? QStringLiteral("picture") : QStringLiteral("model");
}

bool isRunStamp(const QString &run)
{
    return runStampTime(run).has_value();
}

QString sha1Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

void warn(const QString &message)
{
    debugPrintEx(QStringLiteral("-> WARNING: Forecast cache: ") + message);
}

// The first failed write to a directory is reported, later ones only return false: the app stores
// after every load, and a read-only or full disk would otherwise repeat the line all day.
void warnUnwritable(const QString &directory, const QString &why)
{
    static QMutex mutex;
    static QSet<QString> reported;
    {
        QMutexLocker lock(&mutex);
        if (reported.contains(directory))
            return;
        reported.insert(directory);
    }
    warn(QStringLiteral("cannot write to %1 (%2); forecasts are not cached").arg(directory, why));
}

// What the directory listing says about the cached cities: each city's recency (the newest
// modification time of its files) and the newest time of all.
struct Listing
{
    QHash<int, QDateTime> recency;
    QDateTime newest;
};

Listing listCities(const QString &directory)
{
    static const QRegularExpression name(QStringLiteral(R"(^([1-9]\d{0,8})\.(model|picture)\.fc$)"));
    Listing listing;
    const QFileInfoList files = QDir(directory).entryInfoList({QStringLiteral("*.fc")}, QDir::Files);
    for (const QFileInfo &file : files) {
        const auto match = name.match(file.fileName());
        if (!match.hasMatch())
            continue;
        const int cityId = match.captured(1).toInt();
        const QDateTime time = file.lastModified().toUTC();
        QDateTime &recency = listing.recency[cityId];
        if (!recency.isValid() || time > recency)
            recency = time;
        if (!listing.newest.isValid() || time > listing.newest)
            listing.newest = time;
    }
    return listing;
}

// The time that marks a city as shown now: the current time, or just after the newest time in the
// cache when that is not earlier (two shows within a millisecond, or a clock set back), so that the
// last city shown is always the most recent one.
QDateTime nextShownTime(const Listing &listing)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (listing.newest.isValid() && listing.newest >= now)
        return listing.newest.addMSecs(1);
    return now;
}

// The metadata line checked against the file it came from; the reason it fails, or empty.
QString checkMetadata(const QJsonObject &meta, int cityId, Forecast::Source source)
{
    if (meta.value(QStringLiteral("format")).toString() != QLatin1String(kFormatName))
        return QStringLiteral("not a forecast cache file");
    const std::optional<int> version = jsonInt(meta.value(QStringLiteral("version")));
    if (version != ForecastCache::kFormatVersion)
        return QStringLiteral("format version %1, not %2")
            .arg(version ? QString::number(*version) : QStringLiteral("unknown"))
            .arg(ForecastCache::kFormatVersion);
    const std::optional<int> city = jsonInt(meta.value(QStringLiteral("city")));
    if (city != cityId)
        return QStringLiteral("metadata of city %1").arg(city ? QString::number(*city) : QStringLiteral("unknown"));
    if (meta.value(QStringLiteral("source")).toString() != sourceName(source))
        return QStringLiteral("metadata of source \"%1\"").arg(meta.value(QStringLiteral("source")).toString());
    if (!meta.value(QStringLiteral("row")).isString() || !meta.value(QStringLiteral("col")).isString())
        return QStringLiteral("no row or column");
    if (!QDateTime::fromString(meta.value(QStringLiteral("fetched")).toString(), Qt::ISODateWithMs).isValid())
        return QStringLiteral("no valid fetch time");
    if (!isRunStamp(meta.value(QStringLiteral("run")).toString()))
        return QStringLiteral("no valid run stamp");
    const std::optional<int> length = jsonInt(meta.value(QStringLiteral("length")));
    if (!length || *length < 1)
        return QStringLiteral("no valid payload length");
    if (meta.value(QStringLiteral("sha1")).toString().size() != 40)
        return QStringLiteral("no valid checksum");
    return {};
}

} // namespace

ForecastCache::ForecastCache(const QString &directory)
    : m_directory(directory)
{
}

QString ForecastCache::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/forecasts");
}

QString ForecastCache::filePath(int cityId, Forecast::Source source) const
{
    return m_directory + QStringLiteral("/%1.%2.fc").arg(cityId).arg(sourceName(source));
}

bool ForecastCache::store(const Entry &entry)
{
    QString malformed;
    if (entry.cityId <= 0)
        malformed = QStringLiteral("no valid city id");
    else if (entry.source != Forecast::Source::Model && entry.source != Forecast::Source::Picture)
        malformed = QStringLiteral("unknown source");
    else if (entry.payload.isEmpty())
        malformed = QStringLiteral("empty payload");
    else if (!entry.fetched.isValid())
        malformed = QStringLiteral("no valid fetch time");
    else if (!isRunStamp(entry.run))
        malformed = QStringLiteral("run stamp \"%1\" is not YYYYMMDDHH").arg(entry.run);
    if (!malformed.isEmpty()) {
        warn(QStringLiteral("not storing city %1: %2").arg(entry.cityId).arg(malformed));
        return false;
    }

    if (!QDir().mkpath(m_directory)) {
        warnUnwritable(m_directory, QStringLiteral("cannot create the directory"));
        return false;
    }

    Listing listing = listCities(m_directory);
    // Storing is not showing: a city already cached keeps its recency.
    const bool newCity = !listing.recency.contains(entry.cityId);
    const QDateTime recency = newCity ? nextShownTime(listing) : listing.recency.value(entry.cityId);

    QJsonObject meta;
    meta.insert(QStringLiteral("format"), QLatin1String(kFormatName));
    meta.insert(QStringLiteral("version"), kFormatVersion);
    meta.insert(QStringLiteral("city"), entry.cityId);
    meta.insert(QStringLiteral("row"), entry.row);
    meta.insert(QStringLiteral("col"), entry.col);
    meta.insert(QStringLiteral("source"), sourceName(entry.source));
    meta.insert(QStringLiteral("fetched"), entry.fetched.toUTC().toString(Qt::ISODateWithMs));
    meta.insert(QStringLiteral("run"), entry.run);
    meta.insert(QStringLiteral("length"), int(entry.payload.size()));
    meta.insert(QStringLiteral("sha1"), sha1Hex(entry.payload));
    const QByteArray metaLine = QJsonDocument(meta).toJson(QJsonDocument::Compact) + '\n';

    QSaveFile file(filePath(entry.cityId, entry.source));
    const bool written = file.open(QIODevice::WriteOnly) && file.write(metaLine) == metaLine.size()
        && file.write(entry.payload) == entry.payload.size() && file.flush();
    if (!written) {
        // A write cut short by a full disk returns the bytes it got to without an error code.
        warnUnwritable(m_directory,
                       file.error() != QFileDevice::NoError ? file.errorString()
                                                            : QStringLiteral("the data was written only in part"));
        return false; // the unfinished file is discarded; the earlier entry stays
    }
    // The time goes on before the rename, so the file never shows up as just shown. Failing to set
    // it only leaves the write time as the city's recency.
    file.setFileTime(recency, QFileDevice::FileModificationTime);
    if (!file.commit()) {
        warnUnwritable(m_directory, file.errorString());
        return false;
    }

    listing.recency.insert(entry.cityId, recency);
    if (listing.recency.size() > kMaxCities) {
        QList<int> others;
        for (auto it = listing.recency.cbegin(); it != listing.recency.cend(); ++it)
            if (it.key() != entry.cityId)
                others << it.key();
        std::sort(others.begin(), others.end(), [&](int a, int b) {
            const QDateTime &ta = listing.recency[a];
            const QDateTime &tb = listing.recency[b];
            return ta != tb ? ta < tb : a < b;
        });
        const qsizetype excess = listing.recency.size() - kMaxCities;
        for (qsizetype i = 0; i < excess; ++i) {
            QFile::remove(filePath(others[i], Forecast::Source::Model));
            QFile::remove(filePath(others[i], Forecast::Source::Picture));
        }
    }
    return true;
}

std::optional<ForecastCache::Entry> ForecastCache::load(int cityId, const QString &row, const QString &col,
                                                        Forecast::Source source) const
{
    const QString path = filePath(cityId, source);
    QFile file(path);
    const auto drop = [&](const QString &why) {
        file.close();
        QFile::remove(path);
        warn(QStringLiteral("%1 is deleted: %2").arg(QFileInfo(path).fileName(), why));
        return std::nullopt;
    };

    if (!file.open(QIODevice::ReadOnly)) {
        // No entry, or no directory at all: quietly nothing. A file that is there and cannot be
        // opened is of no use and goes.
        if (!QFileInfo::exists(path))
            return std::nullopt;
        return drop(QStringLiteral("cannot be read (%1)").arg(file.errorString()));
    }

    const QByteArray metaLine = file.readLine(kMaxMetadataLine);
    if (!metaLine.endsWith('\n'))
        return drop(QStringLiteral("no metadata line"));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(metaLine.chopped(1), &parseError);
    if (!doc.isObject())
        return drop(QStringLiteral("not a forecast cache file"));
    const QJsonObject meta = doc.object();
    const QString metaProblem = checkMetadata(meta, cityId, source);
    if (!metaProblem.isEmpty())
        return drop(metaProblem);

    const qint64 length = *jsonInt(meta.value(QStringLiteral("length")));
    const qint64 present = file.size() - metaLine.size();
    if (present != length)
        return drop(QStringLiteral("%1 payload bytes instead of %2").arg(present).arg(length));
    Entry entry;
    entry.payload = file.read(length);
    if (entry.payload.size() != length)
        return drop(QStringLiteral("cannot be read (%1)").arg(file.errorString()));
    if (sha1Hex(entry.payload) != meta.value(QStringLiteral("sha1")).toString())
        return drop(QStringLiteral("checksum mismatch"));

    entry.row = meta.value(QStringLiteral("row")).toString();
    entry.col = meta.value(QStringLiteral("col")).toString();
    // An entry of a city whose grid cell has changed in the catalogue is not this city's forecast.
    if (entry.row != row || entry.col != col)
        return std::nullopt;
    entry.cityId = cityId;
    entry.source = source;
    entry.fetched = QDateTime::fromString(meta.value(QStringLiteral("fetched")).toString(), Qt::ISODateWithMs).toUTC();
    entry.run = meta.value(QStringLiteral("run")).toString();
    return entry;
}

void ForecastCache::discard(int cityId, Forecast::Source source, const QString &why) const
{
    const QString path = filePath(cityId, source);
    QFile::remove(path);
    warn(QStringLiteral("%1 is deleted: %2").arg(QFileInfo(path).fileName(), why));
}

void ForecastCache::markShown(int cityId)
{
    const QDateTime shown = nextShownTime(listCities(m_directory));
    for (const Forecast::Source source : {Forecast::Source::Model, Forecast::Source::Picture}) {
        QFile file(filePath(cityId, source));
        if (file.open(QIODevice::ReadOnly))
            file.setFileTime(shown, QFileDevice::FileModificationTime);
    }
}

QString cachedForecastLogText(const QString &run, const QDateTime &fetched)
{
    return QStringLiteral("Cached forecast: run %1, saved %2")
        .arg(run, fetched.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
}

QString cachedForecastAgeText(const QDateTime &fetched, const QDateTime &now)
{
    const qint64 seconds = fetched.secsTo(now);
    QString age;
    if (seconds < 60)
        age = QStringLiteral("только что");
    else if (seconds < 3600)
        age = QStringLiteral("%1 мин назад").arg(seconds / 60);
    else if (seconds < 86400)
        age = QStringLiteral("%1 ч назад").arg(seconds / 3600);
    else
        age = QStringLiteral("%1 дн назад").arg(seconds / 86400);
    return QStringLiteral("Прогноз от %1 — %2").arg(fetched.toLocalTime().toString(QStringLiteral("dd.MM HH:mm")), age);
}
