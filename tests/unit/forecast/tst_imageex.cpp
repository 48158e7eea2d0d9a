// ImageEx: decoding by signature, the clamped crop, PNG re-encoding, the image provider, and the
// download against the local stand-in service.
#include "app/network.h"
#include "forecast/forecastimageprovider.h"
#include "forecast/imageex.h"
#include "logcapture.h"
#include "meteogrampainter.h"
#include "standinserver.h"

#include <QBuffer>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTest>

#include <optional>

namespace {

// Row y has red = y % 256 and green = y / 256, column x has blue = x % 256: every pixel tells
// where it came from.
QImage rowCoded(int width, int height)
{
    // Format_RGB32 stores one 32-bit QRgb per pixel, so each scan line can be written as an array
    // of QRgb. Green holds only bits 8 to 15 of y, so a row number can be recovered only below
    // 65536.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(y & 0xFF, (y >> 8) & 0xFF, x & 0xFF);
    }
    return image;
}

// Inverts the row encoding of rowCoded: a pixel from row 339 has red 83 and green 1, and 83 | (1
// << 8) gives 339 back.
int sourceRow(QRgb pixel)
{
    return qRed(pixel) | (qGreen(pixel) << 8);
}

// Writes through a QBuffer into the returned array. If the writer fails, the warning names the
// format and the bytes come back empty or partial, so callers can tell that a writer plugin is
// missing.
QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qWarning("cannot encode %s: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

// The smallest GIF: one white pixel (Qt reads GIF but does not write it).
const QByteArray kOnePixelGif =
    QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

// Puts a PNG of the image in the download slot and decodes it, so the picture holds an image just
// as after a successful download. A failed QVERIFY here marks the test failed but returns only
// from this helper.
void holdPicture(ImageEx &picture, const QImage &image)
{
    picture.setDownloadedBytes(encode(image, "png"));
    QVERIFY(picture.decodeDownloadedBytes());
}

} // namespace

// Every test shares one server that listens for the whole run. Tests change its behaviour per path
// through setFault, and cleanup undoes that after each test function and each data row.
class TestImageEx : public QObject
{
    Q_OBJECT

private:
    StandinServer m_server;

    // Only the row parameter varies between requests. The server draws a different picture for
    // each row, so a later test can rebuild the exact body with MeteogramPainter::drawPng and the
    // same row, column and date.
    QString pictureAddress(const QString &row = QStringLiteral("339")) const
    {
        return m_server.baseUrl() + StandinServer::picturePath()
            + QStringLiteral("?ntype=0u&fdate=2024030506&row=%1&col=241&lang=en&dummy=1").arg(row);
    }

    // Runs loadNetworkImage to its completion.
    static Expected<bool> load(ImageEx &picture, const QString &address)
    {
        // The guard object passed as context lives until the wait below has finished.
        QObject context;
        std::optional<Expected<bool>> result;
        picture.loadNetworkImage(address, &context, [&result](const Expected<bool> &r) { result = r; });
        // qWaitFor runs the event loop until the callback has stored a result. A timeout becomes a
        // failed Expected, so callers fail a check instead of dereferencing an empty optional.
        if (!QTest::qWaitFor([&result] { return result.has_value(); }, 20000))
            return Expected<bool>::failure(QStringLiteral("test: no completion"));
        return *result;
    }

private slots:
    // No download test can run unless the server is listening.
    void initTestCase() { QVERIFY(m_server.listen()); }
    // Without this reset, a fault or request count left by one row would leak into the next. Tests
    // that compare request counts with 1 or 2 rely on the counts starting at zero.
    void cleanup()
    {
        m_server.clearFaults();
        m_server.resetCounts();
        // Undoes the 300 ms transfer timeout that the hang row of transferFailuresChangeNothing
        // sets on the shared network access.
        networkAccess().setTransferTimeout(QNetworkRequest::DefaultTransferTimeoutConstant);
    }

    void startsEmpty()
    {
        ImageEx picture;
        QVERIFY(!picture.downloadedBytes());
        QVERIFY(!picture.decodedImage());
        QCOMPARE(picture.width(), 0);
        QCOMPARE(picture.height(), 0);
    }

    // Each row gives the source size, the asked region, the expected result size and the source
    // row that lands at the top. Cropping drops the top 120 rows, so a 540x600 source keeps 480
    // rows starting at row 120.
    void crop_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<int>("firstRow");
        QTest::newRow("540x600, own size") << QSize(540, 600) << QSize(540, 600) << QSize(540, 480) << 120;
        QTest::newRow("540x660, own size") << QSize(540, 660) << QSize(540, 660) << QSize(540, 540) << 120;
        // With 121 rows, only row 120 is left after dropping 120. With 120 rows or fewer, nothing
        // would remain, so the result is the last row alone: row 119, row 49, or row 0 for a
        // single row.
        QTest::newRow("121 rows: one left") << QSize(540, 121) << QSize(540, 121) << QSize(540, 1) << 120;
        QTest::newRow("120 rows: the last row") << QSize(540, 120) << QSize(540, 120) << QSize(540, 1) << 119;
        QTest::newRow("50 rows: the last row") << QSize(630, 50) << QSize(630, 50) << QSize(630, 1) << 49;
        QTest::newRow("one row") << QSize(7, 1) << QSize(7, 1) << QSize(7, 1) << 0;
        // Asked regions are clamped to what is left after the 120 rows. A 5000x5000 request still
        // gives 540x480, and zero or negative sizes grow to a 1x1 region at row 120.
        QTest::newRow("smaller region") << QSize(540, 600) << QSize(100, 50) << QSize(100, 50) << 120;
        QTest::newRow("larger region clamped") << QSize(540, 600) << QSize(5000, 5000) << QSize(540, 480) << 120;
        QTest::newRow("empty region gives one pixel") << QSize(540, 600) << QSize(0, 0) << QSize(1, 1) << 120;
        QTest::newRow("negative region gives one pixel") << QSize(540, 600) << QSize(-3, -1) << QSize(1, 1) << 120;
    }
    // The top-left pixel proves the crop starts at the left edge, below the dropped rows. The
    // bottom-right pixel's row proves the kept rows are contiguous, and the top-right pixel's blue
    // proves the full width is kept.
    void crop()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, asked);
        QFETCH(QSize, expected);
        QFETCH(int, firstRow);
        ImageEx picture;
        holdPicture(picture, rowCoded(source.width(), source.height()));
        QVERIFY(picture.imageCrop(asked.width(), asked.height()));
        QCOMPARE(QSize(picture.width(), picture.height()), expected);
        // Takes a reference to the held image without copying it. No call between here and the
        // checks changes the picture.
        const QImage &cropped = *picture.decodedImage();
        QCOMPARE(cropped.size(), expected);
        QCOMPARE(sourceRow(cropped.pixel(0, 0)), firstRow);
        QCOMPARE(qBlue(cropped.pixel(0, 0)), 0);
        QCOMPARE(sourceRow(cropped.pixel(expected.width() - 1, expected.height() - 1)),
                 firstRow + expected.height() - 1);
        // Blue holds the column modulo 256, so the last column of a 540-wide crop, column 539,
        // reads as 27.
        QCOMPARE(qBlue(cropped.pixel(expected.width() - 1, 0)), (expected.width() - 1) & 0xFF);
        // The download and the uncropped picture stay as they were.
        QCOMPARE(picture.uncroppedImage()->size(), source);
    }

    // A second crop works on the already cropped image and drops another 120 rows: 660 becomes
    // 540, then 420, with source row 240 on top. revertCrop goes back to the full 660 rows, not
    // one step back.
    void cropTwiceRemovesAnother120Rows()
    {
        ImageEx picture;
        holdPicture(picture, rowCoded(540, 660));
        QVERIFY(picture.imageCrop(540, 660));
        QVERIFY(picture.imageCrop(picture.width(), picture.height()));
        QCOMPARE(picture.decodedImage()->size(), QSize(540, 420));
        QCOMPARE(sourceRow(picture.decodedImage()->pixel(0, 0)), 240);
        picture.revertCrop();
        QCOMPARE(picture.decodedImage()->size(), QSize(540, 660));
        QCOMPARE(sourceRow(picture.decodedImage()->pixel(0, 0)), 0);
    }

    // With nothing decoded, the crop fails with a non-empty message, both PNG exports fail, and
    // revertCrop leaves no image behind.
    void withoutPictureEverythingFails()
    {
        ImageEx picture;
        const Expected<void> cropped = picture.imageCrop(540, 660);
        QVERIFY(!cropped);
        QVERIFY(!cropped.error().isEmpty());
        QVERIFY(!picture.bufferAsPng());
        QVERIFY(!picture.imageAsPng());
        picture.revertCrop();
        QVERIFY(!picture.decodedImage());
    }

    // The service serves PNG; bytes of every other format the installed decoders read are
    // refused, whatever their signature, so they never reach those decoders.
    void onlyPngIsDecoded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size"); // 0 x 0: refused
        // A small 54x66 image keeps every encoded sample cheap to produce.
        const QImage image = rowCoded(54, 66);
        QTest::newRow("png") << encode(image, "png") << QSize(54, 66);
        // Each format is encoded with the installed Qt writers. If a writer is missing, encode
        // returns empty bytes and the check at the start of the test fails for that row.
        for (const char *format : {"jpeg", "bmp", "webp", "tiff", "ppm", "xpm"})
            QTest::newRow(format) << encode(image, format) << QSize(0, 0);
        // GIF is given as fixed bytes because Qt has no GIF writer.
        QTest::newRow("gif") << kOnePixelGif << QSize(0, 0);
    }
    void onlyPngIsDecoded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        // Rules out an empty sample from a missing writer plugin, which would be refused for the
        // wrong reason.
        QVERIFY(!bytes.isEmpty());
        // Each sample decodes with the installed decoders when the format is not restricted.
        QVERIFY(!QImage::fromData(bytes).isNull());
        ImageEx picture;
        picture.setDownloadedBytes(bytes);
        // The member decode and the static decodePicture must agree on every sample, and the size
        // is 0x0 whenever a sample is refused.
        QCOMPARE(picture.decodeDownloadedBytes(), !size.isEmpty());
        QCOMPARE(ImageEx::decodePicture(bytes).has_value(), !size.isEmpty());
        QCOMPARE(picture.width(), size.width());
        QCOMPARE(picture.height(), size.height());
    }

    // Every body here must fail to decode: text, an empty body, a PNG cut after its signature or
    // inside its data, and PNG headers declaring 50000x50000 or 6000x6000 pixels.
    void failedDecodeDropsThePicture_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray png = encode(rowCoded(540, 660), "png");
        QTest::newRow("HTML text") << QByteArray("<html><body>Service temporarily unavailable</body></html>");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("PNG signature only") << png.left(8);
        QTest::newRow("PNG header, data cut") << png.left(60);
        QTest::newRow("header declaring 50000 x 50000")
            << MeteogramPainter::pngDeclaring(StandinServer::kHugeSide, StandinServer::kHugeSide);
        QTest::newRow("header declaring 6000 x 6000") << MeteogramPainter::pngDeclaring(6000, 6000);
    }
    // A valid picture is held first, so the test proves that a failed decode clears the earlier
    // image rather than leaving it in place.
    void failedDecodeDropsThePicture()
    {
        QFETCH(QByteArray, bytes);
        ImageEx picture;
        holdPicture(picture, rowCoded(540, 660));
        picture.setDownloadedBytes(bytes);
        QVERIFY(!picture.decodeDownloadedBytes());
        QVERIFY(!picture.decodedImage());
        QVERIFY(!picture.uncroppedImage());
        QCOMPARE(picture.width(), 0);
        QCOMPARE(picture.height(), 0);
        QVERIFY(!picture.imageAsPng());
        // The failed bytes are kept, while the decoded and uncropped images are both gone.
        QCOMPARE(*picture.downloadedBytes(), bytes); // the bytes stay
    }

    // After one crop, the 540x660 image is 540x540. The export must start with the PNG signature
    // and decode to the same pixels.
    void bufferAsPngIsTheSamePicture()
    {
        ImageEx picture;
        holdPicture(picture, rowCoded(540, 660));
        QVERIFY(picture.imageCrop(540, 660));
        const Expected<QByteArray> png = picture.bufferAsPng();
        QVERIFY(png);
        QVERIFY(png->startsWith("\x89PNG\r\n\x1a\n"));
        QImage decoded;
        QVERIFY(decoded.loadFromData(*png, "PNG"));
        QCOMPARE(decoded.size(), QSize(540, 540));
        // Both sides are converted to RGB32 so the comparison covers pixels only, since a decoded
        // PNG's format can differ from the held image's.
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32),
                 picture.decodedImage()->convertToFormat(QImage::Format_RGB32));
    }

    // The display gets the held picture itself, and the provider serves it under a new address
    // every time it is published.
    void imageAsPngHandsTheHeldPictureToTheProvider()
    {
        ImageEx picture;
        holdPicture(picture, rowCoded(540, 660));
        const Expected<QImage> shown = picture.imageAsPng();
        QVERIFY(shown);
        QCOMPARE(shown->convertToFormat(QImage::Format_RGB32), rowCoded(540, 660));
        const QUrl first = ForecastImageProvider::publish(*shown);
        const QUrl second = ForecastImageProvider::publish(*shown);
        QCOMPARE(first.scheme(), QStringLiteral("image"));
        QCOMPARE(first.host(), QStringLiteral("forecast"));
        QVERIFY(first != second);

        ForecastImageProvider provider;
        QCOMPARE(provider.imageType(), QQuickImageProvider::Image);
        QSize size;
        // path().mid(1) drops the leading slash and leaves the id that requestImage takes. The
        // size written back is the image's full size.
        const QImage served = provider.requestImage(second.path().mid(1), &size, QSize());
        QCOMPARE(size, QSize(540, 660));
        QCOMPARE(served.convertToFormat(QImage::Format_RGB32), rowCoded(540, 660));
    }

    // Publishes one image more than the provider keeps, each 4 + i wide so that each can be told
    // apart. Only the first is evicted.
    void providerKeepsOnlyTheNewest()
    {
        QList<QUrl> urls;
        for (int i = 0; i <= ForecastImageProvider::kKeptEntries; ++i)
            urls << ForecastImageProvider::publish(rowCoded(4 + i, 3));
        ForecastImageProvider provider;
        // The size starts at -7x-7 so the check can prove that a missing id writes 0x0 back.
        QSize size(-7, -7);
        QVERIFY(provider.requestImage(urls.first().path().mid(1), &size, QSize()).isNull());
        QCOMPARE(size, QSize(0, 0));
        for (int i = 1; i < urls.size(); ++i)
            QCOMPARE(provider.requestImage(urls.at(i).path().mid(1), &size, QSize()).size(), QSize(4 + i, 3));
        QVERIFY(provider.requestImage(QStringLiteral("no-such-id"), &size, QSize()).isNull());
    }

    // The source is 540x660. A width of 270 alone gives height 330, a height of 330 alone gives
    // width 270, and 270x1000 fits the image inside the box while keeping its aspect.
    void providerHonoursTheRequestedSize_data()
    {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("none") << QSize() << QSize(540, 660);
        QTest::newRow("width only") << QSize(270, 0) << QSize(270, 330);
        QTest::newRow("height only") << QSize(0, 330) << QSize(270, 330);
        QTest::newRow("both, aspect kept") << QSize(270, 1000) << QSize(270, 330);
        QTest::newRow("same size") << QSize(540, 660) << QSize(540, 660);
    }
    void providerHonoursTheRequestedSize()
    {
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        const QUrl url = ForecastImageProvider::publish(rowCoded(540, 660));
        ForecastImageProvider provider;
        QSize size;
        QCOMPARE(provider.requestImage(url.path().mid(1), &size, requested).size(), expected);
        // Whatever size is requested, the reported size is the published image's own 540x660.
        QCOMPARE(size, QSize(540, 660));
    }

    // --- downloads from the stand-in ---

    void status200DecodesAndReleasesTheBody()
    {
        ImageEx picture;
        const Expected<bool> result = load(picture, pictureAddress());
        QVERIFY2(result, qPrintable(result.error()));
        QCOMPARE(*result, true);
        // Rebuilds the body the server sent for row 339 at width 540, so the decoded image can be
        // checked pixel for pixel.
        const QByteArray sent =
            MeteogramPainter::drawPng(540, QStringLiteral("339"), QStringLiteral("241"), QStringLiteral("2024030506"));
        QCOMPARE(*picture.decodedImage(), *ImageEx::decodePicture(sent));
        QCOMPARE(*picture.uncroppedImage(), *picture.decodedImage());
        // Once decoded, the body is not kept: the picture carries everything from then on.
        QVERIFY(!picture.downloadedBytes());
        // Exactly one request reached the picture path, so a successful load made no retry.
        QCOMPARE(m_server.requestCount(StandinServer::picturePath()), 1);
    }

    void otherStatusKeepsThePrevious_data()
    {
        QTest::addColumn<int>("status");
        // Any status other than 200 counts, including 201.
        for (int status : {201, 400, 404, 407, 418, 500, 503})
            QTest::addRow("%d", status) << status;
    }
    void otherStatusKeepsThePrevious()
    {
        QFETCH(int, status);
        ImageEx picture;
        QVERIFY(*load(picture, pictureAddress()));
        const QImage image = *picture.decodedImage();

        StandinServer::Fault fault;
        fault.status = status;
        m_server.setFault(StandinServer::picturePath(), fault);
        // A non-200 answer is a successful completion carrying false, not an error. The earlier
        // picture stays shown, and no body is kept.
        const Expected<bool> result = load(picture, pictureAddress(QStringLiteral("1")));
        QVERIFY2(result, qPrintable(result.error()));
        QCOMPARE(*result, false);
        // Two requests in all: the first load and this one, so there was no retry.
        QCOMPARE(m_server.requestCount(StandinServer::picturePath()), 2);
        QVERIFY(!picture.downloadedBytes());
        QCOMPARE(*picture.decodedImage(), image);
        const Expected<QImage> shown = picture.imageAsPng();
        QVERIFY(shown);
        QCOMPARE(shown->convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32));
    }

    void contentTypeInAnyLetterCase_data()
    {
        QTest::addColumn<QByteArray>("headerName");
        QTest::newRow("Content-Type") << QByteArray("Content-Type");
        QTest::newRow("content-type") << QByteArray("content-type");
        QTest::newRow("CONTENT-TYPE") << QByteArray("CONTENT-TYPE");
        QTest::newRow("cOnTeNt-tYpE") << QByteArray("cOnTeNt-tYpE");
    }
    // The load accepts the Content-Type header whatever the letter case of its name.
    void contentTypeInAnyLetterCase()
    {
        QFETCH(QByteArray, headerName);
        StandinServer::Fault fault;
        fault.contentTypeName = headerName;
        m_server.setFault(StandinServer::picturePath(), fault);
        ImageEx picture;
        const Expected<bool> result = load(picture, pictureAddress());
        QVERIFY2(result, qPrintable(result.error()));
        QCOMPARE(*result, true);
        QCOMPARE(picture.width(), 540);
    }

    // The first load gives a picture that must survive the failure that follows.
    void noContentTypeFailsButKeepsTheBytes()
    {
        ImageEx picture;
        QVERIFY(*load(picture, pictureAddress()));
        const QImage previous = *picture.decodedImage();

        StandinServer::Fault fault;
        fault.noContentType = true;
        m_server.setFault(StandinServer::picturePath(), fault);
        // A body without Content-Type fails with the named error. The body is kept as received,
        // equal to the picture drawn for row 7, but it is not decoded.
        const Expected<bool> result = load(picture, pictureAddress(QStringLiteral("7")));
        QVERIFY(!result);
        QCOMPARE(result.error(), ImageEx::noContentTypeError());
        QCOMPARE(
            *picture.downloadedBytes(),
            MeteogramPainter::drawPng(540, QStringLiteral("7"), QStringLiteral("241"), QStringLiteral("2024030506")));
        QCOMPARE(*picture.decodedImage(), previous); // not decoded
    }

    void undecodableBodyLeavesNoPicture_data()
    {
        QTest::addColumn<bool>("huge");
        QTest::newRow("HTML error text") << false;
        QTest::newRow("PNG declaring 50000 x 50000") << true;
    }
    // The download itself succeeds and completes with true, but the body cannot be decoded. The
    // previous picture is cleared, and the body is kept, unlike after a successful decode.
    void undecodableBodyLeavesNoPicture()
    {
        QFETCH(bool, huge);
        ImageEx picture;
        QVERIFY(*load(picture, pictureAddress()));

        StandinServer::Fault fault;
        fault.undecodable = !huge;
        fault.hugePicture = huge;
        m_server.setFault(StandinServer::picturePath(), fault);
        const Expected<bool> result = load(picture, pictureAddress());
        QVERIFY2(result, qPrintable(result.error()));
        QCOMPARE(*result, true);
        QVERIFY(!picture.decodedImage());
        QCOMPARE(picture.width(), 0);
        QCOMPARE(picture.height(), 0);
        QVERIFY(!picture.imageAsPng());
        QVERIFY(!picture.downloadedBytes()->isEmpty());
    }

    void transferFailuresChangeNothing_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("overCap");
        QTest::newRow("connection reset in the body") << true << false;
        QTest::newRow("server never answers") << false << false;
        QTest::newRow("a body over 16 MB") << false << true;
    }
    // Three ways the transfer can fail: the connection is reset inside the body, the server never
    // answers, or the body is one byte over kMaxPictureBytes. Each must leave the held picture as
    // it was.
    void transferFailuresChangeNothing()
    {
        QFETCH(bool, reset);
        QFETCH(bool, overCap);
        ImageEx picture;
        QVERIFY(*load(picture, pictureAddress()));
        const QImage image = *picture.decodedImage();

        // The hang row is the one with neither flag set.
        const bool hang = !reset && !overCap;
        if (hang)
            networkAccess().setTransferTimeout(300); // instead of the default 30 s
        StandinServer::Fault fault;
        fault.resetMidBody = reset;
        fault.hang = hang;
        if (overCap)
            fault.body = QByteArray(ImageEx::kMaxPictureBytes + 1, 'x');
        m_server.setFault(StandinServer::picturePath(), fault);
        // Collects the messages logged during the failed load.
        LogCapture log;
        const Expected<bool> result = load(picture, pictureAddress(QStringLiteral("2")));
        QVERIFY(!result);
        QVERIFY(!result.error().isEmpty());
        // The first load and this one, so no retry after a transfer failure.
        QCOMPARE(m_server.requestCount(StandinServer::picturePath()), 2);
        QVERIFY(!picture.downloadedBytes());
        QCOMPARE(*picture.decodedImage(), image);
        // Only the cap is logged here; the load that asked for the picture reports the rest.
        QCOMPARE(log.messages(),
                 overCap ? QStringList{QStringLiteral("<!> The picture is larger than 16 MB: ")
                                       + pictureAddress(QStringLiteral("2"))}
                         : QStringList());
    }

    // None of these is an http address with a host: empty, a blank inside the host, no host,
    // relative, file, qrc, a resource path, data, and ftp.
    void onlyWebAddressesAreRequested_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank inside the host") << QStringLiteral("http://127.0.0 .1/x.png");
        QTest::newRow("no host") << QStringLiteral("http:///x.png");
        QTest::newRow("relative") << QStringLiteral("mgram_pict.php?row=1");
        QTest::newRow("file") << QStringLiteral("file://") + QStringLiteral(METEOGRAM_SOURCE_DIR)
                + QStringLiteral("/CMakeLists.txt");
        QTest::newRow("qrc") << QStringLiteral("qrc:/qt/qml/Meteogram/assets/cities.json");
        QTest::newRow("resource path") << QStringLiteral(":/qt/qml/Meteogram/assets/cities.json");
        QTest::newRow("data") << QStringLiteral("data:image/png;base64,iVBORw0KGgo=");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/x.png");
    }
    void onlyWebAddressesAreRequested()
    {
        QFETCH(QString, address);
        ImageEx picture;
        // A held 5x5 image lets the test prove that a refused address leaves the picture
        // untouched.
        holdPicture(picture, rowCoded(5, 5));
        const QImage held = *picture.decodedImage();
        QObject context;
        std::optional<Expected<bool>> result;
        // A refused address gets a null return instead of a pending request.
        QCOMPARE(picture.loadNetworkImage(address, &context, [&result](const Expected<bool> &r) { result = r; }),
                 nullptr);
        // Even a refusal reports through the event loop, so the callback has not run by the time
        // the call returns.
        QVERIFY(!result.has_value()); // the completion never comes from inside the call
        QVERIFY(QTest::qWaitFor([&result] { return result.has_value(); }, 5000));
        QVERIFY(!*result);
        QVERIFY(!result->error().isEmpty());
        QCOMPARE(*picture.decodedImage(), held);
    }

    // With a null context, the completion still arrives, both for a successful download and for a
    // refused address.
    void completesWithoutAGuardObject()
    {
        ImageEx picture;
        std::optional<Expected<bool>> result;
        QVERIFY(
            picture.loadNetworkImage(pictureAddress(), nullptr, [&result](const Expected<bool> &r) { result = r; }));
        QVERIFY(QTest::qWaitFor([&result] { return result.has_value(); }, 20000));
        QVERIFY(*result && **result);
        result.reset();
        QCOMPARE(picture.loadNetworkImage(QStringLiteral("file:///x"), nullptr,
                                          [&result](const Expected<bool> &r) { result = r; }),
                 nullptr);
        QVERIFY(QTest::qWaitFor([&result] { return result.has_value(); }, 5000));
        QVERIFY(!*result);
    }

    // The server never answers, so the download is still pending when the picture is destroyed.
    // The context outlives the picture, so the callback is not cut off by its context.
    void destroyedHolderAbortsItsDownload()
    {
        StandinServer::Fault fault;
        fault.hang = true;
        m_server.setFault(StandinServer::picturePath(), fault);
        QObject context;
        bool called = false;
        {
            ImageEx picture;
            QVERIFY(picture.loadNetworkImage(pictureAddress(), &context,
                                             [&called](const Expected<bool> &) { called = true; }));
            // Waits until the server has seen the request, so the picture is destroyed with a
            // download in flight.
            QVERIFY(QTest::qWaitFor([this] { return m_server.requestCount(StandinServer::picturePath()) == 1; }, 5000));
        }
        // Lets any queued completion run before checking that the callback was never called.
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }
};

// Creates the application object and runs every private slot in turn. The moc include is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestImageEx)
#include "tst_imageex.moc"
