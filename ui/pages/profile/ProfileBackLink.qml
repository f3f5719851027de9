import QtQuick
import QtQuick.Layouts
import Halvo

// The banner over another user's profile: whose public profile this is, and the way back.
Rectangle {
    id: link
    property string username: ""
    signal back()

    implicitHeight: 42
    color: Theme.hover
    border.width: 1
    border.color: Theme.borderStrong
    radius: 8

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 8
        PlainText {
            objectName: "profile_back_message"
            Layout.fillWidth: true
            Layout.preferredHeight: 42
            text: "Você está visualizando o perfil público de @" + link.username
            font.pixelSize: 12
            color: Theme.idle
            verticalAlignment: Text.AlignVCenter
        }
        ButtonBase {
            id: button
            objectName: "profile_back_button"
            Layout.preferredHeight: 28
            Layout.preferredWidth: label.implicitWidth + 42
            radius: 4
            idleColor: Theme.blueSelection
            hoverColor: Theme.blue
            fade: 120
            onClicked: link.back()
            RowLayout {
                anchors.centerIn: parent
                spacing: 6
                SvgIcon { Layout.preferredWidth: 12; Layout.preferredHeight: 12; svg: Icons.arrow_left; color: Theme.white }
                PlainText {
                    id: label
                    objectName: "profile_back_label"
                    text: "Voltar ao Meu Perfil"
                    font.pixelSize: 11
                    font.weight: Font.Bold
                    color: Theme.white
                }
            }
        }
    }
}
