// The city selection dialog in a window: rows, outline, scroll bar, "OK", choosing, closing
// and type-ahead.
#include "app/appstate.h"
#include "app/catalogue.h"
#include "app/palette.h"
#include "logcapture.h"
#include "places/gazetteer.h"
#include "ui/cityselection.h"
#include "ui/engine.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <memory>

// Q_IMPORT_QML_PLUGIN pulls in the statically linked plugin, so that the "import Meteogram" in the
// window that init loads can find CitySelectionDialog.
Q_IMPORT_QML_PLUGIN(MeteogramPlugin)

namespace {

// 30 cities, more than the window shows. Name order puts Кабардинка (id 9) just before
// Калининград (id 1); ids 1 and 5 are the favourites.
Catalogue catalogue()
{
    // Each city's id, grid row and grid column below come from its index in this list. Moving a
    // name therefore changes the ids and coordinates the tests expect; for example, Рига at index
    // 4 is id 5 with row "304" and col "204".
    const QStringList names{"Калининград (РФ)", "Минск (РБ)",     "Гданьск (РП)",    "Вильнюс (ЛТ)",    "Рига (ЛВ)",
                            "Брест (РБ)",       "Гродно (РБ)",    "Псков (РФ)",      "Кабардинка (РФ)", "Лида (РБ)",
                            "Орша (РБ)",        "Пинск (РБ)",     "Слоним (РБ)",     "Витебск (РБ)",    "Гомель (РБ)",
                            "Могилёв (РБ)",     "Бобруйск (РБ)",  "Мозырь (РБ)",     "Полоцк (РБ)",     "Слуцк (РБ)",
                            "Жлобин (РБ)",      "Борисов (РБ)",   "Барановичи (РБ)", "Кобрин (РБ)",     "Речица (РБ)",
                            "Светлогорск (РБ)", "Солигорск (РБ)", "Новополоцк (РБ)", "Ёлка (РФ)",       "Ярцево (РФ)"};
    QJsonArray cities;
    for (int i = 0; i < names.size(); ++i) {
        // Ids start at 1, and row and col are strings offset from 300 and 200. Index 22,
        // Барановичи, becomes id 23 with row "322" and col "222", as the trace line in
        // opensWithRowsGapAndOk expects.
        cities.append(QJsonObject{{"id", i + 1},
                                  {"name", names.at(i)},
                                  {"row", QString::number(300 + i)},
                                  {"col", QString::number(200 + i)}});
    }
    // The array sits under the "cities" key. withoutCitiesOnlyGapAndOk uses a "towns" key instead
    // and expects no rows from it.
    return Catalogue::fromJson(QJsonObject{{"cities", cities}});
}

// Depth-first walk that appends the item itself before its descendants, so the list is in
// pre-order and always starts with the root. It follows visual children from childItems, not
// QObject children.
void collectItems(QQuickItem *item, QList<QQuickItem *> &out)
{
    out << item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collectItems(child, out);
}

// Returns the first item in that pre-order whose objectName matches, or nullptr when none does.
// With duplicate names, the one nearest the top of the tree wins. Each call makes a fresh walk, so
// the result reflects the tree as it stands at that moment.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> all;
    collectItems(root, all);
    for (QQuickItem *item : std::as_const(all)) {
        if (item->objectName() == name)
            return item;
    }
    return nullptr;
}

} // namespace

// Each private slot is one test. init builds a fresh engine, window and dialog before each test
// and cleanup destroys them after it, so the pointers below are only meaningful between the two.
class TestCityDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    QObject *m_dialog = nullptr;
    CitySelection *m_selection = nullptr;
    // Records, in order, the calls made to the rebuild and save hooks installed in init. Tests
    // compare it to check that a choice causes one rebuild followed by one save, and that anything
    // else causes neither.
    QStringList m_events;

    // Rows, the gap, OK and place rows are all searched for under the dialog's contentItem rather
    // than under the window.
    QQuickItem *contentItem() const { return m_dialog->property("contentItem").value<QQuickItem *>(); }

    // The row items in the order they appear, top to bottom.
    QList<QQuickItem *> rows() const
    {
        // Only visible items whose name starts with cityRow_ are kept, then sorted by y, so index
        // i is the i-th row on screen whatever the child order. Before the dialog opens the list
        // is empty, and hidden rows are left out.
        QList<QQuickItem *> all;
        collectItems(contentItem(), all);
        QList<QQuickItem *> out;
        for (QQuickItem *item : std::as_const(all)) {
            if (item->objectName().startsWith(QLatin1String("cityRow_")) && item->isVisible())
                out << item;
        }
        std::sort(out.begin(), out.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        return out;
    }

    // Opens the dialog through its open method, then polls until its opened property turns true,
    // because opening can finish after the call returns.
    void openDialog()
    {
        QMetaObject::invokeMethod(m_dialog, "open");
        QTRY_VERIFY(m_dialog->property("opened").toBool());
    }

    void click(QQuickItem *item)
    {
        // The click lands at the item's centre mapped to scene coordinates, so the item must lie
        // inside the visible part of the window. The OK case scrolls the list first for that
        // reason.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    }

    void typeText(const QString &text)
    {
        // Each character goes as a key event carrying Key_unknown and only its text, so the dialog
        // sees it as typed text rather than as a navigation key. The backspace test sends spaces
        // as Key_Space presses instead.
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

    // This is the Flickable that holds the rows; the type-ahead and scrolling tests read its
    // contentY to see where the list has moved.
    QQuickItem *flick() const { return findItem(contentItem(), QStringLiteral("cityDialogFlick")); }

private slots:
    void init()
    {
        // Any warning about the dialog's QML is a fault.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("CitySelectionDialog")));
        // The AppState singleton outlives each test, so it is reset here to one starting point.
        // That is the 30-city catalogue, favourites 5 and 1, no saved places, and Калининград as
        // current city with row "339" and col "241". Those two values differ from the catalogue's,
        // so any write from choosing Калининград would show.
        AppState &state = AppState::instance();
        state.setCityCatalogue(catalogue());
        state.setFavorites({5, 1});
        state.setSavedPlaces({});
        state.setCityId(1);
        state.setCityName(QStringLiteral("Калининград (РФ)"));
        state.setCityRow(QStringLiteral("339"));
        state.setCityCol(QStringLiteral("241"));

        // A new engine per test means the dialog is built from scratch each time and carries
        // nothing over from the previous test.
        m_engine = std::make_unique<QQmlApplicationEngine>();
        setUpEngine(*m_engine);
        // The inline window is 480 by 400, far shorter than 30 rows of 30 pixels plus the gap and
        // OK, which is what makes the list scroll.
        m_engine->loadData(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Meteogram
            ApplicationWindow {
                width: 480; height: 400; visible: true
                CitySelectionDialog { id: cityDialog }
            })");
        QCOMPARE(m_engine->rootObjects().size(), 1);
        // The single root object is the ApplicationWindow. Waiting until it is exposed makes the
        // later clicks and key events reach a window that is shown.
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_dialog = m_window->findChild<QObject *>(QStringLiteral("cityDialog"));
        QVERIFY(m_dialog);
        // citySelection is looked up among the dialog's QObject children; every hook and query
        // below goes through it.
        m_selection = m_dialog->findChild<CitySelection *>(QStringLiteral("citySelection"));
        QVERIFY(m_selection);
        m_events.clear();
        // The rebuild hook records "rebuild" and then runs the change it is given, so AppState is
        // updated before the save hook runs. That is why the save entry carries the newly chosen
        // name, as in "save Рига (ЛВ)".
        m_selection->setRebuildRequest([this](const std::function<void()> &change) {
            m_events << "rebuild";
            change();
        });
        m_selection->setSaveAction([this] { m_events << "save " + AppState::instance().cityName(); });
    }

    // Destroying the engine destroys the window, dialog and selection with it. The raw pointers
    // are cleared so they do not point at destroyed objects.
    void cleanup()
    {
        m_engine.reset();
        m_window = nullptr;
        m_dialog = nullptr;
        m_selection = nullptr;
    }

    // The shipped catalogue: every name fits its 250-wide row, the longest ones in a smaller
    // font (never below 10 px), and those carry the full name as a tooltip.
    void everyShippedNameFitsItsRow()
    {
        // The shipped catalogue replaces the test one and the favourites are cleared, so every row
        // is an ordinary one.
        QFile file(catalogueAssetPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        AppState::instance().setCityCatalogue(Catalogue::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
        AppState::instance().setFavorites({});
        openDialog();
        const QList<QQuickItem *> items = rows();
        QVERIFY(items.size() > 400);
        QStringList shrunk;
        for (QQuickItem *row : items) {
            // A row's label is its contentItem. It must not be truncated and must keep the full
            // 250 width, so a smaller font is the only way a long name can fit.
            QQuickItem *label = row->property("contentItem").value<QQuickItem *>();
            const QString text = row->property("text").toString();
            QVERIFY2(!label->property("truncated").toBool(), qPrintable(text));
            QCOMPARE(label->width(), 250.0);
            if (row->property("shrunk").toBool()) {
                shrunk << text.trimmed();
                // The tooltip is an attached object, so it is looked for by class name among the
                // row's QObject children. Its text must equal the row text without the leading
                // space.
                const QList<QObject *> attached = row->children();
                const auto tip = std::find_if(attached.begin(), attached.end(), [](QObject *o) {
                    return qstrcmp(o->metaObject()->className(), "QQuickToolTipAttached") == 0;
                });
                QVERIFY2(tip != attached.end(), qPrintable(text));
                QCOMPARE((*tip)->property("text").toString(), text.trimmed());
            }
        }
        // These three names must be among the shrunk rows, so a change that let every name fit at
        // full size would fail here.
        for (const char *name :
             {"Константынув-Лодзинский (РП)", "Александрув-Лодзинский (РП)", "Островец-Свентокшиский (РП)"})
            QVERIFY2(shrunk.contains(QString::fromUtf8(name)), name);
    }

    void opensWithRowsGapAndOk()
    {
        QVERIFY(rows().isEmpty()); // nothing is built before the dialog opens
        // LogCapture collects the trace lines written while the dialog builds its rows, one line
        // per row.
        LogCapture log;
        openDialog();

        const QList<QQuickItem *> items = rows();
        QCOMPARE(items.size(), 30);
        QCOMPARE(log.lines().size(), 30); // one trace line per row
        // Favourites are traced as "Favorite" and the rest as "Other". The third line belongs to
        // row 2, Барановичи, the first city that is not a favourite.
        QCOMPARE(log.lines().first(),
                 QStringLiteral(" Favorite List<dynamic> [...] = {id: 1, name: Калининград (РФ), row: 300, col: 200}"));
        QCOMPARE(log.lines().at(2),
                 QStringLiteral(" Other List<dynamic> [...] = {id: 23, name: Барановичи (РБ), row: 322, col: 222}"));

        // Favourites in red, in name order, then the others in blue.
        QCOMPARE(items.at(0)->objectName(), QStringLiteral("cityRow_1"));
        QCOMPARE(items.at(1)->objectName(), QStringLiteral("cityRow_5"));
        QCOMPARE(items.at(2)->objectName(), QStringLiteral("cityRow_23"));
        QCOMPARE(items.last()->objectName(), QStringLiteral("cityRow_29")); // Ёлка after Ярцево
        for (int i = 0; i < items.size(); ++i) {
            QQuickItem *row = items.at(i);
            QCOMPARE(row->width(), 250.0);
            QCOMPARE(row->height(), 30.0);
            // Rows are stacked with no spacing: row i sits at 30 * i, so row 2 is at 60 and the
            // last of the 30 is at 870.
            QCOMPARE(row->y(), 30.0 * i);
            QVERIFY(row->property("text").toString().startsWith(QLatin1Char(' ')));
            QQuickItem *label = row->property("contentItem").value<QQuickItem *>();
            QVERIFY(label);
            QCOMPARE(label->property("text").toString(), row->property("text").toString());
            // Only the first two rows, the favourites, are red; every other row is blue.
            QCOMPARE(label->property("color").value<QColor>(), QColor::fromRgba(i < 2 ? Palette::red : Palette::blue));
            QCOMPARE(label->property("font").value<QFont>().weight(), QFont::Bold);
            QCOMPARE(label->property("horizontalAlignment").toInt(), int(Qt::AlignLeft));
            QCOMPARE(label->property("verticalAlignment").toInt(), int(Qt::AlignVCenter));
        }
        QCOMPARE(items.at(0)->property("text").toString(), QStringLiteral(" Калининград (РФ)"));

        QQuickItem *gap = findItem(contentItem(), QStringLiteral("cityDialogGap"));
        QQuickItem *ok = findItem(contentItem(), QStringLiteral("cityDialogOk"));
        QVERIFY(gap && ok);
        // The gap starts right after the 30 rows, at 30 * 30 = 900, and OK follows the 30-pixel
        // gap at 930.
        QCOMPARE(gap->y(), 900.0);
        QCOMPARE(gap->height(), 30.0);
        QCOMPARE(ok->y(), 930.0); // after the gap, inside the scrolling content
        QCOMPARE(ok->property("text").toString(), QStringLiteral("OK"));
        QCOMPARE(ok->x() + ok->width(), 250.0); // at the right
        // OK shares the rows' parent, so it scrolls with them rather than staying fixed in place.
        QCOMPARE(ok->parentItem(), items.first()->parentItem());
    }

    void outlineTitleAndScrollBar()
    {
        openDialog();
        // The dialog is modal and has no title, header or footer, so its look comes from the
        // background alone.
        QCOMPARE(m_dialog->property("modal").toBool(), true);
        QCOMPARE(m_dialog->property("title").toString(), QString());
        QCOMPARE(m_dialog->property("header").value<QQuickItem *>(), nullptr);
        QCOMPARE(m_dialog->property("footer").value<QQuickItem *>(), nullptr);

        // The background is the outline: corner radius 20 and a 3-pixel border in the palette's
        // blue.
        QQuickItem *shape = m_dialog->property("background").value<QQuickItem *>();
        QVERIFY(shape);
        QCOMPARE(shape->property("radius").toReal(), 20.0);
        QObject *border = shape->property("border").value<QObject *>();
        QVERIFY(border);
        QCOMPARE(border->property("color").value<QColor>(), QColor::fromRgba(Palette::blue));
        QCOMPARE(border->property("width").toReal(), 3.0);

        QQuickItem *bar = findItem(contentItem(), QStringLiteral("cityDialogScrollBar"));
        if (!bar) // attached scroll bars are children of the flickable's parent in some versions
            bar = findItem(m_window->contentItem(), QStringLiteral("cityDialogScrollBar"));
        QVERIFY(bar);
        QCOMPARE(bar->property("policy").toInt(), 2); // ScrollBar.AlwaysOn
        QVERIFY(bar->isVisible());

        // The content is taller than the dialog: it scrolls.
        QQuickItem *f = flick();
        QVERIFY(f);
        // The scrolling checks in other tests rely on this. contentHeight must exceed the flick's
        // height, while the flick itself stays within the window.
        QVERIFY(f->property("contentHeight").toReal() > f->height());
        QVERIFY(f->height() <= m_window->height());
    }

    // Choosing Рига, id 5 at index 4, must set id, name, row "304" and col "204" from the
    // catalogue entry, replacing every value init stored.
    void tapOnARowChoosesAndCloses()
    {
        openDialog();
        QQuickItem *row = findItem(contentItem(), QStringLiteral("cityRow_5"));
        QVERIFY(row);
        click(row);
        QTRY_VERIFY(!m_dialog->property("visible").toBool());
        const AppState &state = AppState::instance();
        QCOMPARE(state.cityId(), 5);
        QCOMPARE(state.cityName(), QStringLiteral("Рига (ЛВ)"));
        QCOMPARE(state.cityRow(), QStringLiteral("304"));
        QCOMPARE(state.cityCol(), QStringLiteral("204"));
        // Exactly one rebuild and then one save, in that order, with the save already seeing the
        // new name.
        QCOMPARE(m_events, (QStringList{"rebuild", "save Рига (ЛВ)"}));
        QTRY_COMPARE(m_selection->count(), 0); // nothing held after closing
    }

    void okAndTapOutsideChangeNothing_data()
    {
        // Each data row runs the test once: false presses OK, and true clicks outside the dialog.
        QTest::addColumn<bool>("outside");
        QTest::newRow("OK") << false;
        QTest::newRow("tap outside") << true;
    }
    void okAndTapOutsideChangeNothing()
    {
        QFETCH(bool, outside);
        openDialog();
        if (outside) {
            // The point (4, 4) is near the window's top-left corner and is meant as a press
            // outside the dialog's frame; the test expects it to close the dialog.
            QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(4, 4));
        } else {
            QQuickItem *f = flick();
            // OK sits below the 30 rows and is out of sight at first. The list is therefore
            // scrolled to its end, contentHeight minus the flick's height, and the test waits
            // until OK's bottom edge is inside the window before clicking it.
            f->setProperty("contentY", f->property("contentHeight").toReal() - f->height());
            QQuickItem *ok = findItem(contentItem(), QStringLiteral("cityDialogOk"));
            QTRY_VERIFY(ok->mapToScene(QPointF(0, ok->height())).y() <= m_window->height());
            click(ok);
        }
        QTRY_VERIFY(!m_dialog->property("visible").toBool());
        const AppState &state = AppState::instance();
        // The state must still be exactly what init set, and neither hook may have run.
        QCOMPARE(state.cityId(), 1);
        QCOMPARE(state.cityName(), QStringLiteral("Калининград (РФ)"));
        QCOMPARE(state.cityRow(), QStringLiteral("339"));
        QCOMPARE(state.cityCol(), QStringLiteral("241"));
        QVERIFY(m_events.isEmpty());
    }

    void reopeningBuildsAfresh()
    {
        openDialog();
        QMetaObject::invokeMethod(m_dialog, "close");
        QTRY_VERIFY(!m_dialog->property("visible").toBool());
        // Favourites are cleared while the dialog is closed. Rows kept from the first opening
        // would still show Калининград first in red; instead the rebuilt list starts with
        // Барановичи in blue and writes 30 new trace lines, all as "Other".
        AppState::instance().setFavorites({});
        LogCapture log;
        openDialog();
        const QList<QQuickItem *> items = rows();
        QCOMPARE(items.size(), 30);
        QCOMPARE(items.first()->objectName(), QStringLiteral("cityRow_23")); // Барановичи, blue now
        QQuickItem *label = items.first()->property("contentItem").value<QQuickItem *>();
        QCOMPARE(label->property("color").value<QColor>(), QColor::fromRgba(Palette::blue));
        QCOMPARE(log.lines().size(), 30);
        QVERIFY(log.lines().first().startsWith(QLatin1String(" Other List<dynamic> [...] = ")));
    }

    void withoutCitiesOnlyGapAndOk()
    {
        // The object has no "cities" array, and the dialog must then show no rows at all. The gap
        // moves to 0 and OK to 30, since nothing comes before them, and OK must still close the
        // dialog.
        AppState::instance().setCityCatalogue(Catalogue::fromJson(QJsonObject{{"towns", QJsonArray{}}}));
        openDialog();
        QVERIFY(rows().isEmpty());
        QQuickItem *gap = findItem(contentItem(), QStringLiteral("cityDialogGap"));
        QQuickItem *ok = findItem(contentItem(), QStringLiteral("cityDialogOk"));
        QVERIFY(gap && ok);
        QCOMPARE(gap->y(), 0.0);
        QCOMPARE(ok->y(), 30.0);
        click(ok);
        QTRY_VERIFY(!m_dialog->property("visible").toBool());
    }

    void typingScrollsToTheCity_data()
    {
        // row is the index of the row expected to be matched, or -1 when nothing matches and the
        // list must stay at the top.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row");
        // Rows: 0 Калининград, 1 Рига (favourites), 2 Барановичи, 3 Бобруйск, 4 Борисов,
        // 5 Брест, 6 Вильнюс, ... 12 Кабардинка, 13 Кобрин, 14 Лида, ...
        QTest::newRow("one letter: the favourite first") << "к" << 0;
        // "ко" matches Кобрин at row 13, so the list should scroll to 13 * 30 = 390, unless that
        // lies past the end.
        QTest::newRow("typed text accumulates") << "ко" << 13;
        QTest::newRow("capitals too") << "ЛИ" << 14;
        // Ёлка is row 29, and 29 * 30 = 870 lies beyond the furthest scroll position, so the
        // expected contentY is clamped to contentHeight minus the flick's height.
        QTest::newRow("deep in the list: clamped to the end") << "ё" << 29;
        QTest::newRow("no match: stays") << "щ" << -1;
    }
    void typingScrollsToTheCity()
    {
        QFETCH(QString, typed);
        QFETCH(int, row);
        // An hour-long pause keeps every typed character in one search, so typedText must equal
        // everything typed.
        m_dialog->setProperty("typeAheadPauseMs", 3600 * 1000); // no reset within the test
        openDialog();
        QQuickItem *f = flick();
        QCOMPARE(f->property("contentY").toReal(), 0.0);
        typeText(typed);
        const qreal maxY = f->property("contentHeight").toReal() - f->height();
        // The expected position is the matched row's top at 30 pixels per row, but no further than
        // the end of the content; with no match the list stays at 0.
        const qreal expected = row < 0 ? 0.0 : std::min<qreal>(row * 30.0, maxY);
        QCOMPARE(f->property("contentY").toReal(), expected);
        QCOMPARE(m_dialog->property("typedText").toString(), typed);
        QVERIFY(m_dialog->property("visible").toBool());
        QVERIFY(m_events.isEmpty()); // typing chooses nothing
    }

    // From the keyboard alone: the first row has the focus (its ring comes with the first key, as
    // the dialog was opened without one), the arrows move it, typing shows the text, focuses the
    // match and rings it, Enter chooses it.
    void keyboardChoosesACity()
    {
        m_dialog->setProperty("typeAheadPauseMs", 3600 * 1000);
        openDialog();
        const QList<QQuickItem *> shown = rows();
        QVERIFY(shown.size() > 14);
        QQuickItem *background = m_dialog->property("background").value<QQuickItem *>();
        // A ring counts as shown only when the row's background exists and is visible, and the row
        // has visual focus, which Qt Quick Controls give only for focus gained from the keyboard.
        const auto ringShown = [this](QQuickItem *row) {
            auto *ring = row->property("background").value<QQuickItem *>();
            return ring && ring->isVisible() && row->property("visualFocus").toBool();
        };
        QTRY_VERIFY(shown.at(0)->hasActiveFocus());
        QVERIFY(!ringShown(shown.at(0)));

        // Down and Tab each move one row down, and Up moves one row back; only the row reached by
        // a key gets the ring.
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_VERIFY(shown.at(1)->hasActiveFocus());
        QVERIFY(ringShown(shown.at(1)) && !ringShown(shown.at(0)));
        QTest::keyClick(m_window, Qt::Key_Tab);
        QTRY_VERIFY(shown.at(2)->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Up);
        QTRY_VERIFY(shown.at(1)->hasActiveFocus());

        // The typed-text badge lives in the dialog's background, not in the scrolling content, and
        // stays hidden until something is typed.
        QQuickItem *typed = findItem(background, QStringLiteral("cityTypedText"));
        QVERIFY(typed);
        QVERIFY(!typed->isVisible());
        typeText(QStringLiteral("ли"));
        // "ли" matches Лида at row 14, id 10, which takes the focus and the ring; Return then
        // chooses it.
        QTRY_VERIFY(shown.at(14)->hasActiveFocus());
        QVERIFY(ringShown(shown.at(14)));
        QVERIFY(typed->isVisible());
        QCOMPARE(typed->property("text").toString(), QStringLiteral("ли"));
        QVERIFY(m_events.isEmpty());

        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(!m_dialog->property("visible").toBool());
        QCOMPARE(AppState::instance().cityId(), 10);
        QCOMPARE(m_events, (QStringList{"rebuild", "save Лида (РБ)"}));
    }

    // Escape closes without a choice, from whichever row has the focus.
    void escapeChoosesNothing()
    {
        openDialog();
        QTest::keyClick(m_window, Qt::Key_Down);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!m_dialog->property("visible").toBool());
        QVERIFY(m_events.isEmpty());
        QCOMPARE(AppState::instance().cityId(), 1);
    }

    // From two typed letters the gazetteer's places follow the cities; with no city matching, the
    // first place takes the focus and Enter announces it (the current city stays as it was).
    void otherPlacesByKeyboard()
    {
        // setGazetteer is given the address of this local gazetteer, which goes away when the test
        // returns.
        Gazetteer gazetteer(QStringLiteral(METEOGRAM_TEST_DATA "/gazetteer/fixture.bin"));
        m_selection->setGazetteer(&gazetteer);
        // The spy counts placeChosen emissions and keeps their arguments; the first argument is
        // later read back as a SavedPlace.
        QSignalSpy chosen(m_selection, &CitySelection::placeChosen);
        openDialog();
        QQuickItem *header = findItem(contentItem(), QStringLiteral("otherPlacesHeader"));
        QVERIFY(header);

        // One letter finds only cities: Ярцево at row 28 takes the focus, and neither the header
        // nor any place row appears.
        typeText(QStringLiteral("я"));
        QCOMPARE(rows().at(28)->property("text").toString(), QStringLiteral(" Ярцево (РФ)"));
        QTRY_VERIFY(rows().at(28)->hasActiveFocus());
        QVERIFY(!header->isVisible());
        QVERIFY(!findItem(contentItem(), QStringLiteral("placeRow_0")));

        // With "янт" no city matches. Exactly one place, Янтарный, is listed under the header
        // below the last city row, holds the focus, and is scrolled inside the flick's visible
        // area.
        typeText(QStringLiteral("нт"));
        QTRY_VERIFY(header->isVisible());
        QQuickItem *place = findItem(contentItem(), QStringLiteral("placeRow_0"));
        QVERIFY(place);
        QVERIFY(!findItem(contentItem(), QStringLiteral("placeRow_1")));
        QCOMPARE(findItem(place, QStringLiteral("placeName"))->property("text").toString(), QStringLiteral("Янтарный"));
        QCOMPARE(findItem(place, QStringLiteral("placeDetail"))->property("text").toString(),
                 QStringLiteral("Россия, Калининградская область"));
        QVERIFY(place->hasActiveFocus());
        QTRY_VERIFY(place->y() > rows().last()->y()); // below the cities
        const QPointF top = place->mapToItem(flick(), QPointF(0, 0));
        QVERIFY(top.y() >= 0 && top.y() + place->height() <= flick()->height()); // scrolled into sight

        // Return on a place emits placeChosen once and, as for a city, runs one rebuild and one
        // save, making the place's id the current cityId.
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(!m_dialog->property("visible").toBool());
        QCOMPARE(chosen.size(), 1);
        const SavedPlace yantarny = chosen.first().first().value<SavedPlace>();
        // The place's id comes from placeIdForGeoname, not from the catalogue's numbering.
        QCOMPARE(yantarny.id, placeIdForGeoname(2609894));
        QCOMPARE(yantarny.timeZone, QStringLiteral("Europe/Kaliningrad"));
        // The place is the current one now, through the same rebuild and save as a city.
        QCOMPARE(m_events, (QStringList{"rebuild", QStringLiteral("save Янтарный")}));
        QCOMPARE(AppState::instance().cityId(), yantarny.id);
        QCOMPARE(AppState::instance().cityName(), QStringLiteral("Янтарный"));
        QVERIFY(m_selection->places().isEmpty()); // nothing held after closing
    }

    // A city that matches keeps the focus; the places are below it, reached by the arrows.
    void citiesComeFirst()
    {
        // "Кал" matches both the city Калининград and a gazetteer place of the same name; the city
        // row keeps the focus.
        Gazetteer gazetteer(QStringLiteral(METEOGRAM_TEST_DATA "/gazetteer/fixture.bin"));
        m_selection->setGazetteer(&gazetteer);
        openDialog();
        typeText(QStringLiteral("Кал"));
        QQuickItem *place = findItem(contentItem(), QStringLiteral("placeRow_0"));
        QTRY_VERIFY(place);
        QCOMPARE(findItem(place, QStringLiteral("placeName"))->property("text").toString(),
                 QStringLiteral("Калининград"));
        const QList<QQuickItem *> shown = rows();
        QCOMPARE(shown.at(0)->property("text").toString(), QStringLiteral(" Калининград (РФ)"));
        QTRY_VERIFY(shown.at(0)->hasActiveFocus());
        // Focus is put on the last city row directly. Down then crosses from the cities to the
        // first place row, and Up goes back.
        shown.last()->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_VERIFY(place->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Up);
        QTRY_VERIFY(shown.last()->hasActiveFocus());
    }

    // Backspace takes back the last character typed and Ctrl+Backspace the last word; the typed
    // text, the places and the focus follow, and with nothing left the dialog is as it opened.
    // A search's text outlasts the pause that forgets a single letter, so a slip noticed late can
    // still be corrected. Escape keeps closing the dialog.
    void backspaceCorrectsTheTypedText_data()
    {
        // typed is sent one character at a time, followed by a single Backspace, plain or with
        // Ctrl; left is the typedText expected afterwards.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<int>("pauseMs"); // before the Backspace, with a type-ahead pause of 100 ms
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("focused"); // a row's name, or a place's
        QTest::addColumn<int>("places"); // how many "Другие места" lists
        QTest::newRow("a slip in a place's name") << "янтс" << false << 0 << "янт"
                                                  << "Янтарный" << 1;
        // With the pause set to 100 ms and a 400 ms wait, the search text must survive the pause,
        // and Backspace still removes only the last "с".
        QTest::newRow("noticed after the pause") << "янтс" << false << 400 << "янт"
                                                 << "Янтарный" << 1;
        // Removing "ю" leaves "ли", which matches Лида again and leaves no places. City names here
        // keep the row's leading space.
        QTest::newRow("back to a city") << "лию" << false << 0 << "ли"
                                        << " Лида (РБ)" << 0;
        QTest::newRow("back to two letters") << "кал" << false << 0 << "ка"
                                             << " Калининград (РФ)" << 1;
        QTest::newRow("the last letter: as opened") << "к" << false << 0 << ""
                                                    << " Калининград (РФ)" << 0;
        // Ctrl+Backspace after "янт зел" removes "зел" but keeps the space, leaving "янт ".
        QTest::newRow("Ctrl: the last word") << "янт зел" << true << 0 << "янт "
                                             << "Янтарный" << 1;
        // With a single word and a 400 ms wait, Ctrl+Backspace clears everything. The dialog
        // returns to how it opened: Калининград focused, no places, and the list at the top.
        QTest::newRow("Ctrl: the only word") << "янтарный" << true << 400 << ""
                                             << " Калининград (РФ)" << 0;
    }
    void backspaceCorrectsTheTypedText()
    {
        QFETCH(QString, typed);
        QFETCH(bool, wholeWord);
        QFETCH(int, pauseMs);
        QFETCH(QString, left);
        QFETCH(QString, focused);
        QFETCH(int, places);
        Gazetteer gazetteer(QStringLiteral(METEOGRAM_TEST_DATA "/gazetteer/fixture.bin"));
        m_selection->setGazetteer(&gazetteer);
        // A pause above zero sets the type-ahead pause to 100 ms so the wait outlasts it;
        // otherwise an hour keeps the text.
        m_dialog->setProperty("typeAheadPauseMs", pauseMs > 0 ? 100 : 3600 * 1000);
        openDialog();
        // Spaces go as Key_Space presses, and every other character goes through typeText.
        for (const QChar ch : typed) {
            if (ch == u' ')
                QTest::keyClick(m_window, Qt::Key_Space);
            else
                typeText(ch);
        }
        if (pauseMs > 0)
            QTest::qWait(pauseMs);
        QTest::keyClick(m_window, Qt::Key_Backspace, wholeWord ? Qt::ControlModifier : Qt::NoModifier);
        QVERIFY(m_dialog->property("visible").toBool());
        QCOMPARE(m_dialog->property("typedText").toString(), left);
        QQuickItem *badge =
            findItem(m_dialog->property("background").value<QQuickItem *>(), QStringLiteral("cityTypedText"));
        // The badge is shown exactly when some typed text is left.
        QCOMPARE(badge->isVisible(), !left.isEmpty());
        QCOMPARE(m_selection->places().size(), places);
        QCOMPARE(findItem(contentItem(), QStringLiteral("otherPlacesHeader"))->isVisible(), places > 0);
        QQuickItem *focus = m_window->activeFocusItem();
        QVERIFY(focus);
        // For a place row the name is read from its placeName child; for a city row it comes from
        // the row's own text, which begins with a space.
        const QString focusedName = focus->objectName().startsWith(QLatin1String("placeRow_"))
            ? findItem(focus, QStringLiteral("placeName"))->property("text").toString()
            : focus->property("text").toString();
        QCOMPARE(focusedName, focused);
        if (left.isEmpty())
            QCOMPARE(flick()->property("contentY").toReal(), 0.0);
        QVERIFY(m_events.isEmpty()); // correcting chooses nothing
        // Escape must still close the dialog after the correction, again without any choice being
        // made.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!m_dialog->property("visible").toBool());
        QVERIFY(m_events.isEmpty());
    }

    // Backspace with nothing typed changes nothing.
    void backspaceWithNothingTyped()
    {
        // Down first, so the check shows that Backspace neither moves the focus back to row 0 nor
        // closes the dialog.
        openDialog();
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_VERIFY(rows().at(1)->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Backspace);
        QVERIFY(rows().at(1)->hasActiveFocus());
        QVERIFY(m_dialog->property("visible").toBool());
        QCOMPARE(m_dialog->property("typedText").toString(), QString());
    }

    // A favourite place is a red row among the favourite cities, found by its first letters (and
    // so not offered again under "Другие места"), and Enter makes it the current place.
    void favouritePlaceAtTheTop()
    {
        Gazetteer gazetteer(QStringLiteral(METEOGRAM_TEST_DATA "/gazetteer/fixture.bin"));
        m_selection->setGazetteer(&gazetteer);
        // The first search result for Янтарный becomes a saved place and is listed among the
        // favourites, between ids 5 and 1.
        const SavedPlace yantarny = gazetteer.search(u"Янтарный", 1).value(0);
        QCOMPARE(yantarny.name, QStringLiteral("Янтарный"));
        AppState::instance().setSavedPlaces({yantarny});
        AppState::instance().setFavorites({5, yantarny.id, 1});
        m_dialog->setProperty("typeAheadPauseMs", 3600 * 1000);
        openDialog();
        const QList<QQuickItem *> shown = rows();
        // There are 31 rows: the 30 cities plus the saved place. The favourites come first in name
        // order, with the place third.
        QCOMPARE(shown.size(), 31);
        QStringList top;
        for (int i = 0; i < 4; ++i)
            top << shown.at(i)->property("text").toString();
        QCOMPARE(top, (QStringList{" Калининград (РФ)", " Рига (ЛВ)", " Янтарный", " Барановичи (РБ)"}));
        QQuickItem *label = shown.at(2)->property("contentItem").value<QQuickItem *>();
        QCOMPARE(label->property("color").value<QColor>(), QColor::fromRgba(Palette::red));

        // Typing "янт" now focuses that favourite row, and no placeRow_0 is created for it among
        // the other places.
        typeText(QStringLiteral("янт"));
        QTRY_VERIFY(shown.at(2)->hasActiveFocus());
        QVERIFY(!findItem(contentItem(), QStringLiteral("placeRow_0")));
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(!m_dialog->property("visible").toBool());
        QCOMPARE(AppState::instance().cityId(), yantarny.id);
        QCOMPARE(m_events, (QStringList{"rebuild", QStringLiteral("save Янтарный")}));
    }

    // End reaches the last place below every city, Home the first row again.
    void homeAndEndReachBothEnds()
    {
        Gazetteer gazetteer(QStringLiteral(METEOGRAM_TEST_DATA "/gazetteer/fixture.bin"));
        m_selection->setGazetteer(&gazetteer);
        m_dialog->setProperty("typeAheadPauseMs", 3600 * 1000);
        openDialog();
        // With nothing typed, End moves to the last city row.
        QTest::keyClick(m_window, Qt::Key_End);
        QTRY_VERIFY(rows().last()->hasActiveFocus());
        typeText(QStringLiteral("моск")); // no city: the most populous Москва has the focus
        // The presence of placeRow_2 means at least three places were found. End then moves to it
        // and scrolls it into view.
        QQuickItem *last = findItem(contentItem(), QStringLiteral("placeRow_2"));
        QTRY_VERIFY(last);
        QTRY_VERIFY(findItem(contentItem(), QStringLiteral("placeRow_0"))->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_End);
        QTRY_VERIFY(last->hasActiveFocus());
        const QPointF top = last->mapToItem(flick(), QPointF(0, 0));
        QVERIFY(top.y() >= 0 && top.y() + last->height() <= flick()->height()); // in sight
        // Home returns to the first row and scrolls the list back to 0.
        QTest::keyClick(m_window, Qt::Key_Home);
        QTRY_VERIFY(rows().first()->hasActiveFocus());
        QCOMPARE(flick()->property("contentY").toReal(), 0.0);
        QVERIFY(m_events.isEmpty());
    }

    // Typed coordinates, with a space, offer the point.
    void typedCoordinatesOfferThePoint()
    {
        Gazetteer gazetteer(QStringLiteral(METEOGRAM_TEST_DATA "/gazetteer/fixture.bin"));
        m_selection->setGazetteer(&gazetteer);
        QSignalSpy chosen(m_selection, &CitySelection::placeChosen);
        openDialog();
        // The space between the two numbers is sent as a Key_Space press. The dialog staying open
        // shows the space was taken as typed text, not as activating the focused row.
        typeText(QStringLiteral("54.87"));
        QTest::keyClick(m_window, Qt::Key_Space);
        QVERIFY(m_dialog->property("visible").toBool()); // the space did not choose a row
        typeText(QStringLiteral("19.94"));
        QCOMPARE(m_dialog->property("typedText").toString(), QStringLiteral("54.87 19.94"));
        QQuickItem *place = findItem(contentItem(), QStringLiteral("placeRow_0"));
        QTRY_VERIFY(place);
        // The point's name is built from the typed coordinates, shown with decimal commas.
        QCOMPARE(findItem(place, QStringLiteral("placeName"))->property("text").toString(),
                 QStringLiteral("Точка 54,87° с. ш., 19,94° в. д."));
        QVERIFY(!findItem(place, QStringLiteral("placeName"))->property("truncated").toBool()); // shown whole
        QTRY_VERIFY(place->hasActiveFocus());
        // Key_Enter, the keypad key, chooses the point just as Return does elsewhere. The id must
        // equal placeIdForPoint for the same coordinates.
        QTest::keyClick(m_window, Qt::Key_Enter);
        QTRY_COMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().value<SavedPlace>().id, placeIdForPoint(54.87, 19.94));
    }
};

// QTEST_MAIN supplies main(), which creates the application object the QML engine and windows
// need. It then runs each private slot as a test, with init before and cleanup after each one.
QTEST_MAIN(TestCityDialog)
#include "tst_citydialog.moc"
