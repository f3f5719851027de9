/*
 * Opens a profile window with whatever profile is already held, asks the launcher for a current
 * one, and refills the window when told that the held copy has changed. The held profiles belong
 * to the host and are only read here, so the host has to store an answer before it calls
 * fill_profile_windows.
 */
#include "overlay_host/profile_filler.h"

#include <memory>
#include <utility>

#include "core/logging/logging.h"
#include "overlay_host/overlay_host.h"
#include "overlay_host/rows.h"
#include "ui/row_model.h"

namespace halvolauncher::overlay_host {

namespace {

constexpr core::logging::Logger kLogger{kLogTarget};
namespace ov = halvo_sdk::overlay;

}  // namespace

void ProfileFiller::open_profile(const std::string& user_id, std::function<void()> after_push) {
  auto& table = surfaces_.table();
  if (auto id = table.find(WindowKind::profile, user_id)) {
    surfaces_.tell_game(ov::WindowRaise{*id});
    return;
  }
  // Checked before the window is built, so reaching the limit costs nothing and leaves the table
  // unchanged.
  if (table.count(WindowKind::profile) >= limit_of(WindowKind::profile)) {
    kLogger.debug("Overlay profile window not opened: too many open", {{"user_id", user_id}});
    return;
  }
  auto window = ui::ProfileWindow::create();
  if (!window) {
    kLogger.warn("Cannot create an overlay profile window", {{"error", window.error().chain()}});
    return;
  }
  // The table entry comes after the window's creation, so a failed creation takes up none of the
  // limit. The callbacks below need the id it returns.
  auto id = table.open(WindowKind::profile, user_id);
  if (!id) return;
  install_profile_callbacks(*window, queue_, *id, user_id, std::move(after_push));
  window->set_dark_mode(true);
  const auto held = profiles_.find(user_id);
  // Filled before open_window, which sends the title to the game and shows the window.
  if (held != profiles_.end()) fill_profile(*window, held->second);
  const bool filled = held != profiles_.end();
  surfaces_.open_window(*id, WindowKind::profile, user_id, std::move(*window));
  // Remembers whether the title just sent carried the real name. Without a held profile it is
  // false, and the first fill sends the title again.
  surfaces_.windows().at(*id).title_announced_real = filled;
  // Asked for even when a held profile has filled the window, since that copy may be out of date.
  halvo_sdk::get_profile(client_, user_id);
}

void ProfileFiller::fill_profile(const ui::ProfileWindow& w, const halvo_sdk::SdkProfile& p) {
  // The titles read "Perfil - " and the name: the user name stands in for an empty display name.
  w.set_display_name(!p.display_name.empty() ? p.display_name : p.username);
  w.set_username(p.username);
  w.set_user_initial(person_initial(p.display_name, p.username));
  w.set_account_id(p.account_id.value_or(0));
  w.set_status(p.status);
  w.set_current_game_id(p.current_game_id.value_or(""));
  w.set_country(p.country);
  w.set_bio(p.bio);
  // Each fill builds new row models and replaces the old ones whole, so rows of an earlier profile
  // cannot linger.
  auto mutual = std::make_shared<ui::RowModel<ui::FriendItem>>();
  mutual->set_rows(friend_rows(p));
  w.set_mutual_friends_count(static_cast<int>(p.mutual_friends.size()));
  w.set_mutual_friends(mutual);
  auto comments = std::make_shared<ui::RowModel<ui::ProfileCommentRow>>();
  comments->set_rows(to_comment_rows(p.comments));
  w.set_comment_count(static_cast<int>(p.comments.size()));
  w.set_comments(comments);
}

void ProfileFiller::fill_profile_windows(const std::string& user_id) {
  auto p = profiles_.find(user_id);
  if (p == profiles_.end()) return;
  for (auto& [id, o] : surfaces_.windows()) {
    // The kind is tested first: std::get below throws for a window that holds another facade.
    if (o.kind != WindowKind::profile || o.key != user_id) continue;
    fill_profile(std::get<ui::ProfileWindow>(o.facade), p->second);
    // A window opened without a profile gets its title sent on the first fill; a second fill only
    // refreshes its contents.
    if (!o.title_announced_real) {
      o.title_announced_real = true;
      if (auto* qw = o.window())
        surfaces_.tell_game(ov::WindowTitle{id, qw->title().toStdString()});
    }
  }
}

}  // namespace halvolauncher::overlay_host
