// Preferences: load, save, restart round trips and damaged stores.
#include "app/appstate.h"
#include "app/preferences.h"
#include "logcapture.h"

#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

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
        QVERIFY(log.messages().first().startsWith("_savePreferences(): "));
        AppState again;
        prefs.loadNow(again, kRunAtOnce); // the store's memory still holds the values of this run
        QCOMPARE(again.hideAds(), true);
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
