// The key of the chart: its entries grouped by panel, laid out at the largest text size that
// fits (wrapping labels, and in columns), and painted with the chart's own samples.
#include "chart/key.h"
#include "chart/chartdata.h"
#include "chart/meteogramchart.h"
#include "chart/primitives.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

using namespace Chart;

namespace {

// One entry of the key before layout: a group's heading (mark is null) or a mark.
struct KeyLine
{
    const MeteogramStyle::Mark *mark = nullptr;
    QString text;
};

// What of a forecast the key follows: the series it has (a bit per Sx) and the length of its
// steps. A key of no forecast names every mark, hourly.
struct KeyContent
{
    bool everything = true;
    int interval = 3600;
    quint64 series = 0;
    MeteogramUnits units;

    explicit KeyContent(const MeteogramChart::Data *d)
    {
        if (!d)
            return;
        everything = false;
        interval = d->interval;
        units = d->units;
        for (int s = 0; s < SeriesCount; ++s) {
            if (d->has(Sx(s)))
                series |= quint64(1) << s;
        }
    }
    bool has(Sx s) const { return everything || (series >> s & 1); }
    bool hasAny(std::initializer_list<Sx> list) const
    {
        return std::any_of(list.begin(), list.end(), [&](Sx s) { return has(s); });
    }
    bool operator==(const KeyContent &other) const = default;
};
static_assert(SeriesCount <= 64);

// Whether the chart draws a mark when its panel is there: the key names nothing the forecast
// cannot show (the global model has no precipitation type, so its bars are all "not given").
bool drawsMark(const KeyContent &c, MeteogramMark mark)
{
    using M = MeteogramMark;
    switch (mark) {
    case M::AirTemperature:
        return c.has(Air);
    case M::TemperatureRange:
        return c.has(AirMin) && c.has(AirMax);
    case M::FeelsLike:
        return c.has(FeelsLike);
    case M::DewPoint:
        return c.has(Dew);
    case M::Rain:
    case M::Snow:
    case M::Sleet:
        return c.has(Precip) && c.has(PrecipType);
    case M::PrecipitationOther:
        return c.has(Precip);
    case M::PrecipitationMax:
        return c.has(PrecipMax);
    case M::PrecipitationProbability:
        return c.has(Prob);
    case M::Storm:
        return c.has(Storm) || c.has(Flash);
    case M::Pressure:
        return c.has(Pressure);
    case M::WindSpeed:
        return c.has(Wind);
    case M::WindGust:
        return c.has(Gust);
    case M::WindDirection:
        return c.has(Direction);
    case M::CloudHigh:
        return c.has(CloudHigh);
    case M::CloudMedium:
        return c.has(CloudMed);
    case M::CloudLow:
        return c.has(CloudLow);
    case M::Fog:
        return c.has(Fog);
    case M::CloudTotal:
        return c.has(CloudTotal);
    case M::CloudBase01:
        return c.has(Base01);
    case M::CloudBase25:
        return c.has(Base25);
    case M::CloudBase45:
        return c.has(Base45);
    case M::CloudBase65:
        return c.has(Base65);
    case M::CloudBase79:
        return c.has(Base79);
    case M::Visibility:
        return c.has(Visibility);
    case M::Humidity:
        return c.has(Humidity);
    case M::ZeroLine: // whenever the temperature panel is, as its range may cross zero at any zoom
    case M::Night:
    case M::Now:
        return true;
    }
    return true;
}

// A panel's heading in the key: the caption the chart gives the panel for this forecast, its
// amounts per step and naming only what it draws.
QString keyHeading(const KeyContent &c, const PanelRecipe &recipe)
{
    switch (recipe.panel) {
    case MeteogramPanel::Precipitation:
        return QStringLiteral("Осадки, %1").arg(meteogramAmountUnit(c.interval));
    case MeteogramPanel::CloudBase:
        if (!c.hasAny(recipe.left))
            return QStringLiteral("Видимость, км");
        if (!c.hasAny(recipe.right))
            return QStringLiteral("Нижняя граница облаков, км");
        break;
    default:
        break;
    }
    return MeteogramStyle::caption(recipe.panel, c.units);
}

// A mark's label for steps of the forecast's length: what is "за час" for hourly steps is
// "за 3 ч" for three-hour ones.
QString keyLabel(const KeyContent &c, const MeteogramStyle::Mark &m)
{
    static const QString hourly = QStringLiteral("за час");
    if (c.interval == 3600 || !m.label.endsWith(hourly))
        return m.label;
    return m.label.chopped(hourly.size()) + QStringLiteral("за ") + meteogramStepText(c.interval);
}

QList<QList<KeyLine>> keyGroups(const KeyContent &content)
{
    const MeteogramStyle &style = MeteogramStyle::standard();
    QList<QList<KeyLine>> groups;
    const auto add = [&](std::optional<MeteogramPanel> panel, const QString &heading) {
        QList<KeyLine> group;
        group.append({nullptr, heading});
        for (const MeteogramStyle::Mark &m : style.marks) {
            if (m.panel == panel && drawsMark(content, m.mark))
                group.append({&m, keyLabel(content, m)});
        }
        groups.append(group);
    };
    // The panels the chart draws: those with any of their series (as the chart's layout decides).
    for (const PanelRecipe &recipe : panelRecipes()) {
        if (content.hasAny(recipe.left) || content.hasAny(recipe.right) || content.hasAny(recipe.other))
            add(recipe.panel, keyHeading(content, recipe));
    }
    add(std::nullopt, MeteogramStyle::timeCaption());
    return groups;
}

// The sample of a mark in a box.
void drawSample(QPainter *p, const MeteogramStyle::Mark &m, const QRectF &box)
{
    const double midY = box.center().y();
    const PixelGrid grid(p);
    switch (m.shape) {
    case MeteogramStyle::Shape::Line: {
        // On the pixel grid, so that the sample is as crisp as the line in the chart.
        const int n = grid.devicePixels(m.width);
        const double y = grid.lineY(midY, n);
        if (m.fill.isValid())
            p->fillRect(grid.rect(QRectF(box.left(), y, box.width(), box.bottom() - y)), m.fill);
        QPen pen = markPen(m);
        pen.setWidthF(grid.width(n));
        pen.setCapStyle(Qt::FlatCap);
        p->setPen(pen);
        p->drawLine(QPointF(grid.edgeX(box.left()), y), QPointF(grid.edgeX(box.right()), y));
        break;
    }
    case MeteogramStyle::Shape::Area:
        p->fillRect(grid.rect(QRectF(box.left(), box.top() + box.height() * 0.2, box.width(), box.height() * 0.6)),
                    m.fill);
        break;
    case MeteogramStyle::Shape::Bar: {
        const double w = box.width() / 4;
        const std::array<double, 3> heights = {0.55, 0.9, 0.4};
        for (int k = 0; k < 3; ++k) {
            const double h = box.height() * heights[k];
            p->fillRect(grid.rect(QRectF(box.left() + w * (k * 1.3 + 0.1), box.bottom() - h, w, h)), m.color);
        }
        break;
    }
    case MeteogramStyle::Shape::BarOutline: {
        const QRectF r = grid.rect(QRectF(box.left() + box.width() * 0.2, box.top() + box.height() * 0.1,
                                          box.width() * 0.6, box.height() * 0.9));
        p->fillRect(r, m.fill);
        p->setPen(QPen(m.color, grid.width(grid.devicePixels(m.width))));
        p->drawRect(r.adjusted(grid.width(1) / 2, grid.width(1) / 2, -grid.width(1) / 2, 0));
        break;
    }
    case MeteogramStyle::Shape::Arrow:
        drawArrow(p, QPointF(box.center().x() - box.width() * 0.2, midY), box.height() * 0.9, 45, markPen(m), m.color);
        drawArrow(p, QPointF(box.center().x() + box.width() * 0.2, midY), box.height() * 0.9, 90, markPen(m), m.color);
        break;
    case MeteogramStyle::Shape::Bolt: {
        const double s = box.height();
        p->setPen(QPen(m.fill, m.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->setBrush(m.color);
        p->drawPolygon(boltPolygon(QPointF(box.center().x() - s / 2, box.top()), s));
        p->setBrush(Qt::NoBrush);
        break;
    }
    case MeteogramStyle::Shape::Layer: {
        QPolygonF poly;
        const int n = 8;
        for (int k = 0; k <= n; ++k) {
            const double t = double(k) / n;
            poly << QPointF(box.left() + t * box.width(), midY - box.height() * (0.18 + 0.26 * std::sin(t * 3.2)));
        }
        for (int k = n; k >= 0; --k) {
            const double t = double(k) / n;
            poly << QPointF(box.left() + t * box.width(), midY + box.height() * (0.18 + 0.26 * std::sin(t * 3.2)));
        }
        p->setPen(Qt::NoPen);
        p->setBrush(m.color);
        p->drawPolygon(poly);
        p->setBrush(Qt::NoBrush);
        break;
    }
    case MeteogramStyle::Shape::Dash: {
        const double thick = std::max(2.0, std::round(box.height() * 0.25));
        const double w = box.width() * 0.4;
        p->fillRect(grid.rect(QRectF(box.left() + box.width() * 0.05, midY - thick / 2, w, thick)), m.color);
        p->fillRect(grid.rect(QRectF(box.right() - w - box.width() * 0.05, midY - thick / 2, w, thick)), m.color);
        break;
    }
    }
}

// How far apart the key's lines are: the usual spacing, closer for a rectangle short of room,
// and dense only where nothing else fits at a readable size.
enum class KeySpacing { Usual, Close, Dense };

// The key's fonts at one text size, and the widths of the texts measured in them: measured
// once however many layouts try that size.
struct KeyFonts
{
    qreal pixels;
    QFont plain;
    QFont bold;
    QFontMetricsF plainMetrics;
    QFontMetricsF boldMetrics;
    mutable std::array<QHash<QString, double>, 2> widths;

    explicit KeyFonts(qreal px)
        : pixels(px)
        , plain(MeteogramStyle::font(px))
        , bold(MeteogramStyle::font(px, true))
        , plainMetrics(plain)
        , boldMetrics(bold)
    {
    }
    const QFontMetricsF &metrics(bool isBold) const { return isBold ? boldMetrics : plainMetrics; }
    // The room a line of text takes: its advance or its ink, whichever reaches further right, and
    // a pixel for the rounding of glyph positions at other pixel ratios and zooms.
    double width(const QString &text, bool isBold) const
    {
        QHash<QString, double> &known = widths[isBold ? 1 : 0];
        const auto found = known.constFind(text);
        if (found != known.cend())
            return found.value();
        const QFontMetricsF &fm = metrics(isBold);
        const double w = std::max(fm.horizontalAdvance(text), fm.boundingRect(text).right()) + 1;
        known.insert(text, w);
        return w;
    }
};

// The sizes of the key's parts at one text size and spacing.
struct KeyMetrics
{
    const KeyFonts &fonts;
    qreal pixels;
    double lineHeight; // of a line of text
    double pitch; // from one entry to the next
    double wrapPitch; // from one line of an entry to its next
    double groupGap; // between a group and the next
    double sample; // the width of a sample
    double gap; // between a sample and its label; also the key's margin
    double indent; // of the samples under their heading
    double columnGap;

    KeyMetrics(const KeyFonts &f, KeySpacing spacing)
        : fonts(f)
        , pixels(f.pixels)
    {
        const qreal px = f.pixels;
        lineHeight = std::max(f.plainMetrics.height(), f.boldMetrics.height());
        switch (spacing) {
        case KeySpacing::Usual:
            pitch = std::ceil(lineHeight * 1.3);
            wrapPitch = std::ceil(lineHeight * 1.02);
            groupGap = std::round(pitch * 0.4);
            break;
        case KeySpacing::Close:
            pitch = lineHeight * 1.18;
            wrapPitch = lineHeight;
            groupGap = pitch * 0.35;
            break;
        case KeySpacing::Dense:
            pitch = lineHeight * 1.1;
            wrapPitch = lineHeight;
            groupGap = pitch * 0.3;
            break;
        }
        sample = std::round(px * 2.4);
        gap = std::round(px * 0.6);
        indent = std::round(gap * 0.5);
        columnGap = gap * 2;
    }
    const QFontMetricsF &metrics(bool isBold) const { return fonts.metrics(isBold); }
    double width(const QString &text, bool isBold) const { return fonts.width(text, isBold); }
    double textWidth(bool isHeading, double columnWidth) const
    {
        return isHeading ? columnWidth : columnWidth - indent - sample - gap;
    }
};

// The words of a label as wrapping may break them: a unit or a sign stays with what it follows
// ("1 %", "0 °C"), and a short preposition or conjunction with the word after it ("и видимость",
// "за час"), as Russian typesetting wants.
QStringList keyWords(const QString &text)
{
    QStringList words;
    bool glueNext = false;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool glueBack = word.startsWith(QLatin1Char('%')) || word.startsWith(QChar(0x00B0));
        if ((glueBack || glueNext) && !words.isEmpty())
            words.back() += QLatin1Char(' ') + word;
        else
            words.append(word);
        glueNext = word.size() <= 2 && std::all_of(word.cbegin(), word.cend(), [](QChar c) { return c.isLetter(); });
    }
    return words;
}

// The label broken at spaces into lines no wider than `width`, at most maxLines of them; empty
// when a word alone is wider or more lines are needed (unless forced: then a word too wide for
// a line has a line of its own). Two lines are made as even as the words allow.
QStringList wrapKeyText(const QString &text, bool isBold, const KeyMetrics &k, double width, int maxLines,
                        bool force = false)
{
    if (k.width(text, isBold) <= width)
        return {text};
    const QStringList words = keyWords(text);
    if (maxLines >= 2 && words.size() >= 2) {
        // The break that makes the longer of two lines the shortest.
        QStringList best;
        double bestWidth = std::numeric_limits<double>::infinity();
        for (int at = 1; at < words.size(); ++at) {
            const QString first = words.mid(0, at).join(QLatin1Char(' '));
            const QString second = words.mid(at).join(QLatin1Char(' '));
            const double widest = std::max(k.width(first, isBold), k.width(second, isBold));
            if (widest <= width && widest < bestWidth) {
                bestWidth = widest;
                best = {first, second};
            }
        }
        if (!best.isEmpty())
            return best;
    }
    QStringList lines;
    QString line;
    for (const QString &word : words) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (k.width(longer, isBold) <= width) {
            line = longer;
            continue;
        }
        if (!force && (line.isEmpty() || k.width(word, isBold) > width || lines.size() + 1 >= maxLines))
            return {};
        if (!line.isEmpty())
            lines.append(line);
        line = word;
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

// The key's groups wrapped for one column width: each entry's lines and height.
struct KeyWrapped
{
    struct Entry
    {
        const KeyLine *line;
        QStringList lines;
        double height;
    };
    QList<QList<Entry>> groups;
    QList<double> heights; // of each group, without the gap after it
};

std::optional<KeyWrapped> wrapKey(const QList<QList<KeyLine>> &groups, const KeyMetrics &k, double columnWidth,
                                  int maxLines, bool force)
{
    KeyWrapped out;
    for (const QList<KeyLine> &group : groups) {
        QList<KeyWrapped::Entry> entries;
        double height = 0;
        for (const KeyLine &line : group) {
            const bool heading = !line.mark;
            QStringList lines = wrapKeyText(line.text, heading, k, k.textWidth(heading, columnWidth), maxLines, force);
            if (lines.isEmpty())
                return std::nullopt;
            const double h = k.pitch + (lines.size() - 1) * k.wrapPitch;
            entries.append({&line, lines, h});
            height += h;
        }
        out.groups.append(entries);
        out.heights.append(height);
    }
    return out;
}

// The column of each group when columns are at most `height` high (groups stay whole and keep
// their order), or nothing when more than `columns` columns are needed.
std::optional<QList<int>> packKey(const KeyWrapped &wrapped, const KeyMetrics &k, double height, int columns)
{
    QList<int> placed;
    int column = 0;
    double y = 0;
    for (double h : wrapped.heights) {
        if (h > height + 1e-6)
            return std::nullopt;
        if (y > 0 && y + k.groupGap + h > height + 1e-6) {
            ++column;
            y = 0;
        }
        if (column >= columns)
            return std::nullopt;
        y += (y > 0 ? k.groupGap : 0) + h;
        placed.append(column);
    }
    return placed;
}

// The key laid out at one text size in a number of columns, or nothing when it does not fit.
// `force` lays it out anyway (a word wider than its column, groups past the bottom), for a
// rectangle too small for anything else.
std::optional<MeteogramKeyLayout> layOutKey(const QList<QList<KeyLine>> &groups, const QRectF &rect,
                                            const KeyFonts &fonts, int columns, KeySpacing spacing, int maxLines,
                                            bool force = false)
{
    const KeyMetrics k(fonts, spacing);
    const qreal pixels = fonts.pixels;
    const QRectF room = rect.adjusted(k.gap, k.gap, -k.gap, -k.gap);
    const double columnWidth = (room.width() - (columns - 1) * k.columnGap) / columns;
    if (!force && (room.height() <= 0 || columnWidth < k.indent + k.sample + k.gap + pixels * 3))
        return std::nullopt;
    if (!force) {
        // Too low even with every label on one line: no need to measure anything.
        double least = std::max(0, int(groups.size()) - columns) * k.groupGap;
        double tallest = 0;
        for (const QList<KeyLine> &group : groups) {
            least += group.size() * k.pitch;
            tallest = std::max(tallest, group.size() * k.pitch);
        }
        if (tallest > room.height() + 1e-6 || least > columns * room.height() + 1e-6)
            return std::nullopt;
    }
    std::optional<KeyWrapped> wrapped = wrapKey(groups, k, columnWidth, maxLines, force);
    if (!wrapped)
        return std::nullopt;
    std::optional<QList<int>> placed = packKey(*wrapped, k, room.height(), columns);
    if (!placed && !force)
        return std::nullopt;
    if (placed && columns > 1) {
        // The lowest columns that still hold everything: the columns come out even.
        double lo = *std::max_element(wrapped->heights.cbegin(), wrapped->heights.cend());
        double hi = room.height();
        for (int step = 0; step < 16 && hi - lo > 0.5; ++step) {
            const double mid = (lo + hi) / 2;
            if (packKey(*wrapped, k, mid, columns))
                hi = mid;
            else
                lo = mid;
        }
        placed = packKey(*wrapped, k, hi, columns);
    }
    if (!placed) {
        // Forced: one group after another down a single column.
        placed = QList<int>(wrapped->groups.size(), 0);
    }

    MeteogramKeyLayout L;
    L.rect = rect;
    L.fontPixels = pixels;
    L.columns = columns;
    for (int c = 0; c < columns; ++c)
        L.columnRects.append(
            QRectF(room.left() + c * (columnWidth + k.columnGap), room.top(), columnWidth, room.height()));
    int column = -1;
    double y = room.top();
    for (int g = 0; g < wrapped->groups.size(); ++g) {
        if (placed->at(g) != column) {
            column = placed->at(g);
            y = room.top();
        } else {
            y += k.groupGap;
        }
        const double x = L.columnRects.at(column).left();
        for (const KeyWrapped::Entry &e : wrapped->groups.at(g)) {
            MeteogramKeyEntry entry;
            entry.mark = e.line->mark;
            entry.text = e.line->text;
            entry.bold = !e.line->mark;
            entry.lines = e.lines;
            const QFontMetricsF &fm = k.metrics(entry.bold);
            // The first line sits in the middle of the entry's pitch, the sample beside it.
            const double mid = y + k.pitch / 2;
            double textX = x;
            if (entry.mark) {
                entry.sample = QRectF(x + k.indent, mid - k.pitch * 0.36, k.sample, k.pitch * 0.72);
                textX = entry.sample.right() + k.gap;
            }
            double top = mid - fm.height() / 2;
            for (const QString &line : e.lines) {
                entry.lineRects.append(QRectF(textX, top, fm.horizontalAdvance(line), fm.height()));
                entry.baselines.append(top + fm.ascent());
                top += k.wrapPitch;
            }
            L.entries.append(entry);
            y += e.height;
        }
    }
    // Honest about the result: every sample and every line's ink inside the rectangle.
    for (const MeteogramKeyEntry &entry : std::as_const(L.entries)) {
        if (entry.mark && !rect.contains(entry.sample))
            L.complete = false;
        const QFontMetricsF &fm = k.metrics(entry.bold);
        for (int i = 0; i < entry.lines.size(); ++i) {
            const QRectF ink = fm.boundingRect(entry.lines.at(i))
                                   .translated(entry.lineRects.at(i).left(), entry.baselines.at(i))
                                   .united(entry.lineRects.at(i));
            if (!rect.contains(ink))
                L.complete = false;
        }
    }
    return L;
}

MeteogramKeyLayout computeKeyLayout(const QRectF &rect, const KeyContent &content)
{
    const QList<QList<KeyLine>> groups = keyGroups(content);
    constexpr int maxColumns = 6;
    // The largest size from `from` to `to` at which the key fits; at one size the fewest
    // columns, and the wider of the spacings given before the closer.
    std::map<int, KeyFonts> fonts;
    const auto fontsOf = [&](qreal px) -> const KeyFonts & { return fonts.try_emplace(int(px), px).first->second; };
    const auto search = [&](qreal from, qreal to, int maxLines,
                            std::initializer_list<KeySpacing> spacings) -> std::optional<MeteogramKeyLayout> {
        for (qreal px = from; px >= to; px -= 1) {
            for (int columns = 1; columns <= maxColumns; ++columns) {
                for (const KeySpacing spacing : spacings) {
                    if (auto L = layOutKey(groups, rect, fontsOf(px), columns, spacing, maxLines))
                        return L;
                }
            }
        }
        return std::nullopt;
    };
    using K = MeteogramKeyLayout;
    using S = KeySpacing;
    // Every label on one line at the default size or larger, when there is room for that (the
    // items' implicit size is such a room).
    if (auto L = search(K::largestPixels, 13, 1, {S::Usual}))
        return *L;
    // Readable sizes, a label on at most two lines.
    if (auto L = search(K::largestPixels, K::readablePixels, 2, {S::Usual, S::Close}))
        return *L;
    // Dense lines before unreadable text.
    if (auto L = search(K::largestPixels, K::readablePixels, 2, {S::Dense}))
        return *L;
    // A rectangle too small for readable text still gets the whole key, on up to three lines a
    // label: a zoom makes it readable, as the items draw it anew at every zoom.
    if (auto L = search(K::readablePixels - 1, K::smallestPixels, 3, {S::Close, S::Dense}))
        return *L;
    return *layOutKey(groups, rect, fontsOf(K::smallestPixels), 1, S::Dense, 3, true);
}

} // namespace

MeteogramKeyLayout MeteogramChart::keyLayout(const QRectF &rect) const
{
    // The items paint the key at every frame of a zoom or a pan with the same rectangle: the
    // last layout of each thread is kept (a Qt Quick item paints on the render thread).
    struct Cached
    {
        QRectF rect;
        QFont font;
        KeyContent content;
        MeteogramKeyLayout layout;
    };
    thread_local std::optional<Cached> cached;
    const QFont appFont = QGuiApplication::font();
    const KeyContent content(d.get());
    if (!cached || cached->rect != rect || cached->font != appFont || !(cached->content == content))
        cached = Cached{rect, appFont, content, computeKeyLayout(rect, content)};
    return cached->layout;
}

QSizeF MeteogramChart::keyImplicitSize() const
{
    const QList<QList<KeyLine>> groups = keyGroups(KeyContent(d.get()));
    const KeyFonts fonts(13);
    const KeyMetrics k(fonts, KeySpacing::Usual);
    double width = 0;
    double height = k.gap * 2;
    for (const QList<KeyLine> &group : groups) {
        for (const KeyLine &line : group) {
            const bool heading = !line.mark;
            width = std::max(width, k.width(line.text, heading) + (heading ? 0 : k.indent + k.sample + k.gap));
            height += k.pitch;
        }
    }
    height += (groups.size() - 1) * k.groupGap;
    return QSizeF(std::ceil(width + k.gap * 2), std::ceil(height));
}

QByteArray MeteogramChart::keyContentKey() const
{
    const KeyContent content(d.get());
    if (content.everything)
        return QByteArrayLiteral("every mark");
    return QByteArray::number(content.interval) + ' ' + QByteArray::number(content.series, 16) + ' '
        + MeteogramUnits::name(content.units.pressure).toUtf8() + ' '
        + MeteogramUnits::name(content.units.wind).toUtf8();
}

void MeteogramChart::paintKey(QPainter *painter, const QRectF &rect) const
{
    if (!painter || rect.isEmpty())
        return;
    const MeteogramStyle &style = MeteogramStyle::standard();
    const MeteogramKeyLayout L = keyLayout(rect);
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    painter->fillRect(rect, style.background);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    const QFont plain = L.font(false);
    const QFont bold = L.font(true);
    for (const MeteogramKeyEntry &entry : L.entries) {
        if (entry.mark)
            drawSample(painter, *entry.mark, entry.sample);
        painter->setFont(entry.bold ? bold : plain);
        painter->setPen(style.text);
        for (int i = 0; i < entry.lines.size(); ++i)
            painter->drawText(QPointF(entry.lineRects.at(i).left(), entry.baselines.at(i)), entry.lines.at(i));
    }
    painter->restore();
}
