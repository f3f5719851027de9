import QtQuick
import Halvo

// The price of a store game in one row of touching pieces at the tag's top edge: "EM BREVE" for
// a coming-soon game; while on sale the discount badge and a dark box with the old price above
// the new one; else the price alone, "Gratuito" in green for a free game. Each piece exists only
// while its condition holds; `alignment` packs the row against the left or the right edge.
Item {
    id: tag
    property var game: ({})
    property bool large: false
    property int alignment: Qt.AlignRight
    readonly property bool coming_soon: game.coming_soon === true
    readonly property bool discounted: !coming_soon && (game.discount_percent || 0) > 0
    readonly property bool regular: !coming_soon && (game.discount_percent || 0) === 0
    readonly property bool free: (game.price_cents || 0) === 0

    implicitWidth: row.width
    implicitHeight: Math.max(soon_slot.item ? (soon_slot.item as Item).height : 0,
                             badge_slot.item ? (badge_slot.item as Item).height : 0,
                             sale_slot.item ? (sale_slot.item as Item).height : 0,
                             price_slot.item ? (price_slot.item as Item).implicitHeight : 0)

    Row {
        id: row
        spacing: 0
        x: tag.alignment === Qt.AlignLeft ? 0 : tag.width - width

        HostLoader {
            id: soon_slot
            host: tag
            active: tag.coming_soon
            visible: active
            sourceComponent: Rectangle {
                id: coming_soon_badge
                readonly property StorePriceTag price_tag: (parent as HostLoader).host as StorePriceTag
                objectName: "coming_soon_badge"
                width: soon.implicitWidth + 14
                height: price_tag.large ? 26 : 20
                radius: 3
                color: Theme.pressed
                PlainText {
                    id: soon
                    objectName: "coming_soon_text"
                    x: (parent.width - width) / 2
                    y: (parent.height - height) / 2
                    text: "EM BREVE"
                    color: Theme.amber
                    font.pixelSize: coming_soon_badge.price_tag.large ? 11 : 10
                    font.weight: Font.ExtraBold
                }
            }
        }
        HostLoader {
            id: badge_slot
            host: tag
            active: tag.discounted
            visible: active
            sourceComponent: Rectangle {
                id: discount_badge
                readonly property StorePriceTag price_tag: (parent as HostLoader).host as StorePriceTag
                objectName: "discount_badge"
                width: percent.implicitWidth + 10
                height: price_tag.large ? 34 : 24
                radius: 3
                color: Theme.greenDark
                PlainText {
                    id: percent
                    objectName: "discount_text"
                    x: (parent.width - width) / 2
                    y: (parent.height - height) / 2
                    text: "-" + (discount_badge.price_tag.game.discount_percent || 0) + "%"
                    color: Theme.white
                    font.pixelSize: discount_badge.price_tag.large ? 15 : 12
                    font.weight: Font.Black
                }
            }
        }
        HostLoader {
            id: sale_slot
            host: tag
            active: tag.discounted
            visible: active
            sourceComponent: Rectangle {
                id: sale_box
                readonly property StorePriceTag price_tag: (parent as HostLoader).host as StorePriceTag
                objectName: "sale_box"
                width: Math.max(old_price.implicitWidth, new_price.implicitWidth) + 14
                height: price_tag.large ? 34 : 24
                color: Theme.pressed
                Column {
                    x: 7
                    width: parent.width - 14
                    y: (parent.height - height) / 2
                    PlainText {
                        id: old_price
                        objectName: "original_price"
                        width: parent.width
                        horizontalAlignment: Text.AlignRight
                        text: sale_box.price_tag.game.original_price_text || ""
                        color: Theme.muted
                        font.pixelSize: 9
                    }
                    PlainText {
                        id: new_price
                        objectName: "price_text"
                        width: parent.width
                        horizontalAlignment: Text.AlignRight
                        text: sale_box.price_tag.game.price_text || ""
                        color: Theme.white
                        font.pixelSize: sale_box.price_tag.large ? 13 : 11
                        font.weight: Font.ExtraBold
                    }
                }
            }
        }
        HostLoader {
            id: price_slot
            host: tag
            active: tag.regular
            visible: active
            sourceComponent: PlainText {
                readonly property StorePriceTag price_tag: (parent as HostLoader).host as StorePriceTag
                objectName: "price_text"
                width: implicitWidth
                height: price_tag.height
                verticalAlignment: Text.AlignVCenter
                text: price_tag.free ? "Gratuito" : (price_tag.game.price_text || "")
                color: price_tag.free ? Theme.green : Theme.white
                font.pixelSize: price_tag.large ? 15 : 12
                font.weight: Font.ExtraBold
            }
        }
    }
}
