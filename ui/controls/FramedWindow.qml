import QtQuick
import QtQuick.Layouts
import Halvo

// A frameless window on a rounded frame (radius 12, clipped): the accent strip along the top
// edge, the window's children, and the 1 px border over them. While `titled` the frame holds a
// column whose first rows are the title bar and a separator, the children as its next rows, and
// under it a separator and the footer bar (square top corners) holding `footer`; else the column
// of the children fills the frame.
// The parts are named after `name`: <name>_frame, <name>_title_bar, <name>_upper_separator,
// <name>_lower_separator, <name>_accent_strip and <name>_frame_border.
Window {
    id: window
    property string name: ""
    property string frame_name: name + "_frame"
    property string strip_name: name + "_accent_strip"
    property string border_name: name + "_frame_border"
    property string footer_name: name + "_footer_bar"
    property color frame_color: Theme.bar
    property color frame_border_color: Theme.borderStrong
    property color separator_color: Theme.pressed
    property color accent_color: Theme.blue
    property color accent_edge_color: "transparent"
    // The strip lies over the content; else under it, where an opaque bar hides it.
    property bool accent_over_content: true
    // The strip is held off the rounded corners, where its ends would paint outside the arcs.
    property bool accent_inset: true
    // The 1 px border drawn over the content, so that bars that reach the edge do not hide it.
    property bool border_over_content: true
    property string bar_title: ""
    property string bar_subtitle: ""
    property string bar_icon: ""
    property bool bar_minimize: true
    property real footer_height: 60
    // The window's children stand in the column under the title bar and its separator.
    default property alias content: column.data
    property alias footer: footer_slot.data
    readonly property alias frame: frame
    // The title bar, the separators and the footer bar; else the children fill the frame.
    property bool titled: true
    signal close_requested()
    signal minimize_requested()

    flags: Qt.Window | Qt.FramelessWindowHint
    color: "transparent"

    Rectangle {
        id: frame
        objectName: window.frame_name
        anchors.fill: parent
        radius: 12
        color: window.frame_color
        border.color: window.frame_border_color
        border.width: 1
        clip: true

        Item {
            z: window.accent_over_content ? 1 : 0
            x: window.accent_inset ? 12 : 0
            width: parent.width - 2 * x; height: 2
            clip: window.accent_inset
        Rectangle {
            objectName: window.strip_name
            x: -parent.x; width: parent.width + 2 * parent.x; height: 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: window.accent_edge_color }
                GradientStop { position: 0.5; color: window.accent_color }
                GradientStop { position: 1; color: window.accent_edge_color }
            }
        }
        }

        ColumnLayout {
            id: column
            anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top
            anchors.bottom: window.titled ? lower_separator.top : parent.bottom
            spacing: 0

            WindowTitleBar {
                objectName: window.name + "_title_bar"
                visible: window.titled
                radius: 12
                fade: 100
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                Layout.minimumHeight: 56
                Layout.maximumHeight: 56
                title: window.bar_title
                subtitle: window.bar_subtitle
                icon: window.bar_icon
                show_minimize: window.bar_minimize
                onClose: window.close_requested()
                onMinimize: window.minimize_requested()
            }
            Rectangle {
                objectName: window.name + "_upper_separator"
                visible: window.titled
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: window.separator_color
            }
        }

        // Under the column: the separator and the footer bar, at the frame's bottom edge.
        Rectangle {
            id: lower_separator
            objectName: window.name + "_lower_separator"
            visible: window.titled
            anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: footer_bar.top
            height: 1
            Layout.preferredHeight: 1
            color: window.separator_color
        }
        Rectangle {
            id: footer_bar
            objectName: window.footer_name
            visible: window.titled
            anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
            height: window.footer_height
            radius: 12
            Layout.preferredHeight: window.footer_height
            Layout.minimumHeight: window.footer_height
            Layout.maximumHeight: window.footer_height
            color: window.frame_color
            CornerSquares {
                round_bottom_left: true
                round_bottom_right: true
            }
            Item {
                id: footer_slot
                anchors.fill: parent
            }
        }

        HostLoader {
            host: window
            anchors.fill: parent
            z: 1
            active: window.border_over_content
            sourceComponent: WindowFrameBorder {
                readonly property FramedWindow framed_window: (parent as HostLoader).host as FramedWindow
                objectName: framed_window.border_name
            }
        }
    }
}
