pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Halvo

// The account dialog's signed-in view: the initial in a blue circle, the name, "@user • e-mail"
// and the presence, a divider, then "Fechar", "Trocar de Conta" and "Sair da Conta", which share
// the width equally and never leave the card.
ColumnLayout {
    id: view
    property string user_initial: ""
    property string user_display_name: ""
    property string user_name: ""
    property string user_email: ""
    property string user_status: ""
    signal close()
    signal switch_account()
    signal sign_out()

    readonly property var look: [Presence.ring(user_status), Presence.ownLabel(user_status, ""),
                                 Presence.ink(user_status)]
    spacing: 16

    RowLayout {
        spacing: 14
        Layout.fillWidth: true
        Rectangle {
            objectName: "avatar_circle"
            Layout.preferredWidth: 52
            Layout.preferredHeight: 52
            radius: 26
            color: Theme.blue
            PlainText {
                anchors.centerIn: parent
                text: view.user_initial
                color: Theme.white
                font.pixelSize: 24
                font.weight: Font.Black
            }
        }
        ColumnLayout {
            spacing: 3
            Layout.fillWidth: true
            PlainText {
                objectName: "name_text"
                text: view.user_display_name === "" ? view.user_name : view.user_display_name
                color: Theme.white
                font.pixelSize: 17
                font.weight: Font.ExtraBold
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            PlainText {
                objectName: "handle_text"
                text: "@" + view.user_name + " • " + view.user_email
                color: Theme.idle
                font.pixelSize: 12
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Item {
                Layout.preferredHeight: 16
                Layout.fillWidth: true
                Rectangle {
                    objectName: "status_dot"
                    y: 4
                    width: 8
                    height: 8
                    radius: 4
                    color: view.look[0]
                }
                PlainText {
                    objectName: "status_text"
                    x: 14
                    height: 16
                    text: view.look[1]
                    color: view.look[2]
                    font.pixelSize: 11
                    font.weight: Font.Bold
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
    Rectangle {
        objectName: "divider"
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Theme.line
    }
    RowLayout {
        spacing: 10
        Layout.fillWidth: true
        Repeater {
            model: [{ name: "close_button", label: "Fechar", idle: Theme.pressed, hover: Theme.borderStrong },
                    { name: "switch_account_button", label: "Trocar de Conta", idle: Theme.blueSelection, hover: Theme.blue },
                    { name: "sign_out_button", label: "Sair da Conta", idle: Theme.red, hover: Theme.red }]
            delegate: ButtonBase {
                id: entry
                required property var modelData
                required property int index
                objectName: modelData.name
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.minimumWidth: (392 - 20) / 3
                Layout.preferredHeight: 48
                radius: 6
                fade: 150
                idleColor: modelData.idle
                hoverColor: modelData.hover
                onClicked: index === 0 ? view.close() : index === 1 ? view.switch_account() : view.sign_out()
                PlainText {
                    anchors.centerIn: parent
                    text: entry.modelData.label
                    color: Theme.white
                    font.pixelSize: 13
                    font.weight: Font.Bold
                }
            }
        }
    }
}
