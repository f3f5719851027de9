pragma Singleton
import QtQuick

// Presence by status key, for the user and for friends: the keys as the states carry them, the
// colour of the status dot or avatar ring, the colour of the status text, and the wordings the
// places show (the user's own status reads "Disponível", a friend's "Online"). Keys compare
// exactly; an unknown key looks offline.
QtObject {
    readonly property string inGame: "in_game"
    readonly property string online: "online"
    readonly property string away: "away"
    readonly property string invisible: "invisible"
    readonly property string offline: "offline"

    // Status dot and avatar ring.
    function ring(key) {
        if (key === inGame) return Theme.green
        if (key === online) return Theme.blue
        if (key === away) return Theme.amber
        return Theme.borderStrong
    }

    // Status text.
    function ink(key) {
        if (key === inGame) return Theme.green
        if (key === online) return Theme.blueLight
        if (key === away) return Theme.amber
        return Theme.muted
    }

    // Status text of the profile's status card: offline reads lighter than elsewhere.
    function statusCardInk(key) {
        return key === inGame || key === online || key === away ? ink(key) : Theme.idle
    }

    // The user's own status (menus, account dialog, friends window header); in a game while the
    // chosen status is away it reads "Em jogo (Ausente)".
    function ownLabel(key, choice) {
        if (key === inGame) return choice === away ? "Em jogo (Ausente)" : "Em jogo"
        if (key === online) return "Disponível"
        if (key === away) return "Ausente"
        if (key === invisible) return "Invisível"
        return "Offline"
    }

    // A profile's status as others see it (profile page, community friends): invisible reads
    // offline.
    function profileLabel(key) {
        if (key === inGame) return "Em jogo"
        if (key === online) return "Disponível"
        if (key === away) return "Ausente"
        return "Offline"
    }

    // A friend's status (the profile's friend list, and the base of the variants below).
    function friendLabel(key) {
        if (key === inGame) return "Em jogo"
        if (key === online) return "Online"
        if (key === away) return "Ausente"
        return "Offline"
    }

    // As friendLabel, in a game with the game after a colon: "Em jogo: X" (chat window, profile
    // header).
    function friendLabelWithGame(key, game) {
        return key === inGame && game !== "" ? "Em jogo: " + game : friendLabel(key)
    }

    // The friends window's friend row: "Jogando: X" in a game with a title.
    function friendsWindowRowLabel(key, game) {
        return key === inGame && game !== "" ? "Jogando: " + game : friendLabel(key)
    }

    // The side panel's friend row: "Jogando X" in a game, title or not.
    function sidePanelRowLabel(key, game) {
        return key === inGame ? "Jogando " + game : friendLabel(key)
    }

    // The chat panel's header: "Em Jogo" in a game.
    function chatPanelLabel(key) {
        return key === inGame ? "Em Jogo" : friendLabel(key)
    }

    // The profile's status card.
    function statusCardLabel(key) {
        if (key === inGame) return "Em jogo agora"
        if (key === online) return "Online no HalvoLauncher"
        return friendLabel(key)
    }
}
