import QtQuick
import QtQuick.Layouts
import Halvo

// A card of a single-choice list: radio dot, bold title, optional description. It never
// selects itself: a click raises clicked() and the owner sets `selected`. With `elide_title`
// false the title stays whole on one line: its natural width is the text column's minimum,
// so a long title widens the column past the card's right edge (the card clips nothing).
ButtonBase {
    id: card
    property string title: ""
    property string description: ""
    property bool selected: false
    property bool elide_title: true
    height: 44
    implicitHeight: 44
    implicitWidth: column.implicitWidth + 46
    radius: 6
    border.width: 1
    border.color: selected ? Theme.blue : Theme.pressed
    color: selected ? Theme.alpha(Theme.blue, 0.15) : hovered ? Theme.hover : "transparent"

    Rectangle {
        objectName: "option_dot"
        x: 12
        width: 12; height: 12
        radius: 6
        anchors.verticalCenter: parent.verticalCenter
        border.width: 2
        border.color: card.selected ? Theme.blue : Theme.muted
        color: card.selected ? Theme.blue : "transparent"
    }

    ColumnLayout {
        id: column
        objectName: "option_column"
        readonly property real minimum_width: card.elide_title ? 0 : Math.ceil(title_text.implicitWidth)
        x: 34
        width: Math.max(card.width - 46, minimum_width)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
        PlainText {
            id: title_text
            objectName: "option_title"
            Layout.fillWidth: true
            text: card.title
            color: Theme.white
            font.pixelSize: 12
            font.weight: Font.Bold
            elide: card.elide_title ? Text.ElideRight : Text.ElideNone
        }
        HostLoader {
            objectName: "option_description_slot"
            host: card
            Layout.fillWidth: true
            active: card.description !== ""
            visible: active
            sourceComponent: PlainText {
                readonly property OptionCard option_card: (parent as HostLoader).host as OptionCard
                objectName: "option_description"
                text: option_card.description
                color: Theme.muted
                font.pixelSize: 11
                elide: Text.ElideRight
            }
        }
    }
}
