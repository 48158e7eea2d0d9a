#include "forecast/imageex.h"

#include "app/logging.h"
#include "app/network.h"
#include "forecast/webrequest.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QNetworkReply>

#include <algorithm>

QString ImageEx::noContentTypeError()
{
    return QStringLiteral("The picture response has no content-type header");
}

ImageEx::~ImageEx()
{
    for (const QPointer<QNetworkReply> &reply : std::as_const(m_running)) {
        if (!reply)
            continue;
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

QNetworkReply *ImageEx::loadNetworkImage(const QString &address, QObject *context, LoadDone done)
{
    m_running.removeAll(nullptr);
    HttpRequest request;
    request.address = address;
    request.maxBytes = kMaxPictureBytes;
    request.deadlineMs = kPictureDeadlineMs;
    QNetworkReply *reply =
        sendHttpRequest(request, context, [this, address, done = std::move(done)](const HttpResult &result) {
            // An address that cannot be requested started no download, so the holder may already be
            // gone (it only cancels its running downloads): its completion leaves the holder alone.
            if (result.outcome == HttpResult::Outcome::BadAddress)
                done(Expected<bool>::failure(requestFailure(result)));
            else
                finishDownload(result, address, done);
        });
    if (reply)
        m_running.append(reply);
    return reply;
}

void ImageEx::finishDownload(const HttpResult &result, const QString &address, const LoadDone &done)
{
    m_running.removeIf([](const QPointer<QNetworkReply> &reply) { return !reply || reply->isFinished(); });
    if (!result.answered()) {
        if (result.outcome == HttpResult::Outcome::TooLarge)
            debugPrintEx(QStringLiteral("<!> The picture is larger than %1: ").arg(byteSizeText(kMaxPictureBytes))
                         + address);
        done(Expected<bool>::failure(requestFailure(result)));
        return;
    }
    m_lastStatus = result.status;
    if (result.status != 200) {
        done(false);
        return;
    }
    m_downloadedBytes = result.body;
    // Header names are compared without regard to letter case; the value is not looked at.
    if (!result.hasHeader("content-type")) {
        done(Expected<bool>::failure(noContentTypeError()));
        return;
    }
    decodeDownloadedBytes();
    done(true);
}

std::optional<QImage> ImageEx::decodePicture(const QByteArray &bytes)
{
    // The service serves PNG only. Every other decoder installed (TIFF, WebP, TGA and more) is
    // code that bytes from the network or the cache need never reach.
    if (!bytes.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n")))
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false); // the PNG decoder or none
    // The declared size is known from the header; refuse absurd sizes before any allocation.
    const QSize declared = reader.size();
    if (declared.isValid() && qint64(declared.width()) * declared.height() > kMaxDecodedPixels)
        return std::nullopt;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return image;
}

bool ImageEx::decodeDownloadedBytes()
{
    m_decodedImage = m_downloadedBytes ? decodePicture(*m_downloadedBytes) : std::nullopt;
    m_uncroppedImage = m_decodedImage;
    if (!m_decodedImage)
        return false;
    m_downloadedBytes.reset();
    return true;
}

QImage ImageEx::cropRegion(const QImage &image, int width, int height)
{
    // Clamped by hand: QImage::copy pads a rectangle reaching outside the picture and copies the
    // whole picture for an empty one.
    const int x = std::clamp(0, 0, image.width() - 1);
    const int y = std::clamp(kStripRows, 0, image.height() - 1);
    const int w = std::clamp(width, 1, image.width() - x);
    const int h = std::clamp(height, 1, image.height() - y);
    return image.copy(x, y, w, h);
}

Expected<void> ImageEx::imageCrop(int width, int height)
{
    if (!m_decodedImage)
        return Expected<void>::failure(QStringLiteral("There is no picture to crop"));
    m_decodedImage = cropRegion(*m_decodedImage, width, height);
    return {};
}

QByteArray ImageEx::encodePng(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Quality 80 is zlib level 1: the flat colours of a meteogram compress almost as well as at
    // the default level, in a fraction of the time.
    writer.setQuality(80);
    return writer.write(image) ? png : QByteArray();
}

Expected<QByteArray> ImageEx::bufferAsPng() const
{
    if (!m_decodedImage)
        return Expected<QByteArray>::failure(QStringLiteral("There is no picture to encode"));
    QByteArray png = encodePng(*m_decodedImage);
    if (png.isEmpty())
        return Expected<QByteArray>::failure(QStringLiteral("PNG encoding failed"));
    return png;
}

Expected<QImage> ImageEx::imageAsPng() const
{
    if (!m_decodedImage)
        return Expected<QImage>::failure(QStringLiteral("There is no picture to show"));
    return *m_decodedImage;
}
