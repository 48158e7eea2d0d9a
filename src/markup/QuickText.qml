// QuickText: a text in the inline markup language, shown as one styled paragraph that wraps at
// its width. The style of the place (the surrounding control's font and the style's text colour)
// is the base style; links show the hand cursor and open their target when tapped.
import QtQuick
import QtQuick.Controls
import Meteogram

Control {
    id: root

    // The markup source.
    property string text
    // Horizontal alignment of the paragraph; the default is the start edge (mirrored with the
    // layout direction).
    property int textAlign: Text.AlignLeft

    padding: 0
    hoverEnabled: false

    // No id inside: the content item is a deferred property.
    contentItem: Label {
        objectName: "quickTextLabel"

        textFormat: Text.RichText
        // The label's own colour is the text colour of this place.
        text: QuickTextHelper.richText(root.text, color, root.font, root.mirrored)
        horizontalAlignment: root.textAlign
        wrapMode: Text.Wrap
        maximumLineCount: 0x7fffffff
        elide: Text.ElideNone
        clip: true
        // A fixed pixel size: the desktop's text scaling does not apply to these texts.
        font.pixelSize: QuickTextHelper.fixedPixelSize(root.font)

        onLinkActivated: link => QuickTextHelper.launchUrl(link)

        // Only sets the cursor: takes no buttons, so taps reach the text's links.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            cursorShape: parent.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
}
