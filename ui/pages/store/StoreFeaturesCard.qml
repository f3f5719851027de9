import QtQuick
import QtQuick.Layouts
import Halvo

// "RECURSOS": one line per feature of the store game, its icon tinted blue 10 px before the
// label.
Rectangle {
    id: card
    property var features: []

    color: "#1B1B1B"
    border.width: 1
    border.color: "#262626"
    radius: 8
    implicitHeight: lines.implicitHeight + 28

    ColumnLayout {
        id: lines
        x: 14
        y: 14
        width: Math.max(0, card.width - 28)
        spacing: 8
        StoreSectionTitle {
            objectName: "features_title"
            Layout.fillWidth: true
            text: "RECURSOS"
        }
        Repeater {
            model: card.features
            delegate: RowLayout {
                required property var modelData
                objectName: "feature_line"
                Layout.fillWidth: true
                spacing: 10
                RoundedImageItem {
                    objectName: "feature_icon"
                    Layout.preferredWidth: 14
                    Layout.preferredHeight: 14
                    image: modelData.icon
                    tint: "#60A5FA"
                }
                PlainText {
                    objectName: "feature_label"
                    Layout.fillWidth: true
                    text: modelData.label || ""
                    font.pixelSize: 12
                    color: "#D9D9D9"
                }
            }
        }
    }
}
