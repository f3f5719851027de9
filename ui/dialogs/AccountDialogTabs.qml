pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Halvo

// The account dialog's "Iniciar Sessão" / "Criar Conta" tabs: 36 px high, 8 px apart; the tab
// of the current mode is blue; a click raises set_mode, also on the active tab.
RowLayout {
    id: tabs
    property real mode: AccountDialogMode.SignIn
    signal set_mode(int mode)
    spacing: 8
    implicitHeight: 36

    Repeater {
        model: [{ name: "sign_in_tab", label: "Iniciar Sessão", mode: AccountDialogMode.SignIn },
                { name: "create_account_tab", label: "Criar Conta", mode: AccountDialogMode.SignUp }]
        delegate: ButtonBase {
            id: tab
            required property var modelData
            readonly property bool active: Math.abs(tabs.mode - modelData.mode) < 1e-6
            objectName: modelData.name
            Layout.fillWidth: true
            Layout.preferredWidth: label.implicitWidth
            Layout.preferredHeight: 36
            radius: 6
            border.width: 1
            border.color: active ? Theme.blue : Theme.border
            fade: 120
            idleColor: active ? Theme.blue : Theme.bar
            hoverColor: active ? Theme.blue : Theme.line
            pressedColor: hoverColor
            onClicked: tabs.set_mode(modelData.mode)
            PlainText {
                id: label
                anchors.centerIn: parent
                text: tab.modelData.label
                color: tab.active ? Theme.white : Theme.idle
                font.pixelSize: 13
                font.weight: Font.Bold
            }
        }
    }
}
