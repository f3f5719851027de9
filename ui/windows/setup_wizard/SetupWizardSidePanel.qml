import QtQuick
import QtQuick.Layouts
import Halvo

// The setup wizard's side panel: the logo and the product's name, the four steps and the maker.
Rectangle {
    id: side
    // The wizard's step (1 to 4).
    required property int current_step
    radius: 12
    color: Theme.bar
    CornerSquares {
        round_top_left: true
        round_bottom_left: true
    }
    WindowDragArea { anchors.fill: parent }
    ColumnLayout {
        objectName: "wizard_side_column"
        x: 20; y: 22
        width: parent.width - 40
        height: parent.height - 42
        spacing: 6
        Row {
            objectName: "wizard_logo_row"
            Layout.fillWidth: true
            Layout.maximumWidth: 170
            spacing: 10
            Rectangle {
                objectName: "wizard_logo"
                width: 34; height: 34; radius: 8
                color: Theme.blue
                PlainText {
                    objectName: "wizard_logo_letter"
                    anchors.centerIn: parent
                    text: "H"
                    font.pixelSize: 18; font.weight: 900
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                PlainText {
                    objectName: "wizard_product_name"
                    text: "HalvoLauncher"; font.pixelSize: 15; font.weight: 800
                }
                PlainText {
                    objectName: "wizard_product_subtitle"
                    text: "Instalação"; color: Theme.blueLight; font.pixelSize: 11
                }
            }
        }
        Item { Layout.minimumHeight: 22; Layout.maximumHeight: 22; Layout.preferredHeight: 22; Layout.preferredWidth: 1 }
        SetupWizardStep { Layout.fillWidth: true; Layout.minimumHeight: 40; Layout.maximumHeight: 40; Layout.preferredHeight: 40; step_number: 1; label: "Boas-vindas"; current_step: side.current_step }
        SetupWizardStep { Layout.fillWidth: true; Layout.minimumHeight: 40; Layout.maximumHeight: 40; Layout.preferredHeight: 40; step_number: 2; label: "Opções"; current_step: side.current_step }
        SetupWizardStep { Layout.fillWidth: true; Layout.minimumHeight: 40; Layout.maximumHeight: 40; Layout.preferredHeight: 40; step_number: 3; label: "Instalação"; current_step: side.current_step }
        SetupWizardStep { Layout.fillWidth: true; Layout.minimumHeight: 40; Layout.maximumHeight: 40; Layout.preferredHeight: 40; step_number: 4; label: "Concluído"; current_step: side.current_step }
        Item { Layout.fillHeight: true; Layout.preferredWidth: 1 }
        PlainText {
            objectName: "wizard_maker"
            Layout.fillWidth: true
            text: "Halvo Studios"; color: Theme.muted; font.pixelSize: 10
        }
    }
}
