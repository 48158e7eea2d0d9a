// The legend: the meteogram's legend picture in a small pan-and-zoom view (up to twice its
// fitted size) on a cream background with a thin square black outline. A tap closes it.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Meteogram

Dialog {
    id: root

    objectName: "legendDialog"

    // The service's legend picture goes with its picture; the app's own drawing has a key drawn
    // by the same code and style table as the chart, naming what the chart on screen draws.
    readonly property bool modelSource: ForecastController.source === Forecast.Model
    readonly property real naturalWidth: modelSource ? key.naturalSize.width : natural.implicitWidth
    readonly property real naturalHeight: modelSource ? key.naturalSize.height : natural.implicitHeight
    // The room the window leaves inside the inset and the outline.
    readonly property real roomWidth: parent ? parent.width - leftMargin - rightMargin - leftPadding - rightPadding : 0
    readonly property real roomHeight: parent ? parent.height - topMargin - bottomMargin - topPadding - bottomPadding : 0
    // The legend's proportions scaled to fit that room, never beyond its own size.
    readonly property real fitScale: naturalWidth > 0 && naturalHeight > 0
                                     ? Math.min(1, roomWidth / naturalWidth, roomHeight / naturalHeight)
                                     : 0
    readonly property real boxWidth: Math.max(1, naturalWidth * fitScale)
    readonly property real boxHeight: Math.max(1, naturalHeight * fitScale)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // Takes the keyboard like the other dialogs, so Escape closes it.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    header: null
    footer: null
    // 5 between the dialog and the window's edges; the content sits just inside the outline.
    margins: 5
    padding: 1

    background: Rectangle {
        objectName: "legendDialogShape"
        color: Theme.legendBackground
        border.color: "black"
        border.width: 1
        radius: 0
    }

    // Only for the picture's own size.
    Image {
        id: natural

        visible: false
        source: root.modelSource ? "" : "assets/images/leg_um_ru_cbase_256.png"
    }

    // Every opening starts unzoomed and unpanned.
    onAboutToShow: view.resetZoom()

    // The content is a tree of named parts that the dialog's functions reach by id, so it is
    // built with the dialog rather than deferred; it is small and shown on every opening.
    contentItem: Item { // qmllint disable deferred-property-id
        id: tapArea

        objectName: "legendTapArea"
        implicitWidth: root.boxWidth
        implicitHeight: root.boxHeight

        PanZoomView {
            id: view

            objectName: "legendView"
            anchors.fill: parent
            maximumScale: 2

            Item {
                anchors.fill: parent

                Image {
                    objectName: "legendPicture"
                    anchors.fill: parent
                    visible: !root.modelSource
                    source: natural.source
                    fillMode: Image.Stretch
                    smooth: true
                }

                // The legend covers the whole view at every scale, so a tap anywhere on it
                // closes the dialog; a drag pans instead.
                TapHandler {
                    objectName: "legendTap"
                    onTapped: root.close()
                }
            }
        }

        MeteogramKeyItem {
            id: key

            objectName: "legendKey"
            anchors.fill: view
            visible: root.modelSource
            chart: ForecastController.chart
            zoom: view.zoom
            contentX: view.contentX
            contentY: view.contentY
        }
    }
}
