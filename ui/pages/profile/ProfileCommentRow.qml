import QtQuick
import QtQuick.Layouts
import Halvo

// One comment: the author's letter, name (opens the author's profile), handle and age, the
// report and delete buttons, and the wrapped text.
Rectangle {
    id: row
    // The ProfileCommentItem row's roles.
    required property string author_avatar_letter
    required property string author_display_name
    required property string author_id
    required property string author_username
    required property string content
    required property string created_label
    required property string comment_id
    required property bool can_delete
    property int row_index: 0
    signal open_profile(string user_id)
    signal delete_comment(string comment_id)
    signal report_comment(string comment_id)

    readonly property string shown_name: author_display_name !== "" ? author_display_name : author_username

    implicitHeight: Math.max(36, header.implicitHeight + 4 + content_text.implicitHeight) + 24
    color: Theme.hover
    border.width: 1
    border.color: Theme.border
    radius: 6

    Rectangle {
        objectName: "profile_comment_avatar"
        x: 12; y: 12; width: 36; height: 36
        color: Theme.line
        border.width: 1.5
        border.color: Theme.blue
        radius: 5
        PlainText {
            objectName: "profile_comment_letter"
            anchors.centerIn: parent
            text: row.author_avatar_letter
            font.pixelSize: 14
            font.weight: Font.ExtraBold
            color: Theme.white
        }
    }

    // The content column hugs the header and the text's one-line width while they fit; a longer
    // comment takes the whole width and wraps.
    ColumnLayout {
        objectName: "profile_comment_column"
        x: 60; y: 12
        width: Math.min(row.width - 72, Math.max(header.implicitWidth, content_text.implicitWidth))
        spacing: 4

        RowLayout {
            id: header
            Layout.fillWidth: true
            spacing: 0
            RowLayout {
                spacing: 8
                Item {
                    Layout.preferredWidth: name.implicitWidth
                    Layout.preferredHeight: 18
                    Layout.alignment: Qt.AlignTop
                    PlainText {
                        id: name
                        objectName: "profile_comment_author"
                        anchors.centerIn: parent
                        text: row.shown_name
                        font.pixelSize: 12
                        font.weight: Font.ExtraBold
                        color: name_area.containsMouse ? Theme.blueLight : Theme.white
                    }
                    PointerArea {
                        id: name_area
                        objectName: "profile_comment_author_area"
                        onClicked: row.open_profile(row.author_id)
                    }
                }
                PlainText {
                    objectName: "profile_comment_handle"
                    text: "@" + row.author_username
                    font.pixelSize: 11
                    color: Theme.muted
                }
                PlainText {
                    objectName: "profile_comment_time"
                    text: "• " + row.created_label
                    font.pixelSize: 10
                    color: Theme.muted
                }
            }
            Item { Layout.fillWidth: true }
            ReportFlagButton {
                objectName: "profile_comment_report"
                hoverColor: Theme.redA21
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                onReport_clicked: row.report_comment(row.comment_id)
            }
            Item { Layout.fillWidth: delete_slot.active; visible: delete_slot.active }
            Loader {
                id: delete_slot
                objectName: "profile_comment_delete_slot"
                active: row.can_delete
                visible: active
                Layout.preferredWidth: active ? 24 : 0
                Layout.preferredHeight: 24
                sourceComponent: ProfileCommentDeleteButton {
                    objectName: "profile_comment_delete"
                }
            }
            Connections {
                target: delete_slot.item
                function onClicked() { row.delete_comment(row.comment_id) }
            }
        }
        PlainText {
            id: content_text
            objectName: "profile_comment_content"
            Layout.fillWidth: true
            text: row.content
            font.pixelSize: 12
            color: Theme.light
            wrapMode: Text.Wrap
        }
    }
}
