// Beside the age line when the fresh load failed: what failed and a flat retry. The forecast view
// loads it by file name, so the styled button's types load only on such a failure.
import QtQuick
import QtQuick.Controls.Material
import Meteogram

Row {
    id: note

    // The width the failure's words may take with the retry beside them (the age pill is kept
    // clear of the floating buttons); they are elided to it.
    property real room: Infinity
    readonly property real retryWidth: retry.width

    spacing: 8

    Label {
        objectName: "badgeFailureText"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, Math.max(0, note.room - retry.width - note.spacing))
        elide: Text.ElideRight
        text: "· " + ForecastController.failureText
        color: Theme.red
        font.pixelSize: 14
    }
    Button {
        id: retry
        objectName: "badgeRetryButton"
        anchors.verticalCenter: parent.verticalCenter
        flat: true
        text: "Повторить"
        onClicked: MyHomePageState.reload()
    }
}
