/*
 * Turns what the user does in the overlay's friends, chat and profile windows into actions on one
 * queue. Each install function builds an Enqueue and copies it into the window's handlers, which
 * add the ids they captured or the text the window passes. The handlers do none of the work
 * themselves: it waits until the host pops the action, in push order.
 */
#include "overlay_host/actions.h"

#include <utility>

namespace halvolauncher::overlay_host {

void ActionQueue::push(OverlayAction a) { items_.push_back(std::move(a)); }

// An empty queue gives nullopt at once instead of waiting, so a drain can loop until it sees one.
std::optional<OverlayAction> ActionQueue::pop() {
  if (items_.empty()) return std::nullopt;
  OverlayAction a = std::move(items_.front());
  items_.pop_front();
  return a;
}

namespace {

// A callback body: append one action, then tell the host. The queue is held weakly so that a
// window outliving the host's loop queues nothing.
struct Enqueue {
  std::weak_ptr<ActionQueue> queue;
  std::function<void()> after_push;
  void operator()(OverlayAction a) const {
    // The locked pointer keeps the queue alive through both the push and after_push, even if
    // after_push releases the last other reference.
    auto q = queue.lock();
    if (!q) return;
    q->push(std::move(a));
    // Runs once the action is queued, so a callback that drains at once already finds it. Calling
    // an empty std::function would throw, hence the test.
    if (after_push) after_push();
  }
};

}  // namespace

void install_friends_callbacks(const ui::FriendsWindow& window, const SharedQueue& queue,
                               std::function<void()> after_push) {
  const Enqueue put{queue, std::move(after_push)};
  window.on_close([put] { put(action::CloseWindow{kFriendsWindowId}); });
  window.on_minimize([put] { put(action::MinimizeWindow{kFriendsWindowId}); });
  window.on_open_launcher([put] { put(action::OpenLauncher{}); });
  window.on_open_chat([put](std::string user_id) { put(action::OpenChat{std::move(user_id)}); });
  window.on_view_profile(
      [put](std::string user_id) { put(action::OpenProfile{std::move(user_id)}); });
  window.on_invite_friend([put](std::string user_id, std::string name) {
    put(action::InviteFriend{std::move(user_id), std::move(name)});
  });
  // Joining, presence, friend requests and the friend code are the launcher window's business.
  window.on_join_friend([put](std::string, std::string) { put(action::UseLauncherWindow{}); });
  window.on_set_presence([put](std::string) { put(action::UseLauncherWindow{}); });
  window.on_send_friend_request([put](std::string) { put(action::UseLauncherWindow{}); });
  window.on_copy_friend_code([put] { put(action::UseLauncherWindow{}); });
}

void install_chat_callbacks(const ui::ChatWindow& window, const SharedQueue& queue, WindowId id,
                            const std::string& friend_id, std::function<void()> after_push) {
  // The lambdas copy friend_id, because they run after this call has returned, when the caller's
  // string may be gone.
  const Enqueue put{queue, std::move(after_push)};
  window.on_close([put, id] { put(action::CloseWindow{id}); });
  window.on_minimize([put, id] { put(action::MinimizeWindow{id}); });
  window.on_send_message([put, friend_id](std::string text) {
    put(action::SendChat{friend_id, std::move(text)});
  });
  window.on_typing([put, friend_id](bool typing) { put(action::SetTyping{friend_id, typing}); });
}

void install_profile_callbacks(const ui::ProfileWindow& window, const SharedQueue& queue,
                               WindowId id, const std::string& user_id,
                               std::function<void()> after_push) {
  const Enqueue put{queue, std::move(after_push)};
  window.on_close([put, id] { put(action::CloseWindow{id}); });
  window.on_minimize([put, id] { put(action::MinimizeWindow{id}); });
  // The id here is the one the window passes; the two handlers below use user_id, fixed at
  // installation.
  window.on_open_profile([put](std::string other) { put(action::OpenProfile{std::move(other)}); });
  window.on_open_in_launcher([put, user_id] { put(action::ShowProfileInLauncher{user_id}); });
  window.on_post_comment([put, user_id](std::string text) {
    put(action::PostComment{user_id, std::move(text)});
  });
}

}  // namespace halvolauncher::overlay_host
