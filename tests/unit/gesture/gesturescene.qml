// A forecast-like scene: the refresh area wraps a pan-and-zoom viewer, a button-like item
// that takes input covers the top-right corner, and a modal popup waits to be opened.
import QtQuick
import QtQuick.Controls
import Meteogram

Item {
    width: 400
    height: 400

    RefreshGestureArea {
        id: area
        objectName: "area"
        anchors.fill: parent

        PanZoomView {
            objectName: "view"
            anchors.fill: parent
            maximumScale: 5

            Rectangle {
                objectName: "picture"
                anchors.fill: parent
                color: "steelblue"
            }
        }
    }

    Rectangle {
        objectName: "cover"
        x: 300
        width: 100
        height: 100
        color: "orange"

        MouseArea {
            anchors.fill: parent
        }
    }

    Popup {
        objectName: "popup"
        modal: true
        x: 250
        y: 250
        width: 100
        height: 100
    }
}
