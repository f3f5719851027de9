import QtQuick
import QtQuick.Layouts
import Halvo

// A small rounded label: an optional 11 px icon (inline SVG, tinted) before an upper-case word.
// Lit: white on dark grey with an accent outline; dimmed: grey on almost black, grey outline.
// 24 px high and as wide as its content plus 8 px padding on each side; no input.
Rectangle {
    id: chip
    property string text: "WINDOWS"
    property bool active: true
    property bool has_icon: false
    property string icon: ""
    readonly property color ink: active ? Theme.white : Theme.muted

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 24
    color: active ? Theme.line : Theme.bar
    border.width: 1
    border.color: active ? Theme.blue : Theme.borderStrong
    radius: 4

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 6

        HostLoader {
            objectName: "platform_chip_icon_slot"
            host: chip
            active: chip.has_icon
            visible: active
            Layout.preferredWidth: 11
            Layout.minimumWidth: 11
            Layout.maximumWidth: 11
            Layout.preferredHeight: 11
            sourceComponent: SvgIcon {
                readonly property LibraryPlatformChip library_platform_chip: (parent as HostLoader).host as LibraryPlatformChip
                objectName: "platform_chip_icon"
                width: 11
                height: 11
                svg: library_platform_chip.icon
                color: library_platform_chip.ink
            }
        }

        PlainText {
            objectName: "platform_chip_text"
            Layout.preferredHeight: 24
            text: chip.text
            color: chip.ink
            font.pixelSize: 11
            font.weight: Font.Bold
            verticalAlignment: Text.AlignVCenter
        }
    }
}
