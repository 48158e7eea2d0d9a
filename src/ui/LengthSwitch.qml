// The length of forecast the model source shows: "2 дня", "5 дней" or "10 дней", a compact row of
// three choices (Ctrl+1, Ctrl+2, Ctrl+3 from the keyboard). A choice is stored with the
// preferences and loads that length's forecast.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Meteogram

Row {
    id: root
    objectName: "lengthSwitch"
    spacing: 2

    // Makes the weather model the chosen length, unless it already is.
    function choose(weatherModel) {
        if (AppState.weatherModel === weatherModel)
            return
        ForecastController.chooseWeatherModel(weatherModel)
        MyHomePageState.savePreferences()
        MyHomePageState.reload()
    }

    Repeater {
        model: [
            { weatherModel: Forecast.Um4_60, label: "2 дня" },
            { weatherModel: Forecast.Um4_120, label: "5 дней" },
            { weatherModel: Forecast.Gfs, label: "10 дней" }
        ]
        delegate: AbstractButton {
            id: choice
            required property var modelData
            required property int index
            readonly property bool selected: AppState.weatherModel === choice.modelData.weatherModel
            objectName: "length" + choice.index
            text: choice.modelData.label
            focusPolicy: Qt.NoFocus
            padding: 4
            topPadding: 0
            bottomPadding: 0
            // The chosen length as a filled pill in the scheme's container colours (red stays the
            // colour of a failure's badge).
            contentItem: Label {
                text: choice.text
                color: choice.selected ? Theme.onPrimaryContainer : Theme.blue
                font.bold: choice.selected
            }
            background: Rectangle {
                radius: height / 2
                color: choice.selected ? Theme.primaryContainer
                                       : choice.hovered || choice.down ? Qt.rgba(0, 0, 0, 0.08) : "transparent"
            }
            Accessible.role: Accessible.RadioButton
            Accessible.name: choice.text
            Accessible.checkable: true
            Accessible.checked: choice.selected
            // Qt Quick Controls 6.4 make every button a plain push button, checked state and all, once
            // a screen reader is found: the description says which length is shown.
            Accessible.description: choice.selected ? "выбрано" : ""
            onClicked: root.choose(choice.modelData.weatherModel)
        }
    }

    Shortcut {
        sequences: ["Ctrl+1"]
        enabled: root.visible
        onActivated: root.choose(Forecast.Um4_60)
    }
    Shortcut {
        sequences: ["Ctrl+2"]
        enabled: root.visible
        onActivated: root.choose(Forecast.Um4_120)
    }
    Shortcut {
        sequences: ["Ctrl+3"]
        enabled: root.visible
        onActivated: root.choose(Forecast.Gfs)
    }
}
