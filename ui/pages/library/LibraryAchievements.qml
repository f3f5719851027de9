import QtQuick
import QtQuick.Layouts
import Halvo

// The "CONQUISTAS" card: the unlocked count as a text and an amber bar, then one card per
// achievement (six until expanded) and the show-all link when there are more than six.
Rectangle {
    id: section
    // The main window's state.
    required property MainWindowState state
    property bool expanded: false
    readonly property var rows: state.library.achievements
    readonly property int row_count: rows && rows.count !== undefined ? rows.count : 0
    readonly property int unlocked: state.library.achievements_unlocked
    readonly property int total: state.library.achievements_total
    readonly property real ratio: unlocked / Math.max(total, 1)
    readonly property int percent: {
        const p = unlocked * 100 / Math.max(total, 1)
        return p < 0 ? -Math.round(-p) : Math.round(p)
    }
    readonly property string progress_text: unlocked + " de " + total + " (" + percent + "%)"
    signal toggle_expanded()

    implicitHeight: column.implicitHeight + 32
    Layout.minimumWidth: column.Layout.minimumWidth + 32
    color: Theme.bar
    radius: 8
    border.width: 1
    border.color: Theme.border

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: section.width - 32
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            SvgIcon {
                objectName: "library_achievements_icon"
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
                Layout.alignment: Qt.AlignVCenter
                svg: Icons.trophy
                color: Theme.amber
            }
            PlainText {
                objectName: "library_achievements_title"
                Layout.alignment: Qt.AlignVCenter
                text: "CONQUISTAS"
                color: Theme.idle
                font.pixelSize: 11
                font.weight: 800
            }
            Item { Layout.fillWidth: true }
            PlainText {
                objectName: "library_achievements_progress_text"
                Layout.alignment: Qt.AlignVCenter
                text: section.progress_text
                color: Theme.light
                font.pixelSize: 12
                font.weight: 700
            }
        }
        Rectangle {
            objectName: "library_achievements_track"
            Layout.fillWidth: true
            Layout.preferredHeight: 6
            color: Theme.line
            radius: 3

            Rectangle {
                objectName: "library_achievements_fill"
                height: 6
                radius: 3
                color: Theme.amber
                width: parent.width * Math.max(0, Math.min(1, section.ratio))
                Behavior on width {
                    NumberAnimation {
                        duration: 300
                        easing.type: Easing.BezierSpline
                        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                    }
                }
            }
        }
        Repeater {
            model: section.rows
            delegate: LibraryAchievementCard {
                objectName: "library_achievement_card"
                expanded: section.expanded
            }
        }
        HostLoader {
            host: section
            active: section.row_count > 6
            visible: active
            Layout.fillWidth: true
            Layout.preferredHeight: 30
            sourceComponent: LibraryAchievementsShowAll {
                readonly property LibraryAchievements library_achievements: (parent as HostLoader).host as LibraryAchievements
                objectName: "library_achievements_show_all"
                expanded: library_achievements.expanded
                row_count: library_achievements.row_count
                onToggle: library_achievements.toggle_expanded()
            }
        }
    }
}
