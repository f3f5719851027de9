import QtQuick
import Halvo

// The start of an empty conversation: a speech bubble, "Início da conversa com " and the name,
// and a hint. 180 high.
Item {
    id: notice
    property string friend_name: ""
    implicitHeight: 180
    Column {
        objectName: "empty_notice_column"
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 10
        SvgIcon {
            objectName: "empty_notice_icon"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36; height: 36
            svg: Icons.svg('<path d="M21 15a2 2 0 0 1-2 2H7l-4 4V5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2z"/>')
            color: Theme.muted
        }
        PlainText {
            objectName: "empty_notice_title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: ConversationRules.emptyTitle(notice.friend_name)
            font.pixelSize: 13
            font.weight: 700
            color: Theme.idle
        }
        PlainText {
            objectName: "empty_notice_hint"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Diga olá para começar a conversar!"
            font.pixelSize: 11
            color: Theme.muted
        }
    }
}
