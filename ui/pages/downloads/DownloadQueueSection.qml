import QtQuick
import QtQuick.Layouts
import Halvo

// "AGUARDANDO NA FILA (n)": the heading with the main window's queue count, then one row per
// entry of its download queue.
ColumnLayout {
    id: section
    // The downloads page (its state and callbacks).
    property var page

    spacing: 12

    PlainText {
        objectName: "download_queue_heading"
        Layout.fillWidth: true
        text: "AGUARDANDO NA FILA (" + (section.page ? section.page.queue_count : 0) + ")"
        font.pixelSize: 12
        font.weight: Font.ExtraBold
        font.letterSpacing: 0.5
        color: "#a3a3a3"
    }

    Repeater {
        objectName: "download_queue_rows"
        model: section.page && section.page.state ? section.page.state.download_queue : null
        delegate: DownloadQueueRow {
            objectName: "download_queue_row_" + index
            Layout.fillWidth: true
            Layout.minimumHeight: 58
            Layout.maximumHeight: 58
            onStart_download: (id) => section.page.start_download(id)
        }
    }
}
