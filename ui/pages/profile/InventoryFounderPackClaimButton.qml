import QtQuick
import QtQuick.Layouts
import Halvo

// The founder pack button: amber "RESGATAR PACOTE" until claimed, then green and inert
// "PACOTE RESGATADO". It is inert while a claim runs too.
Rectangle {
    id: button
    property bool claimed: false
    property bool busy: false
    signal claim()

    implicitHeight: 30
    implicitWidth: row.implicitWidth + 20
    radius: 5
    border.width: 1
    color: claimed ? Theme.greenA21 : Theme.amber
    border.color: claimed ? Theme.green : Theme.amber
    opacity: busy && !claimed ? 0.6 : 1
    readonly property color fg: claimed ? Theme.green : Theme.backdrop

    MouseArea {
        objectName: "founder_pack_area"
        anchors.fill: parent
        enabled: !button.claimed && !button.busy
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.claim()
    }
    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 6
        SvgIcon {
            objectName: "founder_pack_icon"
            Layout.preferredWidth: 13; Layout.preferredHeight: 13
            svg: button.claimed ? Icons.check : Icons.gift
            color: button.fg
        }
        PlainText {
            objectName: "founder_pack_label"
            text: button.claimed ? "PACOTE RESGATADO" : "RESGATAR PACOTE"
            font.pixelSize: 10
            font.weight: Font.ExtraBold
            color: button.fg
        }
    }
}
