// The chart's own copy of a forecast (the series it reads, in display units, the nights and the
// header's texts) and the one table of its panels: which series each panel shows, on which
// scale, and its share of the height. Shared by the layout, the painting and the key.
#pragma once

#include "chart/axes.h"
#include "chart/meteogramchart.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <initializer_list>
#include <limits>
#include <vector>

namespace Chart {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The series the chart reads, in display units (MeteogramChart::Data::values by index).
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

// The cloud bases, from the thinnest cover up.
inline constexpr std::array<Sx, 5> kBases = {Base01, Base25, Base45, Base65, Base79};

// A panel and the series it shows: `left` on its left scale (whose range they set), `right` on
// the right-hand one, `other` without a scale of their own (storm marks, wind arrows, cloud
// layers drawn in rows). The panel is shown when the forecast has any of them.
struct PanelRecipe
{
    MeteogramPanel panel;
    double weight; // share of the plots' height
    std::initializer_list<Sx> left;
    std::initializer_list<Sx> right;
    std::initializer_list<Sx> other;
};

// The panels, top to bottom.
const std::array<PanelRecipe, 7> &panelRecipes();

} // namespace Chart

// What a chart holds, shared by its copies and never changed once made.
struct MeteogramChart::Data
{
    MeteogramPlace place;
    QString model;
    QDateTime run;
    int interval = 3600;
    std::vector<qint64> times; // Unix seconds of the steps
    std::array<std::vector<double>, Chart::SeriesCount> values; // display units; empty when absent
    QList<TimeSpan> nights; // over the whole forecast and a day around it
    QString headerPlace;
    QStringList headerDetails; // the grid point, the model, the run: least needed first
    QByteArray fingerprint; // of everything the chart was made from (see drawingKey)
    MeteogramUnits units; // of Pressure, Wind and Gust

    bool has(Chart::Sx s) const { return !values[s].empty(); }
    double at(Chart::Sx s, int i) const { return values[s].empty() ? Chart::kNaN : values[s][i]; }
};

namespace Chart {

// Changes the pressure and wind series of d from d.units into `units`, and d.units with them.
void convertUnits(MeteogramChart::Data &d, const MeteogramUnits &units);

// The indices of the steps that can show in [from, to]: one beyond each end, so that lines run
// to the plot's edges.
struct Window
{
    int first = 0;
    int last = -1;
};

Window windowOf(const std::vector<qint64> &times, qint64 from, qint64 to);

// A panel's caption with its unit, e.g. "Осадки, мм/3 ч": what the chart writes above it.
QString panelCaption(const PanelRecipe &recipe, const MeteogramChart::Data &data);

// The range of the given series over the steps of the window.
Extent extentOf(const MeteogramChart::Data &d, std::initializer_list<Sx> series, const Window &w);

} // namespace Chart
