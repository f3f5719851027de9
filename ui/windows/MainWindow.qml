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
    readonly property url window_icon: Icons.launcher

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
        if (open_menu === 6) state.inbox.raise_open_announcements()
        else if (open_menu === 7) state.inbox.raise_open_notifications()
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
        if (state.side_panel.friends_panel_visible) state.side_panel.raise_close_friends_panel()
        state.current_page = Page.Profile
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
            // By address: the content's components are read only once it is made.
            Component.onCompleted: setSource(QmlFiles.url("MainWindowContent"),
                                             { objectName: "window_content_body", win: root })
        }
    }

    ResizeEdges { objectName: "resize_edges"; edge: 4 }
}
