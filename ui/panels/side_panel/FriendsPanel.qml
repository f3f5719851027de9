import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Halvo

// The friends view of the side panel: header (globe, "AMIGOS & CHAT", count badges, close), the
// user's friend code, the add-friend row, the action status line, the offline banner, and the
// scrolling list of every relation followed by the blocked users. It reads the main window and
// the side panel that holds it (panel_host) and raises every action through it.
Item {
    id: panel
    required property var panel_host
    readonly property var st: panel_host ? panel_host.st : null
    readonly property int friend_code: st ? st.user_account_id : 0
    readonly property int friend_rows: st && st.side_panel.friends && st.side_panel.friends.count !== undefined ? st.side_panel.friends.count : 0
    readonly property int blocked_rows: st && st.side_panel.blocked_users && st.side_panel.blocked_users.count !== undefined ? st.side_panel.blocked_users.count : 0
    // The friends list: the blocked users' rows in its footer follow its viewport.
    readonly property Flickable friends_list: list

    function send_request() {
        const text = addField.text
        if (text === "") return
        if (panel.panel_host) panel.panel_host.send_friend_request(text)
        addField.text = ""
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        // Header
        Item {
            objectName: "friends_panel_header"
            Layout.fillWidth: true
            Layout.preferredHeight: 28
            Row {
                id: titleGroup
                height: 28
                spacing: 10
                Rectangle {
                    width: 28; height: 28
                    radius: 6
                    color: Theme.blueDarkA21
                    border.width: 1
                    border.color: Theme.blueA66
                    SvgIcon {
                        objectName: "friends_panel_icon"
                        x: 6; y: 6; width: 16; height: 16
                        svg: Icons.globe
                        color: Theme.blueLight
                    }
                }
                PlainText {
                    objectName: "friends_panel_title"
                    height: 28
                    verticalAlignment: Text.AlignVCenter
                    text: "AMIGOS & CHAT"
                    color: Theme.white
                    font.pixelSize: 15
                    font.weight: Font.Black
                }
                HostLoader {
                    objectName: "panel_friends_badge_slot"
                    host: panel
                    active: panel.st !== null && panel.st.side_panel.friends_count > 0
                    visible: active
                    y: 4
                    sourceComponent: PanelCountBadge {
                        readonly property FriendsPanel friends_panel: (parent as HostLoader).host as FriendsPanel
                        objectName: "panel_friends_badge"
                        text: friends_panel.st.side_panel.friends_count + " amigos"
                        tint: Theme.blueLight
                        base: Theme.blue
                        border_alpha: 0.33
                    }
                }
                HostLoader {
                    objectName: "panel_pending_badge_slot"
                    host: panel
                    active: panel.st !== null && panel.st.side_panel.pending_requests_count > 0
                    visible: active
                    y: 4
                    sourceComponent: PanelCountBadge {
                        readonly property FriendsPanel friends_panel: (parent as HostLoader).host as FriendsPanel
                        objectName: "panel_pending_badge"
                        text: friends_panel.st.side_panel.pending_requests_count + " pendente(s)"
                        tint: Theme.amber
                        base: Theme.amber
                        border_alpha: 0.4
                    }
                }
            }
            CloseButton {
                objectName: "friends_panel_close"
                x: parent.width - 28
                onClicked: if (panel.panel_host) panel.panel_host.close_panel()
            }
        }

        // The user's own friend code
        Rectangle {
            objectName: "friend_code_card"
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            color: Theme.hover
            radius: 8
            border.width: 1
            border.color: Theme.borderStrong
            Column {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                PlainText {
                    objectName: "friend_code_label"
                    text: "SEU FRIEND CODE:"
                    color: Theme.muted
                    font.pixelSize: 10
                    font.weight: Font.ExtraBold
                    font.letterSpacing: 0.5
                }
                Row {
                    spacing: 8
                    PlainText {
                        id: codeText
                        objectName: "friend_code_text"
                        anchors.verticalCenter: parent.verticalCenter
                        text: panel.friend_code > 0 ? "#" + panel.friend_code : "Disponível ao logar"
                        color: Theme.blueLight
                        font.pixelSize: 16
                        font.weight: Font.Black
                    }
                    PlainText {
                        objectName: "friend_code_user_text"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "(" + (panel.st ? panel.st.user_name : "") + ")"
                        color: Theme.idle
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                }
            }
            HostLoader {
                objectName: "copy_friend_code_slot"
                host: panel
                active: panel.friend_code > 0
                visible: active
                x: parent.width - 14 - 110
                y: 12
                sourceComponent: PanelButton {
                    readonly property FriendsPanel friends_panel: (parent as HostLoader).host as FriendsPanel
                    objectName: "copy_friend_code_button"
                    width: 110; height: 32
                    radius: 6
                    idleColor: Theme.blueDark
                    label: "Copiar Código"
                    onClicked: if (friends_panel.panel_host) friends_panel.panel_host.copy_friend_code()
                }
            }
        }

        // Add a friend by code or user name
        PanelInputBar {
            id: addField
            objectName: "add_friend_row"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            field_name: "add_friend_field"
            placeholder: "Digite o Friend Code (#10002) ou @username do amigo..."
            font_size: 12
            inset: 10
            margin: 6
            field_y: 4
            field_height: 36
            button_name: "add_friend_button"
            button_label: "+ Adicionar Amigo"
            button_width: 130
            button_height: 32
            button_color: Theme.blueSelection
            button_hover_color: Theme.blue
            onSubmit: panel.send_request()
        }

        // The outcome of the last friend action
        HostLoader {
            objectName: "friend_request_status_slot"
            host: panel
            Layout.fillWidth: true
            active: panel.panel_host !== null && panel.panel_host.friend_action_status !== ""
            visible: active
            sourceComponent: PlainText {
                readonly property FriendsPanel friends_panel: (parent as HostLoader).host as FriendsPanel
                objectName: "friend_request_status_line"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: friends_panel.panel_host.friend_action_status
                Accessible.name: friends_panel.panel_host.friend_action_status
                color: Theme.blueLight
                font.pixelSize: 11
                font.weight: Font.Bold
            }
        }

        // Offline mode
        HostLoader {
            objectName: "offline_banner_slot"
            host: panel
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            active: panel.panel_host !== null && panel.panel_host.user_status === Presence.offline
            visible: active
            sourceComponent: Rectangle {
                id: offline_banner
                readonly property FriendsPanel friends_panel: (parent as HostLoader).host as FriendsPanel
                objectName: "offline_banner"
                color: Theme.hover
                radius: 8
                border.width: 1
                border.color: Theme.borderStrong
                Column {
                    x: 14
                    width: parent.width - 14 - 12 - 96 - 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    PlainText {
                        objectName: "offline_banner_title"
                        width: parent.width
                        text: "Você está no Modo Offline"
                        color: Theme.white
                        font.pixelSize: 12
                        font.weight: Font.ExtraBold
                    }
                    PlainText {
                        objectName: "offline_banner_subtitle"
                        width: parent.width
                        text: "A presença social e a lista de amigos estão desativadas."
                        color: Theme.idle
                        font.pixelSize: 10
                    }
                }
                // Raises the change only: the banner goes when the handler posts the new status.
                PanelButton {
                    objectName: "go_online_button"
                    x: parent.width - 14 - 96; y: 11
                    width: 96; height: 30
                    radius: 5
                    idleColor: Theme.blueDark
                    label: "Ficar Online"
                    onClicked: if (offline_banner.friends_panel.panel_host) offline_banner.friends_panel.panel_host.change_status(Presence.online)
                }
            }
        }

        // Every relation, then the blocked users. Only the rows on screen have delegates, so a
        // long list costs no more per frame than a short one and a presence change redraws one.
        HostListView {
            id: list
            objectName: "friends_scroll"
            host: panel
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 50
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            spacing: 6
            model: panel.st ? panel.st.side_panel.friends : null
            Controls.ScrollBar.vertical: Controls.ScrollBar { policy: Controls.ScrollBar.AsNeeded }

            header: Column {
                id: friends_header
                // Made by the list: the panel is read through it.
                readonly property FriendsPanel friends_panel: (ListView.view as HostListView).host as FriendsPanel
                width: ListView.view.width
                Loader {
                    objectName: "empty_friends_hint_slot"
                    width: parent.width
                    active: friends_header.friends_panel.friend_rows === 0
                    visible: active
                    sourceComponent: Column {
                        objectName: "empty_friends_hint"
                        topPadding: 40
                        bottomPadding: 40
                        spacing: 10
                        PlainText {
                            objectName: "empty_friends_title"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: "Nenhum amigo adicionado ainda."
                            color: Theme.muted
                            font.pixelSize: 13
                            font.weight: Font.Bold
                        }
                        PlainText {
                            objectName: "empty_friends_text"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: "Compartilhe seu Friend Code acima com seus companheiros de guilda!"
                            color: Theme.muted
                            font.pixelSize: 11
                        }
                    }
                }
            }
            // The row's required properties named after the model's roles take their values.
            delegate: FriendListRow {
                required property int index
                readonly property FriendsPanel friends_panel: ListView.view ? (ListView.view as HostListView).host as FriendsPanel : null
                objectName: "friend_row"
                panel_host: friends_panel ? friends_panel.panel_host : null
                row_index: index
                width: ListView.view ? ListView.view.width : 0
                height: implicitHeight
            }
            footer: Column {
                id: friends_footer
                readonly property FriendsPanel friends_panel: (ListView.view as HostListView).host as FriendsPanel
                width: ListView.view.width
                topPadding: friends_panel.blocked_rows > 0 ? 6 : 0
                spacing: 6
                HostLoader {
                    objectName: "blocked_users_header_slot"
                    host: friends_footer.friends_panel
                    width: parent.width
                    height: active ? 30 : 0
                    active: friends_footer.friends_panel.blocked_rows > 0
                    visible: active
                    sourceComponent: ButtonBase {
                        id: blocked_users_header
                        readonly property FriendsPanel friends_panel: (parent as HostLoader).host as FriendsPanel
                        objectName: "blocked_users_header"
                        radius: 5
                        idleColor: "transparent"
                        hoverColor: Theme.hover
                        fade: 120
                        onClicked: friends_panel.panel_host.blocked_users_expanded = !friends_panel.panel_host.blocked_users_expanded
                        PlainText {
                            objectName: "blocked_users_header_text"
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            text: (blocked_users_header.friends_panel.panel_host.blocked_users_expanded ? "▾ " : "▸ ")
                                + "Usuários bloqueados (" + blocked_users_header.friends_panel.blocked_rows + ")"
                            color: Theme.idle
                            font.pixelSize: 11
                            font.weight: Font.Bold
                        }
                    }
                }
                HostLoader {
                    objectName: "blocked_users_list_slot"
                    host: friends_footer.friends_panel
                    width: parent.width
                    active: friends_footer.friends_panel.panel_host !== null && friends_footer.friends_panel.panel_host.blocked_users_expanded
                    visible: active
                    sourceComponent: BlockedUsersRows {
                        readonly property FriendsPanel friends_panel: (parent as HostLoader).host as FriendsPanel
                        objectName: "blocked_users_area"
                        view: friends_panel.friends_list
                        panel_host: friends_panel.panel_host
                        count: friends_panel.blocked_rows
                        model: friends_panel.st ? friends_panel.st.side_panel.blocked_users : null
                    }
                }
            }
        }
    }
}
