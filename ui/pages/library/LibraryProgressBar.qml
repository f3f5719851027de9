import QtQuick
import Halvo

// The footer's progress bar: an 8 px track inset 24 px from the page's sides, filled from blue
// to green to the operation's completed fraction (kept within 0 and 1).
Item {
    id: bar
    property real progress: 0
    readonly property real fraction: Math.max(0, Math.min(1, isNaN(progress) ? 0 : progress))

    implicitHeight: 8

    Rectangle {
        id: track
        objectName: "library_progress_track"
        x: 24
        width: Math.max(0, bar.width - 48)
        height: 8
        radius: 4
        color: Theme.line
        clip: true

        Rectangle {
            objectName: "library_progress_fill"
            width: track.width * bar.fraction
            height: 8
            radius: 4
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: Theme.blue }
                GradientStop { position: 1.0; color: Theme.green }
            }
        }
    }
}
