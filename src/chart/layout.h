// Where everything of one chart goes in one rectangle at one moment: the header, the panels
// (caption, plot, value axes) and the time axis with its ticks, days and nights.
#pragma once

#include "chart/axes.h"
#include "chart/style.h"
#include "chart/suntimes.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>

// A stretch of time in Unix seconds, [from, to]; empty (from >= to) stands for "all of it".
struct MeteogramTimeWindow
{
    qint64 from = 0;
    qint64 to = 0;

    bool isEmpty() const { return from >= to; }
    qint64 length() const { return to - from; }
    bool operator==(const MeteogramTimeWindow &) const = default;
};

namespace Chart {

// The window inside span: an empty window, or one covering the span, is the span itself; a
// window shorter than `shortest` (or than the span, when that is shorter) grows about its middle;
// one that sticks out is moved back in, keeping its length.
MeteogramTimeWindow clampWindow(MeteogramTimeWindow window, const MeteogramTimeWindow &span, qint64 shortest);
// The window made `factor` times shorter (a factor above 1 magnifies) keeping the moment `anchor`
// where it is on screen, then clamped.
MeteogramTimeWindow stretchWindow(MeteogramTimeWindow window, const MeteogramTimeWindow &span, qint64 shortest,
                                  double factor, double anchor);
// The window moved later by `seconds` (earlier when negative), stopping at the span's ends.
MeteogramTimeWindow panWindow(MeteogramTimeWindow window, const MeteogramTimeWindow &span, qint64 shortest,
                              double seconds);

} // namespace Chart

struct MeteogramPanelLayout
{
    MeteogramPanel panel = MeteogramPanel::Temperature;
    QString caption;
    QRectF captionRect; // the caption's line above the panel
    QRectF band; // a strip between caption and plot (the wind's arrows); empty elsewhere
    QRectF plot; // where the values are drawn
    MeteogramAxis left;
    MeteogramAxis right; // precipitation probability, visibility, total cloud cover
    QRectF leftLabels; // the column the left scale's (or the cloud rows') labels go in
    QRectF rightLabels; // the right scale's column; empty without one
    bool hasValues = false; // some series of the panel has a finite value in the span
};

struct MeteogramTick
{
    QDateTime time; // UTC
    double x = 0;
    QString label; // "00", "06", ... in the city's time
    QRectF labelRect; // where the label goes (kept inside the part of the chart left clear)
    bool dayStart = false; // local midnight
};

struct MeteogramDayLabel
{
    QDate date; // local
    QString text; // e.g. "чт 17.12"
    double x = 0; // centre of the label
    QRectF rect; // where the label goes
};

// A day's highest or lowest air temperature, written above or below the curve.
struct MeteogramExtreme
{
    int step = 0; // the forecast's step
    double value = 0; // °C
    bool high = false; // the day's highest (above the curve) or lowest (below)
    QDate day; // local
    QString text; // e.g. "+5°", "−3°"
    QRectF box; // where the text goes, inside the temperature plot
};

// Where everything of one chart goes in one rectangle at one moment.
struct MeteogramLayout
{
    QRectF rect;
    QRectF header;
    QString headerPlace; // the city, as the header shows it
    QString headerDetails; // grid point, model and run, or as many of the last ones as fit
    QRectF headerPlaceRect; // where the city's name goes, left in the header
    QRectF headerDetailsRect; // where the details go, right in the header
    QRectF timeAxis;
    // Whose clock the time axis follows: "время местное, Калининград, UTC+2", under the days.
    QString clockCaption;
    QRectF clockRect;
    // The part of the plots before now, veiled grey: for a chart that keeps its past (a cached
    // forecast), one rectangle per panel from the plots' left edge to the "now" line.
    QList<QRectF> past;
    double plotLeft = 0;
    double plotRight = 0;
    QDateTime start; // UTC: the first moment drawn (the span's first hour, or the window's start)
    QDateTime end; // UTC: the last one (the span's last step, or the window's end)
    qint64 startSecs = 0;
    qint64 endSecs = 0;
    MeteogramTimeWindow span; // all the chart can show at this moment; [startSecs, endSecs] lies in it
    qreal fontPixels = 12; // the size of the panel captions; the other text follows it
    int tickHours = 6; // hours between labelled ticks
    int arrowHours = 3; // hours between wind arrows
    QList<int> arrowSteps; // the steps that get a wind arrow where it stays above the plot
    QList<MeteogramPanelLayout> panels;
    QList<MeteogramTick> ticks;
    QList<MeteogramDayLabel> days;
    QList<TimeSpan> nights; // Unix seconds, cut to the span
    QList<MeteogramExtreme> extremes; // day by day, the highest first; only those with room

    const MeteogramPanelLayout *panel(MeteogramPanel which) const;
    double x(qint64 utcSecs) const
    {
        return plotLeft + double(utcSecs - startSecs) / double(endSecs - startSecs) * (plotRight - plotLeft);
    }
    double x(const QDateTime &time) const { return x(time.toSecsSinceEpoch()); }
};
