// Beside the age line when the fresh load failed: what failed and a flat retry. The forecast view
// loads it by file name, so the styled button's types load only on such a failure.
import QtQuick
import QtQuick.Controls.Material
import Meteogram

Row {
    spacing: 8

    Label {
        objectName: "badgeFailureText"
        anchors.verticalCenter: parent.verticalCenter
        text: "· " + ForecastController.failureText
        color: Theme.red
        font.pixelSize: 14
    }
    Button {
        objectName: "badgeRetryButton"
        anchors.verticalCenter: parent.verticalCenter
        flat: true
        text: "Повторить"
        onClicked: MyHomePageState.reload()
    }
}
