pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Halvo

// "RECURSOS": one line per feature of the store game, its icon tinted blue 10 px before the
// label.
StoreSideCard {
    id: card
    property var features: []

    name: "features"
    title: "RECURSOS"
    spacing: 8

    Repeater {
        model: card.features
        delegate: RowLayout {
            id: feature
            required property var modelData
            objectName: "feature_line"
            Layout.fillWidth: true
            spacing: 10
            RoundedImageItem {
                objectName: "feature_icon"
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
                image: feature.modelData.icon
                tint: Theme.blueLight
            }
            PlainText {
                objectName: "feature_label"
                Layout.fillWidth: true
                text: feature.modelData.label || ""
                font.pixelSize: 12
                color: Theme.light
            }
        }
    }
}
