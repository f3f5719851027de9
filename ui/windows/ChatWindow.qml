import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvo

// The chat window: the friend's header with presence, the message list with the empty notice,
// the typing strip, the composer, and the report popup over everything while a message is being
// reported. scroll_to_bottom() from code moves the list to its end.
Window {
    id: root
    required property ChatWindowState state
    // The message being reported; the popup exists while it is not empty.
    property string report_message_id: ""

    readonly property color ring_color: ConversationRules.ringColor(state.friend_status)
    readonly property string presence_text: Presence.friendLabelWithGame(state.friend_status, state.friend_game)
    readonly property color presence_color: Presence.ink(state.friend_status)

    flags: Qt.Window | Qt.FramelessWindowHint
    title: "Chat - " + state.friend_name
    color: "transparent"
    width: 440
    height: 540
    minimumWidth: 380
    minimumHeight: 480

    // A plain jump (no animation): the last row ends at the bottom padding when the rows are
    // taller than the view, else the list stays at its top.
    function scroll_to_bottom() {
        const v = messages_view
        // Makes the last rows' delegates, so contentHeight holds their real heights.
        v.positionViewAtEnd()
        v.contentY = Math.max(v.originY - v.topMargin,
                              v.originY + v.contentHeight + v.bottomMargin - v.height)
    }
    // The message list's scroll bars draw with the dark scheme, selected at creation and again
    // whenever overlay_mode becomes true.
    Component.onCompleted: Theme.selectDarkScheme(root.palette)
    Connections {
        target: root.state
        function onScroll_to_bottom() { root.scroll_to_bottom() }
        function onOverlay_mode_changed() {
            if (root.state.overlay_mode) Theme.selectDarkScheme(root.palette)
        }
        // A message that was not delivered comes back to an empty composer; what the user has
        // typed since stays.
        function onUnsent_text_changed() {
            if (root.state.unsent_text !== "" && composer.text === "") composer.text = root.state.unsent_text
        }
    }

    function send() {
        const text = composer.text
        if (!ConversationRules.shouldSend(text)) return
        root.state.raise_typing(false)
        root.state.raise_send_message(composer.text)
        composer.text = ""
    }

    Rectangle {
        objectName: "chat_frame"
        anchors.fill: parent
        radius: 10
        color: Theme.bar
        border.width: 1
        border.color: Theme.border
        clip: true

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            WindowTitleBar {
                id: header_bar
                objectName: "chat_header"
                Layout.fillWidth: true
                Layout.preferredHeight: 60
                implicitHeight: 60
                // Rounded top corners, so the window's corners stay transparent.
                radius: 10
                color: Theme.hover
                badge: false
                drag_name: ""
                buttons_right: 10
                fade: Theme.menuRowFade
                buttons.button_height: 26
                buttons.icon_y: 7.5
                buttons.minimize_name: "chat_minimize_button"
                buttons.close_name: "chat_close_button"
                onMinimize: root.state.raise_minimize()
                onClose: root.state.raise_close()
                Rectangle { objectName: "chat_header_divider"; y: 59; width: parent.width; height: 1; color: Theme.pressed }
                Row {
                    x: 14
                    height: 60
                    spacing: 12
                    Rectangle {
                        objectName: "chat_avatar"
                        y: 11; width: 38; height: 38; radius: 6
                        color: Theme.line
                        border.width: 2
                        border.color: root.ring_color
                        PlainText {
                            objectName: "chat_friend_initial"
                            anchors.centerIn: parent
                            text: root.state.friend_initial
                            font.pixelSize: 16
                            font.weight: 900
                        }
                        Rectangle {
                            objectName: "chat_presence_dot"
                            x: 28; y: 28; width: 10; height: 10; radius: 5
                            color: root.ring_color
                            border.width: 1.5
                            border.color: Theme.border
                        }
                    }
                    Column {
                        id: header_texts
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        // The name and the presence end 12 px before the window buttons.
                        readonly property real room: Math.max(0, header_bar.buttons_x - 12 - 14 - 38 - 12)
                        PlainText {
                            objectName: "chat_friend_name"
                            width: Math.min(implicitWidth, header_texts.room)
                            elide: Text.ElideRight
                            text: root.state.friend_name
                            font.pixelSize: 14
                            font.weight: 800
                        }
                        PlainText {
                            objectName: "chat_presence_text"
                            width: Math.min(implicitWidth, header_texts.room)
                            elide: Text.ElideRight
                            text: root.presence_text
                            font.pixelSize: 11
                            font.weight: 700
                            color: root.presence_color
                        }
                    }
                }
            }

            // The rows are a ListView inside the standard scroll view (its scroll bars take the
            // dark scheme): only the rows in and near the viewport have delegates, so a long
            // history opens as fast as a short one.
            ScrollView {
                id: list
                objectName: "message_list"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 50
                clip: true

                ListView {
                    id: messages_view
                    objectName: "message_rows"
                    width: list.availableWidth
                    boundsBehavior: Flickable.StopAtBounds
                    topMargin: 14
                    bottomMargin: 14
                    spacing: 10
                    model: root.state.messages
                    // The header's height follows the model's own count, never the view's: the
                    // view takes a model change into its count while it lays out, which a
                    // change of this height starts.
                    header: Item {
                        width: ListView.view.width
                        height: notice_loader.active
                                ? notice_loader.height
                                  + (ConversationRules.showsEmptyNotice(false, ListView.view.model) ? 0 : 10)
                                : 0
                        Loader {
                            id: notice_loader
                            objectName: "empty_notice_loader"
                            x: 16
                            width: parent.width - 32
                            active: ConversationRules.showsEmptyNotice(root.state.loading_history, root.state.messages)
                            visible: active
                            sourceComponent: ChatEmptyNotice { friend_name: root.state.friend_name }
                        }
                    }
                    delegate: ChatMessageRow {
                        required property int index
                        x: 16
                        width: ListView.view.width - 32
                        row_index: index
                        can_report: !root.state.overlay_mode
                        onReport: (id) => root.report_message_id = id
                    }
                }
            }

            HostLoader {
                objectName: "typing_loader"
                host: root
                Layout.fillWidth: true
                Layout.preferredHeight: active ? 24 : 0
                active: root.state.friend_typing
                visible: active
                sourceComponent: ChatTypingIndicator {
                    readonly property ChatWindow chat: (parent as HostLoader).host as ChatWindow
                    friend_name: chat.state.friend_name
                }
            }

            HostLoader {
                objectName: "send_error_loader"
                host: root
                Layout.fillWidth: true
                Layout.preferredHeight: active ? 24 : 0
                active: root.state.send_error !== ""
                visible: active
                sourceComponent: ChatSendError {
                    readonly property ChatWindow chat: (parent as HostLoader).host as ChatWindow
                    text: chat.state.send_error
                }
            }

            Rectangle {
                objectName: "composer_bar"
                Layout.fillWidth: true
                Layout.preferredHeight: 68
                // Filled with rounded bottom corners, like the header at the top.
                color: "transparent"
                Rectangle { anchors.fill: parent; radius: 10; color: Theme.bar }
                Rectangle { width: parent.width; height: parent.height - 10; color: Theme.bar }
                Rectangle { width: parent.width; height: 1; color: Theme.line }
                TextField {
                    id: composer
                    objectName: "composer_field"
                    x: 14; y: 12
                    width: parent.width - 14 - 10 - 82 - 14
                    height: 44
                    font_size: 13
                    placeholder_text: "Mensagem para " + root.state.friend_name + "..."
                    onAccepted: root.send()
                    onEdited: (text) => root.state.raise_typing(text !== "")
                }
                Rectangle {
                    id: send_button
                    objectName: "send_button"
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    y: 12
                    width: 82; height: 44; radius: 6
                    color: Theme.blueDark
                    border.width: 1
                    border.color: send_area.containsMouse ? Theme.blue : Theme.blueSelection
                    PointerArea {
                        id: send_area
                        objectName: "send_button_area"
                        onClicked: root.send()
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 6
                        SvgIcon {
                            width: 14; height: 14
                            svg: Icons.svg('<line x1="22" y1="2" x2="11" y2="13"/><polygon points="22 2 15 22 11 13 2 9 22 2"/>')
                            color: Theme.white
                        }
                        PlainText {
                            height: 44
                            verticalAlignment: Text.AlignVCenter
                            text: "Enviar"
                            font.pixelSize: 12
                            font.weight: 700
                        }
                    }
                }
            }
        }
    }

    // The frame's border, drawn over the content so that no part of the column covers it.
    Rectangle {
        objectName: "chat_frame_border"
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: Theme.border
    }

    ResizeEdges { edge: 4 }

    HostLoader {
        objectName: "report_popup_loader"
        host: root
        anchors.fill: parent
        active: root.report_message_id !== ""
        visible: active
        sourceComponent: ReportDialog {
            readonly property ChatWindow chat: (parent as HostLoader).host as ChatWindow
            objectName: "ChatReportPopup"
            title: "Denunciar mensagem"
            onReport: (reason) => {
                chat.state.raise_report_message(chat.report_message_id, reason)
                chat.report_message_id = ""
            }
            onCancel: chat.report_message_id = ""
        }
    }
}
