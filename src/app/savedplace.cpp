// Chosen places: their checks, the point label, the grid cell and the choice of a place.
#include "app/savedplace.h"

#include "app/appstate.h"
#include "app/catalogue.h"
#include "app/logging.h"
#include "app/rotatedgrid.h"

#include <QRegularExpression>

namespace {

// A text a title or a list may show: no control characters, and no bidirectional embeddings,
// overrides or isolates, which would turn the text around it.
bool isShowableText(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (c.category() == QChar::Other_Control || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            return false;
    }
    return true;
}

QString degreesText(double degrees)
{
    QString text = QString::number(std::abs(degrees), 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text + QStringLiteral("°");
}

} // namespace

QString savedPlaceFault(const SavedPlace &place)
{
    if (!isPlaceId(place.id))
        return QStringLiteral("the id %1 is not a place id").arg(place.id);
    if (!(std::abs(place.latitude) <= 90.0) || !(std::abs(place.longitude) <= 180.0))
        return QStringLiteral("the point is not on the Earth");
    if (place.id >= pointIdBase && place.id != placeIdForPoint(place.latitude, place.longitude))
        return QStringLiteral("the id %1 is not the one of its point").arg(place.id);
    if (place.name.trimmed().isEmpty())
        return QStringLiteral("the name is empty");
    if (place.name.size() > kMaxPlaceTextLength || place.detail.size() > kMaxPlaceTextLength)
        return QStringLiteral("the name or the detail is longer than %1 characters").arg(kMaxPlaceTextLength);
    if (!isShowableText(place.name) || !isShowableText(place.detail))
        return QStringLiteral("the name or the detail holds control characters");
    static const QRegularExpression zoneShape(QStringLiteral(R"(^[A-Za-z0-9_+\-/]{1,64}$)"));
    if (!place.timeZone.isEmpty() && !zoneShape.match(place.timeZone).hasMatch())
        return QStringLiteral("the time zone is not an IANA id");
    return {};
}

QString pointPlaceName(double latitude, double longitude)
{
    // Rounded as the point's id is, so that -0,004 reads 0 and not "-0".
    const double lat = std::round(latitude * 100.0) / 100.0;
    const double lon = std::round(longitude * 100.0) / 100.0;
    return QStringLiteral("Точка %1 %2, %3 %4")
        .arg(degreesText(lat), lat < 0 ? QStringLiteral("ю. ш.") : QStringLiteral("с. ш."), degreesText(lon),
             lon < 0 ? QStringLiteral("з. д.") : QStringLiteral("в. д."));
}

std::optional<SavedPlace> pointPlace(double latitude, double longitude)
{
    const int id = placeIdForPoint(latitude, longitude);
    if (id == 0)
        return std::nullopt;
    SavedPlace place;
    place.id = id;
    place.name = pointPlaceName(latitude, longitude);
    place.latitude = latitude;
    place.longitude = longitude;
    return place;
}

std::pair<QString, QString> placeGridCell(const SavedPlace &place)
{
    const std::optional<RotatedGrid::Cell> cell = RotatedGrid::nearestCell({place.latitude, place.longitude});
    if (!cell || !RotatedGrid::inValidArea(*cell))
        return {};
    return {QString::number(cell->row), QString::number(cell->col)};
}

void choosePlace(AppState &state, const SavedPlace &place, const std::function<void()> &save)
{
    if (const QString fault = savedPlaceFault(place); !fault.isEmpty()) {
        debugPrintEx(QStringLiteral("<!> The place cannot be chosen: ") + fault);
        return;
    }
    state.rememberPlace(place);
    const auto [row, col] = placeGridCell(place);
    state.setCityName(place.name);
    state.setCityRow(row);
    state.setCityCol(col);
    state.setCityId(place.id);
    if (save)
        save();
}

QList<SavedPlace> favoritePlaces(const AppState &state)
{
    QList<SavedPlace> places;
    for (const SavedPlace &place : state.savedPlaces()) {
        if (state.favorites().contains(place.id))
            places.append(place);
    }
    std::stable_sort(places.begin(), places.end(), [](const SavedPlace &a, const SavedPlace &b) {
        City ca, cb;
        ca.name = a.name;
        cb.name = b.name;
        return compareCityNames(ca, cb) < 0;
    });
    return places;
}
