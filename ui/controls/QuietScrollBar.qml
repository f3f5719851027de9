import QtQuick
// Qualified, so that its TextField does not shadow ours.
import QtQuick.Controls as Controls

// A scroll bar that shows while its view can scroll and stays out of the accessibility tree: the
// view's content is what a screen reader reads.
Controls.ScrollBar {
    policy: Controls.ScrollBar.AsNeeded
    Accessible.ignored: true
}
