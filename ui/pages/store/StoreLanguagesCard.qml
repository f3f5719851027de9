import QtQuick
import QtQuick.Layouts
import Halvo

// "IDIOMAS": a caption row ("Interface", "Áudio", "Legendas", 62 px columns), then one row per
// language with its name (elided) and a green "✔" under each caption that applies.
Rectangle {
    id: card
    property var languages: []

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
        spacing: 6
        StoreSectionTitle {
            objectName: "languages_title"
            Layout.fillWidth: true
            text: "IDIOMAS"
        }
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
                    color: "#6F6F6F"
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
                    color: "#D9D9D9"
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
                        color: "#22C55E"
                    }
                }
            }
        }
    }
}
