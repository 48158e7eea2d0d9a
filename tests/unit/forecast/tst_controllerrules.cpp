// The forecast controller's own rules, whatever the source: a scripted source whose loads the test
// ends by hand, so the order of events is the test's. What the cache keeps of a fresh answer, the
// cached forecast and its badge, a cached payload that cannot be read, and a load held back for the
// configuration that a newer load overtakes.
#include "app/appstate.h"
#include "forecast/forecastcache.h"
#include "forecast/forecastcontroller.h"
#include "forecast/forecastload.h"
#include "forecast/forecastsource.h"
#include "logcapture.h"

#include <QFile>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kRun = QStringLiteral("2026121706");
const QString kUnreadable = QStringLiteral("unreadable");

// A source whose loads end when the test says. A load's answer is a label: what the screen shows
// of it ("scripted:<label>" as the picture), its cache payload, and what a cached payload shows.
class ScriptedSource : public ForecastSource
{
public:
    explicit ScriptedSource(AppState &state)
        : m_state(state)
    {
    }

    QList<QPointer<ForecastLoad>> loads; // every load started, in order
    QString run = kRun; // the run stamp of every fresh answer
    bool holdsForConfiguration = false; // a finished load waits for the configuration

    Forecast::Source kind() const override { return Forecast::Source::Model; }
    bool hasAdStrip() const override { return false; }
    ForecastLoad *startLoad(QObject *parent) override
    {
        auto *load = new ForecastLoad(parent);
        loads << load;
        return load;
    }
    bool waitsForConfiguration() const override { return holdsForConfiguration && !m_state.hasRemoteConfig(); }
    ShownForecast shown(const ForecastLoad &load) override { return shownAs(load.answer()); }
    std::optional<CacheDraft> cacheDraft(const ForecastLoad &load) const override
    {
        return CacheDraft{run, [answer = load.answer()] { return answer; }};
    }
    Expected<ShownForecast> readCached(const QByteArray &payload, const QDateTime &run) const override
    {
        if (payload == kUnreadable.toUtf8())
            return Expected<ShownForecast>::failure(QStringLiteral("the scripted payload cannot be read"));
        ShownForecast shown = shownAs(payload);
        shown.lastStep = run.addSecs(48 * 3600);
        return shown;
    }

    static void finish(ForecastLoad *load, const QByteArray &label)
    {
        load->setLoadedAt(QDateTime::currentMSecsSinceEpoch());
        load->setFresh();
        load->finishWithModel(nullptr, label);
    }

private:
    static ShownForecast shownAs(const QByteArray &label)
    {
        ShownForecast shown;
        shown.picture = QUrl(QStringLiteral("scripted:") + QString::fromUtf8(label));
        return shown;
    }

    AppState &m_state;
};

QString shownLabel(const ForecastController &controller)
{
    return controller.picture().toString().remove(QStringLiteral("scripted:"));
}

} // namespace

class TestControllerRules : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_cacheDir;
    std::unique_ptr<AppState> m_state;
    ScriptedSource *m_source = nullptr;
    std::unique_ptr<ForecastController> m_controller;

    ForecastCache cache() const { return ForecastCache(m_cacheDir->path()); }
    std::optional<ForecastCache::Entry> cached() const
    {
        return cache().load(m_state->cityId(), m_state->cityRow(), m_state->cityCol(), Forecast::Source::Model);
    }
    void storeCached(const QByteArray &payload, const QDateTime &fetched)
    {
        ForecastCache::Entry entry;
        entry.cityId = m_state->cityId();
        entry.row = m_state->cityRow();
        entry.col = m_state->cityCol();
        entry.source = Forecast::Source::Model;
        entry.payload = payload;
        entry.fetched = fetched;
        entry.run = kRun;
        QVERIFY(cache().store(entry));
    }
    // A controller as at start, with a new scripted source.
    void start()
    {
        m_controller.reset();
        auto source = std::make_unique<ScriptedSource>(*m_state);
        m_source = source.get();
        m_controller = std::make_unique<ForecastController>(*m_state, std::move(source), m_cacheDir->path());
    }
    ForecastLoad *newestLoad() const { return m_source->loads.last(); }

private slots:
    void init()
    {
        m_cacheDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_cacheDir->isValid());
        m_state = std::make_unique<AppState>();
        m_state->setRemoteConfig(QJsonObject());
        start();
    }
    void cleanup()
    {
        m_controller.reset();
        m_state.reset();
    }

    // A fresh answer is kept when it is on screen and its run stamp is a date and hour; one without
    // such a stamp is shown all the same, and the next start finds nothing for the city.
    void whatTheCacheKeeps_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a date and hour") << kRun << true;
        QTest::newRow("hour 24") << QStringLiteral("2026121724") << false;
        QTest::newRow("30 February") << QStringLiteral("2026023006") << false;
        QTest::newRow("no hour") << QStringLiteral("20261217") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void whatTheCacheKeeps()
    {
        QFETCH(QString, run);
        QFETCH(bool, kept);
        m_source->run = run;
        m_controller->load();
        ScriptedSource::finish(newestLoad(), "fresh");
        QCOMPARE(m_controller->status(), ForecastController::Shown);
        QCOMPARE(shownLabel(*m_controller), QStringLiteral("fresh"));
        QVERIFY(!cached().has_value()); // written after the forecast is on screen, not on its way there
        QCoreApplication::processEvents();
        QCOMPARE(cached().has_value(), kept);

        start();
        m_controller->load();
        QCOMPARE(m_controller->status(), kept ? ForecastController::Shown : ForecastController::Waiting);
        QCOMPARE(m_controller->fromCache(), kept);
        if (kept)
            QCOMPARE(shownLabel(*m_controller), QStringLiteral("fresh"));
    }

    // At start the cached forecast shows at once, dated; a failed load leaves it with a badge; the
    // next good load of the city replaces it and nothing of the badge stays.
    void cachedForecastAndItsBadge()
    {
        storeCached("cached", QDateTime::currentDateTimeUtc().addSecs(-2 * 3600 - 30));
        start();
        QSignalSpy changed(m_controller.get(), &ForecastController::changed);
        m_controller->load();
        QCOMPARE(m_controller->status(), ForecastController::Shown);
        QVERIFY(m_controller->fromCache());
        QCOMPARE(shownLabel(*m_controller), QStringLiteral("cached"));
        QVERIFY2(m_controller->ageText().endsWith(QStringLiteral(" — 2 ч назад")), qPrintable(m_controller->ageText()));
        QVERIFY(!changed.isEmpty());

        newestLoad()->fail(Failure{QStringLiteral("refused"), FailureKind::Network, 0});
        QCOMPARE(m_controller->status(), ForecastController::Shown);
        QVERIFY(m_controller->fromCache());
        QVERIFY(m_controller->loadFailed());
        QCOMPARE(m_controller->failureText(), QStringLiteral("Нет связи с сервисом прогноза"));

        // A reload of the city keeps the cached forecast and its badge while it runs.
        m_controller->load();
        QCOMPARE(m_controller->status(), ForecastController::Shown);
        QVERIFY(m_controller->fromCache());
        ScriptedSource::finish(newestLoad(), "fresh");
        QCOMPARE(m_controller->status(), ForecastController::Shown);
        QCOMPARE(shownLabel(*m_controller), QStringLiteral("fresh"));
        QVERIFY(!m_controller->fromCache());
        QVERIFY(!m_controller->loadFailed());
        QCOMPARE(m_controller->failureText(), QString());
        QCOMPARE(m_controller->ageText(), QString());
    }

    // A cached payload its source cannot read goes, with one warning; the city waits for its load.
    void unreadableCachedPayload()
    {
        storeCached(kUnreadable.toUtf8(), QDateTime::currentDateTimeUtc().addSecs(-60));
        start();
        LogCapture log;
        m_controller->load();
        QCOMPARE(m_controller->status(), ForecastController::Waiting);
        QVERIFY(!m_controller->fromCache());
        const QStringList lines = log.messages();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("-> WARNING: Forecast cache: ")), qPrintable(lines.first()));
        QVERIFY2(lines.first().endsWith(QStringLiteral(" is deleted: the scripted payload cannot be read")),
                 qPrintable(lines.first()));
        QVERIFY(!QFile::exists(cache().filePath(m_state->cityId(), Forecast::Source::Model)));
    }

    // A finished load that its source holds back waits for the configuration; when a newer load
    // has started meanwhile, the configuration brings nothing of the older one, only the newest.
    void heldBackUntilTheConfiguration_data()
    {
        QTest::addColumn<bool>("newerFirst"); // a newer load starts before the configuration comes
        QTest::newRow("the configuration comes") << false;
        QTest::newRow("a newer load first") << true;
    }
    void heldBackUntilTheConfiguration()
    {
        QFETCH(bool, newerFirst);
        m_controller.reset();
        m_state = std::make_unique<AppState>(); // no configuration yet
        start();
        m_source->holdsForConfiguration = true;
        m_controller->load();
        ForecastLoad *first = newestLoad();
        ScriptedSource::finish(first, "first");
        QCOMPARE(m_controller->status(), ForecastController::Waiting);
        QVERIFY(m_controller->hasFinishedLoad());
        if (newerFirst) {
            m_controller->load();
            QCOMPARE(first->status(), ForecastLoad::Done); // it had ended; only its showing waited
        }
        m_state->setRemoteConfig(QJsonObject());
        if (newerFirst) {
            QCOMPARE(m_controller->status(), ForecastController::Waiting);
            ScriptedSource::finish(newestLoad(), "second");
        }
        QCOMPARE(m_controller->status(), ForecastController::Shown);
        QCOMPARE(shownLabel(*m_controller), newerFirst ? QStringLiteral("second") : QStringLiteral("first"));
    }
};

QTEST_MAIN(TestControllerRules)
#include "tst_controllerrules.moc"
