import QtQuick
import Halvo

// The friends window's presence menu: four entries; the chosen key gets the check mark. The
// popup casts a shadow on every side (no offset, 16 px blur, black at 67 %).
Item {
    id: menu
    property string selected: ""
    signal chosen(string key)

    width: 160
    height: 130

    readonly property var entries: [
        { label: "Disponível", key: Presence.online, dot: Theme.blue, lit: Theme.blueLight },
        { label: "Ausente", key: Presence.away, dot: Theme.amber, lit: Theme.amber },
        { label: "Invisível", key: Presence.invisible, dot: Theme.borderStrong, lit: Theme.idle },
        { label: "Offline", key: Presence.offline, dot: Theme.borderStrong, lit: Theme.muted }
    ]

    MenuShadow {
        objectName: "status_menu_shadow"
        anchors.fill: parent
        corner_radius: 6
        offset_y: 0
        blur: 16
        shadow_color: Theme.alpha(Theme.shadow, 0.67)
        bands: 4
        band_drop: 0
    }

    Rectangle {
        objectName: "status_menu_body"
        anchors.fill: parent
        radius: 6
        color: Theme.line
        border.width: 1
        border.color: Theme.borderStrong
        clip: true

        Column {
            x: 6; y: 6
            spacing: 2
            Repeater {
                model: menu.entries
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    readonly property bool is_selected: menu.selected === modelData.key
                    objectName: "status_menu_" + modelData.key
                    width: 148; height: 28; radius: 4
                    color: hover.hovered ? Theme.pressed : is_selected ? Theme.line : "transparent"
                    Behavior on color { ColorAnimation { duration: Theme.barFade; easing.type: Easing.Linear } }
                    // The menu opens under the pointer: the hover comes from the window's hover
                    // delivery, which also ends it when the pointer leaves.
                    HoverHandler {
                        id: hover
                        objectName: entry.objectName + "_hover"
                        cursorShape: Qt.PointingHandCursor
                    }
                    MouseArea {
                        id: area
                        objectName: entry.objectName + "_area"
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: menu.chosen(entry.modelData.key)
                    }
                    Row {
                        x: 8
                        height: 28
                        spacing: 8
                        Rectangle {
                            y: 10; width: 8; height: 8; radius: 4
                            color: entry.modelData.dot
                        }
                        PlainText {
                            objectName: entry.objectName + "_label"
                            height: 28
                            verticalAlignment: Text.AlignVCenter
                            text: entry.modelData.label
                            font.pixelSize: 11
                            font.weight: entry.is_selected ? 700 : 600
                            color: entry.is_selected ? entry.modelData.lit
                                 : hover.hovered ? Theme.white : Theme.light
                        }
                        Loader {
                            objectName: entry.objectName + "_check"
                            active: entry.is_selected
                            visible: active
                            sourceComponent: PlainText {
                                height: 28
                                verticalAlignment: Text.AlignVCenter
                                text: "✓"
                                font.pixelSize: 11
                                font.weight: 700
                                color: entry.modelData.lit
                            }
                        }
                    }
                }
            }
        }
    }
}
