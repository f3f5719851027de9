import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Halvo

// The conversation view of the side panel: header ("← Amigos", the friend's avatar, name, code
// tag and presence, close), the messages (loading and empty states, then one bubble per
// message, following the end as messages arrive), and the input bar with "Enviar".
Item {
    id: panel
    required property var panel_host
    readonly property var st: panel_host ? panel_host.st : null
    readonly property string friend_status: st ? st.side_panel.chat_friend_status : ""
    readonly property int friend_code: st ? st.side_panel.chat_friend_account_id : 0
    readonly property bool loading: st ? st.side_panel.chat_loading : false
    readonly property int message_count: st && st.side_panel.chat_messages && st.side_panel.chat_messages.count !== undefined ? st.side_panel.chat_messages.count : 0
    // One presence table for the header text.
    readonly property string status_text: Presence.chatPanelLabel(friend_status)
    readonly property color status_color: Presence.ink(friend_status)
    // The conversation rules shared with the chat window: ring colour, code text, empty notice
    // and send rule.
    readonly property color ring_color: ConversationRules.ringColor(friend_status)
    readonly property string code_text: ConversationRules.friendCodeText(friend_code)

    function send() {
        const text = messageField.text
        if (!ConversationRules.shouldSend(text)) return
        if (panel.panel_host) panel.panel_host.send_chat_message(panel.st ? panel.st.side_panel.chat_friend_id : "", text)
        messageField.text = ""
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Item {
            objectName: "chat_header"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(34, info.implicitHeight)
            PanelButton {
                objectName: "chat_back_button"
                x: 0
                y: (parent.height - 32) / 2
                width: 84; height: 32
                radius: 6
                idleColor: Theme.hover
                hoverColor: Theme.line
                border.width: 1
                border.color: Theme.borderStrong
                label: "← Amigos"
                label_color: Theme.light
                label_size: 12
                onClicked: if (panel.panel_host) panel.panel_host.back_to_friends()
            }
            Rectangle {
                objectName: "chat_avatar"
                x: 96
                y: (parent.height - 34) / 2
                width: 34; height: 34
                radius: 6
                color: Theme.line
                border.width: 2
                border.color: panel.ring_color
                PlainText {
                    objectName: "chat_avatar_letter"
                    anchors.centerIn: parent
                    text: panel.panel_host ? panel.panel_host.chat_friend_initial : ""
                    color: Theme.white
                    font.pixelSize: 13
                    font.weight: Font.Black
                }
            }
            Column {
                id: info
                x: 142
                width: parent.width - x - 28 - 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Row {
                    spacing: 6
                    PlainText {
                        objectName: "chat_friend_name"
                        text: panel.panel_host ? panel.panel_host.chat_friend_name : ""
                        color: Theme.white
                        font.pixelSize: 14
                        font.weight: Font.ExtraBold
                    }
                    HostLoader {
                        objectName: "chat_friend_code_slot"
                        host: panel
                        active: panel.code_text !== ""
                        visible: active
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: PlainText {
                            readonly property ChatPanel chat: (parent as HostLoader).host as ChatPanel
                            objectName: "chat_friend_code_tag"
                            text: chat.code_text
                            color: Theme.blueLight
                            font.pixelSize: 11
                            font.weight: Font.Bold
                        }
                    }
                }
                PlainText {
                    objectName: "chat_friend_status"
                    text: panel.status_text
                    color: panel.status_color
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                }
            }
            CloseButton {
                objectName: "chat_close_button"
                x: parent.width - 28
                y: (parent.height - 28) / 2
                onClicked: if (panel.panel_host) panel.panel_host.close_panel()
            }
        }

        Rectangle {
            objectName: "chat_header_separator"
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.line
        }

        HostListView {
            id: messages
            objectName: "chat_message_scroll"
            host: panel
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 50
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            spacing: 8
            topMargin: 8
            bottomMargin: 8
            model: panel.st ? panel.st.side_panel.chat_messages : null
            // The view follows the end when the history arrives and while the user leaves it at
            // the bottom; only the user's own scrolling decides whether it stays there.
            property bool at_end: true
            property bool following: false
            function follow() {
                if (!at_end) return
                following = true
                positionViewAtEnd()
                following = false
            }
            onMovementEnded: if (!following) at_end = atYEnd
            onCountChanged: Qt.callLater(follow)
            // Rows measure themselves as they are created: keep the end in view meanwhile.
            onContentHeightChanged: if (!moving) Qt.callLater(follow)
            onHeightChanged: Qt.callLater(follow)
            Component.onCompleted: follow()
            Controls.ScrollBar.vertical: Controls.ScrollBar { policy: Controls.ScrollBar.AsNeeded }
            header: Column {
                id: chat_header
                // Made by the list: the panel is read through it.
                readonly property ChatPanel chat: (ListView.view as HostListView).host as ChatPanel
                width: ListView.view.width
                bottomPadding: (loadingSlot.active || emptySlot.active) && ListView.view.count > 0 ? 8 : 0
                Loader {
                    id: loadingSlot
                    objectName: "chat_loading_slot"
                    active: chat_header.chat.loading
                    visible: active
                    x: 8
                    width: parent.width - 16
                    sourceComponent: Column {
                        objectName: "chat_loading_state"
                        padding: 40
                        PlainText {
                            objectName: "chat_loading_text"
                            width: parent.width - 80
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: "Carregando histórico de conversa..."
                            color: Theme.muted
                            font.pixelSize: 12
                        }
                    }
                }
                HostLoader {
                    id: emptySlot
                    objectName: "chat_empty_slot"
                    host: chat_header.chat
                    active: ConversationRules.showsEmptyNotice(chat_header.chat.loading, chat_header.chat.st ? chat_header.chat.st.side_panel.chat_messages : null)
                    visible: active
                    x: 8
                    width: parent.width - 16
                    sourceComponent: Column {
                        id: chat_empty_state
                        readonly property ChatPanel chat: (parent as HostLoader).host as ChatPanel
                        objectName: "chat_empty_state"
                        topPadding: 60
                        bottomPadding: 60
                        spacing: 8
                        PlainText {
                            objectName: "chat_empty_title"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: ConversationRules.emptyTitle(chat_empty_state.chat.panel_host ? chat_empty_state.chat.panel_host.chat_friend_name : "")
                            color: Theme.muted
                            font.pixelSize: 13
                            font.weight: Font.Bold
                        }
                        PlainText {
                            objectName: "chat_empty_text"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: "Envie uma mensagem abaixo para combinar jogatinas!"
                            color: Theme.muted
                            font.pixelSize: 11
                        }
                    }
                }
            }
            delegate: Item {
                id: message_cell
                required property string content
                required property string time
                required property bool is_me
                required property int index
                width: ListView.view.width
                height: messageRow.implicitHeight
                // A row that measures itself again moves the end: follow it while at the end.
                onHeightChanged: Qt.callLater(messages.follow)
                ChatPanelMessageRow {
                    id: messageRow
                    objectName: "chat_message_row"
                    x: 8
                    width: parent.width - 16
                    content: message_cell.content
                    time: message_cell.time
                    is_me: message_cell.is_me
                    row_index: message_cell.index
                }
            }
        }

        PanelInputBar {
            id: messageField
            objectName: "chat_input_bar"
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            field_name: "chat_message_field"
            placeholder: "Digite sua mensagem (Enter para enviar)..."
            field_y: 7
            button_name: "chat_send_button"
            button_label: "Enviar"
            button_label_size: 12
            button_color: Theme.green
            button_hover_color: Theme.greenDark
            onSubmit: panel.send()
        }
    }
}
