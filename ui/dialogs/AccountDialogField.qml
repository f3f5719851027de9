import QtQuick
import QtQuick.Layouts
import Halvo

// A labelled field of the account dialog's forms: the label (12 px, Theme.idle) over a 38 px text
// field, masked with its show/hide toggle when `password` is set. `text` is what was typed.
LabeledField {
    id: group
    // A hint-like label: 11 px in the default weight instead of 12 px semi-bold.
    property bool minor_label: false
    property string bound_text: ""
    spacing: 6
    label_size: minor_label ? 11 : 12
    label_weight: minor_label ? Font.Normal : Font.DemiBold
    field_minimum_width: 0
    font_size: 13
    text: bound_text

    function set_text(value) {
        if (!group.password) group.text = value
    }
}
