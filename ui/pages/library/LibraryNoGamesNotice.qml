import QtQuick
import Halvo

// The sidebar's notice while the account owns no game: "Nenhum jogo na conta" and the blue
// "IR PARA LOJA" button, which asks for the store page.
Item {
    id: notice
    signal navigate(int page)

    width: 208
    implicitHeight: 16 + message.implicitHeight + 8 + 32
    height: implicitHeight

    PlainText {
        id: message
        objectName: "library_no_games_message"
        y: 16
        width: 208
        text: "Nenhum jogo na conta"
        font.pixelSize: 11
        color: Theme.muted
        horizontalAlignment: Text.AlignHCenter
    }

    LibraryStoreButton {
        name: "library_no_games_button"
        y: message.y + message.height + 8
        width: 208
        height: 32
        radius: 4
        text: "IR PARA LOJA"
        text_size: 10
        gap: 6
        icon_size: 11
        icon_y: 10.5
        onClicked: notice.navigate(Page.Store)
    }
}
