import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Halvo

// The profile header: the avatar (the own one opens the photo picker), the name with its country
// chip, the handle with the account code and presence, the bio, and the action row.
Item {
    id: card
    // Untyped: as ProfilePage it would make ProfilePage.qml, which holds this file, a cycle that Qt 6.4 refuses.
    property var page
    readonly property var screen: page ? page.screen : null
    // Null while the page has no screen.
    readonly property MainWindowState st: screen ? screen.state : null
    readonly property bool own: page ? page.own : true
    readonly property string status: screen ? screen.shown_status : ""
    readonly property string bio: st ? st.profile.profile_bio : ""

    implicitHeight: layout.implicitHeight + 40
    readonly property real radius: 10
    readonly property color border_color: Theme.borderStrong
    // The 135-degree gradient's line runs from the top-left corner's projection to the bottom-right
    // one's through the centre, at 45 degrees whatever the card's proportions.
    readonly property real gradient_reach: (width + height) / 4
    readonly property point gradient_start: Qt.point(width / 2 - gradient_reach, height / 2 - gradient_reach)
    readonly property point gradient_end: Qt.point(width / 2 + gradient_reach, height / 2 + gradient_reach)

    // The fill, inset under the frame's 1 px border so that the border's smooth edge covers the
    // shape's outline.
    Shape {
        objectName: "profile_header_background"
        anchors.fill: parent
        ShapePath {
            id: fill
            readonly property real r: card.radius - 1
            readonly property real right: card.width - 1
            readonly property real bottom: card.height - 1
            strokeWidth: -1
            strokeColor: "transparent"
            fillGradient: LinearGradient {
                x1: card.gradient_start.x; y1: card.gradient_start.y
                x2: card.gradient_end.x; y2: card.gradient_end.y
                GradientStop { position: 0; color: Theme.line }
                GradientStop { position: 1; color: Theme.bar }
            }
            startX: 1 + fill.r; startY: 1
            PathLine { x: fill.right - fill.r; y: 1 }
            PathArc { x: fill.right; y: 1 + fill.r; radiusX: fill.r; radiusY: fill.r }
            PathLine { x: fill.right; y: fill.bottom - fill.r }
            PathArc { x: fill.right - fill.r; y: fill.bottom; radiusX: fill.r; radiusY: fill.r }
            PathLine { x: 1 + fill.r; y: fill.bottom }
            PathArc { x: 1; y: fill.bottom - fill.r; radiusX: fill.r; radiusY: fill.r }
            PathLine { x: 1; y: 1 + fill.r }
            PathArc { x: 1 + fill.r; y: 1; radiusX: fill.r; radiusY: fill.r }
        }
    }
    Rectangle {
        objectName: "profile_header_frame"
        anchors.fill: parent
        color: "transparent"
        radius: card.radius
        border.width: 1
        border.color: card.border_color
    }

    ColumnLayout {
        id: layout
        x: 20; y: 20
        width: card.width - 40
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 18

            Rectangle {
                id: avatar
                objectName: "profile_avatar_frame"
                Layout.preferredWidth: 84
                Layout.preferredHeight: 84
                Layout.alignment: Qt.AlignTop
                color: Theme.line
                radius: 8
                border.width: 3
                border.color: card.page ? card.page.presence_color(card.status) : Theme.borderStrong

                HostLoader {
                    objectName: "profile_avatar_initial_slot"
                    host: card
                    anchors.fill: parent
                    active: !card.screen || card.screen.shown_avatar_width === 0
                    sourceComponent: Item {
                        id: avatar_initial
                        readonly property ProfileHeaderCard header_card: (parent as HostLoader).host as ProfileHeaderCard
                        PlainText {
                            objectName: "profile_avatar_initial"
                            anchors.centerIn: parent
                            text: avatar_initial.header_card.screen ? avatar_initial.header_card.screen.shown_initial : ""
                            font.pixelSize: 32
                            font.weight: Font.Black
                            color: Theme.white
                        }
                    }
                }
                HostLoader {
                    objectName: "profile_avatar_image_slot"
                    host: card
                    anchors.fill: parent
                    active: card.screen !== null && card.screen.shown_avatar_width > 0
                    sourceComponent: Item {
                        id: avatar_picture
                        readonly property ProfileHeaderCard header_card: (parent as HostLoader).host as ProfileHeaderCard
                        ClippedImage {
                            objectName: "profile_avatar_image"
                            x: 3; y: 3; width: 78; height: 78
                            radius: 5
                            fill_mode: RoundedImageItem.Cover
                            image: avatar_picture.header_card.screen.shown_avatar
                        }
                    }
                }
                MouseArea {
                    id: avatar_area
                    objectName: "profile_avatar_area"
                    anchors.fill: parent
                    hoverEnabled: true
                    enabled: card.own && !(card.st && card.st.profile.avatar_uploading)
                    cursorShape: card.own ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: card.screen.choose_avatar()
                    onContainsMouseChanged: if (card.page) card.page.avatar_hovered = containsMouse
                }
                HostLoader {
                    objectName: "profile_avatar_overlay_slot"
                    host: card
                    anchors.fill: parent
                    active: card.own && (avatar_area.containsMouse || (card.st !== null && card.st.profile.avatar_uploading))
                    sourceComponent: Rectangle {
                        id: profile_avatar_overlay
                        readonly property ProfileHeaderCard header_card: (parent as HostLoader).host as ProfileHeaderCard
                        objectName: "profile_avatar_overlay"
                        color: Theme.shadowA99
                        radius: 8
                        PlainText {
                            objectName: "profile_avatar_overlay_label"
                            anchors.centerIn: parent
                            text: profile_avatar_overlay.header_card.st && profile_avatar_overlay.header_card.st.profile.avatar_uploading ? "ENVIANDO..." : "ALTERAR\nFOTO"
                            font.pixelSize: 10
                            font.weight: Font.ExtraBold
                            color: Theme.white
                            horizontalAlignment: Text.AlignHCenter
                        }
                    }
                }
                Rectangle {
                    objectName: "profile_avatar_presence_dot"
                    width: 14; height: 14
                    x: 84 - 14 - 2; y: 84 - 14 - 2
                    radius: 7
                    color: avatar.border.color
                    border.width: 2
                    border.color: Theme.border
                }
            }

            ColumnLayout {
                objectName: "profile_identity_column"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 6

                RowLayout {
                    spacing: 10
                    PlainText {
                        objectName: "profile_header_name"
                        text: card.screen ? (card.screen.shown_display_name !== "" ? card.screen.shown_display_name : card.screen.shown_username) : ""
                        font.pixelSize: 22
                        font.weight: Font.ExtraBold
                        color: Theme.white
                        verticalAlignment: Text.AlignVCenter
                    }
                    HostLoader {
                        objectName: "profile_country_chip_slot"
                        host: card
                        active: card.st !== null && card.st.profile.profile_country !== ""
                        visible: active
                        sourceComponent: ProfileCountryChip {
                            readonly property ProfileHeaderCard header_card: (parent as HostLoader).host as ProfileHeaderCard
                            objectName: "profile_country_chip"
                            country: header_card.st.profile.profile_country
                        }
                    }
                }
                RowLayout {
                    spacing: 8
                    PlainText {
                        objectName: "profile_handle"
                        text: "@" + (card.screen ? card.screen.shown_username : "")
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: Theme.idle
                    }
                    HostLoader {
                        objectName: "profile_account_code_slot"
                        host: card
                        active: card.screen !== null && card.screen.shown_account_id > 0
                        visible: active
                        sourceComponent: PlainText {
                            readonly property ProfileHeaderCard header_card: (parent as HostLoader).host as ProfileHeaderCard
                            objectName: "profile_account_code"
                            text: "•  Código: #" + header_card.screen.shown_account_id
                            font.pixelSize: 12
                            color: Theme.muted
                        }
                    }
                    Rectangle {
                        objectName: "profile_presence_dot"
                        Layout.preferredWidth: 8; Layout.preferredHeight: 8
                        radius: 4
                        color: card.page ? card.page.presence_color(card.status) : Theme.borderStrong
                    }
                    PlainText {
                        objectName: "profile_presence_text"
                        text: card.page ? card.page.presence_text(card.status) : "Offline"
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        color: card.page ? card.page.presence_text_color(card.status) : Theme.muted
                    }
                }
                Rectangle {
                    objectName: "profile_bio_box"
                    Layout.fillWidth: true
                    Layout.preferredHeight: bio_text.implicitHeight + 16
                    color: Theme.hoverA87
                    border.width: 1
                    border.color: Theme.borderStrong
                    radius: 6
                    // The width follows the card, not the layout's result: a height that
                    // follows a width the same layout pass sets makes Qt Quick Layouts stop
                    // rearranging, leaving the header's rows where an earlier fill put them.
                    PlainText {
                        id: bio_text
                        objectName: "profile_bio"
                        x: 12; y: 8
                        width: card.width - 40 - 84 - 18 - 24
                        text: card.bio !== "" ? card.bio : "Nenhuma informação adicional fornecida no perfil."
                        font.pixelSize: 12
                        font.italic: card.bio === ""
                        color: card.bio !== "" ? Theme.light : Theme.muted
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        Rectangle {
            objectName: "profile_header_divider"
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.pressed
        }

        RowLayout {
            objectName: "profile_action_row"
            spacing: 10

            HostLoader {
                objectName: "profile_edit_button_slot"
                host: card
                active: card.own
                visible: active
                sourceComponent: ProfileHeaderButton {
                    readonly property ProfileHeaderCard header_card: (parent as HostLoader).host as ProfileHeaderCard
                    objectName: "profile_edit_button"
                    label: "EDITAR PERFIL"
                    icon: Icons.edit
                    icon_color: Theme.blueLight
                    idleColor: Theme.line
                    hoverColor: Theme.pressed
                    fade: 120
                    border_size: 1
                    border_idle: Theme.borderStrong
                    border_hover: Theme.blue
                    onClicked: header_card.screen.start_editing()
                }
            }
            HostLoader {
                objectName: "profile_message_button_slot"
                host: card
                active: !card.own
                visible: active
                sourceComponent: ProfileHeaderButton {
                    readonly property ProfileHeaderCard header_card: (parent as HostLoader).host as ProfileHeaderCard
                    objectName: "profile_message_button"
                    label: "ENVIAR MENSAGEM"
                    icon: Icons.message
                    idleColor: Theme.blueDark
                    onClicked: header_card.screen.open_chat(header_card.st.profile.profile_user_id)
                }
            }
            HostLoader {
                objectName: "profile_report_link_slot"
                host: card
                active: !card.own
                visible: active
                sourceComponent: RowLayout {
                    id: report_row
                    readonly property ProfileHeaderCard header_card: (parent as HostLoader).host as ProfileHeaderCard
                    spacing: 4
                    ReportFlagButton {
                        objectName: "profile_report_button"
                        hoverColor: Theme.redA21
                        Layout.preferredWidth: 24
                        Layout.preferredHeight: 24
                        onReport_clicked: report_row.header_card.screen.start_report("user", report_row.header_card.st ? report_row.header_card.st.profile.profile_user_id : "")
                    }
                    PlainText {
                        objectName: "profile_report_caption"
                        text: "Denunciar perfil"
                        font.pixelSize: 10
                        color: Theme.muted
                    }
                }
            }
            HostLoader {
                objectName: "profile_friend_code_button_slot"
                host: card
                active: card.own
                visible: active
                sourceComponent: ProfileHeaderButton {
                    readonly property ProfileHeaderCard header_card: (parent as HostLoader).host as ProfileHeaderCard
                    objectName: "profile_friend_code_button"
                    label: header_card.screen && header_card.screen.shown_account_id > 0 ? "#" + header_card.screen.shown_account_id : "Copiar Código"
                    icon: Icons.globe
                    icon_color: Theme.blueLight
                    label_color: Theme.blueLight
                    idleColor: Theme.hover
                    hoverColor: Theme.pressed
                    fade: 120
                    border_size: 1
                    border_idle: Theme.borderStrong
                    side_padding: 12
                    gap: 6
                    onClicked: header_card.screen.copy_friend_code()
                }
            }
        }
    }
}
