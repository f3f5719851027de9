#pragma once

// The rows the overlay host shows, built from what the launcher sends over the SDK. Any thread.

#include <string>
#include <string_view>
#include <vector>

#include "halvo_sdk/records.h"
#include "ui/chat_message_item.h"
#include "ui/friend_item.h"
#include "ui/profile_comment_row.h"

namespace halvolauncher::overlay_host {

// The friends window's list: the accepted friends as the launcher's rows, in game first, then
// online, away and the rest, each group by display name.
std::vector<ui::FriendItem> friend_list_rows(const std::vector<halvo_sdk::SdkFriend>& friends);

// The friends in common of a profile, one chip row each, order kept.
std::vector<ui::FriendItem> friend_rows(const halvo_sdk::SdkProfile& profile);

// A profile's comments, order kept. No row offers deletion: nothing in the SDK removes one.
std::vector<ui::ProfileCommentRow> to_comment_rows(
    const std::vector<halvo_sdk::SdkProfileComment>& comments);

// A comment's age ("agora", "há N min", "há N h", "há N d"); a text that is not RFC 3339 is
// returned unchanged.
std::string format_comment_time(std::string_view created_at);

// A conversation's rows, order kept.
std::vector<ui::ChatMessageItem> chat_rows(const std::vector<halvo_sdk::SdkChatMessage>& messages);

// The letter shown for a person: the first character of the display name, else of the user
// name, ASCII a-z upper-cased, "U" when both are empty.
std::string person_initial(std::string_view display_name, std::string_view username);

}  // namespace halvolauncher::overlay_host
