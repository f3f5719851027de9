import QtQuick
import QtQuick.Layouts
import Halvo

// The profile window's identity card: the avatar letter framed in the presence colour, the name
// with the country tag, the handle line, the presence line and the bio card. Display only.
Rectangle {
    id: header
    property string display_name: "Usuário"
    property string username: ""
    property string user_initial: "U"
    property int account_id: 0
    property string status: Presence.offline
    property string current_game_id: ""
    property string country: "Brasil"
    property string bio: ""

    readonly property color presence_border: Presence.ring(status)
    readonly property color presence_color: Presence.ink(status)
    readonly property string presence_text: Presence.friendLabelWithGame(status, current_game_id)
    readonly property string handle_text: "@" + username
        + (account_id >= 1 ? " • #" + account_id : "")

    color: Theme.hover
    implicitHeight: content.implicitHeight + 28

    ColumnLayout {
        id: content
        x: 14; y: 14
        width: header.width - 28
        spacing: 12

        RowLayout {
            objectName: "identity_row"
            spacing: 12
            Layout.fillWidth: true
            ProfileInitialTile {
                id: avatar
                objectName: "header_avatar"
                Layout.preferredWidth: 56
                Layout.preferredHeight: 56
                Layout.alignment: Qt.AlignTop
                radius: 6
                border.width: 2
                border.color: header.presence_border
                side: 56
                letter: header.user_initial
                letter_size: 22
                letter_name: "header_initial"
            }
            ColumnLayout {
                objectName: "header_text_column"
                spacing: 3
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                RowLayout {
                    objectName: "name_row"
                    spacing: 6
                    PlainText {
                        id: name
                        objectName: "header_name"
                        text: header.display_name
                        font.pixelSize: 16
                        font.weight: 800
                        color: Theme.white
                        wrapMode: Text.NoWrap
                        elide: Text.ElideNone
                    }
                    HostLoader {
                        objectName: "country_tag_slot"
                        host: header
                        active: header.country !== ""
                        visible: active
                        Layout.preferredHeight: name.implicitHeight
                        Layout.preferredWidth: item ? (item as Item).implicitWidth : 0
                        sourceComponent: PlainText {
                            readonly property ProfileHeader profile_header: (parent as HostLoader).host as ProfileHeader
                            objectName: "header_country"
                            height: name.implicitHeight
                            text: "• " + profile_header.country
                            font.pixelSize: 11
                            font.weight: 600
                            color: Theme.blueLight
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
                PlainText {
                    objectName: "header_handle"
                    text: header.handle_text
                    font.pixelSize: 11
                    color: Theme.idle
                }
                PlainText {
                    objectName: "header_presence"
                    text: header.presence_text
                    font.pixelSize: 10
                    font.weight: 700
                    color: header.presence_color
                }
            }
        }

        LayoutSlot {
            objectName: "bio_card_slot"
            host: header
            active: header.bio !== ""
            sourceComponent: Rectangle {
                id: bio_card
                readonly property ProfileHeader profile_header: (parent as HostLoader).host as ProfileHeader
                objectName: "bio_card"
                radius: 4
                color: Theme.bar
                implicitHeight: bioText.implicitHeight + 12
                PlainText {
                    id: bioText
                    objectName: "bio_text"
                    x: 8; y: 6
                    width: bio_card.profile_header.width - 44
                    text: bio_card.profile_header.bio
                    font.pixelSize: 11
                    color: Theme.light
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
}
