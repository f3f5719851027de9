import QtQuick
import Halvo

// The line of the all-games panel while it lists nothing: the load's state or "no match".
PlainText {
    property bool loaded: false
    property string error_text: ""
    height: 70
    text: error_text !== "" ? error_text : loaded ? "Nenhum jogo encontrado." : "Carregando a loja…"
    color: Theme.idle
    font.pixelSize: 12
    maximumLineCount: 1
    elide: Text.ElideRight
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
