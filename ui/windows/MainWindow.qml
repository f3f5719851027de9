import QtQuick
import QtQuick.Layouts
import Halvo

// The launcher's main window: frameless, top bar, page area (pages, dialogs and side panel),
// bottom bar, and the menu layers over everything. State lives in `state` (MainWindowState);
// handlers reach the window only through its facade.
Window {
    id: root
    required property MainWindowState state

    // Which header menu is open (0 none, 1 AccountMenu ... 8 UserMenu); the top bar follows it
    // and writes it back.
    property int open_menu: 0
    // The content (bars, pages, dialogs, menus) is made when the window is first shown: a launcher
    // that starts hidden or signed out keeps none of it until then. It stays once made. Set by
    // the window host before each show.
    property bool shown_once: false
    readonly property Item top_bar: content.item ? content.item.top_bar : null
    readonly property real content_side_margin: root.width > 1280 ? (root.width - 1280) / 2 : 0
    readonly property real page_area_height: content.item ? content.item.page_area_height : 0
    // The window icon (set by the window host): the rounded blue square with the "H".
    readonly property url window_icon: Qt.resolvedUrl("../icons/halvo_launcher.png")

    flags: Qt.Window | Qt.FramelessWindowHint
    width: 1040
    height: 640
    minimumWidth: 980
    minimumHeight: 580
    color: Theme.bar
    title: "HalvoLauncher - " + state.selected_game_name

    // The window manager's close only asks: the close callback decides (it hides the window).
    onClosing: (close) => {
        close.accepted = false
        root.state.raise_close()
    }

    onOpen_menuChanged: {
        if (open_menu === 6) state.raise_open_announcements()
        else if (open_menu === 7) state.raise_open_notifications()
    }

    // Menu entries close their menu, then act with the window state: after the entry's click
    // handler has returned, since closing destroys the menu that holds the entry.
    function menu_action(fn) {
        Qt.callLater(() => {
            open_menu = 0
            fn(state)
        })
    }
    // Presence entries write the chosen status before raising change_status.
    function set_presence(key) {
        Qt.callLater(() => {
            open_menu = 0
            state.presence_choice = key
            state.raise_change_status(key)
        })
    }
    // Profile links (the community page, the side panel, the notification cards) close the menu
    // and the side panel, show the profile page, then ask for the profile. It runs after the
    // click handler has returned: the page or panel that was clicked goes away on the way.
    function open_profile(user_id) {
        Qt.callLater(root.show_profile, user_id)
    }
    function show_profile(user_id) {
        open_menu = 0
        if (state.friends_panel_visible) state.raise_close_friends_panel()
        state.current_page = 3
        state.raise_open_profile(user_id)
    }

    Rectangle {
        id: frame
        objectName: "window_frame"
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: Theme.border

        Loader {
            id: content
            objectName: "window_content"
            anchors.fill: parent
            active: root.shown_once
            sourceComponent: Item {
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
                        Component.onCompleted: open_menu = root.open_menu
                        onOpen_menuChanged: root.open_menu = open_menu
                        Connections {
                            target: root
                            function onOpen_menuChanged() { topBar.open_menu = root.open_menu }
                        }
                        current_page: root.state.current_page
                        logged_in: root.state.logged_in
                        maximized: root.state.maximized
                        unread_announcements: root.state.announcements_unread
                        unread_notifications: root.state.notifications_unread
                        user_avatar: root.state.user_avatar
                        user_avatar_width: root.state.user_avatar_width
                        user_initial: root.state.user_initial
                        user_display_name: root.state.user_display_name
                        user_name: root.state.user_name
                        presence_status: root.state.presence_status
                        wallet_balance_cents: root.state.wallet_balance_cents
                        wallet_text: root.state.wallet_text
                        onNavigate: (page) => root.state.raise_navigate(page)
                        onMinimize: root.state.raise_minimize()
                        onToggle_maximize: root.state.raise_toggle_maximize()
                        onClose: root.state.raise_close()
                        onOpen_account_dialog: root.state.raise_open_account_dialog()
                        onTitle_bar_pressed: root.state.raise_title_bar_pressed()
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

                            Loader { objectName: "library_page"; anchors.fill: parent; active: root.state.current_page === 1
                                Component.onCompleted: setSource(Qt.resolvedUrl("../components/LibraryPage.qml"), {
                                    objectName: "library_page_body", state: root.state, window_width: root.width,
                                    content_height: root.page_area_height })
                                onLoaded: {
                                    item.window_width = Qt.binding(() => root.width)
                                    item.content_height = Qt.binding(() => root.page_area_height)
                                } }
                            // The pages and the side panel are loaded by address, so their components (and
                            // the standard controls some of them use) are read only once they are shown.
                            Loader { objectName: "store_page"; anchors.fill: parent; active: root.state.current_page === 0
                                Component.onCompleted: setSource(Qt.resolvedUrl("../components/StorefrontPage.qml"), {
                                    objectName: "store_page_body", state: root.state, window_width: root.width,
                                    side_margin: root.content_side_margin, content_height: root.page_area_height })
                                onLoaded: {
                                    item.window_width = Qt.binding(() => root.width)
                                    item.side_margin = Qt.binding(() => root.content_side_margin)
                                    item.content_height = Qt.binding(() => root.page_area_height)
                                } }
                            Loader { objectName: "community_page"; anchors.fill: parent; active: root.state.current_page === 2
                                Component.onCompleted: setSource(Qt.resolvedUrl("../components/CommunityScreen.qml"), {
                                    objectName: "community_page_body", win: root }) }
                            Loader { objectName: "profile_page"; anchors.fill: parent; active: root.state.current_page === 3
                                Component.onCompleted: setSource(Qt.resolvedUrl("../components/ProfileScreen.qml"), {
                                    objectName: "profile_page_body", state: root.state, window_width: root.width,
                                    available_height: root.page_area_height,
                                    content_side_margin: root.content_side_margin })
                                onLoaded: {
                                    item.window_width = Qt.binding(() => root.width)
                                    item.available_height = Qt.binding(() => root.page_area_height)
                                    item.content_side_margin = Qt.binding(() => root.content_side_margin)
                                } }
                            Loader { objectName: "downloads_page"; anchors.fill: parent; active: root.state.current_page === 4
                                Component.onCompleted: setSource(Qt.resolvedUrl("../components/DownloadsPage.qml"), {
                                    objectName: "downloads_page_body", state: root.state, window_width: root.width })
                                onLoaded: item.window_width = Qt.binding(() => root.width) }

                            Loader { objectName: "account_dialog"; anchors.fill: parent; active: root.state.account_dialog_visible
                                sourceComponent: Item {
                                    objectName: "account_dialog_body"
                                    AccountDialog {
                                        objectName: "account_dialog_frame"
                                        width: parent.width
                                        area_height: root.page_area_height
                                        mode: root.state.account_dialog_mode
                                        logged_in: root.state.logged_in
                                        busy: root.state.account_dialog_busy
                                        message: root.state.account_dialog_message
                                        invite_code: root.state.signup_invite_code
                                        onInvite_codeChanged: root.state.signup_invite_code = invite_code
                                        user_initial: root.state.user_initial
                                        user_display_name: root.state.user_display_name
                                        user_name: root.state.user_name
                                        user_email: root.state.user_email
                                        user_status: root.state.presence_status
                                        onClose: root.state.raise_close_account_dialog()
                                        onLogin: (login, password) => root.state.raise_login(login, password)
                                        onRegister: (username, email, password) => root.state.raise_register(username, email, password)
                                        onSet_mode: (mode) => root.state.raise_set_account_dialog_mode(mode)
                                        onSwitch_account: root.state.raise_switch_account()
                                        onSign_out: root.state.raise_sign_out()
                                    }
                                } }
                            Loader { objectName: "checkout_dialog"; anchors.fill: parent; active: root.state.checkout_visible
                                sourceComponent: Item {
                                    objectName: "checkout_dialog_body"
                                    CheckoutDialog {
                                        objectName: "checkout_dialog_frame"
                                        width: parent.width
                                        area_height: root.page_area_height
                                        game_id: root.state.checkout_game_id
                                        game_title: root.state.checkout_title
                                        game_tagline: root.state.checkout_tagline
                                        price_text: root.state.checkout_price_text
                                        price_cents: root.state.checkout_price_cents
                                        wallet_text: root.state.wallet_text
                                        wallet_balance_cents: root.state.wallet_balance_cents
                                        busy: root.state.checkout_busy
                                        done: root.state.checkout_done
                                        error_text: root.state.checkout_message
                                        onClose: root.state.raise_close_checkout()
                                        onAcquire_game: (id) => root.state.raise_acquire_game(id)
                                        onAdd_wallet_funds: (id) => root.state.raise_add_wallet_funds(id)
                                        onSelect_game: (id) => root.state.raise_select_game(id)
                                        onNavigate: (page) => root.state.raise_navigate(page)
                                        onOpen_library: (id) => {
                                            const state = root.state
                                            state.raise_close_checkout()
                                            state.raise_select_game(id)
                                            state.raise_navigate(1)
                                        }
                                    }
                                } }
                            Loader { objectName: "activate_product_dialog"; anchors.fill: parent; active: root.state.redeem_dialog_visible
                                sourceComponent: Item {
                                    objectName: "activate_product_dialog_body"
                                    ActivateProductDialog {
                                        objectName: "activate_product_dialog_frame"
                                        width: parent.width
                                        area_height: root.page_area_height
                                        busy: root.state.redeem_busy
                                        code_text: root.state.redeem_code_text
                                        onCode_edited: (text) => root.state.redeem_code_text = text
                                        error_text: root.state.redeem_error
                                        success_text: root.state.redeem_success_text
                                        wallet_text: root.state.wallet_text
                                        onClose: root.state.raise_close_redeem_dialog()
                                        onRedeem: (code) => root.state.raise_redeem_code(code)
                                        onOpen_support: root.state.raise_open_support()
                                    }
                                } }
                            Loader { objectName: "friends_side_panel"; anchors.fill: parent; active: root.state.friends_panel_visible
                                Component.onCompleted: setSource(Qt.resolvedUrl("../components/SidePanelOverlay.qml"), {
                                    objectName: "friends_side_panel_body", win: root }) }
                            Loader { objectName: "move_install_dialog"; anchors.fill: parent; active: root.state.move_install_dialog_visible
                                Component.onCompleted: setSource(Qt.resolvedUrl("../components/MoveInstallDialog.qml"), {
                                    objectName: "move_install_dialog_body", state: root.state,
                                    area_height: root.page_area_height })
                                onLoaded: {
                                    item.area_height = Qt.binding(() => root.page_area_height)
                                    item.request_close.connect(() => root.state.raise_close_move_install_dialog())
                                    item.request_move.connect((id, path) => root.state.raise_move_install(id, path))
                                } }

                            Loader {
                                objectName: "notice_card_slot"
                                active: root.state.notice_visible
                                x: pageClip.width - width - 16
                                y: 16
                                sourceComponent: NoticeCard { objectName: "notice_card"; state: root.state }
                            }
                        }
                    }

                    BottomBar {
                        id: bottomBar
                        objectName: "bottom_bar"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 50
                        downloads_page_open: root.state.current_page === 4
                        download_active: root.state.download_active
                        download_paused: root.state.download_paused
                        download_progress: root.state.download_progress
                        download_network_rate: root.state.download_network_rate
                        download_game_name: root.state.download_game_name
                        friends_count: root.state.friends_count
                        onAdd_game_clicked: {
                            root.state.current_page = 0
                            root.state.raise_close_store_game()
                        }
                        onDownloads_clicked: {
                            root.state.current_page = 4
                            root.state.raise_open_downloads_page()
                        }
                        onFriends_clicked: root.state.raise_open_friends_window()
                    }
                }

                // Overlay layer: the menus over the whole window.
                Rectangle {
                    objectName: "overlay_layer"
                    anchors.fill: parent
                    color: "transparent"
                    Loader {
                        objectName: "header_menu_item"
                        anchors.fill: parent
                        active: root.open_menu > 0
                        sourceComponent: HeaderMenuItem { objectName: "menu_layer"; win: root }
                    }
                    Loader {
                        objectName: "store_nav_menu"
                        anchors.fill: parent
                        active: root.open_menu === 0 && root.state.logged_in
                        sourceComponent: StoreNavMenu { objectName: "store_nav"; win: root }
                    }
                }
            }
        }
    }

    ResizeEdges { objectName: "resize_edges"; edge: 4 }
}
