#pragma once

// The friend list sync: the friend list, the block list and the unread chat counts into the
// snapshot and the rows of the main window and the FriendsWindow. Each window change is posted
// to the UI thread with a weak handle.

#include <optional>
#include <string>
#include <vector>

#include "context/handler_context.h"
#include "core/social/chat.h"
#include "ui/friend_item.h"
#include "ui/row_model.h"
#include "ui/windows/friends_window.h"
#include "ui/windows/side_panel_area.h"

namespace halvolauncher::handlers::friends {

inline constexpr std::chrono::seconds kFriendsTimeout{35};
inline constexpr std::chrono::seconds kChatTimeout{10};
inline constexpr std::string_view kSyncFailedLog = "Falha ao sincronizar lista de amigos: ";

// GET /api/chat/unread (kChatTimeout); any failure gives an empty list. Blocking.
std::vector<core::social::chat::UnreadChatCountDto> fetch_unread_counts(
    const core::auth::AuthClient& backend, const std::string& token);

// The sync itself, through the context's backend client (the lists with kFriendsTimeout, the
// unread counts with kChatTimeout); nothing without one. A friends list that could not be read
// while no sync of the account has succeeded sets the side panel's friends_load_failed; a read
// one clears it and sets friends_loaded. A sign-out while it runs drops its lists, and a token that
// is no longer the signed-in one syncs nothing. Blocking (runtime blocking pool).
void sync(const HandlerContext& ctx, const std::string& token,
          std::optional<ui::Weak<ui::FriendsWindow>> window);
// Starts sync on the runtime and returns at once. Any thread.
void spawn_sync(const HandlerContext& ctx, const std::string& token,
                std::optional<ui::Weak<ui::FriendsWindow>> window);
// A sync of the signed-in user, with the open FriendsWindow; nothing when signed out. One runs at
// a time: a refresh while one runs asks for one more after it, however many came, and a run
// starts no sooner than the pacer's interval (FriendsState::refresh_flight) after the one before
// it, whatever the burst. Any thread.
void refresh(const HandlerContext& ctx);

// UI thread: the main window's friends, blocked-users and side-panel chat models (made and set
// on the window once).
void ensure_main_models(const HandlerContext& ctx, const ui::SidePanelArea& panel);
// UI thread: the FriendsWindow's row model behind its search filter (made and set once).
void ensure_window_models(const HandlerContext& ctx, const ui::FriendsWindow& window);

}  // namespace halvolauncher::handlers::friends
