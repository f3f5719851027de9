import QtQuick
import Halvo

// The blocked users under the side panel's friends list: `count` rows of the model, 38 high and 4
// apart, that take their full height in the list's footer, of which only those that the friends
// list shows (and a screen around them) exist, reused as it scrolls, so that thousands of
// blocked users cost what a screenful does (the accessibility tree holds the made rows only).
// `view` is the friends list whose footer holds the area; its rows raise the unblock through
// `panel_host`.
Item {
    id: rows_area
    property Flickable view: null
    property var model: null
    property int count: 0
    property var panel_host: null
    readonly property real pitch: 38 + 4
    readonly property real total: count > 0 ? count * pitch - 4 : 0
    // Where the area lies in the friends list's content; re-read whenever the list scrolls or
    // anything above the area moves or changes its height.
    readonly property real offset: {
        const v = view
        if (!v) return 0
        void (v.contentY + v.contentHeight + v.originY + y + (parent ? parent.y : 0)
              + (parent && parent.parent ? parent.parent.y : 0))
        return mapToItem(v.contentItem, 0, 0).y
    }
    // A window onto the rows as high as the viewport (never more than the area): its top
    // follows the viewport's top inside the area.
    readonly property real window_height: view ? Math.min(total, view.height) : 0
    readonly property real window_top: view
        ? Math.min(total - window_height, Math.max(0, view.contentY - offset)) : 0
    implicitHeight: total

    // Scrolled with its place in the area, so its rows lie where the full list would put them.
    HostListView {
        id: list
        objectName: "blocked_users_list"
        host: rows_area
        y: rows_area.window_top
        width: rows_area.width
        height: rows_area.window_height
        interactive: false
        // No current row: a list keeps its current row's delegate wherever it scrolls.
        currentIndex: -1
        keyNavigationEnabled: false
        reuseItems: true
        // The list moves only with the friends list; a reset of the model that moves it back to
        // its start is undone at once.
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
        spacing: 4
        cacheBuffer: 240
        model: rows_area.model
        delegate: Rectangle {
            id: blockedRow
            required property string label
            required property string user_id
            // Made by the list: the area is read through it.
            readonly property BlockedUsersRows area: ListView.view ? (ListView.view as HostListView).host as BlockedUsersRows : null
            objectName: "blocked_user_row"
            width: ListView.view ? ListView.view.width : 0
            height: 38
            radius: 5
            color: Theme.bar
            border.width: 1
            border.color: Theme.border
            PlainText {
                objectName: "blocked_user_name"
                x: 10
                width: parent.width - 10 - 92 - 8
                height: 38
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                text: "⛔ " + blockedRow.label
                color: Theme.light
                font.pixelSize: 12
            }
            PanelButton {
                objectName: "unblock_button"
                x: parent.width - 8 - 92; y: 6
                width: 92; height: 26
                radius: 5
                idleColor: Theme.line
                hoverColor: Theme.pressed
                label: "Desbloquear"
                label_color: Theme.light
                label_size: 10
                onClicked: if (blockedRow.area && blockedRow.area.panel_host) blockedRow.area.panel_host.unblock_user(blockedRow.user_id)
            }
        }
    }
}
