import QtQuick
import Halvo

// The price of a store game: "EM BREVE" for a coming-soon game, "Gratuito" for a free one, the
// discount badge with the old and new price while on sale, else the price text.
Item {
    id: tag
    property var game: ({})
    property bool large: false
    property int alignment: Qt.AlignRight
    readonly property bool coming_soon: game.coming_soon === true
    readonly property bool discounted: !coming_soon && (game.discount_percent || 0) > 0
    readonly property bool free: !coming_soon && (game.price_cents || 0) === 0

    implicitWidth: row.implicitWidth
    implicitHeight: large ? 36 : 28

    Row {
        id: row
        spacing: 6
        anchors.verticalCenter: parent.verticalCenter
        x: tag.alignment === Qt.AlignLeft ? 0 : Math.max(0, tag.width - width)

        Rectangle {
            objectName: "coming_soon_badge"
            visible: tag.coming_soon
            width: soon.implicitWidth + 12
            height: tag.large ? 28 : 22
            radius: 3
            color: Theme.alpha(Theme.amber, 0.15)
            PlainText {
                id: soon
                anchors.centerIn: parent
                text: "EM BREVE"
                color: Theme.amber
                font.pixelSize: tag.large ? 12 : 10
                font.weight: Font.ExtraBold
            }
        }
        Rectangle {
            objectName: "discount_badge"
            visible: tag.discounted
            width: percent.implicitWidth + 10
            height: tag.large ? 28 : 22
            radius: 3
            color: Theme.greenDark
            PlainText {
                id: percent
                anchors.centerIn: parent
                text: "-" + (tag.game.discount_percent || 0) + "%"
                color: Theme.white
                font.pixelSize: tag.large ? 14 : 11
                font.weight: Font.ExtraBold
            }
        }
        Column {
            visible: !tag.coming_soon
            anchors.verticalCenter: parent.verticalCenter
            PlainText {
                objectName: "original_price"
                visible: tag.discounted
                text: tag.game.original_price_text || ""
                color: Theme.muted
                font.pixelSize: tag.large ? 12 : 10
                font.strikeout: true
            }
            PlainText {
                objectName: "price_text"
                text: tag.free ? "Gratuito" : (tag.game.price_text || "")
                color: tag.free ? Theme.green : Theme.white
                font.pixelSize: tag.large ? 18 : 13
                font.weight: Font.ExtraBold
            }
        }
    }
}
