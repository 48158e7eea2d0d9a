// The log line form.
#include "app/logging.h"
#include "logcapture.h"

#include <QRegularExpression>
#include <QTest>

class TestLogging : public QObject
{
    Q_OBJECT

private slots:
    void format_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("expected");
        const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9, 120));
        QTest::newRow("microseconds zero") << t << 0 << "[2024-03-05 07:08:09.120] x";
        QTest::newRow("microseconds 45") << t << 45 << "[2024-03-05 07:08:09.120045] x";
        QTest::newRow("microseconds 999") << t << 999 << "[2024-03-05 07:08:09.120999] x";
        QTest::newRow("afternoon, zero millis")
            << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 0)) << 0 << "[2026-12-31 23:59:59.000] x";
    }
    void format()
    {
        QFETCH(QDateTime, time);
        QFETCH(int, micros);
        QFETCH(QString, expected);
        QCOMPARE(formatLogLine(time, micros, QStringLiteral("x")), expected);
    }

    void linesInOrderWithStamp()
    {
        LogCapture log;
        debugPrintEx(QStringLiteral("-> first"));
        debugPrintEx(QStringLiteral("-> второй"));
        plainPrint(QStringLiteral(" plain"));
        QCOMPARE(log.lines().size(), 3);
        static const QRegularExpression stamp(
            QStringLiteral(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}(\d{3})?\] -> first$)"));
        QVERIFY2(stamp.match(log.lines().at(0)).hasMatch(), qPrintable(log.lines().at(0)));
        QCOMPARE(log.messages(), (QStringList{"-> first", "-> второй", " plain"}));
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
