// The pictures the asset generator draws: each function returns a finished image that the
// command line front end (main.cpp) writes as PNG.
#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QString>

namespace AssetGen {

// Loads DejaVu Sans (regular, bold and condensed) from the system's font folder so that the captions and the
// legend look the same on every machine; returns the family name, empty when the font is missing.
QString loadCaptionFont();

// A caption laid out to fit a box: its lines and the pixel size of the font.
struct FittedText
{
    QStringList lines;
    int pixelSize = 0;
};

// The largest font size (at most maxPixelSize) at which the text fits in length x thickness
// pixels, on one line or, when it has a space, on two lines split at the space nearest its middle.
FittedText fitText(const QString &family, const QString &text, int length, int thickness, int maxPixelSize);

// One font size for all seven captions, the largest at which each fits its block (on one line or
// two), so the column reads as one set of labels rather than seven differently sized ones.
int captionPixelSize(const QString &family);

// The Russian caption mask for a meteogram pictureWidth (540 or 630) wide: transparent except for
// the seven white caption blocks, each with its caption written upwards.
QImage drawCaptionMask(int pictureWidth, const QString &family);

// A fully transparent square picture (the mask used for pictures of unknown width).
QImage drawTransparentMask(int size);

// The legend of the meteogram's seven panels, 256 wide.
QImage drawLegend(const QString &family);

// The gestures help pictogram: a hand with two raised fingers and a downward arrow, 64 x 64.
QImage drawGesturePictogram();

// A QR code from the text rows that `qrencode -t ASCII -m 0` prints ("##" a dark module, two
// spaces a light one), drawn as dark squares on a transparent size x size picture, centred with a
// quiet border of at least one module. Returns a null image when the rows are not a square matrix.
QImage drawQrCode(const QStringList &asciiRows, int size);

// Parses the module matrix out of `qrencode -t ASCII -m 0` output; empty on malformed input.
QList<QList<bool>> parseQrAscii(const QStringList &asciiRows);

} // namespace AssetGen
