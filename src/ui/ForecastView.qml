// The forecast area: the waiting view, the error mark, or the forecast in a pan-and-zoom viewer:
// the service's picture under its mask, or the chart drawn from the model's numbers. What to show
// comes from ForecastController.status.
import QtQuick
import QtQuick.Controls.Material
import Meteogram

Item {
    id: root

    readonly property int status: ForecastController.status
    readonly property bool modelSource: ForecastController.source === Forecast.Model
    // The pan-and-zoom viewer of the forecast on screen, which the keyboard zooms; each forecast
    // view sets it when made, and it falls back to null when that view goes.
    property PanZoomView viewer: null
    // A retry asked for on the failure screen: the screen stays, its button shows the try in
    // progress for at least a moment (a failure may come back at once while offline), and the
    // count of failed tries tells a new failure from the old one.
    property bool retrying: false
    property int failedTries: 0
    // Each failed load ends with a change in the failed state (a retry keeps the failure screen
    // while it runs, so the status alone need not change).
    property bool retryEnded: true
    Connections {
        target: ForecastController
        function onChanged() {
            if (root.status === ForecastController.Failed) {
                ++root.failedTries
                root.retryEnded = true
                if (!retryShown.running)
                    root.retrying = false
            } else if (root.status === ForecastController.Shown) {
                root.failedTries = 0
                root.retrying = false
            }
        }
    }
    function retry() {
        root.retrying = true
        root.retryEnded = false
        retryShown.restart()
        MyHomePageState.reload()
    }
    Timer {
        id: retryShown
        interval: 600
        onTriggered: if (root.retryEnded) root.retrying = false
    }
    // The chart's size under the age line when that shows the age alone (see ageBar and
    // ageStrip), as the next start shows the cached forecast: the size its saved picture is for.
    readonly property size cachedChartSize: Qt.size(width, height - (ageText.implicitHeight + 8 + 4))

    // Keyboard zoom of the shown forecast (no-ops while none is shown).
    function zoomBy(factor) {
        root.viewer?.zoomBy(factor)
    }
    function resetZoom() {
        root.viewer?.resetZoom()
    }

    // The waiting view and the error mark are made only while their status holds: most starts
    // never show either, and making them costs a good part of the home screen's first build.
    Loader {
        anchors.centerIn: parent
        active: root.status === ForecastController.Waiting && !root.retrying
        sourceComponent: Column {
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
    }

    Loader {
        anchors.fill: parent
        active: root.status === ForecastController.Failed || root.retrying
        sourceComponent: Item {
            MaterialIcon {
                id: errorMark
                objectName: "errorMark"
                anchors.centerIn: parent
                name: "error_outline"
                size: 60
                color: Theme.red
            }

            // Under the error mark: what failed, and a retry that reloads as F5 does (unqualified
            // on purpose, as below: the loader cannot make bound components in Qt 6.4). The text
            // lies on a dark pill: white on the page's blue alone reads at about 3:1.
            Column {
                objectName: "failureNote"
                anchors.top: errorMark.bottom
                anchors.topMargin: 12
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8

                Label {
                    objectName: "failureText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: ForecastController.failureText + (root.failedTries > 1 ? " (попыток: " + root.failedTries + ")" : "") // qmllint disable unqualified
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
                    enabled: !root.retrying // qmllint disable unqualified
                    Accessible.name: root.retrying ? "Повторить: идёт загрузка" : "Повторить" // qmllint disable unqualified
                    onClicked: root.retry() // qmllint disable unqualified

                    BusyIndicator {
                        objectName: "retryBusy"
                        anchors.centerIn: parent
                        width: 32
                        height: 32
                        running: root.retrying // qmllint disable unqualified
                        visible: running
                        Material.accent: "white"
                    }
                }
            }
        }
    }

    // A new viewer (and zoom) for every forecast shown.
    Loader {
        id: forecastLoader
        objectName: "forecastView"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // Under the age line while it shows, so the line never hides the drawing's header.
        anchors.top: ageStrip.visible ? ageStrip.bottom : parent.top
        active: root.status === ForecastController.Shown
        sourceComponent: root.modelSource ? chartView : pictureView
    }

    // A forecast from the cache says how old it is, on a line of its own above the forecast; when
    // the fresh one could not be had, a small error badge, what failed and a retry sit beside the age.
    Rectangle {
        id: ageStrip
        visible: root.status === ForecastController.Shown && ForecastController.fromCache
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: ageBar.height + 4
        color: Theme.titleBackground
    }
    Rectangle {
        id: ageBar
        objectName: "ageBar"
        visible: ageStrip.visible
        anchors.top: ageStrip.top
        anchors.topMargin: 2
        anchors.horizontalCenter: parent.horizontalCenter
        width: ageRow.implicitWidth + 24
        height: ageRow.implicitHeight + 8
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.92)
        border.color: Theme.blue

        Row {
            id: ageRow
            anchors.centerIn: parent
            spacing: 8

            // The badge, what failed and the retry are made only when the fresh load failed.
            Loader {
                visible: active
                anchors.verticalCenter: parent.verticalCenter
                active: ForecastController.loadFailed
                sourceComponent: MaterialIcon {
                    objectName: "errorBadge"
                    name: "error_outline"
                    size: 20
                    color: Theme.red
                }
            }
            Label {
                id: ageText
                objectName: "ageText"
                anchors.verticalCenter: parent.verticalCenter
                text: ForecastController.ageText
                color: ForecastController.stale ? Theme.red : Theme.onSurface
                font.pixelSize: 14
            }
            Loader {
                visible: active
                anchors.verticalCenter: parent.verticalCenter
                active: ForecastController.loadFailed
                sourceComponent: Row {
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
            }
        }
    }

    Component {
        id: pictureView

        Item {
            PanZoomView {
                id: panZoom
                objectName: "forecastViewer"
                anchors.fill: parent
                maximumScale: 5
                refreshGesture: true
                onRefreshRequested: MyHomePageState.reload()
                // Unqualified on purpose: the loader cannot make bound components in Qt 6.4.
                Component.onCompleted: root.viewer = panZoom // qmllint disable unqualified

                BlendModeWidget {
                    anchors.fill: parent
                    maskAsset: ForecastController.maskAsset
                    pictureSource: ForecastController.picture
                    // size is QSizeF in QML; the controller gives a whole-pixel QSize.
                    pictureSize: Qt.size(ForecastController.pictureSize.width, ForecastController.pictureSize.height)
                    verticalAmendment: ForecastController.verticalAmendment
                }
            }
        }
    }

    // The chart covers the viewer and is drawn again for every zoom and pan, so text and lines
    // stay sharp; the viewer underneath only takes the gestures.
    Component {
        id: chartView

        Item {
            PanZoomView {
                id: panZoom
                objectName: "forecastViewer"
                anchors.fill: parent
                maximumScale: 5
                refreshGesture: true
                onRefreshRequested: MyHomePageState.reload()
                // Unqualified on purpose: the loader cannot make bound components in Qt 6.4.
                Component.onCompleted: root.viewer = panZoom // qmllint disable unqualified

                Item {
                    anchors.fill: parent
                }
            }

            MeteogramItem {
                id: chart
                objectName: "meteogram"
                anchors.fill: panZoom
                // The last whole drawing is kept, so that a start shows it before any drawing.
                rasterName: "chart"
                rasterSize: root.cachedChartSize // qmllint disable unqualified
                chart: ForecastController.chart
                zoom: panZoom.zoom
                contentX: panZoom.contentX
                contentY: panZoom.contentY

                Component.onCompleted: ForecastController.notifyShown()
            }

            ChartContextMenu {
                anchors.fill: chart
                meteogram: chart
            }

            // The "now" line and the first hour move on with the clock.
            Timer {
                interval: 60000
                repeat: true
                running: true
                onTriggered: chart.update()
            }
        }
    }
}
