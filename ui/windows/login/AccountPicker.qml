import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvo

// The saved-account page of the login window: header, the optional notice, the scrollable
// list of saved accounts (220 high; it gives way while a notice is shown, so the buttons stay
// inside the card), a spacer, "+ ENTRAR COM OUTRA CONTA" and "SAIR DO LAUNCHER".
Item {
    id: picker
    property alias model: rows.model
    property alias delegate: rows.delegate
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
            GraphicImage {
                objectName: "picker_logo"
                source: Icons.launcher
                Layout.preferredWidth: 48
                Layout.minimumWidth: 48
                Layout.maximumWidth: 48
                Layout.preferredHeight: 48
                Layout.minimumHeight: 48
                Layout.maximumHeight: 48
            }
            PlainText {
                objectName: "picker_title"
                text: "Escolha uma conta"
                color: Theme.white
                font.pixelSize: 19
                font.weight: Font.ExtraBold
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            PlainText {
                objectName: "picker_subtitle"
                text: "Conecte-se com um dos seus perfis salvos"
                color: Theme.idle
                font.pixelSize: 12
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
        }

        Loader {
            objectName: "picker_notice_slot"
            Layout.fillWidth: true
            Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
            active: picker.notice !== null
            visible: active
            sourceComponent: picker.notice
        }

        ScrollView {
            id: list
            objectName: "account_list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 220
            Layout.maximumHeight: 220
            Layout.minimumHeight: picker.notice !== null ? 0 : 220
            clip: true
            contentWidth: availableWidth
            Column {
                width: list.availableWidth
                spacing: 8
                Repeater {
                    id: rows
                    objectName: "account_rows"
                }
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
            objectName: "add_account_button"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            Layout.minimumHeight: 40
            Layout.maximumHeight: 40
            Layout.minimumWidth: addRow.implicitWidth
            radius: 6
            border.width: 1
            border.color: Theme.blue
            fade: 150
            idleColor: "transparent"
            hoverColor: Theme.alpha(Theme.blueDark, 0.13)
            pressedColor: hoverColor
            area.cursorShape: Qt.ArrowCursor
            onClicked: picker.add_account_clicked()
            RowLayout {
                id: addRow
                objectName: "picker_add_row"
                anchors.centerIn: parent
                spacing: 8
                PlainText { objectName: "picker_add_plus"; text: "+"; color: Theme.blueLight; font.pixelSize: 15; font.weight: Font.ExtraBold }
                PlainText { objectName: "picker_add_label"; text: "ENTRAR COM OUTRA CONTA"; color: Theme.blueLight; font.pixelSize: 11; font.weight: Font.ExtraBold; font.letterSpacing: 0.5 }
            }
        }

        ButtonBase {
            id: quitButton
            objectName: "quit_button"
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            Layout.minimumHeight: 34
            Layout.maximumHeight: 34
            radius: 6
            fade: 150
            idleColor: Theme.hover
            hoverColor: Theme.line
            pressedColor: hoverColor
            area.cursorShape: Qt.ArrowCursor
            onClicked: picker.exit_clicked()
            PlainText {
                id: exitText
                objectName: "picker_exit_text"
                anchors.centerIn: parent
                text: "SAIR DO LAUNCHER"
                color: Theme.muted
                font.pixelSize: 11
                font.weight: Font.Bold
            }
        }
    }
}
