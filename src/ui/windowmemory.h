// WindowMemory: the main window's size, place and maximised state, kept from one run to the next
// in a file of its own beside the preferences (never among the preference keys), and fitted to
// the screens present at start.
#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <optional>

class QWindow;

// Where the window was when the app last closed. `geometry` is the window's own area (without the
// frame) in its last non-maximised state; without a known position only its size counts.
struct WindowPlacement
{
    QRect geometry;
    bool hasPosition = true;
    bool maximised = false;

    bool operator==(const WindowPlacement &) const = default;
};

// The placement to use on the screens present (their available areas, the primary one first):
// a stored placement that would leave the window's top edge out of reach (a monitor unplugged
// since, a place beyond every screen) moves onto the primary screen, centred; a window that
// reaches a screen is moved wholly inside it. The size never goes below `minimum` nor above the
// chosen screen. With no screens known the stored placement stays as it is, its size at least
// `minimum`.
WindowPlacement fitToScreens(const WindowPlacement &stored, const QList<QRect> &screens, const QSize &minimum);

// The smallest window the home screen is laid out for; Main.qml sets the same minimum.
inline constexpr QSize kMinimumWindowSize{480, 360};

class WindowMemory
{
public:
    // The file is "window.conf" in the app's configuration folder, beside the preferences.
    explicit WindowMemory(QString filePath = defaultFilePath());
    ~WindowMemory();

    static QString defaultFilePath();
    QString filePath() const { return m_filePath; }

    // What the file holds, or nothing: no file, or values of the wrong type or out of any sane
    // range (a side above 32767, a place beyond ±32767) are ignored; a bad position alone leaves
    // the size. Never fails otherwise.
    std::optional<WindowPlacement> load() const;
    // Writes the placement over the file through a new file renamed over it, so a failed write
    // leaves the old one whole. The reason of a failure, or empty.
    QString save(const WindowPlacement &placement) const;

    // The stored placement fitted to the app's screens at this moment (nothing when nothing is
    // stored), kept for attach().
    std::optional<WindowPlacement> restore(const QSize &minimum = kMinimumWindowSize);
    // A placement as the window's initial properties (x and y only with a position).
    static QVariantMap initialProperties(const WindowPlacement &placement);

    // Follows `window` from now on: maximises it when restore() found it maximised, records its
    // non-maximised geometry and state as they change and saves them when the app is about to
    // quit (or at saveNow()).
    void attach(QWindow *window);
    // What would be saved now.
    WindowPlacement current() const { return m_current; }
    // Saves current(); reports a failure on the console.
    void saveNow();

private:
    void recordGeometry();
    void recordState();

    QString m_filePath;
    QPointer<QWindow> m_window;
    WindowPlacement m_current;
    // The geometry before the last change: a window manager may report the maximised geometry
    // just before the maximised state, and that geometry is not the one to come back to.
    QRect m_previousGeometry;
    std::optional<WindowPlacement> m_restored;
    QList<QMetaObject::Connection> m_connections;
};
