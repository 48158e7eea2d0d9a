#include "chart/primitives.h"

namespace Chart {

QPen markPen(const MeteogramStyle::Mark &m, double scale)
{
    QPen pen(m.color, m.width * scale, m.penStyle, Qt::RoundCap, Qt::RoundJoin);
    if (m.penStyle == Qt::DashLine)
        pen.setDashPattern({3.5, 2.5});
    else if (m.penStyle == Qt::DotLine)
        pen.setDashPattern({0.5, 2.5});
    return pen;
}

QColor over(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

namespace {

// The part of the convex polygon `in` (n corners) between x0 and x1, into `out` (room for n + 2
// corners); returns its corner count, below 3 when nothing is left.
int clipToColumns(const QPointF *in, int n, double x0, double x1, QPointF *out)
{
    QPointF left[8];
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const QPointF a = in[i];
        const QPointF b = in[(i + 1) % n];
        if (a.x() >= x0)
            left[m++] = a;
        if ((a.x() >= x0) != (b.x() >= x0))
            left[m++] = QPointF(x0, a.y() + (x0 - a.x()) / (b.x() - a.x()) * (b.y() - a.y()));
    }
    int k = 0;
    for (int i = 0; i < m; ++i) {
        const QPointF a = left[i];
        const QPointF b = left[(i + 1) % m];
        if (a.x() <= x1)
            out[k++] = a;
        if ((a.x() <= x1) != (b.x() <= x1))
            out[k++] = QPointF(x1, a.y() + (x1 - a.x()) / (b.x() - a.x()) * (b.y() - a.y()));
    }
    return k;
}

} // namespace

void fillConvex(QPainter *p, const PixelGrid &grid, const QPointF *points, int n)
{
    Q_ASSERT(n >= 3 && n <= 6);
    double left = points[0].x(), right = left, top = points[0].y(), bottom = top;
    for (int i = 1; i < n; ++i) {
        left = std::min(left, points[i].x());
        right = std::max(right, points[i].x());
        top = std::min(top, points[i].y());
        bottom = std::max(bottom, points[i].y());
    }
    // In device pixels. QPainter's antialiased fill of a slanted polygon costs about the area of
    // its bounding box (it works across the box's width on every row): a 400-pixel diagonal
    // piece of a line takes four times as long as the same piece in 32-pixel strips. Each strip
    // adds a call's fixed cost (about that of a 500-pixel box), so strips are cut to boxes of
    // about kStripArea, and small pieces are drawn whole.
    constexpr double kStripArea = 500;
    const double width = (right - left) * grid.sx;
    const double height = (bottom - top) * grid.sy;
    const double strip = std::clamp(std::round(std::sqrt(kStripArea * width / std::max(height, 1.0))), 4.0, 64.0);
    // A corner at infinity (a value no scale can place) is left to QPainter whole.
    if (!std::isfinite(width) || width * height < 2 * kStripArea || strip >= width) {
        p->drawConvexPolygon(points, n);
        return;
    }
    // Strips meet on device pixel columns, so every pixel is covered by one strip alone and gets
    // the coverage the whole polygon gave it.
    for (double column = std::floor(left * grid.sx + grid.dx); (column - grid.dx) / grid.sx < right; column += strip) {
        const double from = (column - grid.dx) / grid.sx;
        const double to = (column + strip - grid.dx) / grid.sx;
        QPointF piece[8];
        const int k = clipToColumns(points, n, from, to, piece);
        if (k >= 3)
            p->drawConvexPolygon(piece, k);
    }
}

namespace {

// A piece between two lines over [a0.x, a1.x] (top a0-a1, bottom b0-b1, not crossing, top
// above), its sides on device pixel columns. Its body, the whole device rows between the lower
// of the top's ends and the higher of the bottom's, is a plain rectangle, which QPainter fills
// many times faster than the same rows of an antialiased polygon; only the slanted edges above
// and below it are polygons. The rows meet on device pixel boundaries, so every pixel gets the
// coverage the single polygon gave it.
void fillPiece(QPainter *p, const PixelGrid &grid, QPointF a0, QPointF a1, QPointF b1, QPointF b0)
{
    const double bodyTop = std::ceil(std::max(a0.y(), a1.y()) * grid.sy + grid.dy);
    const double bodyBottom = std::floor(std::min(b0.y(), b1.y()) * grid.sy + grid.dy);
    // Thin pieces are left whole: a split would only add calls.
    if (bodyBottom - bodyTop < 4) {
        const QPointF quad[4] = {a0, a1, b1, b0};
        fillConvex(p, grid, quad, 4);
        return;
    }
    const double top = (bodyTop - grid.dy) / grid.sy;
    const double bottom = (bodyBottom - grid.dy) / grid.sy;
    const QPointF cap[4] = {a0, a1, QPointF(a1.x(), top), QPointF(a0.x(), top)};
    fillConvex(p, grid, cap, 4);
    p->fillRect(QRectF(QPointF(a0.x(), top), QPointF(a1.x(), bottom)), p->brush().color());
    const QPointF foot[4] = {QPointF(a0.x(), bottom), QPointF(a1.x(), bottom), b1, b0};
    fillConvex(p, grid, foot, 4);
}

} // namespace

void fillStrips(QPainter *p, const QPointF *top, const QPointF *bottom, int n, double from, double to)
{
    const PixelGrid grid(p);
    for (int i = 0; i + 1 < n; ++i) {
        const QPointF &a0 = top[i];
        const QPointF &a1 = top[i + 1];
        const QPointF &b0 = bottom[i];
        const QPointF &b1 = bottom[i + 1];
        if (a1.x() < from || a0.x() > to || !(a1.x() > a0.x()))
            continue;
        const double d0 = b0.y() - a0.y();
        const double d1 = b1.y() - a1.y();
        if (std::isnan(d0) || std::isnan(d1) || (d0 == 0 && d1 == 0))
            continue;
        if (d0 >= 0 && d1 >= 0) {
            fillPiece(p, grid, a0, a1, b1, b0);
        } else if (d0 <= 0 && d1 <= 0) {
            fillPiece(p, grid, b0, b1, a1, a0);
        } else {
            const double t = d0 / (d0 - d1);
            const QPointF cross(a0.x() + t * (a1.x() - a0.x()), a0.y() + t * (a1.y() - a0.y()));
            const QPointF left[3] = {a0, cross, b0};
            const QPointF right[3] = {cross, a1, b1};
            fillConvex(p, grid, left, 3);
            fillConvex(p, grid, right, 3);
        }
    }
}

void drawDot(QPainter *p, QPointF c, double r)
{
    static const std::array<QPointF, 12> unit = [] {
        std::array<QPointF, 12> u;
        for (int k = 0; k < 12; ++k)
            u[k] = QPointF(std::cos(k * std::numbers::pi / 6), std::sin(k * std::numbers::pi / 6));
        return u;
    }();
    std::array<QPointF, 12> points;
    for (int k = 0; k < 12; ++k)
        points[k] = c + unit[k] * r;
    p->drawConvexPolygon(points.data(), 12);
}

void strokeLine(QPainter *p, const QPointF *points, int n, double width, double dash, double gap)
{
    const PixelGrid grid(p);
    const double r = width / 2;
    const auto piece = [&](QPointF a, QPointF b) {
        const QPointF d = b - a;
        const double length = std::hypot(d.x(), d.y());
        if (!(length > 1e-9))
            return;
        const QPointF normal(-d.y() / length * r, d.x() / length * r);
        const QPointF quad[4] = {a + normal, b + normal, b - normal, a - normal};
        fillConvex(p, grid, quad, 4);
    };
    if (dash <= 0) {
        for (int i = 0; i < n; ++i) {
            if (i + 1 < n)
                piece(points[i], points[i + 1]);
            drawDot(p, points[i], r);
        }
        return;
    }
    // Dashes: walk along the line, carrying the pattern's phase from segment to segment; a dash
    // that turns a corner gets a disc there.
    double phase = 0; // distance into the current dash (< dash) or gap (>= dash)
    const double period = dash + gap;
    for (int i = 0; i + 1 < n; ++i) {
        const QPointF a = points[i];
        const QPointF b = points[i + 1];
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        if (!(length > 1e-9))
            continue;
        if (i > 0 && phase > 0 && phase < dash)
            drawDot(p, a, r);
        double s = 0;
        while (s < length) {
            const double left = (phase < dash ? dash : period) - phase;
            if (left < 1e-6) {
                // At a boundary of the pattern (up to rounding): step over it.
                phase = phase < dash ? dash : 0;
                continue;
            }
            const double e = std::min(length, s + left);
            if (phase < dash)
                piece(a + (b - a) * (s / length), a + (b - a) * (e / length));
            phase += e - s;
            if (phase >= period - 1e-6)
                phase = 0;
            s = e;
        }
    }
}

QPolygonF boltPolygon(QPointF at, double s)
{
    static const std::array<QPointF, 7> unit = {{
        {0.58, 0.0},
        {0.14, 0.56},
        {0.46, 0.56},
        {0.30, 1.0},
        {0.86, 0.38},
        {0.54, 0.38},
        {0.74, 0.0},
    }};
    QPolygonF poly;
    for (const QPointF &u : unit)
        poly << at + u * s;
    return poly;
}

void drawArrow(QPainter *p, QPointF c, double len, double towards, const QPen &pen, const QColor &headColor)
{
    const ArrowShape arrow(c, len, towards);
    p->setPen(pen);
    p->drawLine(arrow.tail, arrow.neck);
    p->setPen(Qt::NoPen);
    p->setBrush(headColor);
    p->drawPolygon(arrow.head.data(), 3);
    p->setBrush(Qt::NoBrush);
}

} // namespace Chart
