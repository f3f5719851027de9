import QtQuick
import QtQuick.Layouts
import Halvo

// The chip after the management buttons naming the library folder that holds the game; no
// pointer area and no hover.
Rectangle {
    id: chip
    property string label: ""

    implicitWidth: 10 + 12 + 6 + caption.implicitWidth + 10
    implicitHeight: 34
    Layout.minimumWidth: implicitWidth
    Layout.preferredWidth: implicitWidth
    Layout.maximumWidth: implicitWidth
    Layout.minimumHeight: 34
    Layout.maximumHeight: 34
    color: "#151515"
    radius: 6
    border.width: 1
    border.color: "#262626"

    SvgIcon {
        objectName: "library_folder_chip_icon"
        x: 10
        y: 11
        width: 12
        height: 12
        svg: LibraryIcons.folder
        color: "#6F6F6F"
    }
    PlainText {
        id: caption
        objectName: "library_folder_chip_label"
        x: 28
        height: parent.height
        text: chip.label
        color: "#A3A3A3"
        font.pixelSize: 11
        font.weight: 400
        verticalAlignment: Text.AlignVCenter
    }
}
