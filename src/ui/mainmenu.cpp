// The main menu's entries and actions.
#include "ui/mainmenu.h"

#include "app/appstate.h"
#include "app/openuri.h"
#include "app/palette.h"
#include "app/settings.h"
#include "forecast/forecastcontroller.h"
#include "ui/favorites.h"
#include "ui/myhomepagestate.h"

namespace {

const QColor kRed = QColor::fromRgba(Palette::red);
const QColor kBlue = QColor::fromRgba(Palette::blue);

MainMenuModel::Actions homeScreenActions()
{
    return {
        [] { MyHomePageState::instance().savePreferences(); },
        [] { MyHomePageState::instance().reload(); },
        [](const QUrl &address) { openUri(address); },
    };
}

} // namespace

QList<MenuEntry> menuEntries(bool hideAds, bool currentIsFavorite, bool adStrip)
{
    // The labels are byte-exact: only the first has no leading space.
    QList<MenuEntry> entries;
    if (adStrip && !hideAds)
        entries.append(
            {MenuAction::RemoveAds, QStringLiteral("delete_forever_outlined"), QStringLiteral("Убрать рекламу"), kRed});
    entries.append(
        {MenuAction::SelectCity, QStringLiteral("location_on_outlined"), QStringLiteral(" Выбрать город"), kBlue});
    if (currentIsFavorite)
        entries.append({MenuAction::ToggleFavorite, QStringLiteral("star_border"),
                        QStringLiteral(" Удалить город из избранного"), kRed});
    else
        entries.append({MenuAction::ToggleFavorite, QStringLiteral("star_border"),
                        QStringLiteral(" Добавить город в избранное"), kBlue});
    entries.append(
        {MenuAction::ShowLegend, QStringLiteral("legend_toggle"), QStringLiteral(" Показать легенду"), kBlue});
    entries.append({MenuAction::Reload, QStringLiteral("refresh"), QStringLiteral(" Обновить прогноз"), kBlue});
    entries.append({MenuAction::ShowInfo, QStringLiteral("gesture"), QStringLiteral(" Справка по жестам"), kBlue});
    entries.append({MenuAction::OpenStorePage, QStringLiteral("mobile_screen_share"),
                    QStringLiteral(" Прогноз погоды в RuStore"), kBlue});
    entries.append({MenuAction::OpenWebVersion, QStringLiteral("document_scanner_outlined"),
                    QStringLiteral(" Прогноз погоды online"), kBlue});
    entries.append(
        {MenuAction::OpenDownloads, QStringLiteral("download"), QStringLiteral(" Загрузить прогноз погоды"), kBlue});
    entries.append({MenuAction::ShowAbout, QStringLiteral("info_outline"), QStringLiteral(" О программе"), kBlue});
    return entries;
}

QList<MenuEntry> menuEntries(const AppState &state, bool adStrip)
{
    return menuEntries(state.hideAds(), isFavorieCity(state, state.cityId()), adStrip);
}

QString safeLinkForm(const QString &address)
{
    QString safe = address;
    if (safe.startsWith(QLatin1String("http:"), Qt::CaseInsensitive))
        safe.replace(0, 5, QStringLiteral("https:"));
    return safe;
}

MainMenuModel::MainMenuModel(QObject *parent)
    : MainMenuModel(AppState::instance(), homeScreenActions(), ForecastController::instance().hasAdStrip(), parent)
{
}

MainMenuModel::MainMenuModel(AppState &state, Actions actions, bool adStrip, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state)
    , m_actions(std::move(actions))
    , m_adStrip(adStrip)
{
}

int MainMenuModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant MainMenuModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_entries.size())
        return {};
    const MenuEntry &entry = m_entries.at(index.row());
    switch (role) {
    case NumberRole:
        return int(entry.action);
    case IconRole:
        return entry.icon;
    case LabelRole:
    case Qt::DisplayRole:
        return entry.label;
    case ColorRole:
        return entry.color;
    default:
        return {};
    }
}

QHash<int, QByteArray> MainMenuModel::roleNames() const
{
    return {
        {NumberRole, "number"},
        {IconRole, "icon"},
        {LabelRole, "label"},
        {ColorRole, "labelColor"},
    };
}

void MainMenuModel::rebuild()
{
    const int before = count();
    beginResetModel();
    m_entries = menuEntries(m_state, m_adStrip);
    endResetModel();
    if (count() != before)
        emit countChanged();
    if (m_title != m_state.cityName()) {
        m_title = m_state.cityName();
        emit titleChanged();
    }
}

void MainMenuModel::prepare(int number)
{
    // The flag is set while the menu is still up, so everything that follows the closing
    // already sees the strip as removed.
    if (MenuAction(number) == MenuAction::RemoveAds)
        m_state.setHideAds(true);
}

void MainMenuModel::run(int number)
{
    const Settings &settings = appSettings();
    switch (MenuAction(number)) {
    case MenuAction::RemoveAds:
        m_actions.savePreferences();
        m_actions.reload();
        break;
    case MenuAction::SelectCity:
        emit selectCityRequested();
        break;
    case MenuAction::ToggleFavorite:
        toggleFavoriteCity(m_state, m_actions.savePreferences, m_actions.reload);
        break;
    case MenuAction::ShowLegend:
        emit legendRequested();
        break;
    case MenuAction::Reload:
        m_actions.reload();
        break;
    case MenuAction::ShowInfo:
        emit infoRequested();
        break;
    case MenuAction::OpenStorePage:
        m_actions.openUri(QUrl(settings.storePageUrl));
        break;
    case MenuAction::OpenWebVersion:
        m_actions.openUri(QUrl(safeLinkForm(settings.webVersionUrl)));
        break;
    case MenuAction::OpenDownloads:
        m_actions.openUri(QUrl(safeLinkForm(settings.downloadsUrl)));
        break;
    case MenuAction::ShowAbout:
        emit aboutRequested();
        break;
    }
}
