// Remote configuration: the fetch against the local stand-in service and its fallbacks, the
// handlers and the update check.
#include "app/appstate.h"
#include "app/network.h"
#include "app/remoteconfig.h"
#include "logcapture.h"
#include "standinserver.h"

#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>

// Tests the remote-configuration code in three layers: loadJSONData fetching a document over HTTP
// from a StandinServer, handleConfigText applying a document's text to an AppState, and
// updateCheck comparing builds. Each failing fetch case expects the text "{}" plus one log line,
// and LogCapture records the lines each case checks. Fetch results arrive through a callback, so
// those tests spin the event loop with QTRY_* until it fires. Chain tests use FakeHooks, whose
// hooks complete at once, so their results can be checked straight after the call. The metatype
// declaration lets StandinServer::Fault be a QTest data column.
Q_DECLARE_METATYPE(StandinServer::Fault)

namespace {

// Hooks that answer at once and record what the chain asked for.
struct FakeHooks
{
    // Build number the package hook reports; the "running build unknown" row sets it to a
    // non-integer to show that the check then logs kUnavailable.
    QString running = QStringLiteral("12");
    // When false, the notice hook records nothing and reports failure;
    // noticeWithoutHomeScreenWarns relies on this.
    bool homeOnScreen = true;
    QStringList notices;
    int frameCallbacks = 0;

    // The lambdas capture this, so the FakeHooks object must outlive every use of the returned
    // hooks; each test keeps it on the stack across handleConfigText.
    RemoteConfigHooks hooks()
    {
        // Positional aggregate initialization, so the three lambdas must stay in the order
        // RemoteConfigHooks declares its members.
        return {
            [this](std::function<void(const PackageInfo &)> cb) {
                PackageInfo info;
                info.buildNumber = running;
                // The callback runs before the hook returns, so the chain finishes inside
                // handleConfigText without the event loop.
                cb(info);
            },
            [this](std::function<void()> cb) {
                ++frameCallbacks;
                cb();
            },
            [this](const QString &text) {
                // Counted only when shown; the returned flag tells the chain whether the notice
                // reached the screen.
                if (homeOnScreen)
                    notices << text;
                return homeOnScreen;
            },
        };
    }
};

// Logged whenever the chain cannot decide about updates; several chain rows and
// noticeWithoutHomeScreenWarns expect it.
const QString kUnavailable = QStringLiteral("-> WARNING: Information about updates is currently unavailable ...");
// Set as the template in force before each chain case, so a row shows whether the document
// replaced it; it is only compared, never fetched.
const QString kDefaultTemplate = QStringLiteral("http://127.0.0.1:1/default?%row%");

} // namespace

class TestRemoteConfig : public QObject
{
    Q_OBJECT

private slots:
    // Addresses that fail without a server: an empty one logs nothing, the others log the "Cannot
    // load" prefix; only the file row fixes the reason after it.
    void fetchFallsBackToEmptyObject_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("line"); // the one line logged; none when empty
        const QString cannot = QStringLiteral("<!> Cannot load the configuration document: ");
        QTest::newRow("no address") << QString() << QString();
        QTest::newRow("unparsable") << QStringLiteral("http://[::1") << cannot;
        QTest::newRow("file scheme") << QStringLiteral("file:///etc/hostname")
                                     << cannot
                + QStringLiteral("Unsupported address (only http and https are requested): file:///etc/hostname");
        QTest::newRow("qrc scheme") << QStringLiteral("qrc:/qt/qml/Meteogram/assets/cities.json") << cannot;
    }
    void fetchFallsBackToEmptyObject()
    {
        QFETCH(QString, address);
        QFETCH(QString, line);
        LogCapture log;
        std::optional<QString> text;
        loadJSONData(address, [&](const QString &t) { text = t; });
        // Checked straight after the call: even an address that fails at once must answer later
        // through the event loop.
        QVERIFY(!text); // never synchronous
        QTRY_VERIFY(text.has_value());
        QCOMPARE(*text, QStringLiteral("{}"));
        if (line.isEmpty()) {
            QCOMPARE(log.messages(), QStringList());
        } else {
            QCOMPARE(log.messages().size(), 1);
            // A prefix match, because for most rows only the fixed start of the line is given.
            QVERIFY2(log.messages().first().startsWith(line), qPrintable(log.messages().first()));
        }
    }

    // Listening and then closing finds a local port with nothing on it, so the connection is
    // refused.
    void fetchWithNoServerGivesEmptyObject()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close(); // nothing listens there now
        LogCapture log;
        std::optional<QString> text;
        loadJSONData(QStringLiteral("http://127.0.0.1:%1/config.json").arg(port), [&](const QString &t) { text = t; });
        QTRY_VERIFY(text.has_value());
        QCOMPARE(*text, QStringLiteral("{}"));
        // The whole line is fixed, with Qt's own reason text after the prefix.
        QCOMPARE(log.messages(),
                 QStringList{QStringLiteral("<!> Cannot load the configuration document: Connection refused")});
    }

    // The document from the stand-in: a status-200 body up to 1 MB is the text; anything else is
    // "{}" with one line, a body over 1 MB refused while it arrives, even one that never ends.
    void fetchFromTheService_data()
    {
        // Usable as a column type only because of the Q_DECLARE_METATYPE at the top.
        QTest::addColumn<StandinServer::Fault>("fault");
        QTest::addColumn<QByteArray>("text"); // "{}": the fetch failed
        // The one line logged (none when empty): this and the address, or this and Qt's reason when
        // it ends in "document: ".
        QTest::addColumn<QString>("line");

        const QByteArray document = QByteArrayLiteral("{\"update_url\":\"false\",\"build\":\"12\"}");
        const QString tooLarge = QStringLiteral("<!> The configuration document is larger than 1 MB: ");
        const QString cannot = QStringLiteral("<!> Cannot load the configuration document: ");
        StandinServer::Fault fault;
        QTest::newRow("status 200") << fault << document << QString();
        // Spaces pad the 35-byte document to exactly kMaxConfigBytes; trailing whitespace keeps it
        // valid JSON, and the cap is inclusive, so the whole text comes back.
        fault.body = document + QByteArray(kMaxConfigBytes - document.size(), ' ');
        QTest::newRow("exactly 1 MB") << fault << *fault.body << QString();
        // One more space than the row above: kMaxConfigBytes + 1 bytes, which is refused.
        fault.body = document + QByteArray(kMaxConfigBytes - document.size() + 1, ' ');
        QTest::newRow("one byte over 1 MB") << fault << QByteArray("{}") << tooLarge;
        // Dropping the body leaves the endless stream as the only source of data for this row.
        fault.body.reset();
        fault.endless = true;
        QTest::newRow("endless") << fault << QByteArray("{}") << tooLarge;
        // A fresh Fault, so the status rows carry no body or endless flag from earlier rows.
        fault = StandinServer::Fault();
        fault.status = 404;
        QTest::newRow("status 404") << fault << QByteArray("{}") << cannot + QStringLiteral("status 404 from ");
        fault.status = 500;
        QTest::newRow("status 500") << fault << QByteArray("{}") << cannot + QStringLiteral("status 500 from ");
        fault = StandinServer::Fault();
        fault.resetMidBody = true;
        // resetMidBody gets a 64 KiB body to cut into.
        fault.body = QByteArray(64 * 1024, ' ');
        QTest::newRow("reset in the body") << fault << QByteArray("{}") << cannot;
    }
    void fetchFromTheService()
    {
        QFETCH(StandinServer::Fault, fault);
        QFETCH(QByteArray, text);
        QFETCH(QString, line);
        StandinServer server;
        QVERIFY(server.listen());
        server.setFault(server.configPath(), fault);
        const QString address = server.baseUrl() + server.configPath();

        LogCapture log;
        std::optional<QString> got;
        loadJSONData(address, [&](const QString &t) { got = t; });
        // A long timeout for the large and endless rows, which move megabytes over loopback.
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 20000);
        QCOMPARE(got->toUtf8(), text);
        if (line.isEmpty()) {
            QCOMPARE(log.messages(), QStringList());
        } else {
            QCOMPARE(log.messages().size(), 1);
            // Lines ending in "document: " are followed by a reason from Qt, so only the prefix
            // and that something follows are checked; other lines end in the requested address.
            if (line.endsWith(QLatin1String("document: ")))
                QVERIFY2(log.messages().first().size() > line.size() && log.messages().first().startsWith(line),
                         qPrintable(log.messages().first()));
            else
                QCOMPARE(log.messages().first(), line + address);
        }
        if (fault.endless) {
            // The fetch stopped reading soon after the cap: the client's read buffer and the
            // loopback socket buffers, not the whole stream.
            QTRY_VERIFY(server.endlessBytesSent(server.configPath()) >= 0);
            // Allows the cap plus 16 MB of slack for what buffers held before the client stopped
            // reading.
            QVERIFY2(server.endlessBytesSent(server.configPath()) <= kMaxConfigBytes + 16 * 1024 * 1024,
                     qPrintable(QString::number(server.endlessBytesSent(server.configPath()))));
        }
        // Exactly one request in every row: no fault leads to a retry.
        QCOMPARE(server.requestCount(server.configPath()), 1);
    }

    // A document that arrives a byte at a time is given up at the fetch's deadline (20 s, at a
    // twentieth here), so whatever waits for the configuration goes on without it.
    void fetchPastItsDeadline()
    {
        StandinServer server;
        QVERIFY(server.listen());
        StandinServer::Fault drip;
        // At one byte every 100 ms the 4096-byte body would take about 410 s, far past any
        // deadline.
        drip.dripMs = 100;
        drip.body = QByteArray(4096, ' ');
        server.setFault(server.configPath(), drip);
        // Scale 0.05 times the 20 s deadline gives the 1 s in the expected log line.
        setRequestDeadlineScale(0.05);
        // The guard restores the full deadline even when a QVERIFY below returns early, so later
        // tests are unaffected.
        const auto restore = qScopeGuard([] { setRequestDeadlineScale(1); });

        LogCapture log;
        std::optional<QString> got;
        loadJSONData(server.baseUrl() + server.configPath(), [&](const QString &t) { got = t; });
        // 10 s leaves ample margin over the scaled 1 s deadline.
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
        QCOMPARE(*got, QStringLiteral("{}"));
        QCOMPARE(
            log.messages(),
            QStringList{QStringLiteral("<!> Cannot load the configuration document: No complete answer within 1 s")});
    }

    // The document follows a redirect within its own origin only; one elsewhere (another port on
    // 127.0.0.1 is another origin) is a failed fetch, and nothing is asked there.
    void redirectsStayWithinTheOrigin_data()
    {
        QTest::addColumn<bool>("sameOrigin");
        QTest::newRow("same origin") << true;
        QTest::newRow("another port") << false;
    }
    void redirectsStayWithinTheOrigin()
    {
        QFETCH(bool, sameOrigin);
        StandinServer server, other;
        QVERIFY(server.listen());
        QVERIFY(other.listen());
        const QByteArray document = QByteArrayLiteral("{\"build\":\"77\"}");
        server.setConfigBody(document);
        other.setConfigBody(document);
        StandinServer::Fault moved;
        moved.status = 307;
        // A 307 whose Location points at /moved.json on this server or on the other one, per row.
        moved.location = ((sameOrigin ? server.baseUrl() : other.baseUrl()) + QStringLiteral("/moved.json")).toUtf8();
        server.setFault(server.configPath(), moved);
        server.setConfigPath(QStringLiteral("/moved.json"));
        other.setConfigPath(QStringLiteral("/moved.json"));
        // Built with "/config.json" spelled out because configPath() now returns "/moved.json".
        const QString address = server.baseUrl() + QStringLiteral("/config.json");

        LogCapture log;
        std::optional<QString> got;
        loadJSONData(address, [&](const QString &t) { got = t; });
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
        // The other server is never asked, in either row; the same-origin row asks this server
        // once.
        QCOMPARE(other.requestCount(QStringLiteral("/moved.json")), 0);
        QCOMPARE(server.requestCount(QStringLiteral("/moved.json")), sameOrigin ? 1 : 0);
        if (sameOrigin) {
            QCOMPARE(got->toUtf8(), document);
            QCOMPARE(log.messages(), QStringList());
        } else {
            QCOMPARE(*got, QStringLiteral("{}"));
            // The failure names the 307 and the original address, not the redirect target.
            QCOMPARE(
                log.messages(),
                QStringList{QStringLiteral("<!> Cannot load the configuration document: status 307 from ") + address});
        }
    }

    // Each row gives a document text, the running build, the template expected afterwards, the
    // exact log and how many notices were shown.
    void chain_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("expectedTemplate");
        QTest::addColumn<QStringList>("expectedLog");
        QTest::addColumn<int>("notices");

        QTest::newRow("failed fetch") << "{}"
                                      << "12" << kDefaultTemplate << QStringList{kUnavailable} << 0;
        // A notice appears only when the document's build is strictly greater than the running
        // one; equal and older builds pass silently.
        QTest::newRow("newer build") << R"({"build":"13"})"
                                     << "12" << kDefaultTemplate << QStringList{} << 1;
        QTest::newRow("equal builds") << R"({"build":"12"})"
                                      << "12" << kDefaultTemplate << QStringList{} << 0;
        QTest::newRow("older build") << R"({"build":"11"})"
                                     << "12" << kDefaultTemplate << QStringList{} << 0;
        // The build must be a JSON string holding an integer; a number or "13a" makes the check
        // log kUnavailable.
        QTest::newRow("build as a number") << R"({"build":13})"
                                           << "12" << kDefaultTemplate << QStringList{kUnavailable} << 0;
        QTest::newRow("build not an integer") << R"({"build":"13a"})"
                                              << "12" << kDefaultTemplate << QStringList{kUnavailable} << 0;
        QTest::newRow("running build unknown") << R"({"build":"13"})"
                                               << "Unknown" << kDefaultTemplate << QStringList{kUnavailable} << 0;
        QTest::newRow("new template")
            << R"({"update_url":"true","url":"https://other.example/p?%row%&%col%","build":"12"})"
            << "12"
            << "https://other.example/p?%row%&%col%" << QStringList{"-> New URL: https://other.example/p?%row%&%col%"}
            << 0;
        // Only the string "true" switches the template; JSON true, like "false", leaves it
        // unchanged.
        QTest::newRow("update_url as JSON true changes nothing")
            << R"({"update_url":true,"url":"https://other.example/p","build":"12"})"
            << "12" << kDefaultTemplate << QStringList{} << 0;
        QTest::newRow("update_url false") << R"({"update_url":"false","url":"https://other.example/p","build":"12"})"
                                          << "12" << kDefaultTemplate << QStringList{} << 0;
        QTest::newRow("file: template is not taken")
            << R"({"update_url":"true","url":"file:///etc/passwd","build":"12"})"
            << "12" << kDefaultTemplate
            << QStringList{"-> WARNING: The new picture address is not an http(s) address; it is not taken: "
                           "file:///etc/passwd"}
            << 0;
        // A configuration cannot add lines to the log through the addresses it gives, and a
        // template whose addresses cannot be requested is not taken: the one in force stays.
        QTest::newRow("line break in the template")
            << R"({"update_url":"true","url":"https://other.example/p?%row%\n[2026-01-01 00:00:00.000] -> Forged","build":"12"})"
            << "12" << kDefaultTemplate
            << QStringList{"-> WARNING: The new picture address is not a valid address; it is not taken: "
                           "https://other.example/p?%row%\\n[2026-01-01 00:00:00.000] -> Forged"}
            << 0;
        // The ESC character is shown as \x1b in the warning, so it cannot reach a terminal raw.
        QTest::newRow("escape character in the template")
            << R"({"update_url":"true","url":"https://other.example/p?%row%\u001b[2J","build":"12"})"
            << "12" << kDefaultTemplate
            << QStringList{"-> WARNING: The new picture address is not a valid address; it is not taken: "
                           "https://other.example/p?%row%\\x1b[2J"}
            << 0;
        QTest::newRow("blank in the path")
            << R"({"update_url":"true","url":"https://other.example/a b?%row%","build":"12"})"
            << "12" << kDefaultTemplate
            << QStringList{"-> WARNING: The new picture address is not a valid address; it is not taken: "
                           "https://other.example/a b?%row%"}
            << 0;
        // A percent sign that starts no placeholder, as in "100%", makes the template invalid.
        QTest::newRow("a stray percent sign")
            << R"({"update_url":"true","url":"https://other.example/p?row=%row%&q=100%","build":"12"})"
            << "12" << kDefaultTemplate
            << QStringList{"-> WARNING: The new picture address is not a valid address; it is not taken: "
                           "https://other.example/p?row=%row%&q=100%"}
            << 0;
        // All six placeholders and a %20 escape are accepted together, and the new template is
        // logged.
        QTest::newRow("every placeholder, percent-encoded text")
            << R"({"update_url":"true","url":"https://m.example/p?n=%ntype%&f=%fdate%&r=%row%&c=%col%&l=%lang%&d=%dummy%&t=a%20b","build":"12"})"
            << "12"
            << "https://m.example/p?n=%ntype%&f=%fdate%&r=%row%&c=%col%&l=%lang%&d=%dummy%&t=a%20b"
            << QStringList{"-> New URL: "
                           "https://m.example/p?n=%ntype%&f=%fdate%&r=%row%&c=%col%&l=%lang%&d=%dummy%&t=a%20b"}
            << 0;
        // The scheme is judged before the characters: this row gets the http(s) warning, with CR
        // and NUL escaped as \r and \x00.
        QTest::newRow("CR and NUL in a template not taken")
            << R"({"update_url":"true","url":"file:///x\r\u0000y","build":"12"})"
            << "12" << kDefaultTemplate
            << QStringList{"-> WARNING: The new picture address is not an http(s) address; it is not taken: "
                           "file:///x\\r\\x00y"}
            << 0;
        // With update_url "true" and no url the chain logs an error and stops: build 13 is newer,
        // yet no notice and no kUnavailable follow.
        QTest::newRow("url missing stops before the update check")
            << R"({"update_url":"true","build":"13"})"
            << "12" << kDefaultTemplate << QStringList{"ERROR: configuration \"url\" is not a text"} << 0;
        // A document that is not a JSON object is logged as ignored and then treated like "{}",
        // hence kUnavailable after it.
        QTest::newRow("not an object counts as a failed fetch")
            << "[1,2]"
            << "12" << kDefaultTemplate
            << QStringList{"-> WARNING: The configuration document is not a JSON object; it is ignored", kUnavailable}
            << 0;
        QTest::newRow("an error page counts as a failed fetch")
            << "<html>oops</html>"
            << "12" << kDefaultTemplate
            << QStringList{"-> WARNING: The configuration document is not a JSON object; it is ignored", kUnavailable}
            << 0;
    }
    // Runs the whole chain synchronously through FakeHooks; the state starts with kDefaultTemplate
    // so a replacement is visible.
    void chain()
    {
        QFETCH(QString, document);
        QFETCH(QString, running);
        QFETCH(QString, expectedTemplate);
        QFETCH(QStringList, expectedLog);
        QFETCH(int, notices);
        AppState state;
        state.setImageUrlTemplate(kDefaultTemplate);
        FakeHooks fake;
        fake.running = running;
        LogCapture log;
        handleConfigText(state, document, fake.hooks());
        // Holds in every row, including the failed fetch and the non-object documents.
        QVERIFY(state.hasRemoteConfig());
        QCOMPARE(state.imageUrlTemplate(), expectedTemplate);
        QCOMPARE(log.messages(), expectedLog);
        QCOMPARE(fake.notices.size(), notices);
        // The notice text is compared exactly as the chain passes it.
        if (notices)
            QCOMPARE(fake.notices.first(), QStringLiteral("🔥   Вышла новая версия приложения!"));
    }

    // Build 13 is newer, but with no home screen the notice is refused, so the check logs
    // kUnavailable instead.
    void noticeWithoutHomeScreenWarns()
    {
        AppState state;
        FakeHooks fake;
        fake.homeOnScreen = false;
        LogCapture log;
        handleConfigText(state, R"({"build":"13"})", fake.hooks());
        QCOMPARE(log.messages(), QStringList{kUnavailable});
    }

    // A fresh AppState has no remote configuration, and updateCheck then ends without any log
    // line.
    void absentConfigurationStopsTheCheckSilently()
    {
        AppState state;
        FakeHooks fake;
        LogCapture log;
        updateCheck(state, PackageInfo(), fake.hooks());
        QVERIFY(log.messages().isEmpty());
    }
};

// No GUI is needed; the core event loop is enough for the network fetches and QTRY waits.
QTEST_GUILESS_MAIN(TestRemoteConfig)
#include "tst_remoteconfig.moc"
