import QtQuick
import QtQuick.Layouts
import Halvo

// One destination of the move dialog: label (with "PADRÃO" on the default folder), path, free
// space and the "Mover" pill; a click anywhere on the row asks for the move.
Rectangle {
    id: row
    required property int index
    required property string label
    required property string path
    required property string free_space
    required property bool is_default
    signal clicked()

    implicitWidth: left.implicitWidth + right.width + 28
    implicitHeight: 64
    radius: 8
    border.width: 1
    border.color: area.containsMouse ? Theme.blue : Theme.border
    color: area.containsMouse ? Theme.line : Theme.hover
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

    PointerArea {
        id: area
        objectName: "move_destination_area"
        onClicked: row.clicked()
    }

    ColumnLayout {
        id: left
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(Math.max(titleLine.implicitWidth, Math.min(pathText.implicitWidth, 320)),
                        Math.max(row.width - 28 - right.width, titleLine.implicitWidth))
        spacing: 4

        RowLayout {
            id: titleLine
            spacing: 8
            PlainText {
                objectName: "move_destination_label"
                text: row.label
                font.pixelSize: 13
                font.weight: Font.Bold
                color: Theme.white
            }
            Loader {
                objectName: "default_folder_badge_slot"
                active: row.is_default
                visible: active
                Layout.preferredWidth: 58
                Layout.preferredHeight: 18
                Layout.alignment: Qt.AlignVCenter
                sourceComponent: MoveDefaultFolderBadge { objectName: "default_folder_badge" }
            }
        }
        PlainText {
            id: pathText
            objectName: "move_destination_path"
            Layout.preferredWidth: Math.min(left.width, 320)
            Layout.maximumWidth: 320
            text: row.path
            font.pixelSize: 11
            color: Theme.idle
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    ColumnLayout {
        id: right
        x: row.width - 14 - width
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(80, freeText.implicitWidth)
        spacing: 4
        PlainText {
            id: freeText
            objectName: "move_destination_free"
            Layout.fillWidth: true
            text: row.free_space !== "" ? row.free_space + " livres" : ""
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: Theme.green
            horizontalAlignment: Text.AlignRight
        }
        Rectangle {
            objectName: "move_destination_pill"
            Layout.preferredWidth: 80
            Layout.preferredHeight: 24
            Layout.alignment: Qt.AlignLeft
            radius: 4
            color: Theme.blue
            PlainText {
                objectName: "move_destination_pill_text"
                anchors.centerIn: parent
                text: "Mover"
                font.pixelSize: 11
                font.weight: Font.Bold
                color: Theme.white
            }
        }
    }
}
