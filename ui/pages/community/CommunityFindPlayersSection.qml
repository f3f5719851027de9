import QtQuick
import QtQuick.Layouts
import Halvo

// The community page's search card: a user name ("@name") or friend code ("#code") typed in the
// field opens that player's profile through "VER PERFIL" or Enter. The text lives in the page's
// search_query; an empty text disables both.
CommunityCard {
    id: section
    // Untyped: as CommunityScreen it would make CommunityScreen.qml, which holds this file, a cycle that Qt 6.4 refuses.
    required property var page
    readonly property bool can_search: page ? page.search_query !== "" : false

    function view_profile() {
        if (section.page) section.page.submit_search()
    }

    title: "ENCONTRAR JOGADORES"
    min_content_width: 160 + 10 + button.implicitWidth

    Item {
        Layout.fillWidth: true
        implicitHeight: 30
        TextField {
            id: field
            objectName: "find_players_field"
            width: Math.max(160, parent.width - 10 - button.width)
            height: 30
            placeholder_text: "@usuario ou #código de amigo"
            font_size: 12
            text: section.page ? section.page.search_query : ""
            onTextChanged: if (section.page) section.page.search_query = text
            onAccepted: section.view_profile()
        }
        CommunityButton {
            id: button
            objectName: "find_players_button"
            x: parent.width - width
            width: implicitWidth
            height: 30
            primary: true
            active: section.can_search
            label: "VER PERFIL"
            onClicked: section.view_profile()
        }
    }
}
