// MeteogramChart: the meteogram drawn from the model's numbers with QPainter, for two days up to
// ten, and its key.
// The parts live beside it: the style table (style.h), the layout (layout.h, axes.h), the key
// (key.h) and the texts (text.h).
#pragma once

#include "app/place.h"
#include "chart/key.h"
#include "chart/layout.h"
#include "chart/style.h"
#include "chart/text.h"
#include "chart/units.h"
#include "forecast/modelforecast.h"

#include <QDateTime>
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

    // Where everything goes in rect (logical pixels) when the time is now.
    MeteogramLayout layout(const QRectF &rect, const QDateTime &now) const;
    // Draws the chart into rect of any painter (a window at any device pixel ratio, an image).
    // The painter's state is restored afterwards.
    void paint(QPainter *painter, const QRectF &rect, const QDateTime &now) const;

    // Where the key's entries go in rect (logical pixels); its headings name `units`.
    static MeteogramKeyLayout keyLayout(const QRectF &rect, const MeteogramUnits &units = {});
    // The key of every mark, with the same style table, laid out by keyLayout() for rect and
    // drawn only inside it.
    static void paintKey(QPainter *painter, const QRectF &rect, const MeteogramUnits &units = {});
    // A comfortable size of the key: one column, every label on one line, at 13 px.
    static QSizeF keyImplicitSize();

    // What a drawing at `now` depends on besides its rectangle, its pixel ratio and this program:
    // the forecast, the place and the hour the time axis starts at. Charts with equal keys draw
    // the same picture in the same rectangle, except for where the "now" line stands within the
    // hour. Empty for an empty chart.
    QByteArray drawingKey(const QDateTime &now) const;

    // The same forecast data (not a copy made from the same numbers).
    bool operator==(const MeteogramChart &other) const { return d == other.d; }
    bool operator!=(const MeteogramChart &other) const { return d != other.d; }

    struct Data;
    // What the chart holds (chartdata.h), for the readers of its numbers (the values file); null
    // for an empty chart.
    const Data *data() const { return d.get(); }

private:
    std::shared_ptr<const Data> d;
};
