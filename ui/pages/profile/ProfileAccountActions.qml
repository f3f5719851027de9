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
        border.color: "#3b82f6"
        idleColor: "#1b1b1b"
        hoverColor: "#222222"
        fade: 120
        onClicked: actions.switch_account()
        // Centred on the half pixel the 36 px height gives the 13 px icon.
        RowLayout {
            anchors.centerIn: parent
            anchors.alignWhenCentered: false
            spacing: 6
            SvgIcon { objectName: "profile_switch_account_icon"; Layout.preferredWidth: 13; Layout.preferredHeight: 13; svg: Icons.refresh; color: "#60a5fa" }
            PlainText {
                objectName: "profile_switch_account_label"
                text: "TROCAR DE CONTA"
                font.pixelSize: 11; font.weight: Font.ExtraBold; color: "#60a5fa"
            }
        }
    }
    ButtonBase {
        objectName: "profile_sign_out"
        x: Math.max(actions.width - 170, 170)
        width: 170; height: 36
        radius: 6
        border.width: 1
        border.color: "#ef4444"
        idleColor: "#222222"
        hoverColor: "#7f1d1d"
        fade: 120
        onClicked: actions.sign_out()
        PlainText {
            objectName: "profile_sign_out_label"
            anchors.centerIn: parent
            text: "DESCONECTAR CONTA"
            font.pixelSize: 11; font.weight: Font.ExtraBold; color: "#f87171"
        }
    }
}
