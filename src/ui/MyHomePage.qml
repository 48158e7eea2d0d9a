// The home screen: the legend panel (landscape), the title line, the forecast area and the
// floating buttons. Layout only: what is shown when comes from MyHomePageState.
import QtQuick
import QtQuick.Controls.Material
import Meteogram

Page {
    id: root

    background: Rectangle { color: Theme.blue }

    // Sizes count from the completed page on (not the half-set ones while the window is made).
    property bool completed: false
    onWidthChanged: if (completed) MyHomePageState.setScreenSize(width, height)
    onHeightChanged: if (completed) MyHomePageState.setScreenSize(width, height)
    Component.onCompleted: {
        completed = true
        MyHomePageState.setScreenSize(width, height)
    }

    Connections {
        target: MyHomePageState
        function onBuilt() { legendView.resetZoom() }
        function onUpdateNotice(text) { root.showNotice(text) }
    }

    // Below this width the key panel (a quarter of the window) is too narrow for its text to be
    // read: the forecast takes the whole width and the key is shown by the legend dialog only.
    readonly property real compactWidth: 720

    // Flex 1 : 3 in landscape; the main column alone in portrait and in a compact window.
    Item {
        id: legendPanel
        objectName: "legendPanel"
        visible: MyHomePageState.isLandscape && root.width >= root.compactWidth
        width: visible ? root.width / 4 : 0
        height: root.height

        PanZoomView {
            id: legendView
            anchors.fill: parent
            maximumScale: 2

            // The service's legend picture goes with its picture; the app's own drawing has a
            // key drawn by the same code (over the viewer, sharp at every zoom).
            Image {
                anchors.fill: parent
                visible: ForecastController.source === Forecast.Picture
                source: visible ? "assets/images/leg_um_ru_cbase_256.png" : ""
                fillMode: Image.Stretch
                smooth: true
            }
        }

        MeteogramKeyItem {
            objectName: "legendKey"
            anchors.fill: legendView
            rasterName: "key"
            visible: ForecastController.source === Forecast.Model
            chart: ForecastController.chart
            zoom: legendView.zoom
            contentX: legendView.contentX
            contentY: legendView.contentY
        }
    }

    Column {
        id: mainColumn
        x: legendPanel.width
        width: root.width - legendPanel.width
        height: root.height

        Rectangle {
            id: titleLine
            objectName: "titleLine"
            width: parent.width
            // The title stays centred. The length choice sits at the right end when the centred
            // title keeps `gap` clear of it, and under the title otherwise; the title is cut short
            // only where even the whole width cannot hold it.
            readonly property real edge: 8
            readonly property real gap: 16
            readonly property bool switchBeside: title.implicitWidth / 2 + gap + lengthSwitch.width + edge <= width / 2
            readonly property real switchHeight: lengthSwitch.visible ? lengthSwitch.height : 0
            height: switchBeside ? Math.max(title.height, switchHeight) : title.height + switchHeight
            color: Theme.titleBackground

            Label {
                id: title
                objectName: "titleText"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, titleLine.width - 2 * titleLine.edge)
                elide: Text.ElideRight
                text: ForecastController.titlePrefix + AppState.cityName
                color: Theme.blue
            }
            LengthSwitch {
                id: lengthSwitch
                visible: ForecastController.source === Forecast.Model
                x: titleLine.switchBeside ? titleLine.width - width - titleLine.edge : (titleLine.width - width) / 2
                y: titleLine.switchBeside ? 0 : title.height
            }
        }

        Loader {
            id: forecastArea
            objectName: "forecastArea"
            width: parent.width
            height: parent.height - titleLine.height
            active: MyHomePageState.showForecast
            // The chart keeps clear of the floating buttons: it knows where it lies on the page
            // (unqualified on purpose: the loader cannot make bound components in Qt 6.4).
            sourceComponent: ForecastView {
                pageWidth: root.width // qmllint disable unqualified
                pageHeight: root.height // qmllint disable unqualified
                pageX: mainColumn.x // qmllint disable unqualified
                pageY: titleLine.height // qmllint disable unqualified
            }
        }
    }

    // Where each floating button lies (MyHomePageState says, for the chart to keep clear of it).
    function buttonRect(which: int): rect {
        return MyHomePageState.floatingButtonRect(which, root.width, root.height, MyHomePageState.showAdsButton)
    }

    // The floating layer; a later button lies on top of an earlier one.
    Item {
        id: floatingLayer
        anchors.fill: parent

        FloatingButton {
            objectName: "menuButton"
            x: root.buttonRect(MyHomePageState.MenuButton).x
            y: root.buttonRect(MyHomePageState.MenuButton).y
            glyph: "menu"
            tip: "Меню"
            onClicked: root.mainMenu().openMenu()
        }
        // The favourite arrows are made only while they show: most starts have none, and their
        // outlined glyphs need a font of their own.
        Loader {
            x: root.buttonRect(MyHomePageState.PreviousFavoriteButton).x
            y: root.buttonRect(MyHomePageState.PreviousFavoriteButton).y
            active: MyHomePageState.showFavoriteArrows
            sourceComponent: FloatingButton {
                objectName: "previousFavoriteButton"
                glyph: "arrow_circle_left_outlined"
                glyphSize: 50
                glyphColor: Theme.blue
                fill: Qt.rgba(1, 1, 1, 0.5)
                tip: "Предыдущий фаворит"
                onClicked: MyHomePageState.previousFavorite()
            }
        }
        Loader {
            x: root.buttonRect(MyHomePageState.NextFavoriteButton).x
            y: root.buttonRect(MyHomePageState.NextFavoriteButton).y
            active: MyHomePageState.showFavoriteArrows
            sourceComponent: FloatingButton {
                objectName: "nextFavoriteButton"
                glyph: "arrow_circle_right_outlined"
                glyphSize: 50
                glyphColor: Theme.blue
                fill: Qt.rgba(1, 1, 1, 0.5)
                tip: "Следующий фаворит"
                onClicked: MyHomePageState.nextFavorite()
            }
        }
        FloatingButton {
            objectName: "favoriteButton"
            x: root.buttonRect(MyHomePageState.FavoriteButton).x
            y: root.buttonRect(MyHomePageState.FavoriteButton).y
            glyph: MyHomePageState.isFavorite ? "star" : "star_border"
            glyphSize: 25
            glyphColor: MyHomePageState.isFavorite ? Theme.red : Theme.blue
            fill: Qt.rgba(1, 1, 1, 0.5)
            tip: "Избранное"
            onClicked: MyHomePageState.toggleFavorite()
        }
        FloatingButton {
            objectName: "removeAdsButton"
            visible: MyHomePageState.showAdsButton
            x: root.buttonRect(MyHomePageState.RemoveAdsButton).x
            y: root.buttonRect(MyHomePageState.RemoveAdsButton).y
            glyph: "delete_forever"
            glyphColor: "white"
            fill: Theme.red
            tip: "Убрать рекламу"
            onClicked: MyHomePageState.removeAds()
        }
    }

    // The menu and its dialogs are made on the first opening: none is on the first screen, and
    // naming the type here would load it and every dialog's type with the page. The Loader's
    // source is a file name, so the type is not looked up until then.
    Loader {
        id: menuLoader
        active: false
        source: "MainMenu.qml"
    }
    function mainMenu() {
        menuLoader.active = true
        return menuLoader.item
    }

    // Keyboard: the same actions as the buttons and the menu, for desktop users.
    Shortcut {
        sequences: ["Left"]
        enabled: MyHomePageState.showFavoriteArrows
        onActivated: MyHomePageState.previousFavorite()
    }
    Shortcut {
        sequences: ["Right"]
        enabled: MyHomePageState.showFavoriteArrows
        onActivated: MyHomePageState.nextFavorite()
    }
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        onActivated: MyHomePageState.reload()
    }
    Shortcut {
        sequences: ["Ctrl++", "Ctrl+="]
        onActivated: (forecastArea.item as ForecastView)?.zoomBy(1.25)
    }
    Shortcut {
        sequences: ["Ctrl+-"]
        onActivated: (forecastArea.item as ForecastView)?.zoomBy(0.8)
    }
    Shortcut {
        sequences: ["Ctrl+0"]
        onActivated: (forecastArea.item as ForecastView)?.resetZoom()
    }
    Shortcut {
        sequences: ["Ctrl+Q"]
        onActivated: Qt.quit()
    }
    Shortcut {
        sequences: ["F10"]
        onActivated: root.mainMenu().openMenuFromKeyboard()
    }
    Shortcut {
        sequences: ["Ctrl+L"]
        onActivated: root.mainMenu().openCityDialogFromKeyboard()
    }
    Shortcut {
        sequences: ["F1"]
        onActivated: root.mainMenu().openShortcuts()
    }

    // Alt pressed and released on its own opens the menu too, as in most desktop programs; Alt
    // held for another key does not.
    property bool altAlone: false
    focus: true
    Keys.onPressed: (event) => { root.altAlone = event.key === Qt.Key_Alt }
    Keys.onReleased: (event) => {
        if (event.key === Qt.Key_Alt && root.altAlone && !event.isAutoRepeat)
            root.mainMenu().openMenuFromKeyboard()
        root.altAlone = false
    }

    // The transient message at the bottom of the window, made on its first showing: most starts
    // have none. The file name keeps the popup's types from loading with the page.
    property var notice: null
    function showNotice(text: string) {
        if (!root.notice)
            root.notice = Qt.createComponent("UpdateNotice.qml").createObject(root)
        root.notice.show(text)
    }
}
