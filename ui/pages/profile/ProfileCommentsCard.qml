import QtQuick
import QtQuick.Layouts
import Halvo

// The profile's comments: the heading with the count, the composer (Enter or the button posts
// the draft) and the rows, or the empty card when the list has none.
ProfileCard {
    id: card
    property var screen
    readonly property var st: screen ? screen.state : null
    readonly property var comments: st ? st.profile.profile_comments : null
    readonly property int row_count: comments ? comments.count : 0
    readonly property bool can_post: screen !== null && screen !== undefined && screen.new_comment_text !== ""

    padding: 18
    spacing: 16


    RowLayout {
        spacing: 8
        SvgIcon { objectName: "profile_comments_title_icon"; Layout.preferredWidth: 16; Layout.preferredHeight: 16; svg: Icons.message; color: Theme.blueLight }
        PlainText {
            objectName: "profile_comments_title"
            text: "COMENTÁRIOS DO PERFIL (" + (card.st ? card.st.profile.profile_comment_count : 0) + ")"
            font.pixelSize: 13
            font.weight: Font.ExtraBold
            color: Theme.white
        }
    }

    Rectangle {
        objectName: "profile_composer"
        Layout.fillWidth: true
        Layout.preferredHeight: composer.implicitHeight + 24
        color: Theme.bar
        border.width: 1
        border.color: Theme.borderStrong
        radius: 6

        ColumnLayout {
            id: composer
            x: 12; y: 12
            width: parent.width - 24
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Rectangle {
                    Layout.preferredWidth: 34
                    Layout.preferredHeight: 34
                    color: Theme.line
                    border.width: 1
                    border.color: Theme.blue
                    radius: 4
                    PlainText {
                        objectName: "profile_composer_letter"
                        anchors.centerIn: parent
                        text: card.st ? card.st.user_initial : "H"
                        font.pixelSize: 14
                        font.weight: Font.ExtraBold
                        color: Theme.white
                    }
                }
                TextField {
                    id: field
                    objectName: "profile_comment_field"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 160
                    Layout.preferredHeight: 34
                    placeholder_text: "Deixe um comentário neste perfil..."
                    text: card.screen ? card.screen.new_comment_text : ""
                    onTextChanged: if (card.screen) card.screen.new_comment_text = text
                    onAccepted: if (card.screen) card.screen.post_comment()
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 30
                ButtonBase {
                    id: publish
                    objectName: "profile_publish_button"
                    height: 30
                    width: publish_row.implicitWidth + 28
                    radius: 4
                    border.width: 1
                    border.color: card.can_post ? Theme.blue : Theme.borderStrong
                    idleColor: card.can_post ? Theme.blueSelection : Theme.line
                    hoverColor: card.can_post ? Theme.blue : Theme.line
                    fade: 120
                    area.enabled: card.can_post
                    area.cursorShape: card.can_post ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: card.screen.post_comment()
                    readonly property color fg: card.can_post ? Theme.white : Theme.muted
                    RowLayout {
                        id: publish_row
                        anchors.centerIn: parent
                        spacing: 6
                        SvgIcon { objectName: "profile_publish_icon"; Layout.preferredWidth: 12; Layout.preferredHeight: 12; svg: Icons.send; color: publish.fg }
                        PlainText {
                            objectName: "profile_publish_label"
                            text: "PUBLICAR COMENTÁRIO"
                            font.pixelSize: 10
                            font.weight: Font.ExtraBold
                            color: publish.fg
                        }
                    }
                }
            }
        }
    }

    Loader {
        objectName: "profile_comments_empty_slot"
        active: card.row_count === 0
        visible: active
        Layout.fillWidth: true
        Layout.preferredHeight: active ? 70 : 0
        sourceComponent: ProfileCommentsEmpty { objectName: "profile_comments_empty" }
    }
    Repeater {
        model: card.comments
        delegate: ProfileCommentRow {
            required property int index
            Layout.fillWidth: true
            row_index: index
            onOpen_profile: (user_id) => card.screen.open_profile(user_id)
            onDelete_comment: (comment_id) => card.screen.delete_profile_comment(comment_id)
            onReport_comment: (comment_id) => card.screen.start_report("profile_comment", comment_id)
        }
    }
}
