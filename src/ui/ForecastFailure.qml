// The failure screen: the error mark, what failed, and a retry that reloads as F5 does. The
// forecast view loads it by file name (its styled button's types load only on a failure) and
// keeps the retry's state, which outlives this screen: it binds retrying and failedTries here
// and answers retryRequested.
import QtQuick
import QtQuick.Controls.Material
import Meteogram

Item {
    id: root

    // A retry is running: the button is busy and disabled.
    property bool retrying: false
    // Failed tries in a row; from the second on, the text counts them.
    property int failedTries: 0
    signal retryRequested

    MaterialIcon {
        id: errorMark
        objectName: "errorMark"
        anchors.centerIn: parent
        name: "error_outline"
        size: 60
        color: Theme.red
    }

    // Under the error mark. The text lies on a dark pill: white on the page's blue alone reads
    // at about 3:1.
    Column {
        objectName: "failureNote"
        anchors.top: errorMark.bottom
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8

        Label {
            objectName: "failureText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: ForecastController.failureText + (root.failedTries > 1 ? " (попыток: " + root.failedTries + ")" : "")
            color: "white"
            font.pixelSize: 16
            leftPadding: 10
            rightPadding: 10
            topPadding: 4
            bottomPadding: 4
            background: Rectangle {
                objectName: "failureTextPill"
                color: Qt.rgba(0, 0, 0, 0.5)
                radius: 6
            }
        }
        // A raised button with its pressed state; while a try runs it is busy.
        Button {
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Повторить"
            highlighted: true
            enabled: !root.retrying
            Accessible.name: root.retrying ? "Повторить: идёт загрузка" : "Повторить"
            onClicked: root.retryRequested()

            BusyIndicator {
                objectName: "retryBusy"
                anchors.centerIn: parent
                width: 32
                height: 32
                running: root.retrying
                visible: running
                Material.accent: "white"
            }
        }
    }
}
