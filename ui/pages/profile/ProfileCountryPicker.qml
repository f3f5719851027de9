pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Halvo

// The edit form's row of country chips; a click puts that country into the form.
RowLayout {
    id: picker
    property string selected_country: ""
    signal chosen(string country)
    readonly property var country_options: ["Brasil", "Estados Unidos", "Portugal", "Argentina", "Japão", "Alemanha"]
    spacing: 6

    Repeater {
        model: picker.country_options
        delegate: ProfileCountryPickerChip {
            required property string modelData
            required property int index
            objectName: "country_chip_" + index
            Layout.fillWidth: true
            Layout.minimumWidth: implicitWidth
            Layout.preferredHeight: 28
            country: modelData
            selected: modelData === picker.selected_country
            onChosen: (c) => picker.chosen(c)
        }
    }
}
