#include "chart/chartdata.h"

#include <algorithm>

namespace Chart {

const std::array<PanelRecipe, 7> &panelRecipes()
{
    using P = MeteogramPanel;
    static const std::array<PanelRecipe, 7> recipes = {{
        {P::Temperature, 3.0, {Air, AirMin, AirMax, FeelsLike, Dew}, {}, {}},
        {P::Precipitation, 1.9, {Precip, PrecipMax}, {Prob}, {Storm, Flash}},
        {P::Pressure, 1.3, {Pressure}, {}, {}},
        {P::Wind, 1.5, {Wind, Gust}, {}, {Direction}},
        // The layers in rows of their own (no scale), the total cover on the right.
        {P::Clouds, 1.6, {}, {CloudTotal}, {CloudLow, CloudMed, CloudHigh, Fog}},
        {P::CloudBase, 1.6, {Base01, Base25, Base45, Base65, Base79}, {Visibility}, {}},
        {P::Humidity, 1.1, {Humidity}, {}, {}},
    }};
    return recipes;
}

void convertUnits(MeteogramChart::Data &d, const MeteogramUnits &units)
{
    const auto scale = [&](Sx s, double factor) {
        if (factor != 1.0) {
            for (double &v : d.values[s])
                v *= factor; // a gap (NaN) stays one
        }
    };
    const double pressure = MeteogramUnits::factor(units.pressure) / MeteogramUnits::factor(d.units.pressure);
    const double wind = MeteogramUnits::factor(units.wind) / MeteogramUnits::factor(d.units.wind);
    scale(Pressure, pressure);
    scale(Wind, wind);
    scale(Gust, wind);
    d.units = units;
}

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

} // namespace Chart
