import QtQuick
import Halvo

// A thin scroll bar for a Flickable, shown only while the content is larger than the view in
// its direction; its handle can be dragged.
Item {
    id: bar
    property Flickable flickable: null
    property bool vertical: true
    readonly property real view_size: flickable ? (vertical ? flickable.height : flickable.width) : 0
    readonly property real content_size: flickable
        ? (vertical ? flickable.contentHeight : flickable.contentWidth) : 0
    readonly property bool needed: content_size > view_size + 0.5

    visible: needed
    width: vertical ? 8 : (flickable ? flickable.width : 0)
    height: vertical ? (flickable ? flickable.height : 0) : 8

    Rectangle {
        id: handle
        readonly property real length: Math.max(24, bar.view_size * bar.view_size
                                                    / Math.max(1, bar.content_size))
        readonly property real travel: (bar.vertical ? bar.height : bar.width) - length
        readonly property real position: bar.flickable && bar.needed
            ? (bar.vertical ? bar.flickable.contentY : bar.flickable.contentX)
              / (bar.content_size - bar.view_size) : 0
        x: bar.vertical ? 2 : travel * position
        y: bar.vertical ? travel * position : 2
        width: bar.vertical ? 4 : length
        height: bar.vertical ? length : 4
        radius: 2
        color: drag_area.pressed || drag_area.containsMouse ? Theme.muted : Theme.borderStrong

        MouseArea {
            id: drag_area
            anchors.fill: parent
            anchors.margins: -2
            hoverEnabled: true
            property real grab: 0
            property real start: 0
            onPressed: (mouse) => {
                const p = mapToItem(bar, mouse.x, mouse.y)
                grab = bar.vertical ? p.y : p.x
                start = bar.vertical ? bar.flickable.contentY : bar.flickable.contentX
            }
            onPositionChanged: (mouse) => {
                if (!pressed || handle.travel <= 0) return
                const p = mapToItem(bar, mouse.x, mouse.y)
                const delta = ((bar.vertical ? p.y : p.x) - grab) / handle.travel
                    * (bar.content_size - bar.view_size)
                const to = Math.max(0, Math.min(bar.content_size - bar.view_size, start + delta))
                if (bar.vertical) bar.flickable.contentY = to
                else bar.flickable.contentX = to
            }
        }
    }
}
