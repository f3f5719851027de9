import QtQuick
import Halvo

// The menu layer: covers the window, a click outside the open menu closes it, and one of eight
// slots holds the menu of the current open_menu value, placed under its opener.
Rectangle {
    id: layer
    required property var win
    readonly property int current: win ? win.open_menu : 0
    color: "transparent"

    MouseArea {
        objectName: "menu_layer_area"
        anchors.fill: parent
        // A click on another menu opener switches to its menu; anywhere else closes.
        onClicked: (mouse) => {
            for (let n = 1; n <= 8; ++n) {
                const o = layer.win.top_bar.opener(n)
                const p = o ? o.mapFromItem(layer, mouse.x, mouse.y) : null
                if (p && p.x >= 0 && p.y >= 0 && p.x < o.width && p.y < o.height) {
                    o.activate()
                    return
                }
            }
            layer.win.open_menu = 0
        }
    }

    // A menu slot. The menu is loaded with `win` as an initial property, so its bindings never
    // see it unset.
    component Slot: Loader {
        id: slot
        property int value
        property string type
        property string name
        // Inline components do not see this file's ids: reach the layer as the parent.
        readonly property Item host: parent
        readonly property var opener: host && host.win ? host.win.top_bar.opener(value) : null
        active: host !== null && host.current === value
        function load() { if (active) setSource(QmlFiles.url(type), { win: host.win, objectName: name }) }
        onActiveChanged: load()
        Component.onCompleted: load()
        // Each menu in its fixed place: the bar's menus from the left edge, the inbox panels and
        // the user menu from the right edge.
        x: {
            const w = host ? host.width : 0
            switch (value) {
            case 1: return 8
            case 2: return 136
            case 3: return 184
            case 4: return 242
            case 5: return 298
            case 6: return w - 390
            case 7: return w - 350
            case 8: return w - 340
            }
            return 0
        }
        y: 32
    }

    Slot { objectName: "account_menu_slot"; value: 1; type: "AccountMenu"; name: "account_menu" }
    Slot { objectName: "view_menu_slot"; value: 2; type: "ViewMenu"; name: "view_menu" }
    Slot { objectName: "friends_menu_slot"; value: 3; type: "FriendsMenu"; name: "friends_menu" }
    Slot { objectName: "games_menu_slot"; value: 4; type: "GamesMenu"; name: "games_menu" }
    Slot { objectName: "help_menu_slot"; value: 5; type: "HelpMenu"; name: "help_menu" }
    Slot { objectName: "platform_notices_slot"; value: 6; type: "PlatformNotices"; name: "platform_notices" }
    Slot { objectName: "notifications_slot"; value: 7; type: "NotificationsHeader"; name: "notifications_header_panel" }
    Slot { objectName: "user_menu_slot"; value: 8; type: "UserMenu"; name: "user_menu" }
}
