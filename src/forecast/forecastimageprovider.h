// ForecastImageProvider: serves the forecast pictures to QML as "image://forecast/<n>".
#pragma once

#include <QByteArray>
#include <QQuickImageProvider>
#include <QUrl>

// Image provider for the forecast view. ImageEx::imageAsPng publishes each re-encoded picture
// here under a new id; the view's Image then asks for that id and gets the PNG decoded for display.
// The store is shared by every provider instance and keeps only the kKeptEntries newest pictures,
// so memory stays flat however many loads run. The QML engine may call requestImage from its
// loader thread, so the store is guarded by a mutex.
//
// Registered once on the engine: engine.addImageProvider("forecast", new ForecastImageProvider).
class ForecastImageProvider : public QQuickImageProvider
{
public:
    static constexpr int kKeptEntries = 4;

    ForecastImageProvider();

    // The picture with that id, decoded from its PNG; *size is its full size. A requested size
    // with a positive width and/or height bounds the result, keeping the aspect ratio. Unknown or
    // evicted ids give a null image.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Stores PNG bytes under a new id and returns the address to show them: "image://forecast/<n>".
    static QUrl publish(const QByteArray &png);
    // The PNG bytes stored under an id ("<n>" or the whole address); empty when unknown or evicted.
    static QByteArray pngFor(const QString &id);
};
