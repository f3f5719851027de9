import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Halvo

// The overlay's profile window: frameless on a transparent background, one rounded dark frame
// holding the title bar, the profile header between two separator lines, and a scroll area with
// the friends in common and the profile's comments. 460 x 580 preferred, 380 x 480 minimum.
Window {
    id: root
    required property ProfileWindowState state

    readonly property color dark_base: Theme.bar
    // The dark scheme covers the whole window: every control inherits the window's palette (the
    // scroll bars among them). It holds from the start; dark_mode turning true keeps it and
    // turning false changes nothing, so the window needs no watch on it.

    palette.window: Theme.bar
    palette.base: Theme.hover
    palette.alternateBase: Theme.line
    palette.button: Theme.line
    palette.light: Theme.borderStrong
    palette.midlight: Theme.pressed
    palette.mid: Theme.widgetMid
    palette.dark: Theme.widgetDark
    palette.shadow: Theme.shadow
    palette.windowText: Theme.light
    palette.text: Theme.light
    palette.buttonText: Theme.light
    palette.brightText: Theme.white
    palette.placeholderText: Theme.muted
    palette.highlight: Theme.blue
    palette.highlightedText: Theme.white
    palette.toolTipBase: Theme.line
    palette.toolTipText: Theme.light

    flags: Qt.Window | Qt.FramelessWindowHint
    title: "Perfil - " + state.display_name
    readonly property url window_icon: Icons.launcher
    color: "transparent"
    width: 460
    height: 580
    minimumWidth: 380
    minimumHeight: 480

    Rectangle {
        id: frame
        objectName: "profile_frame"
        anchors.fill: parent
        color: Theme.bar
        radius: 10
        border.width: 1
        border.color: Theme.border
        clip: true

        Rectangle {
            objectName: "top_strip"
            // Held off the rounded corners, where its ends would paint outside the arcs.
            x: 10; y: 0; width: parent.width - 20; height: 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 0.5; color: Theme.blue }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }

        ColumnLayout {
            id: column
            objectName: "window_column"
            x: 0; y: 0
            width: parent.width
            height: parent.height
            spacing: 0

            // ---- title bar ----
            WindowTitleBar {
                id: titleBar
                objectName: "title_bar"
                Layout.fillWidth: true
                Layout.minimumHeight: 38
                Layout.maximumHeight: 38
                implicitHeight: 38
                // Its top corners follow the frame's rounding.
                radius: 10
                color: Theme.bar
                badge: false
                buttons_right: 8
                fade: 100
                buttons.button_width: 26
                buttons.button_height: 24
                buttons.icon_x: 8
                buttons.icon_y: 7
                buttons.icon_size: 10
                buttons.minimize_icon_name: "minimize_button_icon"
                buttons.close_icon_name: "close_button_icon"
                onMinimize: minimizeForwarder.raise()
                onClose: closeForwarder.raise()
                extra_buttons: TitleBarButton {
                    objectName: "open_in_launcher_button"
                    implicitWidth: 26; implicitHeight: 24
                    // Grey while under the pointer, pressed or not.
                    color: hovered ? Theme.pressed : "transparent"
                    fade: 120
                    icon: Icons.gamepad
                    icon_name: "open_in_launcher_button_icon"
                    icon_x: 7; icon_y: 6; icon_size: 12
                    icon_hover_color: Theme.blueLight
                    icon_fade: 0
                    onClicked: root.state.raise_open_in_launcher()
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: parent.width - titleBar.buttons_x
                    spacing: 0
                    RowLayout {
                        spacing: 8
                        Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                        SvgIcon {
                            objectName: "title_icon"
                            Layout.preferredWidth: 14
                            Layout.preferredHeight: 14
                            svg: Icons.user
                            color: Theme.blueLight
                        }
                        PlainText {
                            objectName: "title_text"
                            Layout.preferredHeight: 38
                            text: "Perfil Halvo - " + root.state.display_name
                            font.pixelSize: 12
                            font.weight: 700
                            color: Theme.light
                            verticalAlignment: Text.AlignVCenter
                            wrapMode: Text.NoWrap
                            elide: Text.ElideNone
                        }
                    }
                    Item { Layout.fillWidth: true }
                }
                // The bar's forwarders to the window's callbacks, bound once.
                QtObject {
                    id: minimizeForwarder
                    function raise() { root.state.raise_minimize() }
                }
                QtObject {
                    id: closeForwarder
                    function raise() { root.state.raise_close() }
                }
            }

            Rectangle {
                objectName: "upper_separator"
                Layout.fillWidth: true
                Layout.minimumHeight: 1
                Layout.maximumHeight: 1
                color: Theme.line
            }

            ProfileHeader {
                id: header
                objectName: "profile_header"
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                Layout.minimumHeight: implicitHeight
                Layout.maximumHeight: implicitHeight
                display_name: root.state.display_name
                username: root.state.username
                user_initial: root.state.user_initial
                account_id: root.state.account_id
                status: root.state.status
                current_game_id: root.state.current_game_id
                country: root.state.country
                bio: root.state.bio
            }

            Rectangle {
                objectName: "lower_separator"
                Layout.fillWidth: true
                Layout.minimumHeight: 1
                Layout.maximumHeight: 1
                color: Theme.line
            }

            // ---- scroll area ----
            Flickable {
                id: scroll
                objectName: "scroll_area"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 50
                Layout.preferredHeight: 50
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                // The rows' column reports their minimum widths (a row is at least as wide as its
                // longest word).
                contentWidth: Math.max(width, content.Layout.minimumWidth + 24, row_column.implicitWidth + 24)
                contentHeight: content.spare > 0 ? height : content.implicitHeight + 24
                Controls.ScrollBar.horizontal: Controls.ScrollBar {
                    objectName: "horizontal_scroll_bar"
                    policy: Controls.ScrollBar.AsNeeded
                    visible: size < 1.0
                }
                Controls.ScrollBar.vertical: Controls.ScrollBar {
                    objectName: "vertical_scroll_bar"
                    policy: Controls.ScrollBar.AsNeeded
                    visible: size < 1.0
                }

                Item {
                    id: viewport
                    objectName: "scroll_viewport"
                    width: scroll.contentWidth
                    height: scroll.contentHeight

                    // When the window is taller than the content, the strip and the comments
                    // share the spare height equally: the strip hands its share to its header
                    // box, the comments split theirs between the header line's box and, while it
                    // exists, the empty line's.
                    ColumnLayout {
                        id: content
                        objectName: "content_column"
                        x: 12; y: 12
                        width: viewport.width - 24
                        spacing: 14
                        readonly property bool has_strip: strip.item !== null
                        readonly property real natural_height:
                            (has_strip ? (strip.item as Item).implicitHeight + 14 : 0) + comments.natural_height
                        readonly property real spare: Math.max(0, scroll.height - 24 - natural_height)
                        readonly property real share: spare / (has_strip ? 2 : 1)
                        Layout.minimumWidth: Math.max(strip.item ? strip.item.Layout.minimumWidth : 0,
                                                      comments.Layout.minimumWidth)

                        HostLoader {
                            id: strip
                            objectName: "mutual_friends_strip_slot"
                            host: root
                            active: root.state.mutual_friends_count > 0
                            visible: active
                            Layout.fillWidth: true
                            Layout.preferredHeight: item ? (item as Item).implicitHeight + content.share : 0
                            sourceComponent: MutualFriendsStrip {
                                readonly property ProfileWindow profile_window: (parent as HostLoader).host as ProfileWindow
                                objectName: "mutual_friends_strip"
                                count: profile_window.state.mutual_friends_count
                                friends: profile_window.state.mutual_friends
                                onOpen_profile: (user_id) => profile_window.state.raise_open_profile(user_id)
                            }
                        }

                        ColumnLayout {
                            id: comments
                            objectName: "comments_column"
                            Layout.fillWidth: true
                            spacing: 8
                            readonly property real natural_height:
                                header_line.implicitHeight + 8 + composer.Layout.preferredHeight
                                + (emptyText.item ? 8 + (emptyText.item as Item).implicitHeight : 0)
                                + (rows.count > 0 ? 8 + row_column.implicitHeight : 0)
                            readonly property real share: content.share / (emptyText.item ? 2 : 1)
                            Layout.minimumWidth: Math.max(composer.Layout.minimumWidth,
                                                          emptyText.item ? (emptyText.item as Item).implicitWidth : 0)

                            PlainText {
                                id: header_line
                                objectName: "comments_header"
                                Layout.fillWidth: true
                                Layout.preferredHeight: implicitHeight + comments.share
                                verticalAlignment: Text.AlignTop
                                text: "COMENTÁRIOS DO PERFIL (" + root.state.comment_count + ")"
                                font.pixelSize: 11
                                font.weight: 800
                                color: Theme.idle
                            }

                            RowLayout {
                                id: composer
                                objectName: "comment_composer"
                                Layout.fillWidth: true
                                Layout.minimumWidth: 160 + 6 + 70
                                Layout.preferredHeight: 32
                                spacing: 6
                                readonly property string comment_text: field.text

                                function send() {
                                    if (field.text === "") return
                                    const text = field.text
                                    root.state.raise_post_comment(text)
                                    field.text = ""
                                }

                                TextField {
                                    id: field
                                    objectName: "comment_field"
                                    placeholder_text: "Deixar um comentário..."
                                    font_size: 11
                                    Layout.fillWidth: true
                                    Layout.minimumWidth: 160
                                    Layout.preferredHeight: 32
                                    onAccepted: composer.send()
                                }
                                Rectangle {
                                    id: sendButton
                                    objectName: "send_button"
                                    readonly property bool ready: composer.comment_text !== ""
                                    Layout.preferredWidth: 70
                                    Layout.minimumWidth: 70
                                    Layout.maximumWidth: 70
                                    Layout.preferredHeight: 32
                                    radius: 4
                                    color: ready ? Theme.blue : Theme.line
                                    MouseArea {
                                        objectName: "send_touch"
                                        anchors.fill: parent
                                        enabled: sendButton.ready
                                        cursorShape: sendButton.ready ? Qt.PointingHandCursor : Qt.ArrowCursor
                                        onClicked: composer.send()
                                    }
                                    PlainText {
                                        objectName: "send_label"
                                        anchors.centerIn: parent
                                        text: "Enviar"
                                        font.pixelSize: 10
                                        font.weight: 800
                                        color: sendButton.ready ? Theme.white : Theme.muted
                                    }
                                }
                            }

                            Loader {
                                id: emptyText
                                objectName: "comments_empty_slot"
                                active: root.state.comment_count === 0
                                visible: active
                                Layout.fillWidth: true
                                Layout.preferredHeight: item ? (item as Item).implicitHeight + comments.share : 0
                                sourceComponent: PlainText {
                                    objectName: "comments_empty_text"
                                    verticalAlignment: Text.AlignTop
                                    text: "Nenhum comentário publicado ainda."
                                    font.pixelSize: 10
                                    color: Theme.muted
                                    wrapMode: Text.NoWrap
                                }
                            }

                            // The rows, 8 px apart, in a column of their own so that their
                            // total height is known apart from the header boxes' shares.
                            ColumnLayout {
                                id: row_column
                                objectName: "comment_row_column"
                                visible: rows.count > 0
                                Layout.fillWidth: true
                                spacing: 8
                                Repeater {
                                    id: rows
                                    objectName: "comment_rows"
                                    model: root.state.comments
                                    delegate: CommentRow {
                                        objectName: "comment_row"
                                        Layout.fillWidth: true
                                        Layout.preferredHeight: implicitHeight
                                        onDelete_comment: (comment_id) => root.state.raise_delete_comment(comment_id)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        // The border over the column, so that the title bar does not hide it.
        WindowFrameBorder {
            objectName: "profile_frame_border"
            radius: 10
            border.color: Theme.border
        }
    }

    ResizeEdges { edge: 4 }
}
