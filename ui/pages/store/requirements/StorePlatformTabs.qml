pragma ComponentBehavior: Bound
import QtQuick
import Halvo

// The "Windows" and "Linux" tabs above the requirements table, packed to the left 6 px apart.
Row {
    id: tabs
    property string selected_key: ""
    signal picked(string key)

    spacing: 6
    height: 24

    Repeater {
        model: ["windows", "linux"]
        delegate: StorePlatformTab {
            required property string modelData
            objectName: "store_platform_tab_" + modelData
            key: modelData
            selected_key: tabs.selected_key
            onPicked: (key) => tabs.picked(key)
        }
    }
}
