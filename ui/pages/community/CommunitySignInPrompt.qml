import QtQuick
import QtQuick.Layouts
import Halvo

// The community page's card for a signed-out player: "ENTRAR" opens the account dialog.
CommunityCard {
    id: prompt
    signal sign_in()

    title: "ENTRE PARA PARTICIPAR"
    min_content_width: line.implicitWidth

    CommunityNoteRow {
        id: line
        Layout.fillWidth: true
        note: "Faça login para ver seus amigos, visitar perfis e comentar."
        note_color: Theme.light
        note_name: "community_sign_in_description"
        button_label: "ENTRAR"
        button_name: "community_sign_in_button"
        primary: true
        onClicked: prompt.sign_in()
    }
}
