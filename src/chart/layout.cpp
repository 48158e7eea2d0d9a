#include "chart/chartdata.h"
#include "chart/meteogramchart.h"
#include "chart/text.h"

#include <QFontMetricsF>
#include <QTimeZone>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Chart;

namespace {

constexpr qint64 kDaySecs = 86400;

// The span a chart shows at most: as many whole days as the forecast covers, and at least two.
// A forecast of whole days (120 hourly steps, 80 steps of three hours) is thus shown from now to
// its end, and the 60 hours of the two-day run as two days, the rest being its spare hours.
qint64 longestSpan(const MeteogramChart::Data &data)
{
    const qint64 covered = qint64(data.times.size()) * data.interval;
    return std::max<qint64>(2, covered / kDaySecs) * kDaySecs;
}

// The first step of a stride of `every` steps from `from` on: the one that falls nearest after a
// whole multiple of the stride's length on the city's clock (its offset from UTC at the start).
int strideStart(const std::vector<qint64> &times, int from, int every, qint64 strideSecs, qint64 offset)
{
    int best = from;
    qint64 bestRest = std::numeric_limits<qint64>::max();
    for (int i = from; i < std::min(int(times.size()), from + every); ++i) {
        const qint64 local = times[i] + offset;
        const qint64 rest = ((local % strideSecs) + strideSecs) % strideSecs;
        if (rest < bestRest) {
            best = i;
            bestRest = rest;
        }
    }
    return best;
}

// How far the panels and the header's texts keep from each side of the chart for the rectangles
// that lie over it (see MeteogramChart::layout).
struct ClearInsets
{
    double left = 0; // the panels, time axis and clock caption
    double right = 0;
    double headerLeft = 0; // the header's texts
    double headerRight = 0;
};

ClearInsets clearInsets(const QRectF &rect, const QList<QRectF> &keepClear, double headerBottom)
{
    constexpr double kGap = 4;
    ClearInsets in;
    for (const QRectF &k : keepClear) {
        const QRectF over = k.intersected(rect);
        if (over.isEmpty())
            continue;
        const bool right = over.center().x() > rect.center().x();
        const double inset = right ? rect.right() - over.left() + kGap : over.right() - rect.left() + kGap;
        if (over.bottom() > headerBottom)
            (right ? in.right : in.left) = std::max(right ? in.right : in.left, inset);
        if (over.top() < headerBottom)
            (right ? in.headerRight : in.headerLeft) = std::max(right ? in.headerRight : in.headerLeft, inset);
    }
    return in;
}

// The columns of the scales' labels beside each plot, the tick and day labels' boxes and the
// clock's caption under the days (the time axis' rows as the painting sets them).
void placeAxisTexts(MeteogramLayout &L, double leftLabels, double rightLabels, double clearLeft, double clearRight,
                    const QString &placeName, const QTimeZone &tz)
{
    const QFontMetricsF labelMetrics(MeteogramStyle::font(L.fontPixels - 1));
    const QFontMetricsF dayMetrics(MeteogramStyle::font(L.fontPixels - 1, true));
    const double pad = std::round(L.fontPixels * 0.5);
    const double line = labelMetrics.height();
    for (MeteogramPanelLayout &p : L.panels) {
        const double top = p.captionRect.top();
        const double bottom = p.plot.bottom() + line;
        p.leftLabels = QRectF(p.plot.left() - pad - leftLabels, top, leftLabels, bottom - top);
        if (p.right.used)
            p.rightLabels = QRectF(p.plot.right() + pad, top, rightLabels, bottom - top);
    }
    if (L.panels.isEmpty())
        return;
    const double axisTop = L.panels.back().plot.bottom();
    const double hoursY = axisTop + std::round(L.fontPixels * 0.35) + line / 2 + 2;
    const double daysY = hoursY + line * 1.05;
    const double clockY = daysY + line * 1.1;
    for (MeteogramTick &tick : L.ticks) {
        const double w = labelMetrics.horizontalAdvance(tick.label);
        const double cx = std::clamp(tick.x, clearLeft + w / 2 + 1, clearRight - w / 2 - 1);
        tick.labelRect = QRectF(cx - w / 2, hoursY - line / 2, w, line);
    }
    for (MeteogramDayLabel &day : L.days) {
        const double w = dayMetrics.horizontalAdvance(day.text);
        day.rect = QRectF(day.x - w / 2, daysY - line / 2, w, line);
    }
    const double left = clearLeft + std::round(L.fontPixels * 0.6);
    const double room = clearRight - left;
    // Shorter when narrow: without the place's name, then the offset alone.
    const QString offset = meteogramUtcOffsetText(tz.offsetFromUtc(L.start));
    for (const QString &text :
         {meteogramClockCaption(placeName, tz, L.start), meteogramClockCaption({}, tz, L.start), offset}) {
        L.clockCaption = text;
        if (labelMetrics.horizontalAdvance(text) <= room)
            break;
    }
    L.clockCaption = labelMetrics.elidedText(L.clockCaption, Qt::ElideRight, room);
    L.clockRect = QRectF(left, clockY - line / 2, labelMetrics.horizontalAdvance(L.clockCaption), line);
}

// For a chart that keeps its past: the plots (and the wind's arrows) from their left edge to now.
void placePastVeil(MeteogramLayout &L, const QDateTime &now)
{
    if (!now.isValid())
        return;
    const qint64 t = std::min(now.toSecsSinceEpoch(), L.endSecs);
    if (t <= L.startSecs)
        return;
    const double x = L.x(t);
    for (const MeteogramPanelLayout &p : L.panels) {
        const double top = p.band.isEmpty() ? p.plot.top() : p.band.top();
        L.past.append(QRectF(L.plotLeft, top, x - L.plotLeft, p.plot.bottom() - top));
    }
}

// From the current hour of the city (or the first step when now is outside the forecast) up to
// the last step, or the longest span when that comes first. A chart that keeps its past starts at
// its first step.
MeteogramTimeWindow spanOf(const MeteogramChart::Data &data, const QDateTime &now, bool keepsPast)
{
    const qint64 first = data.times.front();
    const qint64 last = data.times.back();
    qint64 start = first;
    if (now.isValid() && !keepsPast) {
        const qint64 nowSecs = now.toSecsSinceEpoch();
        if (nowSecs >= first && nowSecs <= last) {
            const qint64 offset = data.place.timeZone.offsetFromUtc(now);
            const qint64 local = nowSecs + offset;
            const qint64 hourStart = local - ((local % 3600) + 3600) % 3600 - offset;
            start = std::max(first, hourStart);
        }
    }
    const qint64 longest = longestSpan(data);
    qint64 end = std::min(start + longest, last);
    if (end <= start) {
        start = first;
        end = std::min(first + longest, last);
    }
    return {start, end};
}

// The shortest stretch the time axis shows: six hours, or three steps when they are longer.
qint64 shortestWindowOf(const MeteogramChart::Data &data)
{
    return std::max<qint64>(6 * 3600, 3 * qint64(data.interval));
}

} // namespace

namespace Chart {

MeteogramTimeWindow clampWindow(MeteogramTimeWindow window, const MeteogramTimeWindow &span, qint64 shortest)
{
    if (span.isEmpty() || window.isEmpty() || window.length() >= span.length())
        return span;
    const qint64 length = std::max(window.length(), std::min(shortest, span.length()));
    if (length != window.length()) {
        window.from = window.from + window.length() / 2 - length / 2;
        window.to = window.from + length;
    }
    if (window.from < span.from)
        window = {span.from, span.from + length};
    if (window.to > span.to)
        window = {span.to - length, span.to};
    return window;
}

MeteogramTimeWindow stretchWindow(MeteogramTimeWindow window, const MeteogramTimeWindow &span, qint64 shortest,
                                  double factor, double anchor)
{
    window = clampWindow(window, span, shortest);
    if (window.isEmpty() || !(factor > 0) || !std::isfinite(factor) || !std::isfinite(anchor))
        return window;
    const double length =
        std::clamp(double(window.length()) / factor, double(std::min(shortest, span.length())), double(span.length()));
    const double at = std::clamp((anchor - double(window.from)) / double(window.length()), 0.0, 1.0);
    const qint64 from = std::llround(anchor - at * length);
    return clampWindow({from, from + std::llround(length)}, span, shortest);
}

MeteogramTimeWindow panWindow(MeteogramTimeWindow window, const MeteogramTimeWindow &span, qint64 shortest,
                              double seconds)
{
    window = clampWindow(window, span, shortest);
    if (!std::isfinite(seconds) || window == span)
        return window;
    const qint64 by = std::llround(std::clamp(seconds, double(span.from - window.from), double(span.to - window.to)));
    return {window.from + by, window.to + by};
}

QString panelCaption(const PanelRecipe &recipe, const MeteogramChart::Data &data)
{
    const auto hasAny = [&](std::initializer_list<Sx> series) {
        return std::any_of(series.begin(), series.end(), [&](Sx s) { return data.has(s); });
    };
    // Amounts are per step, whatever its length; a panel names only what it draws.
    if (recipe.panel == MeteogramPanel::Precipitation)
        return QStringLiteral("Осадки, %1").arg(meteogramAmountUnit(data.interval));
    if (recipe.panel == MeteogramPanel::CloudBase && !hasAny(recipe.left))
        return QStringLiteral("Видимость, км");
    if (recipe.panel == MeteogramPanel::CloudBase && !hasAny(recipe.right))
        return QStringLiteral("Нижняя граница облаков, км");
    return MeteogramStyle::caption(recipe.panel, data.units);
}

} // namespace Chart

MeteogramTimeWindow MeteogramChart::span(const QDateTime &now) const
{
    return d ? spanOf(*d, now, m_keepsPast) : MeteogramTimeWindow();
}

qint64 MeteogramChart::shortestWindow() const
{
    return d ? shortestWindowOf(*d) : 0;
}

const MeteogramPanelLayout *MeteogramLayout::panel(MeteogramPanel which) const
{
    for (const MeteogramPanelLayout &p : panels) {
        if (p.panel == which)
            return &p;
    }
    return nullptr;
}

MeteogramLayout MeteogramChart::layout(const QRectF &rect, const QDateTime &now, const MeteogramTimeWindow &window,
                                       const QList<QRectF> &keepClear) const
{
    MeteogramLayout L;
    L.rect = rect;
    const double w = rect.width();
    const double h = rect.height();
    L.fontPixels = std::clamp(std::round(std::min(w / 72.0, h / 50.0)), 10.0, 16.0);
    if (!d || w < 1 || h < 1)
        return L;
    const Data &data = *d;

    // The span (see spanOf) and the part of it shown.
    const MeteogramTimeWindow full = spanOf(data, now, m_keepsPast);
    const MeteogramTimeWindow shown = window.isEmpty() ? full : clampWindow(window, full, shortestWindowOf(data));
    const qint64 start = shown.from;
    const qint64 end = shown.to;
    L.span = full;
    L.startSecs = start;
    L.endSecs = end;
    L.start = QDateTime::fromSecsSinceEpoch(start, QTimeZone::utc());
    L.end = QDateTime::fromSecsSinceEpoch(end, QTimeZone::utc());
    // Ranges from the steps of the whole span, so that the value axes stay put while the time
    // axis is stretched or moved.
    Window inside = windowOf(data.times, full.from, full.to);
    if (inside.first < int(data.times.size()) && data.times[inside.first] < full.from)
        ++inside.first;
    if (inside.last >= 0 && data.times[inside.last] > full.to)
        --inside.last;

    const QFont captionFont = MeteogramStyle::font(L.fontPixels, true);
    const QFont labelFont = MeteogramStyle::font(L.fontPixels - 1);
    const QFont headerFont = MeteogramStyle::font(L.fontPixels + 1, true);
    const QFontMetricsF captionMetrics(captionFont);
    const QFontMetricsF labelMetrics(labelFont);
    const QFontMetricsF headerMetrics(headerFont);

    // Which panels: those with at least one of their series in the forecast.
    QVarLengthArray<const PanelRecipe *, 7> chosen;
    const auto hasAny = [&](std::initializer_list<Sx> series) {
        return std::any_of(series.begin(), series.end(), [&](Sx s) { return data.has(s); });
    };
    bool rightAxis = false;
    for (const PanelRecipe &recipe : panelRecipes()) {
        if (hasAny(recipe.left) || hasAny(recipe.right) || hasAny(recipe.other))
            chosen.append(&recipe);
        rightAxis = rightAxis || hasAny(recipe.right);
    }

    // Horizontal: value labels left, the second scale right, inside what the rectangles over the
    // chart leave clear.
    const double pad = std::round(L.fontPixels * 0.6);
    const double leftLabels = std::max({labelMetrics.horizontalAdvance(QStringLiteral("1020")),
                                        labelMetrics.horizontalAdvance(minusSign(QStringLiteral("-20,5"))),
                                        labelMetrics.horizontalAdvance(cloudRowLabel(3))});
    const double rightLabels = rightAxis ? labelMetrics.horizontalAdvance(QStringLiteral("100")) : 0.0;
    const double headerHeight = std::ceil(headerMetrics.height() * 1.7);
    const ClearInsets clear = clearInsets(rect, keepClear, rect.top() + headerHeight);
    L.plotLeft = rect.left() + clear.left + pad + leftLabels + pad * 0.8;
    L.plotRight =
        std::max(L.plotLeft + 1, rect.right() - clear.right - pad - (rightAxis ? rightLabels + pad * 0.8 : 0.0));

    // Vertical: header, panels (caption, optional band, plot), time axis.
    L.header = QRectF(rect.left(), rect.top(), w, headerHeight);
    {
        // The name first, whole when it fits; the details fill what is left, dropping their
        // least needed parts first, and the run (the last) shortened only when alone.
        const QFontMetricsF detailsMetrics(MeteogramStyle::font(L.fontPixels - 1));
        const double textLeft = rect.left() + clear.headerLeft + pad;
        const double textRight = rect.right() - clear.headerRight - pad;
        const double room = std::max(0.0, textRight - textLeft);
        L.headerPlace = headerMetrics.elidedText(data.headerPlace, Qt::ElideRight, room);
        const double detailsRoom = room - headerMetrics.horizontalAdvance(L.headerPlace) - pad * 2;
        for (qsizetype from = 0; from < data.headerDetails.size() && L.headerDetails.isEmpty(); ++from) {
            const QString text = data.headerDetails.mid(from).join(QStringLiteral("  ·  "));
            if (detailsMetrics.horizontalAdvance(text) <= detailsRoom)
                L.headerDetails = text;
        }
        if (L.headerDetails.isEmpty() && !data.headerDetails.isEmpty()
            && detailsRoom >= detailsMetrics.horizontalAdvance(data.headerDetails.back()) / 2)
            L.headerDetails = detailsMetrics.elidedText(data.headerDetails.back(), Qt::ElideRight, detailsRoom);
        L.headerPlaceRect =
            QRectF(textLeft, L.header.top(), headerMetrics.horizontalAdvance(L.headerPlace), headerHeight);
        const double detailsWidth = detailsMetrics.horizontalAdvance(L.headerDetails);
        L.headerDetailsRect = QRectF(textRight - detailsWidth, L.header.top(), detailsWidth, headerHeight);
    }
    // The hours, the days and the clock's caption.
    const double axisHeight = std::ceil(labelMetrics.height() * 3.6 + 6);
    L.timeAxis = QRectF(rect.left(), rect.bottom() - axisHeight, w, axisHeight);
    const double captionHeight = std::ceil(captionMetrics.height() * 1.45);
    const double arrowBand = std::ceil(L.fontPixels * 1.7);
    const double gap = std::round(L.fontPixels * 0.6);
    double fixed = 0;
    double weights = 0;
    for (const PanelRecipe *recipe : chosen) {
        fixed += captionHeight + gap;
        if (recipe->panel == MeteogramPanel::Wind && data.has(Direction))
            fixed += arrowBand;
        weights += recipe->weight;
    }
    const double room = std::max(0.0, h - headerHeight - axisHeight - fixed);
    double y = L.header.bottom();
    for (const PanelRecipe *recipe : chosen) {
        MeteogramPanelLayout p;
        p.panel = recipe->panel;
        p.caption = panelCaption(*recipe, data);
        const bool bases = recipe->panel == MeteogramPanel::CloudBase && hasAny(recipe->left);
        p.captionRect = QRectF(L.plotLeft, y + gap, L.plotRight - L.plotLeft, captionHeight);
        y = p.captionRect.bottom();
        if (recipe->panel == MeteogramPanel::Wind && data.has(Direction)) {
            p.band = QRectF(L.plotLeft, y, L.plotRight - L.plotLeft, arrowBand);
            y = p.band.bottom();
        }
        const double plotHeight = std::max(8.0, std::floor(room * recipe->weight / weights));
        p.plot = QRectF(L.plotLeft, y, L.plotRight - L.plotLeft, plotHeight);
        y = p.plot.bottom();
        const Extent left = extentOf(data, recipe->left, inside);
        const Extent right = extentOf(data, recipe->right, inside);
        // The kind of precipitation counts as a value of its panel too (though it does not make
        // the panel appear).
        p.hasValues = left.any() || right.any() || extentOf(data, recipe->other, inside).any()
            || (recipe->panel == MeteogramPanel::Precipitation && extentOf(data, {PrecipType}, inside).any());
        // A right-hand scale for a series the forecast has, even when it has no value in the span.
        const bool hasRight = hasAny(recipe->right);

        const double lines = std::clamp(plotHeight / (labelMetrics.height() * 1.9), 2.0, 8.0);
        switch (recipe->panel) {
        case MeteogramPanel::Temperature:
            p.left = freeAxis(left, 6.0, lines);
            break;
        case MeteogramPanel::Precipitation:
            p.left = zeroAxis(left, 1.0, lines);
            if (hasRight)
                p.right = fixedAxis(0, 100, lines >= 4 ? 25 : 50);
            break;
        case MeteogramPanel::Pressure:
            p.left = freeAxis(left, 10.0 * MeteogramUnits::factor(data.units.pressure), lines);
            break;
        case MeteogramPanel::Wind:
            p.left = zeroAxis(left, 10.0 * MeteogramUnits::factor(data.units.wind), lines);
            break;
        case MeteogramPanel::Clouds:
            // Rows of layers on the left; the total on the right.
            if (hasRight)
                p.right = fixedAxis(0, 100, 50);
            break;
        case MeteogramPanel::CloudBase:
            // Without a cloud base the visibility's scale is the panel's only one.
            if (bases)
                p.left = zeroAxis(left, 2.0, lines);
            if (hasRight)
                p.right = zeroAxis(right, 10.0, lines);
            break;
        case MeteogramPanel::Humidity:
            p.left = fixedAxis(0, 100, lines >= 4 ? 25 : 50);
            break;
        }
        L.panels.append(p);
    }

    // Time ticks in the city's time: every 6 hours, or 12 / 24 when narrow.
    const double spanHours = double(end - start) / 3600.0;
    const double perHour = (L.plotRight - L.plotLeft) / std::max(1.0, spanHours);
    const double tickLabel = labelMetrics.horizontalAdvance(QStringLiteral("00"));
    // A day and a half or less (a stretched time axis) may get ticks every hour, two or three,
    // and wind arrows every hour or two; a longer span keeps to the coarser ones.
    const bool close = spanHours <= 36;
    L.tickHours = 24;
    for (const int hours : {1, 2, 3, 6, 12}) {
        if ((close || hours >= 6) && perHour * hours >= tickLabel * 2.2) {
            L.tickHours = hours;
            break;
        }
    }
    L.arrowHours = 12;
    for (const int hours : {1, 2, 3, 6}) {
        if ((close || hours >= 3) && perHour * hours >= L.fontPixels * 1.9) {
            L.arrowHours = hours;
            break;
        }
    }
    const QTimeZone &tz = data.place.timeZone;
    if (data.has(Direction)) {
        // An arrow on every step of the city's arrowHours; steps longer than that, or out of phase
        // with the clock (three-hour steps two hours off it), get one every so many steps,
        // starting from the step nearest after a whole multiple of that stride.
        const int every = std::max(1, int(std::ceil(L.arrowHours * 3600.0 / data.interval - 1e-9)));
        const qint64 stride = qint64(every) * data.interval;
        if (stride % 3600 == 0)
            L.arrowHours = int(stride / 3600);
        const int from = int(std::lower_bound(data.times.begin(), data.times.end(), start) - data.times.begin());
        for (int i = strideStart(data.times, from, every, stride, tz.offsetFromUtc(L.start));
             i < int(data.times.size()) && data.times[i] <= end; i += every)
            L.arrowSteps.append(i);
    }
    {
        const qint64 offset = tz.offsetFromUtc(L.start);
        const qint64 local = start + offset;
        qint64 t = local - ((local % 3600) + 3600) % 3600 - offset;
        for (; t <= end; t += 3600) {
            if (t < start)
                continue;
            const QDateTime localTime = QDateTime::fromSecsSinceEpoch(t, tz);
            const int hour = localTime.time().hour();
            if (localTime.time().minute() != 0 || hour % L.tickHours != 0)
                continue;
            MeteogramTick tick;
            tick.time = QDateTime::fromSecsSinceEpoch(t, QTimeZone::utc());
            tick.x = L.x(t);
            tick.label = QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
            tick.dayStart = hour == 0;
            L.ticks.append(tick);
        }
    }

    // Day labels, centred on the part of each local day inside the span, when they fit.
    {
        const QFontMetricsF dayMetrics(MeteogramStyle::font(L.fontPixels - 1, true));
        const QDate firstDay = QDateTime::fromSecsSinceEpoch(start, tz).date();
        const QDate lastDay = QDateTime::fromSecsSinceEpoch(end, tz).date();
        // "чт 17.12", or "17.12", or "17" as the days get narrower.
        const double full = dayMetrics.horizontalAdvance(meteogramDayText(firstDay));
        const double date = dayMetrics.horizontalAdvance(QStringLiteral("17.12"));
        const QString format = perHour * 24 >= full * 1.3 ? QString()
            : perHour * 24 >= date * 1.3                  ? QStringLiteral("dd.MM")
                                                          : QStringLiteral("d");
        for (QDate day = firstDay; day <= lastDay; day = day.addDays(1)) {
            const qint64 dayStart = std::max(start, QDateTime(day, QTime(0, 0), tz).toSecsSinceEpoch());
            const qint64 dayEnd = std::min(end, QDateTime(day.addDays(1), QTime(0, 0), tz).toSecsSinceEpoch());
            MeteogramDayLabel label;
            label.date = day;
            label.text = format.isEmpty() ? meteogramDayText(day) : day.toString(format);
            const double room = L.x(dayEnd) - L.x(dayStart);
            if (room < dayMetrics.horizontalAdvance(label.text) + pad)
                continue;
            label.x = (L.x(dayStart) + L.x(dayEnd)) / 2;
            L.days.append(label);
        }
    }

    // Each local day's highest and lowest air temperature among its steps in the span, written
    // above and below the curve. One on the first or last of those steps is left out when the
    // curve goes on beyond it to a more extreme value (into the next day, or beyond the span):
    // there it is no turn of the curve, and the turn gets its own label. So is one that would
    // cover a label placed before it.
    const MeteogramPanelLayout *temperature = L.panel(MeteogramPanel::Temperature);
    if (temperature && data.has(Air)) {
        const std::vector<double> &v = data.values[Air];
        const QFontMetricsF fm(MeteogramStyle::font(L.fontPixels - 1, true));
        const double gap = std::round(L.fontPixels * 0.35);
        const QRectF &plot = temperature->plot;
        QVarLengthArray<QRectF, 32> taken;
        const QDate firstDay = QDateTime::fromSecsSinceEpoch(start, tz).date();
        const QDate lastDay = QDateTime::fromSecsSinceEpoch(end, tz).date();
        qint64 dayStart = QDateTime(firstDay, QTime(0, 0), tz).toSecsSinceEpoch();
        for (QDate day = firstDay; day <= lastDay; day = day.addDays(1)) {
            const qint64 nextDay = QDateTime(day.addDays(1), QTime(0, 0), tz).toSecsSinceEpoch();
            // The day's steps inside the span, the span's last step included: [from, to).
            const qint64 from = std::max(start, dayStart);
            const qint64 to = std::min(end + 1, nextDay);
            dayStart = nextDay;
            const int n = int(data.times.size());
            const int a = int(std::lower_bound(data.times.begin(), data.times.end(), from) - data.times.begin());
            int b = a - 1; // the day's last step in the span
            int hi = -1;
            int lo = -1;
            for (int i = a; i < n && data.times[i] < to; ++i) {
                b = i;
                if (!std::isfinite(v[i]))
                    continue;
                // The first of equal values counts.
                if (hi < 0 || v[i] > v[hi])
                    hi = i;
                if (lo < 0 || v[i] < v[lo])
                    lo = i;
            }
            if (hi < 0 || v[hi] == v[lo])
                continue;
            const auto goesOn = [&](int i, bool high) {
                const auto beyond = [&](int j) {
                    return j >= 0 && j < n && std::isfinite(v[j]) && (high ? v[j] > v[i] : v[j] < v[i]);
                };
                return (i == a && beyond(a - 1)) || (i == b && beyond(b + 1));
            };
            for (const bool high : {true, false}) {
                if (goesOn(high ? hi : lo, high))
                    continue;
                MeteogramExtreme e;
                e.step = high ? hi : lo;
                e.value = v[e.step];
                e.high = high;
                e.day = day;
                e.text = (e.value >= 0.5 ? QStringLiteral("+") : QString()) + numberText(std::round(e.value), 0)
                    + QStringLiteral("°");
                const double width = fm.horizontalAdvance(e.text);
                const double y = temperature->left.y(e.value, plot);
                const double top =
                    std::clamp(high ? y - gap - fm.height() : y + gap, plot.top() + 1, plot.bottom() - fm.height() - 1);
                const double left =
                    std::clamp(L.x(data.times[e.step]) - width / 2, plot.left() + 2, plot.right() - width - 2);
                e.box = QRectF(left, top, width, fm.height());
                const QRectF clear = e.box.adjusted(-4, 0, 4, 0);
                if (std::any_of(taken.cbegin(), taken.cend(), [&](const QRectF &r) { return r.intersects(clear); }))
                    continue;
                taken.append(e.box);
                L.extremes.append(e);
            }
        }
    }

    for (const TimeSpan &night : data.nights) {
        if (night.to <= start || night.from >= end)
            continue;
        L.nights.append({std::max(night.from, start), std::min(night.to, end)});
    }
    placeAxisTexts(L, leftLabels, rightLabels, rect.left() + clear.left, rect.right() - clear.right,
                   data.place.isPoint ? QString() : data.place.name, tz);
    if (m_keepsPast)
        placePastVeil(L, now);
    return L;
}
