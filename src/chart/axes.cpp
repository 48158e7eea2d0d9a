#include "chart/axes.h"

namespace Chart {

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

} // namespace Chart
