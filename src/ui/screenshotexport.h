// Saves the window as a PNG once a forecast is on screen, then ends the process (the --screenshot
// and --screenshot-first options: an export for users, a probe for end-to-end tests and benches).
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QQuickWindow;

class ForecastController;
class MyHomePageState;

class ScreenshotExport : public QObject
{
    Q_OBJECT

public:
    enum class Moment {
        // The forecast of the start's own load: the fresh one when it comes; when that load fails,
        // the cached forecast with its failure badge (exit kCachedExitCode).
        Fresh,
        // The first forecast on screen, cached or fresh (exit 0).
        First,
    };
    // The exit status after saving the cached forecast because the fresh load failed.
    static constexpr int kCachedExitCode = 3;
    // What is saved instead of the window's picture (--export): writes the forecast of the window
    // and gives the reason of a failure, or empty.
    using Writer = std::function<QString(QQuickWindow *window)>;

    // Exits 0 after saving `file` (kCachedExitCode: see Moment::Fresh), or 1 with a message on
    // standard error when no forecast to save was shown within `timeoutSeconds` (a failed load
    // without a cached forecast ends so too) or the file cannot be written.
    ScreenshotExport(MyHomePageState &home, ForecastController &forecast, QString file, int timeoutSeconds,
                     Moment moment = Moment::Fresh, QObject *parent = nullptr);
    // The same wait, then `writer` saves the forecast; a failure exits 1 with its reason.
    ScreenshotExport(MyHomePageState &home, ForecastController &forecast, Writer writer, int timeoutSeconds,
                     QObject *parent = nullptr);

private:
    // Decides whether the forecast on screen is the one to save, and with which exit status.
    void check();
    void capture(int exitCode);

    MyHomePageState &m_home;
    ForecastController &m_forecast;
    QString m_file;
    Writer m_writer;
    const Moment m_moment;
    QTimer m_timeout;
    // The view has reported a forecast on screen since the status last left Shown (a view made
    // anew reports again once its picture and mask are decoded).
    bool m_viewShown = false;
    bool m_capturing = false;
};
