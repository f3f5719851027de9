import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvo

// The saved-account screen of the login window: header, optional notice, the scrollable list
// of saved accounts (220 high), a spacer, "+ENTRAR COM OUTRA CONTA" and "SAIR DO LAUNCHER".
Item {
    id: picker
    property alias model: list.model
    property alias delegate: list.delegate
    // The notice block (a Component); the slot is empty while it is null.
    property Component notice: null
    signal add_account_clicked()
    signal exit_clicked()

    ColumnLayout {
        id: column
        objectName: "picker_column"
        anchors.fill: parent
        spacing: 12

        ColumnLayout {
            objectName: "picker_header"
            spacing: 4
            Layout.fillWidth: true
            HalvoLogo {
                objectName: "picker_logo"
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 8
                letterSize: 20
            }
            PlainText {
                objectName: "picker_title"
                text: "Escolha uma conta"
                color: Theme.white
                font.pixelSize: 18
                font.weight: Font.ExtraBold
            }
            PlainText {
                objectName: "picker_subtitle"
                text: "Conecte-se com um dos seus perfis salvos"
                color: Theme.idle
                font.pixelSize: 12
            }
        }

        Loader {
            objectName: "picker_notice_slot"
            Layout.fillWidth: true
            active: picker.notice !== null
            visible: active
            sourceComponent: picker.notice
        }

        ScrollView {
            objectName: "picker_list_area"
            Layout.fillWidth: true
            Layout.preferredHeight: 220
            Layout.minimumHeight: 220
            Layout.maximumHeight: 220
            clip: true
            ListView {
                id: list
                objectName: "picker_list"
                spacing: 0
            }
        }

        Item {
            objectName: "picker_spacer"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0
            Layout.preferredHeight: 0
        }

        ButtonBase {
            id: addButton
            objectName: "picker_add_account"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            Layout.minimumHeight: 40
            Layout.maximumHeight: 40
            Layout.minimumWidth: addRow.implicitWidth
            radius: 6
            border.width: 1
            border.color: Theme.borderStrong
            idleColor: Theme.line
            hoverColor: Theme.pressed
            onClicked: picker.add_account_clicked()
            RowLayout {
                id: addRow
                objectName: "picker_add_row"
                anchors.centerIn: parent
                spacing: 8
                PlainText { objectName: "picker_add_plus"; text: "+"; color: Theme.white; font.pixelSize: 14; font.weight: Font.ExtraBold }
                PlainText { objectName: "picker_add_label"; text: "ENTRAR COM OUTRA CONTA"; color: Theme.white; font.pixelSize: 12; font.weight: Font.Bold }
            }
        }

        ButtonBase {
            id: exitLink
            objectName: "picker_exit"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: exitText.implicitWidth
            Layout.minimumWidth: exitText.implicitWidth
            Layout.preferredHeight: 34
            Layout.minimumHeight: 34
            Layout.maximumHeight: 34
            border.width: 1
            border.color: "transparent"
            onClicked: picker.exit_clicked()
            PlainText {
                id: exitText
                objectName: "picker_exit_text"
                anchors.centerIn: parent
                text: "SAIR DO LAUNCHER"
                color: exitLink.hovered ? Theme.white : Theme.idle
                font.pixelSize: 11
                font.weight: Font.Bold
            }
        }
    }
}
