import QtQuick
import QtQuick.Layouts
import Halvo

// One friend in common: an 18 px letter tile and the name, centred together in a 32 px chip;
// a click asks for that friend's profile.
Rectangle {
    id: chip
    required property string avatar_letter
    required property string display_name
    required property string username
    required property string user_id
    signal clicked()

    implicitWidth: name.implicitWidth + 38
    implicitHeight: 32
    color: Theme.hover
    border.width: 1
    border.color: Theme.borderStrong
    radius: 4

    MouseArea {
        objectName: "chip_touch"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.clicked()
    }
    Row {
        objectName: "chip_content"
        x: 6 + (chip.width - chip.implicitWidth) / 2
        height: 32
        spacing: 6
        Rectangle {
            objectName: "chip_avatar"
            y: 7
            width: 18; height: 18
            radius: 3
            color: Theme.line
            PlainText {
                objectName: "chip_letter"
                x: (18 - width) / 2
                y: (18 - height) / 2
                text: chip.avatar_letter === "" ? "U" : chip.avatar_letter
                font.pixelSize: 9
                font.weight: 800
                color: Theme.white
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
        PlainText {
            id: name
            objectName: "chip_name"
            height: 32
            text: chip.display_name !== "" ? chip.display_name : chip.username
            font.pixelSize: 10
            font.weight: 700
            color: Theme.white
            verticalAlignment: Text.AlignVCenter
        }
    }
}
