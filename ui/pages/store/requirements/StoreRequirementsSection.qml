import QtQuick
import QtQuick.Layouts
import Halvo

// The store game page's "REQUISITOS DE SISTEMA": the platform tabs while both platforms have
// minimum rows, the requirement rows of the selected platform while either has, else the
// free-text requirements.
ColumnLayout {
    id: section
    property var game  // the game page's property map of the record
    property string platform: "windows"
    signal platform_picked(string key)
    readonly property int windows_rows: section.game ? (section.game.windows_min_requirements || []).length : 0
    readonly property int linux_rows: section.game ? (section.game.linux_min_requirements || []).length : 0
    readonly property bool windows_selected: platform === "windows"

    spacing: 8

    StoreSectionTitle {
        objectName: "store_requirements_title"
        Layout.fillWidth: true
        text: "REQUISITOS DE SISTEMA"
    }
    Rectangle {
        objectName: "store_requirements_divider"
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Theme.border
    }
    StorePlatformTabs {
        objectName: "store_platform_tabs"
        visible: section.windows_rows > 0 && section.linux_rows > 0
        selected_key: section.platform
        onPicked: (key) => section.platform_picked(key)
    }
    HostLoader {
        objectName: "requirements_table"
        host: section
        active: section.windows_rows > 0 || section.linux_rows > 0
        visible: active
        Layout.fillWidth: true
        Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
        sourceComponent: StoreRequirementsTable {
            readonly property StoreRequirementsSection store_requirements_section: (parent as HostLoader).host as StoreRequirementsSection
            minimum_rows: store_requirements_section.windows_selected ? store_requirements_section.game.windows_min_requirements
                                                   : store_requirements_section.game.linux_min_requirements
            recommended_rows: store_requirements_section.windows_selected ? store_requirements_section.game.windows_rec_requirements
                                                       : store_requirements_section.game.linux_rec_requirements
        }
    }
    HostLoader {
        objectName: "requirements_plain"
        host: section
        active: section.windows_rows === 0 && section.linux_rows === 0
        visible: active
        Layout.fillWidth: true
        Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
        sourceComponent: StoreRequirementsPlainText {
            readonly property StoreRequirementsSection store_requirements_section: (parent as HostLoader).host as StoreRequirementsSection
            minimum_text: store_requirements_section.game.requirements_min || ""
            recommended_text: store_requirements_section.game.requirements_recommended || ""
        }
    }
}
