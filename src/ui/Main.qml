// The main window: the home screen, with the start-up splash over it until it is initialised.
// Its title names the city shown, so task bars and several windows tell them apart; main.cpp
// gives it the size and place it had last time.
import QtQuick
import QtQuick.Controls.Material
import Meteogram

ApplicationWindow {
    id: root

    objectName: "mainWindow"
    title: AppState.cityName.length > 0 ? AppState.cityName + " — Прогноз погоды" : "Прогноз погоды"
    width: 960
    height: 720
    // Below this the title line, the chart's panels and labels no longer fit (kMinimumWindowSize).
    minimumWidth: 480
    minimumHeight: 360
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

    // Made only while it shows: the start initialises the home screen before the window is
    // made, so a normal start never lays out the splash's large title.
    Loader {
        objectName: "splash"
        anchors.fill: parent
        active: !MyHomePageState.initialised
        visible: active
        sourceComponent: Rectangle {
            color: Theme.splash

            Label {
                anchors.centerIn: parent
                text: "Прогноз погоды"
                color: "white"
                font.pixelSize: 28
            }
        }
    }
}
