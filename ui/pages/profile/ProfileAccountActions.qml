import QtQuick
import QtQuick.Layouts
import Halvo

// The own profile's last row: "TROCAR DE CONTA" at the left, "DESCONECTAR CONTA" at the right.
Item {
    id: actions
    signal switch_account()
    signal sign_out()
    implicitHeight: 36
    implicitWidth: 340

    ButtonBase {
        id: switch_button
        objectName: "profile_switch_account"
        x: 0
        width: 170; height: 36
        radius: 6
        border.width: 1
        border.color: Theme.blue
        idleColor: Theme.hover
        hoverColor: Theme.line
        fade: 120
        onClicked: actions.switch_account()
        // Centred on the half pixel the 36 px height gives the 13 px icon.
        RowLayout {
            anchors.centerIn: parent
            anchors.alignWhenCentered: false
            spacing: 6
            SvgIcon { objectName: "profile_switch_account_icon"; Layout.preferredWidth: 13; Layout.preferredHeight: 13; svg: Icons.refresh; color: Theme.blueLight }
            PlainText {
                objectName: "profile_switch_account_label"
                text: "TROCAR DE CONTA"
                font.pixelSize: 11; font.weight: Font.ExtraBold; color: Theme.blueLight
            }
        }
    }
    ButtonBase {
        objectName: "profile_sign_out"
        x: Math.max(actions.width - 170, 170)
        width: 170; height: 36
        radius: 6
        border.width: 1
        border.color: Theme.red
        idleColor: Theme.line
        hoverColor: Theme.redDark
        fade: 120
        onClicked: actions.sign_out()
        PlainText {
            objectName: "profile_sign_out_label"
            anchors.centerIn: parent
            text: "DESCONECTAR CONTA"
            font.pixelSize: 11; font.weight: Font.ExtraBold; color: Theme.redLight
        }
    }
}
