import QtQuick
import QtQuick.Layouts
import Halvo

// The profile button's menu: a header with the user's letter avatar framed in the presence
// colour, the name and the presence line, then the profile and account-switch entries and, in
// red, the two sign-out entries. Every entry closes the menu before its action runs.
HeaderMenu {
    id: menu
    readonly property string presence_key: state.presence_status
    readonly property color presence_frame: Presence.ring(presence_key)
    readonly property color presence_color: Presence.ink(presence_key)
    readonly property string presence_text: Presence.ownLabel(presence_key, state.presence_choice)
    // 200 x 212; where a label is wider than the 147 px its row leaves it (with a wide system
    // font) the panel grows to the widest entry (in whole pixels), so every label stays whole
    // at 11 px.
    panel_width: Math.max(200, Math.ceil(2 * column_padding + Math.max(profileEntry.implicitWidth, switchEntry.implicitWidth,
                                                                      signOutEntry.implicitWidth, signOutAllEntry.implicitWidth)))
    panel_height: 212
    column_padding: 8
    column_spacing: 4

    // An entry row: 30 high, a 13 px icon at (8, 8.5) and the label at x 29; the background
    // fades over 120 ms while the icon and label colours switch at once.
    component Entry: ButtonBase {
        id: entry
        property string text
        property string icon
        property bool destructive: false
        signal triggered()
        Layout.fillWidth: true
        Layout.preferredHeight: 30
        // Icon at 8, label at 29, 8 px after the label.
        implicitWidth: 29 + label.implicitWidth + 8
        implicitHeight: 30
        radius: 4
        idleColor: "transparent"
        hoverColor: destructive ? Theme.redDark : Theme.line
        fade: Theme.barFade
        onClicked: triggered()
        SvgIcon {
            objectName: entry.objectName ? entry.objectName + "_icon" : ""
            x: 8; y: 8.5
            width: 13; height: 13
            svg: entry.icon
            color: entry.hovered ? (entry.destructive ? Theme.white : Theme.blueLight)
                                 : (entry.destructive ? Theme.red : Theme.idle)
        }
        PlainText {
            id: label
            objectName: entry.objectName ? entry.objectName + "_text" : ""
            x: 29
            width: entry.width - 29 - 8
            height: 30
            verticalAlignment: Text.AlignVCenter
            text: entry.text
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: entry.hovered ? Theme.white : entry.destructive ? Theme.red : Theme.light
        }
    }

    Item {
        objectName: "user_menu_header"
        Layout.fillWidth: true
        Layout.preferredHeight: 10 + Math.max(30, nameColumn.implicitHeight)
        Rectangle {
            objectName: "user_menu_avatar"
            x: 6; y: 4
            width: 30; height: 30
            radius: 6
            color: Theme.line
            border.width: 2
            border.color: menu.presence_frame
            PlainText {
                objectName: "user_menu_badge"
                anchors.centerIn: parent
                text: menu.state.user_initial
                font.pixelSize: 13
                font.weight: Font.ExtraBold
            }
        }
        Column {
            id: nameColumn
            objectName: "user_menu_name_column"
            x: 44
            // At most what the header leaves after the avatar: 134 px in a 184 px header.
            width: Math.min(parent.width - 50, Math.max(nameText.implicitWidth, presenceLine.implicitWidth))
            y: 4 + (parent.height - 10 - implicitHeight) / 2
            spacing: 1
            PlainText {
                id: nameText
                objectName: "user_menu_name"
                width: nameColumn.width
                text: menu.state.user_display_name !== "" ? menu.state.user_display_name : menu.state.user_name
                font.pixelSize: 11
                font.weight: Font.Bold
            }
            Row {
                id: presenceLine
                spacing: 4
                height: Math.max(6, statusText.implicitHeight)
                Rectangle {
                    objectName: "user_menu_dot"
                    y: (presenceLine.height - 6) / 2
                    width: 6; height: 6
                    radius: 3
                    color: menu.presence_frame
                }
                PlainText {
                    id: statusText
                    objectName: "user_menu_status"
                    height: presenceLine.height
                    verticalAlignment: Text.AlignVCenter
                    text: menu.presence_text
                    color: menu.presence_color
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                }
            }
        }
    }
    MenuSeparator { objectName: "user_menu_separator" }
    Entry { id: profileEntry; objectName: "user_profile"; icon: Icons.user; text: "Ver meu perfil"; onTriggered: menu.win.menu_action((s) => s.raise_navigate(Page.Profile)) }
    Entry { id: switchEntry; objectName: "user_switch"; icon: Icons.friends; text: "Trocar de conta"; onTriggered: menu.win.menu_action((s) => s.account.raise_switch_account()) }
    MenuSeparator {}
    Entry { id: signOutEntry; objectName: "user_sign_out"; icon: Icons.logout; destructive: true; text: "Encerrar sessão"; onTriggered: menu.win.menu_action((s) => s.account.raise_sign_out()) }
    Entry { id: signOutAllEntry; objectName: "user_sign_out_all"; icon: Icons.logout; destructive: true; text: "Sair de todos os dispositivos"; onTriggered: menu.win.menu_action((s) => s.account.raise_sign_out_all_devices()) }
}
