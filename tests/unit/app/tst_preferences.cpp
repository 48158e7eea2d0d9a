// Preferences: load, save, restart round trips and damaged stores.
#include "app/appstate.h"
#include "app/preferences.h"
#include "app/settings.h"
#include "filesizelimit.h"
#include "logcapture.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Runs the change at once, as the home screen's rebuild request does.
const Preferences::RebuildRequest kRunAtOnce = [](const std::function<void()> &change) { change(); };

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_case = 0;
    // A new file for every test function and row: QSettings caches parsed files by name, and two
    // fixtures of equal size written within one millisecond would look unchanged to it.
    QString m_path;
    QString path() const { return m_path; }

private slots:
    void init() { m_path = m_dir.filePath(QStringLiteral("prefs-%1.conf").arg(++m_case)); }

    void emptyStoreKeepsInitialValues()
    {
        AppState state;
        Preferences prefs(path());
        LogCapture log;
        prefs.loadNow(state, kRunAtOnce);
        QCOMPARE(log.messages(), QStringList{"-> _loadPreferences(): null, null, null, null, null, []"});
        QCOMPARE(state.cityId(), 1);
        QCOMPARE(state.cityName(), QStringLiteral("Калининград (РФ)"));
        QCOMPARE(state.cityRow(), QStringLiteral("339"));
        QCOMPARE(state.cityCol(), QStringLiteral("241"));
        QCOMPARE(state.hideAds(), false);
        QVERIFY(state.favorites().isEmpty());
        QVERIFY(state.prefsLoaded());
    }

    void saveLineAndStoredForm()
    {
        AppState state;
        state.setFavorites({3, 1, 7});
        LogCapture log;
        {
            Preferences prefs(path());
            prefs.saveNow(state);
        }
        QCOMPARE(log.messages(), QStringList{"_savePreferences(): Калининград (РФ), 339, 241, false, [3, 1, 7]"});
        QSettings raw(path(), QSettings::NativeFormat);
        QCOMPARE(raw.value("favorites").toString(), QStringLiteral("[3,1,7]"));
    }

    // Every scalar comes back as text from a new process; a fresh store object reads the file anew.
    void restartRoundTrip_data()
    {
        QTest::addColumn<QList<int>>("favorites");
        QTest::addColumn<bool>("hideAds");
        QTest::newRow("three favourites, strip removed") << QList<int>{3, 1, 7} << true;
        QTest::newRow("no favourites") << QList<int>{} << false;
        QTest::newRow("one favourite") << QList<int>{42} << false;
    }
    void restartRoundTrip()
    {
        QFETCH(QList<int>, favorites);
        QFETCH(bool, hideAds);
        AppState before;
        before.setCityId(17);
        before.setCityName(QStringLiteral("Минск (РБ), центр"));
        before.setCityRow(QStringLiteral("0300"));
        before.setCityCol(QStringLiteral("380"));
        before.setHideAds(hideAds);
        before.setFavorites(favorites);
        {
            Preferences prefs(path());
            prefs.saveNow(before);
        }
        AppState after;
        LogCapture log;
        Preferences reread(path());
        reread.loadNow(after, kRunAtOnce);
        QCOMPARE(after.cityId(), 17);
        QCOMPARE(after.cityName(), before.cityName());
        QCOMPARE(after.cityRow(), QStringLiteral("0300"));
        QCOMPARE(after.cityCol(), QStringLiteral("380"));
        QCOMPARE(after.hideAds(), hideAds);
        QCOMPARE(after.favorites(), favorites);
        QVERIFY(after.prefsLoaded());
        QCOMPARE(log.messages().last(),
                 QStringLiteral("-> _loadPreferences(): 17, Минск (РБ), центр, 0300, 380, %1, %2")
                     .arg(hideAds ? "true" : "false", Preferences::listText(favorites)));
    }

    void removingTheLastFavouriteStoresEmptyList()
    {
        AppState state;
        state.setFavorites({5});
        Preferences prefs(path());
        prefs.saveNow(state);
        state.setFavorites({});
        prefs.saveNow(state);
        AppState after;
        after.setFavorites({9});
        Preferences reread(path());
        reread.loadNow(after, kRunAtOnce);
        QVERIFY(after.favorites().isEmpty());
    }

    // Entries written by something else: each bad one is skipped with a warning, the rest load
    // and the forecast can still show (prefsLoaded is set).
    void wrongTypedEntries_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("warnedKeys");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("hideAds");
        QTest::addColumn<QList<int>>("favorites");
        QTest::newRow("id not a number") << QByteArray("[General]\nid=abc\ncity=X\nadv=true\nfavorites=\"[2]\"\n")
                                         << QStringList{"id"} << 1 << true << QList<int>{2};
        QTest::newRow("adv not a boolean")
            << QByteArray("[General]\nid=4\nadv=yes\n") << QStringList{"adv"} << 4 << false << QList<int>{};
        QTest::newRow("favorites not JSON") << QByteArray("[General]\nid=4\nfavorites=\"3;1\"\n")
                                            << QStringList{"favorites"} << 4 << false << QList<int>{};
        QTest::newRow("favorites an object") << QByteArray("[General]\nid=4\nfavorites=\"{}\"\n")
                                             << QStringList{"favorites"} << 4 << false << QList<int>{};
        QTest::newRow("favorites with a text element") << QByteArray("[General]\nid=4\nfavorites=\"[1,\\\"2\\\"]\"\n")
                                                       << QStringList{"favorites"} << 4 << false << QList<int>{};
        QTest::newRow("favorites with a fraction")
            << QByteArray("[General]\nfavorites=\"[1.5]\"\n") << QStringList{"favorites"} << 1 << false << QList<int>{};
        QTest::newRow("favorites out of int range") << QByteArray("[General]\nfavorites=\"[1e30, 2147483648]\"\n")
                                                    << QStringList{"favorites"} << 1 << false << QList<int>{};
        QTest::newRow("unquoted favourites list is still read")
            << QByteArray("[General]\nfavorites=[3,1,7]\n") << QStringList{} << 1 << false << QList<int>{3, 1, 7};
        QTest::newRow("city given as a list")
            << QByteArray("[General]\ncity=a, b\nid=2\n") << QStringList{"city"} << 2 << false << QList<int>{};
    }
    void wrongTypedEntries()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, warnedKeys);
        QFETCH(int, id);
        QFETCH(bool, hideAds);
        QFETCH(QList<int>, favorites);
        writeFile(path(), file);
        AppState state;
        LogCapture log;
        Preferences prefs(path());
        prefs.loadNow(state, kRunAtOnce);
        QVERIFY(state.prefsLoaded());
        QCOMPARE(state.cityId(), id);
        QCOMPARE(state.hideAds(), hideAds);
        QCOMPARE(state.favorites(), favorites);
        QStringList warned;
        for (const QString &m : log.messages())
            if (m.startsWith("-> WARNING: stored preference \""))
                warned << m.section('"', 1, 1);
        QCOMPARE(warned, warnedKeys);
        QVERIFY(log.messages().last().startsWith("-> _loadPreferences(): "));
        QCOMPARE(readFile(path()), file); // a load never rewrites the file
    }

    void loneSurrogateInATextSurvivesASave_data()
    {
        QTest::addColumn<QByteArray>("city");
        QTest::addColumn<QString>("loaded");
        // The ini reader turns "\\xHHHH" into that UTF-16 code unit, surrogate or not.
        QTest::newRow("lone high surrogate") << QByteArray("A\\xdb68Z") << QStringLiteral("A\uFFFDZ");
        QTest::newRow("lone low surrogate at the end") << QByteArray("Минск\\xdc00") << QStringLiteral("Минск\uFFFD");
    }
    void loneSurrogateInATextSurvivesASave()
    {
        QFETCH(QByteArray, city);
        QFETCH(QString, loaded);
        writeFile(path(), "[General]\nid=2\ncity=" + city + "\nrow=352\ncol=355\n");
        AppState state;
        {
            Preferences prefs(path());
            prefs.loadNow(state, kRunAtOnce);
        }
        QCOMPARE(state.cityName(), loaded);

        const QString saved = m_dir.filePath(QStringLiteral("saved-%1.conf").arg(m_case));
        LogCapture log;
        {
            Preferences out(saved);
            out.saveNow(state);
        }
        QVERIFY2(log.messages().last().startsWith("_savePreferences(): "), qPrintable(log.messages().last()));
        AppState again;
        Preferences reread(saved);
        reread.loadNow(again, kRunAtOnce);
        QCOMPARE(again.cityName(), loaded);
        QCOMPARE(again.cityId(), 2);
    }

    // The chosen length: stored as its model's name; an older file without it, or a stored value
    // that is no model name or not text, gives the default while the other entries still load.
    void modelEntry_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Forecast::WeatherModel>("model");
        QTest::addColumn<QStringList>("warnedKeys");
        const QByteArray others("[General]\nid=4\nadv=true\nfavorites=\"[2,5]\"\n");
        QTest::newRow("older file, no model") << others << Forecast::WeatherModel::Um4_60 << QStringList{};
        QTest::newRow("5 days") << others + "model=um4_120\n" << Forecast::WeatherModel::Um4_120 << QStringList{};
        QTest::newRow("10 days") << others + "model=gfs\n" << Forecast::WeatherModel::Gfs << QStringList{};
        QTest::newRow("unknown word") << others + "model=um4_240\n"
                                      << Forecast::WeatherModel::Um4_60 << QStringList{"model"};
        QTest::newRow("other letter case") << others + "model=GFS\n"
                                           << Forecast::WeatherModel::Um4_60 << QStringList{"model"};
        QTest::newRow("a number") << others + "model=2\n" << Forecast::WeatherModel::Um4_60 << QStringList{"model"};
        QTest::newRow("a list") << others + "model=gfs, um4_60\n"
                                << Forecast::WeatherModel::Um4_60 << QStringList{"model"};
    }
    void modelEntry()
    {
        QFETCH(QByteArray, file);
        QFETCH(Forecast::WeatherModel, model);
        QFETCH(QStringList, warnedKeys);
        writeFile(path(), file);
        AppState state;
        LogCapture log;
        Preferences prefs(path());
        prefs.loadNow(state, kRunAtOnce);
        QCOMPARE(state.weatherModel(), model);
        QCOMPARE(state.cityId(), 4);
        QCOMPARE(state.hideAds(), true);
        QCOMPARE(state.favorites(), (QList<int>{2, 5}));
        QStringList warned;
        for (const QString &m : log.messages())
            if (m.startsWith("-> WARNING: stored preference \""))
                warned << m.section('"', 1, 1);
        QCOMPARE(warned, warnedKeys);
        // The load's line is the one it always was.
        QCOMPARE(log.messages().last(), QStringLiteral("-> _loadPreferences(): 4, null, null, null, true, [2, 5]"));
    }

    void modelRoundTrip_data()
    {
        QTest::addColumn<Forecast::WeatherModel>("model");
        QTest::newRow("2 days") << Forecast::WeatherModel::Um4_60;
        QTest::newRow("5 days") << Forecast::WeatherModel::Um4_120;
        QTest::newRow("10 days") << Forecast::WeatherModel::Gfs;
    }
    void modelRoundTrip()
    {
        QFETCH(Forecast::WeatherModel, model);
        AppState before;
        before.setWeatherModel(model);
        Preferences(path()).saveNow(before);
        for (const Forecast::WeatherModel other : {Forecast::WeatherModel::Um4_60, Forecast::WeatherModel::Gfs}) {
            AppState after;
            after.setWeatherModel(other);
            Preferences(path()).loadNow(after, kRunAtOnce);
            QCOMPARE(after.weatherModel(), model);
        }
    }

    // The chart's units: stored by name; an older file without them loads гПа and м/с, and a value
    // that is no unit's name keeps that default with a warning naming the entry, while the other
    // entries still load and the load's line stays as it was.
    void unitsEntry_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("pressure");
        QTest::addColumn<QString>("wind");
        QTest::addColumn<QStringList>("warnedKeys");
        const QByteArray others("[General]\nid=4\nadv=true\nfavorites=\"[2,5]\"\nmodel=gfs\n");
        QTest::newRow("older file, no units") << others << "hPa"
                                              << "m/s" << QStringList{};
        QTest::newRow("mmHg and km/h") << others + "pressureUnit=mmHg\nwindUnit=km/h\n"
                                       << "mmHg"
                                       << "km/h" << QStringList{};
        QTest::newRow("only the pressure") << others + "pressureUnit=mmHg\n"
                                           << "mmHg"
                                           << "m/s" << QStringList{};
        QTest::newRow("unknown pressure unit") << others + "pressureUnit=inHg\nwindUnit=km/h\n"
                                               << "hPa"
                                               << "km/h" << QStringList{"pressureUnit"};
        QTest::newRow("other letter case") << others + "pressureUnit=mmhg\nwindUnit=KM/H\n"
                                           << "hPa"
                                           << "m/s" << QStringList{"pressureUnit", "windUnit"};
        QTest::newRow("a number") << others + "windUnit=3.6\n"
                                  << "hPa"
                                  << "m/s" << QStringList{"windUnit"};
        QTest::newRow("a list") << others + "pressureUnit=hPa, mmHg\n"
                                << "hPa"
                                << "m/s" << QStringList{"pressureUnit"};
    }
    void unitsEntry()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, pressure);
        QFETCH(QString, wind);
        QFETCH(QStringList, warnedKeys);
        writeFile(path(), file);
        AppState state;
        // A stored unit replaces whatever the state held, a missing one gives the default.
        state.setPressureUnit(QStringLiteral("mmHg"));
        state.setWindUnit(QStringLiteral("km/h"));
        LogCapture log;
        Preferences(path()).loadNow(state, kRunAtOnce);
        QCOMPARE(state.pressureUnit(), pressure);
        QCOMPARE(state.windUnit(), wind);
        QCOMPARE(state.weatherModel(), Forecast::WeatherModel::Gfs);
        QCOMPARE(state.favorites(), (QList<int>{2, 5}));
        QStringList warned;
        for (const QString &m : log.messages())
            if (m.startsWith("-> WARNING: stored preference \""))
                warned << m.section('"', 1, 1);
        QCOMPARE(warned, warnedKeys);
        QCOMPARE(log.messages().last(), QStringLiteral("-> _loadPreferences(): 4, null, null, null, true, [2, 5]"));
    }

    void unitsRoundTrip_data()
    {
        QTest::addColumn<QString>("pressure");
        QTest::addColumn<QString>("wind");
        QTest::newRow("defaults") << "hPa"
                                  << "m/s";
        QTest::newRow("mmHg, km/h") << "mmHg"
                                    << "km/h";
        QTest::newRow("mmHg, m/s") << "mmHg"
                                   << "m/s";
    }
    void unitsRoundTrip()
    {
        QFETCH(QString, pressure);
        QFETCH(QString, wind);
        AppState before;
        before.setPressureUnit(pressure);
        before.setWindUnit(wind);
        Preferences(path()).saveNow(before);
        const QSettings stored(path(), QSettings::NativeFormat);
        QCOMPARE(stored.value("pressureUnit").toString(), pressure);
        QCOMPARE(stored.value("windUnit").toString(), wind);
        AppState after;
        after.setPressureUnit(pressure == "hPa" ? "mmHg" : "hPa");
        after.setWindUnit(wind == "m/s" ? "km/h" : "m/s");
        Preferences(path()).loadNow(after, kRunAtOnce);
        QCOMPARE(after.pressureUnit(), pressure);
        QCOMPARE(after.windUnit(), wind);
        QCOMPARE(after.units(), before.units());
    }

    // --model sets the run's model, not the stored one: saves keep the stored choice until the user
    // chooses a length.
    void modelOptionIsNotStored()
    {
        writeFile(path(), "[General]\nmodel=um4_120\n");
        Settings settings;
        settings.model = Forecast::WeatherModel::Gfs;
        setAppSettings(settings);
        const auto restore = qScopeGuard([] { setAppSettings(Settings()); });
        AppState state;
        Preferences prefs(path());
        prefs.loadNow(state, kRunAtOnce);
        QCOMPARE(state.weatherModel(), Forecast::WeatherModel::Gfs);
        state.setCityId(9);
        prefs.saveNow(state);
        QCOMPARE(QSettings(path(), QSettings::NativeFormat).value("model").toString(), QStringLiteral("um4_120"));
        QCOMPARE(QSettings(path(), QSettings::NativeFormat).value("id").toString(), QStringLiteral("9"));
        state.setWeatherModel(Forecast::WeatherModel::Um4_60);
        prefs.modelChosen();
        prefs.saveNow(state);
        QCOMPARE(QSettings(path(), QSettings::NativeFormat).value("model").toString(), QStringLiteral("um4_60"));
    }

    void unparsableFileIsLeftAloneUntilASave()
    {
        const QByteArray garbage("[General\nid=5\nadv=true\n");
        writeFile(path(), garbage);
        AppState state;
        LogCapture log;
        Preferences prefs(path());
        prefs.loadNow(state, kRunAtOnce);
        QVERIFY(state.prefsLoaded());
        QCOMPARE(state.cityId(), 1);
        QVERIFY(log.messages().first().startsWith("-> WARNING: the preferences file"));
        QCOMPARE(readFile(path()), garbage);

        state.setHideAds(true);
        prefs.saveNow(state);
        AppState after;
        Preferences reread(path());
        reread.loadNow(after, kRunAtOnce);
        QCOMPARE(after.hideAds(), true);
    }

    void saveWritesValuesOfTheMomentItRuns()
    {
        AppState state;
        Preferences prefs(path());
        prefs.save(state);
        state.setCityName(QStringLiteral("Гродно (РБ)"));
        QTRY_VERIFY(QFile::exists(path()));
        QSettings raw(path(), QSettings::NativeFormat);
        QCOMPARE(raw.value("city").toString(), QStringLiteral("Гродно (РБ)"));
    }

    void loadRunsBeforeALaterSave()
    {
        AppState stored;
        stored.setCityId(9);
        stored.setHideAds(true);
        Preferences(path()).saveNow(stored);

        AppState state;
        Preferences prefs(path());
        LogCapture log;
        prefs.load(state, kRunAtOnce);
        prefs.save(state);
        QTRY_VERIFY(state.prefsLoaded());
        QTRY_VERIFY(!log.messages().filter(QStringLiteral("_savePreferences(): ")).isEmpty());
        QSettings raw(path(), QSettings::NativeFormat);
        QCOMPARE(raw.value("id").toString(), QStringLiteral("9"));
        QCOMPARE(raw.value("adv").toString(), QStringLiteral("true"));
    }

    void readOnlyDirectoryDoesNotStopTheRun()
    {
        if (geteuid() == 0)
            QSKIP("root writes into read-only directories: the failure cannot happen");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("sub/meteogram.conf"));
        QDir().mkpath(dir.filePath("sub"));
        QVERIFY(QFile::setPermissions(dir.filePath("sub"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Writable again however the test ends, so the temporary directory can be removed.
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(dir.filePath("sub"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        AppState state;
        state.setHideAds(true);
        Preferences prefs(file);
        LogCapture log;
        prefs.saveNow(state);
        QCOMPARE(log.messages().size(), 1);
        QVERIFY(log.messages().first().startsWith("<!> The preferences cannot be saved to " + file + ": "));
        AppState again;
        // A load reads what is on disk: nothing was written, so nothing is found. The run itself
        // keeps its values in the state.
        log.clear();
        prefs.loadNow(again, kRunAtOnce);
        QCOMPARE(log.messages(), QStringList{"-> _loadPreferences(): null, null, null, null, null, []"});
        QVERIFY(!QFile::exists(file));
    }

    // A save that cannot write the file says so with the reason, never "_savePreferences(): "; the
    // stored file stays as it was, and a later save that can write is logged as usual.
    void failedSave_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("reason"); // a part of the failure line's reason
        QTest::newRow("a file where the directory should be") << "parent is a file"
                                                              << "";
        QTest::newRow("read-only directory") << "read-only"
                                             << "";
        QTest::newRow("full disk") << "full disk"
                                   << "written only in part";
    }
    void failedSave()
    {
        QFETCH(QString, cause);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString file = dir.filePath(QStringLiteral("sub/meteogram.conf"));
        QVERIFY(QDir().mkpath(dir.filePath("sub")));
        AppState stored;
        stored.setCityName(QStringLiteral("Гродно (РБ)"));
        Preferences(file).saveNow(stored);
        const QByteArray before = readFile(file);
        QVERIFY(before.contains("city="));

        std::function<void()> lift; // makes the file writable again
        const auto liftOnExit = qScopeGuard([&lift] {
            if (lift)
                lift();
        });
        if (cause == QLatin1String("parent is a file")) {
            file = dir.filePath(QStringLiteral("sub/meteogram.conf/meteogram.conf"));
        } else if (cause == QLatin1String("read-only")) {
            if (geteuid() == 0)
                QSKIP("root writes into read-only directories: the failure cannot happen");
            QVERIFY(QFile::setPermissions(dir.filePath("sub"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            lift = [&] {
                QFile::setPermissions(dir.filePath("sub"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            };
        } else {
            // A file size limit below the file's size: the kernel refuses the write with EFBIG as it
            // refuses one on a full disk with ENOSPC.
            lift = limitFileSize(300);
            QVERIFY(lift);
        }

        AppState state;
        state.setCityName(QStringLiteral("Августов (РП)"));
        QList<int> favorites; // a file larger than the size limit, whose lock file is not
        for (int id = 1; id <= 150; ++id)
            favorites << id;
        state.setFavorites(favorites);
        Preferences prefs(file);
        LogCapture log;
        prefs.saveNow(state);
        prefs.saveNow(state);
        if (lift)
            lift(); // the size limit would cut the test's own output too
        lift = nullptr;
        const QStringList lines = log.messages();
        QCOMPARE(lines.size(), 2);
        for (const QString &line : lines) {
            QVERIFY2(line.startsWith("<!> The preferences cannot be saved to " + file + ": ") && line.contains(reason),
                     qPrintable(line));
        }
        QCOMPARE(readFile(dir.filePath("sub/meteogram.conf")), before);

        if (cause != QLatin1String("parent is a file")) {
            log.clear();
            prefs.saveNow(state);
            QCOMPARE(log.messages().size(), 1);
            QVERIFY2(
                log.messages().first().startsWith("_savePreferences(): Августов (РП), 339, 241, false, [1, 2, 3, "),
                qPrintable(log.messages().first()));
            QVERIFY(readFile(file).contains(QStringLiteral("Августов").toUtf8()));
        }
    }

    // A save killed between writing its temporary file and renaming it leaves that file behind;
    // the next start deletes it once it is old, and nothing else.
    void staleTemporaryFilesDeleted()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("meteogram.conf"));
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
        const auto place = [&](const QString &name, const QDateTime &time) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[General]\nid=2\n");
            QVERIFY(f.flush());
            QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
        };
        place(QStringLiteral("meteogram.conf.aB3dE9"), old); // left by a killed save
        place(QStringLiteral("meteogram.conf.Zz0000"), old); // and another one
        place(QStringLiteral("meteogram.conf.q1W2e3"), QDateTime::currentDateTime()); // a save in progress
        place(QStringLiteral("meteogram.conf.lock"), old); // not of the writer's pattern
        place(QStringLiteral("meteogram.conf.aB3dE9x"), old);
        place(QStringLiteral("other.conf.aB3dE9"), old);
        QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("meteogram.conf.dir123"))));
        writeFile(file, "[General]\nid=5\n");

        AppState state;
        Preferences prefs(file);
        LogCapture log;
        prefs.loadNow(state, kRunAtOnce);
        QCOMPARE(state.cityId(), 5);
        QStringList left =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left.sort();
        QCOMPARE(left,
                 (QStringList{"meteogram.conf", "meteogram.conf.aB3dE9x", "meteogram.conf.dir123",
                              "meteogram.conf.lock", "meteogram.conf.q1W2e3", "other.conf.aB3dE9"}));
        QCOMPARE(log.messages().filter(QStringLiteral("left by an unfinished save")).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
