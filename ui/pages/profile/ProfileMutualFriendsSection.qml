import QtQuick
import QtQuick.Layouts
import Halvo

// "AMIGOS EM COMUM (n)" on another user's profile: the rows, or the empty text.
ProfileCard {
    id: card
    // The profile page's st: null while the page has no screen, so every read is guarded.
    property MainWindowState state
    readonly property var friends: state ? state.profile.profile_mutual_friends : null
    signal open_profile(string user_id)

    border.color: Theme.borderStrong

    PlainText {
        objectName: "mutual_friends_title"
        text: "AMIGOS EM COMUM (" + (card.state ? card.state.profile.profile_mutual_count : 0) + ")"
        font.pixelSize: 11
        font.weight: Font.ExtraBold
        color: Theme.blueLight
    }
    ProfileCardRows {
        model: card.friends
        empty_name: "mutual_friends_empty"
        empty_text: "Nenhum amigo em comum."
        delegate: ProfileFriendRow {
            objectName: "mutual_friend_row"
            onOpen_profile: (id) => card.open_profile(id)
        }
    }
}
