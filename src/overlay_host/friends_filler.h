#pragma once

// The overlay's friends window (window 1): its opening, and its card, list and status line
// filled from what the launcher sent. UI thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "halvo_sdk/records.h"
#include "overlay_host/actions.h"
#include "overlay_host/surfaces.h"
#include "ui/friend_item.h"
#include "ui/post.h"
#include "ui/row_model.h"

namespace halvolauncher::overlay_host {

// The presence the friends window shows for the user while a game runs.
inline constexpr std::string_view kInGame = "in_game";

class FriendsFiller {
 public:
  // `user` and `friends`: the host's copies of what the launcher sent.
  FriendsFiller(Surfaces& surfaces, SharedQueue queue,
                const std::optional<halvo_sdk::SdkUser>& user,
                const std::vector<halvo_sdk::SdkFriend>& friends)
      : surfaces_(surfaces), queue_(std::move(queue)), user_(user), friends_(friends) {}

  // Creates, fills and opens the window; `after_push` runs after each queued action.
  void open_friends_window(std::function<void()> after_push);
  std::optional<ui::FriendsWindow> friends_window() const;
  void fill_friends_window();
  // Shows the text on the window's status line and logs it.
  void set_status_line(const std::string& text);
  // The presence the window's own menu showed at the last fill.
  const std::string& persona_shown() const { return persona_shown_; }

 private:
  Surfaces& surfaces_;
  SharedQueue queue_;
  const std::optional<halvo_sdk::SdkUser>& user_;
  const std::vector<halvo_sdk::SdkFriend>& friends_;
  std::optional<ui::Weak<ui::FriendsWindow>> friends_window_;
  std::shared_ptr<ui::RowModel<ui::FriendItem>> friends_rows_;
  std::shared_ptr<ui::RowFilterModel<ui::FriendItem>> friends_filter_;
  std::string persona_shown_ = "online";
};

}  // namespace halvolauncher::overlay_host
