// MeteogramChart: the meteogram drawn from the model's numbers with QPainter, for two days up to
// ten, and its key.
// The parts live beside it: the style table (style.h), the layout (layout.h, axes.h), the key
// (key.h) and the texts (text.h).
#pragma once

#include "app/place.h"
#include "chart/key.h"
#include "chart/layout.h"
#include "chart/readout.h"
#include "chart/style.h"
#include "chart/text.h"
#include "chart/units.h"
#include "forecast/modelforecast.h"

#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <limits>
#include <memory>

class QPainter;

// Where the forecast is for: the app's place (name, coordinates for sunrise and sunset and the
// header, time zone for the time axis).
using MeteogramPlace = Place;

// A forecast ready to draw: a small value sharing its immutable data, cheap to copy and safe to
// read from several threads (a Qt Quick item paints on the render thread). A default-constructed
// chart is empty and draws only its background.
class MeteogramChart
{
    Q_GADGET
    QML_VALUE_TYPE(meteogramChart)
    Q_PROPERTY(bool valid READ isValid CONSTANT)
    Q_PROPERTY(QString placeName READ placeName CONSTANT)

public:
    MeteogramChart();
    // modelCaption is the header's name of the model; empty: the one of forecast.model
    // (meteogramModelCaption()). Pressure and wind are read into `units`.
    MeteogramChart(const ModelForecast &forecast, const MeteogramPlace &place, const QString &modelCaption = {},
                   const MeteogramUnits &units = {});

    bool isValid() const;
    QString placeName() const;

    // The units pressure and wind are held and drawn in.
    MeteogramUnits units() const;
    // The same forecast in other units (this chart itself when they are its own): its values,
    // scales, captions and drawing key follow them.
    MeteogramChart inUnits(const MeteogramUnits &units) const;
    // inUnits() by the units' names (MeteogramUnits::name; an unknown name: that default).
    Q_INVOKABLE MeteogramChart withUnits(const QString &pressure, const QString &wind) const;

    // Where everything goes in rect (logical pixels) when the time is now. The time axis covers
    // `window` (clamped into span(now), see Chart::clampWindow), or the whole span when it is
    // empty; the header, the captions, the value axes and their ranges are the same for every
    // window. Nothing but the background and the header's rule goes under the rectangles of
    // keepClear (what lies over the chart on screen, such as floating buttons, in rect's
    // coordinates): one that reaches into the panels narrows them from its side (the left or right
    // half of rect), one beside the header only narrows the header's texts.
    MeteogramLayout layout(const QRectF &rect, const QDateTime &now, const MeteogramTimeWindow &window = {},
                           const QList<QRectF> &keepClear = {}) const;
    // Draws the chart into rect of any painter (a window at any device pixel ratio, an image),
    // laid out as layout() does. The painter's state is restored afterwards.
    void paint(QPainter *painter, const QRectF &rect, const QDateTime &now, const MeteogramTimeWindow &window = {},
               const QList<QRectF> &keepClear = {}) const;

    // A forecast from the cache keeps its time scale: the chart starting at the forecast's first
    // step, the hours before now veiled grey, instead of starting at the current hour as a fresh
    // forecast does. The same forecast, drawn that way.
    MeteogramChart keepingPast() const;
    bool keepsPast() const { return m_keepsPast; }

    // All the time axis can show at `now`: from the city's current hour (or the first step) to
    // the last step or the whole days the forecast covers. Empty for an empty chart.
    MeteogramTimeWindow span(const QDateTime &now) const;
    // The shortest window the time axis is stretched to (0 for an empty chart).
    qint64 shortestWindow() const;
    // The step whose time lies nearest to x among those inside the layout's time axis; -1 when
    // x is outside the plots' width or no step is inside.
    int stepAt(double x, const MeteogramLayout &layout) const;
    // The number of steps and the time of one (Unix seconds; 0 out of range).
    int stepCount() const;
    qint64 stepTime(int step) const;
    // What the chart draws at a step; invalid for a step out of range.
    MeteogramReadout readout(int step) const;

    // Where the key's entries go in rect (logical pixels). The key follows the forecast: the
    // headings of the panels the chart draws, with the chart's captions (amounts per step: "мм/3 ч"
    // for three-hour steps), and only the marks of the series it has. An empty chart has the key
    // of every mark, hourly, in the default units. The headings name the chart's units.
    MeteogramKeyLayout keyLayout(const QRectF &rect) const;
    // The key, with the same style table, laid out by keyLayout() for rect and drawn only inside
    // it.
    void paintKey(QPainter *painter, const QRectF &rect) const;
    // A comfortable size of the key: one column, every label on one line, at 13 px.
    QSizeF keyImplicitSize() const;
    // What the key depends on besides its rectangle and this program: charts with equal keys here
    // draw the same key.
    QByteArray keyContentKey() const;

    // What a drawing at `now` depends on besides its rectangle, its pixel ratio and this program:
    // the forecast, the place and the hour the time axis starts at. Charts with equal keys draw
    // the same picture in the same rectangle, except for where the "now" line stands within the
    // hour. Empty for an empty chart.
    QByteArray drawingKey(const QDateTime &now) const;

    // The same forecast data (not a copy made from the same numbers).
    bool operator==(const MeteogramChart &other) const { return d == other.d && m_keepsPast == other.m_keepsPast; }
    bool operator!=(const MeteogramChart &other) const { return !(*this == other); }

    struct Data;
    // What the chart holds (chartdata.h), for the readers of its numbers (the values file); null
    // for an empty chart.
    const Data *data() const { return d.get(); }

private:
    // The spoken summary (summary.h) reads the same data as the drawing.
    friend QString meteogramSummary(const MeteogramChart &chart, const QDateTime &now);

    std::shared_ptr<const Data> d;
    bool m_keepsPast = false;
};
