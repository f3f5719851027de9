import QtQuick
import QtQuick.Layouts
import Halvo

// One comment of the profile window: a card with the author's letter tile, the name and age,
// the wrapped text and, for comments the viewer may remove, the red trash icon.
Rectangle {
    id: row
    // The ProfileCommentRow row's roles the card shows.
    required property string author_avatar_letter
    required property string author_display_name
    required property string author_username
    required property string content
    required property string created_at
    required property string comment_id
    required property bool can_delete
    signal delete_comment(string comment_id)

    readonly property string author_name: author_display_name !== "" ? author_display_name
                                                                     : author_username

    implicitHeight: Math.max(28, column.implicitHeight) + 16
    // The narrowest the card can be (the window widens its content to it): its paddings and tile
    // with the header's cells or the longest word of the text, which word wrapping cannot break.
    Layout.minimumWidth: 52 + Math.max(header.implicitWidth, longest_word.implicitWidth)
    color: Theme.hover
    radius: 5
    border.width: 1
    border.color: Theme.border

    // Measures the text's longest word: one word per line, never shown.
    Text {
        id: longest_word
        visible: false
        text: row.content.replace(/\s+/g, "\n")
        font: comment_text.font
    }
    ProfileInitialTile {
        objectName: "comment_avatar"
        x: 8; y: 8
        width: 28; height: 28
        radius: 4
        border.width: 1
        border.color: Theme.blue
        letter: row.author_avatar_letter
        letter_name: "comment_letter"
    }
    ColumnLayout {
        id: column
        objectName: "comment_content"
        x: 44; y: 8
        width: row.width - 52
        spacing: 2
        RowLayout {
            id: header
            objectName: "comment_header"
            Layout.fillWidth: true
            spacing: 0
            RowLayout {
                spacing: 6
                PlainText {
                    objectName: "comment_author"
                    text: row.author_name
                    font.pixelSize: 11
                    font.weight: 700
                    color: Theme.blueLight
                }
                PlainText {
                    objectName: "comment_age"
                    text: row.created_at
                    font.pixelSize: 9
                    color: Theme.muted
                }
            }
            Item { Layout.fillWidth: true }
            Loader {
                id: delete_slot
                objectName: "comment_delete_slot"
                active: row.can_delete
                visible: active
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                sourceComponent: CommentDeleteButton {
                    objectName: "comment_delete"
                }
            }
            Connections {
                target: delete_slot.item
                function onClicked() { row.delete_comment(row.comment_id) }
            }
        }
        PlainText {
            id: comment_text
            objectName: "comment_text"
            Layout.fillWidth: true
            text: row.content
            font.pixelSize: 11
            color: Theme.light
            wrapMode: Text.WordWrap
        }
    }
}
