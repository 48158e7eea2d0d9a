// The transient message along the bottom of the window (a newer build is out, ...): shown by
// show() for four seconds. The home page makes it on its first message.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Meteogram

Popup {
    id: root

    objectName: "updateNotice"
    // The message shown; set by show().
    property string text
    function show(message) {
        text = message
        open()
        noticeTimer.restart()
    }
    parent: Overlay.overlay
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 0
    closePolicy: Popup.NoAutoClose
    modal: false
    background: Rectangle { color: Theme.noticeBackground }
    contentItem: Label {
        text: root.text
        color: "white"
        padding: 8
    }
    Timer {
        id: noticeTimer
        interval: 4000
        onTriggered: root.close()
    }
}
