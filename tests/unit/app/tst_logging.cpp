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

    // Outside text inside a message never starts a line of its own or reaches the terminal as a
    // control: each writer puts the message on one line with its controls escaped.
    void controlCharactersEscaped_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("written");
        QTest::newRow("line break forging a line")
            << QStringLiteral("-> New URL: http://a/\n[2026-01-01 00:00:00.000] -> Forged")
            << QStringLiteral("-> New URL: http://a/\\n[2026-01-01 00:00:00.000] -> Forged");
        QTest::newRow("CR and tab") << QStringLiteral("a\rb\tc") << QStringLiteral("a\\rb\\tc");
        QTest::newRow("NUL") << QString(QStringLiteral("x") + QChar(0) + QStringLiteral("y"))
                             << QStringLiteral("x\\x00y");
        QTest::newRow("escape and DEL") << QStringLiteral("\x1b[2Jz\x7f") << QStringLiteral("\\x1b[2Jz\\x7f");
        QTest::newRow("C1 next line and Unicode line separator")
            << QStringLiteral("a\u0085b\u2028c\u2029d") << QStringLiteral("a\\x85b\\u2028c\\u2029d");
        QTest::newRow("no controls: as it stands")
            << QStringLiteral("-> _loadPreferences(): Гродно (РБ), \\n, [1] «ё» 🔥")
            << QStringLiteral("-> _loadPreferences(): Гродно (РБ), \\n, [1] «ё» 🔥");
    }
    void controlCharactersEscaped()
    {
        QFETCH(QString, message);
        QFETCH(QString, written);
        LogCapture log;
        debugPrintEx(message);
        plainPrint(message);
        reportError(message);
        QCOMPARE(log.messages(), (QStringList{written, written, QStringLiteral("ERROR: ") + written}));
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
