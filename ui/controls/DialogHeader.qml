import QtQuick
import QtQuick.Layouts
import Halvo

// The head of a main-window dialog: a rounded badge holding the dialog's emblem, the title beside
// it and the close button at the right end. The badge's content is the piece's children;
// `badge_name`, `title_name` and `close_name` name the three parts.
RowLayout {
    id: header
    property string title: ""
    property string badge_name: ""
    property string title_name: ""
    property string close_name: ""
    property real badge_size: 26
    property color badge_color: "transparent"
    property int badge_border_width: 0
    property color badge_border_color: "transparent"
    property int gap: 10
    property color title_color: Theme.white
    property real title_size: 14
    property int title_weight: Font.Black
    property real close_radius: 4
    property int close_fade: 120
    default property alias badge_content: badge.data
    signal close()

    spacing: 0
    Layout.fillWidth: true

    RowLayout {
        spacing: header.gap
        Rectangle {
            id: badge
            objectName: header.badge_name
            Layout.preferredWidth: header.badge_size
            Layout.preferredHeight: header.badge_size
            radius: 6
            color: header.badge_color
            border.width: header.badge_border_width
            border.color: header.badge_border_color
        }
        PlainText {
            objectName: header.title_name
            text: header.title
            color: header.title_color
            font.pixelSize: header.title_size
            font.weight: header.title_weight
            Layout.alignment: Qt.AlignVCenter
        }
    }
    Item { Layout.fillWidth: true }
    ModalCloseButton {
        objectName: header.close_name
        radius: header.close_radius
        fade: header.close_fade
        Layout.preferredWidth: 28
        Layout.preferredHeight: 28
        onClicked: header.close()
    }
}
