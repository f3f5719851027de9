import QtQuick
import QtQuick.Layouts
import Halvo

// One block of a store game's description: a heading ("h": 11 px heavy grey capitals with 10 px
// above), a list item ("li": a grey bullet 8 px before the wrapped text) or a paragraph (anything
// else). As wide as the host makes it; its height follows the wrapped text.
Item {
    id: block
    property string kind: ""
    property string text: ""
    readonly property bool heading: kind === "h"
    readonly property bool list_item: kind === "li"
    readonly property real top_padding: heading ? 10 : 0

    implicitHeight: top_padding + Math.max(body.implicitHeight, list_item ? bullet.implicitHeight : 0)

    PlainText {
        id: bullet
        objectName: "store_description_bullet"
        visible: block.list_item
        y: block.top_padding
        text: "•"
        font.pixelSize: 13
        color: Theme.idle
    }
    PlainText {
        id: body
        objectName: "store_description_text"
        x: block.list_item ? bullet.implicitWidth + 8 : 0
        y: block.top_padding
        width: Math.max(0, block.width - x)
        text: block.text
        wrapMode: Text.WordWrap
        font.pixelSize: block.heading ? 11 : 13
        font.weight: block.heading ? Font.Black : Font.Normal
        font.letterSpacing: block.heading ? 1 : 0
        color: block.heading ? Theme.idle : Theme.light
    }
}
