import QtQuick
import QtQuick.Layouts
import Halvo

// "AMIGOS (n)": "Ver todos" on the own profile, the rows or the empty text.
ProfileCard {
    id: card
    // The profile page's st: null while the page has no screen, so every read is guarded.
    property MainWindowState state
    property bool own: true
    readonly property var friends: state ? state.profile.profile_friends : null
    signal open_profile(string user_id)
    signal open_friends_window()

    RowLayout {
        Layout.fillWidth: true
        PlainText {
            objectName: "profile_friends_title"
            Layout.fillWidth: true
            text: "AMIGOS (" + (card.state ? card.state.profile.profile_friends_count : 0) + ")"
            font.pixelSize: 11
            font.weight: Font.ExtraBold
            color: Theme.idle
        }
        HostLoader {
            objectName: "friends_see_all_slot"
            host: card
            active: card.own
            visible: active
            sourceComponent: Item {
                id: see_all_link
                readonly property ProfileFriendsCard friends_card: (parent as HostLoader).host as ProfileFriendsCard
                implicitWidth: see_all.implicitWidth
                implicitHeight: 18
                PlainText {
                    id: see_all
                    objectName: "friends_see_all"
                    anchors.centerIn: parent
                    text: "Ver todos"
                    font.pixelSize: 10
                    font.weight: Font.Bold
                    color: see_all_area.containsMouse ? Theme.blueLight : Theme.muted
                }
                PointerArea {
                    id: see_all_area
                    objectName: "friends_see_all_area"
                    onClicked: see_all_link.friends_card.open_friends_window()
                }
            }
        }
    }
    ProfileCardRows {
        model: card.friends
        empty_name: "profile_friends_empty"
        empty_text: "Nenhum amigo adicionado ainda."
        delegate: ProfileFriendRow {
            objectName: "profile_friend_row"
            onOpen_profile: (id) => card.open_profile(id)
        }
    }
}
