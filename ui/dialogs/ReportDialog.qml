pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Halvo

// The report overlay: a dimmed backdrop and a card with four reasons. Choosing a reason raises
// report(key) at once; the backdrop and "Cancelar" raise cancel(). The owner hides it.
Item {
    id: dialog
    property string title: "Denunciar"
    signal report(string reason)
    signal cancel()

    Rectangle {
        objectName: "report_backdrop"
        anchors.fill: parent
        color: Theme.alpha(Theme.backdrop, 0.85)
        MouseArea {
            objectName: "report_backdrop_area"
            anchors.fill: parent
            onClicked: dialog.cancel()
        }
    }

    Rectangle {
        id: card
        objectName: "report_card"
        width: Math.min(dialog.width - 24, 340)
        height: 270
        x: (dialog.width - width) / 2
        y: (dialog.height - 270) / 2
        color: Theme.bar
        border.width: 1
        border.color: Theme.borderStrong
        radius: 8

        MouseArea { anchors.fill: parent }  // clicks on the card do not reach the backdrop

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.topMargin: 16
            anchors.bottomMargin: 16
            spacing: 8

            PlainText {
                objectName: "report_title"
                Layout.fillWidth: true
                text: dialog.title
                color: Theme.white
                font.pixelSize: 14
                font.weight: Font.ExtraBold
            }
            PlainText {
                objectName: "report_explanation"
                Layout.fillWidth: true
                text: "Qual é o problema? A moderação da Halvo analisa e a outra pessoa não fica sabendo quem denunciou."
                color: Theme.muted
                font.pixelSize: 11
                wrapMode: Text.WordWrap
            }
            Repeater {
                model: [
                    { label: "Assédio ou ofensa", key: "harassment" },
                    { label: "Spam ou propaganda", key: "spam" },
                    { label: "Golpe / tentativa de roubo de conta", key: "scam" },
                    { label: "Conteúdo impróprio", key: "inappropriate" }
                ]
                ReportReasonButton {
                    required property var modelData
                    objectName: "reason_" + modelData.key
                    Layout.fillWidth: true
                    Layout.preferredHeight: 32
                    Layout.minimumHeight: 32
                    Layout.maximumHeight: 32
                    text: modelData.label
                    onClicked: dialog.report(modelData.key)
                }
            }
            PlainText {
                id: cancelText
                objectName: "report_cancel"
                Layout.fillWidth: true
                text: "Cancelar"
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 11
                color: cancelArea.containsMouse ? Theme.white : Theme.idle
                PointerArea {
                    id: cancelArea
                    objectName: "report_cancel_area"
                    onClicked: dialog.cancel()
                }
            }
        }
    }
}
