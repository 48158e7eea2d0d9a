// The key of the chart laid out: every mark's sample and label, grouped by panel, at the largest
// text size that fits the rectangle.
#pragma once

#include "chart/style.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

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
