import QtQuick
import QtQuick.Layouts
import Halvo

// A link button of the "CENTRAL DO JOGO" card: a tinted icon and a label at the left, an arrow
// at the right; the background fades to Theme.line in 120 ms under the pointer.
Rectangle {
    id: link
    property string label: ""
    property string icon: ""
    property color icon_color: Theme.blueLight
    readonly property bool hovered: area.containsMouse
    signal clicked()

    implicitHeight: 36
    implicitWidth: 12 + 12 + 8 + caption.implicitWidth + 10 + 12
    Layout.fillWidth: true
    Layout.minimumHeight: 36
    Layout.maximumHeight: 36
    radius: 6
    border.width: 1
    border.color: Theme.border
    color: hovered ? Theme.line : Theme.hover
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

    PointerArea {
        id: area
        objectName: "library_hub_link_area"
        onClicked: link.clicked()
    }
    SvgIcon {
        objectName: "library_hub_link_icon"
        x: 12
        y: 12
        width: 12
        height: 12
        svg: link.icon
        color: link.icon_color
    }
    PlainText {
        id: caption
        objectName: "library_hub_link_label"
        x: 32
        height: 36
        text: link.label
        color: Theme.light
        font.pixelSize: 12
        font.weight: 600
        verticalAlignment: Text.AlignVCenter
    }
    SvgIcon {
        objectName: "library_hub_link_arrow"
        x: link.width - 12 - 10
        y: 13
        width: 10
        height: 10
        svg: LibraryIcons.arrow_right
        color: Theme.muted
    }
}
