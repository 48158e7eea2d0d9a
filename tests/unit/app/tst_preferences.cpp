// Preferences: load, save, restart round trips and damaged stores.
#include "app/appstate.h"
#include "app/place.h"
#include "app/preferences.h"
#include "app/savedplace.h"
#include "app/settings.h"
#include "filesizelimit.h"
#include "logcapture.h"
#include "ui/favorites.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

SavedPlace yantarny()
{
    return SavedPlace{placeIdForGeoname(555312),
                      QStringLiteral("Янтарный"),
                      QStringLiteral("Россия, Калининградская обл."),
                      54.8717,
                      19.9411,
                      QStringLiteral("Europe/Kaliningrad")};
}

// A valid stored place as JSON, with the geoname id given.
QByteArray placeJson(qint64 geonameId, const QByteArray &name = "Янтарный")
{
    return "{\"id\":" + QByteArray::number(placeIdForGeoname(geonameId)) + ",\"name\":\"" + name
        + "\",\"lat\":54.87,\"lon\":19.94,\"tz\":\"Europe/Kaliningrad\"}";
}

QList<int> placeIds(const AppState &state)
{
    QList<int> ids;
    for (const SavedPlace &place : state.savedPlaces())
        ids << place.id;
    return ids;
}

// The keys the load warned about, in order.
QStringList warnedKeysOf(const LogCapture &log)
{
    QStringList warned;
    for (const QString &m : log.messages())
        if (m.startsWith("-> WARNING: stored preference \""))
            warned << m.section('"', 1, 1);
    return warned;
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
        // A stored value whose length field asks for 65 GB: the read fails, the entry is skipped.
        QTest::newRow("id a variant declaring a huge array")
            << QByteArray("[General]\nid=@Variant(\\0\\0\\0\\tzx2)\nadv=true\n") << QStringList{"id"} << 1 << true
            << QList<int>{};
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
        QCOMPARE(warnedKeysOf(log), warnedKeys);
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
        QCOMPARE(warnedKeysOf(log), warnedKeys);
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
        QCOMPARE(warnedKeysOf(log), warnedKeys);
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

    // The current place and the favourite ones come back after a restart, with the other
    // preferences; a place that is neither is not kept. Names in any script survive.
    void placesRoundTrip()
    {
        const SavedPlace point = *pointPlace(-33.9, 151.2);
        SavedPlace telAviv{
            placeIdForGeoname(293397),       QStringLiteral("תל אביב-יפו"), QStringLiteral("ישראל"), 32.0809, 34.7806,
            QStringLiteral("Asia/Jerusalem")};
        const SavedPlace dropped{placeIdForGeoname(1), QStringLiteral("Забытое"), QString(), 50.0, 20.0, QString()};
        AppState before;
        choosePlace(before, dropped);
        choosePlace(before, point);
        choosePlace(before, telAviv);
        choosePlace(before, yantarny());
        before.setFavorites({2, point.id, telAviv.id});
        before.setHideAds(true);
        LogCapture log;
        {
            Preferences prefs(path());
            prefs.saveNow(before);
        }
        AppState after;
        Preferences reread(path());
        reread.loadNow(after, kRunAtOnce);
        QCOMPARE(after.cityId(), yantarny().id);
        QCOMPARE(after.cityName(), QStringLiteral("Янтарный"));
        QCOMPARE(after.cityRow(), before.cityRow());
        QCOMPARE(after.cityCol(), before.cityCol());
        QCOMPARE(after.favorites(), (QList<int>{2, point.id, telAviv.id}));
        QVERIFY(after.hideAds());
        QCOMPARE(after.savedPlaces(), (QList<SavedPlace>{point, telAviv, yantarny()}));
        QCOMPARE(cityPlace(after)->timeZone.id(), QByteArray("Europe/Kaliningrad"));
        // The existing lines stay as they were, with no warning.
        QCOMPARE(log.messages(),
                 (QStringList{QStringLiteral("_savePreferences(): Янтарный, %1, %2, true, [2, %3, %4]")
                                  .arg(before.cityRow(), before.cityCol())
                                  .arg(point.id)
                                  .arg(telAviv.id),
                              QStringLiteral("-> _loadPreferences(): %1, Янтарный, %2, %3, true, [2, %4, %5]")
                                  .arg(yantarny().id)
                                  .arg(before.cityRow(), before.cityCol())
                                  .arg(point.id)
                                  .arg(telAviv.id)}));
    }

    // "places" written by something else: a bad entry is skipped with a warning, the good ones and
    // every other preference load.
    void badPlaces_data()
    {
        QTest::addColumn<QVariant>("places");
        QTest::addColumn<QList<int>>("loaded");
        QTest::addColumn<QStringList>("warnings");
        const int good = placeIdForGeoname(555312);
        const QString notAList =
            QStringLiteral("-> WARNING: stored preference \"places\" has the wrong type; it is ignored");
        const auto text = [](const QByteArray &json) { return QVariant(QString::fromUtf8(json)); };
        QTest::newRow("an object") << text("{\"id\":1}") << QList<int>{} << QStringList{notAList};
        QTest::newRow("not JSON") << text("[{") << QList<int>{} << QStringList{notAList};
        QTest::newRow("a number") << QVariant(5) << QList<int>{} << QStringList{notAList};
        QTest::newRow("a list of the ini kind")
            << QVariant(QVariantList{1, 2}) << QList<int>{} << QStringList{notAList};
        QTest::newRow("an entry that is not an object")
            << text("[7," + placeJson(555312) + "]") << QList<int>{good}
            << QStringList{"-> WARNING: stored place 0 is ignored: not an object"};
        QTest::newRow("an id as text")
            << text("[{\"id\":\"1000555312\",\"name\":\"X\",\"lat\":1,\"lon\":2}]") << QList<int>{}
            << QStringList{"-> WARNING: stored place 0 is ignored: a field is missing or has the wrong type"};
        QTest::newRow("coordinates as text")
            << text("[{\"id\":1000555312,\"name\":\"X\",\"lat\":\"54\",\"lon\":2}]") << QList<int>{}
            << QStringList{"-> WARNING: stored place 0 is ignored: a field is missing or has the wrong type"};
        QTest::newRow("no name")
            << text("[{\"id\":1000555312,\"lat\":54,\"lon\":20}]") << QList<int>{}
            << QStringList{"-> WARNING: stored place 0 is ignored: a field is missing or has the wrong type"};
        QTest::newRow("a catalogue id") << text("[{\"id\":5,\"name\":\"X\",\"lat\":54,\"lon\":20}]") << QList<int>{}
                                        << QStringList{
                                               "-> WARNING: stored place 0 is ignored: the id 5 is not a place id"};
        QTest::newRow("a control character in the name")
            << text("[" + placeJson(1, "a\\u0007b") + "," + placeJson(555312) + "]") << QList<int>{good}
            << QStringList{"-> WARNING: stored place 0 is ignored: the name or the detail holds control characters"};
        QTest::newRow("a name of 10 000 characters")
            << text("[" + placeJson(1, QByteArray(10000, 'x')) + "," + placeJson(555312) + "]") << QList<int>{good}
            << QStringList{
                   "-> WARNING: stored place 0 is ignored: the name or the detail is longer than 200 characters"};
        QTest::newRow("a right-to-left override")
            << text("[" + placeJson(1, "\\u202Eabc") + "]") << QList<int>{}
            << QStringList{"-> WARNING: stored place 0 is ignored: the name or the detail holds control characters"};
        QTest::newRow("right-to-left letters are a name")
            << text("[" + placeJson(1, "القاهرة") + "]") << QList<int>{placeIdForGeoname(1)} << QStringList{};
        QTest::newRow("an id twice") << text("[" + placeJson(555312) + "," + placeJson(555312, "Другой") + "]")
                                     << QList<int>{good}
                                     << QStringList{"-> WARNING: stored place 1 is ignored: its id is there before"};
        QByteArrayList many;
        for (int i = 1; i <= 100000; ++i)
            many << placeJson(i);
        QList<int> firstOnes;
        for (int i = 1; i <= Preferences::kMaxSavedPlaces; ++i)
            firstOnes << placeIdForGeoname(i);
        QTest::newRow("10^5 entries") << text("[" + many.join(',') + "]") << firstOnes
                                      << QStringList{"-> WARNING: stored preference \"places\" holds 100000 entries; "
                                                     "only the first 500 are read"};
    }
    void badPlaces()
    {
        QFETCH(QVariant, places);
        QFETCH(QList<int>, loaded);
        QFETCH(QStringList, warnings);
        {
            QSettings raw(path(), QSettings::NativeFormat);
            raw.setValue("id", 4);
            raw.setValue("city", QStringLiteral("Вильнюс (ЛТ)"));
            raw.setValue("adv", true);
            raw.setValue("favorites", QStringLiteral("[2]"));
            raw.setValue("places", places);
        }
        AppState state;
        LogCapture log;
        Preferences prefs(path());
        prefs.loadNow(state, kRunAtOnce);
        QVERIFY(state.prefsLoaded());
        QCOMPARE(placeIds(state), loaded);
        QCOMPARE(state.cityId(), 4);
        QCOMPARE(state.cityName(), QStringLiteral("Вильнюс (ЛТ)"));
        QVERIFY(state.hideAds());
        QCOMPARE(state.favorites(), QList<int>{2});
        QStringList warned = log.messages();
        warned.removeLast();
        QCOMPARE(warned, warnings);
        QCOMPARE(log.messages().last(),
                 QStringLiteral("-> _loadPreferences(): 4, Вильнюс (ЛТ), null, null, true, [2]"));
    }

    // --place: the run's place is current, but saves keep the stored city as current until the
    // user goes elsewhere; starring it keeps it among the places.
    void placeOptionIsNotStoredAsCurrent()
    {
        writeFile(path(), "[General]\nid=3\ncity=Gdansk\nrow=347\ncol=210\n");
        const SavedPlace point = *pointPlace(54.87, 19.94);
        Settings settings;
        settings.place = point;
        setAppSettings(settings);
        const auto restore = qScopeGuard([] { setAppSettings(Settings()); });
        AppState state;
        LogCapture log;
        Preferences prefs(path());
        prefs.loadNow(state, kRunAtOnce);
        QCOMPARE(state.cityId(), point.id);
        QCOMPARE(state.cityName(), point.name);
        QVERIFY(log.messages().contains("-> Place for this run: " + point.name));
        const auto stored = [&](const char *key) { return QSettings(path(), QSettings::NativeFormat).value(key); };

        state.setFavorites({point.id});
        prefs.saveNow(state);
        QCOMPARE(stored("id").toString(), QStringLiteral("3"));
        QCOMPARE(stored("city").toString(), QStringLiteral("Gdansk"));
        QCOMPARE(stored("row").toString(), QStringLiteral("347"));
        QVERIFY(stored("places").toString().contains(QString::number(point.id)));

        City riga;
        riga.id = 5;
        riga.name = QStringLiteral("Рига (ЛВ)");
        riga.row = QStringLiteral("272");
        riga.col = QStringLiteral("293");
        applyCityRecord(state, riga, [&] { prefs.saveNow(state); });
        QCOMPARE(stored("id").toString(), QStringLiteral("5"));
        QCOMPARE(stored("city").toString(), QStringLiteral("Рига (ЛВ)"));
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
