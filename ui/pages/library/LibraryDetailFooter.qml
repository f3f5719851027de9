import QtQuick
import QtQuick.Layouts
import Halvo

// The game detail's 96 px footer: the progress bar while the game downloads or is verified, the
// status title and message, "CANCELAR" while the game's own download runs, and the main action.
Rectangle {
    id: footer

    // The main window's state.
    required property MainWindowState state

    // A download (running or paused) of the selected game; verification runs only for it.
    readonly property bool own_download: (state.library.download_active || state.library.download_paused)
                                         && state.library.download_game_id === state.library.selected_game_id
    readonly property bool progress_visible: own_download || state.library.verify_active
    readonly property bool action_enabled: state.library.game_action_enabled
    readonly property int action_kind: state.library.game_action_kind
    readonly property string status_message: state.library.game_status_message

    // The main action button's click.
    signal play_game()

    color: Theme.bar

    HostLoader {
        host: footer
        active: footer.progress_visible
        y: 10
        width: footer.width
        height: 8
        sourceComponent: LibraryProgressBar {
            readonly property LibraryDetailFooter detail_footer: (parent as HostLoader).host as LibraryDetailFooter
            objectName: "library_progress_bar"
            // The game's own download, else its verification.
            progress: detail_footer.own_download ? detail_footer.state.library.download_progress
                      : detail_footer.state.library.verify_progress
        }
    }
    // The footer row takes the height under the progress bar (8 px and 8 px spacing
    // while it is shown) down to the 12 px bottom padding.
    Item {
        objectName: "library_footer_row_area"
        x: 24
        y: footer.progress_visible ? 26 : 10
        width: Math.max(0, footer.width - 48)
        height: 96 - 12 - y

        RowLayout {
            objectName: "library_footer_row"
            anchors.fill: parent
            spacing: 0

            ColumnLayout {
                objectName: "library_status_column"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 4

                PlainText {
                    objectName: "library_status_title"
                    Layout.fillWidth: true
                    text: footer.state.library.game_status_title
                    color: Theme.white
                    font.pixelSize: 15
                    font.weight: 600
                    horizontalAlignment: Text.AlignLeft
                }
                HostLoader {
                    host: footer
                    active: footer.status_message !== ""
                    visible: active
                    Layout.fillWidth: true
                    Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
                    sourceComponent: LibraryStatusLine {
                        readonly property LibraryDetailFooter detail_footer: (parent as HostLoader).host as LibraryDetailFooter
                        text: detail_footer.status_message
                    }
                }
            }
            RowLayout {
                objectName: "library_action_group"
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                spacing: 12

                HostLoader {
                    host: footer
                    active: footer.own_download
                    visible: active
                    Layout.preferredWidth: item ? (item as Item).implicitWidth : 0
                    Layout.preferredHeight: 48
                    sourceComponent: LibraryCancelButton {
                        readonly property LibraryDetailFooter detail_footer: (parent as HostLoader).host as LibraryDetailFooter
                        objectName: "library_cancel_button"
                        onClicked: detail_footer.state.library.raise_cancel_download()
                    }
                }
                Rectangle {
                    id: action_button
                    objectName: "library_action_button"
                    Layout.preferredWidth: Math.ceil(Math.max(150, action_label.implicitWidth))
                    Layout.preferredHeight: 48
                    radius: 6
                    color: {
                        if (!footer.action_enabled) return Theme.line
                        switch (footer.action_kind) {
                        case ActionKind.Play: return Theme.green
                        case ActionKind.Download: return action_area.containsMouse ? Theme.blue : Theme.blueSelection
                        case ActionKind.Cancel: return Theme.red
                        default: return action_area.containsMouse ? Theme.borderStrong : Theme.pressed
                        }
                    }
                    Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.Linear } }

                    MouseArea {
                        id: action_area
                        objectName: "library_action_area"
                        anchors.fill: parent
                        hoverEnabled: true
                        enabled: footer.action_enabled
                        cursorShape: footer.action_enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: footer.play_game()
                    }
                    PlainText {
                        id: action_label
                        objectName: "library_action_label"
                        anchors.centerIn: parent
                        text: footer.state.library.game_action_label
                        color: footer.action_enabled ? Theme.white : Theme.muted
                        font.pixelSize: 15
                        font.weight: 700
                    }
                }
            }
        }
    }
}
