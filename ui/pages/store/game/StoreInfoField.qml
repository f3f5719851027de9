import QtQuick
import Halvo

// One label/value line of the store game page's facts: a 100 px grey caption, then 12 px to its
// right the value, elided, in light grey or, highlighted, in the accent blue.
Item {
    id: field
    property string label: ""
    property string value: ""
    property bool highlight: false

    implicitWidth: 112 + valueText.implicitWidth
    implicitHeight: Math.max(caption.implicitHeight, valueText.implicitHeight)

    PlainText {
        id: caption
        objectName: "store_info_caption"
        width: 100
        height: field.height
        verticalAlignment: Text.AlignVCenter
        text: field.label
        font.pixelSize: 10
        font.weight: Font.Bold
        color: Theme.muted
    }
    PlainText {
        id: valueText
        objectName: "store_info_value"
        x: 112
        width: Math.max(0, field.width - 112)
        height: field.height
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: field.value
        font.pixelSize: 11
        color: field.highlight ? Theme.blueLight : Theme.light
    }
}
