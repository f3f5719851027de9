pragma Singleton
import QtQuick

// The rules that every conversation view (the chat window, the side panel's chat) shares.
QtObject {
    // The avatar ring and presence dot colour of a presence key.
    function ringColor(status) { return Presence.ring(status) }

    // The start-of-conversation notice exists when nothing loads and no message is shown; a
    // missing model counts as no message.
    function showsEmptyNotice(loading, model) {
        return !loading && (!model || model.count === undefined || model.count === 0)
    }
    function emptyTitle(name) { return "Início da conversa com " + name }

    // "#" and the code while it is above 0, else nothing.
    function friendCodeText(code) { return code > 0 ? "#" + code : "" }

    // Exactly "" sends nothing; any other text is sent unchanged (and the field is cleared).
    function shouldSend(text) { return text !== "" }
}
