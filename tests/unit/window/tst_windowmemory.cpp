// The window's size, place and maximised state: fitting a stored placement to the screens present,
// the file's round trip and its bad contents, and a real (offscreen) window followed, saved and
// restored.
#include "filesizelimit.h"
#include "logcapture.h"
#include "ui/windowmemory.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <unistd.h>

Q_DECLARE_METATYPE(WindowPlacement)

namespace {

WindowPlacement placed(int x, int y, int width, int height, bool maximised = false)
{
    return {QRect(x, y, width, height), true, maximised};
}

WindowPlacement unplaced(int width, int height)
{
    return {QRect(0, 0, width, height), false, false};
}

QString text(const WindowPlacement &p)
{
    const QRect &g = p.geometry;
    QString out = QStringLiteral("%1x%2").arg(g.width()).arg(g.height());
    if (p.hasPosition)
        out += QStringLiteral(" at %1,%2").arg(g.x()).arg(g.y());
    return out + (p.maximised ? QStringLiteral(" maximised") : QStringLiteral(" normal"));
}

const QSize kMinimum(480, 360);
const QRect kLaptop(0, 0, 1920, 1040); // below a 40 px panel
const QRect kRightMonitor(1920, 0, 1280, 1024);

} // namespace

// QCOMPARE prints both sides of a failed comparison.
char *toString(const WindowPlacement &p)
{
    return qstrdup(qPrintable(text(p)));
}

class TestWindowMemory : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const char *name = "window.conf") const { return m_dir.filePath(QLatin1String(name)); }
    void writeRaw(const QByteArray &contents)
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }

private slots:
    void init() { QFile::remove(path()); }

    void fitToScreens_data();
    void fitToScreens();

    void fileRoundTrip_data();
    void fileRoundTrip();
    void badFileContents_data();
    void badFileContents();
    void keptApartFromThePreferences();
    void failedSaveLeavesTheOldFile();

    void realWindowRoundTrip();
    void offScreenPlaceComesBackOnScreen();
    void maximisedKeepsTheNormalGeometry();
};

void TestWindowMemory::fitToScreens_data()
{
    QTest::addColumn<WindowPlacement>("stored");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<WindowPlacement>("fitted");

    const QList<QRect> one{kLaptop};
    const QList<QRect> two{kLaptop, kRightMonitor};
    QTest::newRow("on its screen: unchanged") << placed(100, 80, 800, 600) << one << placed(100, 80, 800, 600);
    QTest::newRow("maximised flag kept") << placed(100, 80, 800, 600, true) << one << placed(100, 80, 800, 600, true);
    QTest::newRow("on the second monitor, still there")
        << placed(2100, 50, 800, 600) << two << placed(2100, 50, 800, 600);
    QTest::newRow("second monitor unplugged: centred on the primary")
        << placed(2100, 50, 800, 600) << one << placed(560, 220, 800, 600);
    QTest::newRow("far beyond the top left") << placed(-30000, -30000, 800, 600) << one << placed(560, 220, 800, 600);
    QTest::newRow("top edge above the screen") << placed(300, -400, 800, 600) << one << placed(560, 220, 800, 600);
    QTest::newRow("only a sliver reachable") << placed(1900, 100, 800, 600) << one << placed(560, 220, 800, 600);
    QTest::newRow("hanging over the right edge, reachable: moved inside")
        << placed(1500, 100, 800, 600) << one << placed(1120, 100, 800, 600);
    QTest::newRow("hanging below the panel: moved up")
        << placed(100, 900, 800, 600) << one << placed(100, 440, 800, 600);
    QTest::newRow("straddling two monitors: onto the one with more of its top")
        << placed(1800, 10, 800, 600) << two << placed(1920, 10, 800, 600);
    QTest::newRow("larger than its screen") << placed(10, 10, 30000, 30000) << one << placed(0, 0, 1920, 1040);
    QTest::newRow("below the minimum") << placed(10, 10, 100, 50) << one << placed(10, 10, 480, 360);
    QTest::newRow("screen smaller than the minimum")
        << placed(0, 0, 800, 600) << QList<QRect>{QRect(0, 0, 400, 300)} << placed(0, 0, 480, 360);
    QTest::newRow("no position: size only") << unplaced(5000, 200) << one << unplaced(1920, 360);
    QTest::newRow("no screens known") << placed(5000, 5000, 100, 100) << QList<QRect>{} << placed(5000, 5000, 480, 360);
}

void TestWindowMemory::fitToScreens()
{
    QFETCH(WindowPlacement, stored);
    QFETCH(QList<QRect>, screens);
    QFETCH(WindowPlacement, fitted);
    QCOMPARE(::fitToScreens(stored, screens, kMinimum), fitted);
}

void TestWindowMemory::fileRoundTrip_data()
{
    QTest::addColumn<WindowPlacement>("placement");
    QTest::newRow("placed") << placed(12, 34, 1000, 700);
    QTest::newRow("negative place, maximised") << placed(-1280, -20, 640, 480, true);
    QTest::newRow("size only") << unplaced(777, 555);
}

void TestWindowMemory::fileRoundTrip()
{
    QFETCH(WindowPlacement, placement);
    const WindowMemory memory(path());
    QCOMPARE(memory.save(placement), QString());
    // A new reader, as after a restart, when every value comes back as text.
    QCOMPARE(WindowMemory(path()).load(), std::optional<WindowPlacement>(placement));
}

void TestWindowMemory::badFileContents_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<WindowPlacement>("placement");

    const WindowPlacement none;
    QTest::newRow("empty file") << QByteArray() << false << none;
    QTest::newRow("no size") << QByteArray("[Window]\nx=1\ny=2\n") << false << none;
    QTest::newRow("width not a number") << QByteArray("[Window]\nwidth=wide\nheight=300\n") << false << none;
    QTest::newRow("huge width") << QByteArray("[Window]\nwidth=99999999999\nheight=300\n") << false << none;
    QTest::newRow("negative height") << QByteArray("[Window]\nwidth=600\nheight=-3\n") << false << none;
    QTest::newRow("a list for a size") << QByteArray("[Window]\nwidth=1, 2\nheight=300\n") << false << none;
    QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe[Window\n=\n\x01", 14) << false << none;
    QTest::newRow("bad place keeps the size")
        << QByteArray("[Window]\nx=left\ny=10\nwidth=600\nheight=400\n") << true << unplaced(600, 400);
    QTest::newRow("place beyond any screen kept for fitting")
        << QByteArray("[Window]\nx=32000\ny=-32000\nwidth=600\nheight=400\n") << true
        << placed(32000, -32000, 600, 400);
    QTest::newRow("maximised not a flag")
        << QByteArray("[Window]\nx=0\ny=0\nwidth=600\nheight=400\nmaximised=yes\n") << true << placed(0, 0, 600, 400);
}

void TestWindowMemory::badFileContents()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, loads);
    QFETCH(WindowPlacement, placement);
    writeRaw(contents);
    const std::optional<WindowPlacement> read = WindowMemory(path()).load();
    QCOMPARE(read.has_value(), loads);
    if (loads)
        QCOMPARE(*read, placement);
}

void TestWindowMemory::keptApartFromThePreferences()
{
    // The file sits in the app's configuration folder under a name of its own.
    QCoreApplication::setOrganizationName(QStringLiteral("meteogram"));
    QCoreApplication::setApplicationName(QStringLiteral("meteogram"));
    const QString file = WindowMemory::defaultFilePath();
    QVERIFY2(file.endsWith(QLatin1String("/meteogram/window.conf")), qPrintable(file));
    QVERIFY(!file.endsWith(QLatin1String("/meteogram/meteogram.conf")));
    // And holds no preference key.
    QCOMPARE(WindowMemory(path()).save(placed(1, 2, 600, 400)), QString());
    QFile saved(path());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    for (const char *key : {"id=", "city=", "row=", "col=", "adv=", "favorites="})
        QVERIFY2(!text.contains(QByteArray("\n") + key), key);
    QVERIFY(text.startsWith("[Window]"));
}

void TestWindowMemory::failedSaveLeavesTheOldFile()
{
    const WindowMemory memory(path());
    QCOMPARE(memory.save(placed(5, 6, 700, 500)), QString());
    {
        const std::function<void()> lift = limitFileSize(16);
        if (!lift)
            QSKIP("the file size limit cannot be set here");
        const QString failure = memory.save(placed(50, 60, 1700, 1500, true));
        lift();
        QVERIFY(!failure.isEmpty());
    }
    QCOMPARE(memory.load(), std::optional<WindowPlacement>(placed(5, 6, 700, 500)));
    // No temporary file is left beside it.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("window.conf")});

    // A folder that cannot be made (a file stands in its place) is a failure, not a crash.
    QFile blocker(path("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!WindowMemory(path("blocker") + QStringLiteral("/window.conf")).save(placed(0, 0, 500, 400)).isEmpty());
}

void TestWindowMemory::realWindowRoundTrip()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect chosen(screen.left() + 20, screen.top() + 30, 500, 400);
    {
        WindowMemory memory(path());
        QVERIFY(!memory.restore());
        QWindow window;
        window.setMinimumSize(kMinimumWindowSize);
        window.resize(600, 450);
        window.show();
        memory.attach(&window);
        window.setGeometry(chosen);
        QTRY_COMPARE(memory.current().geometry, chosen);
        QVERIFY(!memory.current().maximised);
        memory.saveNow();
    }
    WindowMemory memory(path());
    const std::optional<WindowPlacement> restored = memory.restore();
    QVERIFY(restored);
    QCOMPARE(restored->geometry, chosen);
    QVERIFY(!restored->maximised);
    QCOMPARE(WindowMemory::initialProperties(*restored),
             (QVariantMap{{"x", chosen.x()}, {"y", chosen.y()}, {"width", 500}, {"height", 400}}));
}

void TestWindowMemory::offScreenPlaceComesBackOnScreen()
{
    // Saved on a monitor that is gone now, larger than the screen that is left.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect gone(screen.right() + 2000, screen.top() + 100, screen.width() + 300, 500);
    QCOMPARE(WindowMemory(path()).save({gone, true, false}), QString());

    WindowMemory memory(path());
    const std::optional<WindowPlacement> restored = memory.restore();
    QVERIFY(restored);
    QVERIFY2(screen.contains(restored->geometry), qPrintable(text(*restored)));
    QCOMPARE(restored->geometry.size(), QSize(screen.width(), 500));

    QWindow window;
    window.setGeometry(restored->geometry);
    window.show();
    memory.attach(&window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(screen.intersects(window.geometry()));
}

void TestWindowMemory::maximisedKeepsTheNormalGeometry()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect normal(screen.left() + 10, screen.top() + 20, 500, 380);
    QCOMPARE(WindowMemory(path()).save({normal, true, true}), QString());

    WindowMemory memory(path());
    const std::optional<WindowPlacement> restored = memory.restore();
    QVERIFY(restored && restored->maximised);
    {
        QWindow window;
        window.setGeometry(restored->geometry);
        window.show();
        memory.attach(&window);
        // Maximised as it was left, while the geometry to come back to stays the normal one.
        QTRY_VERIFY(window.windowStates() & Qt::WindowMaximized);
        QTRY_VERIFY(window.geometry().width() > normal.width() && window.geometry().height() > normal.height());
        QTest::qWait(400);
        QCOMPARE(memory.current(), (WindowPlacement{normal, true, true}));

        // Back to a plain window, which the next start opens as such.
        window.setWindowStates(Qt::WindowNoState);
        window.setGeometry(normal);
        QTRY_VERIFY(!memory.current().maximised);
        QTRY_COMPARE(memory.current().geometry, normal);
        memory.saveNow();
    }
    QCOMPARE(WindowMemory(path()).load(), std::optional<WindowPlacement>(WindowPlacement{normal, true, false}));
}

QTEST_MAIN(TestWindowMemory)
#include "tst_windowmemory.moc"
