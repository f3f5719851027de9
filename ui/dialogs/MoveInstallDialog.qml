import QtQuick
import QtQuick.Layouts
import Halvo

// The main window's move-installation dialog: the game and its current folder, the other
// library folders as destinations (one click moves), "Cancelar"; while a move runs only the busy
// banner stays and the dialog cannot be closed.
Item {
    id: dialog
    // The main window's state object and its page-area height.
    required property MainWindowState state
    property real area_height: height

    readonly property bool busy: state.library.move_busy
    readonly property string game_id: state.library.move_game_id
    readonly property string game_name: state.library.move_game_name
    readonly property string current_path: state.library.move_current_path
    readonly property string message: state.library.move_message
    readonly property var folders: state.library.library_folders

    signal request_close()
    signal request_move(string game_id, string destination)

    readonly property string folder_svg: Icons.folder
    readonly property string tile_svg: Icons.game_tile

    ModalFrame {
        id: frame
        objectName: "move_dialog_frame"
        width: dialog.width
        area_height: dialog.area_height
        color: Theme.alpha(Theme.backdrop, 0.93)
        card_width: 520
        card_radius: 12
        content_height: content.implicitHeight + 48
        // A long destination list scrolls inside the card: the card keeps at least the fixed
        // rows and one destination.
        content_minimum_height: content.implicitHeight + 48 - Math.max(0, listSlot.height - 64)
        onBackdrop_clicked: if (!dialog.busy) dialog.request_close()

        ColumnLayout {
            id: content
            objectName: "move_dialog_content"
            x: 24
            y: 24
            width: 472
            spacing: 16

            RowLayout {
                id: header
                objectName: "move_dialog_header"
                Layout.preferredWidth: 472
                spacing: 0

                RowLayout {
                    objectName: "move_dialog_title_group"
                    spacing: 10
                    Layout.fillWidth: true
                    Layout.minimumHeight: Math.max(28, titles.implicitHeight)

                    SvgIcon {
                        objectName: "move_dialog_icon_box"
                        Layout.preferredWidth: 28
                        Layout.preferredHeight: 28
                        Layout.alignment: Qt.AlignVCenter
                        svg: dialog.tile_svg
                        SvgIcon {
                            objectName: "move_dialog_icon"
                            x: 7; y: 7; width: 14; height: 14
                            svg: dialog.folder_svg
                            color: Theme.white
                        }
                    }

                    ColumnLayout {
                        id: titles
                        spacing: 2
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        PlainText {
                            objectName: "move_dialog_title"
                            Layout.fillWidth: true
                            text: "Mover Instalação de Jogo"
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            color: Theme.white
                        }
                        PlainText {
                            objectName: "move_dialog_game"
                            Layout.fillWidth: true
                            text: dialog.game_name !== "" ? dialog.game_name : "Gerenciador de Armazenamento"
                            font.pixelSize: 12
                            color: Theme.green
                            elide: Text.ElideRight
                        }
                    }
                }

                HostLoader {
                    objectName: "move_dialog_close_slot"
                    host: dialog
                    active: !dialog.busy
                    visible: active
                    Layout.preferredWidth: 28
                    Layout.preferredHeight: 28
                    Layout.alignment: Qt.AlignVCenter
                    sourceComponent: CloseButton {
                        readonly property MoveInstallDialog move_install_dialog: (parent as HostLoader).host as MoveInstallDialog
                        objectName: "move_dialog_close"
                        fade: 0
                        idleColor: Theme.hover
                        hoverColor: Theme.pressed
                        label_size: 13
                        label_weight: Font.Normal
                        label_color: Theme.idle
                        label_hover_color: Theme.idle
                        onClicked: move_install_dialog.request_close()
                    }
                }
            }

            Rectangle {
                objectName: "move_dialog_location"
                Layout.preferredWidth: 472
                Layout.preferredHeight: location.implicitHeight + 24
                radius: 8
                color: Theme.bar
                border.width: 1
                border.color: Theme.border
                ColumnLayout {
                    id: location
                    x: 12
                    y: 12
                    width: 448
                    spacing: 4
                    PlainText {
                        objectName: "move_dialog_location_label"
                        Layout.preferredWidth: 448
                        text: "Localização Atual dos Arquivos:"
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Theme.muted
                    }
                    PlainText {
                        objectName: "move_dialog_current_path"
                        Layout.preferredWidth: 448
                        text: dialog.current_path !== "" ? dialog.current_path : "Diretório padrão da biblioteca"
                        font.pixelSize: 12
                        color: Theme.light
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }

            PlainText {
                objectName: "move_dialog_prompt"
                Layout.preferredWidth: 472
                text: "Selecione a pasta de biblioteca de destino:"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.white
            }

            HostLoader {
                objectName: "move_busy_slot"
                host: dialog
                active: dialog.busy
                visible: active
                Layout.preferredWidth: 472
                Layout.minimumHeight: 60
                Layout.maximumHeight: 60
                sourceComponent: MoveBusyBanner {
                    readonly property MoveInstallDialog move_install_dialog: (parent as HostLoader).host as MoveInstallDialog
                    objectName: "move_busy_banner"
                    message: move_install_dialog.message
                }
            }

            HostLoader {
                id: listSlot
                objectName: "move_destination_slot"
                host: dialog
                active: !dialog.busy
                visible: active
                Layout.preferredWidth: 472
                Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
                sourceComponent: MoveDestinationList {
                    readonly property MoveInstallDialog move_install_dialog: (parent as HostLoader).host as MoveInstallDialog
                    objectName: "move_destination_list"
                    model: move_install_dialog.folders
                    game_id: move_install_dialog.game_id
                    current_path: move_install_dialog.current_path
                    onMove_requested: (path) => move_install_dialog.request_move(move_install_dialog.game_id, path)
                }
            }

            RowLayout {
                objectName: "move_dialog_footer"
                Layout.preferredWidth: 472
                spacing: 12
                Item { Layout.fillWidth: true }
                HostLoader {
                    objectName: "move_dialog_cancel_slot"
                    host: dialog
                    active: !dialog.busy
                    visible: active
                    Layout.preferredWidth: 100
                    Layout.preferredHeight: 32
                    sourceComponent: MoveDialogCancelButton {
                        readonly property MoveInstallDialog move_install_dialog: (parent as HostLoader).host as MoveInstallDialog
                        objectName: "move_dialog_cancel"
                        onClicked: move_install_dialog.request_close()
                    }
                }
            }
        }
    }
}
