import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Halvo

// The own profile's inventory: the title with the count, the claim's progress or outcome, the
// founder pack button, the item list (delegates for the visible rows only) and the detail pane.
Rectangle {
    id: card
    property var screen
    readonly property var st: screen ? screen.state : null
    readonly property string claim_message: st ? st.profile.starter_pack_message : ""

    implicitHeight: header.height + 14 + 180 + 32
    color: Theme.hover
    border.width: 1
    border.color: Theme.border
    radius: 8

    RowLayout {
        id: header
        x: 16; y: 16
        width: card.width - 32
        spacing: 0
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 2
            PlainText {
                objectName: "inventory_title"
                text: "INVENTÁRIO & ITENS DA CONTA (" + (card.st ? card.st.profile.inventory_count : 0) + ")"
                font.pixelSize: 13
                font.weight: Font.ExtraBold
                color: Theme.idle
            }
            PlainText {
                objectName: "inventory_subtitle"
                text: "Cosméticos e itens colecionáveis vinculados permanentemente à conta"
                font.pixelSize: 11
                color: Theme.muted
            }
            HostLoader {
                objectName: "inventory_message_slot"
                host: card
                active: card.claim_message !== ""
                visible: active
                sourceComponent: PlainText {
                    readonly property InventorySection inventory_section: (parent as HostLoader).host as InventorySection
                    objectName: "inventory_message"
                    text: inventory_section.claim_message
                    font.pixelSize: 11
                    color: Theme.muted
                }
            }
        }
        Item { Layout.fillWidth: true }
        HostLoader {
            objectName: "founder_pack_button_slot"
            host: card
            active: card.screen ? card.screen.is_own : false
            visible: active
            Layout.alignment: Qt.AlignTop
            Layout.preferredHeight: 30
            sourceComponent: InventoryFounderPackClaimButton {
                readonly property InventorySection inventory_section: (parent as HostLoader).host as InventorySection
                objectName: "founder_pack_button"
                claimed: inventory_section.st ? inventory_section.st.profile.starter_pack_claimed : false
                busy: inventory_section.claim_message === "Resgatando Pacote de Fundador..."
                onClaim: inventory_section.screen.claim_starter_pack()
            }
        }
    }

    RowLayout {
        objectName: "inventory_body"
        x: 16
        y: header.y + header.height + 14
        width: card.width - 32
        height: 180
        spacing: 14

        Rectangle {
            objectName: "inventory_list_frame"
            Layout.preferredWidth: Math.max(50, (card.width - 32 - 14) * 2 / 3)
            Layout.minimumWidth: 50
            Layout.preferredHeight: 180
            color: Theme.bar
            border.width: 1
            border.color: Theme.border
            radius: 6
            clip: true

            ListView {
                id: list
                objectName: "inventory_list"
                anchors.fill: parent
                anchors.margins: 1
                topMargin: 9
                bottomMargin: 9
                spacing: 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: card.st ? card.st.profile.inventory_items : null
                Controls.ScrollBar.vertical: Controls.ScrollBar { policy: Controls.ScrollBar.AsNeeded }
                delegate: InventoryItemRow {
                    required property int index
                    objectName: "inventory_item_row"
                    x: 9
                    width: ListView.view.width - 18
                    row_index: index
                    selected: card.st ? card.st.profile.selected_inventory_index === index : false
                    onSelect: (i) => card.screen.select_inventory_item(i)
                }
            }
        }
        Rectangle {
            objectName: "inventory_detail_pane"
            Layout.fillWidth: true
            Layout.preferredHeight: 180
            color: Theme.bar
            border.width: 1
            border.color: Theme.border
            radius: 6

            Loader {
                objectName: "inventory_detail_empty_slot"
                anchors.fill: parent
                active: !card.st || !card.st.profile.inventory_item_selected
                sourceComponent: InventoryDetailEmpty { objectName: "inventory_detail_empty" }
            }
            HostLoader {
                objectName: "inventory_detail_slot"
                host: card
                anchors.fill: parent
                active: card.st !== null && card.st.profile.inventory_item_selected
                sourceComponent: InventoryItemDetail {
                    readonly property InventorySection inventory_section: (parent as HostLoader).host as InventorySection
                    objectName: "inventory_detail"
                    item: inventory_section.st.profile.selected_inventory_item
                }
            }
        }
    }
}
