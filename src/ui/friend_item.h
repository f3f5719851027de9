#pragma once

// The row of every friends list (the friends panel, the friends window, the profile's friends
// and mutual friends). UI thread only.

#include <string>
#include <tuple>
#include <type_traits>

#include "ui/row_model.h"

namespace halvolauncher::ui {

struct FriendItem {
  std::string avatar_letter;  // the window shows "U" when empty
  std::string avatar_url;
  std::string current_game_id;
  std::string display_name;
  std::string friendship_id;
  std::string friendship_status;
  std::string rich_presence;
  std::string status;  // presence key; "offline" greys the row
  std::string user_id;
  std::string username;
  int account_id = 0;
  int unread_count = 0;
  bool is_hosting = false;
  // The catalog title of current_game_id where the store catalog knows it, else the id.
  std::string current_game_title;
};

constexpr auto row_fields(std::type_identity<FriendItem>) {
  using F = FriendItem;
  return std::tuple{row_field("avatar_letter", &F::avatar_letter),
                    row_field("avatar_url", &F::avatar_url),
                    row_field("current_game_id", &F::current_game_id),
                    row_field("display_name", &F::display_name),
                    row_field("friendship_id", &F::friendship_id),
                    row_field("friendship_status", &F::friendship_status),
                    row_field("rich_presence", &F::rich_presence),
                    row_field("status", &F::status),
                    row_field("user_id", &F::user_id),
                    row_field("username", &F::username),
                    row_field("account_id", &F::account_id),
                    row_field("unread_count", &F::unread_count),
                    row_field("is_hosting", &F::is_hosting),
                    row_field("current_game_title", &F::current_game_title)};
}

}  // namespace halvolauncher::ui
