import QtQuick
import Halvo

// The library's main area while the account owns no game: the controller icon, "SUA BIBLIOTECA
// ESTÁ VAZIA", a wrapped hint and "EXPLORAR A LOJA", which asks for the store page. The block is
// exactly as wide as its widest need (the title's one line, the hint's longest word, the 200 px
// button) plus 40 px on each side, and sits in the vertical middle of the page area.
Item {
    id: empty
    signal navigate(int page)

    readonly property string description_text: "Explore o catálogo de lançamentos na Loja Halvo Studios. Adquira títulos do catálogo ou com saldo em carteira para instalar e jogar."
    // A wrapped text needs at least its longest word.
    readonly property real description_min_width: {
        let widest = 0
        for (const word of description_text.split(" "))
            widest = Math.max(widest, description_metrics.advanceWidth(word))
        return Math.ceil(widest)
    }
    readonly property real content_width: Math.max(title.implicitWidth, description_min_width, 200)

    implicitWidth: content_width + 80
    width: implicitWidth

    FontMetrics { id: description_metrics; font.pixelSize: 13 }

    readonly property real block_height: 52 + title.height + description.height + 40 + 3 * 16
    // Centred between the 40 px paddings, never above them.
    readonly property real block_y: 40 + Math.max(0, (height - 80 - block_height) / 2)

    SvgIcon {
        objectName: "library_empty_icon"
        x: 40
        y: empty.block_y
        width: 52
        height: 52
        svg: Icons.gamepad
        color: Theme.blueLight
    }
    PlainText {
        id: title
        objectName: "library_empty_title"
        x: 40
        y: empty.block_y + 52 + 16
        width: empty.width - 80
        text: "SUA BIBLIOTECA ESTÁ VAZIA"
        font.pixelSize: 20
        font.weight: 900
        color: Theme.white
        horizontalAlignment: Text.AlignHCenter
    }
    PlainText {
        id: description
        objectName: "library_empty_description"
        x: 40
        y: title.y + title.height + 16
        width: empty.width - 80
        text: empty.description_text
        font.pixelSize: 13
        color: Theme.idle
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
    Item {
        objectName: "library_empty_button_row"
        x: 40
        y: description.y + description.height + 16
        width: empty.width - 80
        height: 40

        LibraryStoreButton {
            name: "library_empty_button"
            x: Math.max(parent.width - 200, 0) * 0.5
            width: 200
            height: 40
            radius: 6
            text: "EXPLORAR A LOJA"
            icon_y: 13
            onClicked: empty.navigate(Page.Store)
        }
    }
}
