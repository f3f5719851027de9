import QtQuick
import QtQuick.Layouts
import Halvo

// A label in a fixed 140 px column and a value taking the rest of the width.
Item {
    id: row
    property string label: ""
    property string value: ""
    implicitHeight: 26
    implicitWidth: valueText.implicitWidth + 156

    RowLayout {
        anchors.fill: parent
        spacing: 16
        PlainText {
            objectName: "info_label"
            text: row.label
            color: Theme.idle
            font.pixelSize: 12
            Layout.preferredWidth: 140
            Layout.minimumWidth: 140
            Layout.maximumWidth: 140
            Layout.preferredHeight: 26
            verticalAlignment: Text.AlignVCenter
        }
        PlainText {
            id: valueText
            objectName: "info_value"
            text: row.value
            color: Theme.light
            font.pixelSize: 12
            Layout.fillWidth: true
            Layout.preferredHeight: 26
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }
}
