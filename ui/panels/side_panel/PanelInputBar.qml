import QtQuick
import Halvo

// The input bar of a side-panel view: a rounded Theme.bar bar with a text field `inset` px from its
// left edge and the button `margin` px from its right edge, 8 px after the field (the field at
// least 160 wide). Enter in the field and the button both raise submit(). `text` is the field's
// text.
Rectangle {
    id: bar
    property string field_name: ""
    property string placeholder: ""
    property real font_size: 13
    property real inset: 12
    property real margin: 8
    property real field_y: 0
    property real field_height: 38
    property string button_name: ""
    property string button_label: ""
    property real button_width: 84
    property real button_height: 36
    property int button_label_size: 11
    property color button_color: "transparent"
    property color button_hover_color: button_color
    property alias text: field.text
    signal submit()

    color: Theme.bar
    radius: 8
    border.width: 1
    border.color: Theme.border
    TextField {
        id: field
        objectName: bar.field_name
        x: bar.inset; y: bar.field_y
        width: Math.max(160, parent.width - bar.inset - bar.margin - 8 - bar.button_width)
        height: bar.field_height
        placeholder_text: bar.placeholder
        font_size: bar.font_size
        onAccepted: bar.submit()
    }
    PanelButton {
        objectName: bar.button_name
        x: parent.width - bar.margin - bar.button_width; y: bar.margin
        width: bar.button_width; height: bar.button_height
        radius: 6
        idleColor: bar.button_color
        hoverColor: bar.button_hover_color
        label: bar.button_label
        label_size: bar.button_label_size
        onClicked: bar.submit()
    }
}
