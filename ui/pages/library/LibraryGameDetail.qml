import QtQuick
import QtQuick.Layouts
import Halvo

// The hub page of the game selected in the library: a 52 px header (name, version badge,
// "Verificar Updates"), the scrolling content (art banner, then two rows of cards) and a 96 px
// footer (progress, status, "CANCELAR" and the main action). It reads the main window's state
// and raises the main window's callbacks itself; the library page only passes its state and
// keeps the expanded flag of the achievements list.
Item {
    id: detail
    objectName: "library_game_detail"

    // The main window's state.
    required property MainWindowState state
    // True while every achievement card is shown; the show-all link flips it. The library page
    // owns the value so that it survives this page being rebuilt.
    property bool achievements_expanded: false

    // The library area, read untyped for its pictures alone: qmllint knows no type for QImage.
    readonly property var pictures: state.library
    readonly property bool has_art: state.library.selected_game_banner_width > 0
    // The widths of the two columns of both content rows: 62 : 38, the side at least 260.
    readonly property real row_width: Math.max(0, flick.contentWidth - 64)
    readonly property real side_width: Math.max(260, (row_width - 24) * 0.38)
    readonly property real main_width: Math.max(0, row_width - 24 - side_width)

    // The main action button's click; it forwards to the play request.
    signal play_game()
    onPlay_game: state.library.raise_play_game()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        LibraryDetailHeader {
            objectName: "library_detail_header"
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            state: detail.state
        }

        Rectangle {
            objectName: "library_detail_content"
            Layout.fillWidth: true
            Layout.fillHeight: true
            gradient: Gradient {
                GradientStop { position: 0.0; color: Theme.bar }
                GradientStop { position: 1.0; color: Theme.backdrop }
            }

            Flickable {
                id: flick
                objectName: "library_detail_scroll"
                anchors.fill: parent
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: Math.max(width, column.Layout.minimumWidth)
                contentHeight: Math.max(height, column.implicitHeight + 56)

                ColumnLayout {
                    id: column
                    objectName: "library_detail_column"
                    y: 24
                    width: flick.contentWidth
                    spacing: 24
                    Layout.minimumWidth: 64 + 260 + 24

                    HostLoader {
                        host: detail
                        active: detail.has_art
                        visible: active
                        Layout.fillWidth: true
                        Layout.leftMargin: 32
                        Layout.rightMargin: 32
                        Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
                        sourceComponent: LibraryGameArt {
                            readonly property LibraryGameDetail game_detail: (parent as HostLoader).host as LibraryGameDetail
                            objectName: "library_game_art"
                            art_image: game_detail.pictures.selected_game_banner
                            logo_image: game_detail.pictures.selected_game_logo
                            name: game_detail.state.selected_game_name
                        }
                    }

                    LibraryDetailBanner {
                        objectName: "library_detail_row1"
                        Layout.fillWidth: true
                        Layout.leftMargin: 32
                        Layout.rightMargin: 32
                        state: detail.state
                        has_art: detail.has_art
                        main_width: detail.main_width
                        side_width: detail.side_width
                    }
                    LibraryDetailCards {
                        objectName: "library_detail_row2"
                        Layout.fillWidth: true
                        Layout.leftMargin: 32
                        Layout.rightMargin: 32
                        state: detail.state
                        main_width: detail.main_width
                        side_width: detail.side_width
                        achievements_expanded: detail.achievements_expanded
                        onToggle_achievements: detail.achievements_expanded = !detail.achievements_expanded
                    }
                }
            }
            LibraryScrollBar {
                objectName: "library_detail_vbar"
                anchors.right: parent.right
                flickable: flick
                vertical: true
            }
            LibraryScrollBar {
                objectName: "library_detail_hbar"
                anchors.bottom: parent.bottom
                flickable: flick
                vertical: false
            }
        }

        LibraryDetailFooter {
            objectName: "library_detail_footer"
            Layout.fillWidth: true
            Layout.preferredHeight: 96
            state: detail.state
            onPlay_game: detail.play_game()
        }
    }
}
