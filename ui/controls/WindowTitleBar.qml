import QtQuick
import QtQuick.Layouts
import Halvo

// The title bar of a frameless window: the drag area under the bar, the bar's content and, at
// the right, the window buttons.
// - Content: while `badge`, the logo badge (`icon` is an inline SVG document drawn in it), the
//   title and the optional subtitle, 20 px from the left edge and 12 px from the buttons; else
//   the bar's children, which fill the bar and place themselves (`buttons_x` is where the
//   buttons begin).
// - Drag area (`drag_name`): over `drag_x`, `drag_y`, `drag_width`, `drag_height` (the whole bar
//   by default). While `system_move`, a press moved past 8 px moves the window; else a left
//   press raises drag_pressed() and the handler moves the window.
// - Buttons (while `show_buttons`): `extra_buttons` first, then the minimise (while
//   `show_minimize`), the maximise (while `show_maximize`, restoring while `maximized`) and the
//   close button, 4 px apart, `buttons_right` from the right edge at
//   `buttons_y` (centred by default); `buttons` is the WindowButtons row, for their size, names
//   and colours. The buttons' background and icon colours change at once, or fade linearly over
//   `fade` ms when it is above 0.
// With a radius, the bar keeps only its top corners round (the window's corner radius).
Rectangle {
    id: bar
    property string title
    property string subtitle: ""
    property bool show_minimize: true
    property bool show_maximize: false
    property bool maximized: false
    property string icon: ""
    property bool badge: true
    // Set false to handle close_clicked yourself instead of having it raise close().
    property bool forward_close: true
    property int fade: 0
    property bool show_buttons: true
    property real buttons_right: 14
    property real buttons_y: (height - button_row.height) / 2
    readonly property real buttons_x: button_row.x
    readonly property alias buttons: window_buttons
    property alias extra_buttons: extra_slot.data
    property string drag_name: "title_drag_area"
    property bool system_move: true
    property real drag_x: 0
    property real drag_y: 0
    property real drag_width: width
    property real drag_height: height
    default property alias content: content_slot.data
    signal close_clicked()
    signal close()
    signal minimize()
    signal toggle_maximize()
    signal drag_pressed()

    implicitHeight: 56
    height: implicitHeight
    color: Theme.hover
    onClose_clicked: if (forward_close) close()

    CornerSquares {
        round_top_left: true
        round_top_right: true
    }

    // The drag area of each kind; only the one `system_move` names is shown.
    WindowDragArea {
        objectName: bar.system_move ? bar.drag_name : ""
        visible: bar.system_move
        x: bar.drag_x; y: bar.drag_y
        width: bar.drag_width; height: bar.drag_height
    }
    TitleDragArea {
        objectName: bar.system_move ? "" : bar.drag_name
        visible: !bar.system_move
        x: bar.drag_x; y: bar.drag_y
        width: bar.drag_width; height: bar.drag_height
        onPressed: bar.drag_pressed()
    }

    RowLayout {
        id: badge_row
        visible: bar.badge
        x: 20
        width: bar.buttons_x - 12 - x
        height: bar.height
        spacing: 12

        Rectangle {
            id: logo
            objectName: bar.badge ? "title_logo" : ""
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
                objectName: bar.badge ? "title_icon" : ""
                // Out of the accessible tree while the bar shows its own content.
                Accessible.ignored: !bar.badge
                x: 8; y: 8; width: 16; height: 16
                svg: bar.icon
            }
        }

        ColumnLayout {
            id: titleColumn
            objectName: bar.badge ? "title_column" : ""
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 2
            Item { Layout.fillHeight: true }
            PlainText {
                objectName: bar.badge ? "title_text" : ""
                Accessible.ignored: !bar.badge
                Layout.fillWidth: true
                text: bar.title
                color: Theme.white
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            HostLoader {
                objectName: bar.badge ? "subtitle_slot" : ""
                host: bar
                Layout.fillWidth: true
                active: bar.badge && bar.subtitle !== ""
                visible: active
                sourceComponent: PlainText {
                    readonly property WindowTitleBar window_title_bar: (parent as HostLoader).host as WindowTitleBar
                    objectName: "subtitle_text"
                    text: window_title_bar.subtitle
                    color: Theme.idle
                    font.pixelSize: 11
                    elide: Text.ElideRight
                }
            }
            Item { Layout.fillHeight: true }
        }
    }

    Item {
        id: content_slot
        anchors.fill: parent
    }

    Row {
        id: button_row
        objectName: "title_buttons"
        visible: bar.show_buttons
        anchors.right: parent.right
        anchors.rightMargin: bar.buttons_right
        y: bar.buttons_y
        spacing: 4
        Row {
            id: extra_slot
            visible: children.length > 0
            spacing: 4
        }
        WindowButtons {
            id: window_buttons
            show_minimize: bar.show_minimize
            show_maximize: bar.show_maximize
            maximized: bar.maximized
            fade: bar.fade
            onMinimize: bar.minimize()
            onToggle_maximize: bar.toggle_maximize()
            onClose: bar.close_clicked()
        }
    }
}
