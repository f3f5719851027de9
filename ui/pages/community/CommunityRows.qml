import QtQuick
import QtQuick.Layouts
import Halvo

// The rows of a community card: `count` rows of the model, 48 high and 12 apart, that take their
// full height in the card, of which only those that the page's scroll view shows (and a screen
// around them) exist, so that a list of thousands costs what a screenful does. Until `view` is
// set no row is made (the area keeps its height). `card` is the card that holds the area: its
// place in the page moves the area.
Item {
    id: rows_area
    required property Item card
    // The page's scroll view.
    property Flickable view: null
    property var model: null
    property int count: 0
    property Component delegate: null
    property alias list_name: list.objectName
    readonly property real pitch: 48 + 12
    readonly property real total: count > 0 ? count * pitch - 12 : 0
    // Where the area lies in the scroll view's content; re-read whenever the page scrolls or
    // anything above the area moves or changes its height.
    readonly property real offset: {
        const v = view
        if (!v) return 0
        void (v.contentY + v.contentHeight + y + card.y + (card.parent ? card.parent.y : 0))
        return mapToItem(v.contentItem, 0, 0).y
    }
    // A window onto the rows as high as the viewport (never more than the area): its top
    // follows the viewport's top inside the area. Its height changes only with the
    // viewport's, so a jump of the page never lets it span rows it does not show.
    readonly property real window_height: view ? Math.min(total, view.height) : 0
    readonly property real window_top: view
        ? Math.min(total - window_height, Math.max(0, view.contentY - offset)) : 0
    Layout.fillWidth: true
    Layout.preferredHeight: total
    visible: count > 0

    // Scrolled with its place in the area, so its rows lie where the full list would put
    // them.
    ListView {
        id: list
        y: rows_area.window_top
        width: rows_area.width
        height: rows_area.window_height
        interactive: false
        // No current row: a list keeps its current row's delegate wherever it scrolls.
        currentIndex: -1
        keyNavigationEnabled: false
        // The list moves only with the page; a reset of the model that moves it back to its
        // start is undone at once. A change of the count alone does not move it: the count
        // changes while the list is still taking in the model's change, and moving it then
        // would make a row of the old model (the new window_top or originY follows anyway).
        function follow() {
            const want = originY + rows_area.window_top
            if (contentY !== want) contentY = want
        }
        onContentYChanged: follow()
        onOriginYChanged: follow()
        Component.onCompleted: follow()
        Connections {
            target: rows_area
            function onWindow_topChanged() { list.follow() }
        }
        spacing: 12
        cacheBuffer: 240
        model: rows_area.model
        delegate: rows_area.delegate
    }
}
