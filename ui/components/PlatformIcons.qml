import QtQuick
import Halvo

// The platform marks of a store game: Windows, then Linux, each only when supported.
Row {
    id: icons
    property bool supports_windows: false
    property bool supports_linux: false
    property real icon_size: 13
    spacing: 6

    SvgIcon {
        objectName: "platform_icon_windows"
        visible: icons.supports_windows
        width: icons.icon_size
        height: icons.icon_size
        svg: Icons.windows_mark
        color: Theme.idle
    }
    SvgIcon {
        objectName: "platform_icon_linux"
        visible: icons.supports_linux
        width: icons.icon_size
        height: icons.icon_size
        svg: Icons.linux_mark
        color: Theme.idle
    }
}
