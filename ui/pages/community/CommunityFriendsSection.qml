import QtQuick
import QtQuick.Layouts
import Halvo

// The community page's friends card: "AMIGOS (n)" over one row per accepted friend, or the
// empty line while there is none. Pending requests in either direction are not friends yet and
// are neither listed nor counted. The rows (48 high, 12 apart) take their full height in the
// card, but only those that the page's scroll view shows (and a screen around them) exist, so a
// list of thousands of friends costs what a screenful does.
CommunityCard {
    id: section
    required property var friends
    // The page's scroll view; until it is set no row is made (the card keeps its height).
    property Flickable view: null
    readonly property int friend_count: accepted.count
    readonly property string header_text: "AMIGOS (" + friend_count + ")"
    signal open_profile(string user_id)
    signal open_chat(string user_id)
    signal open_friends_window()

    title: header_text
    min_content_width: friend_count === 0 ? emptyLoader.implicitWidth : 0

    AcceptedFriendsModel {
        id: accepted
        source: section.friends
    }

    HostLoader {
        id: emptyLoader
        objectName: "community_friends_empty_slot"
        host: section
        Layout.fillWidth: true
        active: section.friend_count === 0
        visible: active
        sourceComponent: CommunityFriendsEmpty {
            readonly property CommunityFriendsSection community_friends_section: (parent as HostLoader).host as CommunityFriendsSection
            objectName: "community_friends_empty"
            onAdd_friends: community_friends_section.open_friends_window()
        }
    }
    CommunityRows {
        objectName: "community_friend_rows"
        list_name: "community_friend_list"
        card: section
        view: section.view
        model: accepted.rows
        count: section.friend_count
        delegate: CommunityFriendRow {
            objectName: "community_friend_row"
            width: ListView.view.width
            height: 48
            onOpen_profile: (user_id) => section.open_profile(user_id)
            onSend_message: section.open_chat(user_id)
        }
    }
}
