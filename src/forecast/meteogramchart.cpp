#include "forecast/meteogramchart.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr qint64 kSpanSecs = 48 * 3600;

// ---------------------------------------------------------------------------------------------
// The series the chart reads, in display units.

enum Sx : int {
    Air,
    AirMin,
    AirMax,
    FeelsLike,
    Dew,
    Precip,
    PrecipMax,
    Prob,
    PrecipType,
    Storm,
    Flash,
    Pressure,
    Wind,
    Gust,
    Direction,
    CloudLow,
    CloudMed,
    CloudHigh,
    Fog,
    CloudTotal,
    Base01,
    Base25,
    Base45,
    Base65,
    Base79,
    Visibility,
    Humidity,
    SeriesCount
};

// How a series becomes display units, and the physical limits of the result: a value beyond them
// is a no-value marker that slipped through (the service marks gaps with numbers such as
// -327276480) and is treated as a gap, so that it can neither draw nor widen an axis.
struct SeriesInfo
{
    const QString *name;
    double scale;
    double lowest;
    double highest;
    double clampLow; // values between lowest and clampLow (rounding noise) are drawn as clampLow
    double clampHigh;
};

const std::array<SeriesInfo, SeriesCount> &seriesInfo()
{
    static const std::array<SeriesInfo, SeriesCount> info = {{
        {&Series::airTemperature, 1, -95, 65, -95, 65},
        {&Series::airTemperatureMin, 1, -95, 65, -95, 65},
        {&Series::airTemperatureMax, 1, -95, 65, -95, 65},
        {&Series::windChill, 1, -110, 75, -110, 75},
        {&Series::dewPoint, 1, -110, 45, -110, 45},
        {&Series::precipitation, 1, -0.01, 400, 0, 400},
        {&Series::precipitationMax, 1, -0.01, 600, 0, 600},
        {&Series::precipitationProbability, 1, -0.5, 100.5, 0, 100},
        {&Series::precipitationType, 1, 0, 3, 0, 3},
        {&Series::storm, 1, 0, 1e6, 0, 1e6},
        {&Series::flash, 1, 0, 1e6, 0, 1e6},
        {&Series::seaLevelPressure, 0.01, 850, 1090, 850, 1090}, // Pa -> hPa
        {&Series::windSpeed, 1, -0.01, 120, 0, 120},
        {&Series::windGust, 1, -0.01, 150, 0, 150},
        {&Series::windDirection, 1, -360, 720, -360, 720},
        {&Series::cloudLow, 100, -1, 101, 0, 100}, // fraction -> %
        {&Series::cloudMedium, 100, -1, 101, 0, 100},
        {&Series::cloudHigh, 100, -1, 101, 0, 100},
        {&Series::fog, 100, -1, 101, 0, 100},
        {&Series::cloudTotal, 100, -1, 101, 0, 100},
        {&Series::cloudBase01, 1, -0.05, 25, 0, 25},
        {&Series::cloudBase25, 1, -0.05, 25, 0, 25},
        {&Series::cloudBase45, 1, -0.05, 25, 0, 25},
        {&Series::cloudBase65, 1, -0.05, 25, 0, 25},
        {&Series::cloudBase79, 1, -0.05, 25, 0, 25},
        {&Series::visibility, 0.001, -0.001, 500, 0, 500}, // m -> km
        {&Series::humidity, 1, -1, 110, 0, 100},
    }};
    return info;
}

const std::array<Sx, 5> kBases = {Base01, Base25, Base45, Base65, Base79};

// ---------------------------------------------------------------------------------------------
// Text

QString minusSign(QString text)
{
    text.replace(QLatin1Char('-'), QChar(0x2212));
    return text;
}

QString numberText(double value, int decimals)
{
    static const QLocale russian(QLocale::Russian, QLocale::Russia);
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0; // never "−0"
    QString text = russian.toString(value, 'f', decimals);
    text.remove(russian.groupSeparator());
    return minusSign(text);
}

QString coordinateText(double latitude, double longitude)
{
    return QStringLiteral("%1° %2, %3° %4")
        .arg(numberText(std::fabs(latitude), 2), latitude >= 0 ? QStringLiteral("с. ш.") : QStringLiteral("ю. ш."),
             numberText(std::fabs(longitude), 2), longitude >= 0 ? QStringLiteral("в. д.") : QStringLiteral("з. д."));
}

// The decimals that write every multiple of step exactly (2.5 -> 1, 0.25 -> 2), at most 3.
int decimalsFor(double step)
{
    for (int decimals = 0; decimals < 3; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        if (std::fabs(scaled - std::round(scaled)) < 1e-6)
            return decimals;
    }
    return 3;
}

// ---------------------------------------------------------------------------------------------
// Axes

// The nice step (1, 2 or 5 times a power of ten, 2.5 too when allowed) nearest above raw.
double niceStep(double raw, bool allowQuarter)
{
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    double nice = 10;
    if (f <= 1)
        nice = 1;
    else if (f <= 2)
        nice = 2;
    else if (allowQuarter && f <= 2.5)
        nice = 2.5;
    else if (f <= 5)
        nice = 5;
    return nice * power;
}

struct Extent
{
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    bool any() const { return lo <= hi; }
    void add(double v)
    {
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
};

// An axis over [lo, hi] widened to minSpan around its middle, padded a little, on nice steps
// with about `lines` labelled lines.
MeteogramAxis freeAxis(Extent e, double minSpan, double lines)
{
    MeteogramAxis a;
    a.used = true;
    if (!e.any()) {
        e.lo = 0;
        e.hi = minSpan;
    }
    if (e.hi - e.lo < minSpan) {
        const double mid = (e.hi + e.lo) / 2;
        e.lo = mid - minSpan / 2;
        e.hi = mid + minSpan / 2;
    }
    const double pad = (e.hi - e.lo) * 0.04;
    a.step = niceStep((e.hi - e.lo + 2 * pad) / std::max(1.0, lines), false);
    a.min = std::floor((e.lo - pad) / a.step) * a.step;
    a.max = std::ceil((e.hi + pad) / a.step) * a.step;
    return a;
}

// An axis from 0 up to the largest value, at least minTop.
MeteogramAxis zeroAxis(const Extent &e, double minTop, double lines)
{
    MeteogramAxis a;
    a.used = true;
    const double top = std::max(minTop, e.any() ? e.hi * 1.05 : 0.0);
    a.step = niceStep(top / std::max(1.0, lines), true);
    a.min = 0;
    a.max = std::ceil(top / a.step - 1e-9) * a.step;
    return a;
}

MeteogramAxis fixedAxis(double min, double max, double step)
{
    MeteogramAxis a;
    a.used = true;
    a.min = min;
    a.max = max;
    a.step = step;
    return a;
}

// ---------------------------------------------------------------------------------------------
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

QPen markPen(const MeteogramStyle::Mark &m, double scale = 1)
{
    QPen pen(m.color, m.width * scale, m.penStyle, Qt::RoundCap, Qt::RoundJoin);
    if (m.penStyle == Qt::DashLine)
        pen.setDashPattern({3.5, 2.5});
    else if (m.penStyle == Qt::DotLine)
        pen.setDashPattern({0.5, 2.5});
    return pen;
}

// Colour `top` laid over the opaque colour `bottom`.
QColor over(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// The area between two polylines that share their x at every vertex (x increasing; a NaN y
// ends a run), drawn as convex pieces with vertical sides: QPainter fills those on its fast
// antialiased path, several times faster than a stroked or filled path. Where the polylines
// cross, a piece splits into two triangles. Only pieces that reach into [from, to] are drawn.
void fillStrips(QPainter *p, const QPointF *top, const QPointF *bottom, int n, double from, double to)
{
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
        if ((d0 >= 0 && d1 >= 0) || (d0 <= 0 && d1 <= 0)) {
            const QPointF quad[4] = {a0, a1, b1, b0};
            p->drawConvexPolygon(quad, 4);
        } else {
            const double t = d0 / (d0 - d1);
            const QPointF cross(a0.x() + t * (a1.x() - a0.x()), a0.y() + t * (a1.y() - a0.y()));
            const QPointF left[3] = {a0, cross, b0};
            const QPointF right[3] = {cross, a1, b1};
            p->drawConvexPolygon(left, 3);
            p->drawConvexPolygon(right, 3);
        }
    }
}

// A disc of radius r as a convex polygon (fine enough for the few pixels of a line's width).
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

// A line `width` thick through points with round joins and ends, dashed when dash > 0 (dash
// and gap lengths along the line, in logical pixels), painted with the brush. Built from
// rectangles and discs, which QPainter fills on its fast antialiased path for convex
// polygons: several times faster than stroking a path with a pen.
void strokeLine(QPainter *p, const QPointF *points, int n, double width, double dash, double gap)
{
    const double r = width / 2;
    const auto piece = [&](QPointF a, QPointF b) {
        const QPointF d = b - a;
        const double length = std::hypot(d.x(), d.y());
        if (!(length > 1e-9))
            return;
        const QPointF normal(-d.y() / length * r, d.x() / length * r);
        const QPointF quad[4] = {a + normal, b + normal, b - normal, a - normal};
        p->drawConvexPolygon(quad, 4);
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

// The lightning mark, in a square of side s whose top-left corner is at `at`.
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

} // namespace

// ---------------------------------------------------------------------------------------------
// The style table

QString MeteogramStyle::caption(MeteogramPanel panel)
{
    switch (panel) {
    case MeteogramPanel::Temperature:
        return QStringLiteral("Температура, °C");
    case MeteogramPanel::Precipitation:
        return QStringLiteral("Осадки, мм/ч");
    case MeteogramPanel::Pressure:
        return QStringLiteral("Давление, гПа");
    case MeteogramPanel::Wind:
        return QStringLiteral("Ветер, м/с");
    case MeteogramPanel::Clouds:
        return QStringLiteral("Облачность, %");
    case MeteogramPanel::CloudBase:
        return QStringLiteral("Нижняя граница облаков и видимость, км");
    case MeteogramPanel::Humidity:
        return QStringLiteral("Влажность, %");
    }
    return {};
}

QString MeteogramStyle::timeCaption()
{
    return QStringLiteral("Время");
}

QFont MeteogramStyle::font(qreal pixelSize, bool bold)
{
    QFont f = QGuiApplication::font();
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    f.setBold(bold);
    return f;
}

const MeteogramStyle &MeteogramStyle::standard()
{
    static const MeteogramStyle style = [] {
        using M = MeteogramMark;
        using P = MeteogramPanel;
        using S = Shape;
        MeteogramStyle s;
        s.background = QColor(0xFF, 0xFF, 0xFF);
        s.plotBackground = QColor(0xFF, 0xFF, 0xFF);
        s.text = QColor(0x26, 0x32, 0x38);
        s.mutedText = QColor(0x60, 0x6F, 0x7A);
        s.grid = QColor(0xE4, 0xE8, 0xEC);
        s.dayLine = QColor(0x9A, 0xA8, 0xB2);
        s.frame = QColor(0xB8, 0xC2, 0xCA);
        const auto none = QColor();
        s.marks = {
            {M::AirTemperature, P::Temperature, S::Line, QColor(0xD3, 0x2F, 0x2F), none, 2.2, Qt::SolidLine,
             QStringLiteral("температура воздуха")},
            {M::TemperatureRange, P::Temperature, S::Area, QColor(0xEF, 0x9A, 0x9A), QColor(0xE5, 0x39, 0x35, 0x2E), 0,
             Qt::NoPen, QStringLiteral("от минимума до максимума за час")},
            {M::FeelsLike, P::Temperature, S::Line, QColor(0xF5, 0x7C, 0x00), none, 1.6, Qt::DashLine,
             QStringLiteral("ощущается как")},
            {M::DewPoint, P::Temperature, S::Line, QColor(0x2E, 0x7D, 0x32), none, 1.4, Qt::SolidLine,
             QStringLiteral("точка росы")},
            {M::ZeroLine, P::Temperature, S::Line, QColor(0x15, 0x65, 0xC0), none, 1.2, Qt::SolidLine,
             QStringLiteral("0 °C")},
            {M::Rain, P::Precipitation, S::Bar, QColor(0x1E, 0x88, 0xE5), none, 0, Qt::NoPen, QStringLiteral("дождь")},
            {M::Snow, P::Precipitation, S::Bar, QColor(0x95, 0x75, 0xCD), none, 0, Qt::NoPen, QStringLiteral("снег")},
            {M::Sleet, P::Precipitation, S::Bar, QColor(0x26, 0xA6, 0x9A), none, 0, Qt::NoPen,
             QStringLiteral("мокрый снег")},
            {M::PrecipitationOther, P::Precipitation, S::Bar, QColor(0x90, 0xA4, 0xAE), none, 0, Qt::NoPen,
             QStringLiteral("вид не указан")},
            {M::PrecipitationMax, P::Precipitation, S::BarOutline, QColor(0x78, 0x90, 0x9C),
             QColor(0x78, 0x90, 0x9C, 0x30), 1.0, Qt::SolidLine, QStringLiteral("максимум за час")},
            {M::PrecipitationProbability, P::Precipitation, S::Line, QColor(0x39, 0x49, 0xAB), none, 1.1, Qt::SolidLine,
             QStringLiteral("вероятность, % (шкала справа)")},
            {M::Storm, P::Precipitation, S::Bolt, QColor(0xFF, 0xB3, 0x00), QColor(0xE6, 0x51, 0x00), 0.8,
             Qt::SolidLine, QStringLiteral("гроза")},
            {M::Pressure, P::Pressure, S::Line, QColor(0x5D, 0x40, 0x37), none, 1.8, Qt::SolidLine,
             QStringLiteral("давление на уровне моря")},
            {M::WindSpeed, P::Wind, S::Line, QColor(0x00, 0x79, 0x6B), none, 2.0, Qt::SolidLine,
             QStringLiteral("средняя скорость")},
            {M::WindGust, P::Wind, S::Line, QColor(0x4D, 0xB6, 0xAC), QColor(0x4D, 0xB6, 0xAC, 0x30), 1.4, Qt::DashLine,
             QStringLiteral("порывы")},
            {M::WindDirection, P::Wind, S::Arrow, QColor(0x37, 0x47, 0x4F), none, 1.3, Qt::SolidLine,
             QStringLiteral("направление (куда дует)")},
            {M::CloudHigh, P::Clouds, S::Layer, QColor(0xA7, 0xCB, 0xE8), none, 0, Qt::NoPen,
             QStringLiteral("верхний ярус")},
            {M::CloudMedium, P::Clouds, S::Layer, QColor(0x8F, 0xA3, 0xB1), none, 0, Qt::NoPen,
             QStringLiteral("средний ярус")},
            {M::CloudLow, P::Clouds, S::Layer, QColor(0x5B, 0x6D, 0x78), none, 0, Qt::NoPen,
             QStringLiteral("нижний ярус")},
            {M::Fog, P::Clouds, S::Layer, QColor(0xC9, 0xA8, 0x4C), none, 0, Qt::NoPen, QStringLiteral("туман")},
            {M::CloudTotal, P::Clouds, S::Line, QColor(0x21, 0x21, 0x21), QColor(0x78, 0x90, 0x9C, 0x24), 1.2,
             Qt::SolidLine, QStringLiteral("общая, % (шкала справа)")},
            {M::CloudBase01, P::CloudBase, S::Dash, QColor(0xCF, 0xD8, 0xDC), none, 0, Qt::NoPen,
             QStringLiteral("облака от 1 %")},
            {M::CloudBase25, P::CloudBase, S::Dash, QColor(0xAE, 0xBC, 0xC4), none, 0, Qt::NoPen,
             QStringLiteral("облака от 25 %")},
            {M::CloudBase45, P::CloudBase, S::Dash, QColor(0x8A, 0x9C, 0xA7), none, 0, Qt::NoPen,
             QStringLiteral("облака от 45 %")},
            {M::CloudBase65, P::CloudBase, S::Dash, QColor(0x5F, 0x74, 0x80), none, 0, Qt::NoPen,
             QStringLiteral("облака от 65 %")},
            {M::CloudBase79, P::CloudBase, S::Dash, QColor(0x2F, 0x3E, 0x46), none, 0, Qt::NoPen,
             QStringLiteral("облака от 79 %")},
            {M::Visibility, P::CloudBase, S::Line, QColor(0x8E, 0x24, 0xAA), none, 1.6, Qt::SolidLine,
             QStringLiteral("видимость (шкала справа)")},
            {M::Humidity, P::Humidity, S::Line, QColor(0x02, 0x88, 0xD1), QColor(0x02, 0x88, 0xD1, 0x1C), 1.8,
             Qt::SolidLine, QStringLiteral("относительная влажность")},
            {M::Night, std::nullopt, S::Area, QColor(0xE9, 0xEE, 0xF5), QColor(0xE9, 0xEE, 0xF5), 0, Qt::NoPen,
             QStringLiteral("ночь (от заката до восхода)")},
            {M::Now, std::nullopt, S::Line, QColor(0xFF, 0x6D, 0x00), none, 1.5, Qt::SolidLine,
             QStringLiteral("сейчас")},
        };
        for (int i = 0; i < s.marks.size(); ++i)
            Q_ASSERT(int(s.marks.at(i).mark) == i);
        return s;
    }();
    return style;
}

// ---------------------------------------------------------------------------------------------
// The shared data of a chart

struct MeteogramChart::Data
{
    MeteogramPlace place;
    QString model;
    QDateTime run;
    int interval = 3600;
    std::vector<qint64> times; // Unix seconds of the steps
    std::array<std::vector<double>, SeriesCount> values; // display units; empty when absent
    QList<TimeSpan> nights; // over the whole forecast and a day around it
    QString headerPlace;
    QStringList headerDetails; // the grid point, the model, the run: least needed first

    bool has(Sx s) const { return !values[s].empty(); }
    double at(Sx s, int i) const { return values[s].empty() ? kNaN : values[s][i]; }
};

QString meteogramRunText(const QDateTime &runUtc)
{
    const QDateTime utc = runUtc.toUTC();
    return QStringLiteral("прогон %1 UTC").arg(utc.toString(QStringLiteral("dd.MM.yyyy HH")));
}

QString meteogramDayText(QDate date)
{
    static const std::array<const char16_t *, 7> names = {u"пн", u"вт", u"ср", u"чт", u"пт", u"сб", u"вс"};
    if (!date.isValid())
        return {};
    return QStringLiteral("%1 %2").arg(QString::fromUtf16(names[date.dayOfWeek() - 1]),
                                       date.toString(QStringLiteral("dd.MM")));
}

MeteogramChart::MeteogramChart() = default;

MeteogramChart::MeteogramChart(const ModelForecast &forecast, const MeteogramPlace &place)
{
    if (forecast.steps < 2 || forecast.intervalSeconds <= 0 || !forecast.firstStep.isValid())
        return;
    auto data = std::make_shared<Data>();
    data->place = place;
    if (!data->place.timeZone.isValid())
        data->place.timeZone = QTimeZone::utc();
    data->model = forecast.model;
    data->run = forecast.run;
    data->interval = forecast.intervalSeconds;
    const int steps = forecast.steps;
    const qint64 first = forecast.firstStep.toSecsSinceEpoch();
    data->times.resize(steps);
    for (int i = 0; i < steps; ++i)
        data->times[i] = first + qint64(i) * forecast.intervalSeconds;

    const auto &info = seriesInfo();
    for (int s = 0; s < SeriesCount; ++s) {
        const auto found = forecast.series.constFind(*info[s].name);
        if (found == forecast.series.cend())
            continue;
        std::vector<double> &out = data->values[s];
        out.assign(steps, kNaN);
        const QList<double> &in = found.value();
        const int n = std::min(steps, int(in.size()));
        for (int i = 0; i < n; ++i) {
            const double v = in.at(i) * info[s].scale;
            if (!std::isfinite(v) || v < info[s].lowest || v > info[s].highest)
                continue;
            out[i] = std::clamp(v, info[s].clampLow, info[s].clampHigh);
        }
        if (s == PrecipType) {
            for (double &v : out)
                v = std::isfinite(v) ? std::round(v) : v;
        } else if (s == Direction) {
            for (double &v : out)
                v = std::isfinite(v) ? std::fmod(v + 720.0, 360.0) : v;
        }
    }

    const double lat = place.latitude;
    const double lon = place.longitude;
    if (std::isfinite(lat) && std::isfinite(lon))
        data->nights = nightsBetween(data->times.front() - 86400, data->times.back() + 86400, lat, lon);

    data->headerPlace = place.name;
    const double pointLat = std::isfinite(forecast.pointLat) ? forecast.pointLat : lat;
    const double pointLon = std::isfinite(forecast.pointLon) ? forecast.pointLon : lon;
    QStringList details;
    if (std::isfinite(pointLat) && std::isfinite(pointLon))
        details << QStringLiteral("точка %1").arg(coordinateText(pointLat, pointLon));
    if (!forecast.model.isEmpty())
        details << QStringLiteral("модель %1").arg(forecast.model);
    if (forecast.run.isValid())
        details << meteogramRunText(forecast.run);
    data->headerDetails = details;
    d = std::move(data);
}

bool MeteogramChart::isValid() const
{
    return bool(d);
}
QString MeteogramChart::placeName() const
{
    return d ? d->place.name : QString();
}
QDateTime MeteogramChart::firstStep() const
{
    return d ? QDateTime::fromSecsSinceEpoch(d->times.front(), QTimeZone::utc()) : QDateTime();
}
QDateTime MeteogramChart::lastStep() const
{
    return d ? QDateTime::fromSecsSinceEpoch(d->times.back(), QTimeZone::utc()) : QDateTime();
}

const MeteogramPanelLayout *MeteogramLayout::panel(MeteogramPanel which) const
{
    for (const MeteogramPanelLayout &p : panels) {
        if (p.panel == which)
            return &p;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Layout

namespace {

struct PanelRecipe
{
    MeteogramPanel panel;
    double weight;
    std::initializer_list<Sx> series;
};

const std::array<PanelRecipe, 7> kPanels = {{
    {MeteogramPanel::Temperature, 3.0, {Air, AirMin, AirMax, FeelsLike, Dew}},
    {MeteogramPanel::Precipitation, 1.9, {Precip, PrecipMax, Prob, Storm, Flash}},
    {MeteogramPanel::Pressure, 1.3, {Pressure}},
    {MeteogramPanel::Wind, 1.5, {Wind, Gust, Direction}},
    {MeteogramPanel::Clouds, 1.6, {CloudLow, CloudMed, CloudHigh, Fog, CloudTotal}},
    {MeteogramPanel::CloudBase, 1.6, {Base01, Base25, Base45, Base65, Base79, Visibility}},
    {MeteogramPanel::Humidity, 1.1, {Humidity}},
}};

// The indices of the steps that can show in [from, to]: one beyond each end, so that lines run
// to the plot's edges.
struct Window
{
    int first = 0;
    int last = -1;
};

Window windowOf(const std::vector<qint64> &times, qint64 from, qint64 to)
{
    Window w;
    const auto lo = std::lower_bound(times.begin(), times.end(), from);
    const auto hi = std::upper_bound(times.begin(), times.end(), to);
    w.first = std::max(0, int(lo - times.begin()) - 1);
    w.last = std::min(int(times.size()) - 1, int(hi - times.begin()));
    return w;
}

Extent extentOf(const MeteogramChart::Data &d, std::initializer_list<Sx> series, const Window &w)
{
    Extent e;
    for (Sx s : series) {
        if (!d.has(s))
            continue;
        for (int i = w.first; i <= w.last; ++i)
            e.add(d.values[s][i]);
    }
    return e;
}

const QString &cloudRowLabel(int row)
{
    static const std::array<QString, 4> labels = {QStringLiteral("верх."), QStringLiteral("сред."),
                                                  QStringLiteral("ниж."), QStringLiteral("туман")};
    return labels[row];
}

} // namespace

MeteogramLayout MeteogramChart::layout(const QRectF &rect, const QDateTime &now) const
{
    MeteogramLayout L;
    L.rect = rect;
    const double w = rect.width();
    const double h = rect.height();
    L.fontPixels = std::clamp(std::round(std::min(w / 72.0, h / 50.0)), 10.0, 16.0);
    if (!d || w < 1 || h < 1)
        return L;
    const Data &data = *d;

    // The span: from the current hour of the city (or the first step when now is outside the
    // forecast), 48 hours or up to the last step.
    const qint64 first = data.times.front();
    const qint64 last = data.times.back();
    qint64 start = first;
    if (now.isValid()) {
        const qint64 nowSecs = now.toSecsSinceEpoch();
        if (nowSecs >= first && nowSecs <= last) {
            const qint64 offset = data.place.timeZone.offsetFromUtc(now);
            const qint64 local = nowSecs + offset;
            const qint64 hourStart = local - ((local % 3600) + 3600) % 3600 - offset;
            start = std::max(first, hourStart);
        }
    }
    qint64 end = std::min(start + kSpanSecs, last);
    if (end <= start) {
        start = first;
        end = std::min(first + kSpanSecs, last);
    }
    L.startSecs = start;
    L.endSecs = end;
    L.start = QDateTime::fromSecsSinceEpoch(start, QTimeZone::utc());
    L.end = QDateTime::fromSecsSinceEpoch(end, QTimeZone::utc());
    // Ranges from the steps inside the span only.
    Window inside = windowOf(data.times, start, end);
    if (inside.first < int(data.times.size()) && data.times[inside.first] < start)
        ++inside.first;
    if (inside.last >= 0 && data.times[inside.last] > end)
        --inside.last;

    const QFont captionFont = MeteogramStyle::font(L.fontPixels, true);
    const QFont labelFont = MeteogramStyle::font(L.fontPixels - 1);
    const QFont headerFont = MeteogramStyle::font(L.fontPixels + 1, true);
    const QFontMetricsF captionMetrics(captionFont);
    const QFontMetricsF labelMetrics(labelFont);
    const QFontMetricsF headerMetrics(headerFont);

    // Which panels: those with at least one of their series in the forecast.
    QVarLengthArray<const PanelRecipe *, 7> chosen;
    for (const PanelRecipe &recipe : kPanels) {
        if (std::any_of(recipe.series.begin(), recipe.series.end(), [&](Sx s) { return data.has(s); }))
            chosen.append(&recipe);
    }
    const bool rightAxis = data.has(Prob) || data.has(Visibility) || data.has(CloudTotal);

    // Horizontal: value labels left, the second scale right.
    const double pad = std::round(L.fontPixels * 0.6);
    const double leftLabels = std::max({labelMetrics.horizontalAdvance(QStringLiteral("1020")),
                                        labelMetrics.horizontalAdvance(minusSign(QStringLiteral("-20,5"))),
                                        labelMetrics.horizontalAdvance(cloudRowLabel(3))});
    const double rightLabels = rightAxis ? labelMetrics.horizontalAdvance(QStringLiteral("100")) : 0.0;
    L.plotLeft = rect.left() + pad + leftLabels + pad * 0.8;
    L.plotRight = rect.right() - pad - (rightAxis ? rightLabels + pad * 0.8 : 0.0);

    // Vertical: header, panels (caption, optional band, plot), time axis.
    const double headerHeight = std::ceil(headerMetrics.height() * 1.7);
    L.header = QRectF(rect.left(), rect.top(), w, headerHeight);
    {
        // The name first, whole when it fits; the details fill what is left, dropping their
        // least needed parts first, and the run (the last) shortened only when alone.
        const QFontMetricsF detailsMetrics(MeteogramStyle::font(L.fontPixels - 1));
        const double room = w - 2 * pad;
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
    }
    const double axisHeight = std::ceil(labelMetrics.height() * 2.5 + 6);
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
        p.caption = MeteogramStyle::caption(recipe->panel);
        p.captionRect = QRectF(L.plotLeft, y + gap, L.plotRight - L.plotLeft, captionHeight);
        y = p.captionRect.bottom();
        if (recipe->panel == MeteogramPanel::Wind && data.has(Direction)) {
            p.band = QRectF(L.plotLeft, y, L.plotRight - L.plotLeft, arrowBand);
            y = p.band.bottom();
        }
        const double plotHeight = std::max(8.0, std::floor(room * recipe->weight / weights));
        p.plot = QRectF(L.plotLeft, y, L.plotRight - L.plotLeft, plotHeight);
        y = p.plot.bottom();
        p.hasValues = extentOf(data, recipe->series, inside).any()
            || (recipe->panel == MeteogramPanel::Precipitation && extentOf(data, {PrecipType}, inside).any());

        const double lines = std::clamp(plotHeight / (labelMetrics.height() * 1.9), 2.0, 8.0);
        switch (recipe->panel) {
        case MeteogramPanel::Temperature:
            p.left = freeAxis(extentOf(data, {Air, AirMin, AirMax, FeelsLike, Dew}, inside), 6.0, lines);
            break;
        case MeteogramPanel::Precipitation:
            p.left = zeroAxis(extentOf(data, {Precip, PrecipMax}, inside), 1.0, lines);
            if (data.has(Prob))
                p.right = fixedAxis(0, 100, lines >= 4 ? 25 : 50);
            break;
        case MeteogramPanel::Pressure:
            p.left = freeAxis(extentOf(data, {Pressure}, inside), 10.0, lines);
            break;
        case MeteogramPanel::Wind:
            p.left = zeroAxis(extentOf(data, {Wind, Gust}, inside), 10.0, lines);
            break;
        case MeteogramPanel::Clouds:
            // Rows of layers on the left; the total on the right.
            if (data.has(CloudTotal))
                p.right = fixedAxis(0, 100, 50);
            break;
        case MeteogramPanel::CloudBase:
            p.left = zeroAxis(extentOf(data, {Base01, Base25, Base45, Base65, Base79}, inside), 2.0, lines);
            if (data.has(Visibility))
                p.right = zeroAxis(extentOf(data, {Visibility}, inside), 10.0, lines);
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
    L.tickHours = perHour * 6 >= tickLabel * 2.2 ? 6 : perHour * 12 >= tickLabel * 2.2 ? 12 : 24;
    L.arrowHours = perHour * 3 >= L.fontPixels * 1.9 ? 3 : perHour * 6 >= L.fontPixels * 1.9 ? 6 : 12;
    const QTimeZone &tz = data.place.timeZone;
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
        const double full = dayMetrics.horizontalAdvance(meteogramDayText(firstDay));
        const bool shortText = perHour * 24 < full * 1.3;
        for (QDate day = firstDay; day <= lastDay; day = day.addDays(1)) {
            const qint64 dayStart = std::max(start, QDateTime(day, QTime(0, 0), tz).toSecsSinceEpoch());
            const qint64 dayEnd = std::min(end, QDateTime(day.addDays(1), QTime(0, 0), tz).toSecsSinceEpoch());
            MeteogramDayLabel label;
            label.date = day;
            label.text = shortText ? day.toString(QStringLiteral("dd.MM")) : meteogramDayText(day);
            const double room = L.x(dayEnd) - L.x(dayStart);
            if (room < dayMetrics.horizontalAdvance(label.text) + pad)
                continue;
            label.x = (L.x(dayStart) + L.x(dayEnd)) / 2;
            L.days.append(label);
        }
    }

    for (const TimeSpan &night : data.nights) {
        if (night.to <= start || night.from >= end)
            continue;
        L.nights.append({std::max(night.from, start), std::min(night.to, end)});
    }
    return L;
}

// ---------------------------------------------------------------------------------------------
// Painting

namespace {

struct Painter
{
    QPainter *p;
    const MeteogramChart::Data &d;
    const MeteogramLayout &L;
    const MeteogramStyle &style;
    PixelGrid grid;
    Window win;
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
        cutDayAndNight();
    }

    struct Part
    {
        double from;
        double to;
        bool night;
    };
    QVarLengthArray<Part, 8> parts; // the plots' width cut into day and night, on device pixels

    void cutDayAndNight()
    {
        double at = grid.edgeX(L.plotLeft);
        const double end = grid.edgeX(L.plotRight);
        for (const TimeSpan &n : L.nights) {
            const double from = grid.edgeX(L.x(n.from));
            const double to = grid.edgeX(L.x(n.to));
            if (from > at)
                parts.append({at, from, false});
            if (to > from)
                parts.append({from, to, true});
            at = std::max(at, to);
        }
        if (end > at)
            parts.append({at, end, false});
    }

    const MeteogramStyle::Mark &mark(MeteogramMark m) const { return style.of(m); }
    // The plots' background at x: the night's shade or the day's.
    QColor backgroundAt(double atX) const
    {
        for (const Part &part : parts) {
            if (atX >= part.from && atX < part.to)
                return part.night ? mark(MeteogramMark::Night).fill : style.plotBackground;
        }
        return style.plotBackground;
    }
    double x(int i) const { return L.x(d.times[i]); }
    double stepWidth() const { return L.x(L.startSecs + d.interval) - L.x(L.startSecs); }

    // A horizontal or vertical line n device pixels wide (a logical pixel when n is 0).
    void hline(double x1, double x2, double y, const QColor &c, int n = 0)
    {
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
        if (!d.has(s))
            return;
        const std::vector<double> &v = d.values[s];
        p->setPen(Qt::NoPen);
        p->setBrush(m.color);
        forRuns([&](int i) { return std::isfinite(v[i]); },
                [&](int first, int last) {
                    QVarLengthArray<QPointF, 128> points;
                    for (int i = first; i <= last; ++i)
                        points.append(QPointF(sx(i), axis.y(v[i], plot)));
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
        const auto low = [&](int i) { return lower == SeriesCount ? lowerValue : d.values[lower][i]; };
        QVarLengthArray<QPointF, 128> top;
        QVarLengthArray<QPointF, 128> bottom;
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
        overBackground(fill, plot, [&](double from, double to) {
            fillStrips(p, top.constData(), bottom.constData(), int(top.size()), from, to);
        });
    }

    // Draws with the colour `fill` laid over the plot's background: piece by piece, day and
    // night, each clipped to its part of the plot.
    void overBackground(const QColor &fill, const QRectF &plot, const std::function<void(double, double)> &draw)
    {
        p->setPen(Qt::NoPen);
        const QColor day = over(fill, style.plotBackground);
        const QColor night = over(fill, mark(MeteogramMark::Night).fill);
        for (const auto &part : parts) {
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
        switch (panel.panel) {
        case MeteogramPanel::Temperature:
            band(AirMax, AirMin, 0, panel.left, panel.plot, mark(MeteogramMark::TemperatureRange).fill);
            break;
        case MeteogramPanel::Wind:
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
        const MeteogramAxis &axis = panel.left.used ? panel.left : panel.right;
        if (axis.used && panel.panel != MeteogramPanel::Clouds) {
            for (double v = axis.min + axis.step; v < axis.max - axis.step * 1e-6; v += axis.step)
                hline(plot.left(), plot.right(), axis.y(v, panel.plot), style.grid);
        }
        if (panel.panel == MeteogramPanel::Clouds) {
            for (int row = 1; row < 4; ++row)
                hline(plot.left(), plot.right(), panel.plot.top() + panel.plot.height() * row / 4, style.grid);
        }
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
        const double pad = std::round(L.fontPixels * 0.5);
        const double half = labelMetrics.height() / 2;
        const auto labels = [&](const MeteogramAxis &axis, bool right, const QColor &color) {
            const int decimals = decimalsFor(axis.step);
            const int count = int(std::lround((axis.max - axis.min) / axis.step));
            // Every line is labelled when the labels have room, else every second (or more).
            const double spacing = panel.plot.height() / std::max(1, count);
            const int stride = std::max(1, int(std::ceil(labelMetrics.height() * 1.1 / spacing)));
            for (int k = 0; k <= count; k += stride) {
                const double v = axis.min + k * axis.step;
                const double y = axis.y(v, panel.plot);
                if (y < panel.captionRect.top() + half || y > panel.plot.bottom() + half)
                    continue;
                QString label = numberText(v, decimals);
                // "2,5" beside "5", not "5,0".
                if (label.contains(QLatin1Char(','))) {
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
        if (!panel.hasValues)
            text += QStringLiteral(" — нет данных");
        text = fm.elidedText(text, Qt::ElideRight, panel.captionRect.width());
        const double baseline = panel.captionRect.bottom() - fm.descent() - std::round(L.fontPixels * 0.3);
        this->text(QPointF(panel.captionRect.left(), baseline), text, style.text);
    }

    void temperature(const MeteogramPanelLayout &panel)
    {
        const QRectF &plot = panel.plot;
        const MeteogramAxis &a = panel.left;
        if (a.min < 0 && a.max > 0) {
            const auto &zero = mark(MeteogramMark::ZeroLine);
            p->setRenderHint(QPainter::Antialiasing, false);
            hline(plot.left(), plot.right(), a.y(0, plot), zero.color, grid.devicePixels(zero.width));
            p->setRenderHint(QPainter::Antialiasing, true);
        }
        series(Dew, a, plot, mark(MeteogramMark::DewPoint));
        series(FeelsLike, a, plot, mark(MeteogramMark::FeelsLike));
        series(Air, a, plot, mark(MeteogramMark::AirTemperature));
        extremes(panel);
    }

    // The air temperature's peaks and troughs (the highest or lowest value within six hours
    // either side, standing out by a degree or more), written above and below the curve.
    void extremes(const MeteogramPanelLayout &panel)
    {
        if (!d.has(Air))
            return;
        const std::vector<double> &v = d.values[Air];
        const QFont font = MeteogramStyle::font(L.fontPixels - 1, true);
        const QFontMetricsF fm(font);
        p->setFont(font);
        const QColor color = mark(MeteogramMark::AirTemperature).color.darker(115);
        const int reach = std::max(1, int(6 * 3600 / d.interval));
        QVarLengthArray<QRectF, 16> taken;
        const auto label = [&](int i, bool above) {
            const QString value =
                (v[i] >= 0.5 ? QStringLiteral("+") : QString()) + numberText(std::round(v[i]), 0) + QStringLiteral("°");
            const double w = fm.horizontalAdvance(value);
            const double y = panel.left.y(v[i], panel.plot);
            const double gap = std::round(L.fontPixels * 0.35);
            double top = above ? y - gap - fm.height() : y + gap;
            top = std::clamp(top, panel.plot.top() + 1, panel.plot.bottom() - fm.height() - 1);
            const double left = std::clamp(x(i) - w / 2, panel.plot.left() + 2, panel.plot.right() - w - 2);
            const QRectF box(left, top, w, fm.height());
            for (const QRectF &other : taken) {
                if (other.intersects(box.adjusted(-4, 0, 4, 0)))
                    return;
            }
            taken.append(box);
            // A halo of the background beneath keeps the digits clear of the lines they sit on.
            const QPointF baseline(left, top + fm.ascent());
            QPainterPath path;
            path.addText(baseline, font, value);
            p->strokePath(path,
                          QPen(backgroundAt(x(i)), std::max(2.0, std::round(L.fontPixels * 0.25)), Qt::SolidLine,
                               Qt::RoundCap, Qt::RoundJoin));
            text(baseline, value, color);
        };
        for (int i = win.first; i <= win.last; ++i) {
            // Not at the span's ends: the curve may go on beyond them.
            if (!std::isfinite(v[i]) || d.times[i] <= L.startSecs || d.times[i] >= L.endSecs)
                continue;
            bool peak = true;
            bool trough = true;
            double lo = v[i];
            double hi = v[i];
            for (int j = std::max(0, i - reach); j <= std::min(int(v.size()) - 1, i + reach); ++j) {
                if (j == i || !std::isfinite(v[j]))
                    continue;
                // The first of equal values counts.
                peak = peak && (j < i ? v[j] < v[i] : v[j] <= v[i]);
                trough = trough && (j < i ? v[j] > v[i] : v[j] >= v[i]);
                lo = std::min(lo, v[j]);
                hi = std::max(hi, v[j]);
            }
            if (peak && v[i] - lo >= 1.0)
                label(i, true);
            else if (trough && hi - v[i] >= 1.0)
                label(i, false);
        }
    }

    void precipitation(const MeteogramPanelLayout &panel)
    {
        const QRectF &plot = panel.plot;
        const MeteogramAxis &a = panel.left;
        const double half = std::max(1.0, stepWidth() * 0.36);
        const double bottom = grid.edgeY(plot.bottom());
        if (d.has(PrecipMax)) {
            const auto &m = mark(MeteogramMark::PrecipitationMax);
            const int n = grid.devicePixels(m.width);
            for (int i = win.first; i <= win.last; ++i) {
                const double v = d.values[PrecipMax][i];
                if (!(v > 0))
                    continue;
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
        if (!d.has(Direction) || panel.band.isEmpty())
            return;
        const auto &m = mark(MeteogramMark::WindDirection);
        const double spacing = stepWidth() * std::max(1.0, L.arrowHours * 3600.0 / d.interval);
        const double len = std::min(panel.band.height() * 0.86, spacing * 0.8);
        const QPen pen = markPen(m);
        const QTimeZone &tz = d.place.timeZone;
        const qint64 offset = tz.offsetFromUtc(L.start);
        for (int i = win.first; i <= win.last; ++i) {
            const qint64 t = d.times[i];
            if (t < L.startSecs || t > L.endSecs)
                continue;
            // Every arrowHours of the city's clock; the offset of the span's start is good
            // enough to place them (a clock change moves one arrow by an hour).
            const qint64 local = t + offset;
            if (((local % (L.arrowHours * 3600)) + L.arrowHours * 3600) % (L.arrowHours * 3600) != 0)
                continue;
            const double from = d.values[Direction][i];
            if (!std::isfinite(from))
                continue;
            // Only arrows that stay above the plot: one at either end would stick out over the
            // value labels or the next scale.
            const QPointF at(x(i), panel.band.center().y());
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
            fillStrips(p, upper.constData(), lower.constData(), int(upper.size()), plot.left() - 1, plot.right() + 1);
            p->setBrush(Qt::NoBrush);
        }
    }

    void cloudBase(const MeteogramPanelLayout &panel)
    {
        const QRectF &plot = panel.plot;
        const MeteogramAxis &a = panel.left;
        const double half = std::max(1.0, stepWidth() * 0.42);
        const double thick = std::max(2.0, std::round(L.fontPixels * 0.28));
        const std::array<MeteogramMark, 5> marks = {MeteogramMark::CloudBase01, MeteogramMark::CloudBase25,
                                                    MeteogramMark::CloudBase45, MeteogramMark::CloudBase65,
                                                    MeteogramMark::CloudBase79};
        for (int k = 0; k < 5; ++k) {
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
        const double y = L.header.center().y();
        p->setFont(bold);
        textAt(L.header.left() + pad, y, L.headerPlace, Qt::AlignLeft, style.text, boldMetrics);
        p->setFont(plain);
        textAt(L.header.right() - pad, y, L.headerDetails, Qt::AlignRight, style.mutedText, plainMetrics);
        hline(L.header.left() + pad, L.header.right() - pad, L.header.bottom() - 1, style.frame);
    }

    void timeAxis()
    {
        if (L.panels.isEmpty())
            return;
        const double axisTop = L.panels.back().plot.bottom();
        p->setFont(labelFont);
        const double lineHeight = labelMetrics.height();
        const double hoursY = axisTop + std::round(L.fontPixels * 0.35) + lineHeight / 2 + 2;
        const double daysY = hoursY + lineHeight * 1.05;
        // Hour marks: a short tick every hour when there is room.
        p->setRenderHint(QPainter::Antialiasing, false);
        const double perHour = (L.plotRight - L.plotLeft) * 3600.0 / double(L.endSecs - L.startSecs);
        if (perHour >= 4) {
            const qint64 offset = d.place.timeZone.offsetFromUtc(L.start);
            const qint64 local = L.startSecs + offset;
            for (qint64 t = local - ((local % 3600) + 3600) % 3600 - offset; t <= L.endSecs; t += 3600) {
                if (t >= L.startSecs)
                    vline(L.x(t), axisTop, axisTop + 3, style.frame);
            }
        }
        for (const MeteogramTick &tick : L.ticks)
            vline(tick.x, axisTop, axisTop + (tick.dayStart ? 7 : 5), tick.dayStart ? style.dayLine : style.frame);
        p->setRenderHint(QPainter::Antialiasing, true);
        for (const MeteogramTick &tick : L.ticks) {
            const double w = labelMetrics.horizontalAdvance(tick.label);
            // Keep the labels at the ends inside the chart.
            const double cx = std::clamp(tick.x, L.rect.left() + w / 2 + 1, L.rect.right() - w / 2 - 1);
            textAt(cx, hoursY, tick.label, Qt::AlignHCenter, style.mutedText, labelMetrics);
        }
        const QFont dayFont = MeteogramStyle::font(L.fontPixels - 1, true);
        const QFontMetricsF dayMetrics(dayFont);
        p->setFont(dayFont);
        for (const MeteogramDayLabel &day : L.days)
            textAt(day.x, daysY, day.text, Qt::AlignHCenter, style.text, dayMetrics);
    }

    void nowLine(const QDateTime &now)
    {
        if (!now.isValid() || L.panels.isEmpty())
            return;
        const qint64 t = now.toSecsSinceEpoch();
        if (t < L.startSecs || t > L.endSecs)
            return;
        const auto &m = mark(MeteogramMark::Now);
        // Through the plots (and the wind's arrows), never across the captions.
        p->setRenderHint(QPainter::Antialiasing, false);
        for (const MeteogramPanelLayout &panel : L.panels) {
            const double from = panel.band.isEmpty() ? panel.plot.top() : panel.band.top();
            vline(L.x(t), from, panel.plot.bottom(), m.color, grid.devicePixels(m.width));
        }
        p->setRenderHint(QPainter::Antialiasing, true);
        const double top = L.panels.front().plot.top();
        const double s = std::round(L.fontPixels * 0.4);
        const QPointF tri[3] = {{L.x(t) - s, top - s}, {L.x(t) + s, top - s}, {L.x(t), top + 1}};
        p->setPen(Qt::NoPen);
        p->setBrush(m.color);
        p->drawPolygon(tri, 3);
        p->setBrush(Qt::NoBrush);
    }
};

} // namespace

void MeteogramChart::paint(QPainter *painter, const QRectF &rect, const QDateTime &now) const
{
    if (!painter || rect.isEmpty())
        return;
    const MeteogramStyle &style = MeteogramStyle::standard();
    painter->save();
    // Nothing leaves the rectangle, however small it is.
    painter->setClipRect(rect, Qt::IntersectClip);
    painter->fillRect(rect, style.background);
    if (!d) {
        painter->restore();
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    const MeteogramLayout L = layout(rect, now);
    Painter P(painter, *d, L);
    const QFont captionFont = MeteogramStyle::font(L.fontPixels, true);
    const QFontMetricsF captionMetrics(captionFont);

    P.header();
    for (const MeteogramPanelLayout &panel : L.panels) {
        P.plotBackground(panel);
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
        if (panel.panel == MeteogramPanel::Wind)
            P.windArrows(panel);
        P.frame(panel.plot);
        P.axisLabels(panel);
        P.caption(panel, captionFont, captionMetrics);
    }
    P.timeAxis();
    P.nowLine(now);
    painter->restore();
}

// ---------------------------------------------------------------------------------------------
// The key

namespace {

// One entry of the key before layout: a group's heading (mark is null) or a mark.
struct KeyLine
{
    const MeteogramStyle::Mark *mark = nullptr;
    QString text;
};

QList<QList<KeyLine>> keyGroups()
{
    const MeteogramStyle &style = MeteogramStyle::standard();
    QList<QList<KeyLine>> groups;
    const auto add = [&](std::optional<MeteogramPanel> panel) {
        QList<KeyLine> group;
        group.append({nullptr, panel ? MeteogramStyle::caption(*panel) : MeteogramStyle::timeCaption()});
        for (const MeteogramStyle::Mark &m : style.marks) {
            if (m.panel == panel)
                group.append({&m, m.label});
        }
        groups.append(group);
    };
    for (const PanelRecipe &recipe : kPanels)
        add(recipe.panel);
    add(std::nullopt);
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

MeteogramKeyLayout computeKeyLayout(const QRectF &rect)
{
    const QList<QList<KeyLine>> groups = keyGroups();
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

MeteogramKeyLayout MeteogramChart::keyLayout(const QRectF &rect)
{
    // The items paint the key at every frame of a zoom or a pan with the same rectangle: the
    // last layout of each thread is kept (a Qt Quick item paints on the render thread).
    struct Cached
    {
        QRectF rect;
        QFont font;
        MeteogramKeyLayout layout;
    };
    thread_local std::optional<Cached> cached;
    const QFont appFont = QGuiApplication::font();
    if (!cached || cached->rect != rect || cached->font != appFont)
        cached = Cached{rect, appFont, computeKeyLayout(rect)};
    return cached->layout;
}

QSizeF MeteogramChart::keyImplicitSize()
{
    const QList<QList<KeyLine>> groups = keyGroups();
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

void MeteogramChart::paintKey(QPainter *painter, const QRectF &rect)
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
