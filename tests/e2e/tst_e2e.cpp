// End-to-end tests: the real app in a real X window against the stand-in service. Each test
// function runs on an X display of its own, so CTest can run them side by side; the checks
// read the app's log, the stand-in's request lines, the preferences file and a few pixels of
// screen grabs (never whole-image comparisons).
#include "app/savedplace.h"
#include "e2eharness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace e2e;

namespace {

const QString kPagePath = QStringLiteral("/um/php/meteorogram_map_um.php");
const QString kPicturePath = QStringLiteral("/um/metco/mgram_pict.php");
constexpr QRgb kStrip = 0xFFFF8C00; // the stand-in's advertising band
constexpr QRgb kBlue = 0xFF2196F3; // the screen's background and the dialogs' outline
constexpr QRgb kRed = 0xFFF44336; // the marked star
constexpr QRgb kTitleBackground = 0xFFFEF9EE;
constexpr QRgb kCream = 0xFFFDF9EE; // the legend dialog's background
constexpr int kStripRows = 120;
constexpr QRgb kChartBackground = 0xFFFFFFFF;
constexpr QRgb kAirTemperature = 0xFFD32F2F; // the chart's air temperature line
const QString kRunsPath = QStringLiteral("/meteorograms/available");
const QString kSeriesPath = QStringLiteral("/meteorograms/um4_60");
const QRect kBand(260, 52, 131, 17); // x 260..390, y 52..68 of the picture: always orange
// The app logs each change of its application state with the lifecycle rule's decision:
// "-> Lifecycle: inactive: no reload", "-> Lifecycle: active 12034 ms after the last load: no
// reload". (Qt on X waits a moment after a focus-out before it believes it, so a test that
// switches windows waits for the app's own line before switching back.)
const QString kLifecycle = QStringLiteral("-> Lifecycle: ");
const QString kBecameActive = QStringLiteral("-> Lifecycle: active");
const QString kBecameInactive = QStringLiteral("-> Lifecycle: inactive");

// The app's last lifecycle line, or an empty string.
QString lastLifecycleLine(LineProcess &app)
{
    const QStringList log = app.messages();
    for (auto it = log.crbegin(); it != log.crend(); ++it)
        if (it->startsWith(kLifecycle))
            return *it;
    return {};
}

// The part of the picture's address after "-> getImage(forecast):  ".
QString lastPictureAddress(LineProcess &app)
{
    const QString prefix = QStringLiteral("-> getImage(forecast):  ");
    QString last;
    for (const QString &m : app.messages())
        if (m.startsWith(prefix))
            last = m.mid(prefix.size());
    return last;
}

QString lastPageAddress(LineProcess &app)
{
    const QString prefix = QStringLiteral("-> getPage(mainpage):  ");
    QString last;
    for (const QString &m : app.messages())
        if (m.startsWith(prefix))
            last = m.mid(prefix.size());
    return last;
}

bool isSaturated(QRgb c)
{
    return std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)}) > 70;
}

// The forecast area in window coordinates, worked out from where the picture lies: the picture
// (height h) is centred in the area, which reaches the window's bottom and right edges.
QRect forecastAreaFrom(QPoint pictureAt, QSize picture, QSize window)
{
    const int top = 2 * pictureAt.y() - (window.height() - picture.height());
    const int left = window.width() / 4;
    return QRect(left, top, window.width() - left, window.height() - top);
}

// Checks that the mask lies over the area from `maskTop` down: opaque, uniform patches of the
// mask must show in the grab at their stretched places, and must differ from what lies under
// them without the mask (the picture or the blue background). The picture lies at pictureAt in
// the grab, each of its pixels `scale` grab pixels wide. Gives the number of such patches.
int maskPatchesShown(const QImage &grab, const QImage &mask, const QRect &area, double maskTop, const QImage &picture,
                     QPoint pictureAt, int *mismatches, int scale = 1)
{
    const QImage m = mask.convertToFormat(QImage::Format_ARGB32);
    const double sx = double(area.width()) / m.width();
    const double sy = (area.bottom() + 1 - maskTop) / m.height();
    const QRect pictureRect(pictureAt, picture.size() * scale);
    int shown = 0;
    *mismatches = 0;
    for (int my = 3; my < m.height() - 3; my += 3) {
        for (int mx = 3; mx < m.width() - 3; mx += 3) {
            const QRgb c = m.pixel(mx, my);
            if (qAlpha(c) != 255)
                continue;
            bool uniform = true;
            for (int dy = -3; dy <= 3 && uniform; ++dy)
                for (int dx = -3; dx <= 3 && uniform; ++dx)
                    uniform = m.pixel(mx + dx, my + dy) == c;
            if (!uniform)
                continue;
            const QPoint at(area.left() + int((mx + 0.5) * sx), int(maskTop + (my + 0.5) * sy));
            const QRgb under = pictureRect.contains(at) ? picture.pixel((at - pictureAt) / scale) : kBlue;
            if (near(under, c, 40))
                continue; // the mask would not show here
            if (near(grab.pixel(at), c, 24))
                ++shown;
            else
                ++*mismatches;
        }
    }
    return shown;
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private:
    // Starts the stand-in (and the display's window manager when asked) and the app with the
    // given preferences; returns once the masked picture is on screen.
    bool startShowing(Session &s, const QMap<QString, QString> &prefs = {}, const QMap<QString, QString> &env = {});
    // With the window manager running and the app's window active: another client's window takes
    // the focus, then the app's window gets it back once the app has seen itself lose it. Gives
    // the lifecycle line of the app's return to the active state (its decision), or an empty
    // string when a step did not happen in time.
    QString focusAwayAndBack(Session &s);
    // Waits until a grab of the window shows the current picture (with or without its strip).
    QImage waitForPicture(Session &s, QPoint *pictureAt = nullptr, QImage *picture = nullptr);
    // Opens the menu and taps the entry at `position` (0 = the first row) of `entries` rows.
    void runMenuEntry(Session &s, int position, int entries);
    // The bounds of the modal dialog with the blue outline (other than `unlike`, a dialog that is
    // on its way out), or an empty rectangle.
    QRect waitForOutlinedDialog(Session &s, const QRect &unlike = QRect());
    int titleInkWidth(const QImage &grab);
    // A grab of the window once it has stopped changing (two grabs in a row alike) and `ready`
    // holds for it; a null image when that did not happen in time. Dialogs fade and scale in
    // and out, so a dialog is only looked at once the screen is still.
    QImage settledGrab(Session &s, const std::function<bool(const QImage &)> &ready, int timeoutMs = 10000);

    XServer m_x;

private slots:
    // Without its programs every case would only time out: say at once what is missing.
    void initTestCase()
    {
        const QStringList missing = missingRequirements();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }
    void cleanup() { m_x.stop(); }
    void screenshot();
    void hidpiScreenshot();
    void chooseCityFromMenu();
    void favoriteSurvivesRestart();
    void arrowsStepInNameOrder();
    void removeAdsFromMenu();
    void aboutLinkWithoutBrowser();
    void legendOpensAndCloses();
    void refreshEntryReloads();
    void focusWithinAMinuteKeepsForecast();
    void focusAfterAMinuteReloads();
    void modelChartScreenshot();
    void modelResizeRequestsNothing();
    void modelFailureShowsTheMarkAndRecovers();
    void modelReloadFailureKeepsTheChart();
    void cachedForecastWithoutTheService();
    void screenshotAfterTheLoad_data();
    void screenshotAfterTheLoad();
    void noServiceNoCacheShowsTheMarkAndRetries();
    void windowComesBackWhereItWasLeft();
    void windowKeepsItsMinimumSize();
    void placeOptionPoint();
    void placeOptionRefused_data();
    void placeOptionRefused();
    void exportOption_data();
    void exportOption();
};

bool TestEndToEnd::startShowing(Session &s, const QMap<QString, QString> &prefs, const QMap<QString, QString> &env)
{
    if (!s.startStandin())
        return false;
    if (!prefs.isEmpty())
        s.writePreferences(prefs);
    if (!s.startApp({}, env) || !s.waitForWindow())
        return false;
    return !s.app().waitForMessage(QStringLiteral("-> Mask: ")).isEmpty() && !waitForPicture(s).isNull();
}

QImage TestEndToEnd::waitForPicture(Session &s, QPoint *pictureAt, QImage *picture)
{
    QImage full = QImage::fromData(s.fetch(lastPictureAddress(s.app())));
    if (full.isNull())
        return QImage();
    const bool cropped = s.app().messages().contains(QStringLiteral("-> verticalAmendment = 0.0"));
    const QImage shown = cropped ? full.copy(0, kStripRows, full.width(), full.height() - kStripRows) : full;
    QImage grab;
    std::optional<QPoint> at;
    waitUntil(
        [&] {
            grab = s.grabWindow();
            if (grab.isNull())
                return false;
            at = locatePicture(grab, shown, QRect(grab.width() / 4, 0, grab.width() * 3 / 4, grab.height()));
            return at.has_value();
        },
        20000);
    if (!at)
        return QImage();
    if (pictureAt)
        *pictureAt = *at;
    if (picture)
        *picture = shown;
    return grab;
}

QRect TestEndToEnd::waitForOutlinedDialog(Session &s, const QRect &unlike)
{
    QRect found, previous;
    waitUntil(
        [&] {
            const QImage g = s.grabWindow();
            if (g.isNull())
                return false;
            // Behind a modal dialog the window is dimmed: its blue is no longer pure.
            const int y = g.height() / 2;
            if (near(g.pixel(g.width() / 4 + 2, y), kBlue, 10))
                return false;
            int left = -1, right = -1;
            for (int x = g.width() / 4; x < g.width() / 2 && left < 0; ++x)
                if (near(g.pixel(x, y), kBlue, 8))
                    left = x;
            for (int x = g.width() - 1; x > g.width() / 2 && right < 0; --x)
                if (near(g.pixel(x, y), kBlue, 8))
                    right = x;
            if (left < 0 || right < 0)
                return false;
            const int cx = (left + right) / 2;
            int top = -1, bottom = -1;
            for (int yy = 0; yy < g.height() / 2 && top < 0; ++yy)
                if (near(g.pixel(cx, yy), kBlue, 8))
                    top = yy;
            for (int yy = g.height() - 1; yy > g.height() / 2 && bottom < 0; --yy)
                if (near(g.pixel(cx, yy), kBlue, 8))
                    bottom = yy;
            if (top < 0 || bottom < 0)
                return false;
            const QRect r(QPoint(left, top), QPoint(right, bottom));
            // Opening animations settle before the dialog is used.
            const bool stable = r == previous && r != unlike;
            previous = r;
            found = r;
            return stable;
        },
        15000);
    return found == previous ? found : QRect();
}

QImage TestEndToEnd::settledGrab(Session &s, const std::function<bool(const QImage &)> &ready, int timeoutMs)
{
    QImage previous, result;
    waitUntil(
        [&] {
            const QImage g = s.grabWindow();
            const bool still = !g.isNull() && g == previous;
            previous = g;
            if (still && ready(g)) {
                result = g;
                return true;
            }
            return false;
        },
        timeoutMs);
    if (result.isNull() && qEnvironmentVariableIsSet("E2E_DUMP") && !previous.isNull())
        previous.save(
            QStringLiteral("/tmp/e2e-unsettled-%1.png").arg(QString::fromLatin1(QTest::currentTestFunction())));
    return result;
}

void TestEndToEnd::runMenuEntry(Session &s, int position, int entries)
{
    const QSize w = s.window().size();
    s.clickAt(QPoint(w.width() - 20 - 28, w.height() - 20 - 28));
    const QRect dialog = waitForOutlinedDialog(s);
    QVERIFY2(!dialog.isEmpty(), "the menu did not open");
    // The label column: after the padding (24) and the glyph cell (32); labels are red or blue.
    QList<QPair<int, int>> runs;
    QVERIFY(waitUntil(
        [&] {
            const QImage g = s.grabWindow();
            const QRect labels(dialog.left() + 24 + 32 + 4, dialog.top() + 8, 90, dialog.height() - 16);
            runs = inkRuns(g, labels, isSaturated);
            return runs.size() >= entries;
        },
        10000));
    const auto run = runs.at(position);
    s.clickAt(QPoint(dialog.left() + 24 + 32 + 40, (run.first + run.second) / 2));
}

int TestEndToEnd::titleInkWidth(const QImage &grab)
{
    // The title line is the cream strip at the top of the main column.
    const int x0 = grab.width() / 4;
    int height = 0;
    while (height < grab.height() && near(grab.pixel(x0 + 2, height), kTitleBackground, 3))
        ++height;
    int first = -1, last = -1;
    for (int x = x0; x < grab.width(); ++x) {
        for (int y = 0; y < height; ++y) {
            if (!near(grab.pixel(x, y), kTitleBackground, 40)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The app's own export against the stand-in: the picture, its strip and the mask; then, with the
// strip removed in the stored preferences, the picture without the strip and the mask from the top.
void TestEndToEnd::screenshot()
{
    QVERIFY(m_x.start());
    const QImage mask(sourceDir() + QStringLiteral("/assets/images/mgram_mask_540.png"));
    QVERIFY(!mask.isNull());

    for (const bool hideAds : {false, true}) {
        Session s(m_x);
        QVERIFY(s.startStandin());
        if (hideAds)
            s.writePreferences({{QStringLiteral("adv"), QStringLiteral("true")}});
        const QString file = s.configDir() + QStringLiteral("/shot.png");
        QVERIFY(s.startApp({QStringLiteral("--screenshot"), file, QStringLiteral("--timeout"), QStringLiteral("40")}));
        QVERIFY(s.app().waitForExit(60000));
        QCOMPARE(s.app().exitCode(), 0);
        const QImage shot = QImage(file).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.size(), QSize(960, 720));

        const QStringList log = s.app().messages();
        QVERIFY(log.contains(QStringLiteral("-> Mask: assets/images/mgram_mask_540.png")));
        QVERIFY(log.contains(hideAds ? QStringLiteral("-> verticalAmendment = 0.0")
                                     : QStringLiteral("-> verticalAmendment = 5.5")));
        QImage picture = QImage::fromData(s.fetch(lastPictureAddress(s.app()))).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(picture.size(), QSize(540, 660));
        if (hideAds)
            picture = picture.copy(0, kStripRows, 540, 660 - kStripRows);

        const QRect right(shot.width() / 4, 0, shot.width() * 3 / 4, shot.height());
        const auto at = locatePicture(shot, picture, right);
        if (!at && qEnvironmentVariableIsSet("E2E_DUMP")) {
            shot.save(QStringLiteral("/tmp/e2e-shot.png"));
            picture.save(QStringLiteral("/tmp/e2e-picture.png"));
        }
        QVERIFY2(at.has_value(), "the picture is not on screen at its natural size");
        const QRect area = forecastAreaFrom(*at, picture.size(), shot.size());
        // Centred horizontally in the forecast area.
        QCOMPARE(at->x(), area.left() + (area.width() - picture.width()) / 2);

        const int stripPixels = countColour(shot, area, kStrip);
        if (hideAds) {
            QCOMPARE(stripPixels, 0);
        } else {
            QCOMPARE(countColour(shot, kBand.translated(*at), kStrip), kBand.width() * kBand.height());
        }

        // The mask lies on the picture: from its row 120 (H / 5.5 of a picture 660 high) with the
        // strip, from its top without it.
        const QRect onPicture(*at, picture.size());
        const double maskTop = at->y() + (hideAds ? 0.0 : picture.height() / 5.5);
        int mismatches = 0;
        const int shown = maskPatchesShown(shot, mask, onPicture, maskTop, picture, *at, &mismatches);
        QVERIFY2(shown >= 30, qPrintable(QStringLiteral("mask patches shown: %1").arg(shown)));
        QVERIFY2(mismatches * 10 <= shown, qPrintable(QStringLiteral("%1 shown, %2 not").arg(shown).arg(mismatches)));
        // Stretched over the whole forecast area instead, the same patches would not match.
        const double areaTop = area.top() + (hideAds ? 0.0 : area.height() / 5.5);
        int otherMismatches = 0;
        maskPatchesShown(shot, mask, area, areaTop, picture, *at, &otherMismatches);
        qInfo("hideAds %d: picture at %d,%d; mask patches shown %d, missed %d; over the whole area missed %d", hideAds,
              at->x(), at->y(), shown, mismatches, otherMismatches);
        QVERIFY2(otherMismatches > mismatches + shown / 10,
                 qPrintable(QStringLiteral("over the whole area the mask would miss %1 patches, here %2 of %3")
                                .arg(otherMismatches)
                                .arg(mismatches)
                                .arg(shown)));
    }
}

// At scale factor 2 the export is twice the size and the picture is scaled smoothly: its strip
// band lies at twice the logical coordinates, and its sharp edges come out blended.
void TestEndToEnd::hidpiScreenshot()
{
    QVERIFY(m_x.start(QSize(2200, 1600)));
    QPoint logical;
    QImage picture;
    {
        Session s(m_x);
        QVERIFY(s.startStandin());
        const QString file = s.configDir() + QStringLiteral("/shot1.png");
        QVERIFY(s.startApp({QStringLiteral("--screenshot"), file, QStringLiteral("--timeout"), QStringLiteral("40")}));
        QVERIFY(s.app().waitForExit(60000));
        QCOMPARE(s.app().exitCode(), 0);
        const QImage shot = QImage(file).convertToFormat(QImage::Format_RGB32);
        picture = QImage::fromData(s.fetch(lastPictureAddress(s.app()))).convertToFormat(QImage::Format_RGB32);
        const auto at = locatePicture(shot, picture, QRect(240, 0, 720, 720));
        QVERIFY(at.has_value());
        logical = *at;
    }
    Session s(m_x);
    QVERIFY(s.startStandin());
    const QString file = s.configDir() + QStringLiteral("/shot2.png");
    QVERIFY(s.startApp({QStringLiteral("--screenshot"), file, QStringLiteral("--timeout"), QStringLiteral("40")},
                       {{QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2")}}));
    QVERIFY(s.app().waitForExit(60000));
    QCOMPARE(s.app().exitCode(), 0);
    const QImage shot = QImage(file).convertToFormat(QImage::Format_RGB32);
    if (qEnvironmentVariableIsSet("E2E_DUMP"))
        shot.save(QStringLiteral("/tmp/e2e-shot2x.png"));
    QCOMPARE(shot.size(), QSize(1920, 1440));

    // The band, well inside its edges, at twice the logical place.
    const QRect band(2 * (logical.x() + kBand.left()) + 2, 2 * (logical.y() + kBand.top()) + 2, 2 * kBand.width() - 4,
                     2 * kBand.height() - 4);
    QCOMPARE(countColour(shot, band, kStrip, 2), band.width() * band.height());
    // Left of the band's start the picture is not orange at 1x in the same rows either way; at 2x
    // the grab agrees with the picture at the centres of its 2 x 2 device-pixel cells.
    int agree = 0, cells = 0;
    for (int y = 0; y < 100; y += 5) {
        for (int x = 0; x < picture.width(); x += 5) {
            ++cells;
            const QRgb inPicture = picture.pixel(x, y);
            const QPoint device(2 * (logical.x() + x), 2 * (logical.y() + y));
            // A pixel whose neighbours are equal keeps its colour under any smooth scaling.
            bool flat = true;
            for (int dy = -1; dy <= 1 && flat; ++dy)
                for (int dx = -1; dx <= 1 && flat; ++dx)
                    flat = picture.pixel(qBound(0, x + dx, picture.width() - 1), qBound(0, y + dy, 99)) == inPicture;
            if (!flat) {
                --cells;
                continue;
            }
            agree += near(shot.pixel(device), inPicture, 8) ? 1 : 0;
        }
    }
    QVERIFY2(agree * 100 >= cells * 95, qPrintable(QStringLiteral("%1 of %2 flat cells agree").arg(agree).arg(cells)));

    // Smooth: with pixel doubling every aligned 2 x 2 block of the strip rows would be one colour.
    int mixedBlocks = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QPoint d(2 * (logical.x() + x), 2 * (logical.y() + y));
            const QRgb a = shot.pixel(d);
            if (shot.pixel(d + QPoint(1, 0)) != a || shot.pixel(d + QPoint(0, 1)) != a
                || shot.pixel(d + QPoint(1, 1)) != a)
                ++mixedBlocks;
        }
    QVERIFY2(mixedBlocks >= 200, qPrintable(QStringLiteral("only %1 blended blocks").arg(mixedBlocks)));

    // The mask lies on the picture at twice the logical place, from the strip's lower edge down.
    const QImage mask(sourceDir() + QStringLiteral("/assets/images/mgram_mask_540.png"));
    QVERIFY(!mask.isNull());
    const QPoint device = 2 * logical;
    int mismatches = 0;
    const int shown = maskPatchesShown(shot, mask, QRect(device, 2 * picture.size()), device.y() + 2 * kStripRows,
                                       picture, device, &mismatches, 2);
    QVERIFY2(shown >= 30 && mismatches * 10 <= shown,
             qPrintable(QStringLiteral("mask patches shown %1, missed %2").arg(shown).arg(mismatches)));
}

// Menu -> " Выбрать город" -> the first row (no favourites yet, so the first city in name order,
// "Августов (РП)") -> that city is loaded, saved and named in the title.
void TestEndToEnd::chooseCityFromMenu()
{
    QVERIFY(m_x.start());
    Session s(m_x);
    QVERIFY(startShowing(s));
    const int before = titleInkWidth(s.grabWindow());
    QVERIFY(before > 0);
    const int pages = s.app().countMessages(QStringLiteral("-> getPage(mainpage):  "));

    runMenuEntry(s, 1, 10); // " Выбрать город" (after "Убрать рекламу")
    // The list is far taller than the window, so the dialog takes the window's height less 24,
    // centred: its outline's top is 12 down, and its rows (250 x 30) start inside the padding
    // (12) and the outline, centred horizontally with the narrow scroll bar to their right.
    const QSize w = s.window().size();
    const int firstRowTop = 12 + 12;
    const QRect firstRowText(w.width() / 2 - 130, firstRowTop + 4, 110, 22);
    const QImage open = settledGrab(s, [&](const QImage &g) {
        return near(g.pixel(w.width() / 2, 13), kBlue, 8) && near(g.pixel(w.width() / 2, w.height() - 13), kBlue, 8)
            && !inkRuns(g, firstRowText, isSaturated).isEmpty()
            && inkRuns(g, QRect(w.width() / 2 - 130, firstRowTop - 7, 110, 6), isSaturated).isEmpty();
    });
    QVERIFY2(!open.isNull(), "the city dialog did not open");
    QCOMPARE(s.app().countMessages(QStringLiteral("-> getPage(mainpage):  ")), pages);
    s.clickAt(QPoint(w.width() / 2 - 60, firstRowTop + 15));

    const QString page = s.app().waitForMessage(QStringLiteral("-> getPage(mainpage):  "), pages + 1);
    QVERIFY2(page.contains(QLatin1String("row=359&col=281")), qPrintable(page));
    QVERIFY(!s.app().waitForMessage(QStringLiteral("_savePreferences(): Августов (РП), 359, 281")).isEmpty());
    QVERIFY(
        waitUntil([&] { return s.requestCount(kPagePath + QStringLiteral("?ntype=0u&row=359&col=281")) >= 1; }, 15000));
    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> Mask: "), 2).isEmpty());
    QVERIFY(!waitForPicture(s).isNull());
    // The picture asked for is the new cell's, and the title changed its width ("Августов (РП)"
    // in place of "Калининград (РФ)").
    QVERIFY(lastPictureAddress(s.app()).contains(QLatin1String("row=359&col=281")));
    const int after = titleInkWidth(s.grabWindow());
    QVERIFY2(after > 0 && after < before - 10, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    QVERIFY(s.preferencesText().contains(QLatin1String("id=94")));
}

// The star marks the current city; the mark is saved and comes back after a restart.
void TestEndToEnd::favoriteSurvivesRestart()
{
    QVERIFY(m_x.start());
    Session s(m_x);
    QVERIFY(startShowing(s));
    const QSize w = s.window().size();
    const QRect star(w.width() - 56, w.height() / 6 + 40, 56, 56);
    QCOMPARE(countColour(s.grabWindow(), star, kRed, 30), 0);
    const int pages = s.app().countMessages(QStringLiteral("-> getPage(mainpage):  "));

    s.clickAt(star.center());
    QVERIFY(!s.app()
                 .waitForMessage(QStringLiteral("_savePreferences(): Калининград (РФ), 339, 241, false, [1]"))
                 .isEmpty());
    // The toggle reloads, and the star turns red.
    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> getPage(mainpage):  "), pages + 1).isEmpty());
    QVERIFY(waitUntil([&] { return countColour(s.grabWindow(), star, kRed, 30) > 20; }, 10000));
    QVERIFY2(s.preferencesText().contains(QLatin1String("favorites=")), qPrintable(s.preferencesText()));

    s.stopApp();
    QVERIFY(s.startApp());
    QVERIFY(s.waitForWindow());
    QVERIFY(!s.app()
                 .waitForMessage(QStringLiteral("-> _loadPreferences(): 1, Калининград (РФ), 339, 241, false, [1]"))
                 .isEmpty());
    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> Mask: ")).isEmpty());
    QVERIFY(waitUntil([&] { return countColour(s.grabWindow(), star, kRed, 30) > 20; }, 10000));

    // Unmarking after the restart is saved too.
    s.clickAt(star.center());
    QVERIFY(
        !s.app().waitForMessage(QStringLiteral("_savePreferences(): Калининград (РФ), 339, 241, false, []")).isEmpty());
    QVERIFY(waitUntil([&] { return countColour(s.grabWindow(), star, kRed, 30) == 0; }, 10000));
}

// Three favourites: the right arrow steps Калининград -> Минск -> Барановичи (wrapping), the left
// arrow steps back; each step loads that city's cell.
void TestEndToEnd::arrowsStepInNameOrder()
{
    QVERIFY(m_x.start());
    Session s(m_x);
    QVERIFY(startShowing(s,
                         {{QStringLiteral("id"), QStringLiteral("1")},
                          {QStringLiteral("city"), QStringLiteral("\"Калининград (РФ)\"")},
                          {QStringLiteral("row"), QStringLiteral("339")},
                          {QStringLiteral("col"), QStringLiteral("241")},
                          {QStringLiteral("adv"), QStringLiteral("false")},
                          {QStringLiteral("favorites"), QStringLiteral("\"[2,1,3]\"")}}));
    const QSize w = s.window().size();
    const QPoint next(w.width() - 33, w.height() / 2);
    const QPoint previous(30 + 33, w.height() / 2);

    struct Step
    {
        QPoint button;
        QString line;
        QString cell;
    };
    const QList<Step> steps = {
        {next, QStringLiteral("-> Next favorite city: "), QStringLiteral("row=352&col=355")}, // Минск
        {next, QStringLiteral("-> Next favorite city: "), QStringLiteral("row=375&col=332")}, // Барановичи
        {previous, QStringLiteral("-> Previous favorite city: "), QStringLiteral("row=352&col=355")},
        {previous, QStringLiteral("-> Previous favorite city: "), QStringLiteral("row=339&col=241")},
    };
    QStringList stepLines;
    for (const Step &step : steps) {
        const int pages = s.app().countMessages(QStringLiteral("-> getPage(mainpage):  "));
        const int lines = s.app().countMessages(step.line);
        s.clickAt(step.button);
        const QString line = s.app().waitForMessage(step.line, lines + 1);
        QVERIFY2(!line.isEmpty(), qPrintable(step.line));
        stepLines << line;
        QVERIFY(!s.app().waitForMessage(QStringLiteral("-> getPage(mainpage):  "), pages + 1).isEmpty());
        QVERIFY2(lastPageAddress(s.app()).contains(step.cell), qPrintable(lastPageAddress(s.app())));
        QVERIFY(!s.app().waitForMessage(QStringLiteral("-> Mask: "), pages + 1).isEmpty());
    }
    QVERIFY2(stepLines.at(0).contains(QStringLiteral("Минск")), qPrintable(stepLines.at(0)));
    QVERIFY2(stepLines.at(1).contains(QStringLiteral("Барановичи")), qPrintable(stepLines.at(1)));
    QVERIFY2(stepLines.at(3).contains(QStringLiteral("Калининград")), qPrintable(stepLines.at(3)));
    QVERIFY(s.preferencesText().contains(QLatin1String("id=1")));
}

// The menu's "Убрать рекламу": saved, reloaded, the next picture without its strip and the mask
// from the top; the entry is gone from the next menu.
void TestEndToEnd::removeAdsFromMenu()
{
    QVERIFY(m_x.start());
    Session s(m_x);
    QVERIFY(startShowing(s));
    QPoint at;
    QImage picture;
    const QImage first = waitForPicture(s, &at, &picture);
    QVERIFY(countColour(first, kBand.translated(at), kStrip) > 0);

    runMenuEntry(s, 0, 10);
    QVERIFY(
        !s.app().waitForMessage(QStringLiteral("_savePreferences(): Калининград (РФ), 339, 241, true, []")).isEmpty());
    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> verticalAmendment = 0.0")).isEmpty());
    const QImage grab = waitForPicture(s, &at, &picture);
    QVERIFY(!grab.isNull());
    QCOMPARE(picture.height(), 660 - kStripRows);
    QCOMPARE(countColour(grab, QRect(grab.width() / 4, 0, grab.width() * 3 / 4, grab.height()), kStrip), 0);
    QVERIFY(s.preferencesText().contains(QLatin1String("adv=true")));
    // The red removal button (top right, below the star's old place) is gone.
    const QSize w = s.window().size();
    QCOMPARE(countColour(grab, QRect(w.width() - 56, w.height() / 18 + 20, 56, 56), kRed, 30), 0);
}

// About -> a tap on the e-mail link where no program opens addresses: the failure is reported
// on the console, the dialog stays and the app goes on.
void TestEndToEnd::aboutLinkWithoutBrowser()
{
    QVERIFY(m_x.start());
    Session s(m_x);
    QVERIFY(s.startStandin());
    // No opener anywhere on the search path, and no browser named in the environment.
    const QString emptyBin = s.configDir() + QStringLiteral("/emptybin");
    QVERIFY(QDir().mkpath(emptyBin));
    QVERIFY(s.startApp({}, {{QStringLiteral("PATH"), emptyBin}, {QStringLiteral("BROWSER"), QString()}}));
    QVERIFY(s.waitForWindow());
    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> Mask: ")).isEmpty());
    QPoint pictureAt;
    QImage picture;
    QVERIFY(!waitForPicture(s, &pictureAt, &picture).isNull());
    const QSize w = s.window().size();
    // The blue background right of the picture: dimmed while a dialog is open.
    const QPoint probe(pictureAt.x() + picture.width() + 15, w.height() / 2);
    QVERIFY(near(s.grabWindow().pixel(probe), kBlue, 10));
    runMenuEntry(s, 9, 10); // " О программе"
    // The dialog's blue outline, found from its sides inwards along the middle row and from its
    // top and bottom along the middle column; the links are the only bluish text inside it.
    const auto isLinkInk = [](QRgb c) { return qBlue(c) - qRed(c) > 80 && qBlue(c) > 150; };
    QRect dialog;
    QList<QPair<int, int>> runs;
    const auto aboutShown = [&](const QImage &g) {
        const int y = w.height() / 2, x = w.width() / 2;
        if (near(g.pixel(probe), kBlue, 10))
            return false;
        int left = -1, right = -1, top = -1, bottom = -1;
        for (int xx = 0; xx < x && left < 0; ++xx)
            if (near(g.pixel(xx, y), kBlue, 8))
                left = xx;
        for (int xx = w.width() - 1; xx > x && right < 0; --xx)
            if (near(g.pixel(xx, y), kBlue, 8))
                right = xx;
        for (int yy = 0; yy < y && top < 0; ++yy)
            if (near(g.pixel(x, yy), kBlue, 8))
                top = yy;
        for (int yy = w.height() - 1; yy > y && bottom < 0; --yy)
            if (near(g.pixel(x, yy), kBlue, 8))
                bottom = yy;
        if (left < 0 || right < 0 || top < 0 || bottom < 0)
            return false;
        dialog = QRect(QPoint(left, top), QPoint(right, bottom));
        // Below the QR code (20 + 256 + 20 under the top padding).
        runs = inkRuns(g, QRect(left + 10, top + 320, dialog.width() - 20, dialog.height() - 330), isLinkInk);
        return runs.size() == 3;
    };
    const QImage g = settledGrab(s, aboutShown);
    if (g.isNull() && qEnvironmentVariableIsSet("E2E_DUMP"))
        s.grabWindow().save(QStringLiteral("/tmp/e2e-about.png"));
    QVERIFY2(!g.isNull(), "About did not open");
    QVERIFY2(dialog.width() < w.width() - 100 && dialog.height() < w.height(),
             qPrintable(QStringLiteral("%1x%2").arg(dialog.width()).arg(dialog.height())));
    // The first link is the e-mail address: tap it a little inside its first letters.
    const auto link = runs.first();
    int linkX = -1;
    for (int x = dialog.left() + 10; x < dialog.right() - 10 && linkX < 0; ++x)
        for (int y = link.first; y <= link.second && linkX < 0; ++y)
            if (isLinkInk(g.pixel(x, y)))
                linkX = x;
    QVERIFY(linkX > 0);
    s.clickAt(QPoint(linkX + 20, (link.first + link.second) / 2));

    QVERIFY(waitUntil(
        [&] {
            for (const QString &m : s.app().messages())
                if (m.contains(QLatin1String("Could not launch mailto:"))
                    || m.startsWith(QLatin1String("[Quick Text] Error launching URL: ")))
                    return true;
            return false;
        },
        15000));
    // Still alive, About still open, and the app still answers: Escape closes the dialog.
    QVERIFY(s.app().running());
    const QRect before = dialog;
    QVERIFY(!settledGrab(s, aboutShown).isNull());
    QCOMPARE(dialog, before);
    m_x.key(QStringLiteral("Escape"));
    QVERIFY(!settledGrab(s, [&](const QImage &g) { return near(g.pixel(probe), kBlue, 10); }).isNull());
    QVERIFY(s.app().running());
}

// " Показать легенду" opens the legend over a dimmed window, the legend picture at its own size
// in a cream box with a black outline, centred; a tap on it closes it.
void TestEndToEnd::legendOpensAndCloses()
{
    QVERIFY(m_x.start());
    Session s(m_x);
    QVERIFY(startShowing(s));
    QPoint pictureAt;
    QImage picture;
    QVERIFY(!waitForPicture(s, &pictureAt, &picture).isNull());
    const QSize w = s.window().size();
    // The blue background right of the picture, clear of the mask's tabs and the buttons.
    const QPoint probe(pictureAt.x() + picture.width() + 15, w.height() / 2);
    QVERIFY(near(s.grabWindow().pixel(probe), kBlue, 10));

    // The legend as the dialog draws it: the picture over the cream background, fitted into the
    // box inside the black outline (full width, its proportions kept).
    QImage legend(sourceDir() + QStringLiteral("/assets/images/leg_um_ru_cbase_256.png"));
    QVERIFY(!legend.isNull());
    QImage onCream(legend.size(), QImage::Format_RGB32);
    onCream.fill(kCream);
    {
        QPainter p(&onCream);
        p.drawImage(0, 0, legend);
    }
    const auto isBlack = [](QRgb c) { return near(c, 0xFF000000, 30); };
    const auto isCream = [](QRgb c) { return near(c, kCream, 10); };
    // The outline: black with cream just inside, found from outside the box inwards.
    const auto outline = [&](const QImage &g) {
        const int y = w.height() / 2;
        int left = -1, right = -1, top = -1, bottom = -1;
        for (int x = w.width() / 2 - 200; x < w.width() / 2 && left < 0; ++x)
            if (isBlack(g.pixel(x, y)) && isCream(g.pixel(x + 1, y)) && isCream(g.pixel(x + 2, y)))
                left = x;
        for (int x = w.width() / 2 + 200; x > w.width() / 2 && right < 0; --x)
            if (isBlack(g.pixel(x, y)) && isCream(g.pixel(x - 1, y)) && isCream(g.pixel(x - 2, y)))
                right = x;
        if (left < 0 || right < 0)
            return QRect();
        const int x = left + 2;
        for (int yy = 0; yy < y && top < 0; ++yy)
            if (isBlack(g.pixel(x, yy)) && isCream(g.pixel(x, yy + 1)))
                top = yy;
        for (int yy = w.height() - 1; yy > y && bottom < 0; --yy)
            if (isBlack(g.pixel(x, yy)) && isCream(g.pixel(x, yy - 1)))
                bottom = yy;
        return top < 0 || bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    };
    // The share of sample points of the fitted legend that agree with the grab inside `box`, at
    // the best vertical place.
    const auto legendAgreement = [&](const QImage &g, const QRect &box) {
        const QRect inside = box.adjusted(1, 1, -1, -1);
        const QImage fitted = onCream.scaled(inside.width(), std::min(inside.height(), onCream.height()),
                                             Qt::KeepAspectRatio, Qt::SmoothTransformation);
        double best = 0;
        for (int oy = inside.top(); oy + fitted.height() <= inside.bottom() + 1; ++oy) {
            int agree = 0, samples = 0;
            for (int y = 2; y < fitted.height() - 2; y += 5)
                for (int x = 2; x < fitted.width() - 2; x += 5, ++samples)
                    agree += near(g.pixel(inside.left() + (inside.width() - fitted.width()) / 2 + x, oy + y),
                                  fitted.pixel(x, y), 48)
                        ? 1
                        : 0;
            best = std::max(best, double(agree) / samples);
        }
        return best;
    };

    runMenuEntry(s, 3, 10);
    QRect box;
    const QImage open = settledGrab(s, [&](const QImage &g) {
        if (near(g.pixel(probe), kBlue, 10))
            return false; // not dimmed
        box = outline(g);
        return !box.isEmpty();
    });
    if (open.isNull() && qEnvironmentVariableIsSet("E2E_DUMP"))
        s.grabWindow().save(QStringLiteral("/tmp/e2e-legend.png"));
    QVERIFY2(!open.isNull(), "the legend did not open");
    // Centred, at least as wide as the picture fitted to the window's height, and showing it.
    QVERIFY2(std::abs(box.center().x() - w.width() / 2) <= 1 && std::abs(box.center().y() - w.height() / 2) <= 1,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
    QVERIFY(box.height() >= w.height() - 2 * 5 - 4 || box.width() >= legend.width());
    QVERIFY(box.width() >= legend.width() * (w.height() - 12 - 40) / legend.height());
    const double shown = legendAgreement(open, box);
    qInfo("legend box %d,%d %dx%d; %.3f of the picture's samples agree", box.x(), box.y(), box.width(), box.height(),
          shown);
    QVERIFY2(shown >= 0.9, qPrintable(QString::number(shown)));

    // Escape closes it, as it closes every dialog.
    m_x.key(QStringLiteral("Escape"));
    const QImage escaped = settledGrab(s, [&](const QImage &g) { return near(g.pixel(probe), kBlue, 10); });
    QVERIFY2(!escaped.isNull(), "Escape did not close the legend");
    QVERIFY(outline(escaped).isEmpty());

    // So does a tap on it.
    runMenuEntry(s, 3, 10);
    QVERIFY2(!settledGrab(s, [&](const QImage &g) { return !near(g.pixel(probe), kBlue, 10) && !outline(g).isEmpty(); })
                  .isNull(),
             "the legend did not open again");
    s.clickAt(QPoint(w.width() / 2, w.height() / 2));
    const QImage closed = settledGrab(s, [&](const QImage &g) { return near(g.pixel(probe), kBlue, 10); });
    QVERIFY2(!closed.isNull(), "the legend did not close");
    QVERIFY(outline(closed).isEmpty());
    QVERIFY(s.app().running());
}

// " Обновить прогноз" loads the forecast again: a new page request and a new picture.
void TestEndToEnd::refreshEntryReloads()
{
    QVERIFY(m_x.start());
    Session s(m_x);
    QVERIFY(startShowing(s));
    const int pages = s.requestCount(kPagePath);
    const int pictures = s.requestCount(kPicturePath);
    QCOMPARE(pages, 1);

    runMenuEntry(s, 4, 10);
    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> getPage(mainpage):  "), 2).isEmpty());
    QVERIFY(waitUntil(
        [&] { return s.requestCount(kPagePath) == pages + 1 && s.requestCount(kPicturePath) == pictures + 1; }, 15000));
    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> Mask: "), 2).isEmpty());
    QVERIFY(!waitForPicture(s).isNull());
}

// Losing the focus to another window and getting it back within a minute of the last load
// leaves the forecast alone: no new page request.
void TestEndToEnd::focusWithinAMinuteKeepsForecast()
{
    QVERIFY(m_x.start());
    QVERIFY2(m_x.startWindowManager(), "openbox did not start");
    Session s(m_x);
    QVERIFY(startShowing(s));
    const int pages = s.requestCount(kPagePath);

    // The return's decision: the last load is less than a minute old. A reload would be requested
    // right after this line; there is none, and the window shows the same picture.
    const QString decision = focusAwayAndBack(s);
    QVERIFY2(decision.contains(QLatin1String(" ms after the last load: no reload")), qPrintable(decision));
    QVERIFY(!waitForPicture(s).isNull());
    QCOMPARE(s.requestCount(kPagePath), pages);
    QCOMPARE(s.app().countMessages(QStringLiteral("-> getPage(mainpage):  ")), 1);
    QVERIFY(s.app().running());
}

// The same, but with the app's wall clock two minutes on after the first picture (libfaketime
// reads the offset from a file on every call; the monotonic clock, which drives Qt's timers, is
// left alone): getting the focus back reloads the forecast, once.
void TestEndToEnd::focusAfterAMinuteReloads()
{
    const QString fakeTime = QString::fromLatin1(kFakeTimeLibrary);
    QVERIFY(m_x.start());
    QVERIFY2(m_x.startWindowManager(), "openbox did not start");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString offsetFile = dir.filePath(QStringLiteral("offset"));
    const auto setOffset = [&](const QByteArray &offset) {
        QFile f(offsetFile);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(offset + '\n') == offset.size() + 1;
    };
    QVERIFY(setOffset("+0"));
    Session s(m_x);
#ifdef METEOGRAM_ASAN_RUNTIME
    // A sanitizer build refuses to start unless its runtime comes first in the preload list.
    const QString preload = QStringLiteral(METEOGRAM_ASAN_RUNTIME ":") + fakeTime;
#else
    const QString preload = fakeTime;
#endif
    QVERIFY(startShowing(s, {},
                         {{QStringLiteral("LD_PRELOAD"), preload},
                          {QStringLiteral("FAKETIME_TIMESTAMP_FILE"), offsetFile},
                          {QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1")},
                          {QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1")}}));
    const int pages = s.requestCount(kPagePath);
    const int pictures = s.requestCount(kPicturePath);
    QCOMPARE(pages, 1);
    const QString firstPicture = lastPictureAddress(s.app());

    QVERIFY(setOffset("+120s"));
    const QString decision = focusAwayAndBack(s);
    static const QRegularExpression reloads(
        QStringLiteral(R"(^-> Lifecycle: active (\d+) ms after the last load: reload$)"));
    const QRegularExpressionMatch match = reloads.match(decision);
    QVERIFY2(match.hasMatch() && match.captured(1).toLongLong() >= 120000, qPrintable(decision));

    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> getPage(mainpage):  "), 2).isEmpty());
    QVERIFY(waitUntil(
        [&] { return s.requestCount(kPagePath) == pages + 1 && s.requestCount(kPicturePath) == pictures + 1; }, 15000));
    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> Mask: "), 2).isEmpty());
    QVERIFY(!waitForPicture(s).isNull());
    // The new picture's cache buster (seconds of the app's clock) is two minutes on.
    const auto stamp = [](const QString &address) {
        return QUrlQuery(QUrl(address)).queryItemValue(QStringLiteral("dummy")).toLongLong();
    };
    const qint64 first = stamp(firstPicture), second = stamp(lastPictureAddress(s.app()));
    QVERIFY2(first > 0 && second - first >= 120,
             qPrintable(firstPicture + QLatin1Char(' ') + lastPictureAddress(s.app())));
    // One reload for one return to the foreground: no other change of state decided to reload.
    const QStringList decisions = s.app().messages().filter(QRegularExpression(QStringLiteral("^-> Lifecycle: ")));
    QCOMPARE(decisions.filter(QRegularExpression(QStringLiteral(": reload$"))).size(), 1);
    QCOMPARE(s.requestCount(kPagePath), pages + 1);
    QCOMPARE(s.app().countMessages(QStringLiteral("-> getPage(mainpage):  ")), 2);
    QVERIFY(s.app().running());
}

QString TestEndToEnd::focusAwayAndBack(Session &s)
{
    const QList<qulonglong> appWindows = m_x.windowsOf(s.app().pid());
    // The window is active, and the app has taken that in (its last change was to active).
    const bool active = waitUntil(
        [&] { return appWindows.contains(m_x.activeWindow()) && lastLifecycleLine(s.app()).startsWith(kBecameActive); },
        10000);
    if (appWindows.isEmpty() || !active)
        return {};
    const int deactivations = s.app().countMessages(kBecameInactive);
    const int activations = s.app().countMessages(kBecameActive);
    LineProcess other;
    if (!other.start(QStringLiteral("xmessage"),
                     {QStringLiteral("-geometry"), QStringLiteral("+1000+800"), QStringLiteral("another window")},
                     m_x.environment()))
        return {};
    QList<qulonglong> otherWindows;
    const bool shown = waitUntil(
        [&] {
            otherWindows.clear();
            const QString text = m_x.run(QStringLiteral("xdotool"),
                                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                          QStringLiteral("--class"), QStringLiteral("Xmessage")});
            for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                otherWindows << line.trimmed().toULongLong();
            return !otherWindows.isEmpty();
        },
        10000);
    if (!shown)
        return {};
    m_x.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(otherWindows.first())});
    if (!waitUntil([&] { return otherWindows.contains(m_x.activeWindow()); }, 10000)
        || !waitUntil([&] { return s.app().countMessages(kBecameInactive) > deactivations; }, 10000))
        return {};
    // Time spent away, as a user's would be; the return must come as a separate activation.
    QTest::qWait(1000);
    m_x.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(appWindows.first())});
    if (!waitUntil([&] { return appWindows.contains(m_x.activeWindow()); }, 10000))
        return {};
    return s.app().waitForMessage(kBecameActive, activations + 1, 10000);
}

QTEST_MAIN(TestEndToEnd)
#include "tst_e2e.moc"

namespace {

// The forecast area of a grab in portrait-free landscape: right of the legend panel, below the
// title line.
QRect chartArea(const QImage &grab)
{
    int top = 0;
    const int x = grab.width() / 4 + 2;
    const auto background = [&](int y) { return y < grab.height() && near(grab.pixel(x, y), kTitleBackground, 3); };
    for (;;) {
        while (background(top))
            ++top;
        // A thin band across the title (the reload's progress bar) is not the chart yet.
        int after = top;
        while (after < grab.height() && after - top <= 6 && !background(after))
            ++after;
        if (after - top > 6 || after >= grab.height())
            break;
        top = after;
    }
    return QRect(grab.width() / 4, top, grab.width() - grab.width() / 4, grab.height() - top);
}

// Whether the chart fills the area: its white background all over (the buttons aside) and the air
// temperature's line on it.
bool chartFills(const QImage &grab, const QRect &area)
{
    if (area.height() < 100)
        return false;
    const int white = countColour(grab, area, kChartBackground, 2);
    return white * 3 > area.width() * area.height() && countColour(grab, area, kAirTemperature, 12) > 100
        && countColour(grab, area, kBlue, 4) * 50 < area.width() * area.height();
}

// The red error mark in the forecast area, no chart there.
bool errorMarkShown(const QImage &grab)
{
    const QRect area = chartArea(grab);
    return countColour(grab, area, kRed, 10) > 200 && !chartFills(grab, area);
}

} // namespace

// The model source's export: the app draws the chart from the stand-in's numbers, fills the
// forecast area with it, logs its summary and shows no advertising button.
void TestEndToEnd::modelChartScreenshot()
{
    QVERIFY(m_x.start());
    Session s(m_x);
    s.setSource(QStringLiteral("model"));
    QVERIFY(s.startStandin());
    const QString file = s.configDir() + QStringLiteral("/chart.png");
    QVERIFY(s.startApp({QStringLiteral("--screenshot"), file, QStringLiteral("--timeout"), QStringLiteral("40")}));
    QVERIFY(s.app().waitForExit(60000));
    QCOMPARE(s.app().exitCode(), 0);
    const QImage shot = QImage(file).convertToFormat(QImage::Format_RGB32);
    if (qEnvironmentVariableIsSet("E2E_DUMP"))
        shot.save(QStringLiteral("/tmp/e2e-chart.png"));
    QCOMPARE(shot.size(), QSize(960, 720));

    const QString summary = s.app().waitForMessage(QStringLiteral("-> Forecast: "));
    QVERIFY2(summary.contains(QLatin1String(" steps from ")) && summary.contains(QStringLiteral(" °C, cloud base ")),
             qPrintable(summary));
    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> getSeries(model):  ")).isEmpty());
    QCOMPARE(s.app().countMessages(QStringLiteral("-> Mask: ")), 0);
    // The place gazetteer is read on the first search, never on the way to the first forecast.
    QCOMPARE(s.app().countMessages(QStringLiteral("-> Gazetteer: ")), 0);
    QCOMPARE(s.requestCount(kPagePath), 0);
    QVERIFY(chartFills(shot, chartArea(shot)));
    // No advertising button: its red is nowhere in the top right corner.
    QCOMPARE(countColour(shot, QRect(shot.width() - 90, 0, 90, shot.height() / 3), kRed, 10), 0);
}

// A resize drag redraws the chart at the new size and asks the service nothing.
void TestEndToEnd::modelResizeRequestsNothing()
{
    QVERIFY(m_x.start());
    QVERIFY2(m_x.startWindowManager(), "openbox did not start");
    Session s(m_x);
    s.setSource(QStringLiteral("model"));
    QVERIFY(s.startStandin());
    QVERIFY(s.startApp());
    QVERIFY(s.waitForWindow());
    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> Forecast: ")).isEmpty());
    QVERIFY(!settledGrab(s, [](const QImage &g) { return chartFills(g, chartArea(g)); }).isNull());
    const int runs = s.requestCount(kRunsPath), series = s.requestCount(kSeriesPath);
    QCOMPARE(runs, 1);
    QCOMPARE(series, 1);

    const QList<qulonglong> windows = m_x.windowsOf(s.app().pid());
    QVERIFY(!windows.isEmpty());
    for (const QSize size : {QSize(1100, 800), QSize(800, 640), QSize(1180, 860)}) {
        m_x.run(QStringLiteral("xdotool"),
                {QStringLiteral("windowsize"), QString::number(windows.first()), QString::number(size.width()),
                 QString::number(size.height())});
        QTest::qWait(60); // the pace of a drag: each size reaches the app on its own
    }
    QVERIFY(waitUntil([&] { return s.waitForWindow() && s.window().width() == 1180; }, 10000));
    const QImage grab =
        settledGrab(s, [](const QImage &g) { return g.width() == 1180 && chartFills(g, chartArea(g)); });
    QVERIFY2(!grab.isNull(), "the chart did not follow the size");
    QTest::qWait(500); // the settled rebuild has run; it must not load
    QCOMPARE(s.requestCount(kRunsPath), runs);
    QCOMPARE(s.requestCount(kSeriesPath), series);
    QCOMPARE(s.app().countMessages(QStringLiteral("-> getRuns(model):  ")), 1);
}

// The service fails: the error mark and its "<!> " line; it recovers: F5 shows the chart.
void TestEndToEnd::modelFailureShowsTheMarkAndRecovers()
{
    QVERIFY(m_x.start());
    QVERIFY2(m_x.startWindowManager(), "openbox did not start"); // gives the window the keyboard
    Session s(m_x);
    s.setSource(QStringLiteral("model"));
    QVERIFY(s.startStandin());
    QVERIFY(!s.fetch(s.baseUrl() + QStringLiteral("/_control?path=") + kSeriesPath + QStringLiteral("&status=503"))
                 .isEmpty());
    QVERIFY(s.startApp());
    QVERIFY(s.waitForWindow());
    QVERIFY(!s.app().waitForMessage(QStringLiteral("<!> The model service answered with status 503")).isEmpty());
    const QImage failed = settledGrab(s, errorMarkShown);
    QVERIFY2(!failed.isNull(), "no error mark");

    QVERIFY(!s.fetch(s.baseUrl() + QStringLiteral("/_control?clear=1")).isEmpty());
    m_x.key(QStringLiteral("F5"));
    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> Forecast: ")).isEmpty());
    QVERIFY(!settledGrab(s, [](const QImage &g) { return chartFills(g, chartArea(g)); }).isNull());
    // (The window manager's first activation may come after the failed load and reload once more.)
    QVERIFY(s.requestCount(kRunsPath) >= 2);
    QVERIFY(s.app().running());
}

namespace {

// The age line's pill with the failure's badge and text, in red, centred under the title (its
// line has the title's background, so it lies above chartArea's top).
bool failureBadgeShown(const QImage &grab)
{
    const QRect area = chartArea(grab);
    const QRect top(area.center().x() - 300, 0, 600, area.top() + 60);
    // The badge and its reason stand a dozen rows tall; the reload's progress bar, in the same red,
    // is a thin band.
    int rows = 0;
    for (int y = top.top(); y <= top.bottom() && y < grab.height(); ++y)
        rows += countColour(grab, QRect(top.left(), y, top.width(), 1), kRed, 10) > 0 ? 1 : 0;
    return countColour(grab, top, kRed, 10) > 40 && rows >= 8;
}

} // namespace

// With the city's chart in the cache and the service down, the cached chart shows at once with
// its age and the failure's badge; with the service back, a reload puts the fresh one in place.
void TestEndToEnd::cachedForecastWithoutTheService()
{
    QVERIFY(m_x.start());
    QVERIFY2(m_x.startWindowManager(), "openbox did not start"); // gives the window the keyboard
    Session s(m_x);
    s.setSource(QStringLiteral("model"));
    // A first start fills the cache with the run before the newest, so the reload below has a
    // newer run to fetch (an unchanged run is not fetched again).
    QVERIFY(s.startStandin());
    QVERIFY(!s.fetch(s.baseUrl() + QStringLiteral("/_control?previousrun=1")).isEmpty());
    QVERIFY(s.startApp());
    QVERIFY(s.waitForWindow());
    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> Forecast: ")).isEmpty());
    QVERIFY(waitUntil([&] { return !s.cachedForecasts().isEmpty(); }, 10000));
    s.stopApp();
    const quint16 port = s.standinPort();
    s.standin().stop();

    QVERIFY(s.startApp());
    QVERIFY(s.waitForWindow());
    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> Cached forecast: run ")).isEmpty());
    QVERIFY(!s.app().waitForMessage(QStringLiteral("<!> Error during HTTP request: ")).isEmpty());
    const QImage cached =
        settledGrab(s, [](const QImage &g) { return chartFills(g, chartArea(g)) && failureBadgeShown(g); });
    QVERIFY2(!cached.isNull(), "no cached chart with its age line and badge");
    QCOMPARE(s.app().countMessages(QStringLiteral("-> Forecast: ")), 0);

    QVERIFY(s.startStandin(port));
    m_x.key(QStringLiteral("F5"));
    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> Forecast: ")).isEmpty());
    QVERIFY2(
        !settledGrab(s, [](const QImage &g) { return chartFills(g, chartArea(g)) && !failureBadgeShown(g); }).isNull(),
        "the fresh chart did not replace the cached one");
    QVERIFY(s.requestCount(kSeriesPath) >= 1);
    QVERIFY(s.app().running());
}

namespace {

// The age line's pill (white over the title's background, under the title) centred above the
// forecast: only a cached forecast has it.
bool ageLineShown(const QImage &grab)
{
    const QRect area = chartArea(grab);
    const QRect band(area.center().x() - 150, 0, 300, area.top());
    return countColour(grab, band, 0xFFFFFEFE, 3) > 300;
}

} // namespace

void TestEndToEnd::screenshotAfterTheLoad_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("cached"); // the city's forecast is in the cache
    QTest::addColumn<bool>("serviceUp");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("ageLine"); // the saved window shows the cached forecast
    const QString fresh = QStringLiteral("--screenshot"), first = QStringLiteral("--screenshot-first");
    QTest::newRow("the fresh forecast, not the cached one") << fresh << true << true << 0 << false;
    QTest::newRow("service down: the cached one with its badge") << fresh << true << false << 3 << true;
    QTest::newRow("service down, no cache: nothing saved") << fresh << false << false << 1 << false;
    QTest::newRow("the first on screen: the cached one") << first << true << true << 0 << true;
}

// --screenshot saves the forecast the start's load ends with; --screenshot-first the first one
// on screen. The fresh answer is held back 1.5 s, so the cached forecast is surely drawn first.
void TestEndToEnd::screenshotAfterTheLoad()
{
    QFETCH(QString, option);
    QFETCH(bool, cached);
    QFETCH(bool, serviceUp);
    QFETCH(int, exitCode);
    QFETCH(bool, ageLine);
    QVERIFY(m_x.start());
    Session s(m_x);
    s.setSource(QStringLiteral("model"));
    QVERIFY(s.startStandin());
    if (cached) {
        // The cache gets the run before the newest: the start below has a newer run to fetch.
        QVERIFY(!s.fetch(s.baseUrl() + QStringLiteral("/_control?previousrun=1")).isEmpty());
        QVERIFY(s.startApp());
        QVERIFY(s.waitForWindow());
        QVERIFY(!s.app().waitForMessage(QStringLiteral("-> Forecast: ")).isEmpty());
        QVERIFY(waitUntil([&] { return !s.cachedForecasts().isEmpty(); }, 10000));
        s.stopApp();
        QVERIFY(!s.fetch(s.baseUrl() + QStringLiteral("/_control?previousrun=0")).isEmpty());
    }
    if (serviceUp)
        QVERIFY(!s.fetch(s.baseUrl() + QStringLiteral("/_control?path=") + kSeriesPath + QStringLiteral("&delay=1500"))
                     .isEmpty());
    else
        s.standin().stop();

    const QString file = s.configDir() + QStringLiteral("/shot.png");
    // Without a forecast to save the export ends at its time-out: a short one.
    const QString timeout = cached || serviceUp ? QStringLiteral("40") : QStringLiteral("5");
    QVERIFY(s.startApp({option, file, QStringLiteral("--timeout"), timeout}));
    QVERIFY(s.app().waitForExit(60000));
    QCOMPARE(s.app().exitCode(), exitCode);
    QCOMPARE(s.app().countMessages(QStringLiteral("-> Cached forecast: ")), cached ? 1 : 0);
    if (option == QLatin1String("--screenshot"))
        QCOMPARE(s.app().countMessages(QStringLiteral("-> Forecast: ")), serviceUp ? 1 : 0);
    if (exitCode == 1) {
        QVERIFY(!QFile::exists(file));
        return;
    }
    const QImage shot = QImage(file).convertToFormat(QImage::Format_RGB32);
    if (qEnvironmentVariableIsSet("E2E_DUMP"))
        shot.save(QStringLiteral("/tmp/e2e-after-load-%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
    QCOMPARE(shot.size(), QSize(960, 720));
    QVERIFY(chartFills(shot, chartArea(shot)));
    QCOMPARE(ageLineShown(shot), ageLine);
    QCOMPARE(failureBadgeShown(shot), !serviceUp);
}

// The chart on screen came from the network; F5 with the service failing keeps it there: no error
// mark, the failure logged (and shown as a badge beside the forecast's age).
void TestEndToEnd::modelReloadFailureKeepsTheChart()
{
    QVERIFY(m_x.start());
    QVERIFY2(m_x.startWindowManager(), "openbox did not start"); // gives the window the keyboard
    Session s(m_x);
    s.setSource(QStringLiteral("model"));
    QVERIFY(s.startStandin());
    QVERIFY(s.startApp());
    QVERIFY(s.waitForWindow());
    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> Forecast: ")).isEmpty());
    QVERIFY(!settledGrab(s, [](const QImage &g) { return chartFills(g, chartArea(g)); }).isNull());

    QVERIFY(!s.fetch(s.baseUrl() + QStringLiteral("/_control?path=") + kRunsPath + QStringLiteral("&status=500"))
                 .isEmpty());
    m_x.key(QStringLiteral("F5"));
    QVERIFY(!s.app().waitForMessage(QStringLiteral("<!> The model service answered with status 500")).isEmpty());
    const QImage kept = settledGrab(s, [](const QImage &g) { return chartFills(g, chartArea(g)); });
    QVERIFY2(!kept.isNull(), "the chart went");
    QVERIFY(!errorMarkShown(kept));
    QVERIFY(s.app().running());
}

// Without the service and without a cache: the error mark with the reason's line and a retry
// button under it; the button loads again, and with the service back the chart comes.
void TestEndToEnd::noServiceNoCacheShowsTheMarkAndRetries()
{
    QVERIFY(m_x.start());
    QVERIFY2(m_x.startWindowManager(), "openbox did not start");
    Session s(m_x);
    s.setSource(QStringLiteral("model"));
    QVERIFY(s.startStandin()); // only for a port of its own, free again once it has stopped
    const quint16 port = s.standinPort();
    s.standin().stop();

    QVERIFY(s.startApp());
    QVERIFY(s.waitForWindow());
    QVERIFY(!s.app().waitForMessage(QStringLiteral("<!> Error during HTTP request: ")).isEmpty());
    const QImage failed = settledGrab(s, errorMarkShown);
    QVERIFY2(!failed.isNull(), "no error mark");
    QCOMPARE(s.app().countMessages(QStringLiteral("-> Cached forecast: ")), 0);
    QVERIFY(s.cachedForecasts().isEmpty());

    // The mark, then the reason's line and the button below it.
    const QRect area = chartArea(failed);
    QRect mark;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(failed.pixel(x, y), kRed, 10))
                mark |= QRect(x, y, 1, 1);
    QVERIFY2(mark.width() > 20 && mark.width() < 120, qPrintable(QStringLiteral("mark %1 px wide").arg(mark.width())));
    const auto notBackground = [](QRgb c) { return !near(c, kBlue, 40); };
    const QList<QPair<int, int>> rows =
        inkRuns(failed, QRect(mark.center().x() - 150, mark.bottom() + 4, 300, 140), notBackground);
    QVERIFY2(rows.size() >= 2, qPrintable(QStringLiteral("%1 rows under the mark").arg(rows.size())));

    QVERIFY(s.startStandin(port));
    const int loads = s.app().countMessages(QStringLiteral("-> getRuns(model): "));
    s.clickAt(QPoint(mark.center().x(), (rows.at(1).first + rows.at(1).second) / 2));
    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> getRuns(model): "), loads + 1).isEmpty());
    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> Forecast: ")).isEmpty());
    QVERIFY(!settledGrab(s, [](const QImage &g) { return chartFills(g, chartArea(g)); }).isNull());
    QVERIFY(waitUntil([&] { return !s.cachedForecasts().isEmpty(); }, 10000));
}

namespace {

// The window's file beside the preferences in a session's configuration folder.
QString windowFile(Session &s)
{
    return s.configDir() + QStringLiteral("/meteogram/window.conf");
}

} // namespace

// Moved, resized and quit: the next start opens at the same size and place, and names the city
// in its title. Saved on a monitor that is gone, it opens on the screen there is.
void TestEndToEnd::windowComesBackWhereItWasLeft()
{
    QVERIFY(m_x.start());
    QVERIFY2(m_x.startWindowManager(), "openbox did not start");
    Session s(m_x);
    s.setSource(QStringLiteral("model"));
    QVERIFY(s.startStandin());
    QVERIFY(s.startApp());
    QVERIFY(s.waitForWindow());
    QList<qulonglong> windows = m_x.windowsOf(s.app().pid());
    QVERIFY(!windows.isEmpty());
    QCOMPARE(m_x.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(windows.first())})
                 .trimmed(),
             QStringLiteral("Калининград (РФ) — Прогноз погоды"));

    const QString id = QString::number(windows.first());
    m_x.run(QStringLiteral("xdotool"),
            {QStringLiteral("windowsize"), id, QStringLiteral("700"), QStringLiteral("520")});
    m_x.run(QStringLiteral("xdotool"),
            {QStringLiteral("windowmove"), id, QStringLiteral("150"), QStringLiteral("120")});
    QVERIFY(waitUntil([&] { return m_x.geometry(windows.first()).size() == QSize(700, 520); }, 10000));
    const QRect left = m_x.geometry(windows.first());
    QTest::qWait(500); // the window's last geometry has settled
    m_x.key(QStringLiteral("ctrl+q"));
    QVERIFY(s.app().waitForExit(10000));
    QVERIFY(QFileInfo::exists(windowFile(s)));

    QVERIFY(s.startApp());
    QVERIFY(s.waitForWindow());
    windows = m_x.windowsOf(s.app().pid());
    QVERIFY(!windows.isEmpty());
    QVERIFY(waitUntil([&] { return m_x.geometry(windows.first()) == left; }, 10000));
    s.stopApp();

    // A place on a monitor right of this 1280 x 1024 screen.
    QFile file(windowFile(s));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Window]\nx=2500\ny=200\nwidth=1000\nheight=700\nmaximised=false\n");
    file.close();
    QVERIFY(s.startApp());
    QVERIFY(s.waitForWindow());
    windows = m_x.windowsOf(s.app().pid());
    QVERIFY(!windows.isEmpty());
    const QRect screen(0, 0, 1280, 1024);
    QVERIFY(waitUntil([&] { return m_x.geometry(windows.first()).size() == QSize(1000, 700); }, 10000));
    const QRect placed = m_x.geometry(windows.first());
    QVERIFY2(
        screen.contains(placed),
        qPrintable(
            QStringLiteral("%1,%2 %3 x %4").arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())));
}

// Asked for less than the layout needs, the window manager keeps the window at the minimum.
void TestEndToEnd::windowKeepsItsMinimumSize()
{
    QVERIFY(m_x.start());
    QVERIFY2(m_x.startWindowManager(), "openbox did not start");
    Session s(m_x);
    s.setSource(QStringLiteral("model"));
    QVERIFY(s.startStandin());
    QVERIFY(s.startApp());
    QVERIFY(s.waitForWindow());
    const QList<qulonglong> windows = m_x.windowsOf(s.app().pid());
    QVERIFY(!windows.isEmpty());
    m_x.run(
        QStringLiteral("xdotool"),
        {QStringLiteral("windowsize"), QString::number(windows.first()), QStringLiteral("300"), QStringLiteral("200")});
    // The request has been answered once the window's size changed at all.
    QVERIFY(waitUntil([&] { return m_x.geometry(windows.first()).width() < 960; }, 10000));
    QTest::qWait(300);
    const QSize size = m_x.geometry(windows.first()).size();
    QVERIFY2(size.width() >= 480 && size.height() >= 360,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    QVERIFY(size.width() < 960);
}

// --place LAT,LON: the point is the run's place, its label the title's name, its coordinates the
// model's request point and the cache's key; the stored city stays the stored current one.
void TestEndToEnd::placeOptionPoint()
{
    QVERIFY(m_x.start());
    Session s(m_x);
    s.setSource(QStringLiteral("model"));
    QVERIFY(s.startStandin());
    s.writePreferences({{QStringLiteral("id"), QStringLiteral("3")}});
    QVERIFY(s.startApp({QStringLiteral("--place"), QStringLiteral("54.87, 19.94")}));
    QVERIFY(s.waitForWindow());
    QVERIFY(
        !s.app().waitForMessage(QStringLiteral("-> Place for this run: Точка 54,87° с. ш., 19,94° в. д.")).isEmpty());
    const QString series = s.app().waitForMessage(QStringLiteral("-> getSeries(model):  "));
    QVERIFY2(series.contains(QStringLiteral(R"({"point":{"lat":"54.8700","lon":"19.9400"},"date":)")),
             qPrintable(series));
    QVERIFY(!s.app().waitForMessage(QStringLiteral("-> Forecast: ")).isEmpty());
    QVERIFY(waitUntil([&] { return !s.cachedForecasts().isEmpty(); }, 10000));
    QCOMPARE(s.cachedForecasts().size(), 1);
    QCOMPARE(QFileInfo(s.cachedForecasts().constFirst()).fileName(),
             QString::number(placeIdForPoint(54.87, 19.94)) + ".model.fc");
    s.stopApp();
    QVERIFY(s.preferencesText().contains(QStringLiteral("id=3")));
}

void TestEndToEnd::placeOptionRefused_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("message");
    QTest::newRow("latitude off the Earth")
        << QStringLiteral("95, 20")
        << QStringLiteral("--place: \"95, 20\" is no point on the Earth (latitude -90…90, longitude -180…180)");
    QTest::newRow("longitude off the Earth")
        << QStringLiteral("54,181")
        << QStringLiteral("--place: \"54,181\" is no point on the Earth (latitude -90…90, longitude -180…180)");
    QTest::newRow("a name nothing is called")
        << QStringLiteral("Нигдеград") << QStringLiteral("--place: no place is called \"Нигдеград\"");
}

// A --place that gives no place ends the start with exit status 2 and says why.
void TestEndToEnd::placeOptionRefused()
{
    QFETCH(QString, place);
    QFETCH(QString, message);
    QVERIFY(m_x.start());
    Session s(m_x);
    QVERIFY(s.startStandin());
    QVERIFY(s.startApp({QStringLiteral("--place"), place}));
    QVERIFY(s.app().waitForExit(20000));
    QCOMPARE(s.app().exitCode(), 2);
    QVERIFY2(s.app().lines().contains(message), qPrintable(s.app().lines().join('\n')));
}

// --export saves the chart (or its values) once the start's load has ended, in the stored units,
// and exits; a file name it cannot write says why.
void TestEndToEnd::exportOption_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("otherUnits"); // мм рт. ст. and км/ч stored
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // on standard error
    QTest::newRow("values") << "values.csv" << false << 0 << QString();
    QTest::newRow("values in мм рт. ст. and км/ч") << "values.csv" << true << 0 << QString();
    QTest::newRow("picture") << "chart.png" << false << 0 << QString();
    QTest::newRow("unknown extension") << "chart.jpg" << false << 2 << ".png, .svg, .pdf or .csv";
    QTest::newRow("no such folder") << "missing/chart.png" << false << 1 << "Cannot export the forecast: ";
}
void TestEndToEnd::exportOption()
{
    QFETCH(QString, name);
    QFETCH(bool, otherUnits);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QVERIFY(m_x.start());
    Session s(m_x);
    s.setSource(QStringLiteral("model"));
    QVERIFY(s.startStandin());
    if (otherUnits)
        s.writePreferences({{QStringLiteral("pressureUnit"), QStringLiteral("mmHg")},
                            {QStringLiteral("windUnit"), QStringLiteral("km/h")}});
    const QString file = s.configDir() + QLatin1Char('/') + name;
    QVERIFY(s.startApp({QStringLiteral("--export"), file, QStringLiteral("--timeout"), QStringLiteral("40")}));
    QVERIFY(s.app().waitForExit(60000));
    QCOMPARE(s.app().exitCode(), exitCode);
    if (exitCode != 0) {
        QVERIFY(!QFile::exists(file));
        const QString output = s.app().lines().join(QLatin1Char('\n'));
        QVERIFY2(output.contains(message), qPrintable(output.right(600)));
        return;
    }
    QCOMPARE(s.app().countMessages(QStringLiteral("-> Forecast: ")), 1);
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    if (name.endsWith(QLatin1String(".csv"))) {
        const QList<QByteArray> lines = saved.readAll().split('\n');
        // The stand-in's two days hourly: a header and a row a step, CRLF line ends.
        QVERIFY2(lines.size() > 48, qPrintable(QString::number(lines.size())));
        QVERIFY(lines.first().endsWith('\r'));
        const QString header = QString::fromUtf8(lines.first());
        QVERIFY(header.startsWith(QStringLiteral("Время (Europe/Kaliningrad),Время (UTC),")));
        QVERIFY2(header.contains(otherUnits ? QStringLiteral("\"Давление на уровне моря, мм рт. ст.\"")
                                            : QStringLiteral("\"Давление на уровне моря, гПа\"")),
                 qPrintable(header));
        QVERIFY(header.contains(otherUnits ? QStringLiteral("\"Ветер, средняя скорость, км/ч\"")
                                           : QStringLiteral("\"Ветер, средняя скорость, м/с\"")));
        // The pressure column holds pressures of its unit.
        const QStringList cells = QString::fromUtf8(lines.at(1)).trimmed().split(QLatin1Char(','));
        QVERIFY(QDateTime::fromString(cells.at(1), Qt::ISODate).isValid());
        // The header's cells: quoted ones may hold commas.
        QStringList columns;
        static const QRegularExpression headerCell(QStringLiteral("\"([^\"]*)\"|([^,]+)"));
        for (auto it = headerCell.globalMatch(header.trimmed()); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            columns << (m.capturedLength(1) ? m.captured(1) : m.captured(2));
        }
        QCOMPARE(columns.size(), cells.size());
        qsizetype pressureColumn = -1;
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (columns.at(i).startsWith(QStringLiteral("Давление")))
                pressureColumn = i;
        QVERIFY(pressureColumn > 1);
        const double pressure = cells.value(pressureColumn).toDouble();
        QVERIFY2(otherUnits ? pressure > 700 && pressure < 800 : pressure > 950 && pressure < 1060,
                 qPrintable(cells.join(QLatin1Char(','))));
        return;
    }
    const QImage picture = QImage(file).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!picture.isNull());
    // The chart as large as it is in the 960 x 720 window, below the title, with the key beside it.
    QVERIFY2(picture.width() > 960 && picture.width() < 960 + 400 && picture.height() > 500 && picture.height() < 720,
             qPrintable(QStringLiteral("%1 x %2").arg(picture.width()).arg(picture.height())));
    int ink = 0;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4)
            ink += qGray(picture.pixel(x, y)) < 160 ? 1 : 0;
    QVERIFY2(ink > 500, qPrintable(QString::number(ink)));
}
