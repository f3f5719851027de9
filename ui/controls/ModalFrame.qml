import QtQuick
import Halvo

// The main window's modal frame: a backdrop over the page area below its top 38 px, a card
// container inset by 24 px whose card is centred horizontally, takes its content's height
// clamped to the space left (at least its minimum) and is centred vertically with at least
// 24 px above. A content taller than the card scrolls in it. A touch area under the card
// swallows its clicks; a backdrop click raises backdrop_clicked. While the frame is open it takes
// the pointer over the page area: the backdrop and the undimmed band above it swallow presses,
// hovers and the wheel, so nothing behind the dialog is clicked, lit or scrolled (a click on the
// band does nothing). Each dialog sets the card width and radius and puts its content in the card.
Rectangle {
    id: frame
    // The page area's height (H); the width is the frame's own.
    property real area_height: height + 38
    property real card_width: 440
    property real card_radius: 10
    // The content's natural and minimum heights.
    property real content_height: 0
    property real content_minimum_height: 0
    default property alias content: cardClip.flickableData
    readonly property alias card: card
    // Tab and Shift+Tab in a field of the card stay among the card's fields; from anywhere behind
    // the frame they enter the card.
    readonly property bool focus_fence: true
    signal backdrop_clicked()

    readonly property real available_height: area_height - 38 - 24 - 24
    readonly property real card_height: Math.max(content_minimum_height,
                                                 Math.min(available_height, content_height))

    y: 38
    height: area_height - 38
    color: Theme.alpha(Theme.backdrop, 0.94)

    ModalFocusGuard { fence: frame }

    // The page area's top band, left undimmed.
    MouseArea {
        objectName: "modal_band_area"
        y: -38
        width: parent.width
        height: 38
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
    }

    MouseArea {
        objectName: "modal_backdrop_area"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: frame.backdrop_clicked()
        onWheel: (wheel) => wheel.accepted = true
    }

    Item {
        objectName: "modal_card_frame"
        x: 24
        // On whole pixels: a 1 px divider at a half pixel is not drawn.
        y: Math.round(24 + Math.max(0, frame.available_height - frame.card_height) / 2)
        width: Math.max(0, frame.width - 48)
        height: frame.card_height

        Rectangle {
            id: card
            objectName: "modal_card"
            x: Math.max(0, parent.width - frame.card_width) / 2
            width: frame.card_width
            height: parent.height
            color: Theme.bar
            border.width: 1
            border.color: Theme.borderStrong
            radius: frame.card_radius
            clip: true

            MouseArea {
                objectName: "modal_card_area"
                anchors.fill: parent
            }

            // A content taller than the space left scrolls inside the card, so nothing of it is
            // out of reach in a short window.
            Flickable {
                id: cardClip
                objectName: "modal_card_clip"
                anchors.fill: parent
                clip: true
                contentWidth: width
                contentHeight: Math.max(height, frame.content_height)
                interactive: contentHeight > height + 0.5
                boundsBehavior: Flickable.StopAtBounds
            }

            Rectangle {
                objectName: "modal_scroll_bar"
                visible: cardClip.interactive
                x: parent.width - 8
                y: cardClip.visibleArea.yPosition * parent.height
                width: 3
                height: cardClip.visibleArea.heightRatio * parent.height
                radius: 1.5
                color: Theme.borderStrong
            }
        }
    }
}
