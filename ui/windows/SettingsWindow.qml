import QtQuick
import QtQuick.Layouts
import Halvo

// The settings window: the title bar; a scrolling content area with the server section, the
// storage section (the library folders with their space bars and actions, "+ Adicionar Pasta",
// the default root folder with "Procurar...", the launch arguments) and the start-up section
// (two check rows); and the footer with "Assistente de Instalação", "Cancelar" and "Salvar".
// 740 x 620, frameless.
Window {
    id: root
    required property SettingsWindowState state

    flags: Qt.Window | Qt.FramelessWindowHint
    title: "Configurações"
    color: "transparent"
    width: 740; height: 620
    minimumWidth: 740; maximumWidth: 740
    minimumHeight: 620; maximumHeight: 620

    component SectionTitle: PlainText {
        color: "#6f6f6f"
        font.pixelSize: 11; font.weight: 800
        font.letterSpacing: 0.6
    }
    component FieldLabel: PlainText {
        color: Theme.light
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
    component CheckRow: Rectangle {
        id: check_row
        property string label
        property string description
        property bool checked
        signal toggled()
        implicitHeight: 56
        radius: 8
        color: area.containsMouse ? Theme.line : Theme.hover
        border.color: Theme.border
        Behavior on color { ColorAnimation { duration: 150 } }
        Rectangle {
            objectName: check_row.objectName + "_box"
            x: 14; anchors.verticalCenter: parent.verticalCenter
            width: 20; height: 20; radius: 4
            color: check_row.checked ? Theme.blue : "transparent"
            border.color: check_row.checked ? Theme.blue : Theme.borderStrong
            border.width: 2
            // The check mark.
            SvgIcon {
                objectName: check_row.objectName + "_mark"
                visible: check_row.checked
                anchors.centerIn: parent
                width: 12; height: 12
                svg: '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#ffffff" stroke-width="3.5" stroke-linecap="round" stroke-linejoin="round"><polyline points="20 6 9 17 4 12"/></svg>'
            }
        }
        Column {
            x: 46; anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 60
            spacing: 2
            PlainText { text: check_row.label; font.pixelSize: 13; font.weight: 700; width: parent.width; elide: Text.ElideRight }
            PlainText { text: check_row.description; color: Theme.muted; font.pixelSize: 11; width: parent.width; elide: Text.ElideRight }
        }
        MouseArea {
            id: area
            objectName: check_row.objectName + "_area"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: check_row.toggled()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.bar
        border.color: Theme.border
        border.width: 1
        clip: true

        WindowTitleBar {
            id: title_bar
            objectName: "settings_title_bar"
            width: parent.width
            title: "Configurações"
            subtitle: "Servidor, bibliotecas e inicialização"
            onClose: root.state.raise_close()
            onMinimize: root.state.raise_minimize()
        }

        Flickable {
            id: content
            objectName: "settings_content"
            anchors.top: title_bar.bottom
            anchors.bottom: footer.top
            width: parent.width
            contentHeight: sections.implicitHeight + 40
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick

            ColumnLayout {
                id: sections
                x: 24; y: 20
                width: content.width - 48
                spacing: 12

                SectionTitle { text: "SERVIDOR" }
                FieldLabel { text: "URL Base do Servidor (onde está o catalog.json):"; Layout.fillWidth: true }
                TextField {
                    objectName: "settings_server_url"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 36
                    Layout.minimumWidth: 160
                    text: root.state.server_url
                    onEdited: (value) => root.state.server_url = value
                }

                SectionTitle { text: "ARMAZENAMENTO"; Layout.topMargin: 12 }
                RowLayout {
                    Layout.fillWidth: true
                    FieldLabel { text: "Pastas de biblioteca"; Layout.fillWidth: true }
                    DialogButton {
                        objectName: "settings_add_folder"
                        text: "+ Adicionar Pasta"
                        background: hovered ? Theme.pressed : Theme.line
                        onClicked: root.state.raise_add_library_folder()
                    }
                }
                Repeater {
                    objectName: "settings_folders"
                    model: root.state.library_folders
                    delegate: Rectangle {
                        id: folder_row
                        required property int index
                        required property string label
                        required property string path
                        required property string free_space
                        required property string games_text
                        required property int game_count
                        required property real used_fraction
                        required property bool is_default
                        objectName: "settings_folder_row_" + index
                        Layout.fillWidth: true
                        implicitHeight: 92
                        radius: 8
                        color: row_hover.hovered ? Theme.line : Theme.hover
                        border.color: is_default ? Theme.blue : Theme.border
                        Behavior on color { ColorAnimation { duration: 150 } }
                        HoverHandler { id: row_hover }
                        Column {
                            x: 14; y: 12
                            width: parent.width - actions.width - 40
                            spacing: 4
                            Row {
                                spacing: 8
                                PlainText { text: folder_row.label; font.pixelSize: 14; font.weight: 700 }
                                Rectangle {
                                    objectName: "settings_folder_default_badge"
                                    visible: folder_row.is_default
                                    width: badge.implicitWidth + 12; height: 18; radius: 4
                                    color: Theme.blueDark
                                    PlainText { id: badge; anchors.centerIn: parent; text: "PADRÃO"; font.pixelSize: 10; font.weight: 800 }
                                }
                            }
                            PlainText {
                                objectName: "settings_folder_path"
                                width: parent.width
                                text: folder_row.path
                                color: Theme.muted
                                font.pixelSize: 11
                                elide: Text.ElideMiddle
                            }
                            Rectangle {
                                objectName: "settings_folder_bar"
                                width: parent.width; height: 6; radius: 3
                                color: Theme.line
                                Rectangle {
                                    objectName: "settings_folder_bar_fill"
                                    height: parent.height; radius: 3
                                    width: parent.width * Math.max(0, Math.min(1, folder_row.used_fraction))
                                    color: folder_row.used_fraction > 0.9 ? Theme.red : Theme.blue
                                }
                            }
                            PlainText {
                                width: parent.width
                                text: (folder_row.free_space !== "" ? folder_row.free_space + " livres  •  " : "") + folder_row.games_text
                                color: Theme.light
                                font.pixelSize: 11
                                elide: Text.ElideRight
                            }
                        }
                        Row {
                            id: actions
                            anchors.right: parent.right; anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            DialogButton {
                                objectName: "settings_folder_open"
                                text: "Abrir Pasta"; min_width: 100; height: 30
                                background: hovered ? Theme.pressed : Theme.line
                                onClicked: root.state.raise_open_folder(folder_row.path)
                            }
                            DialogButton {
                                objectName: "settings_folder_make_default"
                                visible: !folder_row.is_default
                                text: "Tornar Padrão"; min_width: 110; height: 30
                                background: hovered ? Theme.pressed : Theme.line
                                onClicked: root.state.raise_set_default_library_folder(folder_row.path)
                            }
                            DialogButton {
                                objectName: "settings_folder_remove"
                                visible: !folder_row.is_default && folder_row.game_count === 0
                                text: "✕"; min_width: 30; width: 30; height: 30
                                background: hovered ? Theme.redDark : Theme.line
                                onClicked: root.state.raise_remove_library_folder(folder_row.path)
                            }
                        }
                    }
                }
                FieldLabel { text: "Diretório padrão da biblioteca de jogos:"; Layout.fillWidth: true }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    TextField {
                        objectName: "settings_root_folder"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 36
                        Layout.minimumWidth: 160
                        text: root.state.root_folder
                        onEdited: (value) => root.state.root_folder = value
                    }
                    DialogButton {
                        objectName: "settings_browse_root"
                        text: "Procurar..."; min_width: 110; height: 36
                        background: hovered ? Theme.pressed : Theme.line
                        onClicked: root.state.raise_browse_root_folder()
                    }
                }
                FieldLabel { text: "Argumentos extras de inicialização dos jogos:"; Layout.fillWidth: true }
                TextField {
                    objectName: "settings_launch_args"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 36
                    Layout.minimumWidth: 160
                    text: root.state.launch_args
                    onEdited: (value) => root.state.launch_args = value
                }

                SectionTitle { text: "INICIALIZAÇÃO"; Layout.topMargin: 12 }
                CheckRow {
                    objectName: "settings_start_with_system"
                    Layout.fillWidth: true
                    label: "Iniciar com o sistema"
                    description: "Abre o HalvoLauncher em segundo plano ao entrar no sistema."
                    checked: root.state.start_with_system
                    onToggled: root.state.start_with_system = !root.state.start_with_system
                }
                CheckRow {
                    objectName: "settings_auto_update"
                    Layout.fillWidth: true
                    label: "Atualizar o launcher automaticamente"
                    description: "Instala novas versões só quando nenhum jogo ou download estiver ativo."
                    checked: root.state.auto_update
                    onToggled: root.state.auto_update = !root.state.auto_update
                }
            }
        }

        Rectangle {
            id: footer
            objectName: "settings_footer"
            anchors.bottom: parent.bottom
            width: parent.width; height: 64
            color: Theme.hover
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 24; anchors.rightMargin: 24
                spacing: 12
                DialogButton {
                    objectName: "settings_open_wizard"
                    text: "Assistente de Instalação"
                    background: hovered ? Theme.pressed : Theme.line
                    onClicked: root.state.raise_open_setup_wizard()
                }
                Item { Layout.fillWidth: true }
                DialogButton {
                    objectName: "settings_cancel"
                    text: "Cancelar"; min_width: 110
                    background: hovered ? Theme.pressed : Theme.line
                    onClicked: root.state.raise_close()
                }
                DialogButton {
                    objectName: "settings_save"
                    text: "Salvar"
                    background: hovered ? Theme.blueLight : Theme.blue
                    onClicked: root.state.raise_save_settings(root.state.server_url, root.state.root_folder,
                                                              root.state.launch_args, root.state.start_with_system,
                                                              root.state.auto_update)
                }
            }
        }
    }
}
