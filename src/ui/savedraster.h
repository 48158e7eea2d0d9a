// SavedRaster: the last drawing of a painted item kept on disk as raw pixels, so that the next
// start can put it on screen before the drawing code (and the fonts it needs) has run.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// What a saved picture was drawn for. Two keys are equal when a drawing for one would give the same
// pixels as a drawing for the other: the content (the owner's identity of what it drew, including
// the program that drew it), the picture's size in device pixels and the device pixel ratio.
struct SavedRasterKey
{
    QByteArray content; // empty: nothing to save or use
    QSize pixels;
    qreal devicePixelRatio = 1;

    bool isValid() const { return !content.isEmpty() && !pixels.isEmpty() && devicePixelRatio > 0; }
    bool operator==(const SavedRasterKey &other) const = default;
};

// One file per picture: a fixed header (a format mark, the size, the ratio, the key's length and
// a checksum of the pixels), the key's content, then the rows of the picture as they lie in a
// QImage (ARGB32, premultiplied, native byte order), so that reading one is a single read and
// no decoding. A file is replaced atomically (written beside it, then renamed over it), so a
// reader sees the old picture or the new one; a symbolic link at the path is replaced, never
// followed. The picture is a convenience: any file that does not check out (cut short, damaged,
// another key, not a regular file) is simply not used, and the next save replaces it.
namespace SavedRaster {

// The picture saved at path for key, at key's device pixel ratio; a null image when there is none
// for that key. Never blocks on a pipe, never follows a link, never logs.
QImage load(const QString &path, const SavedRasterKey &key);

// Saves image (of key's size) for key at path, creating the directory; false when it cannot
// (the earlier file, if any, then stays).
bool save(const QString &path, const SavedRasterKey &key, const QImage &image);

} // namespace SavedRaster
