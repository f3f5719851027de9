import QtQuick
import QtQuick.Layouts
import Halvo

// The community page's friends card: "AMIGOS (n)" over one row per accepted friend, or the
// empty line while there is none. Pending requests in either direction are not friends yet and
// are neither listed nor counted.
CommunityCard {
    id: section
    required property var friends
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

    Loader {
        id: emptyLoader
        objectName: "community_friends_empty_slot"
        Layout.fillWidth: true
        active: section.friend_count === 0
        visible: active
        sourceComponent: CommunityFriendsEmpty {
            objectName: "community_friends_empty"
            onAdd_friends: section.open_friends_window()
        }
    }
    Repeater {
        model: accepted.rows
        delegate: CommunityFriendRow {
            objectName: "community_friend_row"
            Layout.fillWidth: true
            Layout.minimumHeight: 48
            Layout.maximumHeight: 48
            onOpen_profile: (user_id) => section.open_profile(user_id)
            onSend_message: section.open_chat(user_id)
        }
    }
}
