import QtQuick
import Halvo

// The library tab: the 240 px sidebar ("SUA BIBLIOTECA", one row per owned game, or the
// no-games notice), the selected game's detail page or the empty library on the right, and the
// right-click menu of a game over both. Built afresh on each visit, it fades in over 160 ms.
// Its requests raise the main window's callbacks of the same name; the page keeps only the
// context menu's values and the achievements list's expanded flag.
Item {
    id: lib_page
    // The main window's state.
    required property MainWindowState state
    property real window_width: width
    property real content_height: height

    readonly property bool has_games: state.library.library_has_games
    // The rows stand for the account's games (else the page says they are loading or could not
    // be loaded, never that the account has none).
    readonly property int load: state.library.library_load
    readonly property bool shown: load === LibraryLoad.Shown
    // The library folders' rows (a model, read by count).
    readonly property var folders: state.library.library_folders
    readonly property int folder_count: folders ? folders.count : 0

    property bool achievements_expanded: false
    property bool context_menu_open: false
    property string context_menu_game_id: ""
    property string context_menu_game_title: ""
    property bool context_menu_game_available: true
    property bool context_menu_game_installed: false
    property real context_menu_x: 210
    property real context_menu_y: 50

    signal play_game()
    signal cancel_download()
    signal refresh_library()
    signal open_game_folder()
    signal open_move_install_dialog(string game_id)
    signal open_game_properties(string game_id)
    signal select_game(string game_id)
    signal navigate(int page_number)
    signal uninstall_game()
    signal recheck_selected_game()
    signal open_store_game_from_library(string game_id)

    onPlay_game: state.library.raise_play_game()
    onCancel_download: state.library.raise_cancel_download()
    onRefresh_library: state.library.raise_refresh_library()
    onOpen_game_folder: state.library.raise_open_game_folder()
    onOpen_move_install_dialog: (game_id) => state.library.raise_open_move_install_dialog(game_id)
    onOpen_game_properties: (game_id) => state.library.raise_open_game_properties(game_id)
    onSelect_game: (game_id) => state.library.raise_select_game(game_id)
    onNavigate: (page_number) => state.raise_navigate(page_number)
    onUninstall_game: state.library.raise_uninstall_game()
    onRecheck_selected_game: state.library.raise_recheck_selected_game()
    onOpen_store_game_from_library: (game_id) => state.store.raise_open_store_game_from_library(game_id)

    // Fades in from 0 once made.
    NumberAnimation on opacity {
        from: 0
        to: 1
        duration: 160
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }

    Rectangle {
        objectName: "library_page_background"
        width: lib_page.window_width
        height: lib_page.content_height
        color: Theme.bar

        Rectangle {
            id: sidebar
            objectName: "library_sidebar"
            width: 240
            height: lib_page.content_height
            color: Theme.bar

            // The heading, the notice and the rows scroll together once they outgrow the page.
            HostListView {
                id: rows
                objectName: "library_rows"
                host: lib_page
                x: 16
                width: 208
                height: parent.height
                spacing: 12
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentHeight > height
                model: lib_page.state.library.library_games
                header: Column {
                    id: rows_header
                    // Made by the list: the page is read through it.
                    readonly property LibraryPage library: (ListView.view as HostListView).host as LibraryPage
                    width: 208
                    topPadding: 16
                    bottomPadding: 12
                    spacing: 12
                    PlainText {
                        objectName: "library_sidebar_header"
                        width: 208
                        text: "SUA BIBLIOTECA"
                        font.pixelSize: 11
                        font.weight: 800
                        color: Theme.muted
                    }
                    Loader {
                        objectName: "library_no_games_slot"
                        active: !rows_header.library.has_games && rows_header.library.shown
                        visible: active
                        Component.onCompleted: setSource(QmlFiles.url("LibraryNoGamesNotice"), {
                            objectName: "library_no_games_notice" })
                        onLoaded: {
                            const notice = item
                            notice.navigate.connect((number) => rows_header.library.navigate(number))
                        }
                    }
                }
                footer: Item { width: 208; height: 16 }
                delegate: LibraryGameRow {
                    objectName: "library_row_" + index
                    page: (ListView.view as HostListView).host as LibraryPage
                }
            }
        }

        // The empty library, the no-games notice and the context menu are loaded by address, so
        // that their components are read only once one of them shows.
        Loader {
            objectName: "library_empty_state_slot"
            active: !lib_page.has_games && lib_page.shown
            x: 240
            height: lib_page.content_height
            Component.onCompleted: setSource(QmlFiles.url("LibraryEmptyState"), {
                objectName: "library_empty_state", height: lib_page.content_height })
            onLoaded: {
                item.height = Qt.binding(() => lib_page.content_height)
                item.navigate.connect((number) => lib_page.navigate(number))
            }
        }

        Loader {
            objectName: "library_load_state_slot"
            active: !lib_page.has_games && !lib_page.shown
            x: 240
            height: lib_page.content_height
            Component.onCompleted: setSource(QmlFiles.url("LibraryLoadState"), {
                objectName: "library_load_state", height: lib_page.content_height })
            onLoaded: {
                item.height = Qt.binding(() => lib_page.content_height)
                item.failed = Qt.binding(() => lib_page.load === LibraryLoad.Failed)
                item.retry.connect(() => lib_page.state.library.raise_retry_library_load())
            }
        }

        HostLoader {
            objectName: "library_detail_slot"
            host: lib_page
            active: lib_page.has_games
            x: 240
            width: Math.max(0, lib_page.window_width - 240)
            height: lib_page.content_height
            sourceComponent: LibraryGameDetail {
                id: game_detail
                readonly property LibraryPage library: (parent as HostLoader).host as LibraryPage
                objectName: "library_game_detail"
                state: library.state
                // Shared both ways: the show-all link writes the detail's copy.
                Binding on achievements_expanded { value: game_detail.library.achievements_expanded }
                onAchievements_expandedChanged: library.achievements_expanded = achievements_expanded
            }
        }
    }

    Loader {
        objectName: "library_context_menu_slot"
        active: lib_page.context_menu_open
        Component.onCompleted: setSource(QmlFiles.url("LibraryGameContextMenu"), {
            objectName: "library_context_menu", page: lib_page, folder_count: lib_page.folder_count })
        onLoaded: item.folder_count = Qt.binding(() => lib_page.folder_count)
    }
}
