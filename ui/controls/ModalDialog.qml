import QtQuick
import QtQuick.Layouts
import Halvo

// A dialog on the modal frame: the dialog's children stand in one column inset by 24 px on the
// card (radius 10), the card as tall as the column. A backdrop click raises close(), unless the
// dialog is busy and `busy_holds` is set; with `escape_closes` set, Escape does the same.
ModalFrame {
    id: dialog
    property bool busy: false
    property bool busy_holds: true
    property bool escape_closes: false
    property alias stack_name: stack.objectName
    property alias spacing: stack.spacing
    readonly property alias stack: stack
    default property alias stack_content: stack.data
    signal close()

    card_radius: 10
    content_height: stack.implicitHeight + 48
    content_minimum_height: stack.Layout.minimumHeight + 48
    onBackdrop_clicked: if (!dialog.busy || !dialog.busy_holds) dialog.close()

    Shortcut {
        sequences: ["Escape"]
        enabled: dialog.escape_closes && dialog.visible
        onActivated: dialog.backdrop_clicked()
    }

    ColumnLayout {
        id: stack
        x: 24
        y: 24
        width: dialog.card_width - 48
        spacing: 16
    }
}
