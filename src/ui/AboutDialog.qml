// About: the QR code of the downloads page, the app's description with its version, the
// contact and download links and "OK", in a column that scrolls when the window is too short.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Meteogram

Dialog {
    id: root

    objectName: "aboutDialog"

    // Width of the content: as wide as its widest line, within what the window leaves.
    readonly property real maxContentWidth: Math.min(560, parent ? parent.width - 80 : 560) - leftPadding - rightPadding
    readonly property real naturalContentWidth: Math.max(256, aboutText.implicitWidth, emailLine.naturalWidth,
                                                         webLine.naturalWidth, downloadsLine.naturalWidth)
    readonly property real contentColumnWidth: Math.max(256, Math.min(maxContentWidth, naturalContentWidth))

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    header: null
    footer: null
    padding: 24
    topPadding: 20
    height: Math.min(implicitHeight, parent ? parent.height - 24 : implicitHeight)

    background: DialogFrame {
        objectName: "aboutDialogShape"
    }

    // The text reads the version known at this opening ("Unknown" until the package
    // information has arrived).
    onAboutToShow: {
        aboutText.text = InfoDialogs.aboutText(AppState.version)
        flick.contentY = 0
    }

    // "E-Mail: " and the like in black, then the address in the link style; only the address
    // reacts to a tap, and the tap leaves the dialog open.
    component LinkLine: Row {
        id: line

        required property string name
        required property string caption
        required property string address
        // The width the line may take; a longer address wraps.
        required property real lineWidth
        // The line's width unwrapped.
        readonly property real naturalWidth: captionLabel.implicitWidth + linkLabel.implicitWidth
        signal activated()

        Label {
            id: captionLabel

            objectName: line.name + "Label"
            text: line.caption
            color: "black"
            font.pixelSize: 14
        }

        Label {
            id: linkLabel

            objectName: line.name + "Link"
            width: Math.min(implicitWidth, line.lineWidth - captionLabel.width)
            text: line.address
            color: Theme.blue
            font.pixelSize: 14
            font.underline: true
            wrapMode: Text.WrapAnywhere

            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
            TapHandler {
                onTapped: line.activated()
            }
        }
    }

    // The content is a tree of named parts that the dialog's functions reach by id, so it is
    // built with the dialog rather than deferred; it is small and shown on every opening.
    contentItem: Flickable { // qmllint disable deferred-property-id
        id: flick

        objectName: "aboutFlick"
        implicitWidth: root.contentColumnWidth
        implicitHeight: column.height
        contentWidth: root.contentColumnWidth
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ScrollBar.vertical: ScrollBar {
            objectName: "aboutScrollBar"
            policy: flick.contentHeight > flick.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        Column {
            id: column

            objectName: "aboutColumn"
            width: root.contentColumnWidth

            Item { width: 1; height: 20 }

            Image {
                objectName: "aboutQrCode"
                x: (column.width - width) / 2
                width: 256
                height: 256
                source: "assets/images/qrcode-transp.png"
                fillMode: Image.Stretch
            }

            Item { width: 1; height: 20 }

            QuickText {
                id: aboutText

                objectName: "aboutText"
                width: column.width
            }

            Item { width: 1; height: 20 }

            LinkLine {
                id: emailLine

                lineWidth: column.width
                name: "aboutEmail"
                caption: "E-Mail: "
                address: InfoDialogs.contactEmail
                onActivated: InfoDialogs.openContactEmail()
            }

            LinkLine {
                id: webLine

                lineWidth: column.width
                name: "aboutWeb"
                caption: "Web-версия: "
                address: InfoDialogs.webVersionUrl
                onActivated: InfoDialogs.openWebVersion()
            }

            LinkLine {
                id: downloadsLine

                lineWidth: column.width
                name: "aboutDownloads"
                caption: "Загрузить: "
                address: InfoDialogs.downloadsUrl
                onActivated: InfoDialogs.openDownloads()
            }

            Item { width: 1; height: 20 }

            Button {
                objectName: "aboutOk"
                x: column.width - width
                text: "OK"
                onClicked: root.close()
            }
        }
    }
}
