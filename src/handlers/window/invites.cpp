/*
 * Answers notices and toasts about game invites. Toast buttons hide the toast and forward to the
 * main window's callbacks, while accepting takes the pending invite from its shared slot, checks
 * that the game is installed and joins through a peer or a server.
 */
#include "handlers/window/invites.h"

#include <string_view>

#include "core/config/library.h"
#include "core/content/marker.h"
#include "handlers/window/notices.h"

namespace halvolauncher::handlers::window {

std::optional<std::string> peer_host(const PendingInvite& invite) {
  std::string_view cs = invite.connect_string;
  if (cs == "p2p") return invite.from_user_id.str();
  if (!cs.starts_with("p2p:")) return std::nullopt;
  while (cs.starts_with("p2p:")) cs.remove_prefix(4);
  return std::string(cs);
}

void accept_game_invite(const ui::Weak<ui::MainWindow>& main, const HandlerContext& ctx) {
  if (auto toast = ctx.notices->live_toast()) hide_toast(*toast);
  auto w = main.upgrade();
  if (!w) return;
  const auto notice_kind = notice_kind_of(w->get_notice_kind());
  w->set_notice_visible(false);
  // A chat notice opens the friends panel and leaves any pending invite in its slot.
  if (notice_kind == NoticeKind::chat) {
    w->set_friends_panel_visible(true);
    return;
  }
  if (notice_kind != NoticeKind::invite) return;
  // Taking empties the slot, so an invite for a game that is not installed is used up as well.
  auto invite = ctx.pending_invite_slot->take();
  if (!invite) return;
  auto dir = ctx.app_state->with(
      [&](AppStateData& d) { return core::config::game_dir(d.config, invite->game_id.str()); });
  // Needs both a known folder and a readable installed version.
  if (!dir || !core::content::read_installed_version(*dir)) {
    w->set_game_status_title("Jogo não instalado");
    w->set_game_status_message("Instale " + invite->game_name + " para aceitar o convite");
    return;
  }
  if (auto host = peer_host(*invite)) {
    if (ctx.services->join_peer_game) ctx.services->join_peer_game(*invite, *host, main);
  } else if (ctx.services->join_server_game) {
    ctx.services->join_server_game(*invite, main);
  }
}

void dismiss_game_invite(const ui::Weak<ui::MainWindow>& main, const HandlerContext& ctx) {
  ctx.pending_invite_slot->clear();
  if (auto w = main.upgrade()) w->set_notice_visible(false);
  if (auto toast = ctx.notices->live_toast()) hide_toast(*toast);
}

void on_toast_accept(const ui::ToastWindow& toast, const ui::Weak<ui::MainWindow>& main) {
  hide_toast(toast);
  if (auto w = main.upgrade()) w->invoke_accept_game_invite();
}

void on_toast_decline(const ui::ToastWindow& toast, const ui::Weak<ui::MainWindow>& main) {
  // Read before the toast is hidden. Declining another kind of toast must not discard a pending
  // invite.
  const bool shows_invite = notice_kind_of(toast.get_kind()) == NoticeKind::invite;
  hide_toast(toast);
  if (!shows_invite) return;
  if (auto w = main.upgrade()) w->invoke_dismiss_game_invite();
}

// Unlike declining, closing leaves the pending invite in place.
void on_toast_close(const ui::ToastWindow& toast) { hide_toast(toast); }

}  // namespace halvolauncher::handlers::window
