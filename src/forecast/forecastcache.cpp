// ForecastCache: the last good forecast of each city and source on disk.
#include "forecast/forecastcache.h"

#include "app/jsonint.h"
#include "app/logging.h"
#include "app/settingsfile.h"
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
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A place (one file path) holding something that cannot be removed, such as a directory with
// files in it, is reported once for the run; its city and source are then simply not cached.
void warnBlocked(const QString &path, const QString &what, const QString &why)
{
    static QMutex mutex;
    static QSet<QString> reported;
    {
        QMutexLocker lock(&mutex);
        if (reported.contains(path))
            return;
        reported.insert(path);
    }
    warn(QStringLiteral("%1 is %2 and cannot be deleted (%3); this forecast is not cached")
             .arg(QFileInfo(path).fileName(), what, why));
}

// What stands at a path that is not a regular file, as the warnings name it.
QString kindName(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("not a regular file");
}

// Removes what stands at the path without following it (an empty directory too); 0 or the errno.
int removePlace(const QByteArray &path, mode_t mode)
{
    const int result = S_ISDIR(mode) ? ::rmdir(path.constData()) : ::unlink(path.constData());
    return result == 0 ? 0 : errno;
}

// What the directory listing says about the cached cities: each city's recency (the newest
// modification time of its files) and the newest time of all.
struct Listing
{
    QHash<int, QDateTime> recency;
    QDateTime newest;
};

// The name of a cache file: "<city id>.<source>[-<variant>].fc".
const QRegularExpression &cacheFileName()
{
    static const QRegularExpression name(QStringLiteral(R"(^([1-9]\d{0,8})\.(model|picture)(-[a-z0-9_]{1,32})?\.fc$)"));
    return name;
}

// The cache files of one city, every source and variant (full paths).
QStringList cityFiles(const QString &directory, int cityId)
{
    QStringList paths;
    const QFileInfoList files =
        QDir(directory).entryInfoList({QStringLiteral("%1.*.fc").arg(cityId)}, QDir::Files | QDir::System);
    for (const QFileInfo &file : files) {
        const auto match = cacheFileName().match(file.fileName());
        if (match.hasMatch() && match.captured(1).toInt() == cityId)
            paths << file.filePath();
    }
    return paths;
}

Listing listCities(const QString &directory)
{
    const QRegularExpression &name = cacheFileName();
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
QString checkMetadata(const QJsonObject &meta, int cityId, Forecast::Source source, const QString &variant)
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
    if (meta.value(QStringLiteral("variant")).toString() != variant)
        return QStringLiteral("metadata of variant \"%1\"").arg(meta.value(QStringLiteral("variant")).toString());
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

QString ForecastCache::filePath(int cityId, Forecast::Source source, const QString &variant) const
{
    const QString suffix = variant.isEmpty() ? QString() : QLatin1Char('-') + variant;
    return m_directory + QStringLiteral("/%1.%2%3.fc").arg(cityId).arg(sourceName(source), suffix);
}

bool ForecastCache::isVariant(const QString &variant)
{
    static const QRegularExpression name(QStringLiteral("^[a-z0-9_]{0,32}$"));
    return name.match(variant).hasMatch();
}

bool ForecastCache::store(const Entry &entry)
{
    QString malformed;
    if (entry.cityId <= 0)
        malformed = QStringLiteral("no valid city id");
    else if (entry.source != Forecast::Source::Model && entry.source != Forecast::Source::Picture)
        malformed = QStringLiteral("unknown source");
    else if (!isVariant(entry.variant))
        malformed = QStringLiteral("variant \"%1\" is not a file name piece").arg(entry.variant);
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
    if (!entry.variant.isEmpty())
        meta.insert(QStringLiteral("variant"), entry.variant);
    meta.insert(QStringLiteral("fetched"), entry.fetched.toUTC().toString(Qt::ISODateWithMs));
    meta.insert(QStringLiteral("run"), entry.run);
    meta.insert(QStringLiteral("length"), int(entry.payload.size()));
    meta.insert(QStringLiteral("sha1"), sha1Hex(entry.payload));
    const QByteArray metaLine = QJsonDocument(meta).toJson(QJsonDocument::Compact) + '\n';

    // The entry goes to a new file of its own in the cache directory, which is then renamed over
    // the city's file: a reader sees the old file or the new one, and whatever stands at the path
    // (a symbolic link, a pipe) is replaced, never followed or written through.
    const QString path = filePath(entry.cityId, entry.source, entry.variant);
    const QByteArray nativePath = QFile::encodeName(path);
    QByteArray tempPath = nativePath + ".XXXXXX";
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) {
        warnUnwritable(m_directory, errnoText(errno));
        return false;
    }
    QFile file;
    bool written = file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)
        && file.write(metaLine) == metaLine.size() && file.write(entry.payload) == entry.payload.size() && file.flush();
    QString why;
    if (!written) {
        // A write cut short by a full disk returns the bytes it got to without an error code.
        why = file.error() != QFileDevice::NoError ? file.errorString()
                                                   : QStringLiteral("the data was written only in part");
    } else if (::fdatasync(fd) != 0) {
        written = false;
        why = errnoText(errno);
    }
    // The time goes on before the rename, so the file never shows up as just shown. Failing to set
    // it only leaves the write time as the city's recency.
    if (written)
        file.setFileTime(recency, QFileDevice::FileModificationTime);
    file.close();
    if (!written) {
        ::unlink(tempPath.constData()); // the earlier entry stays
        warnUnwritable(m_directory, why);
        return false;
    }
    int renamed = ::rename(tempPath.constData(), nativePath.constData()) == 0 ? 0 : errno;
    if (renamed == EISDIR || renamed == ENOTEMPTY || renamed == EEXIST) {
        // A directory stands at the path: an empty one goes, one with files in it stays and
        // keeps this city and source out of the cache.
        const int removed = removePlace(nativePath, S_IFDIR);
        if (removed != 0) {
            ::unlink(tempPath.constData());
            warnBlocked(path, QStringLiteral("a directory"), errnoText(removed));
            return false;
        }
        renamed = ::rename(tempPath.constData(), nativePath.constData()) == 0 ? 0 : errno;
    }
    if (renamed != 0) {
        ::unlink(tempPath.constData());
        warnUnwritable(m_directory, errnoText(renamed));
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
            for (const QString &file : cityFiles(m_directory, others[i]))
                QFile::remove(file);
        }
    }
    return true;
}

std::optional<ForecastCache::Entry> ForecastCache::load(int cityId, const QString &row, const QString &col,
                                                        Forecast::Source source, const QString &variant) const
{
    if (!isVariant(variant))
        return std::nullopt;
    const QString path = filePath(cityId, source, variant);
    const QByteArray nativePath = QFile::encodeName(path);
    QFile file;
    const auto drop = [&](const QString &why) {
        file.close();
        if (!QFile::remove(path))
            warn(QStringLiteral("%1 is not used and cannot be deleted: %2").arg(QFileInfo(path).fileName(), why));
        else
            warn(QStringLiteral("%1 is deleted: %2").arg(QFileInfo(path).fileName(), why));
        return std::nullopt;
    };
    // Something other than a regular file at the path (a directory, a symbolic link, a pipe, a
    // socket, a device) is never opened for reading: a pipe would block the caller for good.
    const auto dropPlace = [&](mode_t mode) {
        file.close();
        const int removed = removePlace(nativePath, mode);
        if (removed == 0)
            warn(QStringLiteral("%1 is deleted: %2").arg(QFileInfo(path).fileName(), kindName(mode)));
        else if (removed != ENOENT)
            warnBlocked(path, kindName(mode), errnoText(removed));
        return std::nullopt;
    };

    struct stat before
    {
    };
    if (::lstat(nativePath.constData(), &before) != 0)
        return std::nullopt; // no entry, or no directory at all: quietly nothing
    if (!S_ISREG(before.st_mode))
        return dropPlace(before.st_mode);
    // The path may have changed since: the open neither follows a link nor waits on a pipe, and
    // what it opened is checked again.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return std::nullopt;
        struct stat now
        {
        };
        if (::lstat(nativePath.constData(), &now) == 0 && !S_ISREG(now.st_mode))
            return dropPlace(now.st_mode);
        // A file that is there and cannot be opened is of no use and goes.
        return drop(QStringLiteral("cannot be read (%1)").arg(errnoText(error)));
    }
    struct stat opened
    {
    };
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return dropPlace(opened.st_mode);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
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
    const QString metaProblem = checkMetadata(meta, cityId, source, variant);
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
    entry.variant = variant;
    entry.fetched = QDateTime::fromString(meta.value(QStringLiteral("fetched")).toString(), Qt::ISODateWithMs).toUTC();
    entry.run = meta.value(QStringLiteral("run")).toString();
    return entry;
}

void ForecastCache::discard(int cityId, Forecast::Source source, const QString &why, const QString &variant) const
{
    if (!isVariant(variant))
        return;
    const QString path = filePath(cityId, source, variant);
    QFile::remove(path);
    warn(QStringLiteral("%1 is deleted: %2").arg(QFileInfo(path).fileName(), why));
}

void ForecastCache::markShown(int cityId)
{
    const QDateTime shown = nextShownTime(listCities(m_directory));
    for (const QString &path : cityFiles(m_directory, cityId)) {
        // Only a regular file takes the time; the open never follows a link or waits on a pipe.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st
        {
        };
        QFile file;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
            && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            file.setFileTime(shown, QFileDevice::FileModificationTime);
        else
            ::close(fd);
    }
}

QString cachedForecastLogText(const QString &run, const QDateTime &fetched)
{
    return QStringLiteral("Cached forecast: run %1, saved %2")
        .arg(run, fetched.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
}

namespace {

// The numeral's form of a Russian noun: one (1, 21, 101), few (2-4, 22-24) or many (0, 5-20, 25).
const char16_t *pluralForm(qint64 n, const char16_t *one, const char16_t *few, const char16_t *many)
{
    const qint64 tens = n % 100;
    const qint64 units = n % 10;
    if (tens >= 11 && tens <= 14)
        return many;
    if (units == 1)
        return one;
    if (units >= 2 && units <= 4)
        return few;
    return many;
}

} // namespace

QString ageWords(const QDateTime &fetched, const QDateTime &now, const QTimeZone &zone)
{
    const qint64 seconds = fetched.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("только что");
    if (seconds < 3600)
        return QStringLiteral("%1 мин назад").arg(seconds / 60);
    if (seconds < 86400)
        return QStringLiteral("%1 ч назад").arg(seconds / 3600);
    const QTimeZone clock = zone.isValid() ? zone : QTimeZone::utc();
    if (fetched.toTimeZone(clock).date().daysTo(now.toTimeZone(clock).date()) == 1)
        return QStringLiteral("вчера");
    const qint64 days = seconds / 86400;
    return QStringLiteral("%1 %2 назад").arg(days).arg(QString::fromUtf16(pluralForm(days, u"день", u"дня", u"дней")));
}

QString cachedForecastAgeText(const QDateTime &fetched, const QDateTime &now, const QTimeZone &zone)
{
    const QTimeZone clock = zone.isValid() ? zone : QTimeZone::utc();
    return QStringLiteral("Прогноз от %1 — %2")
        .arg(fetched.toTimeZone(clock).toString(QStringLiteral("dd.MM HH:mm")), ageWords(fetched, now, clock));
}
