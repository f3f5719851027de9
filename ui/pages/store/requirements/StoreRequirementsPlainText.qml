pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Halvo

// The free-text system requirements: "MÍNIMOS" and "RECOMENDADOS" columns side by side, 20 px
// apart and sharing the width, each its heading 4 px above the wrapped text.
RowLayout {
    id: plain
    property string minimum_text: ""
    property string recommended_text: ""

    spacing: 20

    Repeater {
        model: ["min", "rec"]
        delegate: ColumnLayout {
            id: block
            required property string modelData
            objectName: "requirements_plain_" + modelData
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            spacing: 4
            PlainText {
                objectName: "requirements_plain_heading"
                Layout.fillWidth: true
                text: block.modelData === "min" ? "MÍNIMOS" : "RECOMENDADOS"
                font.pixelSize: 11
                font.weight: Font.ExtraBold
                color: Theme.light
            }
            PlainText {
                objectName: "requirements_plain_text"
                Layout.fillWidth: true
                text: block.modelData === "min" ? plain.minimum_text : plain.recommended_text
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                color: Theme.light
            }
        }
    }
}
