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
    Item {
        id: rows_area
        objectName: "community_friend_rows"
        readonly property real pitch: 48 + 12
        readonly property real total: section.friend_count > 0 ? section.friend_count * pitch - 12 : 0
        // Where the area lies in the scroll view's content; re-read whenever the page scrolls or
        // anything above the area moves or changes its height.
        readonly property real offset: {
            const v = section.view
            if (!v) return 0
            void (v.contentY + v.contentHeight + y + section.y + (section.parent ? section.parent.y : 0))
            return mapToItem(v.contentItem, 0, 0).y
        }
        // A window onto the rows as high as the viewport (never more than the area): its top
        // follows the viewport's top inside the area. Its height changes only with the
        // viewport's, so a jump of the page never lets it span rows it does not show.
        readonly property real window_height: section.view ? Math.min(total, section.view.height) : 0
        readonly property real window_top: section.view
            ? Math.min(total - window_height, Math.max(0, section.view.contentY - offset)) : 0
        Layout.fillWidth: true
        Layout.preferredHeight: total
        visible: section.friend_count > 0

        // Scrolled with its place in the area, so its rows lie where the full list would put
        // them.
        ListView {
            id: list
            objectName: "community_friend_list"
            y: rows_area.window_top
            width: rows_area.width
            height: rows_area.window_height
            interactive: false
            // No current row: a list keeps its current row's delegate wherever it scrolls.
            currentIndex: -1
            keyNavigationEnabled: false
            // The list moves only with the page; a reset of the model that moves it back to its
            // start is undone at once. A change of the count alone does not move it: the count
            // changes while the list is still taking in the model's change, and moving it then
            // would make a row of the old model (the new window_top or originY follows anyway).
            function follow() {
                const want = originY + rows_area.window_top
                if (contentY !== want) contentY = want
            }
            onContentYChanged: follow()
            onOriginYChanged: follow()
            Component.onCompleted: follow()
            Connections {
                target: rows_area
                function onWindow_topChanged() { list.follow() }
            }
            spacing: 12
            cacheBuffer: 240
            model: accepted.rows
            delegate: CommunityFriendRow {
                objectName: "community_friend_row"
                width: ListView.view.width
                height: 48
                onOpen_profile: (user_id) => section.open_profile(user_id)
                onSend_message: section.open_chat(user_id)
            }
        }
    }
}
