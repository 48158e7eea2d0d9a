// A round floating button with a glyph face and a tooltip.
import QtQuick
import QtQuick.Controls.Material
import Meteogram

RoundButton {
    id: root

    required property string glyph
    property real glyphSize: 24
    property color glyphColor: Material.foreground
    property string tip
    // null: the theme's default button colours.
    property var fill: null

    implicitWidth: Math.max(56, glyphSize + 16)
    implicitHeight: implicitWidth
    flat: fill !== null
    Material.elevation: fill !== null ? 0 : 6

    contentItem: MaterialIcon {
        name: root.glyph
        size: root.glyphSize
        color: root.glyphColor
    }
    background: Rectangle {
        visible: root.fill !== null
        radius: width / 2
        color: root.fill !== null ? root.fill : "transparent"
        opacity: root.down ? 0.8 : 1
    }

    ToolTip.visible: hovered && tip.length > 0
    ToolTip.delay: 500
    ToolTip.text: tip
}
