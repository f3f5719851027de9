import QtQuick
import QtQuick.Layouts
import Halvo

// The detail pane while no item is selected.
Item {
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6
        Item { Layout.fillHeight: true }
        SvgIcon {
            objectName: "inventory_detail_empty_icon"
            Layout.preferredWidth: 24; Layout.preferredHeight: 24
            svg: Icons.search
            color: Theme.muted
        }
        PlainText {
            objectName: "inventory_detail_empty_text"
            Layout.fillWidth: true
            text: "Selecione um item"
            font.pixelSize: 11
            color: Theme.muted
            horizontalAlignment: Text.AlignHCenter
        }
        Item { Layout.fillHeight: true }
    }
}
