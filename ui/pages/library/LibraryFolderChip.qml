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
    color: Theme.bar
    radius: 6
    border.width: 1
    border.color: Theme.border

    SvgIcon {
        objectName: "library_folder_chip_icon"
        x: 10
        y: 11
        width: 12
        height: 12
        svg: LibraryIcons.folder
        color: Theme.muted
    }
    PlainText {
        id: caption
        objectName: "library_folder_chip_label"
        x: 28
        height: parent.height
        text: chip.label
        color: Theme.idle
        font.pixelSize: 11
        font.weight: 400
        verticalAlignment: Text.AlignVCenter
    }
}
