import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvo

// The friends window: a frameless, rounded, dark window with the title bar, the user header with
// the presence selector and friend code, the search field that filters the list, the status
// line, the friend list (offline banner, heading, empty state, rows) and the add-friend bar; the
// presence menu lies over everything while it is open.
Window {
    id: root
    required property FriendsWindowState state

    readonly property string shown_name: state.display_name !== "" ? state.display_name : state.username
    readonly property color presence_color: Presence.ring(state.effective_status)
    readonly property string presence_text: Presence.ownLabel(state.effective_status, state.persona_status)
    readonly property color presence_text_color: Presence.ink(state.effective_status)

    flags: Qt.Window | Qt.FramelessWindowHint
    title: "Amigos - HalvoLauncher"
    color: "transparent"
    width: 340
    height: 600
    minimumWidth: 300
    minimumHeight: 480

    // The list's scroll bars draw with the dark scheme, selected at creation and again whenever
    // dark_palette becomes true; nothing selects another scheme.
    Component.onCompleted: Theme.selectDarkScheme(root.palette)
    Connections {
        target: root.state
        function onDark_palette_changed() {
            if (root.state.dark_palette) Theme.selectDarkScheme(root.palette)
        }
    }

    Rectangle {
        id: frame
        objectName: "friends_frame"
        anchors.fill: parent
        radius: 10
        color: Theme.bar
        clip: true

        // The rows reach the window's edges; the top and bottom bars round their outer corners
        // to the frame's, and the frame's border is drawn over them (last child of the frame).
        ColumnLayout {
            id: column
            anchors.fill: parent
            spacing: 0

            // Title bar
            WindowTitleBar {
                objectName: "title_bar"
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                implicitHeight: 36
                radius: 10
                color: Theme.bar
                badge: false
                drag_name: ""
                buttons_right: 8
                fade: Theme.menuRowFade
                buttons.button_width: 26
                buttons.button_height: 24
                buttons.icon_x: 8
                buttons.icon_y: 7
                buttons.icon_size: 10
                onMinimize: root.state.raise_minimize()
                onClose: root.state.raise_close()
                extra_buttons: TitleBarButton {
                    objectName: "open_launcher_button"
                    width: 26; height: 24
                    hoverColor: Theme.pressed
                    fade: Theme.barFade
                    onClicked: root.state.raise_open_launcher()
                    icon: Icons.gamepad
                    icon_x: 7; icon_y: 6; icon_size: 12
                    icon_hover_color: Theme.blueLight
                    icon_fade: 0
                }
                Row {
                    x: 12
                    height: 36
                    spacing: 8
                    SvgIcon { y: 11; width: 14; height: 14; svg: Icons.friends; color: Theme.blueLight }
                    PlainText {
                        height: 36
                        verticalAlignment: Text.AlignVCenter
                        text: "Amigos - HalvoLauncher"
                        font.pixelSize: 12
                        font.weight: 700
                        color: Theme.light
                    }
                }
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.line }

            // User header
            Rectangle {
                objectName: "user_header"
                Layout.fillWidth: true
                Layout.preferredHeight: 82
                color: Theme.hover
                Rectangle { x: 0; y: 81; width: parent.width; height: 1; color: Theme.line }
                Rectangle {
                    id: avatar
                    objectName: "user_avatar"
                    x: 14; y: 19; width: 44; height: 44
                    radius: 6
                    color: Theme.line
                    border.width: 2
                    border.color: root.presence_color
                    PlainText {
                        objectName: "user_initial"
                        anchors.centerIn: parent
                        text: root.state.user_initial
                        font.pixelSize: 18
                        font.weight: 900
                    }
                    Rectangle {
                        objectName: "user_presence_dot"
                        x: 32; y: 32; width: 12; height: 12; radius: 6
                        color: root.presence_color
                        border.width: 2
                        border.color: Theme.border
                    }
                }
                Column {
                    x: avatar.x + avatar.width + 12
                    y: 10
                    width: parent.width - x - 14 - 32 - 12
                    height: 62
                    spacing: 2
                    topPadding: (62 - 20 - 2 - presence_row.height) / 2
                    MouseArea {
                        id: name_area
                        objectName: "presence_selector"
                        width: parent.width
                        height: 20
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.state.presence_menu_open = !root.state.presence_menu_open
                        Row {
                            height: 20
                            spacing: 6
                            PlainText {
                                objectName: "user_name"
                                height: 20
                                verticalAlignment: Text.AlignVCenter
                                text: root.shown_name
                                font.pixelSize: 14
                                font.weight: 800
                                color: name_area.containsMouse ? Theme.blueLight : Theme.white
                            }
                            PlainText {
                                height: 20
                                verticalAlignment: Text.AlignVCenter
                                text: "▾"
                                font.pixelSize: 12
                                color: name_area.containsMouse ? Theme.blueLight : Theme.idle
                            }
                        }
                    }
                    Row {
                        id: presence_row
                        spacing: 6
                        PlainText {
                            objectName: "user_presence_text"
                            text: root.presence_text
                            font.pixelSize: 11
                            font.weight: 700
                            color: root.presence_text_color
                        }
                        HostLoader {
                            objectName: "friend_code_loader"
                            host: root
                            active: root.state.friend_code > 0
                            visible: active
                            sourceComponent: PlainText {
                                readonly property FriendsWindow friends_window: (parent as HostLoader).host as FriendsWindow
                                objectName: "FriendCodeLabel"
                                text: ConversationRules.friendCodeText(friends_window.state.friend_code)
                                font.pixelSize: 10
                                color: Theme.muted
                            }
                        }
                    }
                }
                Rectangle {
                    id: copy_button
                    objectName: "copy_code_button"
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    y: 10
                    width: 32; height: 32; radius: 6
                    color: Theme.line
                    border.width: 1
                    border.color: Theme.borderStrong
                    PointerArea {
                        id: copy_area
                        objectName: "copy_code_button_area"
                        onClicked: root.state.raise_copy_friend_code()
                    }
                    SvgIcon {
                        x: 9; y: 9; width: 14; height: 14
                        svg: Icons.svg('<polyline points="20 12 20 22 4 22 4 12"/><rect x="2" y="7" width="20" height="5"/><line x1="12" y1="22" x2="12" y2="7"/><path d="M12 7H7.5a2.5 2.5 0 0 1 0-5C11 2 12 7 12 7z"/><path d="M12 7h4.5a2.5 2.5 0 0 0 0-5C13 2 12 7 12 7z"/>')
                        color: copy_area.containsMouse ? Theme.blueLight : Theme.idle
                    }
                }
            }

            // Search bar
            Rectangle {
                id: search_bar
                objectName: "search_bar"
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                color: Theme.bar
                // Padding 12 and spacing 8: the icon, then the field over the rest of the bar
                // (at least 160).
                readonly property real start: 12
                readonly property real field_width: Math.max(160, width - 24 - 14 - 8)
                Rectangle { x: 0; y: 43; width: parent.width; height: 1; color: Theme.line }
                SvgIcon {
                    objectName: "search_icon"
                    x: search_bar.start; y: 15; width: 14; height: 14
                    svg: Icons.svg('<circle cx="11" cy="11" r="8"/><line x1="21" y1="21" x2="16.65" y2="16.65"/>')
                    color: Theme.muted
                }
                TextField {
                    id: search
                    objectName: "search_field"
                    x: search_bar.start + 14 + 8
                    y: 0
                    width: search_bar.field_width
                    height: 30
                    placeholder_text: "Buscar amigos..."
                    onEdited: (text) => root.state.search_text = text
                }
            }

            HostLoader {
                objectName: "status_line_loader"
                host: root
                Layout.fillWidth: true
                Layout.preferredHeight: active ? 28 : 0
                active: root.state.status_message !== ""
                visible: active
                sourceComponent: StatusLine {
                    readonly property FriendsWindow friends_window: (parent as HostLoader).host as FriendsWindow
                    message: friends_window.state.status_message
                }
            }

            // Friend list: a ListView inside the standard scroll view (its scroll bars take the
            // dark scheme). Only the rows in and near the viewport have delegates, reused as the
            // list scrolls, so ten thousand friends cost what a screenful does; the
            // accessibility tree likewise holds the made rows only.
            ScrollView {
                id: list
                objectName: "friend_list"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 50
                clip: true

                HostListView {
                    id: rows_view
                    objectName: "friend_rows"
                    host: root
                    width: list.availableWidth
                    boundsBehavior: Flickable.StopAtBounds
                    // No current row: a list keeps its current row's delegate wherever it
                    // scrolls.
                    currentIndex: -1
                    keyNavigationEnabled: false
                    reuseItems: true
                    spacing: 8
                    bottomMargin: 10
                    model: root.state.friends
                    // The header's height follows the friend count, never the view's count: the
                    // view takes a model change into its count while it lays out, which a change
                    // of this height starts.
                    header: Column {
                        id: list_column
                        // Made by the list: the window is read through it.
                        readonly property FriendsWindow friends_window: (ListView.view as HostListView).host as FriendsWindow
                        x: 10
                        width: ListView.view.width - 20
                        topPadding: 10
                        bottomPadding: list_column.friends_window.state.friend_count > 0 ? 8 : 0
                        spacing: 8

                        HostLoader {
                            objectName: "offline_banner_loader"
                            host: list_column.friends_window
                            width: parent.width
                            active: list_column.friends_window.state.effective_status === Presence.offline
                            visible: active
                            sourceComponent: OfflineBanner {
                                readonly property FriendsWindow friends_window: (parent as HostLoader).host as FriendsWindow
                                objectName: "offline_banner"
                                onGo_online: {
                                    friends_window.state.effective_status = Presence.online
                                    friends_window.state.raise_set_presence(Presence.online)
                                }
                            }
                        }
                        // The heading and its hint on one line where both fit whole, else the
                        // hint on a line of its own under the heading. While a search is typed,
                        // the heading counts the rows it shows.
                        Item {
                            id: heading_row
                            objectName: "list_heading_row"
                            readonly property bool searching: list_column.friends_window.state.search_text.trim() !== ""
                            readonly property bool one_line: heading.implicitWidth + 8 + hint.implicitWidth <= width - 8
                            width: parent.width
                            height: one_line ? Math.max(heading.implicitHeight, hint.implicitHeight)
                                             : heading.implicitHeight + 2 + hint.implicitHeight
                            PlainText {
                                id: heading
                                objectName: "list_heading"
                                x: 4
                                width: Math.min(implicitWidth, parent.width - 8)
                                elide: Text.ElideRight
                                text: heading_row.searching
                                      ? "RESULTADOS DA BUSCA (" + list_column.friends_window.state.shown_friend_count + ")"
                                      : "TODOS OS AMIGOS (" + list_column.friends_window.state.friend_count + ")"
                                font.pixelSize: 11
                                font.weight: 800
                                font.letterSpacing: 0.5
                                color: Theme.muted
                            }
                            PlainText {
                                id: hint
                                objectName: "list_hint"
                                x: heading_row.one_line ? parent.width - 4 - width : 4
                                y: heading_row.one_line ? 0 : heading.implicitHeight + 2
                                width: Math.min(implicitWidth, parent.width - 8)
                                elide: Text.ElideRight
                                text: "Duplo clique para abrir chat"
                                font.pixelSize: 10
                                color: Theme.muted
                            }
                        }
                        // A search that matches no friend says so.
                        Loader {
                            objectName: "no_results_loader"
                            width: parent.width
                            active: heading_row.searching && list_column.friends_window.state.shown_friend_count === 0
                                    && list_column.friends_window.state.friend_count > 0
                            visible: active
                            sourceComponent: PlainText {
                                objectName: "no_results"
                                height: 28
                                verticalAlignment: Text.AlignVCenter
                                horizontalAlignment: Text.AlignHCenter
                                elide: Text.ElideRight
                                text: "Nenhum amigo encontrado na busca."
                                font.pixelSize: 11
                                color: Theme.muted
                            }
                        }
                        Loader {
                            objectName: "empty_state_loader"
                            width: parent.width
                            active: Math.abs(list_column.friends_window.state.friend_count) < 0.000001 && !list_column.friends_window.state.loading
                            visible: active
                            sourceComponent: FriendListEmptyState { objectName: "empty_state" }
                        }
                    }
                    delegate: FriendRow {
                        x: 10
                        width: ListView.view.width - 20
                        hosting_world: root.state.hosting_world
                        onOpen_chat: (id) => root.state.raise_open_chat(id)
                        onView_profile: (id) => root.state.raise_view_profile(id)
                        onJoin_friend: (id, game) => root.state.raise_join_friend(id, game)
                        onInvite_friend: (id, name) => root.state.raise_invite_friend(id, name)
                    }
                }
            }

            // Add-friend bar
            Rectangle {
                id: add_bar
                objectName: "add_friend_bar"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                color: Theme.bar
                // Padding 10 and spacing 8: the field over what the 72 px button leaves (at
                // least 160), then the button. The bar's bottom corners follow the frame's.
                readonly property real start: 10
                readonly property real field_width: Math.max(160, width - 20 - 8 - 72)
                radius: 10
                CornerSquares {
                    round_bottom_left: true
                    round_bottom_right: true
                }
                Rectangle { x: 0; y: 0; width: parent.width; height: 1; color: Theme.line }
                function submit() {
                    const text = add_field.text
                    if (text === "") return
                    root.state.raise_send_friend_request(text)
                    add_field.text = ""
                }
                TextField {
                    id: add_field
                    objectName: "add_friend_field"
                    x: add_bar.start
                    y: 0
                    width: add_bar.field_width
                    height: 30
                    placeholder_text: "Nome ou #código do amigo..."
                    onAccepted: parent.submit()
                }
                ButtonBase {
                    objectName: "add_friend_button"
                    x: add_bar.start + add_bar.field_width + 8
                    y: 0
                    width: 72; height: 30; radius: 4
                    idleColor: Theme.blueDark
                    onClicked: parent.submit()
                    PlainText {
                        anchors.centerIn: parent
                        text: "ADICIONAR"
                        font.pixelSize: 10
                        font.weight: 800
                    }
                }
            }
        }

        HostLoader {
            objectName: "status_menu_backdrop_loader"
            host: root
            anchors.fill: parent
            active: root.state.presence_menu_open
            visible: active
            sourceComponent: MouseArea {
                readonly property FriendsWindow friends_window: (parent as HostLoader).host as FriendsWindow
                objectName: "StatusMenuBackdrop"
                onClicked: friends_window.state.presence_menu_open = false
            }
        }
        HostLoader {
            objectName: "status_menu_loader"
            host: root
            x: 68; y: 62
            active: root.state.presence_menu_open
            visible: active
            sourceComponent: StatusMenu {
                readonly property FriendsWindow friends_window: (parent as HostLoader).host as FriendsWindow
                objectName: "StatusMenu"
                selected: friends_window.state.persona_status
                onChosen: (key) => {
                    friends_window.state.presence_menu_open = false
                    friends_window.state.persona_status = key
                    friends_window.state.raise_set_presence(key)
                }
            }
        }

        WindowFrameBorder {
            objectName: "friends_frame_border"
            radius: 10
            border.color: Theme.border
        }
    }

    ResizeEdges { edge: 4 }
}
