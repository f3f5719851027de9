import QtQuick
import QtQuick.Layouts
import Halvo

// "IDIOMAS": a caption row ("Interface", "Áudio", "Legendas", 62 px columns), then one row per
// language with its name (elided) and a green "✔" under each caption that applies.
StoreSideCard {
    id: card
    property var languages: []

    name: "languages"
    title: "IDIOMAS"

    RowLayout {
        objectName: "languages_header"
        Layout.fillWidth: true
        spacing: 0
        Item { Layout.fillWidth: true }
        Repeater {
            model: ["Interface", "Áudio", "Legendas"]
            delegate: PlainText {
                required property string modelData
                objectName: "languages_caption"
                Layout.preferredWidth: 62
                Layout.minimumWidth: 62
                Layout.maximumWidth: 62
                horizontalAlignment: Text.AlignHCenter
                text: modelData
                font.pixelSize: 10
                color: Theme.muted
            }
        }
    }
    Repeater {
        model: card.languages
        delegate: RowLayout {
            id: language
            required property var modelData
            objectName: "language_row"
            Layout.fillWidth: true
            spacing: 0
            PlainText {
                objectName: "language_name"
                Layout.fillWidth: true
                text: language.modelData.name || ""
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 11
                color: Theme.light
            }
            Repeater {
                model: [language.modelData.interface === true, language.modelData.audio === true,
                        language.modelData.subtitles === true]
                delegate: PlainText {
                    required property bool modelData
                    objectName: "language_mark"
                    Layout.preferredWidth: 62
                    Layout.minimumWidth: 62
                    Layout.maximumWidth: 62
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData ? "✔" : ""
                    font.pixelSize: 11
                    color: Theme.green
                }
            }
        }
    }
}
