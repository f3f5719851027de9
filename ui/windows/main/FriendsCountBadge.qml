import QtQuick
import Halvo

// The green friend-count pill of the "AMIGOS E CONVERSAS" button.
Rectangle {
    id: badge
    property int count: 0
    implicitWidth: Math.max(20, countText.implicitWidth + 10)
    implicitHeight: 18
    radius: 9
    border.width: 1
    color: Theme.alpha(Theme.green, 0.15)
    border.color: Theme.alpha(Theme.green, 0.4)
    PlainText {
        id: countText
        objectName: "friends_count_text"
        anchors.centerIn: parent
        height: 18
        text: String(badge.count)
        color: Theme.green
        font.pixelSize: 10
        font.weight: Font.ExtraBold
        verticalAlignment: Text.AlignVCenter
    }
}
