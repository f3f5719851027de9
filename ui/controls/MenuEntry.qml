import QtQuick
import QtQuick.Layouts
import Halvo

// One row of a header menu: 28 px, hover fill over 120 ms, 11 px text at weight 600.
// Destructive rows are red and fill dark red on hover. triggered() on click.
ButtonBase {
    id: entry
    property string text
    property bool destructive: false
    property string icon: ""
    property color text_color: destructive ? Theme.red : Theme.light
    property color hover_text_color: Theme.white
    property real text_x: icon !== "" ? 30 : 8
    property int text_weight: Font.DemiBold
    property alias text_item: label
    signal triggered()
    Layout.fillWidth: true
    Layout.preferredHeight: 28
    implicitHeight: 28
    radius: 4
    border.width: 1
    border.color: "transparent"
    idleColor: "transparent"
    hoverColor: destructive ? Theme.redDark : Theme.line
    fade: Theme.barFade
    onClicked: triggered()

    HostLoader {
        objectName: entry.objectName ? entry.objectName + "_icon_slot" : ""
        host: entry
        active: entry.icon !== ""
        x: 8; y: 7
        sourceComponent: SvgIcon {
            readonly property MenuEntry menu_entry: (parent as HostLoader).host as MenuEntry
            width: 14; height: 14
            svg: menu_entry.icon
            color: menu_entry.hovered ? menu_entry.hover_text_color : menu_entry.destructive ? Theme.red : Theme.idle
        }
    }
    PlainText {
        objectName: entry.objectName ? entry.objectName + "_text" : ""
        id: label
        x: entry.text_x
        height: 28
        verticalAlignment: Text.AlignVCenter
        text: entry.text
        font.pixelSize: 11
        font.weight: entry.text_weight
        color: entry.hovered ? entry.hover_text_color : entry.text_color
    }
}
