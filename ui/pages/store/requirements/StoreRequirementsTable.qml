pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Halvo

// The structured system requirements of one platform: "MÍNIMOS" and "RECOMENDADOS" side by side,
// 20 px apart and sharing the width, each a list of "caption:" / value lines.
RowLayout {
    id: table
    property var minimum_rows: []
    property var recommended_rows: []

    spacing: 20

    Repeater {
        model: ["min", "rec"]
        delegate: ColumnLayout {
            id: column
            required property string modelData
            objectName: "requirements_column_" + modelData
            readonly property var rows: modelData === "min" ? table.minimum_rows : table.recommended_rows
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            spacing: 4

            PlainText {
                objectName: "requirements_heading"
                Layout.fillWidth: true
                text: column.modelData === "min" ? "MÍNIMOS" : "RECOMENDADOS"
                font.pixelSize: 11
                font.weight: Font.ExtraBold
                color: Theme.light
            }
            Repeater {
                model: column.rows
                delegate: RowLayout {
                    id: requirement
                    required property var modelData
                    objectName: "requirements_row"
                    Layout.fillWidth: true
                    spacing: 6
                    PlainText {
                        objectName: "requirements_caption"
                        Layout.alignment: Qt.AlignTop
                        text: (requirement.modelData.label || "") + ":"
                        font.pixelSize: 11
                        color: Theme.muted
                    }
                    PlainText {
                        objectName: "requirements_value"
                        Layout.fillWidth: true
                        text: requirement.modelData.value || ""
                        wrapMode: Text.WordWrap
                        font.pixelSize: 11
                        color: Theme.light
                    }
                }
            }
        }
    }
}
