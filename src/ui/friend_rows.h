#pragma once

// The rows of the friends lists, built from the backend's friend records, and the friends
// window's search over them. Any thread, except make_search_filter.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/social/chat.h"
#include "core/social/friends.h"
#include "ui/blocked_user_item.h"
#include "ui/friend_item.h"
#include "ui/row_model.h"
#include "ui/windows/friends_window.h"

namespace halvolauncher::ui {

// Catalog titles by game id, for the game a friend plays.
using GameTitles = std::unordered_map<std::string, std::string>;
// The shown game: the catalog title of the id where the catalog knows it, else the id.
std::string game_title(const GameTitles& titles, std::string_view game_id);

// True when the rich presence says the friend's game hosts a world ("hospedando" or "hosting",
// ignoring case).
bool is_hosting_text(const std::optional<std::string>& rich_presence);

FriendItem to_friend_item(const core::social::friends::FriendEntry& entry,
                          const GameTitles& titles = {});
// One row per entry, in order, with the first unread count of its user id.
std::vector<FriendItem> collect_friend_items(
    const std::vector<core::social::friends::FriendEntry>& entries,
    const std::vector<core::social::chat::UnreadChatCountDto>& unread,
    const GameTitles& titles = {});
// The rows whose friendship is "accepted", order kept.
std::vector<FriendItem> collect_accepted_items(const std::vector<FriendItem>& rows);
std::vector<BlockedUserItem> collect_blocked_rows(
    const std::vector<core::social::friends::BlockedUser>& blocked);

// Accepted rows whose status is neither "offline" nor "invisible".
int online_count(const std::vector<FriendItem>& rows);

// UI thread: the rows of `rows` that match the window's search field (refiltered as it changes).
std::shared_ptr<RowFilterModel<FriendItem>> make_search_filter(RowModel<FriendItem>* rows,
                                                               const FriendsWindow& window);

// The row's presence fields from an update, with the shown game.
void apply_presence_to_row(FriendItem& row, const std::string& status,
                           const std::optional<std::string>& game_id,
                           const std::optional<std::string>& rich_presence,
                           const GameTitles& titles);

}  // namespace halvolauncher::ui
