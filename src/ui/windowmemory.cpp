#include "ui/windowmemory.h"

#include "app/logging.h"
#include "app/settingsfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

const QString kGroup = QStringLiteral("Window");
const QString kX = QStringLiteral("x");
const QString kY = QStringLiteral("y");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
const QString kMaximised = QStringLiteral("maximised");

// X11 keeps window coordinates and sizes in 16 bits.
constexpr int kLargest = 32767;

// The window's top band, where a title bar can be grabbed: this much of it must lie on one
// screen, or the window is put back on the primary screen.
constexpr int kGrabBandHeight = 24;
constexpr int kGrabWidth = 120;

// A burst of geometry changes is recorded once it has settled; a maximising window manager
// reports its new geometry and its new state in no fixed order, and the geometry that comes with
// the maximised state must not replace the one to come back to.
constexpr int kSettleMs = 250;

// After a restart QSettings gives scalars back as text: take an int or its text form only.
std::optional<int> readInt(const QVariant &v, int low, int high)
{
    bool ok = false;
    int n = 0;
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
        const qlonglong wide = v.toLongLong();
        ok = wide >= low && wide <= high;
        n = int(wide);
    } else if (v.typeId() == QMetaType::QString) {
        n = v.toString().toInt(&ok);
    }
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

bool readBool(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return v.typeId() == QMetaType::QString && v.toString() == QLatin1String("true");
}

std::optional<WindowPlacement> readPlacement(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QSettings read(path, QSettings::IniFormat);
    if (read.status() != QSettings::NoError)
        return std::nullopt;
    read.beginGroup(kGroup);
    const std::optional<int> width = readInt(read.value(kWidth), 1, kLargest);
    const std::optional<int> height = readInt(read.value(kHeight), 1, kLargest);
    if (!width || !height)
        return std::nullopt;
    const std::optional<int> x = readInt(read.value(kX), -kLargest, kLargest);
    const std::optional<int> y = readInt(read.value(kY), -kLargest, kLargest);
    WindowPlacement placement;
    placement.hasPosition = x && y;
    placement.geometry = QRect(placement.hasPosition ? *x : 0, placement.hasPosition ? *y : 0, *width, *height);
    placement.maximised = readBool(read.value(kMaximised));
    return placement;
}

} // namespace

WindowPlacement fitToScreens(const WindowPlacement &stored, const QList<QRect> &screens, const QSize &minimum)
{
    WindowPlacement fitted = stored;
    QSize size = stored.geometry.size().expandedTo(minimum);
    if (screens.isEmpty()) {
        fitted.geometry.setSize(size);
        return fitted;
    }

    // The screen that holds the widest stretch of the window's top band, if it can be grabbed there.
    const QRect *home = nullptr;
    if (stored.hasPosition) {
        const QRect band(stored.geometry.topLeft(), QSize(size.width(), kGrabBandHeight));
        int best = 0;
        for (const QRect &screen : screens) {
            const QRect part = band & screen;
            if (part.height() < kGrabBandHeight || part.width() < std::min(kGrabWidth, size.width()))
                continue;
            if (part.width() > best) {
                best = part.width();
                home = &screen;
            }
        }
    }
    const QRect &screen = home ? *home : screens.first();
    size = size.boundedTo(screen.size()).expandedTo(minimum);

    if (home) {
        const int x =
            std::clamp(stored.geometry.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
        const int y =
            std::clamp(stored.geometry.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
        fitted.geometry = QRect(QPoint(x, y), size);
    } else if (stored.hasPosition) {
        // Out of reach: centred on the primary screen.
        fitted.geometry = QRect(QPoint(0, 0), size);
        fitted.geometry.moveCenter(screen.center());
        fitted.geometry.moveTopLeft(
            QPoint(std::max(fitted.geometry.left(), screen.left()), std::max(fitted.geometry.top(), screen.top())));
    } else {
        fitted.geometry = QRect(QPoint(0, 0), size);
    }
    return fitted;
}

WindowMemory::WindowMemory(QString filePath)
    : m_filePath(std::move(filePath))
{
}

WindowMemory::~WindowMemory()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        QObject::disconnect(c);
}

QString WindowMemory::defaultFilePath()
{
    // The preferences live in "<config>/<organisation>/<application>.conf"; this file sits beside them.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + QCoreApplication::organizationName() + QStringLiteral("/window.conf");
}

std::optional<WindowPlacement> WindowMemory::load() const
{
    return readPlacement(m_filePath);
}

QString WindowMemory::save(const WindowPlacement &placement) const
{
    const auto fill = [&](QSettings &write) {
        write.beginGroup(kGroup);
        if (placement.hasPosition) {
            write.setValue(kX, placement.geometry.x());
            write.setValue(kY, placement.geometry.y());
        }
        write.setValue(kWidth, placement.geometry.width());
        write.setValue(kHeight, placement.geometry.height());
        write.setValue(kMaximised, placement.maximised);
        write.endGroup();
    };
    const auto holds = [&](const QString &written) {
        const std::optional<WindowPlacement> back = readPlacement(written);
        return back && back->geometry.size() == placement.geometry.size() && back->maximised == placement.maximised
            && (!placement.hasPosition || back->geometry.topLeft() == placement.geometry.topLeft());
    };
    return writeSettingsFile(m_filePath, QSettings::IniFormat, fill, holds);
}

std::optional<WindowPlacement> WindowMemory::restore(const QSize &minimum)
{
    m_restored = load();
    if (!m_restored)
        return std::nullopt;
    QList<QRect> screens;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screens.append(primary->availableGeometry());
    for (QScreen *screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens.append(screen->availableGeometry());
    m_restored = fitToScreens(*m_restored, screens, minimum);
    return m_restored;
}

QVariantMap WindowMemory::initialProperties(const WindowPlacement &placement)
{
    QVariantMap properties{
        {kWidth, placement.geometry.width()},
        {kHeight, placement.geometry.height()},
    };
    if (placement.hasPosition) {
        properties.insert(kX, placement.geometry.x());
        properties.insert(kY, placement.geometry.y());
    }
    return properties;
}

void WindowMemory::attach(QWindow *window)
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_connections.clear();
    m_window = window;
    if (!window)
        return;

    // Some platforms (Wayland) never tell a window where it is.
    const bool positionKnown = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    m_current = WindowPlacement{window->geometry(), positionKnown, m_restored && m_restored->maximised};
    if (m_current.maximised)
        window->setWindowStates(Qt::WindowMaximized);

    auto *settle = new QTimer(window);
    settle->setSingleShot(true);
    settle->setInterval(kSettleMs);
    settle->setObjectName(QStringLiteral("windowMemorySettle"));
    m_connections << QObject::connect(settle, &QTimer::timeout, window, [this] { recordGeometry(); });
    for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        m_connections << QObject::connect(window, signal, settle, qOverload<>(&QTimer::start));
    m_connections << QObject::connect(window, &QWindow::windowStateChanged, window, [this, settle] {
        // The geometry still settling belongs to the state just left or entered: kept only
        // when the window ends up as a plain one.
        if (m_window && m_window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
            settle->stop();
        recordState();
    });
    m_connections << QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [this, settle] {
        if (settle->isActive()) {
            settle->stop();
            recordGeometry();
        }
        saveNow();
    });
}

void WindowMemory::recordGeometry()
{
    if (!m_window || m_window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    m_current.geometry = m_window->geometry();
}

void WindowMemory::recordState()
{
    if (!m_window)
        return;
    const Qt::WindowStates states = m_window->windowStates();
    // A minimised or full-screen window comes back in the state it had before.
    if (states & (Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    m_current.maximised = states.testFlag(Qt::WindowMaximized);
}

void WindowMemory::saveNow()
{
    const QString failure = save(m_current);
    if (!failure.isEmpty())
        debugPrintEx(QStringLiteral("-> WARNING: the window's size and place were not saved: %1").arg(failure));
}
