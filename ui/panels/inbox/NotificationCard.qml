import QtQuick
import Halvo

// A notification: purchases with the green gamepad, profile comments with the speech bubble,
// the others with two people; the title dims once read.
InboxCard {
    required property string kind
    required property string actor

    clickable: true
    tint: kind === "purchase" ? Theme.green : Theme.blueLight
    icon: kind === "purchase" ? Icons.gamepad : kind === "profile_comment" ? Icons.speech : Icons.friends
    title_color: unread ? Theme.white : Theme.light
    column_spacing: 2
    two_line_from: 55
    body_name: "notification_body"
}
