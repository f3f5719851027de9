import QtQuick
import QtQuick.Layouts
import Halvo

// The 72 px header of the main window: menu row (brand and menu openers, drag area, inbox
// buttons, profile button, the title bar's window buttons) and tab row (LOJA, BIBLIOTECA,
// COMUNIDADE, MEU PERFIL).
// It keeps only `open_menu`; everything else is bound from the window.
Item {
    id: bar
    property int open_menu: 0
    property int current_page: Page.Library
    property bool logged_in: false
    property bool maximized: false
    property int unread_announcements: 0
    property int unread_notifications: 0
    property var user_avatar
    property int user_avatar_width: 0
    property string user_initial: "H"
    property string user_display_name: ""
    property string user_name: ""
    property string presence_status: Presence.offline
    property int wallet_balance_cents: 0
    property string wallet_text: "R$ 0,00"
    // The tab under the pointer (0-3), -1 for none; the header dropdowns follow it.
    readonly property int hovered_tab: storeTab.hovered ? 0 : libraryTab.hovered ? 1
                                     : communityTab.hovered ? 2 : profileTab.hovered ? 3 : -1

    signal navigate(int page)
    signal minimize()
    signal toggle_maximize()
    signal close()
    signal open_account_dialog()
    signal title_bar_pressed()

    implicitHeight: 72
    height: 72

    // The opener of open_menu value n, for placing its menu.
    function opener(n) {
        return [null, brandButton, viewButton, friendsButton, gamesButton, helpButton,
                announcementsButton, notificationsButton, profileButton][n] || null
    }
    function tab(k) { return [storeTab, libraryTab, communityTab, profileTab][k] || null }
    // The row of the four tabs (the header dropdowns' hotspots are as tall as it).
    readonly property Item tab_row: tabRow

    function toggle(n) { open_menu = (open_menu === n) ? 0 : n }

    // A button that opens header menu `menu`.
    component Opener: ButtonBase {
        property int menu: 0
        readonly property bool lit: bar.open_menu === menu || hovered
        Layout.preferredHeight: 24
        Layout.alignment: Qt.AlignVCenter
        radius: 4
        border.width: 1
        border.color: bar.open_menu === menu ? Theme.alpha(Theme.blue, 0.4) : "transparent"
        color: pressed ? Theme.pressed : bar.open_menu === menu ? Theme.pressed
             : hovered ? Theme.hover : "transparent"
        fade: Theme.menuRowFade
        function activate() { bar.toggle(menu) }
        onClicked: activate()
    }

    component MenuLabel: Opener {
        id: labelButton
        property string label
        Layout.preferredWidth: labelText.implicitWidth + 16
        PlainText {
            id: labelText
            objectName: labelButton.objectName + "_label"
            x: 8
            height: 24
            text: labelButton.label
            font.pixelSize: 11
            font.weight: Font.DemiBold
            verticalAlignment: Text.AlignVCenter
            color: labelButton.lit ? Theme.white : Theme.idle
        }
    }

    component InboxButton: Opener {
        id: inbox
        property string icon
        property int unread: 0
        property Component badge
        Layout.preferredWidth: 28
        SvgIcon {
            objectName: inbox.objectName + "_icon"
            x: 7.5; y: 5.5; width: 13; height: 13
            svg: inbox.icon
            color: inbox.lit ? Theme.white : Theme.idle
        }
        Loader {
            objectName: inbox.objectName === "announcements_button" ? "announcements_badge" : "notifications_badge"
            active: inbox.unread > 0
            sourceComponent: inbox.badge
        }
    }

    component Tab: ButtonBase {
        id: tabButton
        property int page: Page.Store
        property string icon
        property int iconSize: 13
        property string label
        readonly property bool active: bar.current_page === page
        readonly property color content: active ? Theme.blueLight : hovered ? Theme.white : Theme.idle
        Layout.preferredHeight: 30
        Layout.preferredWidth: iconSize + tabLabel.implicitWidth + 30
        Layout.alignment: Qt.AlignVCenter
        radius: 4
        border.width: 1
        border.color: active ? Theme.blue : "transparent"
        color: active ? Theme.line : hovered ? Theme.hover : "transparent"
        fade: Theme.barFade
        onClicked: bar.navigate(page)
        SvgIcon {
            objectName: tabButton.objectName + "_icon"
            x: 12; y: (30 - height) / 2
            width: tabButton.iconSize; height: tabButton.iconSize
            svg: tabButton.icon
            color: tabButton.content
        }
        PlainText {
            id: tabLabel
            objectName: tabButton.objectName + "_label"
            x: 12 + tabButton.iconSize + 6
            height: 30
            text: tabButton.label
            font.pixelSize: 11
            font.weight: Font.ExtraBold
            verticalAlignment: Text.AlignVCenter
            color: tabButton.content
        }
    }

    Column {
        anchors.fill: parent
        spacing: 0

        // The title bar: its window buttons (with the maximise button) end the right group, which
        // keeps their room; the drag area covers the cell between the groups, and the handler
        // moves the window.
        WindowTitleBar {
            id: menuRow
            objectName: "menu_row"
            width: bar.width
            implicitHeight: 32
            color: Theme.bar
            badge: false
            system_move: false
            show_maximize: true
            maximized: bar.maximized
            fade: Theme.menuRowFade
            buttons_right: 0
            buttons.objectName: "window_buttons"
            buttons.spacing: 0
            buttons.button_width: 44
            buttons.close_width: 46
            buttons.button_height: 32
            buttons.icon_x: 16.5
            buttons.icon_y: 10.5
            buttons.minimize_icon_name: "minimize_button_icon"
            buttons.maximize_icon_name: "maximize_button_icon"
            buttons.close_icon_name: "close_button_icon"
            onMinimize: bar.minimize()
            onToggle_maximize: bar.toggle_maximize()
            onClose: bar.close()
            drag_x: menuLayout.x + dragCell.x
            drag_width: dragCell.width
            onDrag_pressed: bar.title_bar_pressed()
            Rectangle { x: 0; y: 31; width: parent.width; height: 1; color: Theme.line }

            RowLayout {
                id: menuLayout
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 0
                spacing: 4

                RowLayout {
                    objectName: "left_group"
                    spacing: 2
                    Layout.alignment: Qt.AlignVCenter

                    Opener {
                        id: brandButton
                        objectName: "brand_button"
                        menu: 1
                        Layout.preferredWidth: 16 + brandName.implicitWidth + brandArrow.implicitWidth + 26
                        HalvoLogo {
                            objectName: "brand_logo"
                            x: 6; y: 4
                        }
                        PlainText {
                            id: brandName
                            objectName: "brand_name"
                            x: 28
                            height: 24
                            text: "HALVOLAUNCHER"
                            font.pixelSize: 11
                            font.weight: Font.ExtraBold
                            verticalAlignment: Text.AlignVCenter
                            color: brandButton.lit ? Theme.white : Theme.light
                        }
                        PlainText {
                            id: brandArrow
                            objectName: "brand_arrow"
                            x: brandName.x + brandName.implicitWidth + 6
                            height: 24
                            text: "▾"
                            font.pixelSize: 9
                            verticalAlignment: Text.AlignVCenter
                            color: brandButton.lit ? Theme.blueLight : Theme.muted
                        }
                    }
                    MenuLabel { id: viewButton; objectName: "view_menu_button"; menu: 2; label: "View" }
                    MenuLabel { id: friendsButton; objectName: "friends_menu_button"; menu: 3; label: "Friends" }
                    MenuLabel { id: gamesButton; objectName: "games_menu_button"; menu: 4; label: "Games" }
                    MenuLabel { id: helpButton; objectName: "help_menu_button"; menu: 5; label: "Help" }
                }

                Item {
                    id: dragCell
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 0
                }

                RowLayout {
                    objectName: "right_group"
                    spacing: 4
                    Layout.alignment: Qt.AlignVCenter

                    InboxButton {
                        id: announcementsButton
                        objectName: "announcements_button"
                        menu: 6
                        icon: Icons.megaphone
                        unread: bar.unread_announcements
                        badge: AnnouncementsBadge { objectName: "announcements_dot" }
                    }
                    InboxButton {
                        id: notificationsButton
                        objectName: "notifications_button"
                        menu: 7
                        icon: Icons.bell
                        unread: bar.unread_notifications
                        badge: NotificationsBadge { objectName: "notifications_dot" }
                    }
                    Opener {
                        id: profileButton
                        objectName: "profile_button"
                        menu: 8
                        Layout.preferredWidth: profileRow.implicitWidth + 14
                        border.color: bar.open_menu === 8 ? Theme.alpha(Theme.blue, 0.4)
                                    : hovered ? Theme.borderStrong : "transparent"
                        // Signed out the button asks for the account dialog and opens no menu.
                        function activate() {
                            if (!bar.logged_in) bar.open_account_dialog()
                            else bar.toggle(8)
                        }
                        RowLayout {
                            id: profileRow
                            x: 6
                            height: 24
                            spacing: 6
                            Rectangle {
                                id: avatarFrame
                                objectName: "avatar_frame"
                                Layout.preferredWidth: 18
                                Layout.preferredHeight: 18
                                Layout.alignment: Qt.AlignVCenter
                                color: Theme.line
                                radius: 4
                                border.width: 1.5
                                border.color: Presence.ring(bar.presence_status)
                                Item {
                                    objectName: "avatar_clip"
                                    anchors.fill: parent
                                    HostLoader {
                                        objectName: "avatar_image_slot"
                                        host: bar
                                        active: bar.user_avatar_width !== 0
                                        sourceComponent: TopBarAvatarImage {
                                            readonly property TopBar top_bar: (parent as HostLoader).host as TopBar
                                            objectName: "avatar_image"
                                            image: top_bar.user_avatar
                                        }
                                    }
                                    HostLoader {
                                        objectName: "avatar_initial_slot"
                                        host: bar
                                        active: bar.user_avatar_width === 0
                                        sourceComponent: TopBarAvatarInitial {
                                            readonly property TopBar top_bar: (parent as HostLoader).host as TopBar
                                            objectName: "avatar_initial"
                                            text: top_bar.user_initial
                                        }
                                    }
                                }
                                // The border is drawn over the picture.
                                Rectangle {
                                    anchors.fill: parent
                                    color: "transparent"
                                    radius: 4
                                    border.width: 1.5
                                    border.color: avatarFrame.border.color
                                }
                            }
                            PlainText {
                                objectName: "profile_name"
                                Layout.preferredHeight: 24
                                text: !bar.logged_in ? "Entrar"
                                    : bar.user_display_name !== "" ? bar.user_display_name : bar.user_name
                                font.pixelSize: 11
                                font.weight: Font.Bold
                                verticalAlignment: Text.AlignVCenter
                                color: profileButton.lit ? Theme.white : Theme.light
                            }
                            HostLoader {
                                objectName: "wallet_chip"
                                host: bar
                                active: bar.logged_in && bar.wallet_balance_cents > 0
                                visible: active
                                Layout.alignment: Qt.AlignVCenter
                                sourceComponent: WalletChip {
                                    readonly property TopBar top_bar: (parent as HostLoader).host as TopBar
                                    objectName: "wallet_chip_body"
                                    text: top_bar.wallet_text
                                }
                            }
                        }
                    }
                    Rectangle {
                        objectName: "right_separator"
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: 14
                        Layout.alignment: Qt.AlignVCenter
                        color: Theme.line
                    }
                    // The title bar's window buttons stand over this room.
                    Item {
                        Layout.preferredWidth: menuRow.buttons.width
                        Layout.preferredHeight: 32
                    }
                }
            }
        }

        Rectangle {
            id: tabRow
            objectName: "tab_row"
            width: bar.width
            height: 40
            color: Theme.bar
            Rectangle { x: 0; y: 39; width: parent.width; height: 1; color: Theme.line }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 12
                spacing: 8
                RowLayout {
                    objectName: "tab_group"
                    spacing: 4
                    Layout.alignment: Qt.AlignVCenter
                    Tab { id: storeTab; objectName: "store_tab"; page: Page.Store; icon: Icons.cart; iconSize: 13; label: "LOJA" }
                    Tab { id: libraryTab; objectName: "library_tab"; page: Page.Library; icon: Icons.gamepad; iconSize: 14; label: "BIBLIOTECA" }
                    Tab { id: communityTab; objectName: "community_tab"; page: Page.Community; icon: Icons.globe; iconSize: 14; label: "COMUNIDADE" }
                    Tab {
                        id: profileTab
                        objectName: "profile_tab"
                        page: Page.Profile
                        icon: Icons.user
                        iconSize: 13
                        label: bar.user_display_name !== "" ? "MEU PERFIL (" + bar.user_display_name + ")"
                             : bar.user_name !== "" ? "MEU PERFIL (" + bar.user_name + ")" : "MEU PERFIL"
                    }
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 0 }
            }
        }
    }
}
