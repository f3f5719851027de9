import QtQuick
import QtQuick.Layouts
import Halvo

// The "Arquivos instalados" page: where and how the game is installed, "Procurar arquivos
// locais", and the maintenance rows (verify, move), disabled while `blocked_reason` holds why;
// for a game that is not installed only a notice.
Item {
    id: page
    required property GameSettingsWindowState settings
    readonly property bool installed: settings.is_installed
    implicitHeight: column.implicitHeight + 44

    ColumnLayout {
        id: column
        x: 22
        y: 22
        width: page.width - 44
        spacing: 12

        SectionHeading {
            objectName: "files_heading"
            text: "ARQUIVOS INSTALADOS"
        }
        PlainText {
            objectName: "not_installed_notice"
            visible: !page.installed
            Layout.fillWidth: true
            text: "Este jogo não está instalado. Instale-o pela Biblioteca para ver e gerenciar os arquivos."
            color: "#a3a3a3"
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
        ColumnLayout {
            objectName: "install_info"
            visible: page.installed
            Layout.fillWidth: true
            Layout.preferredHeight: 110
            Layout.minimumHeight: 110
            Layout.maximumHeight: 110
            spacing: 2
            InfoRow {
                objectName: "install_path_row"
                Layout.fillWidth: true
                Layout.preferredHeight: 26
                label: "Local"
                value: page.settings.install_path
            }
            InfoRow {
                objectName: "install_size_row"
                Layout.fillWidth: true
                Layout.preferredHeight: 26
                label: "Tamanho em disco"
                value: page.settings.install_size_text
            }
            InfoRow {
                objectName: "installed_version_row"
                Layout.fillWidth: true
                Layout.preferredHeight: 26
                label: "Versão instalada"
                value: page.settings.installed_version
            }
            InfoRow {
                objectName: "free_space_row"
                Layout.fillWidth: true
                Layout.preferredHeight: 26
                label: "Espaço livre no disco"
                value: page.settings.free_space_text
            }
        }
        Item {
            objectName: "browse_row"
            visible: page.installed
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            FormButton {
                objectName: "browse_button"
                width: Math.max(96, Math.min(implicitWidth, page.width - 44))
                text: "Procurar arquivos locais"
                onClicked: page.settings.raise_browse_local_files()
            }
        }
        Rectangle {
            objectName: "maintenance_divider"
            visible: page.installed
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: "#222222"
        }
        SectionHeading {
            objectName: "maintenance_heading"
            visible: page.installed
            text: "MANUTENÇÃO"
        }
        MaintenanceActionRow {
            objectName: "verify_row"
            visible: page.installed
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            enabled: page.settings.blocked_reason === ""
            title: "Verificar integridade dos arquivos"
            description: "Compara cada arquivo com o manifesto assinado e baixa de novo só o que estiver faltando ou corrompido."
            button_text: "Verificar"
            onClicked: page.settings.raise_verify_files()
        }
        MaintenanceActionRow {
            objectName: "move_row"
            visible: page.installed
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            enabled: page.settings.blocked_reason === ""
            title: "Mover pasta de instalação"
            description: "Leva o jogo para outra pasta da biblioteca (outro disco, por exemplo)."
            button_text: "Mover..."
            onClicked: page.settings.raise_move_install()
        }
        PlainText {
            objectName: "blocked_notice"
            visible: page.installed && page.settings.blocked_reason !== ""
            Layout.fillWidth: true
            text: page.settings.blocked_reason
            color: "#f59e0b"
            font.pixelSize: 11
            wrapMode: Text.WordWrap
        }
    }
}
