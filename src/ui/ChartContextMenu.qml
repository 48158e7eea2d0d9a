// What can be done with the chart on screen: save it as a picture (PNG, SVG, PDF) or its values
// as CSV, copy it, choose its units. A right click on the chart, the Menu key or Shift+F10 opens
// the menu; Ctrl+S, Ctrl+C and Ctrl+U do the same without it. Lies over the chart and takes only
// the right button.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import Meteogram

Item {
    id: root

    // The chart the actions work on.
    required property MeteogramItem meteogram

    function saveImage() {
        const imageDialog = root.parts().imageDialog
        imageDialog.selectedFile = ChartExporter.suggestedFile(root.meteogram, "png")
        imageDialog.open()
    }
    function saveValues() {
        const valuesDialog = root.parts().valuesDialog
        valuesDialog.selectedFile = ChartExporter.suggestedFile(root.meteogram, "csv")
        valuesDialog.open()
    }
    function copy() {
        root.report(ChartExporter.copy(root.meteogram) ? "График скопирован" : "Нет графика для копирования")
    }
    function chooseUnits() {
        root.parts().unitsDialog.open()
    }
    function report(text) {
        const note = root.parts().note
        note.text = text
        note.open()
    }
    function popup(x, y) {
        const menu = root.parts().menu
        if (x === undefined)
            menu.popup()
        else
            menu.popup(x, y)
    }
    // The menu, the dialogs and the note, made on first use: a start never pays for them.
    function parts() {
        partsLoader.active = true
        return partsLoader.item
    }
    // The name's extension, else the one of the chosen filter ("PNG (*.png)" gives "png").
    function save(file, filter) {
        const match = /\*\.(\w+)/.exec(filter)
        const failure = ChartExporter.save(file, root.meteogram, match ? match[1] : "")
        root.report(failure === "" ? "Сохранено" : failure)
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: root.popup()
    }

    Shortcut {
        sequences: ["Menu", "Shift+F10"]
        onActivated: root.popup(root.width / 2, root.height / 2)
    }
    Shortcut {
        sequences: ["Ctrl+S"]
        onActivated: root.saveImage()
    }
    Shortcut {
        sequences: ["Ctrl+C"]
        onActivated: root.copy()
    }
    Shortcut {
        sequences: ["Ctrl+U"]
        onActivated: root.chooseUnits()
    }

    Loader {
        id: partsLoader

        active: false
        anchors.fill: parent
        sourceComponent: Item {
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
                    onTriggered: root.saveImage()
                }
                MenuItem {
                    objectName: "copyItem"
                    text: "Копировать"
                    onTriggered: root.copy()
                }
                MenuItem {
                    objectName: "saveValuesItem"
                    text: "Сохранить значения (CSV)…"
                    onTriggered: root.saveValues()
                }
                MenuSeparator {}
                MenuItem {
                    objectName: "unitsItem"
                    text: "Единицы…"
                    onTriggered: root.chooseUnits()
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
                onAccepted: root.save(selectedFile, selectedNameFilter.name)
            }
            FileDialog {
                id: valuesDialog

                title: "Сохранить значения"
                fileMode: FileDialog.SaveFile
                nameFilters: ["CSV (*.csv)"]
                onAccepted: root.save(selectedFile, selectedNameFilter.name)
            }

            UnitsDialog {
                id: unitsDialog
            }

            // What became of an action, for a few seconds at the chart's foot.
            ToolTip {
                id: note

                objectName: "chartActionNote"
                x: (root.width - width) / 2
                y: root.height - height - 16
                timeout: 4000
            }
        }
    }
}
