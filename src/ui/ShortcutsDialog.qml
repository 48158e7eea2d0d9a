// The keyboard shortcuts sheet (F1): every key the app answers to, in two columns, then "OK".
// A window too short for the list lets it scroll.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Meteogram

Dialog {
    id: root

    objectName: "shortcutsDialog"

    // Each row: the keys, then what they do. Every shortcut of MyHomePage.qml and the dialogs.
    readonly property var rows: [
        ["F10, Alt", "открыть меню"],
        ["Ctrl+L", "выбрать город"],
        ["F5, Ctrl+R", "обновить прогноз"],
        ["Ctrl+1, Ctrl+2, Ctrl+3", "прогноз на 2, 5 и 10 дней"],
        ["\u2190  \u2192", "предыдущий и следующий город из избранного"],
        ["Ctrl++, Ctrl+\u2212", "увеличить и уменьшить график"],
        ["Ctrl+0", "исходный масштаб графика"],
        ["Ctrl+S", "сохранить график (PNG, SVG, PDF)"],
        ["Ctrl+C", "копировать график"],
        ["Ctrl+U", "единицы давления и ветра"],
        ["Menu, Shift+F10", "действия с графиком"],
        ["Shift+\u2190  Shift+\u2192", "значения на шаг раньше и позже (после щелчка по графику)"],
        ["Tab, Shift+Tab, \u2191  \u2193", "переход между пунктами меню и кнопками"],
        ["Enter", "выбрать пункт"],
        ["буквы", "в списке городов: переход к городу"],
        ["Backspace, Ctrl+Backspace", "в списке городов: стереть букву, слово"],
        ["Home, End", "в списке городов: первая и последняя строка"],
        ["Escape", "закрыть окно, отпустить значения на графике"],
        ["F1", "эта справка"],
        ["Ctrl+Q", "выйти"]
    ]

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: "Клавиши"
    padding: 24
    topPadding: 12
    height: Math.min(implicitHeight, parent ? parent.height - 24 : implicitHeight)

    background: DialogFrame {
        objectName: "shortcutsDialogShape"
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
            objectName: "shortcutsOk"
            text: "OK"
            flat: true
            DialogButtonBox.buttonRole: Dialog.AcceptRole
        }
    }

    onOpened: table.forceActiveFocus()

    // Built with the dialog (its key handlers reach the list by id); small.
    contentItem: Flickable { // qmllint disable deferred-property-id
        id: sheet

        implicitWidth: table.implicitWidth
        implicitHeight: table.implicitHeight
        contentWidth: table.implicitWidth
        contentHeight: table.implicitHeight
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds

        Grid {
            id: table

            objectName: "shortcutsTable"
            columns: 2
            columnSpacing: 24
            rowSpacing: 6
            // Up and Down scroll a list that does not fit.
            Keys.onUpPressed: sheet.flick(0, 600)
            Keys.onDownPressed: sheet.flick(0, -600)

            Repeater {
                model: root.rows.length * 2

                delegate: Label {
                    required property int index
                    readonly property bool keys: index % 2 === 0

                    text: root.rows[Math.floor(index / 2)][keys ? 0 : 1]
                    font.pixelSize: 14
                    font.weight: keys ? Font.Bold : Font.Normal
                    color: keys ? Theme.blue : root.Material.foreground
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}
