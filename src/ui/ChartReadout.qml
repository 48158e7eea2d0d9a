// The values under the pointer, over a drawn chart: a cursor line at the step nearest the pointer
// and a box with that step's time and every drawn series' value, as the chart's readoutAt() words
// them. They are light items of their own, so that following the pointer never draws the chart
// again. A click or a tap pins the readout at its step (a second one, or Escape, lets it go); with
// the readout focused (a click gives it the keyboard), Shift+Left and Shift+Right move it a step.
// The box stays inside the item, on the cursor's left near the right edge. Right clicks are left
// to others.
import QtQuick
import Meteogram

Item {
    id: root
    objectName: "chartReadout"

    required property MeteogramItem chart

    // The step under the pointer and the pinned one; -1 for none.
    property int hoverStep: -1
    property int pinnedStep: -1
    readonly property int step: pinnedStep >= 0 ? pinnedStep : hoverStep
    readonly property bool pinned: pinnedStep >= 0
    // Where the pointer last was: the box sits beside it.
    property real pointerY: height / 3
    // Where the pointer was at the first hover, and whether it has moved since: a window that
    // appears under a resting pointer is hovered at once, and the box waits for a real move (a
    // glance at the app, or a screenshot, must not find it open).
    property point hoverStart: Qt.point(-1, -1)
    property bool pointerMoved: false
    // The cursor's x; NaN while its step is outside the time axis.
    readonly property real cursorX: chart.layoutRevision >= 0 && step >= 0 ? chart.stepX(step) : NaN
    readonly property var readout: step >= 0 ? chart.readoutAt(step) : ({})
    // The box's rows as the cells of a three-column grid: label, value, unit.
    readonly property var cells: {
        const out = []
        for (const row of (readout.rows ?? []))
            out.push({ text: row.label, kind: 0 }, { text: row.value, kind: 1 }, { text: row.unit, kind: 2 })
        return out
    }
    readonly property bool shown: step >= 0 && !isNaN(cursorX)

    Accessible.role: Accessible.ToolTip
    Accessible.name: shown ? readout.timeText : ""

    function pinAt(x) {
        if (pinned) {
            pinnedStep = -1
            return
        }
        const at = chart.stepAt(x)
        if (at >= 0)
            pinnedStep = at
    }

    function moveBy(by) {
        const next = chart.stepBeside(step, by)
        if (next >= 0)
            pinnedStep = next
    }

    HoverHandler {
        id: hover
        objectName: "chartReadoutHover"
        onPointChanged: {
            if (!hovered)
                return
            if (!root.pointerMoved) {
                if (root.hoverStart.x < 0) {
                    root.hoverStart = point.position
                    return
                }
                if (point.position.x === root.hoverStart.x && point.position.y === root.hoverStart.y)
                    return
                root.pointerMoved = true
            }
            root.hoverStep = root.chart.stepAt(point.position.x)
            root.pointerY = point.position.y
        }
        onHoveredChanged: if (!hovered) root.hoverStep = -1
    }

    TapHandler {
        objectName: "chartReadoutTap"
        acceptedButtons: Qt.LeftButton
        onTapped: (eventPoint) => {
            root.forceActiveFocus()
            root.pointerY = eventPoint.position.y
            root.pinAt(eventPoint.position.x)
        }
    }

    Keys.onPressed: (event) => {
        if ((event.key === Qt.Key_Left || event.key === Qt.Key_Right) && (event.modifiers & Qt.ShiftModifier)) {
            root.moveBy(event.key === Qt.Key_Left ? -1 : 1)
            event.accepted = true
        } else if (event.key === Qt.Key_Escape && root.pinned) {
            root.pinnedStep = -1
            event.accepted = true
        }
    }

    Rectangle {
        id: cursor
        objectName: "chartReadoutCursor"
        visible: root.shown
        x: Math.round(root.cursorX) - (root.pinned ? 1 : 0)
        // Asked only while shown: the plots' area needs the chart's layout, which a start with
        // the pointer elsewhere must not pay for before the first frame.
        y: root.shown ? root.chart.plotArea.y : 0
        width: root.pinned ? 2 : 1
        height: root.shown ? root.chart.plotArea.height : 0
        color: root.pinned ? Theme.red : Qt.rgba(0.1, 0.1, 0.1, 0.75)
    }

    Rectangle {
        id: box
        objectName: "chartReadoutBox"
        visible: root.shown
        readonly property real gap: 12
        // Right of the cursor, or left of it where the right side has no room; never outside.
        x: {
            const right = root.cursorX + gap
            const left = root.cursorX - gap - width
            return right + width <= root.width - 2 ? right : Math.max(2, left)
        }
        y: Math.max(2, Math.min(root.pointerY + gap, root.height - height - 2))
        width: content.implicitWidth + 16
        height: content.implicitHeight + 12
        radius: 4
        color: Qt.rgba(1, 1, 1, 0.94)
        border.color: root.pinned ? Theme.red : Qt.rgba(0, 0, 0, 0.35)

        Column {
            id: content
            x: 8
            y: 6
            spacing: 4

            Text {
                objectName: "chartReadoutTime"
                text: root.readout.timeText ?? ""
                font.pixelSize: 13
                font.bold: true
                color: "#202124"
            }
            Grid {
                columns: 3
                columnSpacing: 6
                rowSpacing: 1

                Repeater {
                    model: root.cells
                    delegate: Text {
                        required property var modelData
                        text: modelData.text
                        // A positioner skips items without width: an empty unit keeps its cell.
                        width: Math.max(1, implicitWidth)
                        font.pixelSize: 12
                        font.bold: modelData.kind === 1
                        color: modelData.kind === 0 ? "#5f6368" : "#202124"
                    }
                }
            }
        }
    }
}
