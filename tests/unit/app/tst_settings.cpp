// Settings: defaults, environment variables and options (an option wins).
#include "app/settings.h"
#include "app/weathermodel.h"

#include <QCommandLineParser>
#include <QProcessEnvironment>
#include <QTest>

namespace {

// The app's options, read from a row's arguments.
bool parse(QCommandLineParser &parser, const QStringList &args)
{
    Settings::addOptions(parser);
    return parser.parse(QStringList{"meteogram"} + args);
}

// A row's variables ("NAME=value") as the process environment.
QProcessEnvironment environmentOf(const QStringList &env)
{
    QProcessEnvironment environment;
    for (const QString &pair : env)
        environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
    return environment;
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void resolve_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("api");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("error");
        QTest::newRow("defaults") << QStringList{} << QStringList{} << "https://old.meteo.pl"
                                  << ""
                                  << "https://devmgramapi.meteo.pl" << false << "";
        QTest::newRow("picture source, own API")
            << QStringList{"--source", "picture"} << QStringList{"METEOGRAM_API_URL=http://127.0.0.1:7000/"}
            << "https://old.meteo.pl"
            << ""
            << "http://127.0.0.1:7000" << true << "";
        QTest::newRow("source from the environment, option wins")
            << QStringList{"--source", "model"} << QStringList{"METEOGRAM_SOURCE=picture"} << "https://old.meteo.pl"
            << ""
            << "https://devmgramapi.meteo.pl" << false << "";
        QTest::newRow("unknown source") << QStringList{} << QStringList{"METEOGRAM_SOURCE=pictures"}
                                        << "https://old.meteo.pl"
                                        << ""
                                        << "https://devmgramapi.meteo.pl" << false
                                        << "--source takes model or picture, not \"pictures\"";
        QTest::newRow("environment") << QStringList{}
                                     << QStringList{"METEOGRAM_SERVICE_URL=http://127.0.0.1:5000",
                                                    "METEOGRAM_CONFIG_URL=http://127.0.0.1:5000/c.json"}
                                     << "http://127.0.0.1:5000"
                                     << "http://127.0.0.1:5000/c.json"
                                     << "https://devmgramapi.meteo.pl" << false << "";
        QTest::newRow("option wins") << QStringList{"--service-url", "http://127.0.0.1:6000/", "--config-url",
                                                    "http://127.0.0.1:6000/x.json"}
                                     << QStringList{"METEOGRAM_SERVICE_URL=http://127.0.0.1:5000"}
                                     << "http://127.0.0.1:6000"
                                     << "http://127.0.0.1:6000/x.json"
                                     << "https://devmgramapi.meteo.pl" << false << "";
    }
    void resolve()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(QString, service);
        QFETCH(QString, config);
        QFETCH(QString, api);
        QFETCH(bool, picture);
        QFETCH(QString, error);
        QCommandLineParser parser;
        QVERIFY(parse(parser, args));
        const QProcessEnvironment environment = environmentOf(env);
        QString problem;
        const Settings s = Settings::resolve(parser, environment, &problem);
        QCOMPARE(s.serviceBaseUrl, service);
        QCOMPARE(s.configDocumentUrl, config);
        QCOMPARE(s.apiUrl, api);
        QCOMPARE(s.source == Forecast::Source::Picture, picture);
        QCOMPARE(problem, error);
    }

    // --model / METEOGRAM_MODEL: one run's weather model; a word that names no model is an error,
    // and no model given leaves the stored choice in force (nothing).
    void model_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QString>("model"); // "" for none
        QTest::addColumn<QString>("error");
        QTest::newRow("none") << QStringList{} << QStringList{} << ""
                              << "";
        QTest::newRow("option") << QStringList{"--model", "um4_120"} << QStringList{} << "um4_120"
                                << "";
        QTest::newRow("environment") << QStringList{} << QStringList{"METEOGRAM_MODEL=gfs"} << "gfs"
                                     << "";
        QTest::newRow("option wins") << QStringList{"--model", "um4_60"} << QStringList{"METEOGRAM_MODEL=gfs"}
                                     << "um4_60"
                                     << "";
        QTest::newRow("unknown word") << QStringList{"--model", "GFS"} << QStringList{} << ""
                                      << "--model takes um4_60, um4_120 or gfs, not \"GFS\"";
        QTest::newRow("bad variable, good option")
            << QStringList{"--model", "gfs"} << QStringList{"METEOGRAM_MODEL=um4"} << "gfs"
            << "";
    }
    void model()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(QString, model);
        QFETCH(QString, error);
        QCommandLineParser parser;
        QVERIFY(parse(parser, args));
        const QProcessEnvironment environment = environmentOf(env);
        QString problem;
        const Settings s = Settings::resolve(parser, environment, &problem);
        QCOMPARE(s.model ? WeatherModels::name(*s.model) : QString(), model);
        QCOMPARE(problem, error);
    }

    // --place / METEOGRAM_PLACE: LAT,LON is a point at once; anything else is a name for the
    // lookup; a point off the Earth or a name nothing is called is an error.
    void place_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<int>("id"); // 0: no place
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        const int yantarny = placeIdForGeoname(555312);
        const QString offEarth =
            QStringLiteral("--place: \"%1\" is no point on the Earth (latitude -90…90, longitude -180…180)");
        QTest::newRow("none") << QStringList{} << QStringList{} << 0 << ""
                              << "";
        QTest::newRow("a point") << QStringList{"--place", "54.87,19.94"} << QStringList{}
                                 << placeIdForPoint(54.87, 19.94) << "Точка 54,87° с. ш., 19,94° в. д."
                                 << "";
        QTest::newRow("a point with spaces and signs")
            << QStringList{"--place", " -33.9 , +151.2 "} << QStringList{} << placeIdForPoint(-33.9, 151.2)
            << "Точка 33,9° ю. ш., 151,2° в. д."
            << "";
        QTest::newRow("whole degrees, west") << QStringList{} << QStringList{"METEOGRAM_PLACE=0,-70"}
                                             << placeIdForPoint(0, -70) << "Точка 0° с. ш., 70° з. д."
                                             << "";
        QTest::newRow("a point the lookup knows: its record") << QStringList{"--place", "54.7,20.51"} << QStringList{}
                                                              << placeIdForPoint(54.7, 20.51) << "Точка у Калининграда"
                                                              << "";
        QTest::newRow("latitude off the Earth")
            << QStringList{"--place", "95, 20"} << QStringList{} << 0 << "" << offEarth.arg("95, 20");
        QTest::newRow("longitude off the Earth")
            << QStringList{"--place", "54,-180.5"} << QStringList{} << 0 << "" << offEarth.arg("54,-180.5");
        QTest::newRow("a name") << QStringList{"--place", "Янтарный"} << QStringList{} << yantarny << "Янтарный"
                                << "";
        QTest::newRow("a name with a comma goes to the lookup")
            << QStringList{"--place", "Янтарный, Россия"} << QStringList{} << yantarny << "Янтарный"
            << "";
        QTest::newRow("a name nothing is called") << QStringList{"--place", "Нигдеград"} << QStringList{} << 0 << ""
                                                  << "--place: no place is called \"Нигдеград\"";
        QTest::newRow("empty") << QStringList{"--place", " "} << QStringList{} << 0 << ""
                               << "--place takes a place's name or LAT,LON";
        QTest::newRow("option wins over the environment")
            << QStringList{"--place", "54.87,19.94"} << QStringList{"METEOGRAM_PLACE=Нигдеград"}
            << placeIdForPoint(54.87, 19.94) << "Точка 54,87° с. ш., 19,94° в. д."
            << "";
        QTest::newRow("a lookup's place that is no place is refused")
            << QStringList{"--place", "Сломанный"} << QStringList{} << 0 << ""
            << "--place: no place is called \"Сломанный\"";
    }
    void place()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(QString, error);
        QCommandLineParser parser;
        QVERIFY(parse(parser, args));
        const QProcessEnvironment environment = environmentOf(env);
        QStringList looked;
        const PlaceNameLookup lookup = [&](const QString &text) -> std::optional<SavedPlace> {
            looked << text;
            if (text.startsWith(QStringLiteral("Янтарный")))
                return SavedPlace{placeIdForGeoname(555312), QStringLiteral("Янтарный"), QString(), 54.87, 19.94, {}};
            if (text == QStringLiteral("54.7,20.51")) // a point the look-up can place: its time zone
                return SavedPlace{
                    placeIdForPoint(54.7, 20.51),        QStringLiteral("Точка у Калининграда"), QString(), 54.7, 20.51,
                    QStringLiteral("Europe/Kaliningrad")};
            if (text == QStringLiteral("Сломанный"))
                return SavedPlace{placeIdForGeoname(1), QStringLiteral("Сломанный"), QString(), 95.0, 19.94, {}};
            return std::nullopt;
        };
        QString problem;
        const Settings s = Settings::resolve(parser, environment, &problem, lookup);
        QCOMPARE(problem, error);
        QCOMPARE(s.place ? s.place->id : 0, id);
        QCOMPARE(s.place ? s.place->name : QString(), name);
        // Coordinates go to the lookup only when they are a point (for what it knows of the
        // point); a point off the Earth goes nowhere.
        QCOMPARE(looked.isEmpty(),
                 error.startsWith("--place: \"") || (args.isEmpty() && env.isEmpty())
                     || error.startsWith("--place takes"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
