import QtQuick
import QtQuick.Layouts
import Halvo

// The red notice that stands in for the management buttons while the selected game has no
// release for the running system.
Rectangle {
    id: notice
    property string platform_name: ""

    implicitHeight: 38
    implicitWidth: caption.implicitWidth + 50
    Layout.minimumHeight: 38
    Layout.maximumHeight: 38
    color: Theme.hover
    radius: 6
    border.width: 1
    border.color: Theme.red

    SvgIcon {
        objectName: "library_platform_notice_icon"
        x: 14
        y: 12
        width: 14
        height: 14
        svg: Icons.warning
        color: Theme.red
    }
    PlainText {
        id: caption
        objectName: "library_platform_notice_text"
        x: 36
        width: Math.min(implicitWidth, Math.max(0, notice.width - 50))
        height: 38
        text: "A versão deste jogo para o seu sistema (" + notice.platform_name
              + ") ainda não foi lançada."
        color: Theme.redLight
        font.pixelSize: 13
        font.weight: 600
        verticalAlignment: Text.AlignVCenter
        clip: true
    }
}
