import QtQuick
import QtQuick.Layouts
import Halvo

// One achievement of the selected game: its icon (or an amber or grey trophy while it has
// none) in a rounded box, its name and description, and on the right whether and when it was
// unlocked and how many players have it. Only the first six cards show until the list is
// expanded; a card that is not shown takes no room.
Rectangle {
    id: card
    required property int index
    required property var icon
    required property string name
    required property string description
    required property string percent_text
    required property string unlocked_text
    required property bool unlocked
    property bool expanded: false
    readonly property bool shown: expanded || index < 6
    readonly property bool has_icon: icon_probe.source_width > 0

    visible: shown
    implicitHeight: shown ? 52 : 0
    Layout.fillWidth: true
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight
    Layout.minimumWidth: 72 + name_text.Layout.minimumWidth + status_column.implicitWidth
    color: Theme.hover
    radius: 6
    border.width: 1
    border.color: unlocked ? Theme.borderStrong : Theme.border

    ImageProbe { id: icon_probe; source_image: card.icon }

    RowLayout {
        x: 8
        y: 8
        width: card.width - 16
        height: Math.max(0, card.height - 16)
        spacing: 10

        Rectangle {
            objectName: "library_achievement_icon_box"
            Layout.preferredWidth: 36
            Layout.minimumWidth: 36
            Layout.maximumWidth: 36
            Layout.preferredHeight: 36
            color: Theme.line
            radius: 4

            HostLoader {
                host: card
                active: card.has_icon
                anchors.fill: parent
                sourceComponent: ClippedImage {
                    readonly property LibraryAchievementCard achievement_card: (parent as HostLoader).host as LibraryAchievementCard
                    objectName: "library_achievement_icon"
                    radius: 4
                    fill_mode: RoundedImageItem.Cover
                    image: achievement_card.icon
                    opacity: achievement_card.unlocked ? 1.0 : 0.35
                }
            }
            HostLoader {
                host: card
                active: !card.has_icon
                anchors.fill: parent
                sourceComponent: Item {
                    id: trophy_box
                    readonly property LibraryAchievementCard achievement_card: (parent as HostLoader).host as LibraryAchievementCard
                    SvgIcon {
                        objectName: "library_achievement_trophy"
                        x: 9
                        y: 9
                        width: 18
                        height: 18
                        svg: Icons.trophy
                        color: trophy_box.achievement_card.unlocked ? Theme.amber : Theme.muted
                        Accessible.ignored: true
                    }
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            PlainText {
                id: name_text
                objectName: "library_achievement_name"
                Layout.fillWidth: true
                text: card.name
                color: card.unlocked ? Theme.white : Theme.idle
                font.pixelSize: 12
                font.weight: 700
                elide: Text.ElideRight
            }
            PlainText {
                objectName: "library_achievement_description"
                Layout.fillWidth: true
                text: card.description
                color: Theme.muted
                font.pixelSize: 11
                font.weight: 400
                elide: Text.ElideRight
            }
        }
        ColumnLayout {
            id: status_column
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            PlainText {
                objectName: "library_achievement_status"
                Layout.alignment: Qt.AlignRight
                text: card.unlocked ? card.unlocked_text : "Bloqueada"
                color: card.unlocked ? Theme.green : Theme.muted
                font.pixelSize: 11
                font.weight: 600
                horizontalAlignment: Text.AlignRight
            }
            PlainText {
                objectName: "library_achievement_percent"
                Layout.alignment: Qt.AlignRight
                text: card.percent_text
                color: Theme.muted
                font.pixelSize: 10
                font.weight: 400
                horizontalAlignment: Text.AlignRight
            }
        }
    }
}
