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
    // (meteogramModelCaption()).
    MeteogramChart(const ModelForecast &forecast, const MeteogramPlace &place, const QString &modelCaption = {});

    bool isValid() const;
    QString placeName() const;

    // Where everything goes in rect (logical pixels) when the time is now. Nothing but the
    // background and the header's rule goes under the rectangles of keepClear (what lies over the
    // chart on screen, such as floating buttons, in rect's coordinates): one that reaches into
    // the panels narrows them from its side (the left or right half of rect), one beside the
    // header only narrows the header's texts.
    MeteogramLayout layout(const QRectF &rect, const QDateTime &now, const QList<QRectF> &keepClear = {}) const;
    // Draws the chart into rect of any painter (a window at any device pixel ratio, an image).
    // The painter's state is restored afterwards.
    void paint(QPainter *painter, const QRectF &rect, const QDateTime &now, const QList<QRectF> &keepClear = {}) const;

    // A forecast from the cache keeps its time scale: the chart starting at the forecast's first
    // step, the hours before now veiled grey, instead of starting at the current hour as a fresh
    // forecast does. The same forecast, drawn that way.
    MeteogramChart keepingPast() const;
    bool keepsPast() const { return m_keepsPast; }

    // Where the key's entries go in rect (logical pixels).
    static MeteogramKeyLayout keyLayout(const QRectF &rect);
    // The key of every mark, with the same style table, laid out by keyLayout() for rect and
    // drawn only inside it.
    static void paintKey(QPainter *painter, const QRectF &rect);
    // A comfortable size of the key: one column, every label on one line, at 13 px.
    static QSizeF keyImplicitSize();

    // What a drawing at `now` depends on besides its rectangle, its pixel ratio and this program:
    // the forecast, the place and the hour the time axis starts at. Charts with equal keys draw
    // the same picture in the same rectangle, except for where the "now" line stands within the
    // hour. Empty for an empty chart.
    QByteArray drawingKey(const QDateTime &now) const;

    // The same forecast data (not a copy made from the same numbers).
    bool operator==(const MeteogramChart &other) const { return d == other.d && m_keepsPast == other.m_keepsPast; }
    bool operator!=(const MeteogramChart &other) const { return !(*this == other); }

    struct Data;

private:
    std::shared_ptr<const Data> d;
    bool m_keepsPast = false;
};
