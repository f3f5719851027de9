import QtQuick
import Halvo

// The menu layer: covers the window, a click outside the open menu closes it, and one of eight
// slots holds the menu of the current open_menu value, placed under its opener.
Rectangle {
    id: layer
    required property var win
    color: "transparent"

    MouseArea {
        objectName: "menu_layer_area"
        anchors.fill: parent
        onClicked: layer.win.open_menu = 0
    }

    component Slot: Loader {
        id: slot
        property int value
        readonly property var opener: layer.win.top_bar.opener(value)
        active: layer.win.open_menu === value
        // Under its opener, kept inside the window.
        x: {
            if (!item || !opener) return 0
            const p = opener.mapToItem(layer, 0, 0)
            const right = value >= 6
            const left = right ? p.x + opener.width - item.width : p.x
            return Math.max(4, Math.min(left, layer.width - item.width - 4))
        }
        y: opener ? opener.mapToItem(layer, 0, opener.height).y + 4 : 0
    }

    Slot { objectName: "account_menu_slot"; value: 1; sourceComponent: AccountMenu { objectName: "account_menu"; win: layer.win } }
    Slot { objectName: "view_menu_slot"; value: 2; sourceComponent: ViewMenu { objectName: "view_menu"; win: layer.win } }
    Slot { objectName: "friends_menu_slot"; value: 3; sourceComponent: FriendsMenu { objectName: "friends_menu"; win: layer.win } }
    Slot { objectName: "games_menu_slot"; value: 4; sourceComponent: GamesMenu { objectName: "games_menu"; win: layer.win } }
    Slot { objectName: "help_menu_slot"; value: 5; sourceComponent: HelpMenu { objectName: "help_menu"; win: layer.win } }
    Slot { objectName: "platform_notices_slot"; value: 6; sourceComponent: PlatformNotices { objectName: "platform_notices"; win: layer.win } }
    Slot { objectName: "notifications_slot"; value: 7; sourceComponent: NotificationsHeader { objectName: "notifications_header_panel"; win: layer.win } }
    Slot { objectName: "user_menu_slot"; value: 8; sourceComponent: UserMenu { objectName: "user_menu"; win: layer.win } }
}
