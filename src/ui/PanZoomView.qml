// A pan-and-zoom viewer: the content has the view's size and is magnified from 1 (the content
// fits the view) up to maximumScale. A mouse or one-finger drag pans, never beyond the content's
// edges; the mouse wheel zooms around the cursor; a pinch (touch or trackpad) zooms around the
// fingers' centroid and pans with it; zoomBy() and resetZoom() serve keyboard shortcuts.
// A trackpad's two-finger scroll pans. A double tap does nothing. With refreshGesture set, a
// fast two-finger swipe down over the view asks for a refresh (RefreshGestureTracker).
// With stretchesTime set the view never magnifies: its gestures and functions ask the content to
// stretch its time axis around a point (stretchRequested: the wheel, a pinch, zoomBy), to move it
// (panRequested: a horizontal drag, a pinch's motion or a trackpad's sideways scroll, while
// timeStretched) or to show all of it again (resetRequested); the content lays itself out anew.
import QtQuick
import Meteogram

Item {
    id: root
    objectName: "panZoomView"

    // The largest magnification; the smallest is 1.
    property real maximumScale: 2.5
    readonly property real minimumScale: 1
    // The current magnification; only the viewer's input and functions change it.
    readonly property real zoom: flick.zoom
    // The pan offset of the magnified content, in view pixels.
    readonly property real contentX: flick.contentX
    readonly property real contentY: flick.contentY
    // Magnification per notch (120 eighths of a degree) of the mouse wheel.
    readonly property real wheelStep: 1.1
    // The content: laid out at the view's size, then magnified.
    default property alias content: contentLayer.data
    // Whether a two-finger swipe down faster than 1000 px/s emits refreshRequested(): set on the
    // forecast's viewer only.
    property bool refreshGesture: false

    // The time axis is stretched instead of the content magnified (see above); the content says
    // whether it is stretched now, which lets drags move it.
    property bool stretchesTime: false
    property bool timeStretched: false

    signal refreshRequested()
    // Stretch the time axis factor times (below 1: shrink it) keeping the moment at view x put.
    signal stretchRequested(real factor, real x)
    // Move the time axis with a drag of dx view pixels.
    signal panRequested(real dx)
    signal resetRequested()

    // Multiplies the magnification by factor (clamped) around the view's centre.
    function zoomBy(factor) {
        zoomAround(factor, width / 2, height / 2)
    }

    // Multiplies the magnification by factor (clamped) keeping the content point under the view
    // point (x, y) where it is.
    function zoomAround(factor, x, y) {
        if (stretchesTime) {
            stretchRequested(factor, x)
            return
        }
        const before = flick.zoom
        const after = Math.min(Math.max(before * factor, minimumScale), maximumScale)
        if (!(after > 0) || after === before)
            return
        flick.cancelFlick()
        const contentPointX = (flick.contentX + x) / before
        const contentPointY = (flick.contentY + y) / before
        flick.zoom = after
        panTo(contentPointX * after - x, contentPointY * after - y)
    }

    // Back to scale 1, showing the whole content.
    function resetZoom() {
        if (stretchesTime) {
            resetRequested()
            return
        }
        flick.cancelFlick()
        flick.zoom = 1
        panTo(0, 0)
    }

    // Moves the view to the content position (x, y), stopping at the content's edges.
    function panTo(x, y) {
        flick.contentX = Math.min(Math.max(x, 0), Math.max(flick.contentWidth - flick.width, 0))
        flick.contentY = Math.min(Math.max(y, 0), Math.max(flick.contentHeight - flick.height, 0))
    }

    function viewPoint(scenePosition) {
        return root.mapFromItem(null, scenePosition.x, scenePosition.y)
    }

    clip: true

    RefreshGestureTracker {
        id: refresh
        objectName: "panZoomRefresh"
        enabled: root.refreshGesture
        viewer: root
        onReloadRequested: root.refreshRequested()
    }

    Flickable {
        id: flick
        objectName: "panZoomFlickable"

        property real zoom: 1

        anchors.fill: parent
        contentWidth: width * zoom
        contentHeight: height * zoom
        boundsBehavior: Flickable.StopAtBounds
        // While two fingers pinch, the Flickable would take their points back to drag with one;
        // a stretched time axis is dragged by timeDrag instead.
        interactive: !pinch.active && !root.stretchesTime

        Item {
            id: contentLayer
            objectName: "panZoomContent"
            width: flick.width
            height: flick.height
            scale: flick.zoom
            transformOrigin: Item.TopLeft
        }

        // Mouse wheels zoom; trackpads scroll (the Flickable pans for them).
        WheelHandler {
            objectName: "panZoomWheel"
            target: null
            acceptedDevices: PointerDevice.Mouse
            onWheel: (event) => {
                if (event.angleDelta.y === 0)
                    return
                const at = root.viewPoint(point.scenePosition)
                root.zoomAround(Math.pow(root.wheelStep, event.angleDelta.y / 120), at.x, at.y)
            }
        }

        // A trackpad over a stretched time axis: a sideways scroll moves it, Ctrl with a scroll
        // stretches it.
        WheelHandler {
            objectName: "panZoomTimeWheel"
            target: null
            enabled: root.stretchesTime
            acceptedDevices: PointerDevice.TouchPad
            onWheel: (event) => {
                const at = root.viewPoint(point.scenePosition)
                if (event.modifiers & Qt.ControlModifier) {
                    if (event.angleDelta.y !== 0)
                        root.zoomAround(Math.pow(root.wheelStep, event.angleDelta.y / 120), at.x, at.y)
                } else {
                    root.panRequested(event.pixelDelta.x !== 0 ? event.pixelDelta.x : event.angleDelta.x / 8)
                }
            }
        }

        // One pointer dragged sideways moves a stretched time axis; up and down it does nothing,
        // so that the two-finger swipe stays the refresh.
        DragHandler {
            objectName: "panZoomTimeDrag"
            target: null
            enabled: root.stretchesTime && root.timeStretched
            minimumPointCount: 1
            maximumPointCount: 1
            yAxis.enabled: false

            property real lastX: 0

            onActiveChanged: lastX = translation.x
            onTranslationChanged: {
                if (!active)
                    return
                root.panRequested(translation.x - lastX)
                lastX = translation.x
            }
        }

        PinchHandler {
            id: pinch
            objectName: "panZoomPinch"
            target: null
            // Exactly two points (Qt's default, spelled out): the refresh gesture counts on it.
            minimumPointCount: 2
            maximumPointCount: 2

            property real lastScale: 1
            property point lastCentroid

            onActiveChanged: {
                if (active) {
                    lastScale = activeScale
                    lastCentroid = root.viewPoint(centroid.scenePosition)
                    // Where it began: the fingers' landing, or where a trackpad pinches (such a
                    // centroid names its device; one made of touch points names none).
                    const trackpad = centroid.device !== null && centroid.device.type === PointerDevice.TouchPad
                    refresh.start(trackpad ? centroid.scenePosition : centroid.scenePressPosition)
                } else {
                    refresh.end()
                }
            }
            onUpdated: {
                if (!active)
                    return
                const at = root.viewPoint(centroid.scenePosition)
                if (root.stretchesTime)
                    root.panRequested(at.x - lastCentroid.x)
                else
                    root.panTo(flick.contentX + lastCentroid.x - at.x, flick.contentY + lastCentroid.y - at.y)
                root.zoomAround(activeScale / lastScale, at.x, at.y)
                lastScale = activeScale
                lastCentroid = at
                refresh.update(centroid.scenePosition, activeScale)
            }
        }
    }
}
