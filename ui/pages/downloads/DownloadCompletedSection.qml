import QtQuick
import QtQuick.Layouts
import Halvo

// "CONCLUÍDOS RECENTEMENTE (n)": the heading with the main window's completed count, then one
// row per recently completed download.
ColumnLayout {
    id: section
    // The downloads page (its state and callbacks).
    property var page

    spacing: 12

    PlainText {
        objectName: "completed_downloads_heading"
        Layout.fillWidth: true
        text: "CONCLUÍDOS RECENTEMENTE (" + (section.page ? section.page.completed_count : 0) + ")"
        font.pixelSize: 12
        font.weight: Font.ExtraBold
        font.letterSpacing: 0.5
        color: "#a3a3a3"
    }

    Repeater {
        objectName: "completed_downloads_rows"
        model: section.page && section.page.state ? section.page.state.completed_downloads : null
        delegate: DownloadCompletedRow {
            objectName: "completed_download_row_" + index
            Layout.fillWidth: true
            Layout.minimumHeight: 58
            Layout.maximumHeight: 58
            onPlay_game: (id) => section.page.play_game(id)
        }
    }
}
