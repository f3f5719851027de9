import QtQuick
import QtQuick.Layouts
import Halvo

// The notifications panel: "Notificações" with "Limpar todas" while there are rows, then the
// notifications as cards or the empty text. A card acts on its kind: friend requests open the
// friends window, purchases the library, others the actor's profile. At most 420 high.
DropdownShell {
    id: panel
    required property var win
    readonly property var rows: win.state.notifications
    readonly property int count: rows && rows.count !== undefined ? rows.count : 0

    function activate(kind, actor) {
        if (kind === "friend_request") panel.win.menu_action((s) => s.raise_open_friends_window())
        else if (kind === "purchase") panel.win.menu_action((s) => s.raise_navigate(1))
        // The backend resolves "@name"; an empty actor opens nothing.
        else if (actor !== "") panel.win.open_profile("@" + actor)
    }

    panel_width: 320
    panel_height: Math.min(420, column_height)
    readonly property real column_height: 12 + 28 + 2 + 1 + 2 + (count === 0 ? 48 : (listSlot.item ? listSlot.item.contentHeight : 0))

    RowLayout {
        Layout.fillWidth: true
        Layout.preferredHeight: 28
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        PlainText {
            objectName: "notifications_header"
            Layout.fillWidth: true
            text: "Notificações"
            font.pixelSize: 12
            font.weight: Font.ExtraBold
        }
        Loader {
            objectName: "notifications_clear_slot"
            active: panel.count > 0
            visible: active
            sourceComponent: PlainText {
                objectName: "notifications_clear"
                text: "Limpar todas"
                color: clearArea.containsMouse ? Theme.white : "#60a5fa"
                font.pixelSize: 10
                font.weight: Font.DemiBold
                MouseArea {
                    id: clearArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    // The panel stays open; the handler empties the list.
                    onClicked: panel.win.state.raise_clear_notifications()
                }
            }
        }
    }
    MenuSeparator {}
    Loader {
        objectName: "notifications_empty_slot"
        Layout.fillWidth: true
        Layout.preferredHeight: 48
        active: panel.count === 0
        visible: active
        sourceComponent: PlainText {
            objectName: "notifications_empty"
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            text: panel.win.state.inbox_loading ? "Carregando..." : "Você não tem notificações."
            color: Theme.muted
            font.pixelSize: 11
        }
    }
    Loader {
        id: listSlot
        objectName: "notifications_list_slot"
        Layout.fillWidth: true
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        Layout.preferredHeight: item ? Math.min(item.contentHeight, 420 - (panel.column_height - item.contentHeight)) : 0
        active: panel.count > 0
        visible: active
        sourceComponent: ListView {
            id: list
            objectName: "notifications_list"
            clip: true
            spacing: 6
            boundsBehavior: Flickable.StopAtBounds
            model: panel.rows
            delegate: NotificationCard {
                required property var model
                required property int index
                objectName: "notification_card"
                width: ListView.view ? ListView.view.width : 300
                height: implicitHeight
                entry: model
                row_index: index
                onActivated: panel.activate(kind, actor)
            }
        }
    }
}
