pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
// Qualified, so that its TextField does not shadow ours.
import QtQuick.Controls as QQC
import Halvo

// The settings window: the title bar; a scrolling content area with the server section, the
// storage section ("+ Adicionar Pasta", the default root folder with "Procurar...", the library
// folders with their space bars and actions) and the start-up section (the launch arguments and
// two check rows); and the footer with "Assistente de Instalação", "Cancelar" and
// "Salvar Configurações". 740 x 620, frameless.
FramedWindow {
    id: root
    required property SettingsWindowState state
    // Closing destroys the window and what it held; the next opening makes it again.
    readonly property bool released_when_hidden: true

    title: "Configurações - HalvoLauncher"
    width: 740; height: 620
    minimumWidth: 740; maximumWidth: 740
    minimumHeight: 620; maximumHeight: 620

    name: "settings"
    footer_name: "settings_footer"
    footer_height: 56
    // The accent strip along the top edge; the opaque title bar is drawn over it.
    accent_over_content: false
    bar_title: "Configurações do HalvoLauncher"
    bar_subtitle: "Servidor, pastas de armazenamento e preferências de inicialização"
    // The rocket emblem.
    bar_icon: Icons.rocket
    onClose_requested: root.state.raise_close()
    onMinimize_requested: root.state.raise_minimize()

    component SectionTitle: PlainText {
        color: Theme.blueLight
        font.pixelSize: 11; font.weight: 800
        font.letterSpacing: 0.5
    }
    component FieldLabel: PlainText {
        color: Theme.idle
        font.pixelSize: 12
        elide: Text.ElideRight
    }
    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.line
    }
    component CheckRow: Item {
        id: check_row
        property string label
        property bool checked
        signal toggled()
        implicitHeight: 32
        Rectangle {
            objectName: check_row.objectName + "_box"
            y: 6
            width: 20; height: 20; radius: 4
            color: check_row.checked ? Theme.blue : Theme.bar
            border.color: check_row.checked ? Theme.blueLight : Theme.borderStrong
            border.width: 1
            // The check mark.
            SvgIcon {
                objectName: check_row.objectName + "_mark"
                visible: check_row.checked
                x: 4; y: 4
                width: 12; height: 12
                svg: Icons.check
            }
        }
        PlainText {
            objectName: check_row.objectName + "_label"
            x: 30; height: 32
            width: Math.min(implicitWidth, check_row.width - 30)
            verticalAlignment: Text.AlignVCenter
            text: check_row.label
            font.pixelSize: 12
            elide: Text.ElideRight
        }
        MouseArea {
            id: area
            objectName: check_row.objectName + "_area"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: check_row.toggled()
        }
    }

    Flickable {
        id: content
        objectName: "settings_content"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 50
        contentHeight: sections.implicitHeight + 44
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        QQC.ScrollBar.vertical: QQC.ScrollBar {
            objectName: "settings_scroll_bar"
            policy: QQC.ScrollBar.AsNeeded
        }

        ColumnLayout {
            id: sections
            x: 22; y: 22
            width: content.width - 44
            spacing: 16

            SectionTitle { objectName: "settings_server_heading"; text: "CONEXÃO & SERVIDOR" }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                FieldLabel {
                    objectName: "settings_server_label"
                    text: "URL Base do Servidor (onde está o catalog.json):"
                    Layout.fillWidth: true
                }
                TextField {
                    objectName: "settings_server_url"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 36
                    Layout.minimumWidth: 160
                    text: root.state.server_url
                    onEdited: (value) => root.state.server_url = value
                }
            }
            Divider {}

            RowLayout {
                Layout.fillWidth: true
                Layout.minimumHeight: 30
                spacing: 0
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 2
                    SectionTitle {
                        objectName: "settings_storage_heading"
                        Layout.fillWidth: true
                        text: "ARMAZENAMENTO & PASTAS DE INSTALAÇÃO"
                    }
                    PlainText {
                        objectName: "settings_storage_subtitle"
                        Layout.fillWidth: true
                        text: "Gerencie discos e diretórios para instalação dos jogos"
                        color: Theme.muted
                        font.pixelSize: 11
                    }
                }
                DialogButton {
                    objectName: "settings_add_folder"
                    fade: 120
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 145; Layout.preferredHeight: 30
                    text: "+ Adicionar Pasta"; label_size: 11; label_weight: 600
                    background: hovered ? Theme.blueSelection : Theme.blue
                    onClicked: root.state.raise_add_library_folder()
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                FieldLabel {
                    objectName: "settings_root_label"
                    text: "Diretório Raiz Padrão:"
                    Layout.fillWidth: true
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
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
                        fade: 120
                        Layout.preferredWidth: 110; Layout.preferredHeight: 36
                        Layout.minimumWidth: 110; Layout.maximumWidth: 110
                        text: "Procurar..."; min_width: 110
                        label_size: 12; label_weight: 600; label_color: Theme.light
                        border.width: 1; border.color: Theme.borderStrong
                        background: hovered ? Theme.pressed : Theme.line
                        onClicked: root.state.raise_browse_root_folder()
                    }
                }
            }
            ColumnLayout {
                objectName: "settings_folder_list"
                Layout.fillWidth: true
                spacing: 8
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
                    Layout.minimumHeight: 64; Layout.maximumHeight: 64
                    implicitHeight: 64
                    radius: 8
                    color: Theme.hover
                    border.color: is_default ? Theme.blue : Theme.border
                    // 240 wide unless the label and its badge need more.
                    Column {
                        objectName: "settings_folder_left"
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(240, label_line.implicitWidth)
                        spacing: 4
                        Row {
                            id: label_line
                            spacing: 8
                            PlainText {
                                objectName: "settings_folder_label"
                                text: folder_row.label
                                font.pixelSize: 13; font.weight: 700
                            }
                            Rectangle {
                                objectName: "settings_folder_default_badge"
                                visible: folder_row.is_default
                                anchors.verticalCenter: parent.verticalCenter
                                width: 58; height: 18; radius: 4
                                color: Theme.blueDark
                                PlainText {
                                    objectName: "settings_folder_default_text"
                                    anchors.centerIn: parent
                                    text: "PADRÃO"
                                    color: Theme.blueLight
                                    font.pixelSize: 10; font.weight: 700
                                }
                            }
                        }
                        PlainText {
                            objectName: "settings_folder_path"
                            width: Math.min(parent.width, 340)
                            text: folder_row.path
                            color: Theme.idle
                            font.pixelSize: 11
                            elide: Text.ElideRight
                        }
                        Rectangle {
                            objectName: "settings_folder_bar"
                            width: 240; height: 4; radius: 2
                            color: Theme.bar
                            clip: true
                            Rectangle {
                                objectName: "settings_folder_bar_fill"
                                height: parent.height; radius: 2
                                width: parent.width * Math.max(0, Math.min(1, folder_row.used_fraction))
                                color: folder_row.used_fraction > 0.9 ? Theme.red : Theme.blue
                            }
                        }
                    }
                    Row {
                        id: right_part
                        anchors.right: parent.right; anchors.rightMargin: 14
                        height: parent.height
                        spacing: 10
                        Column {
                            objectName: "settings_folder_space"
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            PlainText {
                                objectName: "settings_folder_free"
                                anchors.right: parent.right
                                text: folder_row.free_space !== "" ? folder_row.free_space + " livres" : ""
                                color: Theme.green
                                font.pixelSize: 11; font.weight: 600
                            }
                            PlainText {
                                objectName: "settings_folder_games"
                                anchors.right: parent.right
                                text: folder_row.games_text !== "" ? folder_row.games_text : "Nenhum jogo instalado"
                                color: Theme.muted
                                font.pixelSize: 10
                            }
                        }
                        // Centred like the texts: at the card's top edge they would cover its border.
                        Row {
                            objectName: "settings_folder_buttons"
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            DialogButton {
                                objectName: "settings_folder_make_default"
                                fade: 120
                                visible: !folder_row.is_default
                                text: "Tornar Padrão"; min_width: 90; width: 90; height: 28; radius: 4
                                label_size: 11; label_weight: 600; label_color: Theme.light
                                border.width: 1; border.color: Theme.borderStrong
                                background: hovered ? Theme.pressed : Theme.line
                                onClicked: root.state.raise_set_default_library_folder(folder_row.path)
                            }
                            DialogButton {
                                objectName: "settings_folder_open"
                                fade: 120
                                text: "Abrir Pasta"; min_width: 76; width: 76; height: 28; radius: 4
                                label_size: 11; label_weight: 400; label_color: Theme.idle
                                background: hovered ? Theme.line : Theme.hover
                                onClicked: root.state.raise_open_folder(folder_row.path)
                            }
                            CloseButton {
                                objectName: "settings_folder_remove"
                                visible: !folder_row.is_default && folder_row.game_count === 0
                                width: 28; height: 28; radius: 4
                                label_size: 11; label_weight: 700
                                label_color: Theme.red; label_hover_color: Theme.red
                                idleColor: Theme.hover
                                onClicked: root.state.raise_remove_library_folder(folder_row.path)
                            }
                        }
                    }
                }
            }
            }
            Divider {}

            SectionTitle { objectName: "settings_startup_heading"; text: "INICIALIZAÇÃO & SISTEMA" }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                FieldLabel {
                    objectName: "settings_launch_args_label"
                    text: "Opções de Inicialização (Argumentos extras, ex: -dx11 -windowed):"
                    Layout.fillWidth: true
                }
                TextField {
                    objectName: "settings_launch_args"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 36
                    Layout.minimumWidth: 160
                    text: root.state.launch_args
                    onEdited: (value) => root.state.launch_args = value
                }
            }
            CheckRow {
                objectName: "settings_start_with_system"
                Layout.fillWidth: true
                Layout.minimumHeight: 32; Layout.maximumHeight: 32
                label: "Iniciar o HalvoLauncher automaticamente ao ligar o computador (Inicialização do Sistema)"
                checked: root.state.start_with_system
                onToggled: root.state.start_with_system = !root.state.start_with_system
            }
            CheckRow {
                objectName: "settings_auto_update"
                Layout.fillWidth: true
                Layout.minimumHeight: 32; Layout.maximumHeight: 32
                label: "Atualizar o HalvoLauncher automaticamente (só quando nenhum jogo ou download estiver ativo)"
                checked: root.state.auto_update
                onToggled: root.state.auto_update = !root.state.auto_update
            }
        }
    }

    // The wizard button is centred in the bar; "Cancelar" and "Salvar Configurações" stand
    // at its top edge. Each button is as wide as its label, at least 150.
    footer: [
        DialogButton {
            objectName: "settings_open_wizard"
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            label_padding: 0
            text: "Assistente de Instalação"
            background: hovered ? Theme.borderStrong : Theme.pressed
            onClicked: root.state.raise_open_setup_wizard()
        },
        Row {
            objectName: "settings_footer_group"
            anchors.right: parent.right; anchors.rightMargin: 20
            y: 0
            spacing: 10
            DialogButton {
                objectName: "settings_cancel"
                label_padding: 0
                text: "Cancelar"
                background: hovered ? Theme.borderStrong : Theme.pressed
                onClicked: root.state.raise_close()
            }
            DialogButton {
                objectName: "settings_save"
                label_padding: 0
                text: "Salvar Configurações"
                background: hovered ? Theme.blue : Theme.blueSelection
                onClicked: root.state.raise_save_settings(root.state.server_url, root.state.root_folder,
                                                          root.state.launch_args, root.state.start_with_system,
                                                          root.state.auto_update)
            }
        }
    ]
}
