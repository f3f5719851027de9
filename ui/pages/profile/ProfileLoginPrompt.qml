import QtQuick
import QtQuick.Layouts
import Halvo

// The profile page while signed out: the user icon, the heading, one line and the button that
// opens the account dialog, all on the window's centre line.
Item {
    id: prompt
    property real window_width: width
    signal open_account_dialog()

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        Item { Layout.fillHeight: true }
        Item {
            Layout.preferredWidth: prompt.window_width
            Layout.preferredHeight: 56
            SvgIcon {
                objectName: "profile_login_icon"
                x: Math.max(prompt.window_width - 56, 0) / 2
                width: 56; height: 56
                svg: Icons.user
                color: Theme.muted
            }
        }
        PlainText {
            objectName: "profile_login_heading"
            Layout.preferredWidth: prompt.window_width
            text: "FAÇA LOGIN PARA VISUALIZAR SEU PERFIL"
            font.pixelSize: 16
            font.weight: Font.ExtraBold
            color: Theme.white
            horizontalAlignment: Text.AlignHCenter
        }
        PlainText {
            objectName: "profile_login_explanation"
            Layout.preferredWidth: prompt.window_width
            text: "Acesse suas estatísticas de jogo, insígnias de fundador, inventário de itens e status online."
            font.pixelSize: 12
            color: Theme.idle
            horizontalAlignment: Text.AlignHCenter
        }
        Item {
            Layout.preferredWidth: prompt.window_width
            Layout.preferredHeight: 38
            ButtonBase {
                id: button
                objectName: "profile_login_button"
                x: Math.max(prompt.window_width - 180, 0) / 2
                width: 180; height: 38
                radius: 6
                idleColor: Theme.blueSelection
                hoverColor: Theme.blue
                fade: 120
                onClicked: prompt.open_account_dialog()
                PlainText {
                    objectName: "profile_login_button_label"
                    anchors.centerIn: parent
                    text: "ENTRAR OU REGISTRAR"
                    font.pixelSize: 11
                    font.weight: Font.ExtraBold
                    color: Theme.white
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
