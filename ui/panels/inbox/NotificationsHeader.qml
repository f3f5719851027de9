import QtQuick
import QtQuick.Layouts
import Halvo

// The notifications panel: "Notificações" with "Limpar todas" while there are rows, then the
// notifications as cards or the empty text. Every card click closes the panel; then its kind
// acts: friend requests open the friends window, purchases the library, others the actor's
// profile (none without an actor). At most 420 high; the list scrolls within.
DropdownShell {
    id: panel
    required property var win
    readonly property var rows: win.state.inbox.notifications
    readonly property int count: rows && rows.count !== undefined ? rows.count : 0

    function activate(kind, actor) {
        if (kind === "friend_request") panel.win.menu_action((s) => s.side_panel.raise_open_friends_window())
        else if (kind === "purchase") panel.win.menu_action((s) => s.raise_navigate(Page.Library))
        // The backend resolves "@name".
        else if (actor !== "") panel.win.open_profile("@" + actor)
        else panel.win.menu_action((s) => {})
    }

    // Padding 10 and spacing 8 around the header, the separator and the block; the header is as
    // tall as its title, or 20 with the button.
    panel_width: 320
    column_padding: 10
    column_spacing: 8
    panel_height: Math.min(420, column_height)
    readonly property real header_height: Math.max(title.implicitHeight, panel.count > 0 ? 20 : 0)
    readonly property real column_height: 20 + header_height + 8 + 1 + 8
                                          + (count === 0 ? 48 : (listSlot.item ? (listSlot.item as ListView).contentHeight : 0))

    RowLayout {
        objectName: "notifications_header_row"
        Layout.preferredWidth: 300
        Layout.preferredHeight: panel.header_height
        spacing: 0
        PlainText {
            id: title
            objectName: "notifications_header"
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: "Notificações"
            font.pixelSize: 12
            font.weight: Font.ExtraBold
        }
        HostLoader {
            objectName: "notifications_clear_slot"
            host: panel
            Layout.preferredHeight: 20
            active: panel.count > 0
            visible: active
            sourceComponent: Rectangle {
                id: notifications_clear_button
                readonly property NotificationsHeader notifications_header: (parent as HostLoader).host as NotificationsHeader
                objectName: "notifications_clear_button"
                implicitWidth: clearLabel.implicitWidth + 12
                implicitHeight: 20
                radius: 3
                color: clearArea.containsMouse ? Theme.line : "transparent"
                Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }
                PlainText {
                    id: clearLabel
                    objectName: "notifications_clear"
                    x: 6
                    width: parent.width - 12
                    height: 20
                    verticalAlignment: Text.AlignVCenter
                    text: "Limpar todas"
                    color: Theme.blueLight
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                }
                PointerArea {
                    id: clearArea
                    // The panel stays open; the handler empties the list.
                    onClicked: notifications_clear_button.notifications_header.win.state.inbox.raise_clear_notifications()
                }
            }
        }
    }
    MenuSeparator { objectName: "notifications_separator" }
    HostLoader {
        objectName: "notifications_empty_slot"
        host: panel
        Layout.preferredWidth: 300
        Layout.preferredHeight: 48
        active: panel.count === 0
        visible: active
        sourceComponent: PlainText {
            readonly property NotificationsHeader notifications_header: (parent as HostLoader).host as NotificationsHeader
            objectName: "notifications_empty"
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            text: notifications_header.win.state.inbox.inbox_loading ? "Carregando..." : "Você não tem notificações."
            color: Theme.muted
            font.pixelSize: 11
        }
    }
    HostLoader {
        id: listSlot
        objectName: "notifications_list_slot"
        host: panel
        Layout.preferredWidth: 300
        Layout.preferredHeight: item ? Math.min((item as ListView).contentHeight,
                                                420 - (panel.column_height - (item as ListView).contentHeight)) : 0
        active: panel.count > 0
        visible: active
        sourceComponent: ListView {
            id: list
            readonly property NotificationsHeader notifications_header: (parent as HostLoader).host as NotificationsHeader
            objectName: "notifications_list"
            clip: true
            spacing: 6
            boundsBehavior: Flickable.StopAtBounds
            model: notifications_header.rows
            delegate: NotificationCard {
                objectName: "notification_card"
                width: ListView.view ? ListView.view.width : 300
                height: implicitHeight
                onActivated: panel.activate(kind, actor)
            }
        }
    }
}
