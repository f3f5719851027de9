import QtQuick
import Halvo

// A notification: purchases with the green gamepad, profile comments with the speech bubble,
// the others with two people; the title dims once read.
InboxCard {
    required property string kind
    required property string actor

    clickable: true
    tint: kind === "purchase" ? "#22c55e" : "#60a5fa"
    icon: kind === "purchase" ? Icons.gamepad : kind === "profile_comment" ? Icons.speech : Icons.friends
    title_color: unread ? "#ffffff" : "#d9d9d9"
    column_spacing: 2
    two_line_from: 55
    body_name: "notification_body"
}
