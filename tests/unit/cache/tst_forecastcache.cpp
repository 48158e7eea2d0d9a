// ForecastCache: the last forecast of each city and source on disk, its bad files and unwritable
// directories, and the texts that date a cached forecast.
#include "app/savedplace.h"
#include "filesizelimit.h"
#include "forecast/forecastcache.h"
#include "forecast/imageex.h"
#include "logcapture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Forecast::Source;

const QDateTime kFetched(QDate(2026, 12, 17), QTime(11, 0, 5, 123), Qt::UTC);

ForecastCache::Entry makeEntry(int cityId, Source source, const QByteArray &payload = {},
                               const QString &run = QStringLiteral("2026121706"))
{
    ForecastCache::Entry entry;
    entry.cityId = cityId;
    entry.row = QStringLiteral("339");
    entry.col = QStringLiteral("241");
    entry.source = source;
    entry.payload = payload.isEmpty() ? QByteArray("{\"city\":") + QByteArray::number(cityId) + "}" : payload;
    entry.fetched = kFetched;
    entry.run = run;
    return entry;
}

QByteArray samplePng()
{
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, (x ^ y) * 4));
    return ImageEx::encodePng(image);
}

QStringList warnings(const LogCapture &log)
{
    return log.messages().filter(QRegularExpression(QStringLiteral("^-> WARNING: ")));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The ids of the cities with at least one file in the cache directory.
QSet<int> cachedCities(const QString &directory)
{
    QSet<int> ids;
    for (const QString &name : QDir(directory).entryList(QDir::Files))
        ids.insert(name.section(QLatin1Char('.'), 0, 0).toInt());
    return ids;
}

enum class Unwritable { ReadOnly, FileInPlace, FileInPlaceOfParent, FullDisk };

// What stands at a cache file's path instead of a regular file.
enum class Place { Fifo, LinkToOutsideFile, LinkToCacheFile, DanglingLink, EmptyDirectory, FullDirectory };

// Whether anything (even a dangling link) is at the path, without following it.
bool placeExists(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

Q_DECLARE_METATYPE(ForecastCache::Entry)
Q_DECLARE_METATYPE(Unwritable)
Q_DECLARE_METATYPE(Place)

class TestForecastCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A fixed zone three hours east of UTC, so the texts show the conversion to local time.
        qputenv("TZ", "MSK-3");
        tzset();
        QCOMPARE(kFetched.toLocalTime().time().hour(), 14);
    }

    void roundTrip_data()
    {
        QTest::addColumn<Source>("source");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("col");

        QTest::newRow("model JSON as received")
            << Forecast::Source::Model
            << QByteArray("{ \"airtmp_point\" : {\"first_timestamp\":\"1765962000\",\r\n\"interval\":3600,\n"
                          "\"data\":[-1.5, -2.25]}, \"name\":\"Калининград\"}\n\n  ")
            << QStringLiteral("339") << QStringLiteral("241");
        QTest::newRow("model of one byte")
            << Forecast::Source::Model << QByteArray("{") << QStringLiteral("1") << QStringLiteral("2");
        QTest::newRow("picture PNG") << Forecast::Source::Picture << samplePng() << QStringLiteral("352")
                                     << QStringLiteral("355");
        QTest::newRow("grid texts that need escaping")
            << Forecast::Source::Picture << samplePng() << QStringLiteral("3\"9\n") << QStringLiteral("ряд\\");
    }
    void roundTrip()
    {
        QFETCH(Source, source);
        QFETCH(QByteArray, payload);
        QFETCH(QString, row);
        QFETCH(QString, col);
        QTemporaryDir dir;
        ForecastCache cache(dir.path() + QStringLiteral("/forecasts"));
        LogCapture log;

        ForecastCache::Entry stored = makeEntry(17, source, payload);
        stored.row = row;
        stored.col = col;
        // Given in local time: it comes back as the same instant in UTC.
        stored.fetched = kFetched.toLocalTime();
        QVERIFY(cache.store(stored));

        const Source other = source == Forecast::Source::Model ? Forecast::Source::Picture : Forecast::Source::Model;
        QVERIFY(!cache.load(17, row, col, other));
        QVERIFY(cache.store(makeEntry(17, other, "the other source")));

        const std::optional<ForecastCache::Entry> loaded = cache.load(17, row, col, source);
        QVERIFY(loaded);
        QCOMPARE(loaded->cityId, 17);
        QCOMPARE(loaded->row, row);
        QCOMPARE(loaded->col, col);
        QCOMPARE(loaded->source, source);
        QCOMPARE(loaded->payload, payload);
        QCOMPARE(loaded->fetched, kFetched);
        QCOMPARE(loaded->fetched.timeSpec(), Qt::UTC);
        QCOMPARE(loaded->run, QStringLiteral("2026121706"));
        QCOMPARE(cache.load(17, QStringLiteral("339"), QStringLiteral("241"), other)->payload,
                 QByteArray("the other source"));

        // A later store replaces the entry; nothing else is left in the directory.
        ForecastCache::Entry newer = stored;
        newer.payload = payload + payload;
        newer.run = QStringLiteral("2026121712");
        QVERIFY(cache.store(newer));
        QCOMPARE(cache.load(17, row, col, source)->payload, newer.payload);
        QCOMPARE(cache.load(17, row, col, source)->run, QStringLiteral("2026121712"));
        QCOMPARE(QDir(cache.directory()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QCOMPARE(log.messages(), QStringList());
    }

    // A chosen place is cached under its place id like a city, with or without a grid cell; the
    // largest ids (points near 90° N 180° E) still name their files.
    void placeEntries_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("col");
        QTest::addColumn<QString>("variant");
        QTest::newRow("a gazetteer place in the grid")
            << placeIdForGeoname(555312) << QStringLiteral("331") << QStringLiteral("227") << QString();
        QTest::newRow("a place outside the grid, 10 days")
            << placeIdForGeoname(1273294) << QString() << QString() << QStringLiteral("gfs");
        QTest::newRow("the largest point id")
            << placeIdForPoint(90.0, 180.0) << QString() << QString() << QStringLiteral("um4_120");
        QTest::newRow("the smallest point id") << placeIdForPoint(-90.0, -180.0) << QString() << QString() << QString();
    }
    void placeEntries()
    {
        QFETCH(int, id);
        QFETCH(QString, row);
        QFETCH(QString, col);
        QFETCH(QString, variant);
        QTemporaryDir dir;
        ForecastCache cache(dir.path());
        ForecastCache::Entry entry = makeEntry(id, Forecast::Source::Model);
        entry.row = row;
        entry.col = col;
        entry.variant = variant;
        LogCapture log;
        QVERIFY(cache.store(entry));
        const QString name = QString::number(id)
            + (variant.isEmpty() ? QStringLiteral(".model.fc") : QStringLiteral(".model-%1.fc").arg(variant));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
        const std::optional<ForecastCache::Entry> loaded = cache.load(id, row, col, Forecast::Source::Model, variant);
        QVERIFY(loaded);
        QCOMPARE(loaded->cityId, id);
        QCOMPARE(loaded->payload, entry.payload);
        // Another cell (a catalogue city's) is not this entry.
        QVERIFY(!cache.load(id, QStringLiteral("339"), QStringLiteral("241"), Forecast::Source::Model, variant));
        QCOMPARE(log.messages(), QStringList());
    }

    void rowOrColumnMismatch_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("col");
        QTest::newRow("another row") << QStringLiteral("338") << QStringLiteral("241");
        QTest::newRow("another column") << QStringLiteral("339") << QStringLiteral("242");
        QTest::newRow("swapped") << QStringLiteral("241") << QStringLiteral("339");
        QTest::newRow("a prefix") << QStringLiteral("33") << QStringLiteral("241");
        QTest::newRow("empty") << QString() << QString();
    }
    void rowOrColumnMismatch()
    {
        QFETCH(QString, row);
        QFETCH(QString, col);
        QTemporaryDir dir;
        ForecastCache cache(dir.path());
        QVERIFY(cache.store(makeEntry(1, Forecast::Source::Model)));
        LogCapture log;

        QVERIFY(!cache.load(1, row, col, Forecast::Source::Model));
        // Not damaged, so kept (the next store for the city replaces it) and not reported.
        QVERIFY(QFile::exists(cache.filePath(1, Forecast::Source::Model)));
        QVERIFY(cache.load(1, QStringLiteral("339"), QStringLiteral("241"), Forecast::Source::Model));
        QCOMPARE(log.messages(), QStringList());
    }

    // Cities 1..64 are stored in order (the even ones with both sources), then (with a clock ahead
    // by `clockAhead` seconds, when not 0) shown in that order, then shown in the order given, some
    // stored again, and then city 65 comes in.
    void eviction_data()
    {
        QTest::addColumn<qint64>("clockAhead");
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<QList<int>>("storedAgain");
        QTest::addColumn<int>("evicted");

        QList<int> ascending;
        for (int id = 1; id <= ForecastCache::kMaxCities; ++id)
            ascending << id;
        QList<int> descending(ascending.crbegin(), ascending.crend());

        QTest::newRow("none shown: a new city counts as shown when stored")
            << qint64(0) << QList<int>() << QList<int>() << 1;
        QTest::newRow("first stored shown again") << qint64(0) << QList<int>{1} << QList<int>() << 2;
        QTest::newRow("shown in reverse order") << qint64(0) << descending << QList<int>() << 64;
        QTest::newRow("storing again is not showing") << qint64(0) << descending << QList<int>{64, 2} << 64;
        QTest::newRow("shown in store order, the first stored again") << qint64(0) << ascending << QList<int>{1} << 1;
        QTest::newRow("shown after the clock was set back a day")
            << qint64(86400) << QList<int>{1} << QList<int>() << 2;
    }
    void eviction()
    {
        QFETCH(qint64, clockAhead);
        QFETCH(QList<int>, shown);
        QFETCH(QList<int>, storedAgain);
        QFETCH(int, evicted);
        QTemporaryDir dir;
        ForecastCache cache(dir.path());

        for (int id = 1; id <= ForecastCache::kMaxCities; ++id) {
            QVERIFY(cache.store(makeEntry(id, Forecast::Source::Model)));
            if (id % 2 == 0)
                QVERIFY(cache.store(makeEntry(id, Forecast::Source::Picture, samplePng())));
        }
        if (clockAhead != 0) {
            const QDateTime ahead = QDateTime::currentDateTimeUtc().addSecs(clockAhead);
            for (int id = 1; id <= ForecastCache::kMaxCities; ++id)
                for (const Source source : {Forecast::Source::Model, Forecast::Source::Picture}) {
                    QFile file(cache.filePath(id, source));
                    if (file.open(QIODevice::ReadOnly))
                        QVERIFY(file.setFileTime(ahead.addMSecs(id), QFileDevice::FileModificationTime));
                }
        }
        for (int id : shown)
            cache.markShown(id);
        for (int id : storedAgain) {
            QVERIFY(cache.store(makeEntry(id, Forecast::Source::Model, "again", QStringLiteral("2026121718"))));
            QVERIFY(cache.store(makeEntry(id, Forecast::Source::Picture, "again", QStringLiteral("2026121718"))));
        }
        QCOMPARE(cachedCities(dir.path()).size(), ForecastCache::kMaxCities);

        QVERIFY(cache.store(makeEntry(65, Forecast::Source::Picture, samplePng())));

        QSet<int> expected;
        for (int id = 1; id <= 65; ++id)
            if (id != evicted)
                expected.insert(id);
        QCOMPARE(cachedCities(dir.path()), expected);
        QVERIFY(!QFile::exists(cache.filePath(evicted, Forecast::Source::Model)));
        QVERIFY(!QFile::exists(cache.filePath(evicted, Forecast::Source::Picture)));
        QVERIFY(cache.load(65, QStringLiteral("339"), QStringLiteral("241"), Forecast::Source::Picture));
    }

    // What lies in the place of city 5's model file; the reason the warning gives.
    void badFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");

        QTemporaryDir scratch;
        ForecastCache source(scratch.path());
        QVERIFY(source.store(makeEntry(5, Forecast::Source::Model, "{\"payload\":[1,2,3,4,5,6,7,8,9,10,11,12]}")));
        QVERIFY(source.store(makeEntry(5, Forecast::Source::Picture, samplePng())));
        QVERIFY(source.store(makeEntry(7, Forecast::Source::Model)));
        const QByteArray good = readAll(source.filePath(5, Forecast::Source::Model));
        QVERIFY(good.contains("\"version\":1}"));

        QByteArray flipped = good;
        flipped[flipped.size() - 3] = flipped.at(flipped.size() - 3) ^ 0x01;

        QTest::newRow("truncated payload") << good.chopped(10) << QStringLiteral("payload bytes instead of");
        QTest::newRow("truncated metadata") << good.left(40) << QStringLiteral("no metadata line");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("no metadata line");
        QTest::newRow("bytes appended") << good + "x" << QStringLiteral("payload bytes instead of");
        QTest::newRow("wrong checksum") << flipped << QStringLiteral("checksum mismatch");
        QTest::newRow("a PNG in its place") << samplePng() << QStringLiteral("not a forecast cache file");
        QTest::newRow("another format's JSON")
            << QByteArray("{\"format\":\"other\",\"version\":1}\n{}") << QStringLiteral("not a forecast cache file");
        QTest::newRow("a newer format version") << QByteArray(good).replace("\"version\":1}", "\"version\":2}")
                                                << QStringLiteral("format version 2, not 1");
        QTest::newRow("another city's file")
            << readAll(source.filePath(7, Forecast::Source::Model)) << QStringLiteral("metadata of city 7");
        QTest::newRow("the other source's file") << readAll(source.filePath(5, Forecast::Source::Picture))
                                                 << QStringLiteral("metadata of source \"picture\"");
        QTest::newRow("a bad run stamp") << QByteArray(good).replace("\"run\":\"2026121706\"", "\"run\":\"20261217\"")
                                         << QStringLiteral("no valid run stamp");
        // Ten digits that are no date and hour in UTC.
        for (const char *run : {"2026121724", "2026121799", "2026130106", "2026023006", "2026120006", "0000010100"})
            QTest::addRow("run stamp %s", run)
                << QByteArray(good).replace("\"run\":\"2026121706\"", QByteArray("\"run\":\"") + run + '"')
                << QStringLiteral("no valid run stamp");
        QTest::newRow("garbage without a line end") << QByteArray(10000, '\xfe') << QStringLiteral("no metadata line");
        QTest::newRow("garbage with a line end")
            << QByteArray("\x00\x01\x02garbage\n\xff\xfe", 13) << QStringLiteral("not a forecast cache file");
    }
    void badFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        ForecastCache cache(dir.path());
        QVERIFY(cache.store(makeEntry(5, Forecast::Source::Picture, samplePng())));
        QVERIFY(cache.store(makeEntry(6, Forecast::Source::Model)));
        const QString path = cache.filePath(5, Forecast::Source::Model);
        QVERIFY(writeAll(path, bytes));
        LogCapture log;

        QVERIFY(!cache.load(5, QStringLiteral("339"), QStringLiteral("241"), Forecast::Source::Model));
        QVERIFY(!QFile::exists(path));
        const QStringList lines = warnings(log);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("-> WARNING: Forecast cache: 5.model.fc is deleted: "))
                     && lines.first().contains(reason),
                 qPrintable(lines.first()));

        // The neighbours are untouched, and the place takes a new entry.
        QVERIFY(cache.load(5, QStringLiteral("339"), QStringLiteral("241"), Forecast::Source::Picture));
        QVERIFY(cache.load(6, QStringLiteral("339"), QStringLiteral("241"), Forecast::Source::Model));
        QVERIFY(cache.store(makeEntry(5, Forecast::Source::Model)));
        QVERIFY(cache.load(5, QStringLiteral("339"), QStringLiteral("241"), Forecast::Source::Model));
        QCOMPARE(warnings(log).size(), 1);
    }

    // Something other than a regular file at city 5's model path. The load never opens it to read
    // (a pipe would block it for good), removes it when it can, and otherwise names it once and
    // leaves that one place out of the cache; the rest of the cache goes on.
    void notARegularFile_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("warning"); // the one warning, after "-> WARNING: Forecast cache: "
        QTest::addColumn<bool>("removed");
        QTest::newRow("named pipe") << Place::Fifo << "5.model.fc is deleted: a named pipe" << true;
        QTest::newRow("link to a file outside the cache")
            << Place::LinkToOutsideFile << "5.model.fc is deleted: a symbolic link" << true;
        QTest::newRow("link to another good cache file")
            << Place::LinkToCacheFile << "5.model.fc is deleted: a symbolic link" << true;
        QTest::newRow("dangling link") << Place::DanglingLink << "5.model.fc is deleted: a symbolic link" << true;
        QTest::newRow("empty directory") << Place::EmptyDirectory << "5.model.fc is deleted: a directory" << true;
        QTest::newRow("directory with a file in it")
            << Place::FullDirectory
            << "5.model.fc is a directory and cannot be deleted (Directory not empty); this forecast is not cached"
            << false;
    }
    void notARegularFile()
    {
        QFETCH(Place, place);
        QFETCH(QString, warning);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        QTemporaryDir outside;
        ForecastCache cache(dir.path());
        QVERIFY(cache.store(makeEntry(6, Forecast::Source::Model)));
        const QString path = cache.filePath(5, Forecast::Source::Model);
        const QByteArray nativePath = QFile::encodeName(path);
        const QString outsideFile = outside.filePath(QStringLiteral("notes.txt"));
        QVERIFY(writeAll(outsideFile, "the user's own file"));
        switch (place) {
        case Place::Fifo:
            QCOMPARE(::mkfifo(nativePath.constData(), 0600), 0);
            break;
        case Place::LinkToOutsideFile:
            QVERIFY(QFile::link(outsideFile, path));
            break;
        case Place::LinkToCacheFile:
            QVERIFY(QFile::link(cache.filePath(6, Forecast::Source::Model), path));
            break;
        case Place::DanglingLink:
            QVERIFY(QFile::link(outside.filePath(QStringLiteral("gone")), path));
            break;
        case Place::EmptyDirectory:
            QVERIFY(QDir().mkdir(path));
            break;
        case Place::FullDirectory:
            QVERIFY(QDir().mkdir(path));
            QVERIFY(writeAll(path + QStringLiteral("/inside"), "x"));
            break;
        }
        LogCapture log;

        // The load runs on a thread of its own, so that a load stuck on the pipe fails the test
        // instead of stopping the suite; a writer opening the pipe then lets it go.
        auto loaded = std::async(std::launch::async, [&] {
            return cache.load(5, QStringLiteral("339"), QStringLiteral("241"), Forecast::Source::Model).has_value();
        });
        if (loaded.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            const int writer = ::open(nativePath.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer); // the reader's open returns, and its read sees the end
            loaded.wait();
            QFAIL("the load blocked on what stands at the path");
        }
        QVERIFY(!loaded.get());
        QCOMPARE(warnings(log), QStringList{QStringLiteral("-> WARNING: Forecast cache: ") + warning});
        QCOMPARE(placeExists(path), !removed);
        QCOMPARE(readAll(outsideFile), QByteArray("the user's own file"));
        QVERIFY(cache.load(6, QStringLiteral("339"), QStringLiteral("241"), Forecast::Source::Model));

        // The place takes a new entry when it was freed; otherwise the store fails without a
        // second warning, and other places still store.
        cache.markShown(5);
        QCOMPARE(cache.store(makeEntry(5, Forecast::Source::Model)), removed);
        QCOMPARE(cache.load(5, QStringLiteral("339"), QStringLiteral("241"), Forecast::Source::Model).has_value(),
                 removed);
        QVERIFY(cache.store(makeEntry(7, Forecast::Source::Model)));
        QCOMPARE(warnings(log).size(), 1);
        QCOMPARE(QFileInfo(path).isDir(), !removed);
        QCOMPARE(readAll(outsideFile), QByteArray("the user's own file"));
    }

    // A symbolic link put at a cache file's path while the app runs: a store replaces the link
    // with the entry and never writes through it to the file it points at.
    void linkPlacedWhileRunning_data()
    {
        QTest::addColumn<bool>("cityKnown"); // the city had an entry before the link came
        QTest::newRow("over a stored entry") << true;
        QTest::newRow("at a new city's path") << false;
    }
    void linkPlacedWhileRunning()
    {
        QFETCH(bool, cityKnown);
        QTemporaryDir dir;
        QTemporaryDir outside;
        ForecastCache cache(dir.path());
        if (cityKnown)
            QVERIFY(cache.store(makeEntry(5, Forecast::Source::Model)));
        const QString path = cache.filePath(5, Forecast::Source::Model);
        const QString target = outside.filePath(QStringLiteral("target"));
        QVERIFY(writeAll(target, "the user's own file"));
        QFile::remove(path);
        QVERIFY(QFile::link(target, path));
        LogCapture log;

        QVERIFY(cache.store(makeEntry(5, Forecast::Source::Model, "{\"fresh\":true}")));
        QCOMPARE(readAll(target), QByteArray("the user's own file"));
        QVERIFY(!QFileInfo(path).isSymLink());
        QVERIFY(QFileInfo(path).isFile());
        const auto loaded = cache.load(5, QStringLiteral("339"), QStringLiteral("241"), Forecast::Source::Model);
        QVERIFY(loaded);
        QCOMPARE(loaded->payload, QByteArray("{\"fresh\":true}"));
        QCOMPARE(log.messages(), QStringList());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("5.model.fc")});
    }

    // A fetch time after now (the clock has been set back since) is a good entry that is just new.
    void fetchTimeInTheFuture()
    {
        QTemporaryDir dir;
        ForecastCache cache(dir.path());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        ForecastCache::Entry entry = makeEntry(3, Forecast::Source::Model);
        entry.fetched = now.addSecs(5 * 3600);
        QVERIFY(cache.store(entry));
        LogCapture log;

        const std::optional<ForecastCache::Entry> loaded =
            cache.load(3, QStringLiteral("339"), QStringLiteral("241"), Forecast::Source::Model);
        QVERIFY(loaded);
        QVERIFY(QFile::exists(cache.filePath(3, Forecast::Source::Model)));
        const QString age = cachedForecastAgeText(loaded->fetched, now, QTimeZone::utc());
        QVERIFY2(age.endsWith(QStringLiteral(" — только что")), qPrintable(age));
        QCOMPARE(log.messages(), QStringList());
    }

    // The full disk is a file size limit (RLIMIT_FSIZE) below the payload: the kernel refuses the
    // write with EFBIG, as it refuses one on a full disk with ENOSPC, and QSaveFile sees the failure.
    void unwritableDirectory_data()
    {
        QTest::addColumn<Unwritable>("kind");
        QTest::newRow("read-only directory") << Unwritable::ReadOnly;
        QTest::newRow("a file in place of the directory") << Unwritable::FileInPlace;
        QTest::newRow("a file in place of a parent") << Unwritable::FileInPlaceOfParent;
        QTest::newRow("full disk") << Unwritable::FullDisk;
    }
    void unwritableDirectory()
    {
        QFETCH(Unwritable, kind);
        QTemporaryDir dir;
        QString directory = dir.path() + QStringLiteral("/forecasts");
        QByteArray payload = "{\"small\":true}";
        std::optional<QByteArray> earlier; // what city 1's model file held before
        // Puts back what the case changed, even when a check fails on the way.
        std::function<void()> lift;
        const auto liftOnExit = qScopeGuard([&lift] {
            if (lift)
                lift();
        });

        switch (kind) {
        case Unwritable::ReadOnly: {
            if (geteuid() == 0)
                QSKIP("Running as root: the permissions of a directory cannot make a write fail");
            QVERIFY(ForecastCache(directory).store(makeEntry(1, Forecast::Source::Model)));
            earlier = readAll(ForecastCache(directory).filePath(1, Forecast::Source::Model));
            lift = [directory] {
                QFile::setPermissions(directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            };
            QVERIFY(QFile::setPermissions(directory, QFile::ReadOwner | QFile::ExeOwner));
            break;
        }
        case Unwritable::FileInPlace:
            QVERIFY(writeAll(directory, "not a directory"));
            break;
        case Unwritable::FileInPlaceOfParent:
            QVERIFY(writeAll(directory, "not a directory"));
            directory += QStringLiteral("/forecasts");
            break;
        case Unwritable::FullDisk: {
            QVERIFY(ForecastCache(directory).store(makeEntry(1, Forecast::Source::Model)));
            earlier = readAll(ForecastCache(directory).filePath(1, Forecast::Source::Model));
            payload = QByteArray(64 * 1024, 'x');
            lift = limitFileSize(4096);
            QVERIFY(lift);
            break;
        }
        }

        ForecastCache cache(directory);
        LogCapture log;
        QVERIFY(!cache.store(makeEntry(1, Forecast::Source::Model, payload, QStringLiteral("2026121800"))));
        QVERIFY(!cache.store(makeEntry(2, Forecast::Source::Model, payload)));
        QVERIFY(!cache.store(makeEntry(1, Forecast::Source::Picture, payload)));
        if (kind == Unwritable::FullDisk) {
            // The limit would cut the test's own output too; a read-only directory stays so for
            // the loads below.
            lift();
            lift = nullptr;
        }

        const QStringList lines = warnings(log);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("-> WARNING: Forecast cache: cannot write to ") + directory),
                 qPrintable(lines.first()));
        QCOMPARE(log.messages(), lines);

        // Loading and showing go on quietly; an earlier entry is whole and still there.
        cache.markShown(1);
        const std::optional<ForecastCache::Entry> loaded =
            cache.load(1, QStringLiteral("339"), QStringLiteral("241"), Forecast::Source::Model);
        QCOMPARE(loaded.has_value(), earlier.has_value());
        if (earlier) {
            QCOMPARE(loaded->run, QStringLiteral("2026121706"));
            QCOMPARE(readAll(cache.filePath(1, Forecast::Source::Model)), *earlier);
        }
        QVERIFY(!cache.load(2, QStringLiteral("339"), QStringLiteral("241"), Forecast::Source::Model));
        QCOMPARE(log.messages(), lines);
        if (QFileInfo(directory).isDir())
            QCOMPARE(QDir(directory).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("1.model.fc")});
    }

    // An entry the cache would not read back is refused before anything is written.
    void malformedEntry_data()
    {
        QTest::addColumn<ForecastCache::Entry>("entry");
        QTest::addColumn<QString>("reason");
        ForecastCache::Entry entry = makeEntry(1, Forecast::Source::Model);
        entry.cityId = 0;
        QTest::newRow("city id 0") << entry << QStringLiteral("no valid city id");
        entry = makeEntry(1, Forecast::Source::Picture);
        entry.payload.clear();
        QTest::newRow("empty payload") << entry << QStringLiteral("empty payload");
        entry = makeEntry(1, Forecast::Source::Model);
        entry.fetched = QDateTime();
        QTest::newRow("no fetch time") << entry << QStringLiteral("no valid fetch time");
        QTest::newRow("short run stamp") << makeEntry(1, Forecast::Source::Model, {}, QStringLiteral("20261217"))
                                         << QStringLiteral("run stamp \"20261217\" is not YYYYMMDDHH");
        QTest::newRow("empty run stamp") << makeEntry(1, Forecast::Source::Model, {}, QString())
                                         << QStringLiteral("run stamp \"\" is not YYYYMMDDHH");
        QTest::newRow("run stamp with hour 24")
            << makeEntry(1, Forecast::Source::Model, {}, QStringLiteral("2026121724"))
            << QStringLiteral("run stamp \"2026121724\" is not YYYYMMDDHH");
        QTest::newRow("run stamp of 31 April")
            << makeEntry(1, Forecast::Source::Picture, {}, QStringLiteral("2026043106"))
            << QStringLiteral("run stamp \"2026043106\" is not YYYYMMDDHH");
    }
    void malformedEntry()
    {
        QFETCH(ForecastCache::Entry, entry);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        ForecastCache cache(dir.path() + QStringLiteral("/forecasts"));
        LogCapture log;
        QVERIFY(!cache.store(entry));
        QCOMPARE(
            log.messages(),
            QStringList{
                QStringLiteral("-> WARNING: Forecast cache: not storing city %1: %2").arg(entry.cityId).arg(reason)});
        QVERIFY(!QFileInfo::exists(cache.directory()));
    }

    void missingDirectoryLoadsNothingQuietly()
    {
        QTemporaryDir dir;
        ForecastCache cache(dir.path() + QStringLiteral("/not/there"));
        LogCapture log;
        QVERIFY(!cache.load(1, QStringLiteral("339"), QStringLiteral("241"), Forecast::Source::Model));
        cache.markShown(1);
        QVERIFY(!QFileInfo::exists(cache.directory()));
        QCOMPARE(log.messages(), QStringList());
    }

    void logText_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<QDateTime>("fetched");
        QTest::addColumn<QString>("expected");
        QTest::newRow("given in UTC") << QStringLiteral("2026121706") << kFetched
                                      << QStringLiteral("Cached forecast: run 2026121706, saved 2026-12-17T14:00:05");
        QTest::newRow("given in local time")
            << QStringLiteral("2026121706") << QDateTime(QDate(2026, 12, 17), QTime(14, 0, 5), Qt::LocalTime)
            << QStringLiteral("Cached forecast: run 2026121706, saved 2026-12-17T14:00:05");
        QTest::newRow("into the next year locally")
            << QStringLiteral("2026123118") << QDateTime(QDate(2026, 12, 31), QTime(22, 30, 59, 999), Qt::UTC)
            << QStringLiteral("Cached forecast: run 2026123118, saved 2027-01-01T01:30:59");
    }
    void logText()
    {
        QFETCH(QString, run);
        QFETCH(QDateTime, fetched);
        QFETCH(QString, expected);
        QCOMPARE(cachedForecastLogText(run, fetched), expected);
    }

    // The computer's clock is Moscow's (initTestCase); the line follows the place's zone.
    void ageText_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<QString>("expected");
        const qint64 minute = 60, hour = 3600, day = 86400;
        const QByteArray moscow("Europe/Moscow");
        const auto row = [](const char *name, const QByteArray &zone, qint64 age, const QString &expected) {
            QTest::newRow(name) << zone << age << expected;
        };
        row("0 s", moscow, 0, QStringLiteral("Прогноз от 17.12 14:00 — только что"));
        row("59 s", moscow, 59, QStringLiteral("Прогноз от 17.12 14:00 — только что"));
        row("60 s", moscow, minute, QStringLiteral("Прогноз от 17.12 14:00 — 1 мин назад"));
        row("59 min 59 s", moscow, hour - 1, QStringLiteral("Прогноз от 17.12 14:00 — 59 мин назад"));
        row("1 h", moscow, hour, QStringLiteral("Прогноз от 17.12 14:00 — 1 ч назад"));
        row("3 h", moscow, 3 * hour, QStringLiteral("Прогноз от 17.12 14:00 — 3 ч назад"));
        row("23 h 59 min", moscow, day - minute, QStringLiteral("Прогноз от 17.12 14:00 — 23 ч назад"));
        row("24 h: yesterday", moscow, day, QStringLiteral("Прогноз от 17.12 14:00 — вчера"));
        row("33 h 59 min: still yesterday", moscow, day + 10 * hour - minute,
            QStringLiteral("Прогноз от 17.12 14:00 — вчера"));
        row("34 h: two midnights, one whole day", moscow, day + 10 * hour,
            QStringLiteral("Прогноз от 17.12 14:00 — 1 день назад"));
        row("2 days", moscow, 2 * day, QStringLiteral("Прогноз от 17.12 14:00 — 2 дня назад"));
        row("4 days", moscow, 4 * day, QStringLiteral("Прогноз от 17.12 14:00 — 4 дня назад"));
        row("5 days", moscow, 5 * day, QStringLiteral("Прогноз от 17.12 14:00 — 5 дней назад"));
        row("11 days", moscow, 11 * day, QStringLiteral("Прогноз от 17.12 14:00 — 11 дней назад"));
        row("12 days", moscow, 12 * day, QStringLiteral("Прогноз от 17.12 14:00 — 12 дней назад"));
        row("21 days", moscow, 21 * day, QStringLiteral("Прогноз от 17.12 14:00 — 21 день назад"));
        row("22 days", moscow, 22 * day, QStringLiteral("Прогноз от 17.12 14:00 — 22 дня назад"));
        row("40 days", moscow, 40 * day + 5 * hour, QStringLiteral("Прогноз от 17.12 14:00 — 40 дней назад"));
        row("101 days", moscow, 101 * day, QStringLiteral("Прогноз от 17.12 14:00 — 101 день назад"));
        row("111 days", moscow, 111 * day, QStringLiteral("Прогноз от 17.12 14:00 — 111 дней назад"));
        row("1 s in the future", moscow, -1, QStringLiteral("Прогноз от 17.12 14:00 — только что"));
        row("2 days in the future", moscow, -2 * day, QStringLiteral("Прогноз от 17.12 14:00 — только что"));
        // The place's clock, not the computer's: the hour, and which day was yesterday.
        row("Kaliningrad", "Europe/Kaliningrad", 3 * hour, QStringLiteral("Прогноз от 17.12 13:00 — 3 ч назад"));
        row("Kolkata, half an hour", "Asia/Kolkata", 3 * hour, QStringLiteral("Прогноз от 17.12 16:30 — 3 ч назад"));
        row("UTC", "UTC", 3 * hour, QStringLiteral("Прогноз от 17.12 11:00 — 3 ч назад"));
        row("Sao Paulo: 36 h is yesterday there", "America/Sao_Paulo", day + 12 * hour,
            QStringLiteral("Прогноз от 17.12 08:00 — вчера"));
        row("Moscow: 36 h is two midnights", moscow, day + 12 * hour,
            QStringLiteral("Прогноз от 17.12 14:00 — 1 день назад"));
        row("Sao Paulo into the next year", "America/Sao_Paulo", 15 * day,
            QStringLiteral("Прогноз от 17.12 08:00 — 15 дней назад"));
    }
    void ageText()
    {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, age);
        QFETCH(QString, expected);
        const QTimeZone place(zone);
        QVERIFY(place.isValid());
        QCOMPARE(cachedForecastAgeText(kFetched, kFetched.addSecs(age), place), expected);
    }
};

QTEST_GUILESS_MAIN(TestForecastCache)
#include "tst_forecastcache.moc"
