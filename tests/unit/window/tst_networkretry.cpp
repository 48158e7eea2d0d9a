// The retry of a failed load when the network comes back: which changes of the system's word
// retry, how often, and only a load that failed.
#include "logcapture.h"
#include "ui/networkretry.h"

#include <QTest>

class TestNetworkRetry : public QObject
{
    Q_OBJECT

private slots:
    void retriesOnceWhenTheNetworkComesBack_data();
    void retriesOnceWhenTheNetworkComesBack();
    void theRetryIsLogged();
};

void TestNetworkRetry::retriesOnceWhenTheNetworkComesBack_data()
{
    QTest::addColumn<QList<bool>>("reports"); // the system's successive words: online or not
    QTest::addColumn<bool>("failed");
    QTest::addColumn<int>("retries");

    QTest::newRow("offline then online, failed") << QList<bool>{false, true} << true << 1;
    QTest::newRow("offline then online, not failed") << QList<bool>{false, true} << false << 0;
    QTest::newRow("online all along") << QList<bool>{true, true, true} << true << 0;
    QTest::newRow("the same word again retries nothing more") << QList<bool>{false, true, true, true} << true << 1;
    QTest::newRow("offline only") << QList<bool>{false, false} << true << 0;
    QTest::newRow("each return retries once") << QList<bool>{false, true, false, true} << true << 2;
}

void TestNetworkRetry::retriesOnceWhenTheNetworkComesBack()
{
    QFETCH(QList<bool>, reports);
    QFETCH(bool, failed);
    QFETCH(int, retries);

    int retried = 0;
    // The retry fails again while the network is down; the state stays "failed" either way.
    NetworkRetry retry([&failed] { return failed; }, [&retried] { ++retried; });
    for (bool online : reports)
        retry.setOnline(online);
    QCOMPARE(retried, retries);
}

void TestNetworkRetry::theRetryIsLogged()
{
    LogCapture log;
    int retried = 0;
    NetworkRetry retry([] { return true; }, [&retried] { ++retried; });
    retry.setOnline(false);
    QVERIFY(log.messages().isEmpty());
    retry.setOnline(true);
    QCOMPARE(retried, 1);
    QCOMPARE(log.messages(), QStringList{QStringLiteral("-> Network: back online, the failed load is tried again")});
}

QTEST_MAIN(TestNetworkRetry)
#include "tst_networkretry.moc"
