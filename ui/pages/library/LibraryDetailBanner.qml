import QtQuick
import QtQuick.Layouts
import Halvo

// The first row of the game detail: the main column (the name while there is no art, the
// description, the platform chips and the play time, then the platform notice or the local-files
// actions) and the status card (the cover or its placeholder, the install chip and the studio).
RowLayout {
    id: banner

    // The main window's state.
    required property MainWindowState state
    // Whether the art banner above shows the game's name instead of the title here.
    required property bool has_art
    // The widths of the two columns.
    required property real main_width
    required property real side_width

    // The library area, read untyped for its pictures alone: qmllint knows no type for QImage.
    readonly property var pictures: state.library
    readonly property bool has_cover: state.library.selected_game_cover_width > 0
    readonly property bool available: state.library.selected_game_available
    readonly property bool installed: state.library.selected_game_installed
    readonly property string playtime: state.library.selected_game_last_played
    readonly property string description: state.library.selected_game_description
    readonly property string studio: state.library.selected_game_studio
    readonly property string studio_line: (studio !== "" ? "Estúdio: " + studio + " • " : "")
                                          + "Versão: " + state.library.selected_game_version

    spacing: 24

    ColumnLayout {
        objectName: "library_main_column"
        Layout.preferredWidth: banner.main_width
        Layout.maximumWidth: banner.main_width
        Layout.alignment: Qt.AlignTop
        spacing: 14

        HostLoader {
            host: banner
            active: !banner.has_art
            visible: active
            Layout.fillWidth: true
            Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
            sourceComponent: LibraryGameTitle {
                readonly property LibraryDetailBanner detail_banner: (parent as HostLoader).host as LibraryDetailBanner
                width: detail_banner.main_width
                text: detail_banner.state.selected_game_name
            }
        }
        PlainText {
            objectName: "library_description"
            Layout.fillWidth: true
            text: banner.description
            color: Theme.idle
            font.pixelSize: 14
            font.weight: 400
            wrapMode: Text.WordWrap
        }
        // The label and the chips left to right, 10 px apart (14 before
        // the play-time chip); one that does not fit starts a new line 8 px
        // lower, so that nothing runs under the status card.
        Item {
            id: compatibility
            objectName: "library_compatibility_row"
            readonly property var cells: [compatibility_label, chip_windows, chip_linux, chip_macos, playtime_chip]
            // The place of each cell, then the height.
            readonly property var places: {
                const out = []
                let x = 0, y = 0
                for (let i = 0; i < cells.length; ++i) {
                    const gap = i === 0 ? 0 : (i === cells.length - 1 ? 14 : 10)
                    const w = cells[i].width
                    if (x > 0 && x + gap + w > width) {
                        x = 0
                        y += 24 + 8
                    } else {
                        x += gap
                    }
                    out.push(Qt.point(x, y))
                    x += w
                }
                out.push(y + 24)
                return out
            }
            Layout.fillWidth: true
            Layout.preferredHeight: places[cells.length]

            PlainText {
                id: compatibility_label
                objectName: "library_compatibility_label"
                x: compatibility.places[0].x
                y: compatibility.places[0].y + (24 - height) / 2
                text: "Compatibilidade:"
                color: Theme.muted
                font.pixelSize: 12
                font.weight: 600
            }
            LibraryPlatformChip {
                id: chip_windows
                objectName: "library_chip_windows"
                x: compatibility.places[1].x
                y: compatibility.places[1].y
                text: "WINDOWS"
                has_icon: true
                icon: Icons.windows_mark
                active: banner.state.library.selected_game_on_windows
            }
            LibraryPlatformChip {
                id: chip_linux
                objectName: "library_chip_linux"
                x: compatibility.places[2].x
                y: compatibility.places[2].y
                text: "LINUX"
                has_icon: true
                icon: LibraryIcons.penguin
                active: banner.state.library.selected_game_on_linux
            }
            LibraryPlatformChip {
                id: chip_macos
                objectName: "library_chip_macos"
                x: compatibility.places[3].x
                y: compatibility.places[3].y
                text: "MACOS"
                has_icon: true
                icon: LibraryIcons.apple_mark
                active: banner.state.library.selected_game_on_macos
            }
            Rectangle {
                id: playtime_chip
                objectName: "library_playtime_chip"
                x: compatibility.places[4].x
                y: compatibility.places[4].y
                width: 10 + 12 + 6 + playtime_text.implicitWidth + 10
                height: 24
                color: Theme.hover
                radius: 4
                border.width: 1
                border.color: Theme.borderStrong

                SvgIcon {
                    objectName: "library_playtime_icon"
                    x: 10
                    y: 6
                    width: 12
                    height: 12
                    svg: LibraryIcons.clock
                    color: Theme.idle
                }
                PlainText {
                    id: playtime_text
                    objectName: "library_playtime_chip_text"
                    x: 28
                    height: 24
                    text: banner.playtime
                    color: Theme.idle
                    font.pixelSize: 11
                    font.weight: 600
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
        HostLoader {
            host: banner
            active: !banner.available
            visible: active
            Layout.fillWidth: true
            Layout.preferredHeight: 38
            sourceComponent: LibraryPlatformNotice {
                readonly property LibraryDetailBanner detail_banner: (parent as HostLoader).host as LibraryDetailBanner
                objectName: "library_platform_notice"
                platform_name: detail_banner.state.platform_name
            }
        }
        HostLoader {
            host: banner
            active: banner.available
            visible: active
            Layout.fillWidth: true
            // 34 per line of buttons: the row wraps in a narrow column.
            Layout.preferredHeight: implicitHeight
            sourceComponent: LibraryActionRow {
                readonly property LibraryDetailBanner detail_banner: (parent as HostLoader).host as LibraryDetailBanner
                objectName: "library_action_row"
                state: detail_banner.state
                onOpen_game_folder: state.library.raise_open_game_folder()
                onRecheck_selected_game: state.library.raise_recheck_selected_game()
                onOpen_move_install_dialog: (id) => state.library.raise_open_move_install_dialog(id)
                onUninstall_game: state.library.raise_uninstall_game()
            }
        }
    }

    Item {
        objectName: "library_status_card"
        Layout.preferredWidth: banner.side_width
        Layout.minimumWidth: 260
        Layout.preferredHeight: banner.has_cover ? 250 : 210
        Layout.alignment: Qt.AlignTop
        clip: true

        Canvas {
            id: card_background
            objectName: "library_status_card_background"
            anchors.fill: parent
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const r = 12
                const w = width, h = height
                ctx.beginPath()
                ctx.roundedRect(0.5, 0.5, w - 1, h - 1, r, r)
                const g = ctx.createLinearGradient(0, 0, w, h)
                g.addColorStop(0, Theme.hover)
                g.addColorStop(1, Theme.bar)
                ctx.fillStyle = g
                ctx.fill()
                ctx.lineWidth = 1
                ctx.strokeStyle = Theme.border
                ctx.stroke()
            }
        }
        ColumnLayout {
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            HostLoader {
                host: banner
                active: banner.has_cover
                visible: active
                Layout.fillWidth: true
                Layout.preferredHeight: 126
                sourceComponent: LibraryCoverImage {
                    readonly property LibraryDetailBanner detail_banner: (parent as HostLoader).host as LibraryDetailBanner
                    objectName: "library_cover_image"
                    image: detail_banner.pictures.selected_game_cover
                }
            }
            Loader {
                active: !banner.has_cover
                visible: active
                Layout.preferredWidth: 58
                Layout.preferredHeight: 58
                sourceComponent: LibraryCoverPlaceholder {}
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 24

                Rectangle {
                    id: status_chip
                    objectName: "library_status_chip"
                    readonly property color ink: banner.installed ? Theme.green : Theme.blueLight
                    width: 10 + 10 + 6 + status_chip_text.implicitWidth + 10
                    x: Math.max(0, (parent.width - width) / 2)
                    height: 24
                    radius: 12
                    border.width: 1
                    border.color: banner.installed ? Theme.green : Theme.blue
                    color: banner.installed ? Theme.greenA26 : Theme.blueA26

                    SvgIcon {
                        objectName: "library_status_chip_icon"
                        x: 10
                        y: 7
                        width: 10
                        height: 10
                        svg: banner.installed ? Icons.check : LibraryIcons.download_tray
                        color: status_chip.ink
                    }
                    PlainText {
                        id: status_chip_text
                        objectName: "library_status_chip_text"
                        x: 26
                        height: 24
                        text: banner.installed ? "INSTALADO & PRONTO" : "PRONTO PARA INSTALAR"
                        color: status_chip.ink
                        font.pixelSize: 10
                        font.weight: 800
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
            PlainText {
                objectName: "library_studio_line"
                Layout.fillWidth: true
                text: banner.studio_line
                color: Theme.muted
                font.pixelSize: 11
                font.weight: 400
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
