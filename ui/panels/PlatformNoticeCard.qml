import QtQuick
import Halvo

// A platform notice: its level's badge (warning amber, update green, others the blue
// megaphone); a notice about a game opens that game's store page.
InboxCard {
    required property string level
    required property string game_id

    clickable: game_id !== ""
    tint: level === "warning" ? "#f59e0b" : level === "update" ? "#22c55e" : "#60a5fa"
    icon: level === "warning" ? Icons.warning : level === "update" ? Icons.download : Icons.megaphone
    column_spacing: 3
    two_line_from: 63
    body_name: "notice_body"
}
