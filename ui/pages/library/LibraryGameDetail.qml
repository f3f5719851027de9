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

    // The main window's state (MainWindowState).
    property var state: null
    // True while every achievement card is shown; the show-all link flips it. The library page
    // owns the value so that it survives this page being rebuilt.
    property bool achievements_expanded: false

    readonly property var st: state
    readonly property string game_id: st ? st.library.selected_game_id : ""
    readonly property bool has_art: st ? st.library.selected_game_banner_width > 0 : false
    readonly property bool has_cover: st ? st.library.selected_game_cover_width > 0 : false
    readonly property bool available: st ? st.library.selected_game_available : true
    readonly property bool installed: st ? st.library.selected_game_installed : false
    readonly property string version: st ? st.library.selected_game_version : ""
    readonly property string studio: st ? st.library.selected_game_studio : ""
    readonly property string playtime: st ? st.library.selected_game_last_played : ""
    readonly property string library_label: st ? st.library.selected_game_library_label : ""
    readonly property string description: st ? st.library.selected_game_description : ""
    // A download (running or paused) of the selected game; verification runs only for it.
    readonly property bool own_download: st ? (st.library.download_active || st.library.download_paused)
                                              && st.library.download_game_id === st.library.selected_game_id
                                            : false
    readonly property bool progress_visible: own_download || (st ? st.library.verify_active : false)
    readonly property bool action_enabled: st ? st.library.game_action_enabled : false
    readonly property int action_kind: st ? st.library.game_action_kind : ActionKind.Primary
    readonly property string status_message: st ? st.library.game_status_message : ""
    readonly property string studio_line: (studio !== "" ? "Estúdio: " + studio + " • " : "")
                                          + "Versão: " + version
    // The widths of the two columns of both content rows: 62 : 38, the side at least 260.
    readonly property real row_width: Math.max(0, flick.contentWidth - 64)
    readonly property real side_width: Math.max(260, (row_width - 24) * 0.38)
    readonly property real main_width: Math.max(0, row_width - 24 - side_width)

    // The main action button's click; it forwards to the play request.
    signal play_game()
    onPlay_game: if (st) st.library.raise_play_game()

    function refresh_library() { if (st) st.library.raise_refresh_library() }
    function navigate(page) { if (st) st.raise_navigate(page) }
    function open_store_page() {
        if (!st) return
        const id = st.library.selected_game_id
        st.raise_navigate(Page.Store)
        st.store.raise_open_store_game_from_library(id)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: header
            objectName: "library_detail_header"
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            color: Theme.bar

            Row {
                x: 24
                height: 52
                spacing: 12

                PlainText {
                    objectName: "library_detail_title"
                    height: 52
                    text: detail.st ? detail.st.selected_game_name : ""
                    color: Theme.white
                    font.pixelSize: 18
                    font.weight: 800
                    verticalAlignment: Text.AlignVCenter
                }
                Rectangle {
                    objectName: "library_detail_version_badge"
                    y: 14
                    width: 60
                    height: 24
                    radius: 4
                    color: Theme.line

                    PlainText {
                        objectName: "library_detail_version"
                        anchors.centerIn: parent
                        text: detail.version
                        color: Theme.idle
                        font.pixelSize: 11
                        font.weight: 600
                    }
                }
            }
            Rectangle {
                id: refresh_button
                objectName: "library_refresh_button"
                x: Math.max(0, header.width - 24 - 140)
                y: 9
                width: 140
                height: 34
                radius: 4
                color: refresh_area.containsMouse ? Theme.pressed : Theme.line
                Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

                PointerArea {
                    id: refresh_area
                    objectName: "library_refresh_area"
                    onClicked: detail.refresh_library()
                }
                PlainText {
                    objectName: "library_refresh_label"
                    anchors.centerIn: parent
                    text: "Verificar Updates"
                    color: Theme.light
                    font.pixelSize: 12
                    font.weight: 400
                }
            }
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
                            art_image: game_detail.st.library.selected_game_banner
                            logo_image: game_detail.st.library.selected_game_logo
                            name: game_detail.st.selected_game_name
                        }
                    }

                    // Row 1: the main column and the status card.
                    RowLayout {
                        objectName: "library_detail_row1"
                        Layout.fillWidth: true
                        Layout.leftMargin: 32
                        Layout.rightMargin: 32
                        spacing: 24

                        ColumnLayout {
                            objectName: "library_main_column"
                            Layout.preferredWidth: detail.main_width
                            Layout.maximumWidth: detail.main_width
                            Layout.alignment: Qt.AlignTop
                            spacing: 14

                            HostLoader {
                                host: detail
                                active: !detail.has_art
                                visible: active
                                Layout.fillWidth: true
                                Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
                                sourceComponent: LibraryGameTitle {
                                    readonly property LibraryGameDetail game_detail: (parent as HostLoader).host as LibraryGameDetail
                                    width: game_detail.main_width
                                    text: game_detail.st.selected_game_name
                                }
                            }
                            PlainText {
                                objectName: "library_description"
                                Layout.fillWidth: true
                                text: detail.description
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
                                    active: detail.st ? detail.st.library.selected_game_on_windows : false
                                }
                                LibraryPlatformChip {
                                    id: chip_linux
                                    objectName: "library_chip_linux"
                                    x: compatibility.places[2].x
                                    y: compatibility.places[2].y
                                    text: "LINUX"
                                    has_icon: true
                                    icon: LibraryIcons.penguin
                                    active: detail.st ? detail.st.library.selected_game_on_linux : false
                                }
                                LibraryPlatformChip {
                                    id: chip_macos
                                    objectName: "library_chip_macos"
                                    x: compatibility.places[3].x
                                    y: compatibility.places[3].y
                                    text: "MACOS"
                                    has_icon: true
                                    icon: LibraryIcons.apple_mark
                                    active: detail.st ? detail.st.library.selected_game_on_macos : false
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
                                        text: detail.playtime
                                        color: Theme.idle
                                        font.pixelSize: 11
                                        font.weight: 600
                                        verticalAlignment: Text.AlignVCenter
                                    }
                                }
                            }
                            HostLoader {
                                host: detail
                                active: !detail.available
                                visible: active
                                Layout.fillWidth: true
                                Layout.preferredHeight: 38
                                sourceComponent: LibraryPlatformNotice {
                                    readonly property LibraryGameDetail game_detail: (parent as HostLoader).host as LibraryGameDetail
                                    objectName: "library_platform_notice"
                                    platform_name: game_detail.st ? game_detail.st.platform_name : ""
                                }
                            }
                            HostLoader {
                                host: detail
                                active: detail.available
                                visible: active
                                Layout.fillWidth: true
                                // 34 per line of buttons: the row wraps in a narrow column.
                                Layout.preferredHeight: implicitHeight
                                sourceComponent: LibraryActionRow {
                                    readonly property LibraryGameDetail game_detail: (parent as HostLoader).host as LibraryGameDetail
                                    objectName: "library_action_row"
                                    state: game_detail.st
                                    onOpen_game_folder: if (state) state.library.raise_open_game_folder()
                                    onRecheck_selected_game: if (state) state.library.raise_recheck_selected_game()
                                    onOpen_move_install_dialog: (id) => { if (state) state.library.raise_open_move_install_dialog(id) }
                                    onUninstall_game: if (state) state.library.raise_uninstall_game()
                                }
                            }
                        }

                        Item {
                            objectName: "library_status_card"
                            Layout.preferredWidth: detail.side_width
                            Layout.minimumWidth: 260
                            Layout.preferredHeight: detail.has_cover ? 250 : 210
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
                                    host: detail
                                    active: detail.has_cover
                                    visible: active
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: 126
                                    sourceComponent: LibraryCoverImage {
                                        readonly property LibraryGameDetail game_detail: (parent as HostLoader).host as LibraryGameDetail
                                        objectName: "library_cover_image"
                                        image: game_detail.st.library.selected_game_cover
                                    }
                                }
                                Loader {
                                    active: !detail.has_cover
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
                                        readonly property color ink: detail.installed ? Theme.green : Theme.blueLight
                                        width: 10 + 10 + 6 + status_chip_text.implicitWidth + 10
                                        x: Math.max(0, (parent.width - width) / 2)
                                        height: 24
                                        radius: 12
                                        border.width: 1
                                        border.color: detail.installed ? Theme.green : Theme.blue
                                        color: detail.installed ? Theme.greenA26 : Theme.blueA26

                                        SvgIcon {
                                            objectName: "library_status_chip_icon"
                                            x: 10
                                            y: 7
                                            width: 10
                                            height: 10
                                            svg: detail.installed ? Icons.check : LibraryIcons.download_tray
                                            color: status_chip.ink
                                        }
                                        PlainText {
                                            id: status_chip_text
                                            objectName: "library_status_chip_text"
                                            x: 26
                                            height: 24
                                            text: detail.installed ? "INSTALADO & PRONTO" : "PRONTO PARA INSTALAR"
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
                                    text: detail.studio_line
                                    color: Theme.muted
                                    font.pixelSize: 11
                                    font.weight: 400
                                    horizontalAlignment: Text.AlignHCenter
                                }
                            }
                        }
                    }

                    // Row 2: installation, achievements and about on the left; the hub and the
                    // statistics on the right.
                    RowLayout {
                        objectName: "library_detail_row2"
                        Layout.fillWidth: true
                        Layout.leftMargin: 32
                        Layout.rightMargin: 32
                        spacing: 24

                        ColumnLayout {
                            objectName: "library_left_column"
                            Layout.preferredWidth: detail.main_width
                            Layout.maximumWidth: detail.main_width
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
                                            value: detail.installed ? "Instalado" : "Não instalado"
                                            value_color: detail.installed ? Theme.green : Theme.redLight
                                        }
                                        LibraryInfoBox {
                                            objectName: "library_info_version"
                                            Layout.fillWidth: true
                                            Layout.preferredWidth: 1
                                            label: "Versão"
                                            value: detail.version !== "" ? detail.version : "—"
                                            value_color: Theme.blueLight
                                        }
                                        LibraryInfoBox {
                                            objectName: "library_info_folder"
                                            Layout.fillWidth: true
                                            Layout.preferredWidth: 1
                                            label: "Pasta da biblioteca"
                                            value: detail.library_label !== "" ? detail.library_label : "—"
                                            value_color: Theme.light
                                        }
                                    }
                                }
                            }
                            HostLoader {
                                host: detail
                                active: detail.st ? detail.st.library.achievements_total > 0 : false
                                visible: active
                                Layout.fillWidth: true
                                Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
                                sourceComponent: LibraryAchievements {
                                    readonly property LibraryGameDetail game_detail: (parent as HostLoader).host as LibraryGameDetail
                                    objectName: "library_achievements"
                                    state: game_detail.st
                                    expanded: game_detail.achievements_expanded
                                    onToggle_expanded: game_detail.achievements_expanded = !game_detail.achievements_expanded
                                }
                            }
                            HostLoader {
                                host: detail
                                active: detail.description !== ""
                                visible: active
                                Layout.fillWidth: true
                                Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
                                sourceComponent: LibraryAboutSection {
                                    readonly property LibraryGameDetail game_detail: (parent as HostLoader).host as LibraryGameDetail
                                    objectName: "library_about"
                                    description: game_detail.description
                                }
                            }
                        }

                        ColumnLayout {
                            objectName: "library_right_column"
                            Layout.preferredWidth: detail.side_width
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
                                        onClicked: detail.open_store_page()
                                    }
                                    LibraryHubLink {
                                        objectName: "library_hub_community"
                                        label: "Hub da Comunidade"
                                        icon: Icons.globe
                                        icon_color: Theme.purple
                                        onClicked: detail.navigate(Page.Community)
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
                                            text: detail.playtime
                                            color: Theme.white
                                            font.pixelSize: 12
                                            font.weight: 700
                                        }
                                    }
                                }
                            }
                        }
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

        Rectangle {
            id: footer
            objectName: "library_detail_footer"
            Layout.fillWidth: true
            Layout.preferredHeight: 96
            color: Theme.bar

            HostLoader {
                host: detail
                active: detail.progress_visible
                y: 10
                width: footer.width
                height: 8
                sourceComponent: LibraryProgressBar {
                    readonly property LibraryGameDetail game_detail: (parent as HostLoader).host as LibraryGameDetail
                    objectName: "library_progress_bar"
                    // The game's own download, else its verification.
                    progress: !game_detail.st ? 0
                              : game_detail.own_download ? game_detail.st.library.download_progress
                              : game_detail.st.library.verify_progress
                }
            }
            // The footer row takes the height under the progress bar (8 px and 8 px spacing
            // while it is shown) down to the 12 px bottom padding.
            Item {
                objectName: "library_footer_row_area"
                x: 24
                y: detail.progress_visible ? 26 : 10
                width: Math.max(0, footer.width - 48)
                height: 96 - 12 - y

                RowLayout {
                    objectName: "library_footer_row"
                    anchors.fill: parent
                    spacing: 0

                    ColumnLayout {
                        objectName: "library_status_column"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        spacing: 4

                        PlainText {
                            objectName: "library_status_title"
                            Layout.fillWidth: true
                            text: detail.st ? detail.st.library.game_status_title : ""
                            color: Theme.white
                            font.pixelSize: 15
                            font.weight: 600
                            horizontalAlignment: Text.AlignLeft
                        }
                        HostLoader {
                            host: detail
                            active: detail.status_message !== ""
                            visible: active
                            Layout.fillWidth: true
                            Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
                            sourceComponent: LibraryStatusLine {
                                readonly property LibraryGameDetail game_detail: (parent as HostLoader).host as LibraryGameDetail
                                text: game_detail.status_message
                            }
                        }
                    }
                    RowLayout {
                        objectName: "library_action_group"
                        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                        spacing: 12

                        HostLoader {
                            host: detail
                            active: detail.own_download
                            visible: active
                            Layout.preferredWidth: item ? (item as Item).implicitWidth : 0
                            Layout.preferredHeight: 48
                            sourceComponent: LibraryCancelButton {
                                readonly property LibraryGameDetail game_detail: (parent as HostLoader).host as LibraryGameDetail
                                objectName: "library_cancel_button"
                                onClicked: if (game_detail.st) game_detail.st.library.raise_cancel_download()
                            }
                        }
                        Rectangle {
                            id: action_button
                            objectName: "library_action_button"
                            Layout.preferredWidth: Math.ceil(Math.max(150, action_label.implicitWidth))
                            Layout.preferredHeight: 48
                            radius: 6
                            color: {
                                if (!detail.action_enabled) return Theme.line
                                switch (detail.action_kind) {
                                case ActionKind.Play: return Theme.green
                                case ActionKind.Download: return action_area.containsMouse ? Theme.blue : Theme.blueSelection
                                case ActionKind.Cancel: return Theme.red
                                default: return action_area.containsMouse ? Theme.borderStrong : Theme.pressed
                                }
                            }
                            Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.Linear } }

                            MouseArea {
                                id: action_area
                                objectName: "library_action_area"
                                anchors.fill: parent
                                hoverEnabled: true
                                enabled: detail.action_enabled
                                cursorShape: detail.action_enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                                onClicked: detail.play_game()
                            }
                            PlainText {
                                id: action_label
                                objectName: "library_action_label"
                                anchors.centerIn: parent
                                text: detail.st ? detail.st.library.game_action_label : ""
                                color: detail.action_enabled ? Theme.white : Theme.muted
                                font.pixelSize: 15
                                font.weight: 700
                            }
                        }
                    }
                }
            }
        }
    }
}
