// A glyph of the Material icon set, by its name ("menu", "star_border", "arrow_circle_left_outlined").
import QtQuick
import Meteogram

Text {
    id: root

    required property string name
    property real size: 24

    // The *_outlined glyphs come from the outlined font, under the name without the suffix.
    readonly property bool outlined: name.endsWith("_outlined")

    text: outlined ? name.slice(0, -"_outlined".length) : name
    font.family: outlined ? Theme.outlinedIconFamily : Theme.iconFamily
    font.pixelSize: size
    font.capitalization: Font.MixedCase
    renderType: Text.QtRendering
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
