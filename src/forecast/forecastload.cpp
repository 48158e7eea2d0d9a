#include "forecast/forecastload.h"

#include "app/appstate.h"
#include "app/logging.h"
#include "app/network.h"
#include "app/settings.h"
#include "app/weathermodel.h"
#include "forecast/imageex.h"
#include "forecast/meteoquery.h"
#include "forecast/runstamp.h"
#include "forecast/webrequest.h"

#include <QDateTime>
#include <QNetworkReply>
#include <QStringDecoder>

ForecastLoad::ForecastLoad(QObject *parent)
    : QObject(parent)
{
}

void ForecastLoad::supersede()
{
    if (isFinished())
        return;
    QPointer<QNetworkReply> reply = m_reply;
    m_superseded = true;
    fail(Failure{QStringLiteral("Superseded by a newer forecast load"), FailureKind::Network, 0});
    if (reply) {
        // Nobody waits for its answer: the abort must not come back as a failure to report.
        QObject::disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
}

void ForecastLoad::finishWithPicture(QImage picture)
{
    if (isFinished())
        return;
    m_picture = std::move(picture);
    end(Done);
}

void ForecastLoad::finishWithModel(std::shared_ptr<const ModelForecast> model, QByteArray answer)
{
    if (isFinished())
        return;
    m_model = std::move(model);
    m_answer = std::move(answer);
    end(Done);
}

void ForecastLoad::fail(Failure why)
{
    if (isFinished())
        return;
    m_failure = std::move(why);
    end(Failed);
}

void ForecastLoad::end(Status status)
{
    m_reply = nullptr;
    m_status = status;
    emit finished();
}

namespace {

// ---- The picture source ----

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

// The status of a finished request; nothing when it got no answer, which is logged and ends the
// load: "<!> Error during HTTP request: " for an address that cannot be requested or a broken
// transfer, `tooLargeLine` for a body over the request's cap.
std::optional<int> statusOrFail(ForecastLoad *load, const HttpResult &result, const QString &tooLargeLine)
{
    if (result.answered())
        return result.status;
    if (result.outcome == HttpResult::Outcome::TooLarge)
        debugPrintEx(tooLargeLine);
    else
        logRequestError(result.errorText);
    load->fail(requestFailure(result));
    return std::nullopt;
}

// The picture to show from the holder, or why there is none.
void finishWithHeldPicture(ForecastLoad *load, const ImageEx &picture)
{
    const Expected<QImage> shown = picture.imageAsPng();
    if (shown)
        load->finishWithPicture(*shown);
    else
        load->fail(shown.why());
}

// Steps after the picture request: sizes, load time, crop, the picture to show. Every failure
// logs one "<!> " line (a body over the cap was logged by the picture holder).
void finishPictureStep(ForecastLoad *load, const Expected<bool> &received, const QString &address, AppState &state,
                       ImageEx &picture)
{
    if (load->isFinished())
        return;
    if (!received) {
        const Failure &why = received.why();
        if (why.kind == FailureKind::Network || why.kind == FailureKind::Timeout)
            logRequestError(why.text);
        else if (why.text == ImageEx::noContentTypeError())
            debugPrintEx(QStringLiteral("<!> ") + why.text + QStringLiteral(": ") + address);
        load->fail(why);
        return;
    }
    if (!*received) {
        debugPrintEx(QStringLiteral("<!> The picture service answered with status %1: %2")
                         .arg(picture.lastStatus())
                         .arg(address));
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
    load->setLoadedAt(QDateTime::currentMSecsSinceEpoch());
    if (*received && picture.decodedImage())
        load->setFresh();
    if (!picture.decodedImage()) {
        // Nothing to show: the answer was no picture, or an error status with none kept from before.
        if (*received) {
            debugPrintEx(QStringLiteral("<!> The picture cannot be decoded: ") + address);
            load->fail(Failure{QStringLiteral("The picture cannot be decoded"), FailureKind::BadAnswer, 0});
        } else {
            load->fail(Failure{QStringLiteral("No picture: status %1").arg(picture.lastStatus()), FailureKind::Status,
                               picture.lastStatus()});
        }
        return;
    }
    if (state.hideAds()) {
        const Expected<void> cropped = picture.imageCrop(width, height);
        if (!cropped) {
            load->fail(cropped.why());
            return;
        }
    }
    finishWithHeldPicture(load, picture);
}

void continueWithPage(ForecastLoad *load, const HttpResult &result, const QString &address, AppState &state,
                      ImageEx &picture)
{
    if (load->isFinished())
        return;
    const std::optional<int> status =
        statusOrFail(load, result,
                     QStringLiteral("<!> The map page is larger than %1: ").arg(byteSizeText(kMaxPageBytes)) + address);
    if (!status)
        return;
    if (*status != 200) {
        debugPrintEx(QStringLiteral("<!> The map page answered with status %1: %2").arg(*status).arg(address));
        // No new run stamp and no new picture: show the kept picture again, if there is one.
        const Expected<QImage> kept = picture.imageAsPng();
        if (kept)
            load->finishWithPicture(*kept);
        else
            load->fail(statusFailure(result));
        return;
    }
    state.setForecastDate(runStampOf(pageText(result.body)));
    const QString pictureAddress = makeURL(state);
    debugPrintEx(QStringLiteral("-> getImage(forecast):  ") + pictureAddress);
    QString invalid;
    if (!isRequestableAddress(pictureAddress, &invalid)) {
        // A template that gives no address to request (the default one with a bad service
        // address, or a city's odd row or column): said now, nothing is sent.
        logRequestError(invalid);
        load->fail(Failure{invalid, FailureKind::BadAnswer, 0});
        return;
    }
    load->trackReply(picture.loadNetworkImage(pictureAddress, load,
                                              [load, pictureAddress, &state, &picture](const Expected<bool> &received) {
                                                  finishPictureStep(load, received, pictureAddress, state, picture);
                                              }));
}

// ---- The model source ----

const QString kRunsPath = QStringLiteral("/meteorograms/available");

QString seriesPath(Forecast::WeatherModel model)
{
    return QStringLiteral("/meteorograms/") + WeatherModels::name(model);
}

// Sends a request of the model load and hands a status-200 body to `next`; every other outcome
// goes to `failed` with its failure and the "<!> " line that says what was wrong (logged by
// whoever ends the load with it).
void modelRequest(ForecastLoad *load, const QString &address, const QByteArray &postBody,
                  std::function<void(const QByteArray &body)> next,
                  std::function<void(const Failure &, const QString &line)> failed)
{
    const HttpRequest request{address,          kMaxModelAnswerBytes,
                              postBody,         QByteArrayLiteral("application/json"),
                              kModelDeadlineMs, /*sameOriginRedirects=*/true};
    load->trackReply(sendHttpRequest(
        request, load, [load, address, next = std::move(next), failed = std::move(failed)](const HttpResult &result) {
            if (load->isFinished())
                return;
            if (!result.answered()) {
                const QString line = result.outcome == HttpResult::Outcome::TooLarge
                    ? QStringLiteral("<!> The model service's answer is larger than %1: ")
                            .arg(byteSizeText(kMaxModelAnswerBytes))
                        + address
                    : QStringLiteral("<!> Error during HTTP request: ") + result.errorText;
                failed(requestFailure(result), line);
                return;
            }
            if (result.status != 200) {
                failed(statusFailure(result),
                       QStringLiteral("<!> The model service answered with status %1: %2")
                           .arg(result.status)
                           .arg(address));
                return;
            }
            next(result.body);
        }));
}

// Ends the load with a failure and its "<!> " line, and the service's wish to wait if it has one.
void failWith(ForecastLoad *load, const Failure &why, const QString &line)
{
    debugPrintEx(line);
    if (why.retryAfter.isValid())
        debugPrintEx(QStringLiteral("<!> The model service asks to wait until ")
                     + why.retryAfter.toString(Qt::ISODate));
    load->fail(why);
}

void cannotRead(ForecastLoad *load, const Failure &why)
{
    debugPrintEx(QStringLiteral("<!> Cannot read the model's answer: ") + why.text);
    load->fail(why);
}

// One model load: what it asks for and the runs the list gave, newest first.
struct ModelLoad
{
    ForecastLoad *load;
    AppState &state;
    ModelRequest request;
    QList<qint64> runs;
};

void finishWithForecast(const std::shared_ptr<ModelLoad> &job, ModelForecast forecast, const QByteArray &answer,
                        bool fresh)
{
    auto model = std::make_shared<const ModelForecast>(std::move(forecast));
    job->state.setForecastDate(runStamp(model->run));
    if (fresh)
        debugPrintEx(QStringLiteral("-> Forecast: ") + forecastSummary(*model));
    job->load->setLoadedAt(QDateTime::currentMSecsSinceEpoch());
    if (fresh)
        job->load->setFresh();
    job->load->finishWithModel(std::move(model), answer);
}

// The answer held for this place and model, when it is of `run` and still reads.
std::optional<ModelForecast> knownAnswerOf(const ModelRequest &request, qint64 run)
{
    if (request.knownRun.isEmpty() || runStampTime(request.knownRun) != QDateTime::fromSecsSinceEpoch(run, Qt::UTC))
        return std::nullopt;
    Expected<ModelForecast> known = readSeriesAnswer(request.knownAnswer, run, WeatherModels::name(request.model));
    if (!known)
        return std::nullopt;
    return known.value();
}

// Shows the held answer when it is of the run: the service has nothing newer, so the series are
// not asked for again. True when it did.
bool finishUnchanged(const std::shared_ptr<ModelLoad> &job, qint64 run)
{
    std::optional<ModelForecast> known = knownAnswerOf(job->request, run);
    if (!known)
        return false;
    debugPrintEx(QStringLiteral("-> Forecast unchanged: run ") + runStamp(known->run));
    job->load->setConfirmed();
    finishWithForecast(job, std::move(*known), job->request.knownAnswer, false);
    return true;
}

// Why an answer that reads is not the whole run, or empty: its air temperature goes fewer steps
// than the model's runs have.
QString incompleteness(const ModelForecast &forecast, Forecast::WeatherModel model)
{
    const int complete = WeatherModels::completeSteps(model, forecast.intervalSeconds);
    if (forecast.airSteps >= complete)
        return {};
    return QStringLiteral("the run is incomplete (%1 of %2 steps)").arg(forecast.airSteps).arg(complete);
}

void getSeries(const std::shared_ptr<ModelLoad> &job, qsizetype index);

// The run at `index` failed for `why` (`line` its "<!> " line): the previous listed run once, or
// the end of the load. A service that asked to wait is not asked again.
void fallBack(const std::shared_ptr<ModelLoad> &job, qsizetype index, const Failure &why, const QString &line)
{
    if (index != 0 || job->runs.size() < 2 || why.retryAfter.isValid()) {
        failWith(job->load, why, line);
        return;
    }
    const qint64 previous = job->runs.at(1);
    debugPrintEx(QStringLiteral("-> Falling back to run %1: %2")
                     .arg(runStamp(QDateTime::fromSecsSinceEpoch(previous, Qt::UTC)), why.text));
    if (finishUnchanged(job, previous))
        return;
    getSeries(job, 1);
}

void getSeries(const std::shared_ptr<ModelLoad> &job, qsizetype index)
{
    const qint64 run = job->runs.at(index);
    const QString address = appSettings().apiUrl + seriesPath(job->request.model);
    const QByteArray body = seriesRequestBody(job->request.point.lat, job->request.point.lon, run);
    debugPrintEx(QStringLiteral("-> getSeries(model):  ") + address + QLatin1Char(' ') + QString::fromUtf8(body));
    modelRequest(
        job->load, address, body,
        [job, index, run](const QByteArray &answer) {
            Expected<ModelForecast> forecast = readSeriesAnswer(answer, run, WeatherModels::name(job->request.model));
            if (!forecast) {
                fallBack(job, index, forecast.why(),
                         QStringLiteral("<!> Cannot read the model's answer: ") + forecast.error());
                return;
            }
            const QString incomplete = incompleteness(*forecast, job->request.model);
            if (!incomplete.isEmpty()) {
                fallBack(job, index, Failure{incomplete},
                         QStringLiteral("<!> Cannot use the model's answer: ") + incomplete);
                return;
            }
            finishWithForecast(job, forecast.value(), answer, true);
        },
        [job, index](const Failure &why, const QString &line) {
            // No answer at all (unreachable, timed out) says nothing of the run: no fallback.
            if (why.kind == FailureKind::Network || why.kind == FailureKind::Timeout) {
                failWith(job->load, why, line);
                return;
            }
            Failure reason = why;
            if (why.kind == FailureKind::Status)
                reason.text = QStringLiteral("status %1").arg(why.status);
            fallBack(job, index, reason, line);
        });
}

} // namespace

ForecastLoad *getPage(AppState &state, ImageEx &picture, QObject *parent)
{
    auto *load = new ForecastLoad(parent);
    const QString address = pageUrl(state, appSettings().serviceBaseUrl);
    debugPrintEx(QStringLiteral("-> getPage(mainpage):  ") + address);
    HttpRequest request;
    request.address = address;
    request.maxBytes = kMaxPageBytes;
    request.deadlineMs = kPageDeadlineMs;
    load->trackReply(sendHttpRequest(request, load, [load, address, &state, &picture](const HttpResult &result) {
        continueWithPage(load, result, address, state, picture);
    }));
    return load;
}

ForecastLoad *getModelForecast(AppState &state, ModelPoint point, QObject *parent)
{
    ModelRequest request;
    request.point = point;
    return getModelForecast(state, request, parent);
}

ForecastLoad *getModelForecast(AppState &state, const ModelRequest &request, QObject *parent)
{
    auto *load = new ForecastLoad(parent);
    auto job = std::make_shared<ModelLoad>(ModelLoad{load, state, request, {}});
    const QString address = appSettings().apiUrl + kRunsPath;
    debugPrintEx(QStringLiteral("-> getRuns(model):  ") + address);
    modelRequest(
        load, address, QByteArray(),
        [job](const QByteArray &list) {
            const Expected<QList<qint64>> runs = readRuns(list, WeatherModels::name(job->request.model));
            if (!runs) {
                cannotRead(job->load, runs.why());
                return;
            }
            job->runs = *runs;
            if (!finishUnchanged(job, job->runs.first()))
                getSeries(job, 0);
        },
        [load](const Failure &why, const QString &line) { failWith(load, why, line); });
    return load;
}
