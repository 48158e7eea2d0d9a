// The main menu: the city's name over a table of entries (a glyph and a tappable label each)
// and "ОК", together with the dialogs its entries open. The home page holds one instance and
// calls openMenu() from its menu button; every dialog lies over the window's overlay.
// The menu and each dialog are made on their first opening (none is on the first screen, and
// making them all took a good part of the start) and kept for the next one.
// Keyboard: the menu opens with its first entry focused; Up/Down and Tab/Shift+Tab move between
// the entries and "ОК", Enter runs the focused entry, Escape closes.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Meteogram

Item {
    id: root

    objectName: "mainMenuHost"

    // The size of a menu row's label box: 250 wide, menuHeight (30) high.
    readonly property real rowWidth: 250
    readonly property real menuHeight: 30
    // The glyph cell: as high as a table row, with the glyph at its default size.
    readonly property real iconCellSize: 32
    // The entry tapped in this opening (0: none); it runs once the menu has gone.
    property int pendingEntry: 0
    // The menu and the dialogs, each null until its first opening.
    property Dialog mainMenu: null
    property Dialog cityDialog: null
    property Dialog legendDialog: null
    property Dialog infoDialog: null
    property Dialog aboutDialog: null
    property Dialog shortcutsDialog: null

    // Opened from the keyboard, the first entry shows its focus ring at once; opened with the
    // mouse, it takes the keyboard without a ring (which comes with the first key).
    property bool keyboardOpening: false
    function openMenuFromKeyboard() {
        root.keyboardOpening = true
        root.openMenu()
    }
    function openCityDialogFromKeyboard() {
        root.keyboardOpening = true
        root.openCityDialog()
    }

    // Builds the entries from the state of this moment and shows the menu.
    function openMenu() {
        if (!root.mainMenu)
            root.mainMenu = menuComponent.createObject(root)
        entries.rebuild()
        root.pendingEntry = 0
        root.show(root.mainMenu)
    }

    // The city dialog straight from the keyboard, as the menu's entry 2 opens it.
    function openCityDialog() {
        if (!root.cityDialog)
            root.cityDialog = cityComponent.createObject(root)
        root.show(root.cityDialog)
    }

    // The sheet of keyboard shortcuts.
    function openShortcuts() {
        if (!root.shortcutsDialog)
            root.shortcutsDialog = shortcutsComponent.createObject(root)
        root.show(root.shortcutsDialog)
    }

    function runEntry(number) {
        entries.prepare(number)
        root.pendingEntry = number
        root.mainMenu.close()
    }

    // Opens a popup with the keyboard in it, so Escape closes it: a popup made after the window
    // is shown opens without the keyboard (Qt 6.4), though it asks for it.
    function show(popup: Dialog) {
        popup.open()
        popup.forceActiveFocus()
    }
    // The reason the first entry or row takes the focus with: a keyboard one shows the ring.
    function openingFocusReason(): int {
        const reason = root.keyboardOpening ? Qt.TabFocusReason : Qt.OtherFocusReason
        root.keyboardOpening = false
        return reason
    }

    MainMenuModel {
        id: entries

        objectName: "mainMenuModel"
        onSelectCityRequested: root.openCityDialog()
        onLegendRequested: {
            if (!root.legendDialog)
                root.legendDialog = legendComponent.createObject(root)
            root.show(root.legendDialog)
        }
        onInfoRequested: {
            if (!root.infoDialog)
                root.infoDialog = infoComponent.createObject(root)
            root.show(root.infoDialog)
        }
        onAboutRequested: {
            if (!root.aboutDialog)
                root.aboutDialog = aboutComponent.createObject(root)
            root.show(root.aboutDialog)
        }
    }

    Component {
        id: menuComponent

        Dialog {
            id: menu

            objectName: "mainMenu"
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            title: entries.title
            padding: 24
            topPadding: 16
            bottomPadding: 0
            // A window too short for the whole table lets it scroll.
            height: Math.min(implicitHeight, parent ? parent.height - 24 : implicitHeight)

            background: DialogFrame {
                objectName: "mainMenuShape"
            }

            header: Label {
                objectName: "mainMenuTitle"
                text: menu.title
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                padding: 24
                bottomPadding: 0
                font.pixelSize: 24
                color: menu.Material.foreground
            }

            footer: DialogButtonBox {
                objectName: "mainMenuButtons"
                alignment: Qt.AlignRight
                background: null

                Button {
                    objectName: "menuOk"
                    // Cyrillic О and К, unlike the Latin "OK" of the other dialogs.
                    text: "\u041E\u041A"
                    flat: true
                    // The role enum lives in the dialog helper namespace that Dialog carries.
                    DialogButtonBox.buttonRole: Dialog.AcceptRole
                }
            }

            // The keyboard starts on the first entry, with its focus ring showing.
            onOpened: entryRepeater.itemAt(0)?.children[1]?.forceActiveFocus(root.openingFocusReason())

            // The action of a tapped entry waits until the menu has gone from the screen.
            onClosed: {
                const number = root.pendingEntry
                root.pendingEntry = 0
                if (number > 0)
                    entries.run(number)
            }

            // The content is a tree of named parts that the dialog's functions reach by id, so it is
            // built with the dialog rather than deferred; it is small and shown on every opening.
            contentItem: Flickable { // qmllint disable deferred-property-id
                id: flick

                objectName: "mainMenuFlick"
                implicitWidth: table.implicitWidth
                implicitHeight: table.implicitHeight
                contentWidth: table.implicitWidth
                contentHeight: table.implicitHeight
                clip: true
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds

                // Two columns: the glyph cell, which does not react, and the label box.
                Column {
                    id: table

                    objectName: "mainMenuTable"

                    Repeater {
                        id: entryRepeater

                        model: entries

                        delegate: Row {
                            id: entryRow

                            required property int number
                            required property string icon
                            required property string label
                            required property color labelColor

                            Item {
                                objectName: "menuIcon_" + entryRow.number
                                width: root.iconCellSize
                                height: root.iconCellSize
                                clip: true

                                MaterialIcon {
                                    anchors.centerIn: parent
                                    name: entryRow.icon
                                    color: menu.Material.foreground
                                }
                            }

                            AbstractButton {
                                id: labelBox

                                objectName: "menuEntry_" + entryRow.number
                                width: root.rowWidth
                                height: root.menuHeight
                                text: entryRow.label
                                focusPolicy: Qt.StrongFocus
                                hoverEnabled: true
                                Accessible.role: Accessible.MenuItem
                                Accessible.name: entryRow.label.trim()
                                // The focus ring: Material's list highlight inside a blue outline.
                                background: Rectangle {
                                    objectName: "menuFocusRing_" + entryRow.number
                                    visible: labelBox.visualFocus
                                    color: menu.Material.listHighlightColor
                                    border.color: Theme.blue
                                    border.width: 2
                                    radius: 4
                                }
                                contentItem: Label {
                                    text: labelBox.text
                                    horizontalAlignment: Text.AlignLeft
                                    verticalAlignment: Text.AlignVCenter
                                    elide: Text.ElideRight
                                    font.pixelSize: 14
                                    font.weight: Font.Bold
                                    color: entryRow.labelColor
                                }

                                onClicked: root.runEntry(entryRow.number)
                                Keys.onReturnPressed: root.runEntry(entryRow.number)
                                Keys.onEnterPressed: root.runEntry(entryRow.number)
                                Keys.onUpPressed: labelBox.nextItemInFocusChain(false)?.forceActiveFocus(Qt.BacktabFocusReason)
                                Keys.onDownPressed: labelBox.nextItemInFocusChain(true)?.forceActiveFocus(Qt.TabFocusReason)
                                // The focused entry stays in sight in a menu that scrolls.
                                onActiveFocusChanged: {
                                    if (!activeFocus)
                                        return
                                    const y = labelBox.mapToItem(table, 0, 0).y
                                    if (y < flick.contentY)
                                        flick.contentY = y
                                    else if (y + height > flick.contentY + flick.height)
                                        flick.contentY = y + height - flick.height
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: cityComponent

        CitySelectionDialog {
            openingFocusReason: () => root.openingFocusReason()
        }
    }

    Component {
        id: legendComponent

        LegendDialog {}
    }

    Component {
        id: infoComponent

        InfoDialog {}
    }

    Component {
        id: aboutComponent

        AboutDialog {}
    }

    Component {
        id: shortcutsComponent

        ShortcutsDialog {}
    }
}
