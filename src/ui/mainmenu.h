// MainMenuModel: the entries of the main menu and what each one does.
#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppState;

// What an entry does once the menu has gone. The values are the entries' numbers in the menu's
// table, so an entry's number and its action are the same thing.
enum class MenuAction {
    RemoveAds = 1,
    SelectCity,
    ToggleFavorite,
    ShowLegend,
    Reload,
    ShowInfo,
    OpenStorePage,
    OpenWebVersion,
    OpenDownloads,
    ShowAbout,
};

// One row of the menu as it is shown: the Material glyph's name, the label (leading space
// included) and the label's colour. The label is always bold.
struct MenuEntry
{
    MenuAction action;
    QString icon;
    QString label;
    QColor color;
};

// The entries for a menu opened now: entry 1 only while the advertising strip is shown, entry 3
// worded and coloured after whether the current city is a favourite.
// adStrip: whether the forecast has an advertising strip to remove at all (the service's picture
// has; the app's own drawing has not).
QList<MenuEntry> menuEntries(bool hideAds, bool currentIsFavorite, bool adStrip = true);
// The same, read from the state as it is at this moment.
QList<MenuEntry> menuEntries(const AppState &state, bool adStrip = true);

// The form the menu opens for the web version and the downloads page, the same one the About
// dialog opens: a plain-http address is raised to https (a plain-http link can be rewritten by
// any network on the way); an https address, the path and a final slash stay as they are.
QString safeLinkForm(const QString &address);

// The list behind MainMenu.qml, built anew at each opening (rebuild()) from the state of that
// moment; it does not follow later changes, so the menu shows what was true when it opened.
//
// Running an entry is split around the closing of the menu: prepare() runs what must happen
// while the menu is still up (entry 1 sets hideAds), run() what comes after it has gone. The
// entries that open a dialog emit the matching …Requested signal, which the QML side answers by
// opening that dialog over the home screen; the other entries call the actions below.
class MainMenuModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The city's name at the last rebuild(): the menu's title.
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)

public:
    enum Role {
        NumberRole = Qt::UserRole + 1, // the entry's number in the full table (1..10)
        IconRole,
        LabelRole,
        ColorRole,
    };
    Q_ENUM(Role)

    // What the entries call. The app's defaults are the home screen's save and reload and the
    // asynchronous openUri; tests pass their own.
    struct Actions
    {
        std::function<void()> savePreferences;
        std::function<void()> reload;
        std::function<void(const QUrl &address)> openUri;
    };

    // Works on AppState::instance() with the home screen's actions and the forecast's source.
    explicit MainMenuModel(QObject *parent = nullptr);
    // Works on the given state with the given actions; adStrip as for menuEntries.
    MainMenuModel(AppState &state, Actions actions, bool adStrip = true, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_entries.size()); }
    QString title() const { return m_title; }
    const QList<MenuEntry> &entries() const { return m_entries; }

    // Takes the entries and the title from the state of this moment.
    Q_INVOKABLE void rebuild();
    // The part of entry `number` that runs before the menu closes.
    Q_INVOKABLE void prepare(int number);
    // The part of entry `number` that runs after the menu has closed.
    Q_INVOKABLE void run(int number);

signals:
    void countChanged();
    void titleChanged();
    // Entries 2, 4, 6 and 10: open that dialog over the home screen.
    void selectCityRequested();
    void legendRequested();
    void infoRequested();
    void aboutRequested();

private:
    AppState &m_state;
    Actions m_actions;
    bool m_adStrip = true;
    QList<MenuEntry> m_entries;
    QString m_title;
};
