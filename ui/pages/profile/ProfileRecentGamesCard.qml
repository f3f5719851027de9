import QtQuick
import QtQuick.Layouts
import Halvo

// "JOGOS RECENTES": the total playtime, the rows or the empty text.
Rectangle {
    id: card
    property var state
    readonly property var games: state ? state.profile_recent_games : null
    readonly property string total: state ? state.profile_playtime_text : ""

    implicitHeight: layout.implicitHeight + 28
    color: "#1b1b1b"
    border.width: 1
    border.color: "#262626"
    radius: 8

    ColumnLayout {
        id: layout
        x: 14; y: 14
        width: card.width - 28
        spacing: 8
        RowLayout {
            objectName: "recent_games_header"
            Layout.fillWidth: true
            spacing: 0
            PlainText {
                objectName: "recent_games_title"
                Layout.fillWidth: true
                text: "JOGOS RECENTES"
                font.pixelSize: 11
                font.weight: Font.ExtraBold
                color: "#a3a3a3"
            }
            Loader {
                objectName: "recent_games_total_slot"
                active: card.total !== ""
                visible: active
                // The line takes the header row's full height, its text at the top.
                Layout.fillHeight: true
                sourceComponent: PlainText {
                    objectName: "recent_games_total"
                    text: card.total + " no total"
                    font.pixelSize: 10
                    color: "#6f6f6f"
                }
            }
        }
        Loader {
            objectName: "recent_games_empty_slot"
            active: !card.games || card.games.count === 0
            visible: active
            Layout.fillWidth: true
            sourceComponent: PlainText {
                objectName: "recent_games_empty"
                text: "Nenhum jogo jogado ainda."
                font.pixelSize: 11
                color: "#6f6f6f"
            }
        }
        Repeater {
            model: card.games
            delegate: ProfileRecentGameRow {
                required property var model
                objectName: "recent_game_row"
                title: model.title
                playtime: model.playtime
                last_played: model.last_played
                Layout.fillWidth: true
                Layout.preferredHeight: 34
            }
        }
    }
}
