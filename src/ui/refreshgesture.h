// The refresh gesture over the forecast picture: the decision (RefreshGesture), the input source
// that turns raw touch, trackpad and wheel events into interactions (InteractionSource), and the
// QML item that wraps the pan-and-zoom viewer and feeds both from the window's input
// (RefreshGestureArea).
#pragma once

#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

class QNativeGestureEvent;
class QTouchEvent;
class QWheelEvent;

// The three callbacks of one pan-and-zoom interaction, as the viewer's gesture source reports
// them. An interaction is a stretch of input with a constant number of pointers.
class InteractionListener
{
public:
    virtual ~InteractionListener() = default;
    // The interaction begins with this many pointers.
    virtual void start(int pointerCount) = 0;
    // The pointers moved; their number has not changed since start.
    virtual void update(int pointerCount) = 0;
    // The interaction ends. velocity: the pointers' centroid in logical pixels per second,
    // downward positive; scaleVelocity: how fast the two-finger scale was changing (per second),
    // exactly 0 when no change was measured.
    virtual void end(QPointF velocity, double scaleVelocity) = 0;
};

// The refresh decision of one forecast content: a fast two-finger swipe downwards reloads.
// The flag twoFingers is raised by a start or update that reports exactly two pointers and is
// cleared by every end. An end that finds the flag raised and a scale velocity other than 0
// (NaN counts as "not 0") writes ">>> Swipe Down (Reload) <<<" after calling the reload action
// when the vertical velocity is strictly above 1000 px/s, and ">>> Swipe Down <<<" otherwise.
class RefreshGesture : public InteractionListener
{
public:
    using ReloadAction = std::function<void()>;

    // The vertical end velocity (px/s, downward) that a swipe must exceed to reload.
    static constexpr double reloadVelocity = 1000.0;

    explicit RefreshGesture(ReloadAction reload = {});

    void start(int pointerCount) override;
    void update(int pointerCount) override;
    void end(QPointF velocity, double scaleVelocity) override;

    bool twoFingers() const { return m_twoFingers; }

private:
    ReloadAction m_reload;
    bool m_twoFingers = false;
};

// Turns a window's raw input into interactions for a listener; it only reads the events, it
// never accepts, changes or consumes them. The mapping:
//
// - Touch screen: one interaction per stretch with a constant number of touching contacts.
//   Whenever that number changes (a contact lands or lifts) the running interaction ends and,
//   if contacts remain, a new one starts, so a two-finger swipe ends when its first finger
//   lifts. Pointer count = touching contacts (a one-finger drag reports 1). Velocity = the
//   velocity of the contacts' centroid; scale = the contacts' spread (mean distance from the
//   centroid) relative to the spread at the interaction's start, and the scale velocity is its
//   rate of change per second. A release ends the stretch with the released contacts' final
//   positions; a cancelled sequence ends with no motion measured (0, 0). A touch sequence
//   belongs to the viewer when its first contact lands on it (the hit test); a sequence that
//   began elsewhere, or whose landing never reached the window (a modal popup's filter takes
//   it to close the popup), is ignored until all of its contacts have lifted. Touch events of a
//   touchpad are ignored: trackpads reach us as the native gestures and scroll phases below.
// - Trackpad pinch (QNativeGestureEvent): Begin..End is one interaction with 2 pointers. The
//   scale starts at 1 and each ZoomNativeGesture multiplies it by 1 + value(); the position
//   starts at 0 and adds up every delta() the gestures carry (the fingers' movement, downward
//   positive; 0 when the platform sends none). SmartZoom (a double tap) is not an interaction.
// - Trackpad two-finger scroll (QWheelEvent with ScrollBegin/Update/End): one interaction with
//   2 pointers whose position adds up pixelDelta() turned into the fingers' direction: a
//   positive delta means "scroll towards the top", which the fingers do by moving up, so the
//   fingers' movement is -pixelDelta(), or +pixelDelta() when the event says its deltas are
//   inverted (natural scrolling). The scale never changes: the scale velocity is 0, so a
//   scroll never reloads by itself. Momentum events after ScrollEnd are not finger movement
//   and are ignored.
// - Mouse wheel without phases: each event is an interaction of its own with 0 pointers that
//   ends at once with no velocity and a scale velocity of 0 (zooming with the wheel).
// - Mouse presses and drags are not interactions of this source: they pan the viewer and
//   could never report more than one pointer.
//
// Velocities are worked out here from the events' time stamps and positions (Qt 6.4's
// QEventPoint::velocity under-reads): each event that moved something is a sample (time,
// position, scale), and the end velocities are the change between the newest sample and the
// oldest one at most velocityWindowMs older (or, when the newest is alone in that window, the
// last one before it). An end that comes more than restMs after the newest sample reports no
// motion (0, 0): the fingers had come to rest before they lifted.
//
// Only one interaction runs at a time; one of another kind that begins meanwhile first ends the
// running one as it stands.
class InteractionSource
{
public:
    // Whether a point in screen coordinates lies on the viewer. The source works in screen
    // coordinates (logical pixels) throughout: they are the one position every event carries
    // reliably before the window delivers it (until then scenePosition() is still the screen
    // position, and position() is not set on events made for tests).
    using HitTest = std::function<bool(const QPointF &globalPosition)>;

    // How far back (in milliseconds of event time) the end velocities look.
    static constexpr quint64 velocityWindowMs = 80;
    // How long without movement before an end counts the pointers as resting.
    static constexpr quint64 restMs = 50;

    explicit InteractionSource(InteractionListener &listener, HitTest hitTest = {});

    // Routes the input events above to their handler and leaves every other event alone.
    void handleEvent(const QEvent *event);
    void touchEvent(const QTouchEvent *event);
    void wheelEvent(const QWheelEvent *event);
    void nativeGestureEvent(const QNativeGestureEvent *event);

    bool interactionRunning() const { return m_kind != Kind::None; }

private:
    enum class Kind { None, Touch, Scroll, Pinch };
    struct Sample
    {
        quint64 time; // ms
        QPointF position; // px
        double scale;
    };

    bool hits(const QPointF &globalPosition) const;
    void begin(Kind kind, int pointerCount, const Sample &sample);
    void record(const Sample &sample);
    void finish(quint64 time);

    InteractionListener &m_listener;
    HitTest m_hitTest;

    Kind m_kind = Kind::None;
    int m_pointerCount = 0;
    std::vector<Sample> m_samples;

    // Touch: a sequence runs from the first contact down to the last contact up.
    bool m_touchSequence = false;
    bool m_touchForeign = false;
    double m_startSpread = 0.0;

    // Scroll and pinch: the fingers' accumulated movement and the pinch's scale.
    QPointF m_position;
    double m_scale = 1.0;
};

// Wraps the pan-and-zoom viewer of the forecast and recognises the refresh gesture over it.
// Place the viewer inside it (it fills the area). The area watches its window's touch, wheel
// and native gesture events through an event filter, keeps those whose sequence starts on the
// viewer (on this item or its children, and not under another item that takes input, such as
// an open popup), and feeds them through an InteractionSource to a RefreshGesture. It never
// accepts or consumes an event: the viewer underneath still gets every touch, drag, wheel and
// pinch and pans and zooms as usual. A double tap is not handled.
class RefreshGestureArea : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit RefreshGestureArea(QQuickItem *parent = nullptr);
    ~RefreshGestureArea() override;

    // Whether the scene point lands on this area's own content, not on something covering it.
    bool isOnArea(const QPointF &scenePosition) const;

signals:
    // A two-finger swipe down ended faster than 1000 px/s: the owner reloads the forecast.
    // Emitted synchronously from the input event, before ">>> Swipe Down (Reload) <<<" is
    // logged; a handler must not destroy the area synchronously (a scheduled rebuild is fine).
    void reloadRequested();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow(QQuickWindow *window);

    RefreshGesture m_gesture;
    InteractionSource m_source;
    QPointer<QQuickWindow> m_window;
};
