import QtQuick
import Halvo

// The library's main area while its rows cannot stand for the account's games: "Carregando
// biblioteca..." while the catalog's first fetch runs, or "Não foi possível carregar a
// biblioteca", a wrapped hint and "TENTAR NOVAMENTE", which asks for the load again. Laid out as
// the empty library: as wide as its widest need plus 40 px on each side, in the vertical middle.
Item {
    id: load_state
    property bool failed: false
    signal retry()

    readonly property string description_text: "Verifique sua conexão com a internet e tente novamente."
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

    readonly property real block_height: failed ? 52 + title.height + description.height + 40 + 3 * 16
                                                : 52 + title.height + 16
    readonly property real block_y: 40 + Math.max(0, (height - 80 - block_height) / 2)

    SvgIcon {
        objectName: "library_load_icon"
        x: 40
        y: load_state.block_y
        width: 52
        height: 52
        svg: Icons.gamepad
        color: load_state.failed ? Theme.muted : Theme.blueLight
    }
    PlainText {
        id: title
        objectName: "library_load_title"
        x: 40
        y: load_state.block_y + 52 + 16
        width: load_state.width - 80
        text: load_state.failed ? "Não foi possível carregar a biblioteca" : "Carregando biblioteca..."
        font.pixelSize: 20
        font.weight: 900
        color: Theme.white
        horizontalAlignment: Text.AlignHCenter
    }
    PlainText {
        id: description
        objectName: "library_load_description"
        visible: load_state.failed
        x: 40
        y: title.y + title.height + 16
        width: load_state.width - 80
        text: load_state.description_text
        font.pixelSize: 13
        color: Theme.idle
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
    Rectangle {
        id: retry_button
        objectName: "library_load_retry"
        visible: load_state.failed
        x: 40 + Math.max(load_state.width - 80 - 200, 0) * 0.5
        y: description.y + description.height + 16
        width: 200
        height: 40
        radius: 6
        color: retry_area.containsMouse ? Theme.blue : Theme.blueSelection
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

        PointerArea {
            id: retry_area
            objectName: "library_load_retry_area"
            onClicked: load_state.retry()
        }
        PlainText {
            objectName: "library_load_retry_label"
            anchors.fill: parent
            text: "TENTAR NOVAMENTE"
            font.pixelSize: 12
            font.weight: 800
            color: Theme.white
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
