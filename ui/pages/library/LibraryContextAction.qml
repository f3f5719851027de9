import QtQuick
import QtQuick.Layouts
import Halvo

// One management button of the library game page: a fixed-size bordered frame with a tinted
// icon and a label centred as a pair; the background fades to its hover colour in 120 ms.
Rectangle {
    id: action
    property string label: ""
    property string icon: ""
    property real icon_size: 12
    property real icon_y: 11
    property color icon_color: Theme.idle
    property color label_color: Theme.light
    property color base_color: Theme.hover
    property color hover_color: Theme.line
    readonly property bool hovered: area.containsMouse
    signal clicked()

    implicitWidth: 170
    implicitHeight: 34
    Layout.minimumWidth: implicitWidth
    Layout.maximumWidth: implicitWidth
    Layout.preferredWidth: implicitWidth
    Layout.minimumHeight: 34
    Layout.maximumHeight: 34
    radius: 6
    border.width: 1
    border.color: Theme.borderStrong
    color: hovered ? hover_color : base_color
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

    PointerArea {
        id: area
        objectName: "library_context_action_area"
        onClicked: action.clicked()
    }

    Item {
        id: pair
        width: 12 + 6 + caption.implicitWidth
        height: parent.height
        x: (action.width - width) / 2

        SvgIcon {
            objectName: "library_context_action_icon"
            x: (12 - action.icon_size) / 2
            y: action.icon_y
            width: action.icon_size
            height: action.icon_size
            svg: action.icon
            color: action.icon_color
        }
        PlainText {
            id: caption
            objectName: "library_context_action_label"
            x: 18
            height: parent.height
            text: action.label
            color: action.label_color
            font.pixelSize: 11
            font.weight: 600
            verticalAlignment: Text.AlignVCenter
        }
    }
}
