/*
 * Turns the SDK's records into the rows that the overlay's windows show. Friends pass through the
 * launcher's own entry type and conversion, while comments and chat messages are built field by
 * field. The functions keep no state, and each result depends on its arguments and, for times, on
 * the shared time formatting.
 */
#include "overlay_host/rows.h"

#include <algorithm>

#include "base/relative_time.h"
#include "base/text.h"
#include "core/social/friends.h"
#include "ui/chat_rows.h"
#include "ui/friend_rows.h"

namespace halvolauncher::overlay_host {

namespace {

// The sort key of the friends list, lowest first. A status not named here, an empty one included,
// ranks 3 and goes last.
int status_rank(const std::string& status) {
  if (status == "in_game") return 0;
  if (status == "online") return 1;
  if (status == "away") return 2;
  return 3;
}

// Copies the fields the SDK sends; the entry's other fields keep their defaults.
core::social::friends::FriendEntry to_entry(const halvo_sdk::SdkFriend& f) {
  core::social::friends::FriendEntry e;
  e.user_id = f.user_id;
  e.username = f.username;
  e.display_name = f.display_name;
  e.status = f.status;
  e.current_game_id = f.game_id;
  e.rich_presence = f.rich_presence;
  e.friendship_status = f.friendship;
  return e;
}

}  // namespace

std::string person_initial(std::string_view display_name, std::string_view username) {
  return base::text::initial(!display_name.empty() ? display_name : username, "U");
}

std::vector<ui::FriendItem> friend_list_rows(const std::vector<halvo_sdk::SdkFriend>& friends) {
  std::vector<ui::FriendItem> rows;
  for (const auto& f : friends)
    if (f.friendship == "accepted") rows.push_back(ui::to_friend_item(to_entry(f)));
  // Status decides first and the name only within one status: "Zoe" in a game comes before "Ana"
  // online. The stable sort keeps friends with equal status and name in the order they were sent.
  std::stable_sort(rows.begin(), rows.end(), [](const ui::FriendItem& a, const ui::FriendItem& b) {
    const int ra = status_rank(a.status), rb = status_rank(b.status);
    if (ra != rb) return ra < rb;
    // By the name the row shows: the user name stands in for an empty display name.
    const auto& na = !a.display_name.empty() ? a.display_name : a.username;
    const auto& nb = !b.display_name.empty() ? b.display_name : b.username;
    // A plain comparison without case folding or locale, so "Zoe" comes before "ana".
    return na < nb;
  });
  return rows;
}

std::vector<ui::FriendItem> friend_rows(const halvo_sdk::SdkProfile& profile) {
  std::vector<ui::FriendItem> rows;
  rows.reserve(profile.mutual_friends.size());
  for (const auto& f : profile.mutual_friends) {
    auto entry = to_entry(f);
    // Set whatever the record says, so a row here does not depend on the friendship state sent
    // with it.
    entry.friendship_status = "accepted";
    auto row = ui::to_friend_item(entry);
    // The picture and account id are cleared after the conversion, because that is what makes the
    // row.
    row.avatar_url.clear();
    row.account_id = 0;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<ui::ProfileCommentRow> to_comment_rows(
    const std::vector<halvo_sdk::SdkProfileComment>& comments) {
  // The rows below are filled by position, so the values have to follow the field order of
  // ProfileCommentRow; two swapped strings would still compile. The closing false is what keeps
  // deletion from being offered.
  std::vector<ui::ProfileCommentRow> rows;
  rows.reserve(comments.size());
  for (const auto& c : comments)
    rows.push_back({person_initial(c.author_display_name, c.author_username), c.author_display_name,
                    c.author_id, c.author_username, c.content, format_comment_time(c.created_at),
                    c.id, false});
  return rows;
}

std::string format_comment_time(std::string_view created_at) {
  return base::relative_time::format_relative_text(created_at);
}

// Only the sender's display name is given for the initial, so an empty one shows "U". These rows
// too are filled by position.
std::vector<ui::ChatMessageItem> chat_rows(const std::vector<halvo_sdk::SdkChatMessage>& messages) {
  std::vector<ui::ChatMessageItem> rows;
  rows.reserve(messages.size());
  for (const auto& m : messages)
    rows.push_back({m.content, m.id, m.sender_id, person_initial(m.sender_display_name, ""),
                    m.sender_display_name, ui::message_time(m.created_at), m.is_me});
  return rows;
}

}  // namespace halvolauncher::overlay_host
