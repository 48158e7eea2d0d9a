// The forecast area: the waiting view, the error mark, or the forecast in a pan-and-zoom viewer:
// the service's picture under its mask, or the chart drawn from the model's numbers. What to show
// comes from ForecastController.status.
import QtQuick
import QtQuick.Controls.Material
import Meteogram

Item {
    id: root

    // Where the view lies on the home page, and the page's size: the chart keeps clear of the
    // page's floating buttons. Alone (as in a test) the view is its own page.
    property real pageWidth: width
    property real pageHeight: height
    property real pageX: 0
    property real pageY: 0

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
    readonly property real ageStripHeight: ageText.implicitHeight + 8 + 4
    readonly property size cachedChartSize: Qt.size(width, height - ageStripHeight)
    // What lies over the chart (the floating buttons), in the chart's coordinates: where it is
    // now, and where it will be under the age line (the saved picture's layout).
    function keepClearAt(chartY: real): var {
        return MyHomePageState.chartKeepClear(pageWidth, pageHeight, pageX, pageY + chartY,
                                              MyHomePageState.showFavoriteArrows, MyHomePageState.showAdsButton)
    }
    readonly property var chartKeepClear: keepClearAt(forecastLoader.y)
    readonly property var cachedChartKeepClear: keepClearAt(ageStripHeight)
    // The widest the age pill may be, centred at the top, clear of the floating buttons beside it
    // (the star or the advertising button at the top right): its text is elided rather than run
    // under them. The pill is as tall as its row: the retry after a failure is taller than the text.
    readonly property real ageBarRoom: {
        const top = 2
        const bottom = top + ageRow.implicitHeight + 8
        const centre = width / 2
        let half = centre - 8
        for (const r of keepClearAt(0)) {
            if (r.y >= bottom || r.y + r.height <= top)
                continue
            half = Math.min(half, r.x >= centre ? r.x - centre - 8 : centre - (r.x + r.width) - 8)
        }
        return Math.max(0, 2 * half)
    }

    // Keyboard zoom of the shown forecast (no-ops while none is shown).
    function zoomBy(factor) {
        root.viewer?.zoomBy(factor)
    }
    function resetZoom() {
        root.viewer?.resetZoom()
    }

    // The waiting view and the error mark are made only while their status holds: most starts
    // never show either, and making them costs a good part of the home screen's first build. They
    // are loaded by file name, so their styled types (button, busy indicator) are not loaded with
    // this view either.
    Loader {
        anchors.centerIn: parent
        active: root.status === ForecastController.Waiting && !root.retrying
        source: "ForecastWaiting.qml"
    }

    Loader {
        id: failureLoader
        anchors.fill: parent
        active: root.status === ForecastController.Failed || root.retrying
        source: "ForecastFailure.qml"
    }
    // The retry's state lives here, as it outlives the failure screen.
    Binding {
        target: failureLoader.item
        property: "retrying"
        value: root.retrying
    }
    Binding {
        target: failureLoader.item
        property: "failedTries"
        value: root.failedTries
    }
    Connections {
        target: failureLoader.item
        ignoreUnknownSignals: true
        function onRetryRequested() {
            root.retry()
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

    // While the forecast on screen is loaded again, a thin bar at the top runs.
    ProgressBar {
        objectName: "reloadProgress"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        z: 1
        indeterminate: true
        visible: ForecastController.reloading
        Material.accent: Theme.red
    }

    // A forecast from the cache says how old it is, on a line of its own above the forecast; when
    // a fresh one could not be had (at start, or for a reload of the one on screen), a small error
    // badge, what failed and a retry sit beside the age.
    Rectangle {
        id: ageStrip
        visible: root.status === ForecastController.Shown && (ForecastController.fromCache || ForecastController.loadFailed)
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
        width: Math.min(ageRow.implicitWidth + 24, root.ageBarRoom)
        height: ageRow.implicitHeight + 8
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.92)
        border.color: Theme.blue

        Row {
            id: ageRow
            anchors.centerIn: parent
            spacing: 8
            // The width of what stands beside the age text: the badge and the retry with their
            // spacing (the failure's words shrink first, see AgeFailureNote.room).
            readonly property real besideAge: (badgeLoader.active ? badgeLoader.width + spacing : 0)
                                              + (failureNoteLoader.item ? (failureNoteLoader.item as AgeFailureNote).retryWidth + spacing : 0)

            // The badge, what failed and the retry are made only when the fresh load failed.
            Loader {
                id: badgeLoader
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
                // Elided only when even the failure's words are gone and it still cannot fit.
                width: Math.min(implicitWidth, Math.max(0, root.ageBarRoom - 24 - ageRow.besideAge))
                elide: Text.ElideRight
                text: ForecastController.ageText
                color: ForecastController.stale ? Theme.red : Theme.onSurface
                font.pixelSize: 14
            }
            // By file name: its styled button's types load only on such a failure.
            Loader {
                id: failureNoteLoader
                visible: active
                anchors.verticalCenter: parent.verticalCenter
                active: ForecastController.loadFailed
                source: "AgeFailureNote.qml"
            }
        }
    }
    // The failure's words get what the pill has left after the badge, the age and the retry.
    Binding {
        target: failureNoteLoader.item
        property: "room"
        value: root.ageBarRoom - 24 - (badgeLoader.active ? badgeLoader.width + ageRow.spacing : 0)
               - ageText.implicitWidth - ageRow.spacing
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
                    // The picture's numbers are not known to the app: a screen reader hears what it is.
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Метеограмма"
                    Accessible.description: "Показана готовая картинка метеограммы"
                        + (AppState.cityName.length > 0 ? ": " + AppState.cityName : "") + ", без чисел прогноза."
                    maskAsset: ForecastController.maskAsset
                    pictureSource: ForecastController.picture
                    // size is QSizeF in QML; the controller gives a whole-pixel QSize.
                    pictureSize: Qt.size(ForecastController.pictureSize.width, ForecastController.pictureSize.height)
                    verticalAmendment: ForecastController.verticalAmendment
                }
            }
        }
    }

    // The chart covers the viewer, which only takes the gestures: they stretch and move the
    // chart's time axis, and the chart is laid out and drawn again at its own size for them, so
    // text and lines stay sharp and the captions and value axes stay in place. The values under
    // the pointer lie over it.
    Component {
        id: chartView

        Item {
            PanZoomView {
                id: panZoom
                objectName: "forecastViewer"
                anchors.fill: parent
                refreshGesture: true
                stretchesTime: true
                timeStretched: chart.timeStretched
                onRefreshRequested: MyHomePageState.reload()
                onStretchRequested: (factor, x) => chart.stretchTime(factor, x)
                onPanRequested: (dx) => chart.panTime(dx)
                onResetRequested: chart.resetTime()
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
                keepClear: root.chartKeepClear // qmllint disable unqualified
                rasterKeepClear: root.cachedChartKeepClear // qmllint disable unqualified
                chart: ForecastController.chart
                // A screen reader tells the chart in words.
                Accessible.role: Accessible.Chart
                Accessible.name: "Метеограмма"
                Accessible.description: chart.summary

                Component.onCompleted: ForecastController.notifyShown()
            }

            // The values under the pointer and the chart's actions are not part of the first
            // frame: they are made by file name, off the start's path, once the chart is there.
            Loader {
                anchors.fill: chart
                asynchronous: true
                Component.onCompleted: setSource("ChartReadout.qml", { chart: chart })
            }
            Loader {
                anchors.fill: chart
                asynchronous: true
                Component.onCompleted: setSource("ChartContextMenu.qml", { meteogram: chart })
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
