// A synthetic meteogram in the service's layout (common/meteogramlayout.h), for the stand-in.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

// Draws a plausible 48-hour meteogram: the orange 120-row advertising strip, then seven panels
// with their English captions written upwards on white blocks in the caption column, curves and
// bars in the chart area and scale labels on the right. The asked row, column and run are written
// in the top panel's chart area so a person sees which grid cell was asked for. The curves are a
// pure function of (row, col, fdate): the same request always gives the same picture.
//
// Pixel facts tests may rely on (W = 540 or 630, the picture is W x 660, Format_RGB32):
//   - (300, 60) and every pixel of the strip's band x 260..390, y 52..68 is kStripColour;
//   - (10, panelTop(i) + 10) is white (0xFFFFFFFF) for every panel i: the caption blocks hold
//     their text near their vertical centre line only, never within 12 pixels of the block's left edge;
//   - (0, panelTop(i) + 1) is kCaptionColumnColour (the caption column outside the blocks);
//   - (W - 1, panelTop(i) + 1) is white (the scale column's background).
// Nothing random is drawn anywhere.
namespace MeteogramPainter {

inline const QColor kStripColour = QColor(0xFF, 0x8C, 0x00); // 0xFFFF8C00
inline const QColor kCaptionColumnColour = QColor(0xD8, 0xD8, 0xD8); // 0xFFD8D8D8

// A picture 540 or 630 pixels wide (any other width is drawn 540 wide).
QImage draw(int width, const QString &row, const QString &col, const QString &fdate);
// The same, encoded as PNG.
QByteArray drawPng(int width, const QString &row, const QString &col, const QString &fdate);
// A valid PNG signature and header declaring a picture of the given size, followed by a tiny data
// chunk and the end chunk: a decoder that believes the header would allocate width * height * 4 bytes.
QByteArray pngDeclaring(quint32 width, quint32 height);

} // namespace MeteogramPainter
