// End-to-end harness: a private X display, the stand-in service and the real app, driven with
// xdotool and watched through its log and screen grabs.
#pragma once

#include <QColor>
#include <QImage>
#include <QMap>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace e2e {

// Paths of the programs under test, filled in by the build.
QString appProgram();
QString standinProgram();
QString sourceDir();

// What the harness starts, with the Debian package that brings each: a program looked up in PATH,
// or a file by its absolute path. scripts/setup installs them all (tests/setup checks that).
struct Requirement
{
    const char *program;
    const char *package;
};
inline constexpr char kFakeTimeLibrary[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
inline constexpr Requirement kRequirements[] = {
    {"Xvfb", "xvfb"},    {"xdotool", "xdotool"}, {"xprop", "x11-utils"},
    {"xwd", "x11-apps"}, {"openbox", "openbox"}, {kFakeTimeLibrary, "libfaketime"},
};
// One line for each requirement that is missing: "xwd not found (package x11-apps): run scripts/setup".
QStringList missingRequirements();

// Waits (spinning the event loop) until `done` holds or `timeoutMs` passes.
bool waitUntil(const std::function<bool()> &done, int timeoutMs);

// Exact colour test with a tolerance per channel (scaled or blended pixels are close, not equal).
bool near(QRgb a, QRgb b, int tolerance);

// A QProcess that gathers its output lines; killed when the object goes.
class LineProcess
{
public:
    LineProcess();
    ~LineProcess();
    LineProcess(const LineProcess &) = delete;
    LineProcess &operator=(const LineProcess &) = delete;

    bool start(const QString &program, const QStringList &arguments, const QProcessEnvironment &env);
    void stop();
    bool running() const;
    qint64 pid() const;
    int exitCode() const;
    bool waitForExit(int timeoutMs);

    QStringList lines() const { return m_lines; }
    // Lines with the leading "[date time] " removed.
    QStringList messages() const;
    int countMessages(const QString &prefix) const;
    // Waits until at least `count` messages start with `prefix`; returns the last such one.
    QString waitForMessage(const QString &prefix, int count = 1, int timeoutMs = 20000);

private:
    void readAvailable();
    std::unique_ptr<QProcess> m_process;
    QByteArray m_pending;
    QStringList m_lines;
};

// One Xvfb server on a free display number of its own, optionally with a window manager.
class XServer
{
public:
    ~XServer();
    bool start(const QSize &size = QSize(1280, 1024));
    bool startWindowManager();
    void stop();
    QString display() const { return m_display; }
    QProcessEnvironment environment() const;

    // Runs an X client program on this display to completion; its standard output.
    QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr,
                int timeoutMs = 15000) const;
    QByteArray runBytes(const QString &program, const QStringList &arguments, int *exitCode = nullptr,
                        int timeoutMs = 15000) const;
    // The whole screen as an image (xwd and a small XWD reader).
    QImage grabScreen() const;
    void click(QPoint screenPoint) const;
    void key(const QString &keyName) const;
    void type(const QString &text) const;
    // The visible top-level windows of a process.
    QList<qulonglong> windowsOf(qint64 pid) const;
    QRect geometry(qulonglong window) const;
    qulonglong activeWindow() const;

private:
    std::unique_ptr<QProcess> m_xvfb;
    std::unique_ptr<QProcess> m_wm;
    QString m_display;
};

// Reads an XWD dump (ZPixmap, 24 or 32 bits per pixel, either byte order).
QImage readXwd(const QByteArray &data);

// The stand-in service and the app on one X display, each run in a fresh configuration dir.
class Session
{
public:
    explicit Session(XServer &x);
    ~Session();

    // Starts the stand-in on the port (0: any free one). Stopping it (standin().stop()) and
    // starting it again on its port later is how a test takes the service away and brings it back.
    bool startStandin(quint16 port = 0);
    QString baseUrl() const { return m_baseUrl; }
    quint16 standinPort() const;
    LineProcess &standin() { return m_standin; }
    // Requests the stand-in answered on a path (from its request lines).
    int requestCount(const QString &path) const;
    // Fetches a path of the stand-in (GET), e.g. the picture the app asked for.
    QByteArray fetch(const QString &address) const;

    // Writes the preferences file before the app starts.
    void writePreferences(const QMap<QString, QString> &values);
    QString preferencesText() const;
    QString configDir() const;
    // The app's cache (XDG_CACHE_HOME), private to the session and kept across its app starts.
    QString cacheDir() const;
    // The forecast files in the app's cache.
    QStringList cachedForecasts() const;

    // The forecast source the app is started with: "picture" (the service's picture, what most
    // cases look at) unless set to "model".
    void setSource(const QString &source) { m_source = source; }

    // Starts the app against the stand-in (both sources' addresses); extra environment and
    // arguments as given.
    bool startApp(const QStringList &extraArguments = {}, const QMap<QString, QString> &extraEnv = {});
    LineProcess &app() { return m_app; }
    void stopApp();

    // Waits for the app's window and records its geometry.
    bool waitForWindow(int timeoutMs = 20000);
    QRect window() const { return m_window; }
    // The app's window, grabbed from the screen.
    QImage grabWindow() const;
    // Clicks a point given in window coordinates.
    void clickAt(QPoint windowPoint) const;

private:
    XServer &m_x;
    QTemporaryDir m_dir;
    LineProcess m_standin;
    LineProcess m_app;
    QString m_baseUrl;
    QString m_source = QStringLiteral("picture");
    QRect m_window;
};

// ---- Reading the screen ----

// Where the picture lies in a grab: the offset at which the picture's top band (its first
// `rows` rows, which the mask never covers) matches the grab exactly. Searches `area`.
std::optional<QPoint> locatePicture(const QImage &grab, const QImage &picture, const QRect &area, int rows = 100);
// Pixels of a colour inside a rectangle.
int countColour(const QImage &image, const QRect &rect, QRgb colour, int tolerance = 0);
// Rows (y ranges) of a rectangle that hold pixels far from `background`, merged into runs.
QList<QPair<int, int>> inkRuns(const QImage &image, const QRect &rect, const std::function<bool(QRgb)> &isInk);

} // namespace e2e
