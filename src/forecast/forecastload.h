// ForecastLoad: one forecast load (map page, then picture) and its pending result for the view.
#pragma once

#include "forecast/expected.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class AppState;
class ImageEx;
#include <QNetworkReply>

// The pending result of one forecast load, as the forecast view sees it: Waiting until the load
// ends, then Picture (imageSource is the address of the re-encoded picture, served by
// ForecastImageProvider) or Error (errorText says why). It ends exactly once, emitting finished().
//
// Overlapping loads: every rebuild of the home screen starts a new load, and only the newest one
// is shown. Starting a load supersedes the older loads of the same picture holder: their running
// request is aborted and they end at once with supersededError(), without touching AppState or
// the picture again. So a slow older load can never overwrite the picture, the run stamp or the
// picture size that the newest load has set, and the view can ignore every load but the newest.
class ForecastLoad : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Forecast loads are started by the home screen")

    Q_PROPERTY(Status status READ status NOTIFY finished)
    Q_PROPERTY(QUrl imageSource READ imageSource NOTIFY finished)
    Q_PROPERTY(QString errorText READ errorText NOTIFY finished)

public:
    enum Status { Waiting, Picture, Error };
    Q_ENUM(Status)

    explicit ForecastLoad(QObject *parent = nullptr);
    // A load destroyed while it waits aborts its request.
    ~ForecastLoad() override;

    Status status() const { return m_status; }
    bool isFinished() const { return m_status != Waiting; }
    QUrl imageSource() const { return m_imageSource; }
    QString errorText() const { return m_errorText; }

    // The error text of a load ended by a newer one.
    static QString supersededError();

    // Ends a waiting load with supersededError(), aborting its running request. No-op once ended.
    void supersede();

    // For the code running the load: the request now running (aborted by supersede), and the end
    // (ignored once the load has ended).
    void trackReply(QNetworkReply *reply) { m_reply = reply; }
    void complete(const Expected<QUrl> &result);

signals:
    // The load has ended; status, imageSource and errorText hold their final values.
    void finished();

private:
    Status m_status = Waiting;
    QUrl m_imageSource;
    QString m_errorText;
    QPointer<QNetworkReply> m_reply;
};

// Runs one forecast load for the current city and returns its pending result (owned by parent).
// Asks the map page at appSettings().serviceBaseUrl for the run stamp (forecastDate), builds the
// picture address with makeURL, downloads and decodes the picture into `picture`, records
// imageWidth/imageHeight (before any crop) and lastLoadMillis (ms since the epoch), cuts the
// advertising strip when hideAds is set and ends with the picture re-encoded as PNG. Log lines:
// "-> getPage(mainpage):  <page address>", "-> getImage(forecast):  <picture address>",
// "-> Image size: WxH", and "<!> Error during HTTP request: <error>" when the page request fails.
// A page status other than 200 shows the picture kept from before (or an error when there is
// none); a picture status other than 200 keeps and shows the previous picture.
//
// state, picture and lastLoadMillis must outlive the load; they belong to the home screen's state.
ForecastLoad *getPage(AppState &state, ImageEx &picture, qint64 &lastLoadMillis, QObject *parent);
