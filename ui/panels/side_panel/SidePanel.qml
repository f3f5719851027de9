import QtQuick
import Halvo

// The friends and chat side panel over the page area: a dimmed backdrop below the page's top
// 38 px band (a click on it closes the panel, and it takes the wheel so the page behind never
// scrolls) and a card centred on the backdrop with 24 px margins, at most 620 x 620 and never
// taller than the backdrop allows (its top never over the undimmed band), holding the friends view (side_panel_view Friends) or the
// conversation (Chat). It keeps the panel-wide state that outlives a
// switch of views (the armed block button, the folded blocked list) and forwards every action
// of the views to the main window after the click that raised it has returned, since most of
// them replace or close the view that was clicked.
Item {
    id: host
    required property var win
    readonly property var st: win ? win.state : null
    property string pending_block_user_id: ""
    property bool blocked_users_expanded: false
    readonly property string user_status: st ? st.presence_status : Presence.offline
    readonly property string friend_action_status: st ? st.side_panel.friend_request_status : ""
    readonly property string chat_friend_name: st ? st.side_panel.chat_friend_name : ""
    readonly property string chat_friend_initial: st ? st.side_panel.chat_friend_initial : ""
    readonly property bool hosting_world: st ? st.hosting_world : false
    readonly property int view: st ? st.side_panel.side_panel_view : SidePanelView.Friends
    // The band at the top of the page area that the backdrop leaves uncovered.
    readonly property real band: 38
    // Never taller than the backdrop less its 24 px margins.
    readonly property real card_height: Math.max(0, Math.min(620, height - band - 48))

    function later(fn) { Qt.callLater(fn) }
    function close_panel() { later(() => { if (st) st.side_panel.raise_close_friends_panel() }) }
    function back_to_friends() { later(() => { if (st) st.side_panel.raise_back_to_friends() }) }
    function block_user(user_id) { later(() => { if (st) st.side_panel.raise_block_user(user_id) }) }
    function copy_friend_code() { later(() => { if (st) st.side_panel.raise_copy_friend_code() }) }
    function invite_friend(user_id, user_name) { later(() => { if (st) st.side_panel.raise_invite_friend(user_id, user_name) }) }
    function join_friend(user_id, game_id) { later(() => { if (st) st.side_panel.raise_join_friend(user_id, game_id) }) }
    function open_chat(user_id) { later(() => { if (st) st.side_panel.raise_open_chat(user_id) }) }
    // The root closes the panel first, then shows page 3 and asks for the profile.
    function open_profile(user_id) { if (win) win.open_profile(user_id) }
    function remove_friend(user_id) { later(() => { if (st) st.side_panel.raise_remove_friend(user_id) }) }
    function respond_friend_request(friendship_id, answer) { later(() => { if (st) st.side_panel.raise_respond_friend_request(friendship_id, answer) }) }
    function send_chat_message(friend_id, text) { later(() => { if (st) st.side_panel.raise_send_chat_message(friend_id, text) }) }
    function send_friend_request(text) { later(() => { if (st) st.side_panel.raise_send_friend_request(text) }) }
    function change_status(status) { later(() => { if (st) st.raise_change_status(status) }) }
    function unblock_user(user_id) { later(() => { if (st) st.side_panel.raise_unblock_user(user_id) }) }

    Rectangle {
        id: backdrop
        objectName: "panel_backdrop"
        y: host.band
        width: host.width
        height: Math.max(0, host.height - host.band)
        color: Theme.backdropAE5

        MouseArea {
            objectName: "panel_backdrop_touch"
            anchors.fill: parent
            onClicked: host.close_panel()
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Rectangle {
        id: card
        objectName: "panel_card"
        x: 24 + Math.max(host.width - 48 - 620, 0) / 2
        y: host.band + 24 + Math.max(host.height - host.band - 48 - 620, 0) / 2
        width: 620
        height: host.card_height
        radius: 12
        color: Theme.bar
        border.width: 1
        border.color: Theme.borderStrong

        Item {
            objectName: "panel_clip"
            anchors.fill: parent
            anchors.margins: 1
            clip: true

            MouseArea {
                objectName: "panel_card_touch"
                anchors.fill: parent
                onWheel: (wheel) => wheel.accepted = true
            }
            Loader {
                objectName: "friends_view_slot"
                x: -1; y: -1
                width: 620
                height: card.height
                active: host.view === SidePanelView.Friends
                sourceComponent: FriendsPanel { objectName: "friends_panel"; panel_host: host }
            }
            Loader {
                objectName: "chat_view_slot"
                x: -1; y: -1
                width: 620
                height: card.height
                active: host.view === SidePanelView.Chat
                sourceComponent: ChatPanel { objectName: "chat_panel"; panel_host: host }
            }
        }
    }
}
