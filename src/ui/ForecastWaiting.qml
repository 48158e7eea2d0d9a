// The waiting view: the city's name over a spinning indicator while the first forecast loads.
// The forecast view loads it by file name, so its styled indicator's types load only when a
// start has to wait.
import QtQuick
import QtQuick.Controls.Material
import Meteogram

Column {
    objectName: "waitingView"
    spacing: 30

    Label {
        anchors.horizontalCenter: parent.horizontalCenter
        text: AppState.cityName
        color: "white"
        font.pixelSize: 18
        font.weight: Font.Bold
    }
    BusyIndicator {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 60
        height: 60
        running: true
        Material.accent: "white"
    }
}
