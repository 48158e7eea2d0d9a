// What can be done with the chart on screen: save it as a picture (PNG, SVG, PDF) or its values
// as CSV, copy it, choose its units. A right click on the chart, the Menu key or Shift+F10 opens
// the menu; Ctrl+S, Ctrl+C and Ctrl+U do the same without it. Lies over the chart and takes only
// the right button.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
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
        source: "ChartActionParts.qml"
    }
    Connections {
        target: partsLoader.item
        ignoreUnknownSignals: true
        function onSaveImageAsked() {
            root.saveImage()
        }
        function onCopyAsked() {
            root.copy()
        }
        function onSaveValuesAsked() {
            root.saveValues()
        }
        function onUnitsAsked() {
            root.chooseUnits()
        }
        function onSaveAsked(file, filter) {
            root.save(file, filter)
        }
    }
}
