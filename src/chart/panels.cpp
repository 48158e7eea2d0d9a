// The painting of a chart: the header, each panel (background and nights, bands, grid, its
// series, frame, scales and caption), the time axis and the "now" line.
#include "chart/chartdata.h"
#include "chart/meteogramchart.h"
#include "chart/primitives.h"
#include "chart/text.h"

#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTimeZone>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

using namespace Chart;

namespace {

// The halo of a short text at the origin's baseline: the area a round pen `width` wide covers
// when it strokes the glyphs' outlines, as one plain outline. Stroking glyph outlines runs the
// font's hinting and the stroker every time (about eight times the cost of filling the result),
// and a ten-day chart writes some twenty labels from a small set of texts ("+5°"), so the
// halos are kept. They are flattened at the device's scale, so curves stay smooth at any pixel
// ratio. The chart paints on several threads, hence the lock.
QPainterPath textHalo(const QString &text, const QFont &font, double width, double scale)
{
    // The cache and its lock are function statics, so every chart on every thread shares them; the
    // lock covers lookup, building and insertion alike.
    static QMutex lock;
    static QHash<QString, QPainterPath> halos;
    // Font key, pen width, device scale and text are joined with newlines so the fields stay
    // apart; a change in any of them gives a separate entry, so a halo built at one pixel ratio is
    // never reused at another.
    const QString key = font.key() + QLatin1Char('\n') + QString::number(width) + QLatin1Char('\n')
        + QString::number(scale) + QLatin1Char('\n') + text;
    // The lock is held while the halo is stroked, so a second thread asking for the same missing
    // text waits and then finds it in the cache instead of building it twice.
    const QMutexLocker locker(&lock);
    if (const auto found = halos.constFind(key); found != halos.cend())
        return found.value();
    // Once 512 halos have gathered the whole cache is dropped rather than trimmed one by one; the
    // callers after that rebuild only the texts they need, which bounds the memory.
    if (halos.size() >= 512)
        halos.clear();
    QPainterPath glyphs;
    glyphs.addText(QPointF(0, 0), font, text);
    // The pen width is multiplied by the scale because the glyphs are stroked at device size:
    // width 3 at scale 2 strokes a doubled outline with a 6-unit pen, which maps back to 3 logical
    // pixels.
    QPainterPathStroker stroker(QPen(Qt::black, width * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QTransform toDevice = QTransform::fromScale(scale, scale);
    // The glyphs are scaled to the device, stroked, merged by simplified() into one outline
    // without overlaps and mapped back by the inverse scale; the result stays in logical units
    // about the origin's baseline, and callers translate it to the text's place.
    const QPainterPath halo = toDevice.inverted().map(stroker.createStroke(toDevice.map(glyphs)).simplified());
    halos.insert(key, halo);
    return halo;
}

// Everything one paint() call needs, built after the layout and dropped when paint() returns; it
// keeps references to the data, the layout and the style, so it must not outlive them.
struct Painter
{
    QPainter *p;
    const MeteogramChart::Data &d;
    const MeteogramLayout &L;
    const MeteogramStyle &style;
    PixelGrid grid;
    // The range of step indices inside the layout's start and end seconds; every loop over steps
    // below runs from win.first to win.last inclusive.
    Window win;
    // One pixel smaller than the captions' size; the scale labels, hour labels and clock caption
    // use it.
    QFont labelFont;
    QFontMetricsF labelMetrics;

    Painter(QPainter *painter, const MeteogramChart::Data &data, const MeteogramLayout &layout)
        : p(painter)
        , d(data)
        , L(layout)
        , style(MeteogramStyle::standard())
        , grid(painter)
        , win(windowOf(data.times, layout.startSecs, layout.endSecs))
        , labelFont(MeteogramStyle::font(layout.fontPixels - 1))
        , labelMetrics(labelFont)
    {
        // The day and night parts are cut here, before any drawing, because backgroundAt() and
        // overBackground() read them while the panels are painted.
        cutDayAndNight();
    }

    struct Part
    {
        double from;
        double to;
        bool night;
    };
    // Eight parts stay inline without a heap allocation; a longer run of nights spills over.
    QVarLengthArray<Part, 8> parts; // the plots' width cut into day and night, on device pixels

    void cutDayAndNight()
    {
        // Walks the nights in order from the plots' left edge; `at` is where the parts cut so far
        // end.
        double at = grid.edgeX(L.plotLeft);
        const double end = grid.edgeX(L.plotRight);
        for (const TimeSpan &n : L.nights) {
            const double from = grid.edgeX(L.x(n.from));
            const double to = grid.edgeX(L.x(n.to));
            // A gap before a night becomes a day part: with at = 100 and a night from 300 to 500,
            // the parts are day [100, 300] and night [300, 500], and `at` moves to 500.
            if (from > at)
                parts.append({at, from, false});
            if (to > from)
                parts.append({from, to, true});
            // The maximum keeps `at` from moving back when a night ends before what is already
            // covered.
            at = std::max(at, to);
        }
        // Whatever remains after the last night, up to the plots' right edge, is day.
        if (end > at)
            parts.append({at, end, false});
    }

    const MeteogramStyle::Mark &mark(MeteogramMark m) const { return style.of(m); }
    // The plots' background at x: the night's shade or the day's.
    QColor backgroundAt(double atX) const
    {
        // Parts are half-open, [from, to), so an x on a boundary takes the later part; an x in no
        // part gets the day's colour.
        for (const Part &part : parts) {
            if (atX >= part.from && atX < part.to)
                return part.night ? mark(MeteogramMark::Night).fill : style.plotBackground;
        }
        return style.plotBackground;
    }
    double x(int i) const { return L.x(d.times[i]); }
    // The pixels of one forecast interval, from the linear mapping of x(): a 3-hour interval over
    // a 48-hour window 960 pixels wide gives 10800 / 172800 × 960 = 60.
    double stepWidth() const { return L.x(L.startSecs + d.interval) - L.x(L.startSecs); }

    // A horizontal or vertical line n device pixels wide (a logical pixel when n is 0).
    void hline(double x1, double x2, double y, const QColor &c, int n = 0)
    {
        // With n = 0 the grid turns one logical pixel into a whole number of device pixels; the
        // line's position comes from lineY/lineX for that width, and its ends are snapped with
        // edgeX/edgeY.
        n = n > 0 ? n : grid.devicePixels(1.0);
        const double yy = grid.lineY(y, n);
        p->setPen(QPen(c, grid.width(n), Qt::SolidLine, Qt::FlatCap));
        p->drawLine(QPointF(grid.edgeX(x1), yy), QPointF(grid.edgeX(x2), yy));
    }
    void vline(double x, double y1, double y2, const QColor &c, int n = 0)
    {
        n = n > 0 ? n : grid.devicePixels(1.0);
        const double xx = grid.lineX(x, n);
        p->setPen(QPen(c, grid.width(n), Qt::SolidLine, Qt::FlatCap));
        p->drawLine(QPointF(xx, grid.edgeY(y1)), QPointF(xx, grid.edgeY(y2)));
    }

    // Draws with whatever font the painter holds; every caller sets the font first.
    void text(const QPointF &baseline, const QString &s, const QColor &c)
    {
        p->setPen(c);
        p->drawText(baseline, s);
    }
    // Text whose vertical middle is at y, its left or right edge (or centre) at x.
    void textAt(double x, double y, const QString &s, Qt::Alignment align, const QColor &c, const QFontMetricsF &fm)
    {
        const double width = fm.horizontalAdvance(s);
        double left = x;
        if (align & Qt::AlignRight)
            left = x - width;
        else if (align & Qt::AlignHCenter)
            left = x - width / 2;
        // The baseline sits half of (ascent − descent) below y, which centres the glyph box on y:
        // with ascent 10 and descent 3 the baseline is y + 3.5, the box runs from y − 6.5 to y +
        // 6.5.
        const double baseline = y + (fm.ascent() - fm.descent()) / 2;
        text(QPointF(left, baseline), s, c);
    }

    // x of step i on a device pixel boundary: the pieces of lines and bands meet there.
    double sx(int i) const { return grid.edgeX(x(i)); }

    // Runs of consecutive finite values of a series (optionally paired with a second series or a
    // constant), as index ranges [first, last].
    template<typename Finite>
    void forRuns(Finite finite, const std::function<void(int, int)> &run) const
    {
        // The loop goes one index past win.last, where ok is false, so a run reaching the last
        // step is still closed; finite values at 2, 3 and 5 within 0..6 give the runs (2, 3) and
        // (5, 5).
        int first = -1;
        for (int i = win.first; i <= win.last + 1; ++i) {
            const bool ok = i <= win.last && finite(i);
            if (ok && first < 0)
                first = i;
            if (!ok && first >= 0) {
                run(first, i - 1);
                first = -1;
            }
        }
    }

    // The line of a series, broken at every gap (a lone value is a dot), solid or dashed.
    void series(Sx s, const MeteogramAxis &axis, const QRectF &plot, const MeteogramStyle::Mark &m)
    {
        // A series the forecast lacks draws nothing.
        if (!d.has(s))
            return;
        const std::vector<double> &v = d.values[s];
        // The pen is cleared and the brush set to the mark's colour before strokeLine and drawDot
        // are called; the brush is reset at the end so later fills start without it.
        p->setPen(Qt::NoPen);
        p->setBrush(m.color);
        forRuns([&](int i) { return std::isfinite(v[i]); },
                [&](int first, int last) {
                    QVarLengthArray<QPointF, 128> points;
                    for (int i = first; i <= last; ++i)
                        points.append(QPointF(sx(i), axis.y(v[i], plot)));
                    // A run of one point has no segment to stroke, so it becomes a dot sized from
                    // the mark's width, never below 1.1.
                    if (points.size() == 1)
                        drawDot(p, points.front(), std::max(m.width, 1.0) * 1.1);
                    else
                        strokeLine(p, points.constData(), int(points.size()), m.width,
                                   m.penStyle == Qt::DashLine ? m.width * 3.5 : 0, m.width * 2.5);
                });
        p->setBrush(Qt::NoBrush);
    }

    // A band between two series (or between a series and a constant when `lower` is
    // SeriesCount), broken at gaps. Its colour is translucent in the style; it is painted as that
    // colour laid over the day or the night background, which draws much faster than blending.
    void band(Sx upper, Sx lower, double lowerValue, const MeteogramAxis &axis, const QRectF &plot, const QColor &fill)
    {
        if (!d.has(upper) || (lower != SeriesCount && !d.has(lower)))
            return;
        // When lower is SeriesCount the lower edge is the constant lowerValue at every step; the
        // callers pass 0, so such a band fills down to the scale's zero.
        const auto low = [&](int i) { return lower == SeriesCount ? lowerValue : d.values[lower][i]; };
        QVarLengthArray<QPointF, 128> top;
        QVarLengthArray<QPointF, 128> bottom;
        // A step belongs to a run only when both edges are finite, so a gap in either series
        // breaks the band.
        forRuns([&](int i) { return std::isfinite(d.values[upper][i]) && std::isfinite(low(i)); },
                [&](int first, int last) {
                    for (int i = first; i <= last; ++i) {
                        top.append(QPointF(sx(i), axis.y(d.values[upper][i], plot)));
                        bottom.append(QPointF(sx(i), axis.y(low(i), plot)));
                    }
                    // Runs are kept apart by a repeated x with no height, which draws nothing.
                    top.append(QPointF(top.back().x(), qQNaN()));
                    bottom.append(QPointF(bottom.back().x(), qQNaN()));
                });
        // The strips are filled once for each day or night part, with that part's x limits.
        overBackground(fill, plot, [&](double from, double to) {
            fillStrips(p, top.constData(), bottom.constData(), int(top.size()), from, to);
        });
    }

    // Draws with the colour `fill` laid over the plot's background: piece by piece, day and
    // night, each clipped to its part of the plot.
    void overBackground(const QColor &fill, const QRectF &plot, const std::function<void(double, double)> &draw)
    {
        p->setPen(Qt::NoPen);
        // The translucent fill is composed onto each background in advance, giving opaque colours;
        // that is why the day and the night parts must be painted separately.
        const QColor day = over(fill, style.plotBackground);
        const QColor night = over(fill, mark(MeteogramMark::Night).fill);
        for (const auto &part : parts) {
            // Each part gets its own save and restore, so its clip intersects only the clip
            // paint() set for the plot, not the clip of the part before it.
            p->save();
            p->setClipRect(QRectF(QPointF(part.from, plot.top()), QPointF(part.to, plot.bottom())), Qt::IntersectClip);
            p->setBrush(part.night ? night : day);
            draw(part.from, part.to);
            p->restore();
        }
        p->setBrush(Qt::NoBrush);
    }

    void frame(const QRectF &plot)
    {
        // The frame is drawn without antialiasing, on device pixel lines from lineX/lineY, so a
        // one-pixel frame stays sharp; antialiasing is switched back on because everything else
        // relies on it.
        p->setRenderHint(QPainter::Antialiasing, false);
        const int n = grid.devicePixels(1.0);
        p->setPen(QPen(style.frame, grid.width(n)));
        p->setBrush(Qt::NoBrush);
        const double l = grid.lineX(plot.left(), n);
        const double r = grid.lineX(plot.right(), n);
        const double t = grid.lineY(plot.top(), n);
        const double b = grid.lineY(plot.bottom(), n);
        p->drawRect(QRectF(QPointF(l, t), QPointF(r, b)));
        p->setRenderHint(QPainter::Antialiasing, true);
    }

    // Background and nights of one plot.
    void plotBackground(const MeteogramPanelLayout &panel)
    {
        // The plot is snapped to device pixels first; the day colour fills it and each night is
        // laid over it, between the snapped plot's top and bottom.
        const QRectF plot = grid.rect(panel.plot);
        p->fillRect(plot, style.plotBackground);
        const QColor night = mark(MeteogramMark::Night).fill;
        for (const TimeSpan &n : L.nights) {
            const QRectF r(QPointF(grid.edgeX(L.x(n.from)), plot.top()), QPointF(grid.edgeX(L.x(n.to)), plot.bottom()));
            p->fillRect(r, night);
        }
    }

    // The translucent areas of a panel, under its grid.
    void bands(const MeteogramPanelLayout &panel)
    {
        // Only four panels have a band; the others fall to the default and draw none. paint()
        // calls this before the grid, so the grid lines lie over the bands.
        switch (panel.panel) {
        case MeteogramPanel::Temperature:
            // The band between the daily maximum and minimum series, under the temperature lines.
            band(AirMax, AirMin, 0, panel.left, panel.plot, mark(MeteogramMark::TemperatureRange).fill);
            break;
        case MeteogramPanel::Wind:
            // The band between the gust and the mean speed.
            band(Gust, Wind, 0, panel.left, panel.plot, mark(MeteogramMark::WindGust).fill);
            break;
        case MeteogramPanel::Clouds:
            // The total cover behind the layers, as an area on the right-hand scale.
            if (panel.right.used)
                band(CloudTotal, SeriesCount, 0, panel.right, panel.plot, mark(MeteogramMark::CloudTotal).fill);
            break;
        case MeteogramPanel::Humidity:
            band(Humidity, SeriesCount, 0, panel.left, panel.plot, mark(MeteogramMark::Humidity).fill);
            break;
        default:
            break;
        }
    }

    void gridLines(const MeteogramPanelLayout &panel)
    {
        const QRectF plot = grid.rect(panel.plot);
        p->setRenderHint(QPainter::Antialiasing, false);
        // The grid follows the left scale, or the right one when the panel has no left scale.
        const MeteogramAxis &axis = panel.left.used ? panel.left : panel.right;
        if (axis.used && panel.panel != MeteogramPanel::Clouds) {
            // Lines go only strictly inside the range, since min and max lie on the frame; the
            // 1e-6 allowance keeps accumulated rounding from adding a line at max. With min 0, max
            // 10, step 2.5 the lines fall at 2.5, 5 and 7.5.
            for (double v = axis.min + axis.step; v < axis.max - axis.step * 1e-6; v += axis.step)
                hline(plot.left(), plot.right(), axis.y(v, panel.plot), style.grid);
        }
        if (panel.panel == MeteogramPanel::Clouds) {
            // The cloud panel ignores its scales for the grid: three lines split it into four
            // equal rows.
            for (int row = 1; row < 4; ++row)
                hline(plot.left(), plot.right(), panel.plot.top() + panel.plot.height() * row / 4, style.grid);
        }
        // Ordinary ticks first, day starts after, so a day line always lies over the grid.
        for (const MeteogramTick &tick : L.ticks) {
            if (!tick.dayStart)
                vline(tick.x, panel.plot.top(), panel.plot.bottom(), style.grid);
        }
        for (const MeteogramTick &tick : L.ticks) {
            if (tick.dayStart)
                vline(tick.x, panel.plot.top(), panel.plot.bottom(), style.dayLine);
        }
        p->setRenderHint(QPainter::Antialiasing, true);
    }

    void axisLabels(const MeteogramPanelLayout &panel)
    {
        p->setFont(labelFont);
        // Half the caption size, rounded: 13 pixels gives 6.5, rounded to 7.
        const double pad = std::round(L.fontPixels * 0.5);
        const double half = labelMetrics.height() / 2;
        const auto labels = [&](const MeteogramAxis &axis, bool right, const QColor &color) {
            const int decimals = decimalsFor(axis.step);
            // The number of intervals on the scale: min −10, max 20, step 5 gives 6, so up to 7
            // labels.
            const int count = int(std::lround((axis.max - axis.min) / axis.step));
            // Every line is labelled when the labels have room, else every second (or more).
            const double spacing = panel.plot.height() / std::max(1, count);
            // With labels 15 pixels high on a 60-pixel plot of 6 intervals, spacing is 10 and 16.5
            // / 10 rounds up to a stride of 2, every second line.
            const int stride = std::max(1, int(std::ceil(labelMetrics.height() * 1.1 / spacing)));
            for (int k = 0; k <= count; k += stride) {
                const double v = axis.min + k * axis.step;
                const double y = axis.y(v, panel.plot);
                // A label is skipped when its middle lies less than half a line below the
                // caption's top, or more than half a line below the plot's bottom, so no label
                // runs above the caption line or far under the plot.
                if (y < panel.captionRect.top() + half || y > panel.plot.bottom() + half)
                    continue;
                QString label = numberText(v, decimals);
                // "2,5" beside "5", not "5,0".
                if (label.contains(QLatin1Char(','))) {
                    // Trailing zeros after the comma are trimmed, and the comma too when nothing
                    // is left: "2,50" becomes "2,5", "5,0" becomes "5".
                    while (label.endsWith(QLatin1Char('0')))
                        label.chop(1);
                    if (label.endsWith(QLatin1Char(',')))
                        label.chop(1);
                }
                textAt(right ? panel.plot.right() + pad : panel.plot.left() - pad, y, label,
                       right ? Qt::AlignLeft : Qt::AlignRight, color, labelMetrics);
            }
        };
        if (panel.panel == MeteogramPanel::Clouds) {
            // As large as the rows let them be.
            const QFont rowFont =
                MeteogramStyle::font(std::min(L.fontPixels - 1, std::floor(panel.plot.height() / 4 * 0.95)));
            const QFontMetricsF rowMetrics(rowFont);
            p->setFont(rowFont);
            for (int row = 0; row < 4; ++row) {
                const double y = panel.plot.top() + panel.plot.height() * (row + 0.5) / 4;
                textAt(panel.plot.left() - pad, y, cloudRowLabel(row), Qt::AlignRight, style.mutedText, rowMetrics);
            }
            p->setFont(labelFont);
        } else if (panel.left.used) {
            labels(panel.left, false, style.mutedText);
        }
        if (panel.right.used) {
            // A right-hand scale is written in the colour of the series it measures, so it reads
            // apart from the left one.
            QColor color = style.mutedText;
            if (panel.panel == MeteogramPanel::Precipitation)
                color = mark(MeteogramMark::PrecipitationProbability).color;
            else if (panel.panel == MeteogramPanel::CloudBase)
                color = mark(MeteogramMark::Visibility).color;
            else if (panel.panel == MeteogramPanel::Clouds)
                color = mark(MeteogramMark::CloudTotal).color;
            labels(panel.right, true, color);
        }
    }

    void caption(const MeteogramPanelLayout &panel, const QFont &font, const QFontMetricsF &fm)
    {
        p->setFont(font);
        QString text = panel.caption;
        // A panel with no finite value still shows its caption, marked as having no data.
        if (!panel.hasValues)
            text += QStringLiteral(" — нет данных");
        // The caption is cut with an ellipsis to its line's width, after the note is added.
        text = fm.elidedText(text, Qt::ElideRight, panel.captionRect.width());
        // The baseline stands the descent plus 0.3 of the font size above the caption line's
        // bottom, leaving room between the text and the plot.
        const double baseline = panel.captionRect.bottom() - fm.descent() - std::round(L.fontPixels * 0.3);
        this->text(QPointF(panel.captionRect.left(), baseline), text, style.text);
    }

    void temperature(const MeteogramPanelLayout &panel)
    {
        const QRectF &plot = panel.plot;
        const MeteogramAxis &a = panel.left;
        // The zero line appears only when zero lies strictly inside the range; at either end the
        // frame is already there. Its width in device pixels comes from the mark's width.
        if (a.min < 0 && a.max > 0) {
            const auto &zero = mark(MeteogramMark::ZeroLine);
            p->setRenderHint(QPainter::Antialiasing, false);
            hline(plot.left(), plot.right(), a.y(0, plot), zero.color, grid.devicePixels(zero.width));
            p->setRenderHint(QPainter::Antialiasing, true);
        }
        // Dew point, then feels-like, then air: the later lines lie on top, the air temperature
        // uppermost, and the extremes over all of them.
        series(Dew, a, plot, mark(MeteogramMark::DewPoint));
        series(FeelsLike, a, plot, mark(MeteogramMark::FeelsLike));
        series(Air, a, plot, mark(MeteogramMark::AirTemperature));
        extremes();
    }

    // The days' highest and lowest air temperature where the layout put them, each over a halo
    // of the background that keeps the digits clear of the lines they sit on.
    void extremes()
    {
        if (L.extremes.isEmpty())
            return;
        const QFont font = MeteogramStyle::font(L.fontPixels - 1, true);
        const QFontMetricsF fm(font);
        p->setFont(font);
        // A shade darker than the air temperature's line, so the numbers stand out from it.
        const QColor color = mark(MeteogramMark::AirTemperature).color.darker(115);
        // A quarter of the font size, rounded, at least 2: a 12-pixel font gives a 3-pixel halo.
        const double halo = std::max(2.0, std::round(L.fontPixels * 0.25));
        for (const MeteogramExtreme &e : L.extremes) {
            const QPointF baseline(e.box.left(), e.box.top() + fm.ascent());
            // The halo is filled with the background at the step's x, night or day, so it hides
            // the lines under the digits without showing as a patch; the text is then drawn over
            // it from the same baseline.
            p->fillPath(textHalo(e.text, font, halo, grid.sx).translated(baseline), backgroundAt(x(e.step)));
            text(baseline, e.text, color);
        }
    }

    void precipitation(const MeteogramPanelLayout &panel)
    {
        const QRectF &plot = panel.plot;
        const MeteogramAxis &a = panel.left;
        // Each bar spans 72 % of a step, at least 2 pixels: a 60-pixel step gives bars 43.2 pixels
        // wide with gaps between them.
        const double half = std::max(1.0, stepWidth() * 0.36);
        const double bottom = grid.edgeY(plot.bottom());
        if (d.has(PrecipMax)) {
            const auto &m = mark(MeteogramMark::PrecipitationMax);
            const int n = grid.devicePixels(m.width);
            for (int i = win.first; i <= win.last; ++i) {
                const double v = d.values[PrecipMax][i];
                // !(v > 0) skips zero, negative and NaN values in one test.
                if (!(v > 0))
                    continue;
                // The maximum bar is filled, then outlined on its left, top and right only; the
                // polyline leaves the bottom open onto the plot's edge, and the right side is
                // moved in by one line width to sit inside the fill.
                const QRectF r(QPointF(grid.edgeX(x(i) - half), grid.edgeY(a.y(v, plot))),
                               QPointF(grid.edgeX(x(i) + half), bottom));
                p->fillRect(r, m.fill);
                p->setRenderHint(QPainter::Antialiasing, false);
                p->setPen(QPen(m.color, grid.width(n), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                const double l = grid.lineX(r.left(), n), rr = grid.lineX(r.right(), n) - grid.width(n);
                const double t = grid.lineY(r.top(), n);
                const QPointF outline[4] = {{l, bottom}, {l, t}, {rr, t}, {rr, bottom}};
                p->drawPolyline(outline, 4);
                p->setRenderHint(QPainter::Antialiasing, true);
            }
        }
        if (d.has(Precip)) {
            for (int i = win.first; i <= win.last; ++i) {
                const double v = d.values[Precip][i];
                if (!(v > 0))
                    continue;
                // Types 1, 2 and 3 pick rain, snow and sleet; any other value, including a missing
                // one, falls to the other kind. The constructor rounds the type, so these exact
                // comparisons hold.
                const double type = d.at(PrecipType, i);
                MeteogramMark m = MeteogramMark::PrecipitationOther;
                if (type == 1)
                    m = MeteogramMark::Rain;
                else if (type == 2)
                    m = MeteogramMark::Snow;
                else if (type == 3)
                    m = MeteogramMark::Sleet;
                const QRectF r(QPointF(grid.edgeX(x(i) - half), grid.edgeY(a.y(v, plot))),
                               QPointF(grid.edgeX(x(i) + half), bottom));
                // Even the smallest amount shows as one device row.
                p->fillRect(r.top() >= bottom ? QRectF(r.left(), bottom - grid.width(1), r.width(), grid.width(1)) : r,
                            mark(m).color);
            }
        }
        if (panel.right.used)
            series(Prob, panel.right, plot, mark(MeteogramMark::PrecipitationProbability));
        if (d.has(Storm) || d.has(Flash)) {
            const auto &m = mark(MeteogramMark::Storm);
            // 1.15 of the font size, but at most 45 % of the plot's height, so the bolt fits in
            // low panels.
            const double size = std::min(L.fontPixels * 1.15, plot.height() * 0.45);
            p->setPen(QPen(m.fill, m.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p->setBrush(m.color);
            // One mark per stretch of storm as wide as a mark: narrow charts would pile them up.
            double lastX = -std::numeric_limits<double>::infinity();
            for (int i = win.first; i <= win.last; ++i) {
                if (!(d.at(Storm, i) > 0) && !(d.at(Flash, i) > 0))
                    continue;
                if (x(i) - lastX < size * 0.9)
                    continue;
                lastX = x(i);
                p->drawPolygon(boltPolygon(QPointF(x(i) - size / 2, plot.top() + 2), size));
            }
            p->setBrush(Qt::NoBrush);
        }
    }

    void wind(const MeteogramPanelLayout &panel)
    {
        const QRectF &plot = panel.plot;
        const MeteogramAxis &a = panel.left;
        series(Gust, a, plot, mark(MeteogramMark::WindGust));
        series(Wind, a, plot, mark(MeteogramMark::WindSpeed));
    }

    void windArrows(const MeteogramPanelLayout &panel)
    {
        if (L.arrowSteps.isEmpty() || panel.band.isEmpty())
            return;
        const auto &m = mark(MeteogramMark::WindDirection);
        // The spacing is measured between the first two arrows; with one arrow it is arrowHours
        // converted through the step width: 3 hours at a 3600-second interval and 20-pixel steps
        // gives 60 pixels.
        const double spacing = L.arrowSteps.size() > 1 ? x(L.arrowSteps.at(1)) - x(L.arrowSteps.at(0))
                                                       : L.arrowHours * 3600.0 * stepWidth() / d.interval;
        // At most 86 % of the band's height and 80 % of the spacing, so neighbouring arrows never
        // touch.
        const double len = std::min(panel.band.height() * 0.86, spacing * 0.8);
        const QPen pen = markPen(m);
        for (const int i : L.arrowSteps) {
            const double from = d.values[Direction][i];
            // Steps with no direction, or before the window's start, get no arrow.
            if (!std::isfinite(from) || d.times[i] < L.startSecs)
                continue;
            // Only arrows that stay above the plot: one at either end would stick out over the
            // value labels or the next scale.
            const QPointF at(x(i), panel.band.center().y());
            // The shape is turned by 180° from the direction value, so the arrow points away from
            // it; its extent is tested before anything is drawn.
            const ArrowShape shape(at, len, from + 180.0);
            const double reach = m.width / 2;
            if (shape.left() - reach < panel.plot.left() || shape.right() + reach > panel.plot.right())
                continue;
            drawArrow(p, at, len, from + 180.0, pen, m.color);
        }
    }

    void clouds(const MeteogramPanelLayout &panel)
    {
        const QRectF &plot = panel.plot;
        // The total cover behind the layers, as an area on the right-hand scale.
        if (panel.right.used)
            series(CloudTotal, panel.right, plot, mark(MeteogramMark::CloudTotal));
        // Four equal rows, top to bottom: high, medium, low cloud and fog, the same order the row
        // labels use.
        const double rowHeight = plot.height() / 4;
        const std::array<std::pair<Sx, MeteogramMark>, 4> rows = {{{CloudHigh, MeteogramMark::CloudHigh},
                                                                   {CloudMed, MeteogramMark::CloudMedium},
                                                                   {CloudLow, MeteogramMark::CloudLow},
                                                                   {Fog, MeteogramMark::Fog}}};
        for (int row = 0; row < 4; ++row) {
            const Sx s = rows[row].first;
            if (!d.has(s))
                continue;
            // A band about the row's middle, as thick as the cover (100 % fills the row).
            const double mid = plot.top() + rowHeight * (row + 0.5);
            // Each side reaches 46 % of a row at full cover, so 100 % fills 92 % and rows stay
            // apart; a 20-pixel row at 50 % cover gives a band 9.2 pixels thick.
            const double full = rowHeight * 0.46;
            QVarLengthArray<QPointF, 128> upper;
            QVarLengthArray<QPointF, 128> lower;
            const std::vector<double> &v = d.values[s];
            forRuns([&](int i) { return std::isfinite(v[i]); },
                    [&](int first, int last) {
                        for (int i = first; i <= last; ++i) {
                            const double half = full * v[i] / 100.0;
                            upper.append(QPointF(sx(i), mid - half));
                            lower.append(QPointF(sx(i), mid + half));
                        }
                        upper.append(QPointF(upper.back().x(), qQNaN()));
                        lower.append(QPointF(lower.back().x(), qQNaN()));
                    });
            p->setPen(Qt::NoPen);
            p->setBrush(mark(rows[row].second).color);
            // The strips are filled in one pass over the plot's width plus a pixel on either side
            // so they meet the frame; the layers' colours are drawn as the style gives them, not
            // composed over day and night.
            fillStrips(p, upper.constData(), lower.constData(), int(upper.size()), plot.left() - 1, plot.right() + 1);
            p->setBrush(Qt::NoBrush);
        }
    }

    void cloudBase(const MeteogramPanelLayout &panel)
    {
        const QRectF &plot = panel.plot;
        const MeteogramAxis &a = panel.left;
        // Bars span 84 % of a step; their thickness is 0.28 of the font size, rounded, at least 2:
        // a 12-pixel font gives 3.
        const double half = std::max(1.0, stepWidth() * 0.42);
        const double thick = std::max(2.0, std::round(L.fontPixels * 0.28));
        const std::array<MeteogramMark, 5> marks = {MeteogramMark::CloudBase01, MeteogramMark::CloudBase25,
                                                    MeteogramMark::CloudBase45, MeteogramMark::CloudBase65,
                                                    MeteogramMark::CloudBase79};
        for (int k = 0; k < 5; ++k) {
            // kBases[k] is paired with marks[k], so both arrays must keep the same order.
            const Sx s = kBases[k];
            if (!d.has(s))
                continue;
            const QColor color = mark(marks[k]).color;
            for (int i = win.first; i <= win.last; ++i) {
                const double v = d.values[s][i];
                if (!std::isfinite(v))
                    continue;
                const double y = a.y(v, plot);
                p->fillRect(QRectF(QPointF(grid.edgeX(x(i) - half), grid.edgeY(y - thick / 2)),
                                   QPointF(grid.edgeX(x(i) + half), grid.edgeY(y + thick / 2))),
                            color);
            }
        }
        if (panel.right.used)
            series(Visibility, panel.right, plot, mark(MeteogramMark::Visibility));
    }

    void humidity(const MeteogramPanelLayout &panel)
    {
        series(Humidity, panel.left, panel.plot, mark(MeteogramMark::Humidity));
    }

    void header()
    {
        const QFont bold = MeteogramStyle::font(L.fontPixels + 1, true);
        const QFont plain = MeteogramStyle::font(L.fontPixels - 1);
        const QFontMetricsF boldMetrics(bold);
        const QFontMetricsF plainMetrics(plain);
        const double pad = std::round(L.fontPixels * 0.6);
        // Both header texts are centred vertically on the header's middle: the place flush left in
        // its rectangle, the details flush right in theirs.
        const double y = L.header.center().y();
        p->setFont(bold);
        textAt(L.headerPlaceRect.left(), y, L.headerPlace, Qt::AlignLeft, style.text, boldMetrics);
        p->setFont(plain);
        textAt(L.headerDetailsRect.right(), y, L.headerDetails, Qt::AlignRight, style.mutedText, plainMetrics);
        // The rule under the header is inset by the padding on both sides and drawn one pixel
        // above the header's bottom.
        hline(L.header.left() + pad, L.header.right() - pad, L.header.bottom() - 1, style.frame);
    }

    void timeAxis()
    {
        if (L.panels.isEmpty())
            return;
        // The axis starts at the last panel's plot bottom; with no panels nothing is drawn.
        const double axisTop = L.panels.back().plot.bottom();
        p->setFont(labelFont);
        const double lineHeight = labelMetrics.height();
        // Hour labels come first below the axis, the days' row 1.05 lines further down.
        const double hoursY = axisTop + std::round(L.fontPixels * 0.35) + lineHeight / 2 + 2;
        const double daysY = hoursY + lineHeight * 1.05;
        // Hour marks: a short tick every hour when there is room.
        p->setRenderHint(QPainter::Antialiasing, false);
        // Pixels per hour: 960 pixels over 48 hours give 20; below 4 the hourly marks are left
        // out.
        const double perHour = (L.plotRight - L.plotLeft) * 3600.0 / double(L.endSecs - L.startSecs);
        if (perHour >= 4) {
            const qint64 offset = d.place.timeZone.offsetFromUtc(L.start);
            const qint64 local = L.startSecs + offset;
            // The first mark is the start's local hour: ((local % 3600) + 3600) % 3600 keeps the
            // remainder non-negative even for negative seconds, local 10:20 loses 1200 s, then the
            // offset taken at the start turns it back into UTC, so zones with half-hour offsets
            // still get marks on their whole hours.
            for (qint64 t = local - ((local % 3600) + 3600) % 3600 - offset; t <= L.endSecs; t += 3600) {
                // The local hour at or before the start can lie left of the plots; such a mark is
                // skipped.
                if (t >= L.startSecs)
                    vline(L.x(t), axisTop, axisTop + 3, style.frame);
            }
        }
        for (const MeteogramTick &tick : L.ticks)
            vline(tick.x, axisTop, axisTop + (tick.dayStart ? 7 : 5), tick.dayStart ? style.dayLine : style.frame);
        p->setRenderHint(QPainter::Antialiasing, true);
        // The labels at the ends are kept inside the chart by the layout.
        for (const MeteogramTick &tick : L.ticks)
            textAt(tick.labelRect.center().x(), hoursY, tick.label, Qt::AlignHCenter, style.mutedText, labelMetrics);
        const QFont dayFont = MeteogramStyle::font(L.fontPixels - 1, true);
        const QFontMetricsF dayMetrics(dayFont);
        p->setFont(dayFont);
        for (const MeteogramDayLabel &day : L.days)
            textAt(day.x, daysY, day.text, Qt::AlignHCenter, style.text, dayMetrics);
    }

    // Whose clock the time axis follows, under the days.
    void clockCaption()
    {
        if (L.clockCaption.isEmpty())
            return;
        p->setFont(labelFont);
        textAt(L.clockRect.left(), L.clockRect.center().y(), L.clockCaption, Qt::AlignLeft, style.mutedText,
               labelMetrics);
    }

    // The hours already gone of a chart that keeps its past, greyed under a translucent veil.
    void pastVeil()
    {
        // Mid-grey at 72 of 255 opacity, about 28 %, so what lies beneath still shows through.
        const QColor veil(96, 96, 96, 72);
        for (const QRectF &r : L.past)
            p->fillRect(r, veil);
    }

    void nowLine(const QDateTime &now)
    {
        // The line and its marker are drawn last, over the veil and every label.
        if (!now.isValid() || L.panels.isEmpty())
            return;
        const qint64 t = now.toSecsSinceEpoch();
        // A now outside the drawn window leaves no line at all.
        if (t < L.startSecs || t > L.endSecs)
            return;
        const auto &m = mark(MeteogramMark::Now);
        // Through the plots (and the wind's arrows), never across the captions.
        p->setRenderHint(QPainter::Antialiasing, false);
        for (const MeteogramPanelLayout &panel : L.panels) {
            // A panel with a band starts the line at the band's top, so it runs through the wind's
            // arrows as well as the plot.
            const double from = panel.band.isEmpty() ? panel.plot.top() : panel.band.top();
            vline(L.x(t), from, panel.plot.bottom(), m.color, grid.devicePixels(m.width));
        }
        p->setRenderHint(QPainter::Antialiasing, true);
        const double top = L.panels.front().plot.top();
        const double s = std::round(L.fontPixels * 0.4);
        // A triangle pointing down at now over the first plot: its base lies s pixels above the
        // plot's top, its tip one pixel inside; a 12-pixel font gives s = 5, a 10-pixel base.
        const QPointF tri[3] = {{L.x(t) - s, top - s}, {L.x(t) + s, top - s}, {L.x(t), top + 1}};
        p->setPen(Qt::NoPen);
        p->setBrush(m.color);
        p->drawPolygon(tri, 3);
        p->setBrush(Qt::NoBrush);
    }
};

} // namespace

void MeteogramChart::paint(QPainter *painter, const QRectF &rect, const QDateTime &now,
                           const MeteogramTimeWindow &window, const QList<QRectF> &keepClear) const
{
    // A null painter or an empty rectangle draws nothing, not even the background.
    if (!painter || rect.isEmpty())
        return;
    const MeteogramStyle &style = MeteogramStyle::standard();
    // Every exit below restores this save, so the caller's painter comes back unchanged.
    painter->save();
    // Nothing leaves the rectangle, however small it is.
    painter->setClipRect(rect, Qt::IntersectClip);
    painter->fillRect(rect, style.background);
    // An empty chart draws only its background.
    if (!d) {
        painter->restore();
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    // The layout is computed here with the same arguments layout() takes, so what is drawn matches
    // what callers lay out.
    const MeteogramLayout L = layout(rect, now, window, keepClear);
    // Built after the layout, since its constructor cuts the plots into day and night from the
    // layout's nights.
    Painter P(painter, *d, L);
    const QFont captionFont = MeteogramStyle::font(L.fontPixels, true);
    const QFontMetricsF captionMetrics(captionFont);

    P.header();
    for (const MeteogramPanelLayout &panel : L.panels) {
        P.plotBackground(panel);
        // Bands and series are clipped to the plot so nothing reaches the labels; the clip is
        // lifted in between so the grid is drawn unclipped.
        painter->save();
        painter->setClipRect(panel.plot, Qt::IntersectClip);
        P.bands(panel);
        painter->restore();
        P.gridLines(panel);
        painter->save();
        painter->setClipRect(panel.plot, Qt::IntersectClip);
        switch (panel.panel) {
        case MeteogramPanel::Temperature:
            P.temperature(panel);
            break;
        case MeteogramPanel::Precipitation:
            P.precipitation(panel);
            break;
        case MeteogramPanel::Pressure:
            P.series(Pressure, panel.left, panel.plot, style.of(MeteogramMark::Pressure));
            break;
        case MeteogramPanel::Wind:
            P.wind(panel);
            break;
        case MeteogramPanel::Clouds:
            P.clouds(panel);
            break;
        case MeteogramPanel::CloudBase:
            P.cloudBase(panel);
            break;
        case MeteogramPanel::Humidity:
            P.humidity(panel);
            break;
        }
        painter->restore();
        // The arrows lie in the band above the plot, so they are drawn after the plot's clip is
        // removed.
        if (panel.panel == MeteogramPanel::Wind)
            P.windArrows(panel);
        // The frame comes after the series so it covers their ends at the plot's edges; scales and
        // caption sit outside the plot.
        P.frame(panel.plot);
        P.axisLabels(panel);
        P.caption(panel, captionFont, captionMetrics);
    }
    // The order matters: the veil must cover the axis and the plots, and the now line must lie
    // over the veil.
    P.timeAxis();
    P.clockCaption();
    P.pastVeil();
    P.nowLine(now);
    // Undoes the clip and the render hints set above, restoring the caller's painter state.
    painter->restore();
}
