import QtQuick
import Halvo

// The minimise, maximise and close buttons of a frameless window's title bar, 4 px apart: the
// minimise button (in `minimize_slot`, while `show_minimize`) and the maximise button (in
// `maximize_slot`, only while `show_maximize`; its glyph restores while `maximized`) grey on
// hover, the close button turns red. Every glyph turns white under the pointer. The close button
// is `close_width` wide (the others' width by default) and keeps its glyph centred.
Row {
    id: buttons
    property real button_width: 28
    property real button_height: 28
    property real close_width: button_width
    property real icon_x: 8.5
    property real icon_y: 8.5
    property real icon_size: 11
    property int fade: 0
    property int icon_fade: fade
    property bool show_minimize: true
    property bool show_maximize: false
    property bool maximized: false
    property bool show_close: true
    property string minimize_name: "minimize_button"
    property string maximize_name: "maximize_button"
    property string close_name: "close_button"
    property string minimize_icon_name: "minimize_icon"
    property string maximize_icon_name: "maximize_icon"
    property string close_icon_name: "close_icon"
    property color minimize_hover_color: Theme.line
    property color minimize_pressed_color: Theme.pressed
    property color close_hover_color: Theme.red
    property color icon_color: Theme.idle
    property color icon_hover_color: Theme.white
    signal minimize()
    signal toggle_maximize()
    signal close()

    spacing: 4

    HostLoader {
        objectName: "minimize_slot"
        host: buttons
        active: buttons.show_minimize
        visible: active
        sourceComponent: TitleBarButton {
            // Made by the slot: the row's settings are read through it.
            readonly property WindowButtons row: (parent as HostLoader).host as WindowButtons
            objectName: row.minimize_name
            width: row.button_width; height: row.button_height
            hoverColor: row.minimize_hover_color
            pressedColor: row.minimize_pressed_color
            fade: row.fade
            icon: Icons.minimize
            icon_name: row.minimize_icon_name
            icon_x: row.icon_x; icon_y: row.icon_y; icon_size: row.icon_size
            icon_color: row.icon_color
            icon_hover_color: row.icon_hover_color
            icon_fade: row.icon_fade
            onClicked: row.minimize()
        }
    }
    HostLoader {
        objectName: "maximize_slot"
        host: buttons
        active: buttons.show_maximize
        visible: active
        sourceComponent: TitleBarButton {
            // Made by the slot: the row's settings are read through it.
            readonly property WindowButtons row: (parent as HostLoader).host as WindowButtons
            objectName: row.maximize_name
            width: row.button_width; height: row.button_height
            hoverColor: row.minimize_hover_color
            pressedColor: row.minimize_pressed_color
            fade: row.fade
            icon: row.maximized ? Icons.restore : Icons.maximize
            icon_name: row.maximize_icon_name
            icon_x: row.icon_x; icon_y: row.icon_y; icon_size: row.icon_size
            icon_color: row.icon_color
            icon_hover_color: row.icon_hover_color
            icon_fade: row.icon_fade
            onClicked: row.toggle_maximize()
        }
    }
    TitleBarButton {
        objectName: buttons.close_name
        visible: buttons.show_close
        width: buttons.close_width; height: buttons.button_height
        hoverColor: buttons.close_hover_color
        pressedColor: buttons.close_hover_color
        fade: buttons.fade
        icon: Icons.close
        icon_name: buttons.close_icon_name
        icon_x: buttons.icon_x + (buttons.close_width - buttons.button_width) / 2
        icon_y: buttons.icon_y; icon_size: buttons.icon_size
        icon_color: buttons.icon_color
        icon_hover_color: buttons.icon_hover_color
        icon_fade: buttons.icon_fade
        onClicked: buttons.close()
    }
}
