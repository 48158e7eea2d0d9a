// The refresh gesture on a real pan-and-zoom viewer, driven by synthesized window input: touch
// through QTest, trackpad pinches as native gesture events and trackpad scrolls as wheel events
// with phases. The gesture's samples are timed by the test's clock.
#include "logcapture.h"
#include "ui/refreshgesture.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>

Q_IMPORT_QML_PLUGIN(MeteogramPlugin)

namespace {

const QString reloadLine = QStringLiteral(">>> Swipe Down (Reload) <<<");
const QString swipeLine = QStringLiteral(">>> Swipe Down <<<");

QStringList gestureLines(const LogCapture &capture)
{
    QStringList out;
    for (const QString &line : capture.messages()) {
        if (line.startsWith(QLatin1String(">>> ")))
            out << line;
    }
    return out;
}

// One swipe: steps of stepMs in which both fingers move stepPixels down while the second moves
// stepSpread further right; the first finger lifts restMs after the last step.
struct Swipe
{
    int fingers = 2;
    int steps = 1;
    int stepPixels = 0;
    int stepSpread = 0;
    int stepMs = 10;
    int restMs = 0;
};

} // namespace

Q_DECLARE_METATYPE(Swipe)

class TestRefreshGestureArea : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_touchscreen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
        m_touchpad = QTest::createTouchDevice(QInputDevice::DeviceType::TouchPad);
        // A mouse of our own: with a touchpad registered, the primary pointing device may be it.
        m_mouse = new QPointingDevice(QStringLiteral("test mouse"), 4242, QInputDevice::DeviceType::Mouse,
                                      QPointingDevice::PointerType::Generic,
                                      QInputDevice::Capability::Position | QInputDevice::Capability::Scroll, 1, 3,
                                      QString(), QPointingDeviceUniqueId(), this);
    }

    void init()
    {
        m_window = std::make_unique<QQuickView>();
        m_window->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Away from the screen's origin, so window and screen coordinates differ.
        m_window->setPosition(350, 40);
        m_window->setSource(
            QUrl::fromLocalFile(QStringLiteral(METEOGRAM_SOURCE_DIR "/tests/unit/gesture/gesturescene.qml")));
        QCOMPARE(m_window->status(), QQuickView::Ready);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QObject *root = m_window->rootObject();
        m_view = root->findChild<QQuickItem *>(QStringLiteral("view"));
        QVERIFY(m_view);
        m_flick = m_view->findChild<QQuickItem *>(QStringLiteral("panZoomFlickable"));
        m_content = m_view->findChild<QQuickItem *>(QStringLiteral("panZoomContent"));
        auto *tracker = m_view->findChild<RefreshGestureTracker *>(QStringLiteral("panZoomRefresh"));
        QVERIFY(m_flick && m_content && tracker);
        QVERIFY(tracker->isEnabled());
        m_time = 1000;
        tracker->setClock([this] { return m_time; });
        m_reloads = std::make_unique<QSignalSpy>(m_view, SIGNAL(refreshRequested()));
        QVERIFY(m_reloads->isValid());
    }

    void cleanup()
    {
        m_reloads.reset();
        m_window.reset();
    }

    // A swipe over the viewer; the first finger's lift decides, the second's changes nothing.
    void touchSwipe_data()
    {
        QTest::addColumn<Swipe>("swipe");
        QTest::addColumn<int>("reloads");
        QTest::addColumn<QStringList>("log");

        QTest::newRow("two fingers, fast, spreading") << Swipe{2, 4, 60, 10} << 1 << QStringList{reloadLine};
        // 60 px in the last 60 ms: the handler activates at the first step.
        QTest::newRow("two fingers at exactly 1000 px/s") << Swipe{2, 4, 20, 4, 20} << 0 << QStringList{swipeLine};
        QTest::newRow("two fingers at 1050 px/s") << Swipe{2, 4, 21, 4, 20} << 1 << QStringList{reloadLine};
        QTest::newRow("two fingers, slow, spreading") << Swipe{2, 10, 2, 2, 20} << 0 << QStringList{swipeLine};
        QTest::newRow("two fingers, fast, upward") << Swipe{2, 4, -60, 10} << 0 << QStringList{swipeLine};
        QTest::newRow("two fingers, fast, closing") << Swipe{2, 4, 60, -5} << 1 << QStringList{reloadLine};
        QTest::newRow("two fingers, fast, constant spread") << Swipe{2, 4, 60, 0} << 0 << QStringList{};
        QTest::newRow("two fingers, fast, resting before the lift")
            << Swipe{2, 4, 60, 10, 10, 300} << 0 << QStringList{};
        QTest::newRow("one finger, fast") << Swipe{1, 4, 60, 0} << 0 << QStringList{};
    }
    void touchSwipe()
    {
        QFETCH(Swipe, swipe);
        QFETCH(int, reloads);
        QFETCH(QStringList, log);

        LogCapture capture;
        auto seq = QTest::touchEvent(m_window.get(), m_touchscreen, false);
        QPoint second;
        liftFirst(seq, swipe, QPoint(100, swipe.stepPixels > 0 ? 60 : 350), &second);
        QCOMPARE(m_reloads->count(), reloads);
        QCOMPARE(gestureLines(capture), log);

        if (swipe.fingers == 2) {
            m_time += 10;
            seq.release(1, second).commit();
        }
        QCOMPARE(m_reloads->count(), reloads);
        QCOMPARE(gestureLines(capture), log);
    }

    // A second finger that joins a one-finger drag makes it a two-finger swipe.
    void secondFingerJoinsDrag()
    {
        LogCapture capture;
        auto seq = QTest::touchEvent(m_window.get(), m_touchscreen, false);
        seq.press(0, QPoint(100, 60)).commit();
        m_time += 20;
        commitInFrame(seq.move(0, QPoint(100, 80)));
        m_time += 20;
        seq.stationary(0).press(1, QPoint(160, 80)).commit();
        for (int step = 1; step <= 4; ++step) {
            m_time += 10;
            commitInFrame(seq.move(0, QPoint(100, 80 + 60 * step)).move(1, QPoint(160 + 10 * step, 80 + 60 * step)));
        }
        seq.release(0, QPoint(100, 320)).stationary(1).commit();
        seq.release(1, QPoint(200, 320)).commit();
        QCOMPARE(m_reloads->count(), 1);
        QCOMPARE(gestureLines(capture), QStringList{reloadLine});
    }

    // A swipe that starts on something covering the viewer is not the viewer's.
    void touchSwipeOnCoverIgnored()
    {
        LogCapture capture;
        auto seq = QTest::touchEvent(m_window.get(), m_touchscreen, false);
        QPoint second;
        liftFirst(seq, Swipe{2, 4, 60, 10}, QPoint(310, 20), &second);
        seq.release(1, second).commit();
        QCOMPARE(m_reloads->count(), 0);
        QCOMPARE(gestureLines(capture), QStringList{});
    }

    // Nothing reaches the gesture under a modal popup.
    void modalPopupBlocks_data()
    {
        QTest::addColumn<bool>("trackpad");
        QTest::newRow("touch swipe") << false;
        QTest::newRow("trackpad pinch") << true;
    }
    void modalPopupBlocks()
    {
        QFETCH(bool, trackpad);
        QObject *popup = m_window->rootObject()->findChild<QObject *>(QStringLiteral("popup"));
        QVERIFY(popup);
        QVERIFY(QMetaObject::invokeMethod(popup, "open"));
        QTRY_VERIFY(popup->property("opened").toBool());
        LogCapture capture;
        if (trackpad) {
            pinch(QPointF(100, 100), 4, 0.1);
            QVERIFY(popup->property("opened").toBool());
        } else {
            auto seq = QTest::touchEvent(m_window.get(), m_touchscreen, false);
            QPoint second;
            liftFirst(seq, Swipe{2, 4, 60, 10}, QPoint(100, 60), &second);
            seq.release(1, second).commit();
        }
        QCOMPARE(m_reloads->count(), 0);
        QCOMPARE(gestureLines(capture), QStringList{});
    }

    // The legend's viewers (the panel beside the forecast and the one in the legend dialog) pan
    // and zoom like the forecast's but never ask for a refresh.
    void legendNeverRefreshes_data()
    {
        QTest::addColumn<QString>("viewer");
        QTest::newRow("legend panel") << "legendPanel";
        QTest::newRow("legend dialog") << "legendView";
    }
    void legendNeverRefreshes()
    {
        QFETCH(QString, viewer);
        QObject *root = m_window->rootObject();
        if (viewer == QLatin1String("legendView")) {
            QObject *dialog = root->findChild<QObject *>(QStringLiteral("legendDialog"));
            QVERIFY(dialog);
            QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
            QTRY_VERIFY(dialog->property("opened").toBool());
        }
        auto *legend = root->findChild<QQuickItem *>(viewer);
        QVERIFY(legend);
        auto *legendRefresh = legend->findChild<RefreshGestureTracker *>(QStringLiteral("panZoomRefresh"));
        QVERIFY(legendRefresh);
        QVERIFY(!legendRefresh->isEnabled());
        QSignalSpy legendReloads(legend, SIGNAL(refreshRequested()));
        QVERIFY(legendReloads.isValid());
        auto *legendFlick = legend->findChild<QQuickItem *>(QStringLiteral("panZoomFlickable"));
        QVERIFY(legendFlick);
        QVERIFY(QMetaObject::invokeMethod(legend, "zoomBy", Q_ARG(QVariant, 2.0)));
        const double startY = legendFlick->property("contentY").toDouble();

        LogCapture capture;
        const QPoint top = legend->mapToScene(QPointF(legend->width() / 2 - 20, 5)).toPoint();
        auto seq = QTest::touchEvent(m_window.get(), m_touchscreen, false);
        QPoint second;
        liftFirst(seq, Swipe{2, 4, int(legend->height() / 8), 4}, top, &second);
        seq.release(1, second).commit();
        // The fingers moved the legend's content (it followed them down, towards its top).
        QVERIFY2(legendFlick->property("contentY").toDouble() < startY,
                 qPrintable(QString::number(legendFlick->property("contentY").toDouble())));
        QCOMPARE(legendReloads.count(), 0);
        QCOMPARE(m_reloads->count(), 0);
        QCOMPARE(gestureLines(capture), QStringList{});
    }

    // The mouse wheel zooms around the cursor, never beyond maximumScale nor below 1, and is no
    // refresh gesture.
    void wheelZoom_data()
    {
        QTest::addColumn<QList<int>>("notches");
        QTest::addColumn<double>("zoom");
        QTest::newRow("one notch in") << QList<int>{1} << 1.1;
        QTest::newRow("three notches in") << QList<int>{1, 1, 1} << 1.331;
        QTest::newRow("a double notch") << QList<int>{2} << 1.21;
        QTest::newRow("twenty notches stop at 5") << QList<int>(20, 1) << 5.0;
        QTest::newRow("in and back out") << QList<int>{1, 1, -1, -1} << 1.0;
        QTest::newRow("out at scale 1 stays at 1") << QList<int>{-1, -1} << 1.0;
    }
    void wheelZoom()
    {
        QFETCH(QList<int>, notches);
        QFETCH(double, zoom);

        LogCapture capture;
        const QPointF cursor(100, 120);
        for (int n : notches) {
            const QPointF underCursor = m_content->mapFromScene(cursor);
            sendWheel(cursor, QPoint(), QPoint(0, 120 * n), Qt::NoScrollPhase, m_mouse);
            QVERIFY(zoomOf() <= 5.0);
            QVERIFY(zoomOf() >= 1.0);
            // The content point under the cursor stays there.
            const QPointF after = m_content->mapFromScene(cursor);
            QVERIFY2(qAbs(after.x() - underCursor.x()) < 1e-6 && qAbs(after.y() - underCursor.y()) < 1e-6,
                     qPrintable(QStringLiteral("%1,%2 -> %3,%4")
                                    .arg(underCursor.x())
                                    .arg(underCursor.y())
                                    .arg(after.x())
                                    .arg(after.y())));
        }
        QVERIFY2(qAbs(zoomOf() - zoom) < 1e-9, qPrintable(QString::number(zoomOf())));
        QCOMPARE(m_flick->property("contentWidth").toDouble(), 400 * zoomOf());
        QCOMPARE(m_reloads->count(), 0);
        QCOMPARE(gestureLines(capture), QStringList{});
    }

    // zoomBy and resetZoom, as the keyboard shortcuts use them.
    void zoomFunctions()
    {
        QVERIFY(QMetaObject::invokeMethod(m_view, "zoomBy", Q_ARG(QVariant, 2.0)));
        QCOMPARE(zoomOf(), 2.0);
        // Around the centre: the content's centre stays in the middle of the view.
        QCOMPARE(m_flick->property("contentX").toDouble(), 200.0);
        QCOMPARE(m_flick->property("contentY").toDouble(), 200.0);
        QVERIFY(QMetaObject::invokeMethod(m_view, "zoomBy", Q_ARG(QVariant, 10.0)));
        QCOMPARE(zoomOf(), 5.0);
        QVERIFY(QMetaObject::invokeMethod(m_view, "zoomBy", Q_ARG(QVariant, 0.01)));
        QCOMPARE(zoomOf(), 1.0);
        QCOMPARE(m_flick->property("contentX").toDouble(), 0.0);
        QVERIFY(QMetaObject::invokeMethod(m_view, "zoomBy", Q_ARG(QVariant, 3.0)));
        QVERIFY(QMetaObject::invokeMethod(m_view, "resetZoom"));
        QCOMPARE(zoomOf(), 1.0);
        QCOMPARE(m_flick->property("contentX").toDouble(), 0.0);
        QCOMPARE(m_flick->property("contentY").toDouble(), 0.0);
        // zoom is the view's to change.
        QVERIFY(!m_view->setProperty("zoom", 3.0));
        QCOMPARE(zoomOf(), 1.0);
    }

    // The viewer pans with a mouse drag, and stops at the content's edges.
    void mouseDragPans()
    {
        QVERIFY(QMetaObject::invokeMethod(m_view, "zoomBy", Q_ARG(QVariant, 2.0)));
        const QPointF start(m_flick->property("contentX").toDouble(), m_flick->property("contentY").toDouble());

        drag(QPoint(250, 250), QPoint(150, 170));
        const double x = m_flick->property("contentX").toDouble();
        const double y = m_flick->property("contentY").toDouble();
        QVERIFY2(x > start.x() + 50 && y > start.y() + 40, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        QVERIFY(x <= 400.0 && y <= 400.0);

        // Dragging far right and down reaches the top-left edge and stops there.
        drag(QPoint(20, 20), QPoint(380, 380));
        drag(QPoint(20, 20), QPoint(380, 380));
        QTRY_COMPARE(m_flick->property("moving").toBool(), false);
        QCOMPARE(m_flick->property("contentX").toDouble(), 0.0);
        QCOMPARE(m_flick->property("contentY").toDouble(), 0.0);
    }

    // Touch reaches the viewer: one finger pans, two spreading fingers zoom.
    void touchReachesViewer()
    {
        QVERIFY(QMetaObject::invokeMethod(m_view, "zoomBy", Q_ARG(QVariant, 2.0)));
        const double startY = m_flick->property("contentY").toDouble();
        auto seq = QTest::touchEvent(m_window.get(), m_touchscreen, false);
        seq.press(0, QPoint(200, 300)).commit();
        for (int y = 290; y >= 150; y -= 10) {
            QTest::qWait(5); // time between the points, as a real swipe has
            seq.move(0, QPoint(200, y)).commit();
        }
        seq.release(0, QPoint(200, 150)).commit();
        QVERIFY2(m_flick->property("contentY").toDouble() > startY + 50,
                 qPrintable(QString::number(m_flick->property("contentY").toDouble())));

        QVERIFY(QMetaObject::invokeMethod(m_view, "resetZoom"));
        seq.press(0, QPoint(180, 200)).press(1, QPoint(220, 200)).commit();
        for (int d = 10; d <= 100; d += 10) {
            QTest::qWait(5); // time between the points, as a real pinch has
            seq.move(0, QPoint(180 - d, 200)).move(1, QPoint(220 + d, 200)).commit();
        }
        seq.release(0, QPoint(80, 200)).release(1, QPoint(320, 200)).commit();
        QVERIFY2(zoomOf() > 1.5, qPrintable(QString::number(zoomOf())));
        QVERIFY(zoomOf() <= 5.0);
    }

    // A trackpad pinch zooms the viewer and is a two-finger interaction, but Qt 6.4's pinch
    // handler keeps its centroid where the pinch began (the fingers' movement comes as pan
    // gestures it does not take), so a trackpad pinch never measures a swipe and never reloads.
    void trackpadPinch_data()
    {
        QTest::addColumn<double>("panPerStep");
        QTest::newRow("pinch in place") << 0.0;
        QTest::newRow("pinch with the fingers moving down fast") << 20.0;
    }
    void trackpadPinch()
    {
        QFETCH(double, panPerStep);
        LogCapture capture;
        pinch(QPointF(200, 200), 3, 0.1, panPerStep);
        QVERIFY2(zoomOf() > 1.2, qPrintable(QString::number(zoomOf())));
        QCOMPARE(m_reloads->count(), 0);
        QCOMPARE(gestureLines(capture), QStringList{swipeLine});
    }

    // A fast two-finger trackpad scroll pans the viewer and never reloads by itself.
    void trackpadScroll()
    {
        QVERIFY(QMetaObject::invokeMethod(m_view, "zoomBy", Q_ARG(QVariant, 2.0)));
        const double startY = m_flick->property("contentY").toDouble();
        LogCapture capture;
        const QPointF at(200, 200);
        sendWheel(at, QPoint(), QPoint(), Qt::ScrollBegin, m_touchpad);
        for (int i = 0; i < 4; ++i) {
            m_time += 10;
            // Fingers moving up scroll towards the bottom of the content.
            sendWheel(at, QPoint(0, -40), QPoint(0, -80), Qt::ScrollUpdate, m_touchpad);
        }
        sendWheel(at, QPoint(), QPoint(), Qt::ScrollEnd, m_touchpad);
        QTRY_VERIFY2(m_flick->property("contentY").toDouble() > startY + 50,
                     qPrintable(QString::number(m_flick->property("contentY").toDouble())));
        QCOMPARE(zoomOf(), 2.0);
        QCOMPARE(m_reloads->count(), 0);
        QCOMPARE(gestureLines(capture), QStringList{});
    }

    // A double tap changes nothing.
    void doubleTapDoesNothing()
    {
        LogCapture capture;
        auto seq = QTest::touchEvent(m_window.get(), m_touchscreen, false);
        for (int i = 0; i < 2; ++i) {
            seq.press(0, QPoint(150, 150)).commit();
            seq.release(0, QPoint(150, 150)).commit();
        }
        QTest::mouseDClick(m_window.get(), Qt::LeftButton, {}, QPoint(150, 150));
        QCOMPARE(zoomOf(), 1.0);
        QCOMPARE(m_flick->property("contentX").toDouble(), 0.0);
        QCOMPARE(m_reloads->count(), 0);
        QCOMPARE(gestureLines(capture), QStringList{});
    }

private:
    double zoomOf() const { return m_view->property("zoom").toDouble(); }

    // Commits the touch event and waits for the frame that delivers it: Qt Quick holds touch
    // moves back until the next frame.
    void commitInFrame(QTest::QTouchEventSequence &seq)
    {
        QSignalSpy frame(m_window.get(), &QQuickWindow::afterAnimating);
        seq.commit();
        QVERIFY(QTest::qWaitFor([&] { return frame.count() > 0; }));
    }

    // Plays a swipe up to the first finger's lift: the fingers land 60 px apart side by side at
    // `from`, then each step comes stepMs later in a frame of its own. The second finger, if
    // any, stays down at *second.
    void liftFirst(QTest::QTouchEventSequence &seq, const Swipe &swipe, QPoint from, QPoint *second)
    {
        QPoint first = from;
        *second = from + QPoint(60, 0);
        seq.press(0, first);
        if (swipe.fingers == 2)
            seq.press(1, *second);
        seq.commit();
        for (int step = 0; step < swipe.steps; ++step) {
            m_time += swipe.stepMs;
            first += QPoint(0, swipe.stepPixels);
            *second += QPoint(swipe.stepSpread, swipe.stepPixels);
            seq.move(0, first);
            if (swipe.fingers == 2)
                seq.move(1, *second);
            commitInFrame(seq);
        }
        m_time += swipe.restMs;
        seq.release(0, first);
        if (swipe.fingers == 2)
            seq.stationary(1);
        seq.commit();
    }

    // A trackpad pinch at `at`: steps zoom gestures 10 ms apart, each scaling by 1 + value and
    // followed by a pan gesture of panPerStep px down.
    void pinch(QPointF at, int steps, double value, double panPerStep = 0)
    {
        sendGesture(Qt::BeginNativeGesture, at, 0, QPointF());
        for (int i = 0; i < steps; ++i) {
            m_time += 10;
            sendGesture(Qt::ZoomNativeGesture, at, value, QPointF(0, panPerStep));
            if (panPerStep != 0)
                sendGesture(Qt::PanNativeGesture, at, 0, QPointF(0, panPerStep));
        }
        sendGesture(Qt::EndNativeGesture, at, 0, QPointF());
    }

    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step) {
            QTest::qWait(5); // time between the moves, as a real drag has
            QTest::mouseMove(m_window.get(), from + (to - from) * step / 10);
        }
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, to);
    }

    void sendWheel(QPointF at, QPoint pixelDelta, QPoint angleDelta, Qt::ScrollPhase phase,
                   const QPointingDevice *device)
    {
        QWheelEvent event(at, m_window->mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier, phase,
                          false, Qt::MouseEventNotSynthesized, device);
        event.setTimestamp(m_time);
        QCoreApplication::sendEvent(m_window.get(), &event);
    }

    void sendGesture(Qt::NativeGestureType type, QPointF at, double value, QPointF delta)
    {
        QNativeGestureEvent event(type, m_touchpad, 2, at, at, m_window->mapToGlobal(at), value, delta);
        event.setTimestamp(m_time);
        QCoreApplication::sendEvent(m_window.get(), &event);
    }

    QPointingDevice *m_touchscreen = nullptr;
    QPointingDevice *m_touchpad = nullptr;
    QPointingDevice *m_mouse = nullptr;
    std::unique_ptr<QQuickView> m_window;
    QQuickItem *m_view = nullptr;
    QQuickItem *m_flick = nullptr;
    QQuickItem *m_content = nullptr;
    std::unique_ptr<QSignalSpy> m_reloads;
    qint64 m_time = 1000;
};

QTEST_MAIN(TestRefreshGestureArea)
#include "tst_refreshgesturearea.moc"
