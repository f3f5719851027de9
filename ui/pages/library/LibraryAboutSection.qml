import QtQuick
import QtQuick.Layouts
import Halvo

// The "SOBRE O JOGO" card: the selected game's description as a word-wrapped paragraph, in
// full; the card grows with the text.
Rectangle {
    id: about
    property string description: ""

    implicitHeight: column.implicitHeight + 32
    color: Theme.bar
    radius: 8
    border.width: 1
    border.color: Theme.border

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: about.width - 32
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            SvgIcon {
                objectName: "library_about_icon"
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
                Layout.alignment: Qt.AlignVCenter
                svg: Icons.sparkles
                color: Theme.amber
            }
            PlainText {
                objectName: "library_about_title"
                Layout.alignment: Qt.AlignVCenter
                text: "SOBRE O JOGO"
                color: Theme.idle
                font.pixelSize: 11
                font.weight: 800
            }
            Item { Layout.fillWidth: true }
        }
        PlainText {
            objectName: "library_about_text"
            Layout.fillWidth: true
            text: about.description
            color: Theme.light
            font.pixelSize: 13
            font.weight: 400
            wrapMode: Text.WordWrap
        }
    }
}
