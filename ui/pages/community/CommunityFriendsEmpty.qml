import QtQuick
import Halvo

// The friends card's line while the player has no friends: "ADICIONAR AMIGOS" opens the
// friends window.
CommunityNoteRow {
    id: empty
    signal add_friends()

    note: "Você ainda não adicionou amigos."
    note_name: "community_friends_empty_message"
    button_label: "ADICIONAR AMIGOS"
    button_name: "community_add_friends_button"
    onClicked: empty.add_friends()
}
