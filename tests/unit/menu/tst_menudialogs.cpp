// The main menu and the information dialogs in a window: the menu's table, title, outline and
// "ОК"; entries that close the menu before their action runs; the legend's tap, pan and zoom;
// About's text, links and scrolling; the gestures help's lines and gaps; the menu and each dialog
// made on their first opening.
#include "app/appstate.h"
#include "app/openuri.h"
#include "app/palette.h"
#include "app/settings.h"
#include "recordingopener.h"
#include "ui/engine.h"
#include "ui/infodialogs.h"
#include "ui/mainmenu.h"
#include "ui/myhomepagestate.h"

#include "logcapture.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>

Q_IMPORT_QML_PLUGIN(MeteogramPlugin)

namespace {

// Every object under root: QObject children and, for items, their child items (the dialogs'
// items live under the window's overlay, their Dialog objects under the menu's host item).
void collect(QObject *object, QList<QObject *> &out)
{
    if (!object || out.contains(object))
        return;
    out << object;
    for (QObject *child : object->children())
        collect(child, out);
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        for (QQuickItem *child : item->childItems())
            collect(child, out);
    }
}

QColor colorOf(QObject *object, const char *property)
{
    return object->property(property).value<QColor>();
}

} // namespace

// A slot to hang a test's check on a QML signal.
class Probe : public QObject
{
    Q_OBJECT

public:
    std::function<void()> onHit;

public slots:
    void hit()
    {
        if (onHit)
            onHit();
    }
};

class TestMenuDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    QObject *m_host = nullptr;

    QObject *find(const QString &name) const
    {
        QList<QObject *> all;
        collect(m_window, all);
        collect(m_window->contentItem(), all);
        for (QObject *object : std::as_const(all)) {
            if (object->objectName() == name)
                return object;
        }
        return nullptr;
    }

    QQuickItem *item(const QString &name) const { return qobject_cast<QQuickItem *>(find(name)); }
    // A dialog by its name; null until it is first opened.
    QObject *dialog(const char *name) const { return m_host->findChild<QObject *>(QLatin1String(name)); }
    QObject *menu() const { return dialog("mainMenu"); }

    // The visible label boxes of the menu's entries, top to bottom.
    QList<QQuickItem *> entryBoxes() const
    {
        QList<QObject *> all;
        collect(m_window->contentItem(), all);
        QList<QQuickItem *> out;
        for (QObject *object : std::as_const(all)) {
            auto *box = qobject_cast<QQuickItem *>(object);
            if (box && box->objectName().startsWith(QLatin1String("menuEntry_")) && box->isVisible())
                out << box;
        }
        std::sort(out.begin(), out.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
        return out;
    }

    void openMenu()
    {
        QMetaObject::invokeMethod(m_host, "openMenu");
        QTRY_VERIFY(menu()->property("opened").toBool());
    }

    void click(QQuickItem *target, QPointF at = QPointF(-1, -1))
    {
        if (at.x() < 0)
            at = QPointF(target->width() / 2, target->height() / 2);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, target->mapToScene(at).toPoint());
    }

    // Taps entry n's label and waits until the menu has gone.
    void runEntry(int number)
    {
        QQuickItem *box = item(QStringLiteral("menuEntry_%1").arg(number));
        QVERIFY(box);
        click(box);
        QTRY_VERIFY(!menu()->property("visible").toBool());
    }

    // A dialog not made yet is not open either.
    static bool isOpen(QObject *popup) { return popup && popup->property("visible").toBool(); }

    // The entries that open a dialog, and the dialog's name.
    static void dialogEntries()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("name");
        QTest::newRow("city") << 2 << "cityDialog";
        QTest::newRow("legend") << 4 << "legendDialog";
        QTest::newRow("gestures help") << 6 << "infoDialog";
        QTest::newRow("about") << 10 << "aboutDialog";
    }

private slots:
    void initTestCase()
    {
        Settings settings;
        settings.source = Forecast::Source::Picture; // the menu with its advertising entry
        settings.contactEmail = QStringLiteral("someone@mail.example");
        settings.webVersionUrl = QStringLiteral("https://web.example/");
        settings.downloadsUrl = QStringLiteral("https://files.example/dl/");
        setAppSettings(settings);
    }

    void init()
    {
        AppState &state = AppState::instance();
        state.setHideAds(false);
        state.setCityId(1);
        state.setCityName(QStringLiteral("Калининград (РФ)"));
        state.setFavorites({});

        m_engine = std::make_unique<QQmlApplicationEngine>();
        setUpEngine(*m_engine);
        if (QLatin1String(QTest::currentTestFunction()) == QLatin1String("filesCompile"))
            return; // no window: each file on its own
        m_engine->loadData(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Meteogram
            ApplicationWindow {
                width: 640; height: 720; visible: true
                MainMenu { objectName: "menuHost" }
            })");
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_host = m_window->findChild<QObject *>(QStringLiteral("menuHost"));
        QVERIFY(m_host);
    }

    void cleanup()
    {
        m_engine.reset();
        m_window = nullptr;
        m_host = nullptr;
    }

    void filesCompile_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *file :
             {"DialogFrame", "LegendDialog", "InfoDialog", "AboutDialog", "ShortcutsDialog", "MainMenu"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }

    // Each file compiles on its own and by its type name, so a fault shows under its own name.
    void filesCompile()
    {
        QFETCH(QString, file);
        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Meteogram/%1.qml").arg(file)));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        QQmlComponent byImport(m_engine.get());
        byImport.setData("import QtQuick\nimport Meteogram\n" + file.toUtf8() + " {}\n",
                         QUrl(QStringLiteral("qrc:/test/Use.qml")));
        QVERIFY2(byImport.isReady(), qPrintable(byImport.errorString()));
    }

    void menuOpensWithItsTable()
    {
        QVERIFY(entryBoxes().isEmpty()); // nothing is built before the menu opens
        openMenu();

        const QList<QQuickItem *> boxes = entryBoxes();
        QCOMPARE(boxes.size(), 10);
        const QList<MenuEntry> expected = menuEntries(false, false);
        for (int i = 0; i < boxes.size(); ++i) {
            QQuickItem *box = boxes.at(i);
            const int number = i + 1;
            QCOMPARE(box->objectName(), QStringLiteral("menuEntry_%1").arg(number));
            QCOMPARE(box->width(), 250.0);
            QCOMPARE(box->height(), 30.0);
            QQuickItem *label = box->property("contentItem").value<QQuickItem *>();
            QVERIFY(label);
            QCOMPARE(label->property("text").toString(), expected.at(i).label);
            QCOMPARE(colorOf(label, "color"), expected.at(i).color);
            QCOMPARE(label->property("font").value<QFont>().weight(), QFont::Bold);
            QCOMPARE(label->property("horizontalAlignment").toInt(), int(Qt::AlignLeft));
            QCOMPARE(label->property("verticalAlignment").toInt(), int(Qt::AlignVCenter));

            // The glyph cell sits to the left of its label box, 32 high, with the entry's glyph.
            QQuickItem *icon = item(QStringLiteral("menuIcon_%1").arg(number));
            QVERIFY(icon);
            QCOMPARE(icon->height(), 32.0);
            QCOMPARE(icon->mapToScene({}).y(), box->mapToScene({}).y());
            QVERIFY(icon->mapToScene({}).x() + icon->width() <= box->mapToScene({}).x());
            QQuickItem *glyph = icon->childItems().value(0);
            QVERIFY(glyph);
            QCOMPARE(glyph->property("name").toString(), expected.at(i).icon);
            QCOMPARE(glyph->property("size").toReal(), 24.0);
        }
        QCOMPARE(boxes.first()->property("text").toString(), QString::fromUtf8("Убрать рекламу"));

        QQuickItem *title = item(QStringLiteral("mainMenuTitle"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Калининград (РФ)"));
        QCOMPARE(title->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));

        QQuickItem *ok = item(QStringLiteral("menuOk"));
        QVERIFY(ok);
        const QString okText = ok->property("text").toString();
        QCOMPARE(okText.size(), 2);
        QCOMPARE(okText.at(0).unicode(), char16_t(0x041E));
        QCOMPARE(okText.at(1).unicode(), char16_t(0x041A));
        // At the right end of the dialog.
        QQuickItem *menuItem = menu()->property("background").value<QQuickItem *>();
        QVERIFY(menuItem);
        const qreal okRight = ok->mapToScene({ok->width(), 0}).x();
        const qreal menuRight = menuItem->mapToScene({menuItem->width(), 0}).x();
        QVERIFY2(menuRight - okRight < 40, qPrintable(QStringLiteral("%1 vs %2").arg(okRight).arg(menuRight)));
        QVERIFY(okRight - ok->width() > menuRight - menuItem->width() / 2);

        // The outline: radius 20, blue border 3 wide.
        QCOMPARE(menuItem->property("radius").toReal(), 20.0);
        QCOMPARE(menuItem->property("border").value<QObject *>()->property("width").toReal(), 3.0);
        QCOMPARE(colorOf(menuItem->property("border").value<QObject *>(), "color"), QColor::fromRgba(Palette::blue));
    }

    void menuWithoutAdvertisingAndWithFavourite()
    {
        AppState::instance().setHideAds(true);
        AppState::instance().setFavorites({1});
        openMenu();
        const QList<QQuickItem *> boxes = entryBoxes();
        QCOMPARE(boxes.size(), 9);
        QCOMPARE(boxes.first()->objectName(), QStringLiteral("menuEntry_2"));
        QCOMPARE(boxes.first()->property("text").toString(), QString::fromUtf8(" Выбрать город"));
        QCOMPARE(boxes.at(1)->property("text").toString(), QString::fromUtf8(" Удалить город из избранного"));
        QVERIFY(!item(QStringLiteral("menuEntry_1")));
    }

    void titleFollowsTheCityAtEachOpening()
    {
        openMenu();
        QCOMPARE(item(QStringLiteral("mainMenuTitle"))->property("text").toString(),
                 QStringLiteral("Калининград (РФ)"));
        QMetaObject::invokeMethod(menu(), "close");
        QTRY_VERIFY(!isOpen(menu()));
        AppState::instance().setCityName(QStringLiteral("Гданьск (РП)"));
        openMenu();
        QCOMPARE(item(QStringLiteral("mainMenuTitle"))->property("text").toString(), QStringLiteral("Гданьск (РП)"));
    }

    void removeAdsSetsTheFlagBeforeTheMenuCloses()
    {
        LogCapture log;
        openMenu();
        // Record the state at the moment the menu starts to close.
        bool hideAdsWhenClosing = false;
        bool savedWhenClosing = true;
        m_probe.onHit = [&] {
            hideAdsWhenClosing = AppState::instance().hideAds();
            savedWhenClosing = log.messages().join('\n').contains(QLatin1String("_savePreferences(): "));
        };
        const auto closing = QObject::connect(menu(), SIGNAL(aboutToHide()), &m_probe, SLOT(hit()));
        QVERIFY(closing);

        runEntry(1);
        disconnect(closing);
        QVERIFY(hideAdsWhenClosing);
        QVERIFY(!savedWhenClosing); // the save comes after the menu has gone
        QTRY_VERIFY(log.messages().join('\n').contains(
            QStringLiteral("_savePreferences(): Калининград (РФ), 339, 241, true, []")));

        openMenu();
        QCOMPARE(entryBoxes().size(), 9);
    }

    void okClosesAndChangesNothing()
    {
        openMenu();
        QSignalSpy hideAds(&AppState::instance(), &AppState::hideAdsChanged);
        QSignalSpy favorites(&AppState::instance(), &AppState::favoritesChanged);
        click(item(QStringLiteral("menuOk")));
        QTRY_VERIFY(!isOpen(menu()));
        QTest::qWait(50); // an action would be queued at once: a few frames show none runs
        QCOMPARE(hideAds.count(), 0);
        QCOMPARE(favorites.count(), 0);
        for (const char *name : {"cityDialog", "legendDialog", "infoDialog", "aboutDialog"})
            QVERIFY2(!isOpen(dialog(name)), name);
    }

    void tapOnIconDoesNothingTapOnLabelRuns()
    {
        openMenu();
        click(item(QStringLiteral("menuIcon_6")));
        QTest::qWait(50); // an entry's action would be queued at once: a few frames show none runs
        QVERIFY(isOpen(menu()));
        QVERIFY(!isOpen(dialog("infoDialog")));

        // The help opens only after the menu has gone: it is not there yet when the menu leaves.
        bool menuWent = false;
        bool helpOpenWhenMenuWent = false;
        m_probe.onHit = [&] {
            if (!isOpen(menu())) {
                menuWent = true;
                helpOpenWhenMenuWent = isOpen(dialog("infoDialog"));
            }
        };
        const auto leaving = QObject::connect(menu(), SIGNAL(visibleChanged()), &m_probe, SLOT(hit()));
        QVERIFY(leaving);
        runEntry(6);
        QTRY_VERIFY(isOpen(dialog("infoDialog")) && dialog("infoDialog")->property("opened").toBool());
        disconnect(leaving);
        QVERIFY(menuWent);
        QVERIFY(!helpOpenWhenMenuWent);
    }

    void tapOutsideClosesWithoutAction()
    {
        openMenu();
        QSignalSpy hideAds(&AppState::instance(), &AppState::hideAdsChanged);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(!isOpen(menu()));
        QTest::qWait(50); // an action would be queued at once: a few frames show none runs
        QCOMPARE(hideAds.count(), 0);
    }

    void favouriteEntryTogglesAndTheNextMenuSaysSo()
    {
        openMenu();
        QCOMPARE(item(QStringLiteral("menuEntry_3"))->property("text").toString(),
                 QString::fromUtf8(" Добавить город в избранное"));
        runEntry(3);
        QTRY_COMPARE(AppState::instance().favorites(), (QList<int>{1}));
        openMenu();
        QQuickItem *box = item(QStringLiteral("menuEntry_3"));
        QCOMPARE(box->property("text").toString(), QString::fromUtf8(" Удалить город из избранного"));
        QCOMPARE(colorOf(box->property("contentItem").value<QQuickItem *>(), "color"), QColor::fromRgba(Palette::red));
    }

    void storeAndWebEntriesOpenTheirAddresses()
    {
        RecordingOpener opener;
        LogCapture log;
        openMenu();
        runEntry(8);
        QTRY_COMPARE(opener.asked.size(), 1);
        QCOMPARE(opener.asked.first().toString(), QStringLiteral("https://web.example/"));
        QTRY_VERIFY(log.messages().contains(QStringLiteral("ERROR: Could not launch https://web.example/")));
        openMenu();
        runEntry(9);
        QTRY_COMPARE(opener.asked.size(), 2);
        QCOMPARE(opener.asked.last().toString(), QStringLiteral("https://files.example/dl/"));
        // Nothing else opened over the home screen.
        for (const char *name : {"cityDialog", "legendDialog", "infoDialog", "aboutDialog"})
            QVERIFY2(!isOpen(dialog(name)), name);
    }

    void legendClosesOnTapAndStartsUnzoomed()
    {
        openMenu();
        runEntry(4);
        QObject *legend = dialog("legendDialog");
        QTRY_VERIFY(legend->property("opened").toBool());

        QQuickItem *shape = legend->property("background").value<QQuickItem *>();
        QCOMPARE(colorOf(shape, "color"), QColor::fromRgba(Palette::legendBackground));
        QCOMPARE(shape->property("radius").toReal(), 0.0);
        QCOMPARE(shape->property("border").value<QObject *>()->property("width").toReal(), 1.0);
        QCOMPARE(colorOf(shape->property("border").value<QObject *>(), "color"), QColor(Qt::black));
        // Inset 5 within the window.
        const QRectF frame(shape->mapToScene({}), shape->size());
        QVERIFY(frame.top() >= 5 && frame.left() >= 5);
        QVERIFY(frame.bottom() <= m_window->height() - 5 && frame.right() <= m_window->width() - 5);

        QQuickItem *view = item(QStringLiteral("legendView"));
        QQuickItem *picture = item(QStringLiteral("legendPicture"));
        QVERIFY(view && picture);
        QVERIFY(view->width() > 0 && view->height() > 0);
        QCOMPARE(picture->size(), view->size()); // stretched to fill the view
        QCOMPARE(view->property("zoom").toReal(), 1.0);
        QCOMPARE(view->property("maximumScale").toReal(), 2.0);

        // Zoom stops at twice the fitted size; a drag pans and leaves the dialog open.
        QMetaObject::invokeMethod(view, "zoomBy", Q_ARG(QVariant, 1.5));
        QMetaObject::invokeMethod(view, "zoomBy", Q_ARG(QVariant, 1.5));
        QCOMPARE(view->property("zoom").toReal(), 2.0);
        QQuickItem *flick = item(QStringLiteral("panZoomFlickable"));
        QVERIFY(flick);
        const QPointF before(flick->property("contentX").toReal(), flick->property("contentY").toReal());
        const QPoint start = view->mapToScene({view->width() / 2, view->height() / 2}).toPoint();
        QTest::mousePress(m_window, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(m_window, start - QPoint(8 * step, 8 * step), 10);
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, start - QPoint(80, 80), 10);
        QTRY_VERIFY(QPointF(flick->property("contentX").toReal(), flick->property("contentY").toReal()) != before);
        QTRY_VERIFY(!flick->property("moving").toBool()); // a tap on a moving view only stops it
        QVERIFY(isOpen(legend));

        // A tap on the picture closes it.
        click(view, QPointF(view->width() / 3, view->height() / 3));
        QTRY_VERIFY(!isOpen(legend));

        // The next opening starts again at scale 1, scrolled to the start.
        openMenu();
        runEntry(4);
        QTRY_VERIFY(legend->property("opened").toBool());
        QQuickItem *again = item(QStringLiteral("legendView"));
        QVERIFY(again);
        QCOMPARE(again->property("zoom").toReal(), 1.0);
        QQuickItem *flickAgain = item(QStringLiteral("panZoomFlickable"));
        QCOMPARE(flickAgain->property("contentX").toReal(), 0.0);
        QCOMPARE(flickAgain->property("contentY").toReal(), 0.0);

        // A tap closes it also while zoomed in.
        QMetaObject::invokeMethod(again, "zoomBy", Q_ARG(QVariant, 2.0));
        QCOMPARE(again->property("zoom").toReal(), 2.0);
        click(again, QPointF(again->width() / 2, again->height() / 2));
        QTRY_VERIFY(!isOpen(legend));
    }

    // None of the menu is made before its first opening (the start makes none of it), a dialog
    // is made when its entry first opens it, and the next opening shows the same dialog again.
    void dialogsAreMadeOnFirstOpening_data() { dialogEntries(); }
    void dialogsAreMadeOnFirstOpening()
    {
        QFETCH(int, entry);
        QFETCH(QString, name);
        const char *const all[] = {"mainMenu", "cityDialog", "legendDialog", "infoDialog", "aboutDialog"};
        for (const char *other : all)
            QVERIFY2(!dialog(other), other);
        QVERIFY(!item(QStringLiteral("mainMenuTable")));

        openMenu();
        runEntry(entry);
        QObject *opened = dialog(qPrintable(name));
        QVERIFY(opened);
        QTRY_VERIFY(opened->property("opened").toBool());
        for (const char *other : all) {
            if (QLatin1String(other) != name && QLatin1String(other) != QLatin1String("mainMenu"))
                QVERIFY2(!dialog(other), other);
        }
        QMetaObject::invokeMethod(opened, "close");
        QTRY_VERIFY(!isOpen(opened));

        QObject *const madeMenu = menu();
        openMenu();
        QCOMPARE(menu(), madeMenu);
        runEntry(entry);
        QCOMPARE(dialog(qPrintable(name)), opened);
        QTRY_VERIFY(opened->property("opened").toBool());
        QCOMPARE(m_host->findChildren<QObject *>(name).size(), 1);
        QCOMPARE(m_host->findChildren<QObject *>(QStringLiteral("mainMenu")).size(), 1);
    }

    // Every dialog the menu opens takes the keyboard: Escape closes it.
    void escapeClosesEachDialog_data() { dialogEntries(); }
    void escapeClosesEachDialog()
    {
        QFETCH(int, entry);
        QFETCH(QString, name);
        openMenu();
        runEntry(entry);
        QObject *opened = dialog(qPrintable(name));
        QTRY_VERIFY(opened->property("opened").toBool());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!isOpen(opened));
    }

    // The menu from the keyboard: the first entry focused with its ring, Down/Up and Tab move
    // through the entries in order, Enter runs the focused one.
    void menuWorksFromTheKeyboard()
    {
        QMetaObject::invokeMethod(m_host, "openMenuFromKeyboard");
        QTRY_VERIFY(menu()->property("opened").toBool());
        const QList<QQuickItem *> boxes = entryBoxes();
        QCOMPARE(boxes.size(), 10);
        const auto ringShown = [](QQuickItem *box) {
            auto *ring = box->property("background").value<QQuickItem *>();
            return ring && ring->isVisible() && box->property("visualFocus").toBool();
        };
        QTRY_VERIFY(boxes.at(0)->hasActiveFocus());
        QVERIFY(ringShown(boxes.at(0)));
        for (int i = 1; i < boxes.size(); ++i)
            QVERIFY(!ringShown(boxes.at(i)));

        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_VERIFY(boxes.at(1)->hasActiveFocus());
        QVERIFY(ringShown(boxes.at(1)) && !ringShown(boxes.at(0)));
        QTest::keyClick(m_window, Qt::Key_Tab);
        QTRY_VERIFY(boxes.at(2)->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_VERIFY(boxes.at(3)->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(boxes.at(2)->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Down);
        QCOMPARE(boxes.at(3)->objectName(), QStringLiteral("menuEntry_4"));
        QTRY_VERIFY(boxes.at(3)->hasActiveFocus());

        // Entry 4 opens the legend.
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(!menu()->property("visible").toBool());
        QTRY_VERIFY(isOpen(dialog("legendDialog")));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!isOpen(dialog("legendDialog")));

        // Opened with the mouse, the first entry takes the keys without a ring. Past the last
        // entry the focus reaches "ОК"; Space on it closes with no action.
        openMenu();
        QTRY_VERIFY(entryBoxes().at(0)->hasActiveFocus());
        QVERIFY(!ringShown(entryBoxes().at(0)));
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(m_window, Qt::Key_Tab);
        QQuickItem *ok = item(QStringLiteral("menuOk"));
        QTRY_VERIFY(ok->hasActiveFocus());
        QVERIFY(ok->property("visualFocus").toBool());
        QTest::keyClick(m_window, Qt::Key_Space);
        QTRY_VERIFY(!menu()->property("visible").toBool());
        for (const char *name : {"cityDialog", "infoDialog", "aboutDialog"})
            QVERIFY2(!isOpen(dialog(name)), name);
    }

    // Each dialog the menu opens takes Tab to its "OK" button, which shows Material's focus.
    void dialogsTakeTabToTheirButton_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("button");
        QTest::newRow("gestures help") << 6 << "infoDialog"
                                       << "infoOk";
        QTest::newRow("about") << 10 << "aboutDialog"
                               << "aboutOk";
    }
    void dialogsTakeTabToTheirButton()
    {
        QFETCH(int, entry);
        QFETCH(QString, name);
        QFETCH(QString, button);
        openMenu();
        runEntry(entry);
        QObject *opened = dialog(qPrintable(name));
        QTRY_VERIFY(opened->property("opened").toBool());
        QQuickItem *ok = item(button);
        QVERIFY(ok);
        for (int i = 0; i < 8 && !ok->hasActiveFocus(); ++i)
            QTest::keyClick(m_window, Qt::Key_Tab);
        QVERIFY(ok->hasActiveFocus());
        QVERIFY(ok->property("visualFocus").toBool());
        QTest::keyClick(m_window, Qt::Key_Space);
        QTRY_VERIFY(!isOpen(opened));
    }

    void aboutShowsVersionAndLinks()
    {
        RecordingOpener opener;
        LogCapture log;
        const QString tmpl = aboutTemplate(appSettings());

        // Before the package information has arrived.
        QCOMPARE(AppState::instance().version(), QStringLiteral("Unknown"));
        openMenu();
        runEntry(10);
        QObject *about = dialog("aboutDialog");
        QTRY_VERIFY(about->property("opened").toBool());
        QQuickItem *text = item(QStringLiteral("aboutText"));
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), formatAboutText(tmpl, QStringLiteral("Unknown")));
        QVERIFY(text->property("text").toString().contains(QString::fromUtf8("\nВерсия Unknown\n")));

        QQuickItem *qr = item(QStringLiteral("aboutQrCode"));
        QVERIFY(qr);
        QCOMPARE(qr->size(), QSizeF(256, 256));
        QQuickItem *column = item(QStringLiteral("aboutColumn"));
        QCOMPARE(qr->x() + 128, column->width() / 2);
        QCOMPARE(qr->y(), 20.0);
        QCOMPARE(text->y(), 296.0);

        // The link lines: the captions in black, the addresses as written, in the link style.
        const struct
        {
            const char *name;
            QString caption;
            QString address;
            QString opened;
        } lines[] = {
            {"aboutEmail", QStringLiteral("E-Mail: "), QStringLiteral("someone@mail.example"),
             QStringLiteral("mailto:someone@mail.example")},
            {"aboutWeb", QString::fromUtf8("Web-версия: "), QStringLiteral("https://web.example/"),
             QStringLiteral("https://web.example/")},
            {"aboutDownloads", QString::fromUtf8("Загрузить: "), QStringLiteral("https://files.example/dl/"),
             QStringLiteral("https://files.example/dl/")},
        };
        qreal previousBottom = text->y() + text->height() + 20;
        for (const auto &line : lines) {
            QQuickItem *caption = item(QLatin1String(line.name) + QLatin1String("Label"));
            QQuickItem *link = item(QLatin1String(line.name) + QLatin1String("Link"));
            QVERIFY(caption && link);
            QCOMPARE(caption->property("text").toString(), line.caption);
            QCOMPARE(colorOf(caption, "color"), QColor(Qt::black));
            QCOMPARE(caption->property("font").value<QFont>().underline(), false);
            QCOMPARE(link->property("text").toString(), line.address);
            QCOMPARE(colorOf(link, "color"), QColor::fromRgba(Palette::blue));
            QVERIFY(link->property("font").value<QFont>().underline());
            // One under the other, without gaps.
            QCOMPARE(caption->parentItem()->y(), previousBottom);
            previousBottom = caption->parentItem()->y() + caption->parentItem()->height();

            // A tap on the caption does nothing.
            click(caption);
            QTest::qWait(50); // the opener is called on the next turn of the loop: a few frames show it is not
            QCOMPARE(opener.asked.size(), 0);

            // A tap on the address opens it and leaves the dialog open; the refusal is only
            // reported on the console.
            click(link);
            QTRY_COMPARE(opener.asked.size(), 1);
            QCOMPARE(opener.asked.first().toString(), line.opened);
            QTRY_VERIFY(log.messages().contains(QStringLiteral("ERROR: Could not launch ") + line.opened));
            opener.asked.clear();
            QTest::qWait(50); // a refused address must not close the dialog a few frames later either
            QVERIFY(isOpen(about));
        }

        QQuickItem *ok = item(QStringLiteral("aboutOk"));
        QCOMPARE(ok->property("text").toString(), QStringLiteral("OK"));
        QCOMPARE(ok->property("flat").toBool(), false);
        QCOMPARE(ok->y(), previousBottom + 20);
        QCOMPARE(ok->x() + ok->width(), column->width());
        click(ok);
        QTRY_VERIFY(!isOpen(about));

        // Once the package information is in, About shows the app's version.
        AppState::instance().setPackageInfo(PackageInfo::running());
        QCOMPARE(AppState::instance().version(), QStringLiteral(METEOGRAM_VERSION));
        openMenu();
        runEntry(10);
        QTRY_VERIFY(about->property("opened").toBool());
        QCOMPARE(item(QStringLiteral("aboutText"))->property("text").toString(),
                 formatAboutText(tmpl, QStringLiteral(METEOGRAM_VERSION)));
    }

    void aboutScrollsInAShortWindowGesturesHelpDoesNot()
    {
        m_window->resize(640, 400);
        QTRY_COMPARE(m_window->height(), 400);
        // The entries' actions, as the menu runs them once it has gone (entry 10 lies below the
        // part of the menu that this window shows).
        QObject *entries = m_host->findChild<QObject *>(QStringLiteral("mainMenuModel"));
        QVERIFY(entries);
        QMetaObject::invokeMethod(entries, "run", Q_ARG(int, 10));
        QObject *about = dialog("aboutDialog");
        QVERIFY(about);
        QTRY_VERIFY(about->property("opened").toBool());
        QQuickItem *flick = item(QStringLiteral("aboutFlick"));
        QVERIFY(flick);
        QVERIFY(about->property("height").toReal() <= 400);
        QVERIFY(flick->property("contentHeight").toReal() > flick->height());
        QVERIFY(flick->property("interactive").toBool());
        QMetaObject::invokeMethod(about, "close");
        QTRY_VERIFY(!isOpen(about));

        QMetaObject::invokeMethod(entries, "run", Q_ARG(int, 6));
        QObject *info = dialog("infoDialog");
        QVERIFY(info);
        QTRY_VERIFY(info->property("opened").toBool());
        // No scrolling area anywhere in the help: it keeps its full height.
        QQuickItem *content = info->property("contentItem").value<QQuickItem *>();
        QVERIFY(content);
        QList<QObject *> all;
        collect(content, all);
        for (QObject *object : std::as_const(all))
            QVERIFY2(!object->inherits("QQuickFlickable"), qPrintable(object->objectName()));
        QCOMPARE(content->height(), item(QStringLiteral("infoColumn"))->height());
    }

    void gesturesHelpLinesAndGaps()
    {
        openMenu();
        runEntry(6);
        QObject *info = dialog("infoDialog");
        QTRY_VERIFY(info->property("opened").toBool());

        QQuickItem *picture = item(QStringLiteral("infoPicture"));
        QQuickItem *heading = item(QStringLiteral("infoHeading"));
        QQuickItem *column = item(QStringLiteral("infoColumn"));
        QVERIFY(picture && heading && column);
        QCOMPARE(picture->size(), QSizeF(64, 64));
        QCOMPARE(picture->y(), 20.0);
        QCOMPARE(picture->x() + 32, column->width() / 2);
        QCOMPARE(heading->y(), 20.0 + 64 + 5);
        QCOMPARE(heading->property("text").toString(), QString::fromUtf8("СПАВКА ПО ЖЕСТАМ"));
        QCOMPARE(heading->property("textAlign").toInt(), int(Qt::AlignHCenter));

        const QStringList lines = gestureLines();
        const qreal gapsBefore[] = {20, 15, 15, 5, 15};
        qreal bottom = heading->y() + heading->height();
        for (int i = 0; i < 5; ++i) {
            QQuickItem *line = item(QStringLiteral("gestureLine_%1").arg(i + 1));
            QVERIFY(line);
            QCOMPARE(line->property("text").toString(), lines.at(i));
            QCOMPARE(line->property("textAlign").toInt(), int(Qt::AlignLeft));
            QCOMPARE(line->y() - bottom, gapsBefore[i]);
            bottom = line->y() + line->height();
        }
        QQuickItem *ok = item(QStringLiteral("infoOk"));
        QCOMPARE(ok->property("text").toString(), QStringLiteral("OK"));
        QCOMPARE(ok->y() - bottom, 20.0);
        QCOMPARE(ok->x() + ok->width(), column->width());
        click(ok);
        QTRY_VERIFY(!isOpen(info));
    }

private:
    Probe m_probe;
};

QTEST_MAIN(TestMenuDialogs)
#include "tst_menudialogs.moc"
