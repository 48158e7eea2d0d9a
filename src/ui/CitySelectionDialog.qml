// The city selection dialog: favourites (red) then the other cities (blue), each in name
// order, as a scrolling column of tappable names ending with a gap and "OK".
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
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

    background: DialogFrame {
        objectName: "cityDialogShape"
    }

    onAboutToShow: {
        selection.prepare()
        flick.contentY = 0
        typedText = ""
        flick.forceActiveFocus()
    }
    onClosed: selection.clear()

    CitySelection {
        id: selection
        objectName: "citySelection"
    }

    // Scrolls to the first city whose name starts with the text typed so far.
    function typeAhead(text) {
        const now = Date.now()
        typedText = (now - lastKeyTime > typeAheadPauseMs ? "" : typedText) + text
        lastKeyTime = now
        const row = selection.rowForPrefix(typedText)
        if (row < 0)
            return
        const target = row * rowHeight
        flick.contentY = Math.max(0, Math.min(target, flick.contentHeight - flick.height))
    }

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
            // Printable text only: arrows, Escape (whose text is a control character) and the
            // like keep their usual meaning.
            if (event.text.length > 0 && event.text.charCodeAt(0) >= 0x20 && event.text.trim().length > 0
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
                    focusPolicy: Qt.NoFocus
                    hoverEnabled: true
                    background: Item {}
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
                focusPolicy: Qt.NoFocus
                x: column.width - width
                onClicked: root.close()
            }
        }
    }
}
