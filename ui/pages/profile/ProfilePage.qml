import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Halvo

// The signed-in profile page: a scrolling column with the back link (another user's profile),
// the header card, the two body columns and, on the own profile, the account actions.
Item {
    id: profile_page
    // The ProfileScreen that owns the shared state and forwards the actions.
    property var screen
    // Null while the page has no screen.
    readonly property MainWindowState st: screen ? screen.state : null
    readonly property bool own: screen ? screen.is_own : true
    readonly property real side_margin: 24 + (screen ? screen.content_side_margin : 0)
    readonly property real column_width: Math.max(0, scroll.width - 2 * side_margin)
    // Whole pixels: the layout rounds fractional column widths up, which would widen the body
    // row, and with it every row of the column, 1 px beyond the column.
    readonly property real side_column_width: Math.max(280, Math.round((column_width - 20) * 0.3))
    readonly property real main_column_width: Math.max(0, column_width - 20 - side_column_width)
    property bool avatar_hovered: false

    // The header's presence look by the shown status key.
    function presence_color(key) { return Presence.ring(key) }
    function presence_text_color(key) { return Presence.ink(key) }
    function presence_text(key) { return Presence.profileLabel(key) }

    Controls.ScrollView {
        id: scroll
        objectName: "profile_scroll"
        anchors.fill: parent
        contentWidth: availableWidth
        contentHeight: content.implicitHeight + 50
        clip: true

        ColumnLayout {
            id: content
            objectName: "profile_content_column"
            x: profile_page.side_margin
            y: 20
            width: profile_page.column_width
            spacing: 20

            HostLoader {
                objectName: "profile_back_link_slot"
                host: profile_page
                active: !profile_page.own
                visible: active
                Layout.fillWidth: true
                Layout.preferredHeight: active ? 42 : 0
                sourceComponent: ProfileBackLink {
                    readonly property ProfilePage profile_page: (parent as HostLoader).host as ProfilePage
                    objectName: "profile_back_link"
                    username: profile_page.screen.shown_username
                    onBack: profile_page.screen.reload_profile()
                }
            }

            ProfileHeaderCard {
                objectName: "profile_header_card"
                Layout.fillWidth: true
                page: profile_page
            }

            RowLayout {
                objectName: "profile_body_row"
                Layout.fillWidth: true
                spacing: 20

                ColumnLayout {
                    objectName: "profile_left_column"
                    Layout.fillWidth: false
                    Layout.preferredWidth: profile_page.main_column_width
                    Layout.minimumWidth: profile_page.main_column_width
                    Layout.maximumWidth: profile_page.main_column_width
                    Layout.alignment: Qt.AlignTop
                    spacing: 20

                    HostLoader {
                        objectName: "inventory_section_slot"
                        host: profile_page
                        active: profile_page.own
                        visible: active
                        Layout.fillWidth: true
                        Layout.preferredHeight: active && item ? (item as Item).implicitHeight : 0
                        sourceComponent: InventorySection {
                            readonly property ProfilePage profile_page: (parent as HostLoader).host as ProfilePage
                            objectName: "inventory_section"
                            screen: profile_page.screen
                        }
                    }
                    ProfileCommentsCard {
                        objectName: "profile_comments_card"
                        Layout.fillWidth: true
                        screen: profile_page.screen
                    }
                }

                ColumnLayout {
                    objectName: "profile_right_column"
                    Layout.fillWidth: false
                    Layout.preferredWidth: profile_page.side_column_width
                    Layout.minimumWidth: profile_page.side_column_width
                    Layout.maximumWidth: profile_page.side_column_width
                    Layout.alignment: Qt.AlignTop
                    spacing: 16

                    ProfileRecentGamesCard {
                        objectName: "profile_recent_games_card"
                        Layout.fillWidth: true
                        state: profile_page.st
                    }
                    ProfileStatusCard {
                        objectName: "profile_status_card"
                        Layout.fillWidth: true
                        status: profile_page.screen ? profile_page.screen.shown_status : ""
                        country: profile_page.st ? profile_page.st.profile.profile_country : ""
                    }
                    HostLoader {
                        objectName: "mutual_friends_section_slot"
                        host: profile_page
                        active: !profile_page.own
                        visible: active
                        Layout.fillWidth: true
                        Layout.preferredHeight: active && item ? (item as Item).implicitHeight : 0
                        sourceComponent: ProfileMutualFriendsSection {
                            readonly property ProfilePage profile_page: (parent as HostLoader).host as ProfilePage
                            objectName: "mutual_friends_section"
                            state: profile_page.st
                            onOpen_profile: (user_id) => profile_page.screen.open_profile(user_id)
                        }
                    }
                    ProfileFriendsCard {
                        objectName: "profile_friends_card"
                        Layout.fillWidth: true
                        state: profile_page.st
                        own: profile_page.own
                        onOpen_profile: (user_id) => profile_page.screen.open_profile(user_id)
                        onOpen_friends_window: profile_page.screen.open_friends_window()
                    }
                }
            }

            HostLoader {
                objectName: "profile_account_actions_slot"
                host: profile_page
                active: profile_page.own
                visible: active
                Layout.fillWidth: true
                Layout.preferredHeight: active ? 36 : 0
                sourceComponent: ProfileAccountActions {
                    readonly property ProfilePage profile_page: (parent as HostLoader).host as ProfilePage
                    objectName: "profile_account_actions"
                    onSwitch_account: profile_page.screen.switch_account()
                    onSign_out: profile_page.screen.sign_out()
                }
            }
        }
    }
}
