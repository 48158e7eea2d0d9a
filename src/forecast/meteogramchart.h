// MeteogramChart: the 48-hour meteogram drawn from the model's numbers with QPainter, and its key.
#pragma once

#include "app/place.h"
#include "forecast/modelforecast.h"
#include "forecast/suntimes.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

class QPainter;

// Where the forecast is for: the app's place (name, coordinates for sunrise and sunset and the
// header, time zone for the time axis).
using MeteogramPlace = Place;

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
    // The caption of a panel with its unit, e.g. "Температура, °C".
    static QString caption(MeteogramPanel panel);
    // The key's heading of the time axis' marks.
    static QString timeCaption();
    // The system's sans-serif font at a pixel size in logical pixels.
    static QFont font(qreal pixelSize, bool bold = false);

    static const MeteogramStyle &standard();
};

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

struct MeteogramPanelLayout
{
    MeteogramPanel panel = MeteogramPanel::Temperature;
    QString caption;
    QRectF captionRect; // the caption's line above the panel
    QRectF band; // a strip between caption and plot (the wind's arrows); empty elsewhere
    QRectF plot; // where the values are drawn
    MeteogramAxis left;
    MeteogramAxis right; // precipitation probability, visibility, total cloud cover
    bool hasValues = false; // some series of the panel has a finite value in the span
};

struct MeteogramTick
{
    QDateTime time; // UTC
    double x = 0;
    QString label; // "00", "06", ... in the city's time
    bool dayStart = false; // local midnight
};

struct MeteogramDayLabel
{
    QDate date; // local
    QString text; // e.g. "чт 17.12"
    double x = 0; // centre of the label
};

// Where everything of one chart goes in one rectangle at one moment.
struct MeteogramLayout
{
    QRectF rect;
    QRectF header;
    QString headerPlace; // the city, as the header shows it
    QString headerDetails; // grid point, model and run, or as many of the last ones as fit
    QRectF timeAxis;
    double plotLeft = 0;
    double plotRight = 0;
    QDateTime start; // UTC: the first hour drawn
    QDateTime end; // UTC: start + 48 h, or the last step when the data ends sooner
    qint64 startSecs = 0;
    qint64 endSecs = 0;
    qreal fontPixels = 12; // the size of the panel captions; the other text follows it
    int tickHours = 6; // hours between labelled ticks
    int arrowHours = 3; // hours between wind arrows
    QList<MeteogramPanelLayout> panels;
    QList<MeteogramTick> ticks;
    QList<MeteogramDayLabel> days;
    QList<TimeSpan> nights; // Unix seconds, cut to the span

    const MeteogramPanelLayout *panel(MeteogramPanel which) const;
    double x(qint64 utcSecs) const
    {
        return plotLeft + double(utcSecs - startSecs) / double(endSecs - startSecs) * (plotRight - plotLeft);
    }
    double x(const QDateTime &time) const { return x(time.toSecsSinceEpoch()); }
};

// One entry of the key laid out: a group's heading or a mark with its sample, its label wrapped
// onto as many lines as the column needs (every word kept, nothing elided).
struct MeteogramKeyEntry
{
    const MeteogramStyle::Mark *mark = nullptr; // null for a group's heading
    QString text; // the whole label
    bool bold = false; // headings are bold
    QRectF sample; // the mark's sample; empty for a heading
    QStringList lines; // the label as drawn, line by line; joined by spaces they give `text`
    QList<QRectF> lineRects; // each line's box: its advance wide, the font's height high
    QList<qreal> baselines; // each line's baseline
};

// Where everything of the key goes in one rectangle: the largest text size, from 15 px down to
// the readable minimum, at which every label fits whole (wrapped onto a second line, and in
// columns when the rectangle is wide and low). Only a rectangle too small for that goes below
// the readable minimum; `complete` is false only when even the smallest size cannot hold it.
struct MeteogramKeyLayout
{
    static constexpr qreal largestPixels = 15;
    static constexpr qreal readablePixels = 10;
    static constexpr qreal smallestPixels = 6;

    QRectF rect;
    qreal fontPixels = 13;
    int columns = 1;
    bool complete = true; // every entry lies inside rect
    QList<MeteogramKeyEntry> entries; // in the key's order
    QList<QRectF> columnRects; // the room of each column

    QFont font(bool bold) const { return MeteogramStyle::font(fontPixels, bold); }
};

// A forecast ready to draw: a small value sharing its immutable data, cheap to copy and safe to
// read from several threads (a Qt Quick item paints on the render thread). A default-constructed
// chart is empty and draws only its background.
class MeteogramChart
{
    Q_GADGET
    QML_VALUE_TYPE(meteogramChart)
    Q_PROPERTY(bool valid READ isValid CONSTANT)
    Q_PROPERTY(QString placeName READ placeName CONSTANT)
    Q_PROPERTY(QDateTime firstStep READ firstStep CONSTANT)
    Q_PROPERTY(QDateTime lastStep READ lastStep CONSTANT)

public:
    MeteogramChart();
    MeteogramChart(const ModelForecast &forecast, const MeteogramPlace &place);

    bool isValid() const;
    QString placeName() const;
    QDateTime firstStep() const;
    QDateTime lastStep() const;

    // Where everything goes in rect (logical pixels) when the time is now.
    MeteogramLayout layout(const QRectF &rect, const QDateTime &now) const;
    // Draws the chart into rect of any painter (a window at any device pixel ratio, an image).
    // The painter's state is restored afterwards.
    void paint(QPainter *painter, const QRectF &rect, const QDateTime &now) const;

    // Where the key's entries go in rect (logical pixels).
    static MeteogramKeyLayout keyLayout(const QRectF &rect);
    // The key of every mark, with the same style table, laid out by keyLayout() for rect and
    // drawn only inside it.
    static void paintKey(QPainter *painter, const QRectF &rect);
    // A comfortable size of the key: one column, every label on one line, at 13 px.
    static QSizeF keyImplicitSize();

    // The same forecast data (not a copy made from the same numbers).
    bool operator==(const MeteogramChart &other) const { return d == other.d; }
    bool operator!=(const MeteogramChart &other) const { return d != other.d; }

    struct Data;

private:
    std::shared_ptr<const Data> d;
};

// The header's text for a run: "прогон 31.10.2026 12 UTC".
QString meteogramRunText(const QDateTime &runUtc);
// The short day label in Russian: "чт 17.12".
QString meteogramDayText(QDate date);
