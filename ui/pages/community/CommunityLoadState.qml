import QtQuick
import QtQuick.Layouts
import Halvo

// The community page's card while what its sections show could not be loaded (the friends list,
// the store catalog): "Não foi possível carregar a comunidade", the hint and "TENTAR NOVAMENTE",
// which asks for the loads again; "Carregando comunidade..." alone while they run.
CommunityCard {
    id: load_state
    property bool loading: false
    signal retry()

    title: loading ? "Carregando comunidade..." : "Não foi possível carregar a comunidade"
    min_content_width: loading ? 0 : line.implicitWidth

    CommunityNoteRow {
        id: line
        visible: !load_state.loading
        Layout.fillWidth: true
        note: "Verifique sua conexão com a internet e tente novamente."
        note_color: Theme.light
        note_name: "community_load_description"
        button_label: "TENTAR NOVAMENTE"
        button_name: "community_load_retry"
        primary: true
        onClicked: load_state.retry()
    }
}
