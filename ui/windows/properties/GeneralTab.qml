import QtQuick
import QtQuick.Layouts
import Halvo

// The "Geral" page of the properties window: the launch options with their help and error
// line, the console option, and the game's log file with "Abrir pasta de logs". Edits write
// the window's properties at once and clear the footer's confirmation; "Salvar" stores them.
Item {
    id: page
    required property GameSettingsWindowState settings
    implicitHeight: column.implicitHeight + 44

    ColumnLayout {
        id: column
        x: 22
        y: 22
        width: page.width - 44
        spacing: 12

        SectionHeading {
            objectName: "general_options_heading"
            text: "OPÇÕES DE INICIALIZAÇÃO"
        }
        InputBox {
            id: optionsInput
            objectName: "launch_options_input"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            Layout.minimumHeight: 36
            Layout.maximumHeight: 36
            placeholder: "ex: -console   ou   RUST_LOG=debug %command% -console"
            onEdited: {
                page.settings.launch_options = text
                page.settings.status_message = ""
            }
        }
        // The handler's writes replace the field's text, also after the user has typed.
        Binding {
            target: optionsInput
            property: "text"
            value: page.settings.launch_options
        }
        PlainText {
            objectName: "launch_options_help"
            Layout.fillWidth: true
            text: "Texto simples é adicionado como argumentos do jogo. Com %command%, o texto vira um modelo: NOME=valor antes define variáveis de ambiente, um programa antes inicia o jogo através dele (ex: gamemoderun, mangohud) e o que vem depois são argumentos."
            color: Theme.muted
            font.pixelSize: 11
            wrapMode: Text.WordWrap
        }
        HostLoader {
            objectName: "launch_options_error_slot"
            host: page
            Layout.fillWidth: true
            active: page.settings.launch_options_error !== ""
            visible: active
            sourceComponent: PlainText {
                readonly property GeneralTab general_tab: (parent as HostLoader).host as GeneralTab
                objectName: "launch_options_error"
                width: parent ? parent.width : 0
                text: general_tab.settings.launch_options_error
                color: Theme.redLight
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
        }
        Rectangle {
            objectName: "general_divider"
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.line
        }
        SectionHeading {
            objectName: "general_console_heading"
            text: "CONSOLE E LOGS"
        }
        Item {
            objectName: "console_row"
            Layout.fillWidth: true
            Layout.preferredHeight: 30
            Layout.minimumWidth: 30 + consoleLabel.implicitWidth
            MouseArea {
                objectName: "console_row_area"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    page.settings.show_console = !page.settings.show_console
                    page.settings.status_message = ""
                }
            }
            Rectangle {
                objectName: "console_box"
                y: 5
                width: 20
                height: 20
                radius: 4
                border.width: 1
                border.color: page.settings.show_console ? Theme.blueLight : Theme.borderStrong
                color: page.settings.show_console ? Theme.blue : Theme.bar
                Loader {
                    objectName: "console_tick_slot"
                    active: page.settings.show_console
                    x: 4
                    y: 4
                    width: 12
                    height: 12
                    sourceComponent: SvgIcon {
                        objectName: "console_tick"
                        width: 12
                        height: 12
                        color: Theme.white
                        svg: Icons.check
                    }
                }
            }
            PlainText {
                id: consoleLabel
                objectName: "console_label"
                x: 30
                height: 30
                verticalAlignment: Text.AlignVCenter
                text: "Abrir o jogo com uma janela de console (terminal) para ver os logs"
                font.pixelSize: 12
            }
        }
        PlainText {
            objectName: "console_help"
            Layout.fillWidth: true
            text: page.settings.is_windows
                  ? "Com o console desligado, nenhuma janela extra aparece e a saída do jogo é salva no log abaixo."
                  : "No Linux, o terminal acompanha o log do jogo até ele fechar. A saída é sempre salva no log abaixo."
            color: Theme.muted
            font.pixelSize: 11
            wrapMode: Text.WordWrap
        }
        RowLayout {
            objectName: "log_row"
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            spacing: 10
            PlainText {
                objectName: "log_path_text"
                Layout.fillWidth: true
                Layout.preferredHeight: 34
                verticalAlignment: Text.AlignVCenter
                text: page.settings.log_path
                color: Theme.idle
                font.pixelSize: 11
                elide: Text.ElideRight
            }
            FormButton {
                objectName: "open_logs_button"
                Layout.preferredWidth: implicitWidth
                Layout.minimumWidth: 96
                text: "Abrir pasta de logs"
                onClicked: page.settings.raise_open_logs_folder()
            }
        }
    }
}
