// Drawing primitives of the chart and its key: crisp lines on the device's pixel grid, pens of
// the style's marks, and shapes drawn as convex polygons, which QPainter fills on its fast
// antialiased path.
#pragma once

#include "chart/style.h"

#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Chart {

// Crisp lines: coordinates put on the device's pixel grid through the painter's transform
// (scale and translation only), so that a line of whole device pixels covers whole device rows
// or columns at any pixel ratio or zoom, with no blended pixel beside it.
struct PixelGrid
{
    double sx = 1, sy = 1, dx = 0, dy = 0;

    explicit PixelGrid(const QPainter *p)
    {
        const QTransform t = p->deviceTransform();
        sx = t.m11() > 0 ? t.m11() : 1;
        sy = t.m22() > 0 ? t.m22() : 1;
        dx = t.dx();
        dy = t.dy();
    }
    // Device pixels of a line that is `logical` wide, at least one.
    int devicePixels(double logical) const { return std::max(1, int(std::lround(logical * sx))); }
    // The logical width of a line of n device pixels.
    double width(int n) const { return n / sx; }
    // The centre of a vertical line n device pixels wide near x.
    double lineX(double x, int n) const
    {
        const double dev = x * sx + dx;
        const double c = n % 2 ? std::floor(dev) + 0.5 : std::round(dev);
        return (c - dx) / sx;
    }
    double lineY(double y, int n) const
    {
        const double dev = y * sy + dy;
        const double c = n % 2 ? std::floor(dev) + 0.5 : std::round(dev);
        return (c - dy) / sy;
    }
    double edgeX(double x) const { return (std::round(x * sx + dx) - dx) / sx; }
    double edgeY(double y) const { return (std::round(y * sy + dy) - dy) / sy; }
    QRectF rect(const QRectF &r) const
    {
        return QRectF(QPointF(edgeX(r.left()), edgeY(r.top())), QPointF(edgeX(r.right()), edgeY(r.bottom())));
    }
};

// The pen of a line mark: its colour, width (times scale) and dash pattern, round caps and joins.
QPen markPen(const MeteogramStyle::Mark &m, double scale = 1);

// Colour `top` laid over the opaque colour `bottom`.
QColor over(const QColor &top, const QColor &bottom);

// A convex polygon of 3 to 6 corners filled with the painter's brush, cut into strips on device
// pixel columns when it is long and slanted, which QPainter fills several times faster than
// the whole polygon and with the same pixels.
void fillConvex(QPainter *p, const PixelGrid &grid, const QPointF *points, int n);

// The area between two polylines that share their x at every vertex (x increasing; a NaN y
// ends a run), drawn as convex pieces with vertical sides: QPainter fills those on its fast
// antialiased path, several times faster than a stroked or filled path. Where the polylines
// cross, a piece splits into two triangles. Only pieces that reach into [from, to] are drawn.
void fillStrips(QPainter *p, const QPointF *top, const QPointF *bottom, int n, double from, double to);

// A disc of radius r as a convex polygon (fine enough for the few pixels of a line's width).
void drawDot(QPainter *p, QPointF c, double r);

// A line `width` thick through points with round joins and ends, dashed when dash > 0 (dash
// and gap lengths along the line, in logical pixels), painted with the brush. Built from
// rectangles and discs, which QPainter fills on its fast antialiased path for convex
// polygons: about four times faster than QPainter::drawPolyline with a QPen of the same width on
// the chart's lines (bench/chart/bench_stroke.cpp).
void strokeLine(QPainter *p, const QPointF *points, int n, double width, double dash, double gap);

// The lightning mark, in a square of side s whose top-left corner is at `at`.
QPolygonF boltPolygon(QPointF at, double s);

// An arrow centred at c, length len, pointing along the compass bearing `towards` (degrees,
// clockwise from north; the screen's up is north): its tail and its head's three corners.
struct ArrowShape
{
    QPointF tail;
    QPointF neck; // where the shaft meets the head
    std::array<QPointF, 3> head;

    ArrowShape(QPointF c, double len, double towards)
    {
        const double a = towards * std::numbers::pi / 180.0;
        const QPointF dir(std::sin(a), -std::cos(a));
        const QPointF normal(-dir.y(), dir.x());
        const QPointF tip = c + dir * (len / 2);
        const double h = len * 0.42;
        tail = c - dir * (len / 2);
        neck = tip - dir * (h * 0.7);
        const QPointF base = tip - dir * h;
        head = {tip, base + normal * (h * 0.5), base - normal * (h * 0.5)};
    }
    // Left and right ends, without the pen's width.
    double left() const { return std::min({tail.x(), head[0].x(), head[1].x(), head[2].x()}); }
    double right() const { return std::max({tail.x(), head[0].x(), head[1].x(), head[2].x()}); }
};

// The arrow of ArrowShape drawn: the shaft with the pen, the head filled with headColor.
void drawArrow(QPainter *p, QPointF c, double len, double towards, const QPen &pen, const QColor &headColor);

} // namespace Chart
