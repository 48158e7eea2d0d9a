// A round floating button with a glyph face and a tooltip.
// It draws its own face and background, so it is made from the control's template: the styled
// round button would bring its shadow effects' types to the start for nothing. The insets and
// padding are the Material style's for a round button, and the tooltip, once shown, is the
// style's own.
import QtQuick
import QtQuick.Templates as T
import Meteogram

T.RoundButton {
    id: root

    required property string glyph
    property real glyphSize: 24
    property color glyphColor: Theme.onPrimaryContainer
    property string tip
    // null: the theme's default floating-button colours, with a shadow; a colour: flat.
    property var fill: null

    implicitWidth: Math.max(56, glyphSize + 16)
    implicitHeight: implicitWidth
    topInset: 6
    leftInset: 6
    rightInset: 6
    bottomInset: 6
    padding: 12
    spacing: 6

    contentItem: MaterialIcon {
        name: root.glyph
        size: root.glyphSize
        color: root.glyphColor
    }
    background: Rectangle {
        radius: width / 2
        color: root.fill !== null ? root.fill : Theme.primaryContainer
        opacity: root.down ? 0.8 : 1
        border.width: root.fill !== null ? 0 : 1
        border.color: Qt.darker(color, 1.15)
    }

    // A screen reader names the button by its tooltip (the glyph says nothing to it).
    Accessible.role: Accessible.Button
    Accessible.name: tip

    T.ToolTip.visible: hovered && tip.length > 0
    T.ToolTip.delay: 500
    T.ToolTip.text: tip
}
