import QtQuick
import QtQuick.Layouts
import Halvo

// The second row of the game detail: the installation card, the achievements and the about
// section on the left; the game hub (the store page, the community) and the statistics on the
// right.
RowLayout {
    id: cards

    // The main window's state.
    required property MainWindowState state
    // The widths of the two columns.
    required property real main_width
    required property real side_width
    // True while every achievement card is shown; the show-all link asks to flip it.
    property bool achievements_expanded: false
    signal toggle_achievements()

    readonly property bool installed: state.library.selected_game_installed
    readonly property string version: state.library.selected_game_version
    readonly property string playtime: state.library.selected_game_last_played
    readonly property string library_label: state.library.selected_game_library_label
    readonly property string description: state.library.selected_game_description

    function navigate(page) { state.raise_navigate(page) }
    function open_store_page() {
        const id = state.library.selected_game_id
        state.raise_navigate(Page.Store)
        state.store.raise_open_store_game_from_library(id)
    }

    spacing: 24

    ColumnLayout {
        objectName: "library_left_column"
        Layout.preferredWidth: cards.main_width
        Layout.maximumWidth: cards.main_width
        Layout.alignment: Qt.AlignTop
        spacing: 16

        Rectangle {
            objectName: "library_install_card"
            Layout.fillWidth: true
            Layout.preferredHeight: install_column.implicitHeight + 32
            color: Theme.bar
            radius: 8
            border.width: 1
            border.color: Theme.border

            ColumnLayout {
                id: install_column
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12

                RowLayout {
                    spacing: 8
                    SvgIcon {
                        objectName: "library_install_icon"
                        Layout.preferredWidth: 14
                        Layout.preferredHeight: 14
                        svg: LibraryIcons.shield
                        color: Theme.blueLight
                    }
                    PlainText {
                        objectName: "library_install_title"
                        text: "INSTALAÇÃO"
                        color: Theme.idle
                        font.pixelSize: 11
                        font.weight: 800
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 56
                    spacing: 12

                    LibraryInfoBox {
                        objectName: "library_info_state"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: "Situação"
                        value: cards.installed ? "Instalado" : "Não instalado"
                        value_color: cards.installed ? Theme.green : Theme.redLight
                    }
                    LibraryInfoBox {
                        objectName: "library_info_version"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: "Versão"
                        value: cards.version !== "" ? cards.version : "—"
                        value_color: Theme.blueLight
                    }
                    LibraryInfoBox {
                        objectName: "library_info_folder"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: "Pasta da biblioteca"
                        value: cards.library_label !== "" ? cards.library_label : "—"
                        value_color: Theme.light
                    }
                }
            }
        }
        HostLoader {
            host: cards
            active: cards.state.library.achievements_total > 0
            visible: active
            Layout.fillWidth: true
            Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
            sourceComponent: LibraryAchievements {
                readonly property LibraryDetailCards detail_cards: (parent as HostLoader).host as LibraryDetailCards
                objectName: "library_achievements"
                state: detail_cards.state
                expanded: detail_cards.achievements_expanded
                onToggle_expanded: detail_cards.toggle_achievements()
            }
        }
        HostLoader {
            host: cards
            active: cards.description !== ""
            visible: active
            Layout.fillWidth: true
            Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
            sourceComponent: LibraryAboutSection {
                readonly property LibraryDetailCards detail_cards: (parent as HostLoader).host as LibraryDetailCards
                objectName: "library_about"
                description: detail_cards.description
            }
        }
    }

    ColumnLayout {
        objectName: "library_right_column"
        Layout.preferredWidth: cards.side_width
        Layout.minimumWidth: 260
        Layout.alignment: Qt.AlignTop
        spacing: 16

        Rectangle {
            objectName: "library_hub_card"
            Layout.fillWidth: true
            Layout.preferredHeight: hub_column.implicitHeight + 32
            color: Theme.bar
            radius: 8
            border.width: 1
            border.color: Theme.border

            ColumnLayout {
                id: hub_column
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 10

                PlainText {
                    objectName: "library_hub_title"
                    text: "CENTRAL DO JOGO"
                    color: Theme.idle
                    font.pixelSize: 11
                    font.weight: 800
                }
                LibraryHubLink {
                    objectName: "library_hub_store"
                    label: "Página na Loja Halvo"
                    icon: Icons.cart
                    icon_color: Theme.blueLight
                    onClicked: cards.open_store_page()
                }
                LibraryHubLink {
                    objectName: "library_hub_community"
                    label: "Hub da Comunidade"
                    icon: Icons.globe
                    icon_color: Theme.purple
                    onClicked: cards.navigate(Page.Community)
                }
            }
        }
        Rectangle {
            objectName: "library_stats_card"
            Layout.fillWidth: true
            Layout.preferredHeight: stats_column.implicitHeight + 32
            color: Theme.bar
            radius: 8
            border.width: 1
            border.color: Theme.border

            ColumnLayout {
                id: stats_column
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12

                RowLayout {
                    spacing: 8
                    SvgIcon {
                        objectName: "library_stats_icon"
                        Layout.preferredWidth: 14
                        Layout.preferredHeight: 14
                        svg: Icons.trophy
                        color: Theme.amber
                    }
                    PlainText {
                        objectName: "library_stats_title"
                        text: "SUAS ESTATÍSTICAS"
                        color: Theme.idle
                        font.pixelSize: 11
                        font.weight: 800
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    PlainText {
                        objectName: "library_stats_label"
                        text: "Tempo Registrado:"
                        color: Theme.idle
                        font.pixelSize: 12
                        font.weight: 400
                    }
                    Item { Layout.fillWidth: true }
                    PlainText {
                        objectName: "library_stats_playtime"
                        text: cards.playtime
                        color: Theme.white
                        font.pixelSize: 12
                        font.weight: 700
                    }
                }
            }
        }
    }
}
