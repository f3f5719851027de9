import QtQuick
import QtQuick.Layouts
import Halvo

// "JOGOS RECENTES": the total playtime, the rows or the empty text.
ProfileCard {
    id: card
    // The profile page's st: null while the page has no screen, so every read is guarded.
    property MainWindowState state
    readonly property var games: state ? state.profile.profile_recent_games : null
    readonly property string total: state ? state.profile.profile_playtime_text : ""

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
            color: Theme.idle
        }
        HostLoader {
            objectName: "recent_games_total_slot"
            host: card
            active: card.total !== ""
            visible: active
            // The line takes the header row's full height, its text at the top.
            Layout.fillHeight: true
            sourceComponent: PlainText {
                readonly property ProfileRecentGamesCard profile_recent_games_card: (parent as HostLoader).host as ProfileRecentGamesCard
                objectName: "recent_games_total"
                text: profile_recent_games_card.total + " no total"
                font.pixelSize: 10
                color: Theme.muted
            }
        }
    }
    ProfileCardRows {
        spacing: 8
        model: card.games
        empty_name: "recent_games_empty"
        empty_text: "Nenhum jogo jogado ainda."
        delegate: ProfileRecentGameRow {
            objectName: "recent_game_row"
            Layout.fillWidth: true
            Layout.preferredHeight: 34
        }
    }
}
