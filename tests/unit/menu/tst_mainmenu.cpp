// The main menu's entries (icons, labels, colours, conditions), the https addresses it opens
// and what each entry does before and after the menu closes.
#include "app/appstate.h"
#include "app/openuri.h"
#include "app/palette.h"
#include "app/settings.h"
#include "ui/mainmenu.h"

#include "logcapture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QColor kRed = QColor::fromRgba(Palette::red);
const QColor kBlue = QColor::fromRgba(Palette::blue);

// Records the order in which the menu calls its actions.
struct Recorder
{
    QStringList calls;

    MainMenuModel::Actions actions()
    {
        return {
            [this] { calls << QStringLiteral("save"); },
            [this] { calls << QStringLiteral("reload"); },
            [this](const QUrl &address) { calls << QStringLiteral("open ") + address.toString(); },
        };
    }
};

Settings testSettings()
{
    Settings s;
    s.storePageUrl = QStringLiteral("https://store.example/catalog/app/x.y.z");
    s.webVersionUrl = QStringLiteral("https://web.example/");
    s.downloadsUrl = QStringLiteral("https://files.example/dl/");
    return s;
}

} // namespace

class TestMainMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void fullMenu_data();
    void fullMenu();
    void withoutAdvertising();
    void favoriteEntry_data();
    void favoriteEntry();
    void entriesReadTheState();

    void safeLinkForm_data();
    void safeLinkForm();
    void linksMatchTheAboutDialog();

    void modelRebuildsOnlyWhenAsked();
    void removeAdsSetsFlagBeforeClosingAndSavesAfter();
    void prepareTouchesOnlyEntryOne();
    void run_data();
    void run();
    void toggleFavoriteTwice();
    void defaultOpenerRefusalIsReportedAndAppGoesOn();
};

void TestMainMenu::init()
{
    setAppSettings(testSettings());
}

void TestMainMenu::fullMenu_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QColor>("color");

    // Labels spelled with explicit code points where a look-alike could slip in.
    QTest::newRow("1 remove ads") << 0 << 1 << "delete_forever_outlined" << QString::fromUtf8("Убрать рекламу") << kRed;
    QTest::newRow("2 choose city") << 1 << 2 << "location_on_outlined" << QString::fromUtf8(" Выбрать город") << kBlue;
    QTest::newRow("3 add favourite") << 2 << 3 << "star_border" << QString::fromUtf8(" Добавить город в избранное")
                                     << kBlue;
    QTest::newRow("4 legend") << 3 << 4 << "legend_toggle" << QString::fromUtf8(" Показать легенду") << kBlue;
    QTest::newRow("5 refresh") << 4 << 5 << "refresh" << QString::fromUtf8(" Обновить прогноз") << kBlue;
    QTest::newRow("6 gestures") << 5 << 6 << "gesture" << QString::fromUtf8(" Справка по жестам") << kBlue;
    QTest::newRow("7 store") << 6 << 7 << "mobile_screen_share" << QString::fromUtf8(" Прогноз погоды в RuStore")
                             << kBlue;
    QTest::newRow("8 web") << 7 << 8 << "document_scanner_outlined" << QString::fromUtf8(" Прогноз погоды online")
                           << kBlue;
    QTest::newRow("9 downloads") << 8 << 9 << "download" << QString::fromUtf8(" Загрузить прогноз погоды") << kBlue;
    QTest::newRow("10 about") << 9 << 10 << "info_outline" << QString::fromUtf8(" О программе") << kBlue;
}

void TestMainMenu::fullMenu()
{
    QFETCH(int, row);
    QFETCH(int, number);
    QFETCH(QString, icon);
    QFETCH(QString, label);
    QFETCH(QColor, color);

    const QList<MenuEntry> entries = menuEntries(false, false);
    QCOMPARE(entries.size(), 10);
    const MenuEntry &entry = entries.at(row);
    QCOMPARE(int(entry.action), number);
    QCOMPARE(entry.icon, icon);
    QCOMPARE(entry.label, label);
    QCOMPARE(entry.color, color);
    // Only the first label starts without a space.
    QCOMPARE(entry.label.startsWith(QLatin1Char(' ')), number != 1);
}

void TestMainMenu::withoutAdvertising()
{
    const QList<MenuEntry> full = menuEntries(false, false);
    const QList<MenuEntry> entries = menuEntries(true, false);
    QCOMPARE(entries.size(), 9);
    QCOMPARE(entries.first().label, QString::fromUtf8(" Выбрать город"));
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(int(entries.at(i).action), int(full.at(i + 1).action));
        QCOMPARE(entries.at(i).icon, full.at(i + 1).icon);
        QCOMPARE(entries.at(i).label, full.at(i + 1).label);
        QCOMPARE(entries.at(i).color, full.at(i + 1).color);
    }
}

void TestMainMenu::favoriteEntry_data()
{
    QTest::addColumn<bool>("hideAds");
    QTest::addColumn<bool>("favorite");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QColor>("color");

    const QString remove = QString::fromUtf8(" Удалить город из избранного");
    const QString add = QString::fromUtf8(" Добавить город в избранное");
    QTest::newRow("favourite") << false << true << remove << kRed;
    QTest::newRow("not favourite") << false << false << add << kBlue;
    QTest::newRow("favourite, no ads") << true << true << remove << kRed;
    QTest::newRow("not favourite, no ads") << true << false << add << kBlue;
}

void TestMainMenu::favoriteEntry()
{
    QFETCH(bool, hideAds);
    QFETCH(bool, favorite);
    QFETCH(QString, label);
    QFETCH(QColor, color);

    const QList<MenuEntry> entries = menuEntries(hideAds, favorite);
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [](const MenuEntry &e) { return e.action == MenuAction::ToggleFavorite; });
    QVERIFY(it != entries.end());
    QCOMPARE(it - entries.begin(), hideAds ? 1 : 2);
    QCOMPARE(it->label, label);
    QCOMPARE(it->color, color);
    // The outlined star either way.
    QCOMPARE(it->icon, QStringLiteral("star_border"));
}

void TestMainMenu::entriesReadTheState()
{
    AppState state;
    state.setCityId(42);
    state.setFavorites({7, 42});
    QList<MenuEntry> entries = menuEntries(state);
    QCOMPARE(entries.size(), 10);
    QCOMPARE(entries.at(2).label, QString::fromUtf8(" Удалить город из избранного"));

    state.setHideAds(true);
    state.setFavorites({7});
    entries = menuEntries(state);
    QCOMPARE(entries.size(), 9);
    QCOMPARE(entries.at(1).label, QString::fromUtf8(" Добавить город в избранное"));
}

void TestMainMenu::safeLinkForm_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("safe");

    QTest::newRow("https host kept") << "https://a.b/"
                                     << "https://a.b/";
    QTest::newRow("https path and slash kept") << "https://a.b/dl/"
                                               << "https://a.b/dl/";
    QTest::newRow("plain http raised") << "http://a.b/dl/"
                                       << "https://a.b/dl/";
    QTest::newRow("upper-case plain http raised") << "HTTP://a.b/"
                                                  << "https://a.b/";
    QTest::newRow("http inside the path stays") << "https://a.b/http:/x"
                                                << "https://a.b/http:/x";
    QTest::newRow("look-alike scheme untouched") << "httpx://a.b/"
                                                 << "httpx://a.b/";
}

void TestMainMenu::safeLinkForm()
{
    QFETCH(QString, address);
    QFETCH(QString, safe);
    QCOMPARE(::safeLinkForm(address), safe);
}

void TestMainMenu::linksMatchTheAboutDialog()
{
    // The menu and the About dialog open the same two pages; neither may open them over plain
    // http, whatever form the addresses are configured in.
    Settings settings = testSettings();
    settings.webVersionUrl = QStringLiteral("http://web.example/online/");
    setAppSettings(settings);
    AppState state;
    Recorder recorder;
    MainMenuModel model(state, recorder.actions());
    model.rebuild();
    model.run(int(MenuAction::OpenWebVersion));
    model.run(int(MenuAction::OpenDownloads));
    QCOMPARE(recorder.calls, (QStringList{"open https://web.example/online/", "open https://files.example/dl/"}));
}

void TestMainMenu::modelRebuildsOnlyWhenAsked()
{
    AppState state;
    state.setCityName(QStringLiteral("Гродно (РБ)"));
    Recorder recorder;
    MainMenuModel model(state, recorder.actions());
    QSignalSpy countSpy(&model, &MainMenuModel::countChanged);
    QCOMPARE(model.count(), 0);

    model.rebuild();
    QCOMPARE(model.count(), 10);
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(model.title(), QStringLiteral("Гродно (РБ)"));
    QCOMPARE(countSpy.count(), 1);

    const QHash<int, QByteArray> roles = model.roleNames();
    const QModelIndex first = model.index(0);
    QCOMPARE(model.data(first, roles.key("number")).toInt(), 1);
    QCOMPARE(model.data(first, roles.key("icon")).toString(), QStringLiteral("delete_forever_outlined"));
    QCOMPARE(model.data(first, roles.key("label")).toString(), QString::fromUtf8("Убрать рекламу"));
    QCOMPARE(model.data(first, roles.key("labelColor")).value<QColor>(), kRed);

    // The open menu keeps what it showed at opening.
    state.setHideAds(true);
    state.setCityName(QStringLiteral("Брест (РБ)"));
    QCOMPARE(model.count(), 10);
    QCOMPARE(model.title(), QStringLiteral("Гродно (РБ)"));

    model.rebuild();
    QCOMPARE(model.count(), 9);
    QCOMPARE(model.title(), QStringLiteral("Брест (РБ)"));
    // The numbers stay those of the full table.
    QCOMPARE(model.data(model.index(0), roles.key("number")).toInt(), 2);
    QCOMPARE(model.data(model.index(8), roles.key("number")).toInt(), 10);
    QVERIFY(!model.data(model.index(9), roles.key("number")).isValid());
}

void TestMainMenu::removeAdsSetsFlagBeforeClosingAndSavesAfter()
{
    AppState state;
    Recorder recorder;
    MainMenuModel model(state, recorder.actions());
    model.rebuild();

    model.prepare(1);
    QVERIFY(state.hideAds());
    QVERIFY(recorder.calls.isEmpty());

    model.run(1);
    QCOMPARE(recorder.calls, (QStringList{"save", "reload"}));
    QVERIFY(state.hideAds());

    model.rebuild();
    QCOMPARE(model.count(), 9);
}

void TestMainMenu::prepareTouchesOnlyEntryOne()
{
    AppState state;
    Recorder recorder;
    MainMenuModel model(state, recorder.actions());
    QSignalSpy hideAdsSpy(&state, &AppState::hideAdsChanged);
    QSignalSpy favoritesSpy(&state, &AppState::favoritesChanged);
    for (int number = 2; number <= 10; ++number)
        model.prepare(number);
    QCOMPARE(hideAdsSpy.count(), 0);
    QCOMPARE(favoritesSpy.count(), 0);
    QVERIFY(recorder.calls.isEmpty());
}

void TestMainMenu::run_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("signalName");

    QTest::newRow("2 choose city") << 2 << QStringList{} << "selectCityRequested";
    QTest::newRow("3 toggle") << 3 << QStringList{"save", "reload"} << "";
    QTest::newRow("4 legend") << 4 << QStringList{} << "legendRequested";
    QTest::newRow("5 refresh") << 5 << QStringList{"reload"} << "";
    QTest::newRow("6 gestures") << 6 << QStringList{} << "infoRequested";
    QTest::newRow("7 store unchanged") << 7 << QStringList{"open https://store.example/catalog/app/x.y.z"} << "";
    QTest::newRow("8 web over https") << 8 << QStringList{"open https://web.example/"} << "";
    QTest::newRow("9 downloads over https") << 9 << QStringList{"open https://files.example/dl/"} << "";
    QTest::newRow("10 about") << 10 << QStringList{} << "aboutRequested";
}

void TestMainMenu::run()
{
    QFETCH(int, number);
    QFETCH(QStringList, calls);
    QFETCH(QString, signalName);

    AppState state;
    Recorder recorder;
    MainMenuModel model(state, recorder.actions());
    model.rebuild();

    QSignalSpy selectCity(&model, &MainMenuModel::selectCityRequested);
    QSignalSpy legend(&model, &MainMenuModel::legendRequested);
    QSignalSpy info(&model, &MainMenuModel::infoRequested);
    QSignalSpy about(&model, &MainMenuModel::aboutRequested);

    model.prepare(number);
    model.run(number);

    QCOMPARE(recorder.calls, calls);
    QCOMPARE(selectCity.count(), signalName == "selectCityRequested" ? 1 : 0);
    QCOMPARE(legend.count(), signalName == "legendRequested" ? 1 : 0);
    QCOMPARE(info.count(), signalName == "infoRequested" ? 1 : 0);
    QCOMPARE(about.count(), signalName == "aboutRequested" ? 1 : 0);
    QVERIFY(!state.hideAds());
}

void TestMainMenu::toggleFavoriteTwice()
{
    AppState state;
    state.setCityId(5);
    state.setFavorites({3});
    Recorder recorder;
    MainMenuModel model(state, recorder.actions());

    model.rebuild();
    QCOMPARE(model.entries().at(2).label, QString::fromUtf8(" Добавить город в избранное"));
    model.run(3);
    QCOMPARE(state.favorites(), (QList<int>{3, 5}));

    model.rebuild();
    QCOMPARE(model.entries().at(2).label, QString::fromUtf8(" Удалить город из избранного"));
    QCOMPARE(model.entries().at(2).color, kRed);
    model.run(3);
    QCOMPARE(state.favorites(), (QList<int>{3}));
    QCOMPARE(recorder.calls, (QStringList{"save", "reload", "save", "reload"}));
}

void TestMainMenu::defaultOpenerRefusalIsReportedAndAppGoesOn()
{
    // The app's own opening path, on a machine where nothing opens web addresses: the refusal
    // is reported on the console and the event loop carries on.
    LogCapture log;
    AppState state;
    MainMenuModel model(state, {[] {}, [] {}, [](const QUrl &address) { openUri(address); }});
    model.rebuild();
    model.run(8);

    const QString expected = QStringLiteral("ERROR: Could not launch https://web.example/");
    QTRY_VERIFY(log.messages().contains(expected));

    bool laterWorkRan = false;
    QMetaObject::invokeMethod(
        this, [&laterWorkRan] { laterWorkRan = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(laterWorkRan);
    QCOMPARE(log.messages().count(expected), 1);
}

QTEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
