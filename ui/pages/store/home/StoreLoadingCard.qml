import QtQuick
import Halvo

// The pulsing placeholder of the store home while no catalog is installed: a dark rounded card,
// 340 high, whose opacity swings between 0.20 and 0.90 once every 1440 ms.
Item {
    id: card
    implicitHeight: 340
    height: 340
    property real clock
    opacity: 0.55 + 0.35 * Math.sin(clock * 0.25 * Math.PI / 180)

    NumberAnimation on clock {
        from: 0
        to: 1440
        duration: 1440
        loops: Animation.Infinite
    }

    Rectangle {
        objectName: "store_loading_card_fill"
        anchors.fill: parent
        color: Theme.hover
        radius: 10
    }
}
