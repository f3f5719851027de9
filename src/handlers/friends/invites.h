#pragma once

// Game invitations and the popup's buttons. Accept acts on an invitation only while the notice
// is an invitation (a chat notice opens the friends panel instead); decline forgets the pending
// invitation only while the popup shows it; the popup's close button only hides the popup.
// UI thread only.

#include <optional>
#include <string>

#include "context/handler_context.h"
#include "ui/windows/toast_window.h"

namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher::handlers::friends {

// The peer to join for a "p2p" connect string: "p2p:" repeated at the start is removed and
// "p2p" alone means the inviter; none for a server connect string.
std::optional<std::string> peer_host(const PendingInvite& invite);

// The connect text is safe to hand to a game as one argument: a peer host that looks like a user
// id, or a server address host[:port] without spaces and without a leading "-" or "+".
bool is_usable_connect_text(const PendingInvite& invite);

void accept_game_invite(const ui::Weak<ui::MainWindow>& main, const HandlerContext& ctx);
void dismiss_game_invite(const ui::Weak<ui::MainWindow>& main, const HandlerContext& ctx);

void on_toast_accept(const ui::ToastWindow& toast, const ui::Weak<ui::MainWindow>& main);
void on_toast_decline(const ui::ToastWindow& toast, const ui::Weak<ui::MainWindow>& main);
void on_toast_close(const ui::ToastWindow& toast);

}  // namespace halvolauncher::handlers::friends
