import QtQuick
import QtQuick.Layouts
import Halvo

// One saved account in the login window's picker: a 60 px row with the initial in a blue
// circle, the name (the display name, else the user name) over "@user • e-mail", and a remove
// cross at the right. A click on the row selects the account; a click on the cross removes it
// and never also selects it.
Rectangle {
    id: row
    // The SavedAccountItem row's roles; its `id` role, which no property can be named after, is
    // read from the row's model object.
    required property string avatar_letter
    required property string display_name
    required property string email
    required property string username
    required property var model
    readonly property string account_id: model.id
    signal select_clicked(string id)
    signal remove_clicked(string id)

    height: 60
    radius: 8
    border.width: 1
    color: rowArea.containsMouse ? Theme.line : Theme.hover
    border.color: rowArea.containsMouse ? Theme.blue : Theme.border
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }
    Behavior on border.color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

    MouseArea {
        id: rowArea
        objectName: "saved_account_area"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.select_clicked(row.account_id)
    }

    RowLayout {
        x: 12
        height: 60
        spacing: 12
        Rectangle {
            objectName: "avatar_circle"
            Layout.preferredWidth: 38
            Layout.preferredHeight: 38
            radius: 19
            color: Theme.blue
            PlainText {
                objectName: "avatar_letter"
                anchors.centerIn: parent
                text: row.avatar_letter
                color: Theme.white
                font.pixelSize: 15
                font.weight: Font.ExtraBold
            }
        }
        ColumnLayout {
            spacing: 2
            Layout.alignment: Qt.AlignVCenter
            PlainText {
                objectName: "saved_account_title"
                text: row.display_name.length !== 0 ? row.display_name : row.username
                color: Theme.white
                font.pixelSize: 13
                font.weight: Font.Bold
                elide: Text.ElideRight
                Layout.maximumWidth: row.width - 12 - 38 - 12 - 12 - 28 - 12
            }
            PlainText {
                objectName: "saved_account_subtitle"
                text: "@" + row.username + " • " + row.email
                color: Theme.muted
                font.pixelSize: 11
                elide: Text.ElideRight
                Layout.maximumWidth: row.width - 12 - 38 - 12 - 12 - 28 - 12
            }
        }
    }

    Rectangle {
        id: removeButton
        objectName: "remove_button"
        x: row.width - 12 - 28
        y: 16
        width: 28
        height: 28
        radius: 6
        border.width: 1
        color: removeArea.containsMouse ? Theme.alpha(Theme.red, 0.2) : "transparent"
        border.color: removeArea.containsMouse ? Theme.red : "transparent"
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }
        MouseArea {
            id: removeArea
            objectName: "remove_area"
            anchors.fill: parent
            hoverEnabled: true
            onClicked: row.remove_clicked(row.account_id)
        }
        SvgIcon {
            x: 9; y: 9; width: 10; height: 10
            svg: Icons.close
            color: removeArea.containsMouse ? Theme.red : Theme.muted
        }
    }
}
