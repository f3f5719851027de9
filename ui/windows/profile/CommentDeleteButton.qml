import QtQuick
import Halvo

// The trash icon of a comment row: 16 x 16, a 10 px red icon; a click raises clicked().
Item {
    id: button
    signal clicked()
    implicitWidth: 16
    implicitHeight: 16
    width: 16
    height: 16
    MouseArea {
        objectName: "comment_delete_touch"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    SvgIcon {
        objectName: "comment_delete_icon"
        x: 3; y: 3; width: 10; height: 10
        svg: Icons.trash
        color: Theme.red
    }
}
