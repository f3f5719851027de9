import QtQuick
import Halvo

// The report dialog of the profile page, for the viewed user ("user") or one of the comments.
ReportDialog {
    id: dialog
    property var screen
    title: screen && screen.report_kind === "user" ? "Denunciar perfil" : "Denunciar comentário"
    onReport: (reason) => {
        screen.report_profile(screen.report_kind, screen.report_target_id, reason)
        screen.report_target_id = ""
    }
    onCancel: screen.report_target_id = ""
}
