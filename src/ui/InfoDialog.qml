// The gestures help: the info picture, the heading and the five gestures of the forecast view,
// each with its name in bold, then "OK". It does not scroll.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Meteogram

Dialog {
    id: root

    objectName: "infoDialog"

    readonly property real maxContentWidth: Math.min(560, parent ? parent.width - 80 : 560) - leftPadding - rightPadding
    readonly property real naturalContentWidth: Math.max(heading.implicitWidth, line1.implicitWidth, line2.implicitWidth,
                                                         line3.implicitWidth, line4.implicitWidth, line5.implicitWidth)
    readonly property real contentColumnWidth: Math.max(64, Math.min(maxContentWidth, naturalContentWidth))
    readonly property var lines: InfoDialogs.gestureLines

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    header: null
    footer: null
    padding: 24
    topPadding: 20

    background: DialogFrame {
        objectName: "infoDialogShape"
    }

    // The content is a tree of named parts that the dialog's functions reach by id, so it is
    // built with the dialog rather than deferred; it is small and shown on every opening.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: root.contentColumnWidth
        implicitHeight: column.height

        Column {
            id: column

            objectName: "infoColumn"
            width: root.contentColumnWidth

            Item { width: 1; height: 20 }

            Image {
                objectName: "infoPicture"
                x: (column.width - width) / 2
                width: 64
                height: 64
                source: "assets/images/info.png"
                fillMode: Image.Stretch
            }

            Item { width: 1; height: 5 }

            QuickText {
                id: heading

                objectName: "infoHeading"
                width: column.width
                text: InfoDialogs.gesturesHeading
                textAlign: Text.AlignHCenter
            }

            Item { width: 1; height: 20 }

            QuickText {
                id: line1

                objectName: "gestureLine_1"
                width: column.width
                text: root.lines[0]
            }

            Item { width: 1; height: 15 }

            QuickText {
                id: line2

                objectName: "gestureLine_2"
                width: column.width
                text: root.lines[1]
            }

            Item { width: 1; height: 15 }

            QuickText {
                id: line3

                objectName: "gestureLine_3"
                width: column.width
                text: root.lines[2]
            }

            // The two horizontal swipes stand closer together.
            Item { width: 1; height: 5 }

            QuickText {
                id: line4

                objectName: "gestureLine_4"
                width: column.width
                text: root.lines[3]
            }

            Item { width: 1; height: 15 }

            QuickText {
                id: line5

                objectName: "gestureLine_5"
                width: column.width
                text: root.lines[4]
            }

            Item { width: 1; height: 20 }

            Button {
                objectName: "infoOk"
                x: column.width - width
                text: "OK"
                onClicked: root.close()
            }
        }
    }
}
