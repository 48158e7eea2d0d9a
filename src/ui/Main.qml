// The main window: the home screen, with the start-up splash over it until it is initialised.
import QtQuick
import QtQuick.Controls.Material
import Meteogram

ApplicationWindow {
    id: root

    objectName: "mainWindow"
    title: "Прогноз погоды"
    width: 960
    height: 720
    visible: true

    Material.theme: Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.surface
    Material.foreground: Theme.onSurface

    Component.onCompleted: MyHomePageState.window = root

    MyHomePage {
        id: home
        objectName: "homePage"
        anchors.fill: parent
    }

    Rectangle {
        id: splash
        objectName: "splash"
        anchors.fill: parent
        visible: !MyHomePageState.initialised
        color: Theme.splash

        Label {
            anchors.centerIn: parent
            text: root.title
            color: "white"
            font.pixelSize: 28
        }
    }
}
