// The units of the chart: pressure in гПа or мм рт. ст., wind in м/с or км/ч. A choice takes
// effect at once (the chart, its key and the saved values follow) and is kept in the preferences.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Meteogram

Dialog {
    id: root

    objectName: "unitsDialog"

    // Each group: its heading, the preference it sets and its choices (stored name, label).
    readonly property var groups: [
        { title: "Давление", key: "pressureUnit", choices: [["hPa", "гПа"], ["mmHg", "мм рт. ст."]] },
        { title: "Ветер", key: "windUnit", choices: [["m/s", "м/с"], ["km/h", "км/ч"]] }
    ]

    function choose(key, name) {
        if (AppState[key] === name)
            return
        AppState[key] = name
        MyHomePageState.savePreferences()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: "Единицы"
    padding: 24
    topPadding: 12

    background: DialogFrame {
        objectName: "unitsDialogShape"
    }

    header: Label {
        text: root.title
        horizontalAlignment: Text.AlignHCenter
        padding: 20
        bottomPadding: 0
        font.pixelSize: 22
        color: root.Material.foreground
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: null

        Button {
            objectName: "unitsOk"
            text: "OK"
            flat: true
            DialogButtonBox.buttonRole: Dialog.AcceptRole
        }
    }

    // The keyboard starts on the pressure's current choice; Tab moves on, the arrows choose.
    onOpened: {
        for (let i = 0; i < column.children.length; ++i) {
            const group = column.children[i] as UnitGroup
            if (group) {
                group.focusChecked()
                return
            }
        }
    }

    component UnitGroup: Column {
        id: group

        required property var modelData
        readonly property string current: AppState[modelData.key]

        // Left and Right choose the neighbouring unit, as in a row of radio buttons elsewhere.
        function step(from, by) {
            const to = buttons.itemAt(from + by) as RadioButton
            if (!to)
                return
            to.checked = true
            to.forceActiveFocus(Qt.TabFocusReason)
            root.choose(group.modelData.key, group.modelData.choices[from + by][0])
        }
        function focusChecked() {
            for (let i = 0; i < buttons.count; ++i) {
                const button = buttons.itemAt(i) as RadioButton
                if (button?.checked)
                    button.forceActiveFocus(Qt.TabFocusReason)
            }
        }

        spacing: 0

        Label {
            text: group.modelData.title
            font.pixelSize: 14
            font.weight: Font.Bold
            color: Theme.blue
        }
        Row {
            ButtonGroup {
                id: exclusive
            }
            Repeater {
                id: buttons

                model: group.modelData.choices

                delegate: RadioButton {
                    required property var modelData
                    required property int index

                    objectName: "unit_" + modelData[0]
                    text: modelData[1]
                    checked: group.current === modelData[0]
                    ButtonGroup.group: exclusive
                    Accessible.name: group.modelData.title + ": " + modelData[1]
                    onToggled: if (checked) root.choose(group.modelData.key, modelData[0])
                    Keys.onLeftPressed: group.step(index, -1)
                    Keys.onRightPressed: group.step(index, 1)
                    Keys.onReturnPressed: root.accept()
                    Keys.onEnterPressed: root.accept()
                }
            }
        }
    }

    // Built with the dialog (its opening reaches the groups by id); small.
    contentItem: Column { // qmllint disable deferred-property-id
        id: column

        spacing: 12

        Repeater {
            model: root.groups

            delegate: UnitGroup {}
        }
    }
}
