// A round floating button with a glyph face and a tooltip.
import QtQuick
import QtQuick.Controls.Material
import Meteogram

RoundButton {
    id: root

    required property string glyph
    property real glyphSize: 24
    property color glyphColor: Theme.onPrimaryContainer
    property string tip
    // null: the theme's default floating-button colours, with a shadow; a colour: flat.
    property var fill: null

    implicitWidth: Math.max(56, glyphSize + 16)
    implicitHeight: implicitWidth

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

    ToolTip.visible: hovered && tip.length > 0
    ToolTip.delay: 500
    ToolTip.text: tip
}
