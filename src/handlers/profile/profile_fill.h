#pragma once

// Puts one profile answer on the main window's profile page in one pass, so the page never mixes
// two profiles: the header texts, the avatar (cleared, then loaded; a late picture for another
// profile is dropped), recent games, friends, mutual friends and comments. Pure presentation:
// keeps nothing and calls no backend. UI thread only.

#include <chrono>
#include <vector>

#include "context/handler_context.h"
#include "core/community/profile.h"
#include "ui/friend_item.h"
#include "ui/profile_rows.h"
#include "ui/windows/profile_area.h"

namespace halvolauncher::ui {
class StoreArea;
}

namespace halvolauncher::handlers::profile {

// The profile page from `profile`, its avatar through `pictures` for the main window behind
// `main` (whose store list gives the friends' game titles); "now" of the relative times is taken
// once.
void fill_profile_page(const ui::ProfileArea& page, const ui::Weak<ui::MainWindow>& main,
                       const core::community::FullProfileData& profile, PicturesService& pictures);
void fill_profile_page(const ui::ProfileArea& page, const ui::Weak<ui::MainWindow>& main,
                       const core::community::FullProfileData& profile, PicturesService& pictures,
                       std::chrono::system_clock::time_point now);

// One comment row per comment, in order; ages by relative_time::format_comment_time.
std::vector<ui::ProfileCommentItem> to_comment_items(
    const std::vector<core::community::FullProfileComment>& comments,
    std::chrono::system_clock::time_point now);

// A profile's friend as a friends-list row: friendship "accepted", no unread messages, hosting
// when the rich presence mentions "hospedando" or "hosting" (any case). The game title is the
// store row's title of the current game where the store list holds it, else the id.
ui::FriendItem to_friend_item(const ui::StoreArea& store,
                              const core::community::FullProfileFriend& friend_);

// One recent-game row; the last-played text is empty when the time stamp does not parse.
ui::RecentGameItem to_recent_game_item(const core::community::RecentGame& game,
                                       std::chrono::system_clock::time_point now);

}  // namespace halvolauncher::handlers::profile
