// The values under the pointer: the step nearest a point of the time axis, and the words the
// readout box shows for it (the series as the chart draws them, with the units of its captions).
#include "chart/readout.h"

#include "chart/chartdata.h"
#include "chart/meteogramchart.h"
#include "chart/text.h"

#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Chart;

namespace {

// How the readout names a series and how many decimals its values get.
struct RowInfo
{
    Sx series;
    const char *label; // UTF-8
    int decimals;
};

// Panel by panel, in the order the rows are listed; a panel's series not listed here (the kind
// of precipitation, storms, the wind's direction) get rows of words of their own.
constexpr std::array<RowInfo, 22> kRows = {{
    {Air, "температура воздуха", 1},
    {AirMin, "минимум", 1},
    {AirMax, "максимум", 1},
    {FeelsLike, "ощущается как", 1},
    {Dew, "точка росы", 1},
    {Precip, "осадки", 1},
    {PrecipMax, "максимум осадков", 1},
    {Pressure, "давление на уровне моря", 1},
    {Wind, "средняя скорость", 1},
    {Gust, "порывы", 1},
    {CloudTotal, "общая облачность", 0},
    {CloudHigh, "верхний ярус", 0},
    {CloudMed, "средний ярус", 0},
    {CloudLow, "нижний ярус", 0},
    {Fog, "туман", 0},
    {Base01, "облака от 1 %", 1},
    {Base25, "облака от 25 %", 1},
    {Base45, "облака от 45 %", 1},
    {Base65, "облака от 65 %", 1},
    {Base79, "облака от 79 %", 1},
    {Visibility, "видимость", 1},
    {Humidity, "относительная влажность", 0},
}};

const QString &dash()
{
    static const QString text(QChar(0x2014));
    return text;
}

// The unit a caption names after its last comma ("Осадки, мм/3 ч" -> "мм/3 ч").
QString unitOf(const QString &caption)
{
    const qsizetype comma = caption.lastIndexOf(QStringLiteral(", "));
    return comma < 0 ? QString() : caption.mid(comma + 2);
}

// The sixteen points of the compass, from the north clockwise.
QString compassPoint(double degrees)
{
    static const std::array<const char *, 16> points = {"С", "ССВ", "СВ", "ВСВ", "В", "ВЮВ", "ЮВ", "ЮЮВ",
                                                        "Ю", "ЮЮЗ", "ЮЗ", "ЗЮЗ", "З", "ЗСЗ", "СЗ", "ССЗ"};
    const int index = int(std::lround(std::fmod(degrees + 360.0, 360.0) / 22.5)) % 16;
    return QString::fromUtf8(points[index]);
}

} // namespace

QString meteogramReadoutTimeText(const QDateTime &local)
{
    static const std::array<const char *, 7> weekdays = {"пн", "вт", "ср", "чт", "пт", "сб", "вс"};
    static const std::array<const char *, 12> months = {"января",   "февраля", "марта",  "апреля",
                                                        "мая",      "июня",    "июля",   "августа",
                                                        "сентября", "октября", "ноября", "декабря"};
    if (!local.isValid())
        return {};
    const QDate date = local.date();
    return QStringLiteral("%1, %2 %3, %4")
        .arg(QString::fromUtf8(weekdays[date.dayOfWeek() - 1]), QString::number(date.day()),
             QString::fromUtf8(months[date.month() - 1]), local.time().toString(QStringLiteral("HH:mm")));
}

int MeteogramChart::stepAt(double x, const MeteogramLayout &layout) const
{
    if (!d || layout.endSecs <= layout.startSecs || !(x >= layout.plotLeft && x <= layout.plotRight)
        || !(layout.plotRight > layout.plotLeft))
        return -1;
    const std::vector<qint64> &times = d->times;
    const auto from = std::lower_bound(times.begin(), times.end(), layout.startSecs);
    const auto to = std::upper_bound(from, times.end(), layout.endSecs);
    if (from == to)
        return -1;
    const double t = double(layout.startSecs)
        + (x - layout.plotLeft) / (layout.plotRight - layout.plotLeft) * double(layout.endSecs - layout.startSecs);
    auto after = std::lower_bound(from, to, t, [](qint64 step, double time) { return double(step) < time; });
    if (after == to)
        --after;
    else if (after != from && t - double(*(after - 1)) <= double(*after) - t)
        --after; // halfway between two steps: the earlier one
    return int(after - times.begin());
}

int MeteogramChart::stepCount() const
{
    return d ? int(d->times.size()) : 0;
}

qint64 MeteogramChart::stepTime(int step) const
{
    return d && step >= 0 && step < int(d->times.size()) ? d->times[step] : 0;
}

MeteogramReadout MeteogramChart::readout(int step) const
{
    MeteogramReadout r;
    if (!d || step < 0 || step >= int(d->times.size()))
        return r;
    const Data &data = *d;
    r.step = step;
    r.time = QDateTime::fromSecsSinceEpoch(data.times[step], QTimeZone::utc());
    r.timeText = meteogramReadoutTimeText(r.time.toTimeZone(data.place.timeZone));

    const auto number = [&](Sx s, int decimals) {
        const double v = data.at(s, step);
        return std::isfinite(v) ? numberText(v, decimals) : dash();
    };
    const MeteogramStyle &style = MeteogramStyle::standard();
    for (const PanelRecipe &recipe : panelRecipes()) {
        const auto in = [](std::initializer_list<Sx> list, Sx s) {
            return std::find(list.begin(), list.end(), s) != list.end();
        };
        const auto inPanel = [&](Sx s) { return in(recipe.left, s) || in(recipe.right, s) || in(recipe.other, s); };
        // The panels the chart draws: those with any of their series.
        const auto hasAny = [&](std::initializer_list<Sx> list) {
            return std::any_of(list.begin(), list.end(), [&](Sx s) { return data.has(s); });
        };
        if (!hasAny(recipe.left) && !hasAny(recipe.right) && !hasAny(recipe.other))
            continue;
        const QString unit = unitOf(panelCaption(recipe, data));
        for (const RowInfo &row : kRows) {
            if (!inPanel(row.series) || !data.has(row.series))
                continue;
            r.rows.append({QString::fromUtf8(row.label), number(row.series, row.decimals), unit});
            if (row.series == Precip && data.has(PrecipType)) {
                // The kind, as the key names the colour of its bars; only where something falls.
                const double amount = data.at(Precip, step);
                const double kind = data.at(PrecipType, step);
                QString text = dash();
                if (std::isfinite(amount) && !(amount > 0))
                    text = QStringLiteral("нет");
                else if (std::isfinite(amount) && std::isfinite(kind)) {
                    const MeteogramMark mark = kind == 1 ? MeteogramMark::Rain
                        : kind == 2                      ? MeteogramMark::Snow
                        : kind == 3                      ? MeteogramMark::Sleet
                                                         : MeteogramMark::PrecipitationOther;
                    text = style.of(mark).label;
                }
                r.rows.append({QStringLiteral("вид осадков"), text, QString()});
            }
        }
        if (recipe.panel == MeteogramPanel::Precipitation) {
            if (data.has(Prob))
                r.rows.append({QStringLiteral("вероятность осадков"), number(Prob, 0), QStringLiteral("%")});
            if (data.has(Storm) || data.has(Flash)) {
                const double storm = data.at(Storm, step);
                const double flash = data.at(Flash, step);
                QString text = dash();
                if (storm > 0 || flash > 0)
                    text = QStringLiteral("да");
                else if (std::isfinite(storm) || std::isfinite(flash))
                    text = QStringLiteral("нет");
                r.rows.append({QStringLiteral("гроза"), text, QString()});
            }
        }
        if (recipe.panel == MeteogramPanel::Wind && data.has(Direction)) {
            // Where the wind comes from, as weather reports name it.
            const double from = data.at(Direction, step);
            r.rows.append(
                {QStringLiteral("ветер дует с"),
                 std::isfinite(from) ? QStringLiteral("%1, %2°").arg(compassPoint(from), numberText(from, 0)) : dash(),
                 QString()});
        }
    }
    return r;
}
