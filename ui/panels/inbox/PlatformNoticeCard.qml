import QtQuick
import Halvo

// A platform notice: its level's badge (warning amber, update green, others the blue
// megaphone); a notice about a game opens that game's store page.
InboxCard {
    required property string level
    required property string game_id

    clickable: game_id !== ""
    tint: level === "warning" ? Theme.amber : level === "update" ? Theme.green : Theme.blueLight
    icon: level === "warning" ? Icons.warning : level === "update" ? Icons.download : Icons.megaphone
    column_spacing: 3
    two_line_from: 63
    body_name: "notice_body"
}
