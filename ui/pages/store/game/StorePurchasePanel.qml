import QtQuick
import Halvo

// The store game page's action panel: the price tag and the main button, "JOGAR" for an owned
// game (selects it in the library), else "COMPRAR" for a priced game or "ADICIONAR À BIBLIOTECA"
// for a free one (both open the checkout). Acts only while the record shown is the opened game.
Item {
    id: panel
    required property MainWindowState state
    property var game  // the game page's property map of the record
    readonly property bool owned: state.store.store_game_owned
    readonly property string action_text: owned ? "JOGAR"
                                         : (game && (game.price_cents || 0) !== 0 ? "COMPRAR"
                                                                                  : "ADICIONAR À BIBLIOTECA")

    implicitWidth: box.width
    implicitHeight: 76

    function activate() {
        if (!game || game.id !== state.store.store_game_id) return
        const id = state.store.store_game_id
        if (state.store.store_game_owned) {
            state.library.raise_select_game(id)
            state.raise_navigate(Page.Library)
        } else {
            state.store.raise_open_checkout(id)
        }
    }

    Rectangle {
        id: box
        objectName: "store_purchase_box"
        y: 15
        width: 14 + tag.width + 12 + button.width + 6
        height: 46
        radius: 6
        color: Theme.backdrop

        StorePriceTag {
            id: tag
            objectName: "store_purchase_price"
            x: 14
            y: 6
            width: implicitWidth
            height: 34
            game: panel.game
            large: true
        }
        Rectangle {
            id: button
            objectName: "store_purchase_button"
            x: 14 + tag.width + 12
            y: 6
            width: label.implicitWidth + 32
            height: 34
            radius: 5
            color: area.containsMouse ? Theme.green : Theme.greenDark
            PointerArea {
                id: area
                objectName: "store_purchase_area"
                onClicked: panel.activate()
            }
            PlainText {
                id: label
                objectName: "store_purchase_label"
                x: (button.width - width) / 2
                y: (34 - height) / 2
                text: panel.action_text
                font.pixelSize: 12
                font.weight: Font.Black
                color: Theme.white
            }
        }
    }
}
