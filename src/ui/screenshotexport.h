// Saves the window as a PNG once a forecast is on screen, then ends the process (the --screenshot
// and --screenshot-first options: an export for users, a probe for end-to-end tests and benches).
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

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

    // Exits 0 after saving `file` (kCachedExitCode: see Moment::Fresh), or 1 with a message on
    // standard error when no forecast to save was shown within `timeoutSeconds` (a failed load
    // without a cached forecast ends so too) or the file cannot be written.
    ScreenshotExport(MyHomePageState &home, ForecastController &forecast, QString file, int timeoutSeconds,
                     Moment moment = Moment::Fresh, QObject *parent = nullptr);

private:
    // Decides whether the forecast on screen is the one to save, and with which exit status.
    void check();
    void capture(int exitCode);

    MyHomePageState &m_home;
    ForecastController &m_forecast;
    QString m_file;
    const Moment m_moment;
    QTimer m_timeout;
    // The view has reported a forecast on screen since the status last left Shown (a view made
    // anew reports again once its picture and mask are decoded).
    bool m_viewShown = false;
    bool m_capturing = false;
};
