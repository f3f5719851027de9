import QtQuick
import QtQuick.Layouts
import Halvo

// The grey gamepad that takes the cover's place while the selected game has no cover picture.
SvgIcon {
    objectName: "library_cover_placeholder"
    implicitWidth: 58
    implicitHeight: 58
    width: 58
    height: 58
    Layout.minimumWidth: 58
    Layout.maximumWidth: 58
    Layout.minimumHeight: 58
    Layout.maximumHeight: 58
    svg: Icons.gamepad
    color: "#A3A3A3"
}
