// Settings: defaults, environment variables and options (an option wins).
#include "app/settings.h"
#include "app/weathermodel.h"

#include <QCommandLineParser>
#include <QProcessEnvironment>
#include <QTest>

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
        Settings::addOptions(parser);
        QVERIFY(parser.parse(QStringList{"meteogram"} + args));
        QProcessEnvironment environment;
        for (const QString &pair : env)
            environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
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
        Settings::addOptions(parser);
        QVERIFY(parser.parse(QStringList{"meteogram"} + args));
        QProcessEnvironment environment;
        for (const QString &pair : env)
            environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
        QString problem;
        const Settings s = Settings::resolve(parser, environment, &problem);
        QCOMPARE(s.model ? WeatherModels::name(*s.model) : QString(), model);
        QCOMPARE(problem, error);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
