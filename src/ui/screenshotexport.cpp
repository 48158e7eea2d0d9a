#include "ui/screenshotexport.h"

#include "forecast/forecastcontroller.h"
#include "ui/myhomepagestate.h"

#include <QCoreApplication>
#include <QImage>
#include <QQuickWindow>

#include <cstdio>

namespace {

void fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::fflush(stderr);
    QCoreApplication::exit(1);
}

} // namespace

ScreenshotExport::ScreenshotExport(MyHomePageState &home, ForecastController &forecast, QString file,
                                   int timeoutSeconds, Moment moment, QObject *parent)
    : QObject(parent)
    , m_home(home)
    , m_forecast(forecast)
    , m_file(std::move(file))
    , m_moment(moment)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this, timeoutSeconds] {
        if (m_forecast.status() == ForecastController::Shown && m_forecast.fromCache())
            return fail(QStringLiteral("The fresh forecast did not come within %1 s (the cached one is on screen); no "
                                       "screenshot taken.")
                            .arg(timeoutSeconds));
        fail(QStringLiteral("No forecast was shown within %1 s; no screenshot taken.").arg(timeoutSeconds));
    });
    m_timeout.start(timeoutSeconds * 1000);
    // The view reports each forecast view it makes once that one is drawn; a forecast that replaces
    // another in the same view (the fresh one over the cached one) is there once the bindings have
    // taken the change in, i.e. after every direct receiver of changed(): hence the queued check.
    connect(&forecast, &ForecastController::shown, this, [this] {
        m_viewShown = true;
        check();
    });
    connect(&forecast, &ForecastController::changed, this, [this] {
        if (m_forecast.status() != ForecastController::Shown)
            m_viewShown = false; // the view goes; a new one reports when drawn
    });
    connect(&forecast, &ForecastController::changed, this, &ScreenshotExport::check, Qt::QueuedConnection);
}

ScreenshotExport::ScreenshotExport(MyHomePageState &home, ForecastController &forecast, Writer writer,
                                   int timeoutSeconds, QObject *parent)
    : ScreenshotExport(home, forecast, QString(), timeoutSeconds, Moment::Fresh, parent)
{
    m_writer = std::move(writer);
}

void ScreenshotExport::check()
{
    if (m_capturing || !m_viewShown || m_forecast.status() != ForecastController::Shown)
        return;
    if (m_moment == Moment::First)
        return capture(0);
    // The start's load is still on its way: the cached forecast on screen is not yet the answer.
    const ForecastLoad *load = m_forecast.currentLoad();
    if (!load || !load->isFinished())
        return;
    if (!m_forecast.fromCache())
        return capture(0);
    // The load failed: the cached forecast stays with its badge (a picture that waits for the
    // configuration is neither, and comes later).
    if (m_forecast.loadFailed())
        capture(kCachedExitCode);
}

void ScreenshotExport::capture(int exitCode)
{
    QQuickWindow *window = m_home.window();
    if (!window)
        return;
    m_capturing = true;
    // The forecast is in the scene; take the frame after it was drawn.
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this, window, exitCode] {
            m_timeout.stop();
            if (m_writer) {
                const QString failure = m_writer(window);
                if (!failure.isEmpty())
                    return fail(QStringLiteral("Cannot export the forecast: %1").arg(failure));
                return QCoreApplication::exit(exitCode);
            }
            const QImage image = window->grabWindow();
            if (image.isNull() || !image.save(m_file, "PNG"))
                return fail(QStringLiteral("Cannot write the screenshot to %1.").arg(m_file));
            QCoreApplication::exit(exitCode);
        },
        Qt::SingleShotConnection);
    window->update();
}
