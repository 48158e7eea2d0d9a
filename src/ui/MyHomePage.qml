// The home screen: title line, forecast area, legend panel and the floating buttons.
import QtQuick
import QtQuick.Controls.Material
import Meteogram

Page {
    id: root

    background: Rectangle { color: "#2196F3" }

    Rectangle {
        id: titleLine
        objectName: "titleLine"
        width: parent.width
        height: title.implicitHeight
        color: "#FEF9EE"

        Label {
            id: title
            objectName: "titleText"
            anchors.centerIn: parent
            text: "Прогноз на 48 часов для г. " + AppState.cityName
            color: "#2196F3"
        }
    }

    Component.onCompleted: MyHomePageState.initState()
}
