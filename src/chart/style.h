// The chart's style table: the panels, the marks the key names, and how each is drawn (colours,
// pens, the Russian labels and captions). The chart and its key both draw from it.
#pragma once

#include "chart/units.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The panels, top to bottom.
enum class MeteogramPanel {
    Temperature,
    Precipitation,
    Pressure,
    Wind,
    Clouds,
    CloudBase,
    Humidity,
};

// Everything the chart draws that the key names, in the key's order.
enum class MeteogramMark {
    AirTemperature,
    TemperatureRange,
    FeelsLike,
    DewPoint,
    ZeroLine,
    Rain,
    Snow,
    Sleet,
    PrecipitationOther,
    PrecipitationMax,
    PrecipitationProbability,
    Storm,
    Pressure,
    WindSpeed,
    WindGust,
    WindDirection,
    CloudHigh,
    CloudMedium,
    CloudLow,
    Fog,
    CloudTotal,
    CloudBase01,
    CloudBase25,
    CloudBase45,
    CloudBase65,
    CloudBase79,
    Visibility,
    Humidity,
    Night,
    Now,
};

// The one style table of the chart and its key: colours, pens and the Russian labels. Both draw
// from it, so a colour changed here changes in both.
struct MeteogramStyle
{
    // How a mark is drawn (in the chart and as its sample in the key).
    enum class Shape {
        Line, // a polyline (dashed when penStyle says so)
        Area, // a translucent band between two series
        Bar, // filled bars
        BarOutline, // an outlined, lightly filled bar behind another
        Arrow, // direction arrows
        Bolt, // a lightning mark
        Layer, // a cloud layer drawn as a band that swells with the cover
        Dash, // short horizontal bars, one per step
    };
    struct Mark
    {
        MeteogramMark mark;
        std::optional<MeteogramPanel> panel; // none for the marks of the time axis (night, now)
        Shape shape;
        QColor color; // the pen, or the fill of bars and layers
        QColor fill; // the fill of areas and outlined bars (translucent); invalid when none
        qreal width; // pen width in logical pixels
        Qt::PenStyle penStyle;
        QString label; // Russian, as the key shows it
    };

    QColor background;
    QColor plotBackground;
    QColor text;
    QColor mutedText;
    QColor grid;
    QColor dayLine;
    QColor frame;
    QList<Mark> marks; // every MeteogramMark, in its order

    const Mark &of(MeteogramMark mark) const { return marks.at(int(mark)); }
    // The caption of a panel with its unit, e.g. "Температура, °C", "Давление, мм рт. ст.".
    static QString caption(MeteogramPanel panel, const MeteogramUnits &units = {});
    // The key's heading of the time axis' marks.
    static QString timeCaption();
    // The system's sans-serif font at a pixel size in logical pixels.
    static QFont font(qreal pixelSize, bool bold = false);

    static const MeteogramStyle &standard();
};
