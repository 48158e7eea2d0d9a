// The outline shared by the menu, the city selection, About and the gestures help: the
// dialog's own colour inside a blue border 3 wide with corners of radius 20.
import QtQuick
import QtQuick.Controls.Material
import Meteogram

Rectangle {
    color: Material.dialogColor
    radius: 20
    border.color: Theme.blue
    border.width: 3
}
