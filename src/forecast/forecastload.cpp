#include "forecast/forecastload.h"

#include "app/appstate.h"
#include "app/logging.h"
#include "app/network.h"
#include "app/settings.h"
#include "forecast/imageex.h"
#include "forecast/meteoquery.h"
#include "forecast/webrequest.h"

#include <QDateTime>
#include <QHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

ForecastLoad::ForecastLoad(QObject *parent)
    : QObject(parent)
{
}

ForecastLoad::~ForecastLoad()
{
    if (isFinished() || !m_reply)
        return;
    // Ended quietly: the abort's completion finds the load finished and does nothing.
    m_status = Error;
    m_errorText = supersededError();
    m_reply->abort();
}

QString ForecastLoad::supersededError()
{
    return QStringLiteral("Superseded by a newer forecast load");
}

void ForecastLoad::supersede()
{
    if (isFinished())
        return;
    QPointer<QNetworkReply> reply = m_reply;
    complete(Expected<QUrl>::failure(supersededError()));
    if (reply)
        reply->abort();
}

void ForecastLoad::complete(const Expected<QUrl> &result)
{
    if (isFinished())
        return;
    m_reply = nullptr;
    if (result) {
        m_status = Picture;
        m_imageSource = *result;
    } else {
        m_status = Error;
        m_errorText = result.error();
    }
    emit finished();
}

namespace {

// The newest load of each picture holder; a new load supersedes it.
QHash<const ImageEx *, QPointer<ForecastLoad>> &newestLoads()
{
    static QHash<const ImageEx *, QPointer<ForecastLoad>> loads;
    return loads;
}

// The page body as UTF-8 text. A leading byte-order mark is kept as a character (QString::fromUtf8
// would drop it), so a page that starts with one fails the script-prefix test.
QString pageText(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(body);
}

void logRequestError(const QString &error)
{
    debugPrintEx(QStringLiteral("<!> Error during HTTP request: ") + error);
}

// Steps after the picture request: sizes, load time, crop, the displayable picture.
void finishWithPicture(ForecastLoad *load, const Expected<bool> &received, AppState &state, ImageEx &picture,
                       qint64 &lastLoadMillis)
{
    if (load->isFinished())
        return;
    if (!received) {
        load->complete(Expected<QUrl>::failure(received.error()));
        return;
    }
    // Each downloaded picture is cropped once: the crop always starts from the picture as
    // decoded, so a load that got no new picture (status other than 200) does not cut another
    // 120 rows off the kept one, and the sizes below are always those before any crop.
    picture.revertCrop();
    const int width = picture.width();
    const int height = picture.height();
    debugPrintEx(QStringLiteral("-> Image size: %1x%2").arg(width).arg(height));
    state.setImageWidth(width);
    state.setImageHeight(height);
    lastLoadMillis = QDateTime::currentMSecsSinceEpoch();
    if (state.hideAds()) {
        const Expected<void> cropped = picture.imageCrop(width, height);
        if (!cropped) {
            load->complete(Expected<QUrl>::failure(cropped.error()));
            return;
        }
    }
    load->complete(picture.imageAsPng());
}

void continueWithPage(ForecastLoad *load, QNetworkReply *reply, AppState &state, ImageEx &picture,
                      qint64 &lastLoadMillis)
{
    if (load->isFinished())
        return;
    const std::optional<int> status = httpStatusOf(*reply);
    if (!status) {
        logRequestError(reply->errorString());
        load->complete(Expected<QUrl>::failure(reply->errorString()));
        return;
    }
    if (*status != 200) {
        // No new run stamp and no new picture: show the kept picture again, if there is one.
        load->complete(picture.imageAsPng());
        return;
    }
    state.setForecastDate(runStampOf(pageText(reply->readAll())));
    const QString address = makeURL(state);
    debugPrintEx(QStringLiteral("-> getImage(forecast):  ") + address);
    load->trackReply(picture.loadNetworkImage(
        address, load, [load, &state, &picture, &lastLoadMillis](const Expected<bool> &received) {
            finishWithPicture(load, received, state, picture, lastLoadMillis);
        }));
}

} // namespace

ForecastLoad *getPage(AppState &state, ImageEx &picture, qint64 &lastLoadMillis, QObject *parent)
{
    auto *load = new ForecastLoad(parent);
    newestLoads().removeIf([](const auto &entry) { return entry.value().isNull(); });
    QPointer<ForecastLoad> &newest = newestLoads()[&picture];
    if (newest)
        newest->supersede();
    newest = load;

    const QString address = pageUrl(state, appSettings().serviceBaseUrl);
    debugPrintEx(QStringLiteral("-> getPage(mainpage):  ") + address);
    const Expected<QUrl> url = parseWebAddress(address);
    if (!url) {
        logRequestError(url.error());
        // The pending result ends later, so the caller can connect to finished() first.
        QTimer::singleShot(0, load, [load, error = url.error()] { load->complete(Expected<QUrl>::failure(error)); });
        return load;
    }
    QNetworkReply *reply = networkAccess().get(QNetworkRequest(*url));
    load->trackReply(reply);
    QObject::connect(reply, &QNetworkReply::finished, load, [load, reply, &state, &picture, &lastLoadMillis] {
        continueWithPage(load, reply, state, picture, lastLoadMillis);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    return load;
}
