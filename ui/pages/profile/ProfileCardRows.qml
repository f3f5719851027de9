import QtQuick
import QtQuick.Layouts
import Halvo

// The rows of a profile card, one `delegate` per row of `model`, or the card's empty line while
// the model has none. `empty_name` names the empty line.
ColumnLayout {
    id: rows
    property var model: null
    property Component delegate: null
    property string empty_name: ""
    property string empty_text: ""

    Layout.fillWidth: true
    spacing: 10

    ProfileCardEmpty {
        name: rows.empty_name
        shown: !rows.model || rows.model.count === 0
        text: rows.empty_text
    }
    Repeater {
        model: rows.model
        delegate: rows.delegate
    }
}
