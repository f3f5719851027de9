import QtQuick
import QtQuick.Layouts
import Halvo

// One inventory item: the rarity icon on its tinted tile, the name and "<rarity> • <type>";
// a click selects it.
Rectangle {
    id: row
    // The InventoryItemView row's roles the row shows.
    required property string name
    required property string rarity_label
    required property string type_label
    required property string rarity_icon
    required property color rarity_color
    required property color rarity_tint
    property int row_index: 0
    property bool selected: false
    signal select(int index)

    function icon_of(key) {
        if (key === "trophy") return Icons.trophy
        if (key === "flame") return Icons.flame
        if (key === "sparkles") return Icons.sparkles
        return Icons.box
    }

    height: 48
    radius: 6
    color: selected ? Theme.line : area.containsMouse ? Theme.hover : Theme.bar
    border.width: selected ? 2 : 1
    border.color: selected ? rarity_color : Theme.border

    PointerArea {
        id: area
        objectName: "inventory_item_area"
        onClicked: row.select(row.row_index)
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 10
        Rectangle {
            objectName: "inventory_item_tile"
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            color: row.rarity_tint
            border.width: 1
            border.color: row.rarity_color
            radius: 5
            SvgIcon {
                objectName: "inventory_item_icon"
                x: 8; y: 8; width: 16; height: 16
                svg: row.icon_of(row.rarity_icon)
                color: row.rarity_color
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainText {
                objectName: "inventory_item_name"
                Layout.fillWidth: true
                text: row.name
                font.pixelSize: 12
                font.weight: Font.Bold
                color: Theme.white
            }
            PlainText {
                objectName: "inventory_item_detail"
                Layout.fillWidth: true
                text: row.rarity_label + " • " + row.type_label
                font.pixelSize: 10
                color: row.rarity_color
            }
        }
    }
}
