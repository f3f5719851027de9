import QtQuick
import QtQuick.Layouts

// A full-width row of a layout that loads its content while active: as high as the content,
// hidden and without room while not.
HostLoader {
    visible: active
    Layout.fillWidth: true
    Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
}
