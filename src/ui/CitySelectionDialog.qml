// The city selection dialog: favourites (red: catalogue cities and saved places together, in the
// order Left/Right step through them) then the other cities (blue), each in name order, as a
// scrolling column of tappable names ending with a gap and "OK".
// Keyboard: the first row has the focus at opening; Up/Down and Tab/Shift+Tab move it, Enter
// chooses the focused city, Escape closes. Typing a name's first letters focuses the first city
// that starts with them and shows what was typed at the top of the dialog. From two typed letters
// (or typed coordinates) "Другие места" below the cities lists the gazetteer's places that are
// not listed above, name over country and region; when no name starts with the text, the focus
// goes to the first row that a match is listed in (a favourite place or a city typed in Latin
// letters), else to the first place. A space counts as typed once something
// is typed. Backspace takes back the last character typed, Ctrl+Backspace the last word; the lists
// and the focus follow. A pause forgets a text of one letter (the list's type-ahead), not a search.
// Home and End focus the first row and the last (the last place when places are listed), so the
// places below hundreds of cities are a key away.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Meteogram

Dialog {
    id: root

    objectName: "cityDialog"

    // Row size shared with the main menu: 250 wide, 30 (menuHeight) high.
    readonly property real rowWidth: 250
    readonly property real rowHeight: 30
    // Type-ahead: the text typed so far and when its last key came; a pause resets it.
    property string typedText: ""
    property real lastKeyTime: 0
    property int typeAheadPauseMs: 1000
    // Gives the focus reason for the first row at opening: a keyboard reason shows its ring.
    property var openingFocusReason: () => Qt.OtherFocusReason

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // No title and no action bar; "OK" lives inside the scrolling content.
    header: null
    footer: null
    padding: 12
    height: Math.min(implicitHeight, parent ? parent.height - 24 : implicitHeight)

    // The outline carries the text typed so far, in a small badge at its top right (the
    // content area holds the list alone, which sizes the dialog).
    background: DialogFrame {
        objectName: "cityDialogShape"

        Label {
            objectName: "cityTypedText"
            visible: root.typedText.length > 0
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.topMargin: 6
            padding: 4
            text: root.typedText
            font.pixelSize: 14
            font.weight: Font.Bold
            color: "white"
            background: Rectangle {
                color: Theme.blue
                radius: 4
            }
            Accessible.role: Accessible.StaticText
            Accessible.name: "Набрано: " + root.typedText
        }
    }

    onAboutToShow: {
        selection.prepare()
        flick.contentY = 0
        typedText = ""
        flick.forceActiveFocus()
    }
    onOpened: rows.itemAt(0)?.forceActiveFocus(root.openingFocusReason())
    onClosed: selection.clear()

    CitySelection {
        id: selection
        objectName: "citySelection"
    }

    // Scrolls to the first city whose name starts with the text typed so far.
    function typeAhead(text) {
        const now = Date.now()
        const lapsed = now - lastKeyTime > typeAheadPauseMs && !selection.isPlaceQuery(typedText)
        follow((lapsed ? "" : typedText) + text)
    }

    // Backspace takes back the last character, Ctrl+Backspace the last word (and the spaces
    // after it); false when nothing is typed.
    function takeBack(wholeWord) {
        if (typedText.length === 0)
            return false
        follow(wholeWord ? typedText.replace(/\S*\s*$/, "") : typedText.slice(0, -1))
        return true
    }

    // Makes the text the typed text and moves the lists and the focus after it; with nothing left
    // typed the dialog is as it opened.
    function follow(text) {
        typedText = text
        lastKeyTime = Date.now()
        // The place rows are made anew for each search: a focused one hands the keys back to
        // the list first.
        const focused = flick.Window.activeFocusItem
        if (focused && focused.objectName.startsWith("placeRow_"))
            flick.forceActiveFocus()
        selection.searchPlaces(typedText)
        if (text.length === 0) {
            flick.contentY = 0
            rows.itemAt(0)?.forceActiveFocus(Qt.ShortcutFocusReason)
            return
        }
        let row = selection.rowForPrefix(typedText)
        if (row < 0)
            row = selection.matchRow
        if (row < 0) {
            placeRows.itemAt(0)?.forceActiveFocus(Qt.ShortcutFocusReason)
            return
        }
        const target = row * rowHeight
        flick.contentY = Math.max(0, Math.min(target, flick.contentHeight - flick.height))
        rows.itemAt(row)?.forceActiveFocus(Qt.ShortcutFocusReason)
    }

    // A space goes into the typed text once something is typed; else it presses the row.
    function typeSpace(event) {
        if (typedText.length > 0)
            typeAhead(" ")
        else
            event.accepted = false
    }

    // Keeps the row in sight when it takes the focus.
    function showRow(item) {
        column.forceLayout()
        const y = item.mapToItem(column, 0, 0).y
        if (y < flick.contentY)
            flick.contentY = y
        else if (y + item.height > flick.contentY + flick.height)
            flick.contentY = y + item.height - flick.height
    }

    // What was typed so far, over the list while it holds: a pause clears a text that only moves
    // the focus, while a search keeps its text for Backspace to correct.
    Timer {
        id: typedTimer
        interval: root.typeAheadPauseMs
        onTriggered: if (!selection.isPlaceQuery(root.typedText)) root.typedText = ""
    }
    onTypedTextChanged: if (typedText.length > 0) typedTimer.restart()

    // The dialog's only child: it sizes the dialog and fills its content area.
    Flickable {
        id: flick

        objectName: "cityDialogFlick"
        anchors.fill: parent
        implicitWidth: column.width + bar.width
        implicitHeight: column.height
        contentWidth: column.width
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        focus: true

        ScrollBar.vertical: ScrollBar {
            id: bar
            objectName: "cityDialogScrollBar"
            policy: ScrollBar.AlwaysOn
        }

        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Backspace) {
                event.accepted = root.takeBack(event.modifiers & Qt.ControlModifier)
                return
            }
            if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
                const item = event.key === Qt.Key_Home ? rows.itemAt(0)
                                                       : placeRows.count > 0 ? placeRows.itemAt(placeRows.count - 1)
                                                                             : rows.itemAt(rows.count - 1)
                if (item) {
                    item.forceActiveFocus(Qt.TabFocusReason)
                    root.showRow(item)
                }
                event.accepted = true
                return
            }
            // Printable text only (a space once something is typed): arrows, Escape (whose text
            // is a control character) and the like keep their usual meaning.
            if (event.text.length > 0 && event.text.charCodeAt(0) >= 0x20
                    && (event.text.trim().length > 0 || root.typedText.length > 0)
                    && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier))) {
                root.typeAhead(event.text)
                event.accepted = true
            }
        }

        Column {
            id: column

            objectName: "cityDialogColumn"
            width: root.rowWidth

            Repeater {
                id: rows

                model: selection

                delegate: AbstractButton {
                    id: rowButton

                    required property int index
                    required property int cityId
                    required property string rowText
                    required property bool favorite
                    // The name does not fit the row at the normal font size.
                    readonly property bool shrunk: contentItem.implicitWidth > contentItem.width

                    objectName: "cityRow_" + cityId
                    width: root.rowWidth
                    height: root.rowHeight
                    text: rowText
                    focusPolicy: Qt.StrongFocus
                    hoverEnabled: true
                    Accessible.role: Accessible.ListItem
                    Accessible.name: rowText.trim()
                    // The focus ring, and the match of what was typed: Material's list highlight
                    // inside a blue outline.
                    background: Rectangle {
                        objectName: "cityFocusRing_" + rowButton.cityId
                        visible: rowButton.visualFocus
                        color: rowButton.Material.listHighlightColor
                        border.color: Theme.blue
                        border.width: 2
                        radius: 4
                    }
                    Keys.onReturnPressed: rowButton.clicked()
                    Keys.onEnterPressed: rowButton.clicked()
                    Keys.onSpacePressed: (event) => root.typeSpace(event)
                    Keys.onUpPressed: rowButton.nextItemInFocusChain(false)?.forceActiveFocus(Qt.BacktabFocusReason)
                    Keys.onDownPressed: rowButton.nextItemInFocusChain(true)?.forceActiveFocus(Qt.TabFocusReason)
                    // The focused row stays in sight.
                    onActiveFocusChanged: {
                        if (!activeFocus)
                            return
                        if (y < flick.contentY)
                            flick.contentY = y
                        else if (y + height > flick.contentY + flick.height)
                            flick.contentY = y + height - flick.height
                    }
                    // A name wider than the row shrinks its font just enough to fit (not below
                    // 10 px) and shows in full as a tooltip.
                    contentItem: Label {
                        text: rowButton.text
                        horizontalAlignment: Text.AlignLeft
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        font.pixelSize: 14
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                        font.weight: Font.Bold
                        color: rowButton.favorite ? Theme.red : Theme.blue
                    }

                    ToolTip.visible: hovered && shrunk
                    ToolTip.delay: 500
                    ToolTip.text: rowText.trim()

                    onClicked: {
                        selection.choose(index)
                        root.close()
                    }
                }
            }

            Label {
                objectName: "otherPlacesHeader"
                visible: placeRows.count > 0
                width: root.rowWidth
                height: visible ? root.rowHeight : 0
                leftPadding: 4
                verticalAlignment: Text.AlignBottom
                text: "Другие места"
                font.pixelSize: 12
                color: Material.secondaryTextColor
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Repeater {
                id: placeRows

                model: selection.places

                delegate: AbstractButton {
                    id: placeButton

                    required property int index
                    required property var modelData
                    readonly property string fullText: modelData.detail.length > 0
                                                       ? modelData.name + ", " + modelData.detail : modelData.name

                    objectName: "placeRow_" + index
                    width: root.rowWidth
                    height: 44
                    text: modelData.name
                    focusPolicy: Qt.StrongFocus
                    hoverEnabled: true
                    Accessible.role: Accessible.ListItem
                    Accessible.name: fullText
                    background: Rectangle {
                        visible: placeButton.visualFocus
                        color: placeButton.Material.listHighlightColor
                        border.color: Theme.blue
                        border.width: 2
                        radius: 4
                    }
                    Keys.onReturnPressed: placeButton.clicked()
                    Keys.onEnterPressed: placeButton.clicked()
                    Keys.onSpacePressed: (event) => root.typeSpace(event)
                    Keys.onUpPressed: placeButton.nextItemInFocusChain(false)?.forceActiveFocus(Qt.BacktabFocusReason)
                    Keys.onDownPressed: placeButton.nextItemInFocusChain(true)?.forceActiveFocus(Qt.TabFocusReason)
                    onActiveFocusChanged: if (activeFocus) root.showRow(placeButton)

                    // The name over its country and region, each cut short when too long.
                    contentItem: Column {
                        leftPadding: 4
                        topPadding: 4

                        // Shrinks as a city's name does, so a typed point's whole label shows.
                        Label {
                            objectName: "placeName"
                            width: placeButton.width - 8
                            text: placeButton.modelData.name
                            elide: Text.ElideRight
                            font.pixelSize: 14
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 10
                            font.weight: Font.Bold
                            color: Theme.blue
                        }
                        Label {
                            objectName: "placeDetail"
                            width: placeButton.width - 8
                            text: placeButton.modelData.detail
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            color: Material.secondaryTextColor
                        }
                    }

                    ToolTip.visible: hovered
                    ToolTip.delay: 800
                    ToolTip.text: fullText

                    onClicked: {
                        selection.choosePlace(index)
                        root.close()
                    }
                }
            }

            Item {
                objectName: "cityDialogGap"
                width: root.rowWidth
                height: 30
            }

            Button {
                objectName: "cityDialogOk"
                // Latin "OK", as in the other information dialogs.
                text: "OK"
                flat: true
                x: column.width - width
                onClicked: root.close()
            }
        }
    }
}
