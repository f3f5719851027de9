#include "handlers/friends/invites.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "context/notices.h"
#include "core/config/library.h"
#include "core/content/marker.h"
#include "core/library/jobs.h"
#include "core/logging/logging.h"
#include "handlers/friends/actions.h"
#include "handlers/friends/chat.h"
#include "handlers/friends/state.h"
#include "ui/frame.h"
#include "ui/windows/library_area.h"
#include "ui/windows/side_panel_area.h"

namespace halvolauncher::handlers::friends {

using notices::hide_toast;
using notices::NoticeKind;

namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::handlers::friends"};

}  // namespace

std::optional<std::string> peer_host(const PendingInvite& invite) {
  std::string_view cs = invite.connect_string;
  if (cs == "p2p") return invite.from_user_id.str();
  if (!cs.starts_with("p2p:")) return std::nullopt;
  while (cs.starts_with("p2p:")) cs.remove_prefix(4);
  return std::string(cs);
}

bool is_usable_connect_text(const PendingInvite& invite) {
  const auto id_char = [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; };
  if (auto host = peer_host(invite))
    return !host->empty() && std::all_of(host->begin(), host->end(), id_char);
  std::string_view address = invite.connect_string;
  if (address.empty() || address.front() == '-' || address.front() == '+') return false;
  if (std::any_of(address.begin(), address.end(),
                  [](unsigned char c) { return std::isspace(c) || std::iscntrl(c) || c >= 0x80; }))
    return false;
  // host[:port]: a bracketed IPv6 host, or a host without ":" before the optional port.
  std::string_view host = address, port;
  if (address.front() == '[') {
    const auto close = address.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    host = address.substr(0, close + 1);
    const auto rest = address.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
      if (port.empty()) return false;
    }
  } else if (const auto colon = address.find(':'); colon != std::string_view::npos) {
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
    if (host.empty() || port.empty()) return false;
  }
  return std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }) &&
         port.size() <= 5;
}

void accept_game_invite(const ui::Weak<ui::MainWindow>& main, const HandlerContext& ctx) {
  if (auto toast = ctx.notices->live_toast()) hide_toast(*toast);
  if (main.expired()) return;
  const auto notice_kind = ui::notice_kind(main);
  ui::set_notice_visible(main, false);
  ctx.notices->release_hold();
  if (notice_kind == NoticeKind::Chat) {
    const std::string sender = ctx.areas->social->friends->reply_friend_id;
    // A reply goes to the FriendsWindow when the launcher has one, shown as every way in shows it
    // (filled for the signed-in account), with the conversation of the notice's sender open.
    if (ctx.areas->social->friends->friends_window) {
      open_friends_window(ctx);
      if (!sender.empty()) open_chat_window(ctx, sender);
      return;
    }
    // Else the side panel opens on the conversation with the notice's sender, whose history then
    // holds the message being answered.
    if (!sender.empty()) {
      friends::open_panel_chat(ctx, sender);
      return;
    }
    if (auto panel = ui::SidePanelArea::of(main)) panel->set_friends_panel_visible(true);
    return;
  }
  if (notice_kind != NoticeKind::Invite) return;
  auto invite = ctx.areas->social->pending_invite->get();
  if (!invite) return;
  auto config = ctx.app_state->with([](AppStateData& d) { return d.config; });
  auto dir = core::config::game_dir(config, invite->game_id.str());
  if (!dir || !core::content::read_installed_version(*dir)) {
    // The invitation stays until it is dismissed or its notice expires.
    if (auto library = ui::LibraryArea::of(main)) {
      library->set_game_status_title("Jogo não instalado");
      library->set_game_status_message("Instale " + invite->game_name + " para aceitar o convite");
    }
    return;
  }
  // The launch the join ends in would be refused (a game is being launched or runs, or a job
  // holds this one): the invitation stays, and the join's failure notice says why before any
  // negotiation.
  if (auto refused = ctx.app_state->jobs().refusal(invite->game_id, core::library::JobKind::play)) {
    kLogger.warn("Join ignored: " + std::string(refused->other_game ? "a game is already running"
                                                                    : refused->reason),
                 {{"game_id", invite->game_id.str()}});
    notices::show_held_notification(
        *ctx.notices, main, "ERRO AO CONECTAR",
        "Não foi possível conectar ao mundo de " +
            join_name(ctx, invite->from_user_id.str(), invite->from_username) + ": " +
            std::string(refused->reason),
        "", NoticeKind::Error, "❌");
    return;
  }
  invite = ctx.areas->social->pending_invite->take();
  if (!invite) return;
  if (!is_usable_connect_text(*invite)) {
    kLogger.warn("Refused a game invitation whose connect address is not usable");
    return;
  }
  // The failure names the friend as the friends list's join does; the inviter's user name stands
  // in for a host of the inviter's own id who is not in the list.
  if (auto host = peer_host(*invite)) {
    const std::string username =
        *host == invite->from_user_id.str() ? invite->from_username : std::string();
    ctx.services->joins->join_peer_game(*invite, *host, join_name(ctx, *host, username), main);
  } else {
    ctx.services->joins->join_server_game(*invite, main);
  }
}

void dismiss_game_invite(const ui::Weak<ui::MainWindow>& main, const HandlerContext& ctx) {
  ctx.areas->social->pending_invite->clear();
  ui::set_notice_visible(main, false);
  ctx.notices->release_hold();
  if (auto toast = ctx.notices->live_toast()) hide_toast(*toast);
}

void on_toast_accept(const ui::ToastWindow& toast, const ui::Weak<ui::MainWindow>& main) {
  hide_toast(toast);
  ui::invoke_accept_game_invite(main);
}

void on_toast_decline(const ui::ToastWindow& toast, const ui::Weak<ui::MainWindow>& main) {
  const bool shows_invite = toast.kind_is(NoticeKind::Invite);
  hide_toast(toast);
  if (!shows_invite) return;
  ui::invoke_dismiss_game_invite(main);
}

void on_toast_close(const ui::ToastWindow& toast) { hide_toast(toast); }

}  // namespace halvolauncher::handlers::friends
