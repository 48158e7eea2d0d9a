// The value axes of the panels: a range on nice steps around the values shown, or a fixed one.
#pragma once

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <limits>

// A value axis of a panel: the range drawn and the step of its labelled lines.
struct MeteogramAxis
{
    double min = 0;
    double max = 1;
    double step = 0.5;
    bool used = false; // false when the panel has no such axis

    // The y of a value inside a plot whose top is max and bottom min.
    double y(double value, const QRectF &plot) const
    {
        return plot.bottom() - (value - min) / (max - min) * plot.height();
    }
};

namespace Chart {

// The range of the finite values seen.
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

// The nice step (1, 2 or 5 times a power of ten, 2.5 too when allowed) nearest above raw; 1 for
// a raw step that is not a positive number.
double niceStep(double raw, bool allowQuarter);
// An axis over the extent widened to minSpan around its middle, padded a little, on nice steps
// with about `lines` labelled lines; [0, minSpan] when nothing was seen.
MeteogramAxis freeAxis(Extent e, double minSpan, double lines);
// An axis from 0 up to the largest value, at least minTop.
MeteogramAxis zeroAxis(const Extent &e, double minTop, double lines);
MeteogramAxis fixedAxis(double min, double max, double step);

} // namespace Chart
