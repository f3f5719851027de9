import QtQuick
import QtQuick.Layouts
import Halvo

// The custom title bar of the frameless secondary windows: logo badge, title and optional
// subtitle, optional minimise button and the close button; dragging the bar moves the window.
// `icon` is an inline SVG document drawn in the badge. The buttons' background and icon colours
// change at once, or fade linearly over `fade` ms when it is above 0.
Rectangle {
    id: bar
    property string title
    property string subtitle: ""
    property bool show_minimize: true
    property string icon: ""
    // Set false to handle close_clicked yourself instead of having it raise close().
    property bool forward_close: true
    property int fade: 0
    signal close_clicked()
    signal close()
    signal minimize()

    implicitHeight: 56
    height: 56
    color: Theme.hover
    onClose_clicked: if (forward_close) close()

    // Given the window's corner radius, the bar keeps only its top corners round.
    CornerSquares {
        round_top_left: true
        round_top_right: true
    }

    WindowDragArea {
        objectName: "title_drag_area"
        anchors.fill: parent
    }

    RowLayout {
        id: mainRow
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 14
        spacing: 12

        Rectangle {
            id: logo
            objectName: "title_logo"
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            Layout.alignment: Qt.AlignVCenter
            radius: 8
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.blueDark }
                GradientStop { position: 1; color: Theme.blueDark }
            }
            SvgIcon {
                objectName: "title_icon"
                x: 8; y: 8; width: 16; height: 16
                svg: bar.icon
            }
        }

        ColumnLayout {
            id: titleColumn
            objectName: "title_column"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 2
            Item { Layout.fillHeight: true }
            PlainText {
                objectName: "title_text"
                Layout.fillWidth: true
                text: bar.title
                color: Theme.white
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            Loader {
                objectName: "subtitle_slot"
                Layout.fillWidth: true
                active: bar.subtitle !== ""
                visible: active
                sourceComponent: PlainText {
                    objectName: "subtitle_text"
                    text: bar.subtitle
                    color: Theme.idle
                    font.pixelSize: 11
                    elide: Text.ElideRight
                }
            }
            Item { Layout.fillHeight: true }
        }

        WindowButtons {
            id: buttonRow
            objectName: "title_buttons"
            Layout.alignment: Qt.AlignVCenter
            show_minimize: bar.show_minimize
            fade: bar.fade
            onMinimize: bar.minimize()
            onClose: bar.close_clicked()
        }
    }
}
