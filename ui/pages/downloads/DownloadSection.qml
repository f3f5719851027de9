pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Halvo

// A list of the downloads page: the heading with its count, then one row per entry.
// Queued: "AGUARDANDO NA FILA (n)" over the main window's download queue, each row's button
// starting its download. Completed: "CONCLUÍDOS RECENTEMENTE (n)" over the recently completed
// downloads, each row's button playing its game.
ColumnLayout {
    id: section
    // The downloads page (its state and callbacks).
    // Untyped: as DownloadsPage it would make DownloadsPage.qml, which holds this file, a cycle that Qt 6.4 refuses.
    property var page
    property bool completed: false

    spacing: 12

    PlainText {
        objectName: section.completed ? "completed_downloads_heading" : "download_queue_heading"
        Layout.fillWidth: true
        text: section.completed
              ? "CONCLUÍDOS RECENTEMENTE (" + (section.page ? section.page.completed_count : 0) + ")"
              : "AGUARDANDO NA FILA (" + (section.page ? section.page.queue_count : 0) + ")"
        font.pixelSize: 12
        font.weight: Font.ExtraBold
        font.letterSpacing: 0.5
        color: Theme.idle
    }

    Repeater {
        objectName: section.completed ? "completed_downloads_rows" : "download_queue_rows"
        model: section.page && section.page.state
               ? (section.completed ? section.page.state.library.completed_downloads : section.page.state.library.download_queue)
               : null
        delegate: DownloadRow {
            completed: section.completed
            objectName: (section.completed ? "completed_download_row_" : "download_queue_row_") + index
            Layout.fillWidth: true
            Layout.minimumHeight: 58
            Layout.maximumHeight: 58
            onAction: (id) => section.completed ? section.page.play_game(id) : section.page.start_download(id)
        }
    }
}
