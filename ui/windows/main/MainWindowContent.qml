import QtQuick
import QtQuick.Layouts
import Halvo

// The main window's content: top bar, page area (pages, dialogs and side panel), bottom bar, and
// the menu layers over everything. The window makes it on its first show, by address, so that
// none of these components is read while the window has never been shown.
Item {
    id: body
    required property var win
    readonly property MainWindowState state: win.state
    // The state read untyped for its pictures alone: qmllint knows no type for QImage.
    readonly property var pictures: win.state
    readonly property Item top_bar: topBar
    readonly property real page_area_height: pageArea.height

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TopBar {
            id: topBar
            objectName: "top_bar"
            Layout.fillWidth: true
            Layout.preferredHeight: 72
            Component.onCompleted: open_menu = body.win.open_menu
            onOpen_menuChanged: body.win.open_menu = open_menu
            Connections {
                target: body.win
                function onOpen_menuChanged() { topBar.open_menu = body.win.open_menu }
            }
            current_page: body.state.current_page
            logged_in: body.state.logged_in
            maximized: body.state.maximized
            unread_announcements: body.state.inbox.announcements_unread
            unread_notifications: body.state.inbox.notifications_unread
            user_avatar: body.pictures.user_avatar
            user_avatar_width: body.state.user_avatar_width
            user_initial: body.state.user_initial
            user_display_name: body.state.user_display_name
            user_name: body.state.user_name
            presence_status: body.state.presence_status
            wallet_balance_cents: body.state.wallet_balance_cents
            wallet_text: body.state.wallet_text
            onNavigate: (page) => body.state.raise_navigate(page)
            onMinimize: body.state.raise_minimize()
            onToggle_maximize: body.state.raise_toggle_maximize()
            onClose: body.state.raise_close()
            onOpen_account_dialog: body.state.account.raise_open_account_dialog()
            onTitle_bar_pressed: body.state.raise_title_bar_pressed()
        }

        Item {
            id: pageArea
            objectName: "page_area"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0

            Item {
                id: pageClip
                objectName: "page_clip"
                anchors.fill: parent
                clip: true

                Loader { objectName: "library_page"; anchors.fill: parent; active: body.state.current_page === Page.Library
                    Component.onCompleted: setSource(QmlFiles.url("LibraryPage"), {
                        objectName: "library_page_body", state: body.state, window_width: body.win.width,
                        content_height: body.page_area_height })
                    onLoaded: {
                        item.window_width = Qt.binding(() => body.win.width)
                        item.content_height = Qt.binding(() => body.page_area_height)
                    } }
                // The pages and the side panel are loaded by address, so their components (and
                // the standard controls some of them use) are read only once they are shown.
                Loader { objectName: "store_page"; anchors.fill: parent; active: body.state.current_page === Page.Store
                    Component.onCompleted: setSource(QmlFiles.url("StorefrontPage"), {
                        objectName: "store_page_body", state: body.state, window_width: body.win.width,
                        side_margin: body.win.content_side_margin, content_height: body.page_area_height })
                    onLoaded: {
                        item.window_width = Qt.binding(() => body.win.width)
                        item.side_margin = Qt.binding(() => body.win.content_side_margin)
                        item.content_height = Qt.binding(() => body.page_area_height)
                    } }
                Loader { objectName: "community_page"; anchors.fill: parent; active: body.state.current_page === Page.Community
                    Component.onCompleted: setSource(QmlFiles.url("CommunityScreen"), {
                        objectName: "community_page_body", win: body.win }) }
                Loader { objectName: "profile_page"; anchors.fill: parent; active: body.state.current_page === Page.Profile
                    Component.onCompleted: setSource(QmlFiles.url("ProfileScreen"), {
                        objectName: "profile_page_body", state: body.state, window_width: body.win.width,
                        available_height: body.page_area_height,
                        content_side_margin: body.win.content_side_margin })
                    onLoaded: {
                        item.window_width = Qt.binding(() => body.win.width)
                        item.available_height = Qt.binding(() => body.page_area_height)
                        item.content_side_margin = Qt.binding(() => body.win.content_side_margin)
                    } }
                Loader { objectName: "downloads_page"; anchors.fill: parent; active: body.state.current_page === Page.Downloads
                    Component.onCompleted: setSource(QmlFiles.url("DownloadsPage"), {
                        objectName: "downloads_page_body", state: body.state, window_width: body.win.width })
                    onLoaded: item.window_width = Qt.binding(() => body.win.width) }

                Loader { objectName: "account_dialog"; anchors.fill: parent; active: body.state.account.account_dialog_visible
                    Component.onCompleted: setSource(QmlFiles.url("MainAccountDialog"), { window_body: body }) }
                Loader { objectName: "checkout_dialog"; anchors.fill: parent; active: body.state.store.checkout_visible
                    Component.onCompleted: setSource(QmlFiles.url("MainCheckoutDialog"), { window_body: body }) }
                Loader { objectName: "activate_product_dialog"; anchors.fill: parent; active: body.state.store.redeem_dialog_visible
                    Component.onCompleted: setSource(QmlFiles.url("MainActivateProductDialog"), { window_body: body }) }
                Loader { objectName: "friends_side_panel"; anchors.fill: parent; active: body.state.side_panel.friends_panel_visible
                    Component.onCompleted: setSource(QmlFiles.url("SidePanel"), {
                        objectName: "friends_side_panel_body", win: body.win }) }
                Loader { objectName: "move_install_dialog"; anchors.fill: parent; active: body.state.library.move_install_dialog_visible
                    Component.onCompleted: setSource(QmlFiles.url("MoveInstallDialog"), {
                        objectName: "move_install_dialog_body", state: body.state,
                        area_height: body.page_area_height })
                    onLoaded: {
                        item.area_height = Qt.binding(() => body.page_area_height)
                        item.request_close.connect(() => body.state.library.raise_close_move_install_dialog())
                        item.request_move.connect((id, path) => body.state.library.raise_move_install(id, path))
                    } }

                Loader {
                    objectName: "notice_card_slot"
                    active: body.state.notice_visible
                    x: pageClip.width - width - 16
                    y: 16
                    Component.onCompleted: setSource(QmlFiles.url("NoticeCard"), {
                        objectName: "notice_card", state: body.state })
                }
            }
        }

        BottomBar {
            id: bottomBar
            objectName: "bottom_bar"
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            downloads_page_open: body.state.current_page === Page.Downloads
            download_active: body.state.library.download_active
            download_paused: body.state.library.download_paused
            download_progress: body.state.library.download_progress
            download_network_rate: body.state.library.download_network_rate
            download_game_name: body.state.library.download_game_name
            friends_count: body.state.side_panel.friends_count
            onAdd_game_clicked: {
                body.state.current_page = Page.Store
                body.state.store.raise_close_store_game()
            }
            onDownloads_clicked: {
                body.state.current_page = Page.Downloads
                body.state.library.raise_open_downloads_page()
            }
            onFriends_clicked: body.state.side_panel.raise_open_friends_window()
        }
    }

    // Overlay layer: the menus over the whole window.
    Rectangle {
        objectName: "overlay_layer"
        anchors.fill: parent
        color: "transparent"
        // The menus and the dialogs are loaded by address, so that their components are read
        // only once one of them opens.
        Loader {
            objectName: "header_menu_item"
            anchors.fill: parent
            active: body.win.open_menu > 0
            Component.onCompleted: setSource(QmlFiles.url("HeaderMenuItem"), {
                objectName: "menu_layer", win: body.win })
        }
        HostLoader {
            objectName: "store_nav_menu"
            host: body
            anchors.fill: parent
            active: body.win.open_menu === 0 && body.state.logged_in
            sourceComponent: StoreNavMenu {
                readonly property MainWindowContent window_body: (parent as HostLoader).host as MainWindowContent
                objectName: "store_nav"
                win: window_body.win
            }
        }
    }
}
