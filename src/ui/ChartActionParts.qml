// The parts of the chart's context menu a start does not need: the menu, the save dialogs, the
// units dialog and the note. ChartContextMenu loads them on first use and answers their requests.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import Meteogram

Item {
    id: parts

    // What the entries and the dialogs ask the chart's actions for.
    signal saveImageAsked
    signal copyAsked
    signal saveValuesAsked
    signal unitsAsked
    signal saveAsked(url file, string filter)

    readonly property alias menu: menu
    readonly property alias imageDialog: imageDialog
    readonly property alias valuesDialog: valuesDialog
    readonly property alias unitsDialog: unitsDialog
    readonly property alias note: note

    Menu {
        id: menu

        objectName: "chartContextMenu"
        // As wide as its longest entry; the app's outline (the Material shadow needs a shader
        // the software renderer lacks).
        width: Math.max(implicitWidth, longest.advanceWidth + 64)
        background: DialogFrame {
            implicitWidth: 200
            radius: 8
            border.width: 2
        }

        MenuItem {
            objectName: "saveImageItem"
            text: "Сохранить изображение…"
            onTriggered: parts.saveImageAsked()
        }
        MenuItem {
            objectName: "copyItem"
            text: "Копировать"
            onTriggered: parts.copyAsked()
        }
        MenuItem {
            objectName: "saveValuesItem"
            text: "Сохранить значения (CSV)…"
            onTriggered: parts.saveValuesAsked()
        }
        MenuSeparator {}
        MenuItem {
            objectName: "unitsItem"
            text: "Единицы…"
            onTriggered: parts.unitsAsked()
        }
    }

    TextMetrics {
        id: longest

        font: menu.font
        text: "Сохранить значения (CSV)…"
    }

    FileDialog {
        id: imageDialog

        title: "Сохранить изображение"
        fileMode: FileDialog.SaveFile
        nameFilters: ["PNG (*.png)", "SVG (*.svg)", "PDF (*.pdf)"]
        onAccepted: parts.saveAsked(selectedFile, selectedNameFilter.name)
    }
    FileDialog {
        id: valuesDialog

        title: "Сохранить значения"
        fileMode: FileDialog.SaveFile
        nameFilters: ["CSV (*.csv)"]
        onAccepted: parts.saveAsked(selectedFile, selectedNameFilter.name)
    }

    UnitsDialog {
        id: unitsDialog
    }

    // What became of an action, for a few seconds at the chart's foot.
    ToolTip {
        id: note

        objectName: "chartActionNote"
        x: (parts.width - width) / 2
        y: parts.height - height - 16
        timeout: 4000
    }
}
