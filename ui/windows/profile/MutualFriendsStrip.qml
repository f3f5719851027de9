pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Halvo

// The friends in common: the blue header "AMIGOS EM COMUM (n)" over one row of chips, one per
// row of `friends`, sharing the spare width equally and never narrower than their content.
Item {
    id: strip
    property int count: 0
    property var friends: null
    signal open_profile(string user_id)

    implicitHeight: heading.implicitHeight + 6 + 32
    Layout.minimumWidth: Math.max(heading.implicitWidth, chips.implicitWidth)

    // The header's box takes every height above the chips: the header line stays at the top and
    // the chips at the bottom of a strip taller than its content.
    PlainText {
        id: heading
        objectName: "mutual_friends_header"
        width: strip.width
        height: Math.max(implicitHeight, strip.height - 6 - 32)
        verticalAlignment: Text.AlignTop
        text: "AMIGOS EM COMUM (" + strip.count + ")"
        font.pixelSize: 11
        font.weight: 800
        color: Theme.blueLight
    }
    Item {
        y: heading.height + 6
        width: strip.width
        height: 32
        RowLayout {
            id: chips
            objectName: "mutual_friends_chips"
            anchors.fill: parent
            spacing: 8
            Repeater {
                model: strip.friends
                delegate: MutualFriendChip {
                    objectName: "mutual_friend_chip"
                    Layout.fillWidth: true
                    Layout.minimumWidth: implicitWidth
                    Layout.preferredWidth: implicitWidth
                    Layout.preferredHeight: 32
                    onClicked: strip.open_profile(user_id)
                }
            }
        }
    }
}
