// Start-up as main() runs it: the catalogue, the package information and the preferences, and
// the derivation of a stored city id 0 whichever of the catalogue and the preferences comes last.
#include "app/appstate.h"
#include "app/catalogue.h"
#include "app/preferences.h"
#include "app/settings.h"
#include "app/startup.h"
#include "forecast/forecastcontroller.h"
#include "logcapture.h"
#include "ui/myhomepagestate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_case = 0;

private slots:
    void initTestCase()
    {
        // No configuration host: the configuration fetch gives "{}" and the chain goes on.
        setAppSettings(Settings{});
    }

    void storedIdZero_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("catalogueFirst"); // main's order; false: the preferences come first
        QTest::addColumn<int>("cityId");
        QTest::addColumn<QStringList>("derivation");
        const QString warning = QStringLiteral("-> WARNING: No ID preferences found...");
        const QByteArray kaliningrad = "[General]\nid=0\nrow=339\ncol=241\n";
        QTest::newRow("id 0, catalogue first")
            << kaliningrad << true << 1 << QStringList{warning, QStringLiteral("-> New ID is 1")};
        QTest::newRow("id 0, preferences first")
            << kaliningrad << false << 1 << QStringList{warning, QStringLiteral("-> New ID is 1")};
        QTest::newRow("id 0, no such cell")
            << QByteArray("[General]\nid=0\nrow=1\ncol=2\n") << true << 0 << QStringList{warning};
        QTest::newRow("a stored id is kept")
            << QByteArray("[General]\nid=5\nrow=339\ncol=241\n") << true << 5 << QStringList{};
        QTest::newRow("nothing stored: the initial id") << QByteArray() << true << 1 << QStringList{};
    }
    void storedIdZero()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, catalogueFirst);
        QFETCH(int, cityId);
        QFETCH(QStringList, derivation);

        const QString prefsFile = m_dir.filePath(QStringLiteral("prefs-%1.conf").arg(++m_case));
        QFile file(prefsFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stored);
        file.close();
        // Preferences first: the start-up read of the catalogue finds nothing; the catalogue
        // handler runs once the preferences are in.
        const QString catalogue = catalogueFirst ? QString() : m_dir.filePath(QStringLiteral("missing.json"));

        AppState state;
        Preferences preferences(prefsFile);
        ForecastController forecast(state, Forecast::Source::Picture);
        MyHomePageState home(state, forecast, preferences);
        LogCapture log;
        Startup startup(state, preferences, home.startupHooks(), nullptr, catalogue);
        startup.start();
        home.initState();
        QTRY_VERIFY(state.prefsLoaded() && state.packageInfoLoaded());
        if (!catalogueFirst) {
            QVERIFY(!state.hasCatalogue());
            QFile shipped(catalogueAssetPath());
            QVERIFY(shipped.open(QIODevice::ReadOnly));
            handleCatalogueText(state, shipped.readAll());
        }
        QTRY_VERIFY(state.hasCatalogue());

        QCOMPARE(state.cityId(), cityId);
        QStringList derived;
        for (const QString &line : log.messages()) {
            if (line.startsWith(QLatin1String("-> WARNING: No ID")) || line.startsWith(QLatin1String("-> New ID")))
                derived << line;
        }
        QCOMPARE(derived, derivation);
        QCOMPARE(state.version(), QStringLiteral(METEOGRAM_VERSION));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
