import QtQuick
import Halvo

// The platform marks of a store game, packed from the left 6 px apart and centred in the row's
// height: Windows, then Linux, each existing only while the game supports it.
Row {
    id: icons
    property bool supports_windows: false
    property bool supports_linux: false
    property real icon_size: 13
    spacing: 6

    HostLoader {
        host: icons
        active: icons.supports_windows
        visible: active
        y: (icons.height - height) / 2
        sourceComponent: SvgIcon {
            readonly property StorePlatformIcons store_platform_icons: (parent as HostLoader).host as StorePlatformIcons
            objectName: "platform_icon_windows"
            width: store_platform_icons.icon_size
            height: store_platform_icons.icon_size
            svg: Icons.windows_mark
            color: Theme.idle
        }
    }
    HostLoader {
        host: icons
        active: icons.supports_linux
        visible: active
        y: (icons.height - height) / 2
        sourceComponent: SvgIcon {
            readonly property StorePlatformIcons store_platform_icons: (parent as HostLoader).host as StorePlatformIcons
            objectName: "platform_icon_linux"
            width: store_platform_icons.icon_size
            height: store_platform_icons.icon_size
            svg: Icons.linux_mark
            color: Theme.idle
        }
    }
}
