import QtQuick
import QtQuick.Layouts
import Halvo

// A 34 px header action: icon and label centred on a rounded frame, `side_padding` on each side
// and `gap` between them.
ButtonBase {
    id: button
    property string label: ""
    property string icon: ""
    property color icon_color: Theme.white
    property color label_color: Theme.white
    property color border_idle: "transparent"
    property color border_hover: border_idle
    property int border_size: 0
    property int side_padding: 14
    property int gap: 8

    implicitHeight: 34
    implicitWidth: row.implicitWidth + 2 * side_padding
    radius: 6
    border.width: border_size
    border.color: hovered ? border_hover : border_idle

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: button.gap
        SvgIcon {
            objectName: button.objectName + "_icon"
            Layout.preferredWidth: 14; Layout.preferredHeight: 14
            svg: button.icon
            color: button.icon_color
        }
        PlainText {
            objectName: button.objectName + "_label"
            text: button.label
            font.pixelSize: 11
            font.weight: Font.ExtraBold
            color: button.label_color
        }
    }
}
