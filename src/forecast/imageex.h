// ImageEx: the holder of the meteogram picture, kept by the ForecastController across forecast loads.
#pragma once

#include "forecast/expected.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QNetworkReply> // complete for the QPointer list below
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

struct HttpResult;
class QObject;

// Downloads the meteogram's bytes, decodes them (PNG only: the format the service serves), can cut the 120-row
// advertising strip off the top and hands the result to the display. The ForecastController owns the one instance; a
// load that gets no new picture shows the one kept from before.
//
// Besides the picture as it stands (decodedImage, possibly cropped) the holder keeps the picture
// exactly as decoded from the last download, so a load can start every crop from the uncropped
// picture (revertCrop) and a kept picture never loses its rows twice.
//
// Everything runs on the thread that owns networkAccess() (the UI thread).
class ImageEx
{
public:
    // The error text of a status-200 picture response that carries no content-type header.
    static QString noContentTypeError();

    ImageEx() = default;
    // Aborts the downloads still running; their completions are not called.
    ~ImageEx();
    ImageEx(const ImageEx &) = delete;
    ImageEx &operator=(const ImageEx &) = delete;

    // Body of the last status-200 picture response, exactly as received, while it is not decoded:
    // a body that decodes is released at once (the decoded picture is all that is shown or cached
    // from then on, and the body could be up to kMaxPictureBytes kept for nothing until the next).
    const std::optional<QByteArray> &downloadedBytes() const { return m_downloadedBytes; }
    // The picture to show: decoded from downloadedBytes, replaced by its cropped form by imageCrop.
    const std::optional<QImage> &decodedImage() const { return m_decodedImage; }
    // The picture as decoded from the last download, never cropped.
    const std::optional<QImage> &uncroppedImage() const { return m_uncroppedImage; }

    // Completion of loadNetworkImage: true when a status-200 response was received (whatever its
    // decode gave), false for any other status; a failure carries the error's text.
    using LoadDone = std::function<void(const Expected<bool> &result)>;

    // Sends a GET for the address through sendHttpRequest (app/network.h), with the deadline
    // kPictureDeadlineMs, and later calls `done` on this thread, unless `context` (when given) was
    // destroyed first, which aborts the download. Only http and https addresses are requested; any
    // other scheme, like an unparsable address, fails.
    // A body over kMaxPictureBytes is refused while it arrives: the load fails, nothing changes and
    // "<!> The picture is larger than 16 MB: <address>" is logged. On status 200 the body replaces
    // downloadedBytes; without a content-type header (name compared without regard to letter case)
    // the load fails and the bytes stay undecoded, otherwise they are decoded and the result
    // replaces decodedImage (a failed decode leaves no picture). Other statuses change nothing.
    // Returns the running reply so a caller can abort it (nullptr when nothing was sent); an
    // aborted load completes with an error.
    QNetworkReply *loadNetworkImage(const QString &address, QObject *context, LoadDone done);

    // The status of the last download the server answered; 0 before the first.
    int lastStatus() const { return m_lastStatus; }

    // Stores bytes as a status-200 download would, without decoding them.
    void setDownloadedBytes(const QByteArray &bytes) { m_downloadedBytes = bytes; }
    // Decodes downloadedBytes into decodedImage (and uncroppedImage) and releases the bytes; false,
    // no picture and the bytes kept, when the bytes are not a PNG, do not decode or the picture
    // declares more than kMaxDecodedPixels.
    bool decodeDownloadedBytes();

    // Replaces decodedImage by the region starting at column 0, row 120 with the given size,
    // clamped to the picture: start column into 0..W-1, start row into 0..H-1, width to at most W
    // minus the start column, height to at most H minus the start row (a size below 1 counts as 1).
    // Fails when there is no picture.
    Expected<void> imageCrop(int width, int height);
    // Puts back the picture as decoded from the last download (no-op when there is none).
    void revertCrop() { m_decodedImage = m_uncroppedImage; }
    // Forgets the download and its picture, as before the first.
    void clear()
    {
        m_downloadedBytes.reset();
        m_decodedImage.reset();
        m_uncroppedImage.reset();
    }

    // Size of decodedImage, 0 when there is none.
    int width() const { return m_decodedImage ? m_decodedImage->width() : 0; }
    int height() const { return m_decodedImage ? m_decodedImage->height() : 0; }

    // decodedImage encoded as a PNG file (lossless, zlib level 1); fails when there is no picture.
    Expected<QByteArray> bufferAsPng() const;
    // The picture to display: decodedImage itself. The display takes the decoded picture as it
    // is, so there is no PNG round trip (encode here, decode again for the screen) on the UI
    // thread; what reaches the screen is pixel for pixel what a PNG would have carried. Fails when
    // there is no picture.
    Expected<QImage> imageAsPng() const;

    // Decodes a PNG picture from bytes (fresh or cached); bytes of any other format give nothing.
    static std::optional<QImage> decodePicture(const QByteArray &bytes);
    // The region of imageCrop: from column 0, row 120, the given size, clamped to the picture.
    static QImage cropRegion(const QImage &image, int width, int height);
    // A picture without its advertising strip: cropRegion with the picture's own size.
    static QImage cropStrip(const QImage &image) { return cropRegion(image, image.width(), image.height()); }
    // A picture as a PNG file (lossless, zlib level 1); empty bytes when it cannot be written.
    static QByteArray encodePng(const QImage &image);
    // A meteogram picture is some 60 KB; a larger body is refused while it arrives.
    static constexpr qint64 kMaxPictureBytes = 16 * 1024 * 1024;
    // The most time the picture's request may take, however the server spaces its bytes.
    static constexpr int kPictureDeadlineMs = 60 * 1000;
    // Larger pictures are refused before their pixels are allocated (a meteogram has ~0.4 million).
    static constexpr qint64 kMaxDecodedPixels = 25'000'000;
    // Rows of the advertising strip at the top of the service's picture.
    static constexpr int kStripRows = 120;

private:
    void finishDownload(const HttpResult &result, const QString &address, const LoadDone &done);

    std::optional<QByteArray> m_downloadedBytes;
    std::optional<QImage> m_decodedImage;
    std::optional<QImage> m_uncroppedImage;
    int m_lastStatus = 0;
    QList<QPointer<QNetworkReply>> m_running;
};
