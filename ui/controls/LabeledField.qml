import QtQuick
import QtQuick.Layouts
import Halvo

// A form field under its label: the label (10 px bold in the idle grey unless set) 4 px over a
// text field (38 px high, at least 160 wide, 12 px text unless set) that fills the width.
// `field_name` names the field; the label is `<field_name>_label`. `field` is the text field.
ColumnLayout {
    id: group
    property string label: ""
    property string field_name: ""
    property string placeholder: ""
    property bool password: false
    property real label_size: 10
    property int label_weight: Font.Bold
    property real field_height: 38
    property real field_minimum_width: 160
    property real font_size: 12
    readonly property alias field: box
    property alias text: box.text
    signal accepted()
    signal edited(string text)

    spacing: 4
    Layout.fillWidth: true

    PlainText {
        objectName: group.field_name ? group.field_name + "_label" : ""
        text: group.label
        color: Theme.idle
        font.pixelSize: group.label_size
        font.weight: group.label_weight
    }
    TextField {
        id: box
        objectName: group.field_name
        input_type: group.password ? "password" : "text"
        placeholder_text: group.placeholder
        font_size: group.font_size
        Layout.fillWidth: true
        Layout.minimumWidth: group.field_minimum_width
        Layout.preferredHeight: group.field_height
        onEdited: (value) => group.edited(value)
        onAccepted: group.accepted()
    }
}
