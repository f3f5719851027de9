/*
 * Opens the overlay's friends window and refills it from the host's user and friend list, which it
 * reads through references. Opening builds the row model and its search filter; each later fill
 * replaces the rows and leaves the window in place. Filling does nothing until a window has been
 * opened.
 */
#include "overlay_host/friends_filler.h"

#include <utility>

#include "core/logging/logging.h"
#include "overlay_host/overlay_host.h"
#include "overlay_host/rows.h"
#include "ui/friend_rows.h"

namespace halvolauncher::overlay_host {

namespace {

constexpr core::logging::Logger kLogger{kLogTarget};

}  // namespace

void FriendsFiller::open_friends_window(std::function<void()> after_push) {
  auto window = ui::FriendsWindow::create();
  if (!window) {
    kLogger.error("Cannot create the overlay friends window", {{"error", window.error().chain()}});
    return;
  }
  auto id = surfaces_.table().open(WindowKind::friends, "");
  // Without an id from the window table nothing is shown, and the window just created is dropped
  // on return.
  if (!id) return;
  install_friends_callbacks(*window, queue_, std::move(after_push));
  friends_rows_ = std::make_shared<ui::RowModel<ui::FriendItem>>();
  friends_filter_ = ui::make_search_filter(friends_rows_.get(), *window);
  window->set_friends(friends_filter_);
  window->set_logged_in(true);
  window->set_effective_status(kInGame);
  window->set_hosting_world(false);
  window->set_loading(false);
  // Taken before the window is moved into the surfaces, which hold it from then on; this class
  // keeps only a weak handle.
  friends_window_ = window->as_weak();
  surfaces_.open_window(*id, WindowKind::friends, "", std::move(*window));
}

std::optional<ui::FriendsWindow> FriendsFiller::friends_window() const {
  if (!friends_window_) return std::nullopt;
  return friends_window_->upgrade();
}

void FriendsFiller::fill_friends_window() {
  auto w = friends_window();
  if (!w) return;
  if (user_) {
    w->set_username(user_->username);
    w->set_display_name(!user_->display_name.empty() ? user_->display_name : user_->username);
    w->set_user_initial(person_initial(user_->display_name, user_->username));
  }
  auto rows = friend_list_rows(friends_);
  w->set_friend_count(static_cast<int>(rows.size()));
  // Counted before the rows are moved into the model.
  w->set_online_friend_count(ui::online_count(rows));
  friends_rows_->set_rows(std::move(rows));
  w->set_effective_status(kInGame);
  w->set_hosting_world(false);
  w->set_loading(false);
  // Read back so that the host can restore this choice after the user picks another in the
  // window's menu.
  persona_shown_ = w->get_persona_status();
}

void FriendsFiller::set_status_line(const std::string& text) {
  auto w = friends_window();
  if (!w) return;
  w->set_status_message(text);
  kLogger.info(std::string(kStatusLineLog) + text);
}

}  // namespace halvolauncher::overlay_host
