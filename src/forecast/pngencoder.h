// encodePng: the fast PNG writer used for the picture shown after every forecast load.
#pragma once

#include <QByteArray>
#include <QImage>

// Encodes a picture as a PNG file: 8-bit RGB, or 8-bit RGBA (not premultiplied) when the picture
// has an alpha channel; every row unfiltered; one deflate stream at level 1. Any QImage format is
// accepted (converted first); a null picture gives empty bytes.
//
// Why not QImageWriter: every load re-encodes the meteogram on the UI thread, and libpng's
// adaptive row filtering dominates its cost. The meteogram is mostly flat colour, so unfiltered
// rows at level 1 come out no larger than libpng's default output, while writing takes about a
// quarter of the time and the display decodes them faster (see bench/forecast).
QByteArray encodePng(const QImage &image);
