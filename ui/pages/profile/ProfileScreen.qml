import QtQuick
import Halvo

// The main window's profile page: the sign-in prompt or the profile, and the edit form and
// report dialog above it. Holds the state its views share, picks the shown values of the own or
// the viewed profile, and forwards every action to the main window callback of the same name.
Item {
    id: profile_screen
    // The main window's state object.
    required property MainWindowState state
    // The state read untyped for its pictures alone: qmllint knows no type for QImage.
    readonly property var pictures: state
    property real window_width: width
    property real available_height: height
    // The main window's page margin beyond 1280 px ((width - 1280) / 2, else 0).
    property real content_side_margin: 0

    property string edit_display_name: ""
    property string edit_bio: ""
    property string edit_country: "Brasil"
    property string edit_avatar_url: ""
    property bool profile_editing: false
    property string new_comment_text: ""
    property string report_target_id: ""
    property string report_kind: ""

    readonly property bool logged_in: state.logged_in
    readonly property bool is_own: state.profile.profile_is_own
    readonly property int shown_account_id: is_own ? state.user_account_id : state.profile.profile_account_id
    readonly property var shown_avatar: is_own ? pictures.user_avatar : pictures.profile.profile_avatar
    readonly property int shown_avatar_width: is_own ? state.user_avatar_width : state.profile.profile_avatar_width
    readonly property string shown_initial: is_own ? state.user_initial : state.profile.profile_initial
    readonly property string shown_avatar_url: is_own ? "" : state.profile.profile_avatar_url
    readonly property string shown_country: state.profile.profile_country
    readonly property string shown_display_name: is_own ? state.user_display_name : state.profile.profile_display_name
    readonly property string shown_username: is_own ? state.user_name : state.profile.profile_user_name
    readonly property string shown_status: is_own ? state.presence_status : state.profile.profile_status

    // Forwarders to the main window.
    function reload_profile() { state.profile.raise_reload_profile() }
    function choose_avatar() { state.profile.raise_choose_avatar() }
    function claim_starter_pack() { state.profile.raise_claim_starter_pack() }
    function copy_friend_code() { state.side_panel.raise_copy_friend_code() }
    function delete_profile_comment(comment_id) { state.profile.raise_delete_profile_comment(comment_id) }
    function sign_out() { state.account.raise_sign_out() }
    function open_account_dialog() { state.account.raise_open_account_dialog() }
    function open_chat(user_id) { state.side_panel.raise_open_chat(user_id) }
    function open_friends_window() { state.side_panel.raise_open_friends_window() }
    function open_profile(user_id) { state.raise_open_profile(user_id) }
    function remove_avatar() { state.profile.raise_remove_avatar() }
    function save_profile(display_name, bio, country, avatar_url) { state.profile.raise_save_profile(display_name, bio, country, avatar_url) }
    function select_inventory_item(index) { state.profile.raise_select_inventory_item(index) }
    function post_profile_comment(text) { state.profile.raise_post_profile_comment(text) }
    function report_profile(kind, target_id, reason) { state.profile.raise_report_profile(kind, target_id, reason) }
    function switch_account() { state.account.raise_switch_account() }

    // "EDITAR PERFIL": the form opens on the shown values.
    function start_editing() {
        edit_display_name = shown_display_name
        edit_bio = state.profile.profile_bio
        edit_country = state.profile.profile_country !== "" ? state.profile.profile_country : "Brasil"
        edit_avatar_url = shown_avatar_url
        profile_editing = true
    }
    function start_report(kind, target_id) {
        report_kind = kind
        report_target_id = target_id
    }

    // A draft is kept until the comment it holds shows up: a failed post keeps it, and so does a
    // change of the list that brings no new comment of the signed-in user (another user's comment,
    // a deletion).
    property string pending_comment: ""
    property var comment_ids_at_post: []
    function comment_ids() {
        const rows = state.profile.profile_comments
        const ids = []
        if (!rows) return ids
        for (let i = 0; i < rows.rowCount(); ++i) ids.push(rows.get(i).id)
        return ids
    }
    function has_new_own_comment() {
        const rows = state.profile.profile_comments
        if (!rows) return false
        for (let i = 0; i < rows.rowCount(); ++i) {
            const row = rows.get(i)
            if (row.author_username === state.user_name && comment_ids_at_post.indexOf(row.id) < 0)
                return true
        }
        return false
    }
    Connections {
        target: profile_screen.state.profile
        ignoreUnknownSignals: true
        function onProfile_comments_changed() {
            if (profile_screen.pending_comment === "" || !profile_screen.has_new_own_comment()) return
            if (profile_screen.new_comment_text === profile_screen.pending_comment)
                profile_screen.new_comment_text = ""
            profile_screen.pending_comment = ""
        }
    }
    Connections {
        target: profile_screen.state
        ignoreUnknownSignals: true
        // Without a session no save or report can run: their overlays close.
        function onLogged_in_changed() {
            if (!profile_screen.state.logged_in) {
                profile_screen.profile_editing = false
                profile_screen.report_target_id = ""
            }
        }
    }
    function post_comment() {
        if (new_comment_text === "") return
        pending_comment = new_comment_text
        comment_ids_at_post = comment_ids()
        post_profile_comment(new_comment_text)
    }

    Item {
        id: fade
        objectName: "profile_screen_fade"
        anchors.fill: parent
        opacity: 0
        Component.onCompleted: opacity = 1
        Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }

        Rectangle {
            objectName: "profile_screen_background"
            anchors.fill: parent
            color: Theme.bar

            HostLoader {
                objectName: "profile_login_prompt_slot"
                host: profile_screen
                anchors.fill: parent
                active: !profile_screen.logged_in
                sourceComponent: ProfileLoginPrompt {
                    readonly property ProfileScreen host_screen: (parent as HostLoader).host as ProfileScreen
                    objectName: "profile_login_prompt"
                    window_width: host_screen.window_width
                    onOpen_account_dialog: host_screen.open_account_dialog()
                }
            }
            HostLoader {
                objectName: "profile_page_slot"
                host: profile_screen
                anchors.fill: parent
                active: profile_screen.logged_in
                sourceComponent: ProfilePage {
                    readonly property ProfileScreen host_screen: (parent as HostLoader).host as ProfileScreen
                    objectName: "profile_page_view"
                    screen: host_screen
                }
            }
            HostLoader {
                objectName: "profile_edit_form_slot"
                host: profile_screen
                anchors.fill: parent
                active: profile_screen.profile_editing
                sourceComponent: ProfileEditForm {
                    readonly property ProfileScreen host_screen: (parent as HostLoader).host as ProfileScreen
                    objectName: "profile_edit_form"
                    screen: host_screen
                }
            }
            HostLoader {
                objectName: "profile_report_dialog_slot"
                host: profile_screen
                anchors.fill: parent
                active: profile_screen.report_target_id !== ""
                sourceComponent: ProfileReportDialog {
                    readonly property ProfileScreen host_screen: (parent as HostLoader).host as ProfileScreen
                    objectName: "profile_report_dialog"
                    screen: host_screen
                }
            }
        }
    }
}
