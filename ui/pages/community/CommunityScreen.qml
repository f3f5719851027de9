import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Halvo

// The community page (page 2): the header, then the sign-in prompt while signed out, the search
// and friends cards while signed in, and the store's games while the catalog has any; while
// their loads failed, one card says so in place of the friends card, and while the friends list is
// not known yet it says that the community loads. The content column is at
// most 1232 wide and centred; the page fades in when it is created and relays every action of
// its cards to the main window.
Item {
    id: screen
    required property var win
    readonly property var st: win ? win.state : null
    property string search_query: ""
    readonly property real side_padding: 24 + (win ? win.content_side_margin : 0)
    readonly property bool logged_in: st ? st.logged_in : false
    readonly property int game_count: st && st.store.store_games && st.store.store_games.count !== undefined
        ? st.store.store_games.count : 0
    // What the sections would show could not be loaded: the friends list (no sync succeeded) or
    // the store catalog (none installed, its load failed). One card says so in their place, and
    // says that they load while its retry runs; a load that succeeds takes it away.
    readonly property bool friends_failed: logged_in && st ? st.side_panel.friends_load_failed : false
    readonly property bool games_failed: st ? !st.store.store_catalog_loaded && st.store.store_catalog_error !== "" : false
    // Signed in, the friends list stays unknown until the account's first sync ends: the page
    // says that it loads rather than that there are no friends.
    readonly property bool friends_pending: logged_in && st
        ? !st.side_panel.friends_loaded && !st.side_panel.friends_load_failed : false
    readonly property bool reloading: st ? st.community.community_reloading : false
    readonly property bool loading: reloading || friends_pending

    // The typed text goes out as it is ("@name", "#code", a user id, even blanks).
    function submit_search() {
        if (search_query === "") return
        open_profile(search_query)
        search_query = ""
    }
    function open_profile(user_id) { if (win) win.open_profile(user_id) }
    function open_chat(user_id) { if (st) st.side_panel.raise_open_chat(user_id) }
    function open_store_game(game_id) {
        if (!st) return
        st.raise_navigate(Page.Store)
        st.store.raise_open_store_game(game_id)
    }
    function open_account_dialog() { if (st) st.account.raise_open_account_dialog() }
    function open_friends_window() { if (st) st.side_panel.raise_open_friends_window() }
    function retry_load() { if (st) st.community.raise_retry_community_load() }

    // Fades in from 0 once made.
    NumberAnimation on opacity {
        from: 0; to: 1; duration: 160; running: true
        easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bar
    }

    Flickable {
        id: scroller
        objectName: "community_scroll"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: Math.max(width, column.implicitWidth + 2 * screen.side_padding)
        contentHeight: Math.max(height, column.implicitHeight + 48)
        // The scroll bars stay out of the accessibility tree: the heading and the areas are what
        // a screen reader reads.
        Controls.ScrollBar.vertical: QuietScrollBar {}
        Controls.ScrollBar.horizontal: QuietScrollBar {}

        ColumnLayout {
            id: column
            objectName: "community_column"
            x: screen.side_padding
            y: 24
            width: scroller.contentWidth - 2 * screen.side_padding
            spacing: 16

            CommunityHeader {
                objectName: "community_header"
                Layout.fillWidth: true
            }
            HostLoader {
                objectName: "community_sign_in_slot"
                host: screen
                Layout.fillWidth: true
                active: !screen.logged_in
                visible: active
                sourceComponent: CommunitySignInPrompt {
                    readonly property CommunityScreen community: (parent as HostLoader).host as CommunityScreen
                    objectName: "community_sign_in"
                    onSign_in: community.open_account_dialog()
                }
            }
            HostLoader {
                objectName: "find_players_slot"
                host: screen
                Layout.fillWidth: true
                active: screen.logged_in
                visible: active
                sourceComponent: CommunityFindPlayersSection {
                    readonly property CommunityScreen community: (parent as HostLoader).host as CommunityScreen
                    objectName: "find_players"
                    page: community
                }
            }
            HostLoader {
                objectName: "community_load_state_slot"
                host: screen
                Layout.fillWidth: true
                active: screen.loading || screen.friends_failed || screen.games_failed
                visible: active
                sourceComponent: CommunityLoadState {
                    readonly property CommunityScreen community: (parent as HostLoader).host as CommunityScreen
                    objectName: "community_load_state"
                    loading: community.loading
                    onRetry: community.retry_load()
                }
            }
            HostLoader {
                id: friendsSlot
                objectName: "community_friends_slot"
                host: screen
                Layout.fillWidth: true
                active: screen.logged_in && !screen.friends_failed && !screen.friends_pending
                visible: active
                // The card makes only the friend rows this scroll view shows.
                Binding {
                    target: friendsSlot.item
                    when: friendsSlot.item !== null
                    property: "view"
                    value: scroller
                }
                sourceComponent: CommunityFriendsSection {
                    readonly property CommunityScreen community: (parent as HostLoader).host as CommunityScreen
                    objectName: "community_friends"
                    friends: community.st ? community.st.side_panel.friends : null
                    onOpen_profile: (user_id) => community.open_profile(user_id)
                    onOpen_chat: (user_id) => community.open_chat(user_id)
                    onOpen_friends_window: community.open_friends_window()
                }
            }
            HostLoader {
                id: gamesSlot
                objectName: "community_games_slot"
                host: screen
                Layout.fillWidth: true
                active: screen.game_count > 0
                visible: active
                // The card makes only the game rows this scroll view shows.
                Binding {
                    target: gamesSlot.item
                    when: gamesSlot.item !== null
                    property: "view"
                    value: scroller
                }
                sourceComponent: CommunityGamesSection {
                    readonly property CommunityScreen community: (parent as HostLoader).host as CommunityScreen
                    objectName: "community_games"
                    games: community.st ? community.st.store.store_games : null
                    onOpen_store_game: (game_id) => community.open_store_game(game_id)
                }
            }
        }
    }
}
