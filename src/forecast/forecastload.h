// ForecastLoad: one forecast load of either source and its pending result; getPage (the picture
// source's two requests) and getModelForecast (the model source's two requests) start one.
#pragma once

#include "app/source.h"
#include "forecast/expected.h"
#include "forecast/modelforecast.h"

#include <QByteArray>
#include <QImage>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class AppState;
class ImageEx;

// The pending result of one forecast load. It ends exactly once, emitting finished(): Done with
// the picture to show (picture source) or the model's numbers (model source), or Failed with the
// failure that ended it. A load that a newer one supersedes ends Failed at once, its running
// request aborted, and touches nothing any more: only the newest load writes the shared state.
class ForecastLoad : public QObject
{
    Q_OBJECT

public:
    enum Status { Waiting, Done, Failed };

    explicit ForecastLoad(QObject *parent = nullptr);

    Status status() const { return m_status; }
    bool isFinished() const { return m_status != Waiting; }
    bool superseded() const { return m_superseded; }

    // Done, picture source: the picture as it is shown (decoded, the strip cut when asked).
    const QImage &picture() const { return m_picture; }
    // Done, model source: the model's numbers and the series answer exactly as received.
    const std::shared_ptr<const ModelForecast> &model() const { return m_model; }
    const QByteArray &answer() const { return m_answer; }
    // Failed: why.
    const Failure &failure() const { return m_failure; }

    // The wall-clock time (ms since the epoch) at which the load recorded a load: the picture
    // source after its picture step with a status-200 page, the model source once its answer was
    // read; 0 when it got that far.
    qint64 loadedAtMillis() const { return m_loadedAtMillis; }
    // Done with an answer the service gave now, not a picture kept from an earlier load (a page or
    // picture status other than 200 shows the kept one again).
    bool isFresh() const { return m_fresh; }
    // Done with the answer the app held, which the service confirmed is still of its newest run:
    // the same forecast, checked now.
    bool isConfirmed() const { return m_confirmed; }

    // Ends a waiting load as superseded and aborts its running request. No-op once ended.
    void supersede();

    // For the code running the load: the request now running (aborted by supersede), the time it
    // recorded, and the end (ignored once the load has ended).
    void trackReply(QNetworkReply *reply) { m_reply = reply; }
    void setLoadedAt(qint64 millis) { m_loadedAtMillis = millis; }
    void setFresh() { m_fresh = true; }
    void setConfirmed() { m_confirmed = true; }
    void finishWithPicture(QImage picture);
    void finishWithModel(std::shared_ptr<const ModelForecast> model, QByteArray answer);
    void fail(Failure why);

signals:
    // The load has ended; its status and result hold their final values.
    void finished();

private:
    void end(Status status);

    Status m_status = Waiting;
    bool m_superseded = false;
    QImage m_picture;
    std::shared_ptr<const ModelForecast> m_model;
    QByteArray m_answer;
    Failure m_failure;
    qint64 m_loadedAtMillis = 0;
    bool m_fresh = false;
    bool m_confirmed = false;
    QPointer<QNetworkReply> m_reply;
};

// The picture source's load for the current city (owned by parent). Asks the map page at
// appSettings().serviceBaseUrl for the run stamp (forecastDate), builds the picture address with
// makeURL, downloads and decodes the picture into `picture`, records imageWidth/imageHeight
// (before any crop) and its load time, cuts the advertising strip when hideAds is set and ends
// with the picture to show. Log lines: "-> getPage(mainpage):  <page address>",
// "-> getImage(forecast):  <picture address>", "-> Image size: WxH". Each failure logs one "<!> "
// line: "<!> Error during HTTP request: <error>" when either request cannot be sent, breaks or
// passes its deadline (kPageDeadlineMs, ImageEx::kPictureDeadlineMs), "<!> The map page is larger
// than 1 MB: <page address>" when the page passes kMaxPageBytes (the picture has its own cap and
// line, ImageEx::kMaxPictureBytes), "<!> The map page answered with status N: <page address>",
// "<!> The picture service answered with status N: <picture address>", "<!> The picture response
// has no content-type header: <picture address>" and "<!> The picture cannot be decoded: <picture
// address>" (after "-> Image size: 0x0"). A page or picture status other than 200 still shows the
// picture kept from before (and fails when there is none).
//
// state and picture must outlive the load.
ForecastLoad *getPage(AppState &state, ImageEx &picture, QObject *parent);

// The map page is a few kilobytes of script and HTML; a larger body is refused while it arrives.
inline constexpr qint64 kMaxPageBytes = 1024 * 1024;
// The most time the map page's request may take, however the server spaces its bytes.
inline constexpr int kPageDeadlineMs = 30 * 1000;
// The most time each of the model service's requests (run list, series) may take.
inline constexpr int kModelDeadlineMs = 60 * 1000;

// Where the model's numbers are asked for: the city's point.
struct ModelPoint
{
    double lat = 0;
    double lon = 0;
};

// What a model load asks for: the point, the model (after the area rule), and the answer already
// held for this place and model (the cache's), with its run stamp (YYYYMMDDHH; empty for none).
struct ModelRequest
{
    ModelPoint point;
    Forecast::WeatherModel model = Forecast::WeatherModel::Um4_60;
    QString knownRun;
    QByteArray knownAnswer;
};

// The model source's load (owned by parent): the run list at appSettings().apiUrl
// ("/meteorograms/available"), then the series of the model's newest listed run for the point
// ("/meteorograms/<model>", a JSON POST), each within kModelDeadlineMs and following redirects only
// within the API's own origin (a redirect elsewhere is an answer with its status). On success sets
// forecastDate to the run (YYYYMMDDHH, UTC) and logs "-> Forecast: " + forecastSummary(). Log
// lines: "-> getRuns(model):  <address>", "-> getSeries(model):  <address> <body>"; a failed
// request (unreachable, past the deadline, a status other than 200, a body over
// kMaxModelAnswerBytes) or an answer that cannot be read logs one line "<!> " + what was wrong.
//
// - Unchanged: when the held answer is of the newest listed run (and reads), the series are not
//   asked for: "-> Forecast unchanged: run <YYYYMMDDHH>", and the load ends Done with the held
//   answer (not fresh).
// - Fallback: when the newest run's series fail (a status, an unreadable answer, no air
//   temperature) or are incomplete (fewer steps than the model's runs have), the previous listed
//   run is asked for once: "-> Falling back to run <YYYYMMDDHH>: <why>" (the held answer serves
//   when it is of that run). Only when that fails too does the load end Failed, with its failure.
// - A 429 or 503 answer with Retry-After ends the load at once, the failure's retryAfter set
//   ("<!> The model service asks to wait until <ISO time>"); no other request follows it.
//
// state must outlive the load.
ForecastLoad *getModelForecast(AppState &state, const ModelRequest &request, QObject *parent);
// The same for um4_60 with nothing held.
ForecastLoad *getModelForecast(AppState &state, ModelPoint point, QObject *parent);
