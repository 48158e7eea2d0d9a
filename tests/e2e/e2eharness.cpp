#include "e2eharness.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include <csignal>
#include <unistd.h>

namespace e2e {

// The three paths are string literals from macros defined when the tests are built.
QString appProgram()
{
    return QStringLiteral(METEOGRAM_APP);
}
QString standinProgram()
{
    return QStringLiteral(METEOGRAM_STANDIN);
}
QString sourceDir()
{
    return QStringLiteral(METEOGRAM_SOURCE_DIR);
}

// A requirement given as an absolute path must exist there; any other is looked up on the
// executable search path. The result holds one message per missing program, and is empty when
// nothing is missing.
QStringList missingRequirements()
{
    QStringList missing;
    for (const Requirement &r : kRequirements) {
        const QString program = QString::fromLatin1(r.program);
        const bool found = program.startsWith(QLatin1Char('/')) ? QFile::exists(program)
                                                                : !QStandardPaths::findExecutable(program).isEmpty();
        if (!found)
            missing << QStringLiteral("%1 not found (package %2): run scripts/setup")
                           .arg(program, QLatin1String(r.package));
    }
    return missing;
}

// Runs the event loop while polling, so signals such as a process's readyRead keep arriving during
// the wait; true when done held before timeoutMs ran out.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

// Compares red, green and blue only, ignoring alpha; each must differ by at most tolerance.
// Example: 0x102030 and 0x142a30 with tolerance 10 agree, with differences 4, 10 and 0.
bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// ---- LineProcess ----

LineProcess::LineProcess() = default;

LineProcess::~LineProcess()
{
    stop();
}

// Stops any earlier child and drops its lines, so lines() and messages() describe only this run.
// Standard output and error share one channel, so lines appear in the order they reach the pipe.
// False when the program has not started within 10 s.
bool LineProcess::start(const QString &program, const QStringList &arguments, const QProcessEnvironment &env)
{
    stop();
    m_lines.clear();
    m_pending.clear();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(m_process.get(), &QProcess::readyRead, [this] { readAvailable(); });
    m_process->start(program, arguments);
    return m_process->waitForStarted(10000);
}

// Sends terminate and kills the child if it has not ended after 5 s. The output still in the pipe
// is read before the QProcess is destroyed, so the final lines stay available after stop().
void LineProcess::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    readAvailable();
    m_process.reset();
}

bool LineProcess::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

// 0 when there is no process, as after stop().
qint64 LineProcess::pid() const
{
    return m_process ? m_process->processId() : 0;
}

// -1 when there is no process; stop() destroys it, so the exit code must be read before stopping.
int LineProcess::exitCode() const
{
    return m_process ? m_process->exitCode() : -1;
}

// Polls running() in the event loop, which also lets output be collected meanwhile; a child never
// started counts as exited at once.
bool LineProcess::waitForExit(int timeoutMs)
{
    return waitUntil([this] { return !running(); }, timeoutMs);
}

// Appends what the pipe holds to m_pending and moves each complete line out, without its newline;
// an unfinished line waits for more output. Example: pending "ab\ncd" yields the line "ab" and
// keeps "cd".
void LineProcess::readAvailable()
{
    if (!m_process)
        return;
    m_pending += m_process->readAll();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        m_lines << QString::fromUtf8(m_pending.left(end));
        m_pending.remove(0, end + 1);
    }
}

// Removes a leading "[date time.fraction] " stamp so tests can match a message by its start; lines
// without the stamp pass through unchanged.
QStringList LineProcess::messages() const
{
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d+\\] "));
    QStringList out;
    for (const QString &line : m_lines) {
        const auto match = stamp.match(line);
        out << (match.hasMatch() ? line.mid(match.capturedLength()) : line);
    }
    return out;
}

int LineProcess::countMessages(const QString &prefix) const
{
    int n = 0;
    for (const QString &m : messages())
        n += m.startsWith(prefix) ? 1 : 0;
    return n;
}

// Waits until at least count messages start with prefix, then returns the count-th of them,
// counting from 1, even if more have arrived since; an empty string on timeout.
QString LineProcess::waitForMessage(const QString &prefix, int count, int timeoutMs)
{
    waitUntil([&] { return countMessages(prefix) >= count; }, timeoutMs);
    QString last;
    int n = 0;
    for (const QString &m : messages()) {
        if (m.startsWith(prefix)) {
            last = m;
            if (++n == count)
                return last;
        }
    }
    return QString();
}

// ---- XServer ----

XServer::~XServer()
{
    stop();
}

// Ends the window manager before the server it runs on, each by terminate and then kill after 5 s,
// and forgets the display so environment() no longer names it.
void XServer::stop()
{
    for (auto *p : {m_wm.get(), m_xvfb.get()}) {
        if (p && p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    m_wm.reset();
    m_xvfb.reset();
    m_display.clear();
}

// The display number is derived from the process id so that parallel runs tend to differ: the base
// lies between 200 and 699, and up to 60 numbers are tried in steps of 7. Example: pid 1234 gives
// base 434, then 441, 448 and so on. A number whose lock file or socket exists is skipped.
bool XServer::start(const QSize &size)
{
    stop();
    // A display number of our own: try numbers whose lock file is absent until a server stays up.
    const int base = 200 + int(::getpid() % 500);
    for (int i = 0; i < 60; ++i) {
        const int n = base + i * 7;
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
            || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            continue;
        m_xvfb = std::make_unique<QProcess>();
        m_xvfb->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_xvfb->setStandardOutputFile(QProcess::nullDevice());
        m_xvfb->start(QStringLiteral("Xvfb"),
                      {QStringLiteral(":%1").arg(n), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                       QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                       QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height())});
        // A server that does not start ends the search instead of trying another number.
        if (!m_xvfb->waitForStarted(5000))
            return false;
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        // Waits up to 10 s for the socket to appear or the server to exit.
        waitUntil([&] { return QFile::exists(socket) || m_xvfb->state() != QProcess::Running; }, 10000);
        if (m_xvfb->state() == QProcess::Running && QFile::exists(socket)) {
            // Set before the readiness check, because run() takes DISPLAY from environment(),
            // which reads m_display.
            m_display = QStringLiteral(":%1").arg(n);
            int code = -1;
            // The server answers once it is ready for clients.
            waitUntil(
                [&] {
                    run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation")}, &code);
                    return code == 0;
                },
                10000);
            return code == 0;
        }
        // This number did not work: the server is killed and the loop moves on.
        m_xvfb->kill();
        m_xvfb->waitForFinished(3000);
    }
    return false;
}

// Needs start() first. The window manager counts as ready once xprop finds the root window's
// _NET_SUPPORTING_WM_CHECK property, which an EWMH window manager sets; waits up to 15 s.
bool XServer::startWindowManager()
{
    m_wm = std::make_unique<QProcess>();
    m_wm->setProcessEnvironment(environment());
    m_wm->setProcessChannelMode(QProcess::MergedChannels);
    m_wm->setStandardOutputFile(QProcess::nullDevice());
    m_wm->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_wm->waitForStarted(5000))
        return false;
    return waitUntil(
        [&] {
            return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QLatin1String("window id"));
        },
        15000);
}

// The parent's environment pointed at this display, without XAUTHORITY, so clients do not use the
// parent's authority file.
QProcessEnvironment XServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.remove(QStringLiteral("XAUTHORITY"));
    return env;
}

// Runs a program to completion on this display and returns its standard output; standard error is
// not returned. exitCode gets -1 when it did not start, did not finish within timeoutMs, or
// crashed.
QByteArray XServer::runBytes(const QString &program, const QStringList &arguments, int *exitCode, int timeoutMs) const
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program, arguments);
    if (!p.waitForStarted(5000) || !p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        if (exitCode)
            *exitCode = -1;
        return QByteArray();
    }
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

QString XServer::run(const QString &program, const QStringList &arguments, int *exitCode, int timeoutMs) const
{
    return QString::fromUtf8(runBytes(program, arguments, exitCode, timeoutMs));
}

// A null image when xwd fails or its dump cannot be decoded.
QImage XServer::grabScreen() const
{
    return readXwd(runBytes(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")}));
}

void XServer::click(QPoint p) const
{
    // Arrive from a neighbouring pixel so the window under the pointer sees it enter and move.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x() + 3),
         QString::number(p.y() + 3)});
    // Coordinates are on the screen; --sync waits until the pointer has actually moved, and button
    // 1 is clicked in the same run.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()), QString::number(p.y()),
         QStringLiteral("click"), QStringLiteral("1")});
}

void XServer::key(const QString &keyName) const
{
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), keyName});
}

void XServer::type(const QString &text) const
{
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), text});
}

// Ids of the process's visible windows, one per output line; empty when there are none or xdotool
// fails.
QList<qulonglong> XServer::windowsOf(qint64 pid) const
{
    QList<qulonglong> out;
    const QString text =
        run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << line.trimmed().toULongLong();
    return out;
}

// Parses the KEY=value lines xdotool prints; a missing key reads as 0, so a failed query gives an
// empty rectangle.
QRect XServer::geometry(qulonglong window) const
{
    const QString text = run(QStringLiteral("xdotool"),
                             {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)});
    QMap<QString, int> v;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        v.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    return QRect(v.value(QStringLiteral("X")), v.value(QStringLiteral("Y")), v.value(QStringLiteral("WIDTH")),
                 v.value(QStringLiteral("HEIGHT")));
}

// 0 when there is no active window or the query fails.
qulonglong XServer::activeWindow() const
{
    int code = -1;
    const QString text = run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, &code);
    return code == 0 ? text.trimmed().toULongLong() : 0;
}

// ---- XWD ----

QImage readXwd(const QByteArray &data)
{
    // Header fields are big-endian 32-bit words read by index; the ones used here lie within the
    // first 80 bytes.
    if (data.size() < 100)
        return QImage();
    const auto field = [&](int i) { return qFromBigEndian<quint32>(data.constData() + 4 * i); };
    const quint32 headerSize = field(0);
    const quint32 format = field(2);
    const int width = int(field(4));
    const int height = int(field(5));
    const quint32 byteOrder = field(7); // 0: least significant byte first
    const quint32 bitsPerPixel = field(11);
    const quint32 bytesPerLine = field(12);
    const quint32 redMask = field(14), greenMask = field(15), blueMask = field(16);
    const quint32 colours = field(19);
    // Pixels start after the header and its colour entries of 12 bytes each. Only format 2 at 24
    // or 32 bits per pixel is read, and only when every row is present.
    const qsizetype offset = qsizetype(headerSize) + qsizetype(colours) * 12;
    if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24)
        || data.size() < offset + qsizetype(bytesPerLine) * height)
        return QImage();
    // A mask's shift is its count of trailing zero bits: 0xff0000 gives 16, so (v & 0xff0000) >>
    // 16 is that channel's byte.
    const auto shiftOf = [](quint32 mask) {
        int s = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    const int rs = shiftOf(redMask), gs = shiftOf(greenMask), bs = shiftOf(blueMask);
    QImage image(width, height, QImage::Format_RGB32);
    const int bpp = int(bitsPerPixel / 8);
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const uchar *>(data.constData() + offset + qsizetype(bytesPerLine) * y);
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uchar *p = row + x * bpp;
            quint32 v = 0;
            // Builds each pixel from bpp bytes in the dump's byte order: bytes 0x11, 0x22, 0x33,
            // 0x44 give 0x44332211 with byteOrder 0, and 0x11223344 otherwise.
            for (int b = 0; b < bpp; ++b)
                v |= quint32(p[b]) << (byteOrder == 0 ? 8 * b : 8 * (bpp - 1 - b));
            out[x] = qRgb(int((v & redMask) >> rs), int((v & greenMask) >> gs), int((v & blueMask) >> bs));
        }
    }
    return image;
}

// ---- Session ----

Session::Session(XServer &x)
    : m_x(x)
{
    // Creates the folders the app is given inside the temporary directory; runtime is made
    // owner-only, as XDG_RUNTIME_DIR requires.
    QDir(m_dir.path()).mkpath(QStringLiteral("config/meteogram"));
    QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(m_dir.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

Session::~Session()
{
    // A failed test shows what the app and the stand-in logged.
    if (QTest::currentTestFailed()) {
        // The last lines only: the city dialog alone traces every catalogue row.
        for (const QString &line : m_app.lines().mid(std::max<qsizetype>(0, m_app.lines().size() - 40)))
            qInfo("app: %s", qPrintable(line));
        for (const QString &line : m_standin.lines().mid(std::max<qsizetype>(0, m_standin.lines().size() - 20)))
            qInfo("stand-in: %s", qPrintable(line));
    }
    m_app.stop();
    m_standin.stop();
}

bool Session::startStandin(quint16 port)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path() + QStringLiteral("/runtime"));
    m_baseUrl.clear();
    if (!m_standin.start(standinProgram(), {QStringLiteral("--port"), QString::number(port)}, env))
        return false;
    waitUntil(
        [&] {
            for (const QString &l : m_standin.lines())
                if (l.startsWith(QLatin1String("http://")))
                    return true;
            return false;
        },
        10000);
    for (const QString &l : m_standin.lines())
        if (l.startsWith(QLatin1String("http://")))
            m_baseUrl = l.trimmed();
    return !m_baseUrl.isEmpty();
}

// 0 when there is no base URL or it names no port.
quint16 Session::standinPort() const
{
    return quint16(QUrl(m_baseUrl).port(0));
}

// Matches by prefix, so a path also counts requests for longer paths that begin with it: "/a"
// counts "/ab" too.
int Session::requestCount(const QString &path) const
{
    int n = 0;
    for (const QString &l : m_standin.lines())
        n += l.startsWith(QStringLiteral("GET ") + path) || l.startsWith(QStringLiteral("POST ") + path) ? 1 : 0;
    return n;
}

// Waits up to 15 s in the event loop; returns the body, or an empty array on timeout or a network
// error. The reply is deleted on return, whether finished or not.
QByteArray Session::fetch(const QString &address) const
{
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(address))));
    waitUntil([&] { return reply->isFinished(); }, 15000);
    return reply->isFinished() && reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}

QString Session::configDir() const
{
    return m_dir.path() + QStringLiteral("/config");
}

QString Session::cacheDir() const
{
    return m_dir.path() + QStringLiteral("/cache");
}

QStringList Session::cachedForecasts() const
{
    QStringList files;
    QDirIterator it(cacheDir(), {QStringLiteral("*.fc")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Replaces the preferences file with every value under [General] as key=value, unquoted, in the
// map's sorted key order; nothing is written when the file cannot be opened.
void Session::writePreferences(const QMap<QString, QString> &values)
{
    QFile file(configDir() + QStringLiteral("/meteogram/meteogram.conf"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QByteArray text = "[General]\n";
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text += it.key().toUtf8() + '=' + it.value().toUtf8() + '\n';
    file.write(text);
}

QString Session::preferencesText() const
{
    QFile file(configDir() + QStringLiteral("/meteogram/meteogram.conf"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool Session::startApp(const QStringList &extraArguments, const QMap<QString, QString> &extraEnv)
{
    QProcessEnvironment env = m_x.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path() + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
        env.insert(it.key(), it.value());
    // Inserted after extraEnv, so the cache folder cannot be overridden.
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheDir());
    const QStringList arguments =
        QStringList{QStringLiteral("--source"),      m_source,
                    QStringLiteral("--api-url"),     m_baseUrl,
                    QStringLiteral("--service-url"), m_baseUrl,
                    QStringLiteral("--config-url"),  m_baseUrl + QStringLiteral("/config.json")}
        + extraArguments;
    m_window = QRect();
    return m_app.start(appProgram(), arguments, env);
}

void Session::stopApp()
{
    m_app.stop();
}

// Polls the app's visible windows and keeps the first one at least 400 by 300 pixels, skipping any
// smaller window of the process.
bool Session::waitForWindow(int timeoutMs)
{
    return waitUntil(
        [&] {
            for (qulonglong w : m_x.windowsOf(m_app.pid())) {
                const QRect r = m_x.geometry(w);
                if (r.width() >= 400 && r.height() >= 300) {
                    m_window = r;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
}

QImage Session::grabWindow() const
{
    const QImage screen = m_x.grabScreen();
    // The window's rectangle cut from a full-screen grab, so anything covering the window is
    // included; a null image before a window has been found.
    return screen.isNull() || m_window.isEmpty() ? QImage() : screen.copy(m_window);
}

void Session::clickAt(QPoint windowPoint) const
{
    // windowPoint is relative to the window's top-left corner as last found; a later move of the
    // window is not followed.
    m_x.click(m_window.topLeft() + windowPoint);
}

// ---- Reading the screen ----

std::optional<QPoint> locatePicture(const QImage &grab, const QImage &picture, const QRect &area, int rows)
{
    // Both images are compared as RGB32, so alpha plays no part; only the picture's top rows are
    // searched for.
    const QImage g = grab.convertToFormat(QImage::Format_RGB32);
    const QImage p = picture.convertToFormat(QImage::Format_RGB32);
    rows = std::min(rows, p.height());
    // Probes: pixels inside flat patches of the band (text edges may be drawn a little
    // differently from one run of the stand-in to the next, flat patches never are).
    QList<QPoint> probes;
    // Probes sit on a grid every 7 rows and 11 columns, each kept only when the 5 by 5 square
    // around it is one colour.
    for (int y = 2; y < rows - 2; y += 7) {
        for (int x = 2; x < p.width() - 2; x += 11) {
            bool flat = true;
            for (int dy = -2; dy <= 2 && flat; ++dy)
                for (int dx = -2; dx <= 2 && flat; ++dx)
                    flat = p.pixel(x + dx, y + dy) == p.pixel(x, y);
            if (flat)
                probes << QPoint(x, y);
        }
    }
    // The mask may lie over the picture and tint it a little: a pixel agrees within a tolerance.
    // Among the places where nearly all pixels agree, the one with the most exact agreements wins.
    constexpr int kTint = 64;
    // A place may miss, that is differ by more than kTint in a channel, on at most a tenth of the
    // pixels: 20 rows of a 300-pixel-wide picture make 6000 pixels and allow 600 misses.
    const qsizetype total = qsizetype(rows) * p.width();
    const qsizetype allowedMisses = total / 10;
    std::optional<QPoint> best;
    qsizetype bestExact = -1;
    // Every offset where the band fits inside both area and the grab is tried, first against the
    // probes alone, which rejects most places cheaply, then pixel by pixel.
    for (int oy = area.top(); oy + rows <= std::min(g.height(), area.bottom() + 1); ++oy) {
        for (int ox = area.left(); ox + p.width() <= std::min(g.width(), area.right() + 1); ++ox) {
            bool ok = true;
            for (const QPoint &q : probes) {
                if (!near(g.pixel(ox + q.x(), oy + q.y()), p.pixel(q), kTint)) {
                    ok = false;
                    break;
                }
            }
            if (!ok)
                continue;
            qsizetype misses = 0, exact = 0;
            // Counting stops after the first row that takes the misses past the allowance.
            for (int y = 0; y < rows && misses <= allowedMisses; ++y) {
                const auto *gl = reinterpret_cast<const QRgb *>(g.constScanLine(oy + y)) + ox;
                const auto *pl = reinterpret_cast<const QRgb *>(p.constScanLine(y));
                for (int x = 0; x < p.width(); ++x) {
                    if (gl[x] == pl[x])
                        ++exact;
                    else if (!near(gl[x], pl[x], kTint))
                        ++misses;
                }
            }
            // Ties keep the first place found, which is the topmost and then the leftmost.
            if (misses <= allowedMisses && exact > bestExact) {
                bestExact = exact;
                best = QPoint(ox, oy);
            }
        }
    }
    // Empty when no place qualifies, including when the picture does not fit inside area.
    return best;
}

int countColour(const QImage &image, const QRect &rect, QRgb colour, int tolerance)
{
    int n = 0;
    // The rectangle is clipped to the image, so a rectangle outside it counts 0.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += near(image.pixel(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

QList<QPair<int, int>> inkRuns(const QImage &image, const QRect &rect, const std::function<bool(QRgb)> &isInk)
{
    // Rows holding at least one ink pixel form runs of first and last row, and a row joins the
    // previous run when at most one inkless row lies between them. Example: ink in rows 10, 11, 13
    // and 17 gives (10, 13) and (17, 17).
    QList<QPair<int, int>> runs;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        bool ink = false;
        // A row is scanned only up to its first ink pixel.
        for (int x = r.left(); x <= r.right() && !ink; ++x)
            ink = isInk(image.pixel(x, y));
        if (!ink)
            continue;
        if (!runs.isEmpty() && runs.last().second >= y - 2)
            runs.last().second = y;
        else
            runs.append({y, y});
    }
    return runs;
}

} // namespace e2e
