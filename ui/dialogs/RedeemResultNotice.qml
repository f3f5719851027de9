import QtQuick
import Halvo

// The activation dialog's result line: red with a warning for an error, green with a check mark
// (and one pixel larger text) for a success. As tall as its wrapped text plus 10 above and below,
// never less than 34; the icon stays at the top.
Rectangle {
    id: notice
    property string text: ""
    property bool success: false
    readonly property color tone: notice.success ? Theme.green : Theme.red
    implicitWidth: 412
    implicitHeight: 20 + Math.max(14, message.implicitHeight)
    radius: 6
    color: Theme.alpha(notice.tone, 0.13)
    border.width: 1
    border.color: notice.tone
    SvgIcon {
        objectName: "redeem_notice_icon"
        x: 10; y: 10; width: 14; height: 14
        svg: notice.success ? Icons.svg('<polyline points="20 6 9 17 4 12"/>', 2.5) : Icons.warning
        color: notice.success ? Theme.green : Theme.redLight
    }
    PlainText {
        id: message
        objectName: "redeem_notice_text"
        x: 30
        y: 10
        width: notice.width - 40
        text: notice.text
        wrapMode: Text.Wrap
        font.pixelSize: notice.success ? 12 : 11
        font.weight: Font.Bold
        color: notice.success ? Theme.green : Theme.redLight
    }
}
