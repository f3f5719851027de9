import QtQuick
import QtQuick.Layouts
import Halvo

// The selected item: its name, its rarity in the rarity colour and its description.
Item {
    id: detail
    // The selected_inventory_item record.
    property var item: ({})
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        Item { Layout.fillHeight: true }
        PlainText {
            objectName: "inventory_detail_name"
            Layout.fillWidth: true
            text: detail.item.name || ""
            font.pixelSize: 13
            font.weight: Font.ExtraBold
            color: Theme.white
        }
        PlainText {
            objectName: "inventory_detail_rarity"
            Layout.fillWidth: true
            text: detail.item.rarity_label || ""
            font.pixelSize: 10
            font.weight: Font.ExtraBold
            color: detail.item.rarity_color || Theme.idle
        }
        PlainText {
            objectName: "inventory_detail_description"
            Layout.fillWidth: true
            text: detail.item.description || ""
            font.pixelSize: 11
            color: Theme.idle
            wrapMode: Text.Wrap
        }
        Item { Layout.fillHeight: true }
    }
}
