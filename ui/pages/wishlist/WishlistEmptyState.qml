import QtQuick
import Halvo

// The wishlist page's box while nothing is on the wishlist: a heading and the hint that points to
// the game page's wishlist button, centred as one block in a 140 px rounded box.
Rectangle {
    id: empty
    implicitWidth: Math.max(title.implicitWidth, hint.implicitWidth)
    implicitHeight: 140
    color: Theme.hover
    border.width: 1
    border.color: "#262626"
    radius: 8

    Column {
        width: empty.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        PlainText {
            id: title
            objectName: "wishlist_empty_title"
            width: parent.width
            text: "Sua lista de desejos está vazia"
            font.pixelSize: 14
            font.weight: Font.ExtraBold
            horizontalAlignment: Text.AlignHCenter
        }
        PlainText {
            id: hint
            objectName: "wishlist_empty_hint"
            width: parent.width
            text: "Na página de um jogo, use \"♡ Lista de desejos\" para acompanhar lançamentos e promoções."
            color: Theme.idle
            font.pixelSize: 12
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
