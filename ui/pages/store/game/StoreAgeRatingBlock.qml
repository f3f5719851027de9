import QtQuick
import QtQuick.Layouts
import Halvo

// The store game's age rating: the 44 px badge in the rating's colour, then the verdict, the
// content descriptors (when any) and the self-rating note.
Rectangle {
    id: block
    property string rating: ""
    property color rating_color: Theme.unrated
    property string descriptors: ""

    color: Theme.hover
    border.width: 1
    border.color: Theme.border
    radius: 8
    implicitHeight: Math.max(44, column.implicitHeight) + 28

    Rectangle {
        objectName: "age_rating_badge"
        x: 14
        y: 14
        width: 44
        height: 44
        radius: 4
        color: block.rating_color
        PlainText {
            objectName: "age_rating_badge_text"
            anchors.centerIn: parent
            text: block.rating
            font.pixelSize: 17
            font.weight: Font.Black
            color: Theme.white
        }
    }
    ColumnLayout {
        id: column
        x: 14 + 44 + 12
        y: 14
        width: Math.max(0, block.width - 84)
        spacing: 4
        PlainText {
            objectName: "age_rating_verdict"
            Layout.fillWidth: true
            text: block.rating === "L" ? "Livre para todos os públicos"
                                       : "Não recomendado para menores de " + block.rating + " anos"
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            font.weight: Font.ExtraBold
            color: Theme.white
        }
        PlainText {
            objectName: "age_rating_descriptors"
            visible: block.descriptors !== ""
            Layout.fillWidth: true
            text: block.descriptors
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            color: Theme.idle
        }
        PlainText {
            objectName: "age_rating_note"
            Layout.fillWidth: true
            text: "Autoclassificação do estúdio (ClassInd)"
            font.pixelSize: 10
            color: Theme.muted
        }
    }
}
