#pragma once

// The overlay host's action queue: every callback of the host's windows appends one
// OverlayAction and returns; the host works the queue off in order on its UI thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "ui/windows/chat_window.h"
#include "ui/windows/friends_window.h"
#include "ui/windows/profile_window.h"

namespace halvolauncher::overlay_host {

// Window ids: the friends window is window 1; chat and profile windows count on from 2.
using WindowId = std::uint32_t;
inline constexpr WindowId kFriendsWindowId = 1;

namespace action {
struct OpenChat {
  std::string user_id;
  bool operator==(const OpenChat&) const = default;
};
struct OpenProfile {
  std::string user_id;
  bool operator==(const OpenProfile&) const = default;
};
struct CloseWindow {
  WindowId window = 0;
  bool operator==(const CloseWindow&) const = default;
};
struct MinimizeWindow {
  WindowId window = 0;
  bool operator==(const MinimizeWindow&) const = default;
};
struct SendChat {
  std::string user_id;
  std::string text;
  bool operator==(const SendChat&) const = default;
};
struct SetTyping {
  std::string user_id;
  bool is_typing = false;
  bool operator==(const SetTyping&) const = default;
};
struct OpenLauncher {
  bool operator==(const OpenLauncher&) const = default;
};
struct ShowProfileInLauncher {
  std::string user_id;
  bool operator==(const ShowProfileInLauncher&) const = default;
};
struct PostComment {
  std::string user_id;
  std::string text;
  bool operator==(const PostComment&) const = default;
};
struct InviteFriend {
  std::string user_id;
  std::string name;  // as the window shows it
  bool operator==(const InviteFriend&) const = default;
};
struct UseLauncherWindow {
  bool operator==(const UseLauncherWindow&) const = default;
};
}  // namespace action

// The alternatives in code order (0 OpenChat ... 10 UseLauncherWindow).
using OverlayAction =
    std::variant<action::OpenChat, action::OpenProfile, action::CloseWindow, action::MinimizeWindow,
                 action::SendChat, action::SetTyping, action::OpenLauncher,
                 action::ShowProfileInLauncher, action::PostComment, action::InviteFriend,
                 action::UseLauncherWindow>;

// The action's code (its position above).
inline int code(const OverlayAction& a) { return static_cast<int>(a.index()); }

// First in, first out. UI thread only; shared by the windows' callbacks and the host's loop.
class ActionQueue {
 public:
  void push(OverlayAction a);
  std::optional<OverlayAction> pop();
  bool empty() const { return items_.empty(); }

 private:
  std::deque<OverlayAction> items_;
};
using SharedQueue = std::shared_ptr<ActionQueue>;

// The callbacks of each window kind, queuing as the host needs them. `after_push` (when set)
// runs after every append, so the host can schedule a drain of the queue.
void install_friends_callbacks(const ui::FriendsWindow& window, const SharedQueue& queue,
                               std::function<void()> after_push = {});
void install_chat_callbacks(const ui::ChatWindow& window, const SharedQueue& queue, WindowId id,
                            const std::string& friend_id, std::function<void()> after_push = {});
// close, minimize, open_profile, open_in_launcher and post_comment; delete_comment keeps no
// handler, since nothing in the SDK removes a comment.
void install_profile_callbacks(const ui::ProfileWindow& window, const SharedQueue& queue,
                               WindowId id, const std::string& user_id,
                               std::function<void()> after_push = {});

}  // namespace halvolauncher::overlay_host
