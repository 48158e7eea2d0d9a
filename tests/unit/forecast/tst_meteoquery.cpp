// The service query: page-variable extraction, the run stamp and the address substitution.
#include "app/appstate.h"
#include "forecast/meteoquery.h"
#include "forecast/runstamp.h"

#include <QDateTime>
#include <QTest>

namespace {

// The exact opening tag the page-variable lookup expects at the very start of a body; its trailing
// newline is not required, as the "prefix directly followed by the variable" row shows.
const QString kPrefix = QStringLiteral("<script language='javascript'>\n");

// Builds a body that passes the prefix check, so the rows that use it exercise only the variable
// search.
QString page(const QString &afterPrefix)
{
    return kPrefix + afterPrefix;
}

} // namespace

class TestMeteoQuery : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix the rule: the body must begin with the opening tag, matched without regard to
    // case; the value must follow NAME=" directly and consist of ASCII digits up to the closing
    // double quote. Any other case yields an empty string.
    void getMeteoJSVarS_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        const QString vars = QStringLiteral("var UM_SYYYY=\"2024\";\nvar UM_SMM=\"03\";\n");
        QTest::newRow("prefix as served") << page(vars) << "UM_SMM"
                                          << "03";
        QTest::newRow("prefix in capitals") << QStringLiteral("<SCRIPT LANGUAGE='JAVASCRIPT'>") + vars << "UM_SYYYY"
                                            << "2024";
        QTest::newRow("prefix in mixed case") << QStringLiteral("<ScRiPt LaNgUaGe='JavaScript'>") + vars << "UM_SMM"
                                              << "03";
        QTest::newRow("prefix directly followed by the variable")
            << QStringLiteral("<script language='javascript'>UM_SMM=\"11\"") << "UM_SMM"
            << "11";
        // Nothing may come before the tag, not even whitespace or a byte-order mark. Each of these
        // rows fails on the prefix alone, although the variable itself is well formed.
        QTest::newRow("blank line first") << QStringLiteral("\n") + page(vars) << "UM_SYYYY"
                                          << "";
        QTest::newRow("CRLF first") << QStringLiteral("\r\n") + page(vars) << "UM_SYYYY"
                                    << "";
        QTest::newRow("space first") << QStringLiteral(" ") + page(vars) << "UM_SYYYY"
                                     << "";
        QTest::newRow("byte-order mark first") << QString(QChar(0xFEFF)) + page(vars) << "UM_SYYYY"
                                               << "";
        QTest::newRow("empty body") << QString() << "UM_SYYYY"
                                    << "";
        QTest::newRow("no prefix at all") << vars << "UM_SYYYY"
                                          << "";
        // Only the letter case of the tag is relaxed; a different quote style or a missing
        // attribute counts as no prefix.
        QTest::newRow("prefix with double quotes")
            << QStringLiteral("<script language=\"javascript\">") + vars << "UM_SYYYY"
            << "";
        QTest::newRow("prefix without the language") << QStringLiteral("<script>") + vars << "UM_SYYYY"
                                                     << "";
        QTest::newRow("variable missing") << page(vars) << "UM_SST"
                                          << "";
        QTest::newRow("empty quotes") << page(QStringLiteral("UM_SDD=\"\";")) << "UM_SDD"
                                      << "";
        // Single quotes and blanks around the equals sign are not accepted forms, so these rows
        // find nothing.
        QTest::newRow("single quotes") << page(QStringLiteral("UM_SDD='05';")) << "UM_SDD"
                                       << "";
        QTest::newRow("blank before the equals sign") << page(QStringLiteral("UM_SDD =\"05\";")) << "UM_SDD"
                                                      << "";
        QTest::newRow("blank after the equals sign") << page(QStringLiteral("UM_SDD= \"05\";")) << "UM_SDD"
                                                     << "";
        QTest::newRow("given twice: the first wins")
            << page(QStringLiteral("UM_SST=\"06\";\nUM_SST=\"12\";")) << "UM_SST"
            << "06";
        // Trace: '00' is skipped for its single quotes and "0a" for its letter; "18" is the first
        // value in the accepted form, so the later "12" is never read.
        QTest::newRow("first in the right form wins")
            << page(QStringLiteral("UM_SST='00'; UM_SST=\"0a\"; UM_SST=\"18\"; UM_SST=\"12\";")) << "UM_SST"
            << "18";
        // An empty pair of double quotes is a match in the accepted form. It ends the search with
        // an empty result, unlike the rejected forms above, which the search passes over.
        QTest::newRow("first match is an empty value")
            << page(QStringLiteral("UM_SST=\"\"; UM_SST=\"12\";")) << "UM_SST"
            << "";
        QTest::newRow("name is case-sensitive") << page(QStringLiteral("um_sdd=\"05\";")) << "UM_SDD"
                                                << "";
        // The name is found as a substring, so a longer name that ends with it matches first.
        QTest::newRow("not anchored: inside a longer name")
            << page(QStringLiteral("XUM_SYYYY=\"1999\"; UM_SYYYY=\"2024\";")) << "UM_SYYYY"
            << "1999";
        // Digits outside ASCII do not count as digits here, so the value does not match.
        QTest::newRow("only ASCII digits") << page(QStringLiteral("UM_SDD=\"\u0660\u0665\"; ")) << "UM_SDD"
                                           << "";
        QTest::newRow("value across a line break is no match") << page(QStringLiteral("UM_SDD=\"0\n5\"")) << "UM_SDD"
                                                               << "";
        // The value comes back as text, with its leading zeros and its full length kept.
        QTest::newRow("long digit run") << page(QStringLiteral("UM_SDD=\"000000000000000005\"")) << "UM_SDD"
                                        << "000000000000000005";
        // The name is text, not a pattern.
        QTest::newRow("a dot in the name matches only a dot")
            << page(QStringLiteral("UMXSDD=\"05\"; UM.SDD=\"07\";")) << "UM.SDD"
            << "07";
        QTest::newRow("a bracket in the name") << page(QStringLiteral("UM_S(T=\"18\";")) << "UM_S(T"
                                               << "18";
        // Only the prefix check ignores case; the variable name is still matched against the
        // original text.
        QTest::newRow("variable matched in the body as received, not lower-cased")
            << QStringLiteral("<SCRIPT language='javascript'>UM_SMM=\"07\"") << "UM_SMM"
            << "07";
    }
    void getMeteoJSVarS()
    {
        QFETCH(QString, body);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // The global scope qualifier is needed because, inside the class, the bare name would
        // resolve to this test slot.
        QCOMPARE(::getMeteoJSVarS(body, name), expected);
    }

    void runStamp_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        // The stamp joins year, month, day and run hour in that fixed order: 2024 + 03 + 05 + 06
        // gives "2024030506".
        QTest::newRow("all four") << page(
            QStringLiteral("var UM_SYYYY=\"2024\";\nvar UM_SMM=\"03\";\nvar UM_SDD=\"05\";\nvar UM_SST=\"06\";\n"))
                                  << "2024030506";
        QTest::newRow("order of the page does not matter")
            << page(QStringLiteral("UM_SST=\"18\"; UM_SDD=\"31\"; UM_SMM=\"12\"; UM_SYYYY=\"2025\";")) << "2025123118";
        // A missing part is dropped without padding. That shifts the later parts, so callers
        // cannot rely on the stamp's length.
        QTest::newRow("day missing: the stamp is shorter")
            << page(QStringLiteral("UM_SYYYY=\"2024\"; UM_SMM=\"03\"; UM_SST=\"06\";")) << "20240306";
        // A body that fails the prefix check yields no part, so the stamp is empty.
        QTest::newRow("blank line first: empty stamp") << QStringLiteral("\n")
                + page(QStringLiteral("UM_SYYYY=\"2024\"; UM_SMM=\"03\"; UM_SDD=\"05\"; UM_SST=\"06\";"))
                                                       << "";
    }
    void runStamp()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        QCOMPARE(runStampOf(body), expected);
    }

    void pageAddress()
    {
        // A fresh state with only the grid cell set; the address takes its query values from this
        // state.
        AppState state;
        state.setCityRow(QStringLiteral("339"));
        state.setCityCol(QStringLiteral("241"));
        QCOMPARE(
            pageUrl(state, QStringLiteral("https://service.example")),
            QStringLiteral("https://service.example/um/php/meteorogram_map_um.php?ntype=0u&row=339&col=241&lang=en"));
        // Values are put in literally, in the order ntype, row, col, lang.
        state.setCityRow(QStringLiteral("%col%"));
        // Trace: row goes in first, giving row=%col%&col=%col%. The col step then fills both
        // occurrences with "a b&%row%", and the %row% inside that value stays, because row was
        // already done.
        state.setCityCol(QStringLiteral("a b&%row%"));
        QCOMPARE(pageUrl(state, QStringLiteral("http://h")),
                 QStringLiteral("http://h/um/php/meteorogram_map_um.php?ntype=0u&row=a b&%row%&col=a b&%row%&lang=en"));
    }

    void makeURL_data()
    {
        QTest::addColumn<QString>("imageTemplate");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("col");
        QTest::addColumn<QString>("expected");
        const QString base = QStringLiteral("https://service.example");
        // The default template places the forecast date in fdate and the cache buster in dummy,
        // which the test fixes at 2024030506 and 1700000000.
        QTest::newRow("default template") << AppState::defaultImageUrlTemplate(base) << "339"
                                          << "241"
                                          << base
                + "/um/metco/mgram_pict.php?ntype=0u&fdate=2024030506&row=339"
                  "&col=241&lang=en&dummy=1700000000";
        QTest::newRow("every occurrence") << "x/%row%/%row%?r=%row%&d=%dummy%%dummy%"
                                          << "339"
                                          << "241"
                                          << "x/339/339?r=339&d=17000000001700000000";
        QTest::newRow("template without placeholders") << "https://mirror.example/fixed.png"
                                                       << "339"
                                                       << "241"
                                                       << "https://mirror.example/fixed.png";
        QTest::newRow("template without the stamp") << "h?r=%row%&c=%col%"
                                                    << "1"
                                                    << "2"
                                                    << "h?r=1&c=2";
        // Row is filled before col, so "%col%" left behind by the row value is replaced in the col
        // step and becomes 241.
        QTest::newRow("value holding a later placeholder is filled again") << "%row%"
                                                                           << "%col%"
                                                                           << "241"
                                                                           << "241";
        // Col is filled after row, so the "%row%" that the col value brings in is never filled.
        QTest::newRow("value holding an earlier placeholder stays") << "%col%"
                                                                    << "339"
                                                                    << "%row%"
                                                                    << "%row%";
        // Values go in as they are: blanks, non-ASCII letters and URL delimiters are not
        // percent-encoded.
        QTest::newRow("nothing encoded") << "%row%|%col%"
                                         << "a b"
                                         << "ä&=?"
                                         << "a b|ä&=?";
        QTest::newRow("unknown placeholder stays") << "%row%%city%"
                                                   << "1"
                                                   << "2"
                                                   << "1%city%";
        // Only %lang% is recognised, and it becomes "en"; the other spellings are left untouched.
        QTest::newRow("placeholders are case-sensitive") << "%ROW%/%Lang%/%lang%"
                                                         << "1"
                                                         << "2"
                                                         << "%ROW%/%Lang%/en";
    }
    void makeURL()
    {
        QFETCH(QString, imageTemplate);
        QFETCH(QString, row);
        QFETCH(QString, col);
        QFETCH(QString, expected);
        AppState state;
        state.setImageUrlTemplate(imageTemplate);
        state.setForecastDate(QStringLiteral("2024030506"));
        state.setCityRow(row);
        state.setCityCol(col);
        // The clock is passed in milliseconds; 1700000000'999 is truncated, not rounded, to the
        // second 1700000000.
        QCOMPARE(::makeURL(state, 1700000000'999), expected);
        // Building the address also records the dummy value in the state, so the state shows which
        // cache buster the last address used.
        QCOMPARE(state.cacheBuster(), QStringLiteral("1700000000"));
    }

    void cacheBusterInWholeSeconds_data()
    {
        QTest::addColumn<qint64>("millis");
        QTest::addColumn<QString>("expected");
        QTest::newRow("start of a second") << qint64(1700000000'000) << "1700000000";
        QTest::newRow("end of a second") << qint64(1700000000'999) << "1700000000";
        QTest::newRow("next second") << qint64(1700000001'000) << "1700000001";
        // Under one second truncates to "0", so the value is never negative or fractional.
        QTest::newRow("small") << qint64(999) << "0";
    }
    void cacheBusterInWholeSeconds()
    {
        QFETCH(qint64, millis);
        QFETCH(QString, expected);
        AppState state;
        state.setImageUrlTemplate(QStringLiteral("%dummy%"));
        // A template made only of %dummy% lets the returned address be compared with the seconds
        // value directly.
        QCOMPARE(::makeURL(state, millis), expected);
        QCOMPARE(state.cacheBuster(), expected);
    }

    // Because the dummy value changes only once per second, two addresses built within one second
    // are identical, and they differ from the next second on.
    void addressesOfOneSecondAreEqual()
    {
        AppState state;
        state.setImageUrlTemplate(AppState::defaultImageUrlTemplate(QStringLiteral("http://h")));
        const QString first = ::makeURL(state, 1700000000'001);
        QCOMPARE(::makeURL(state, 1700000000'998), first);
        QVERIFY(::makeURL(state, 1700000001'000) != first);
    }

    void cacheBusterFromTheClock()
    {
        AppState state;
        state.setImageUrlTemplate(QStringLiteral("%dummy%"));
        // The overload without a time reads the current clock. Reading the clock in seconds before
        // and after the call brackets the value it must produce, even if a second boundary passes
        // during the call.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const QString address = ::makeURL(state);
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        bool isNumber = false;
        // The template holds nothing but the dummy value, so the whole address must parse as an
        // integer.
        const qint64 seconds = address.toLongLong(&isNumber);
        QVERIFY2(isNumber, qPrintable(address));
        QVERIFY(seconds >= before && seconds <= after);
        QCOMPARE(state.cacheBuster(), address);
    }
};

// The test runs with a core application only, with no GUI needed for these checks.
QTEST_GUILESS_MAIN(TestMeteoQuery)
#include "tst_meteoquery.moc"
