#pragma once

// The friend actions of the main window's friends panel and of the FriendsWindow: sending
// requests, answering, removing, blocking and unblocking, copying the friend code, inviting a
// friend to the hosted game and joining a friend's world; and the FriendsWindow itself (one
// instance, created on its first opening and reused). UI thread unless noted.

#include <string>
#include <string_view>

#include "context/handler_context.h"
#include "ui/windows/friends_window.h"
#include "ui/windows/side_panel_area.h"

namespace halvolauncher::handlers::friends {

inline constexpr std::string_view kFriendsWindowCreateFailed =
    "Falha ao instanciar FriendsWindow: ";
inline constexpr std::string_view kSignedOutText = "Faça login para ver seus amigos.";
inline constexpr std::string_view kMainSendingText = "Enviando pedido de amizade...";
inline constexpr std::string_view kWindowSendingText = "Enviando solicitação...";
inline constexpr std::string_view kNotInstalledText = "Jogo não instalado";

// "#" and the account id, else "@" and the user name ("@" when nobody is signed in).
std::string friend_code(const AppStateData& data);
// Puts the text on the toolkit clipboard (nothing without a GUI application).
void copy_to_clipboard(const std::string& text);

// The main window's copy: clipboard and the "CÓDIGO COPIADO" notice.
void copy_friend_code(const HandlerContext& ctx);

enum class RequestOrigin { main_window, friends_window };
void send_friend_request(const HandlerContext& ctx, RequestOrigin origin, const std::string& text);
void respond_request(const HandlerContext& ctx, const std::string& friendship_id,
                     const std::string& action);
void remove_friend(const HandlerContext& ctx, const std::string& friend_id);
void set_blocked(const HandlerContext& ctx, const std::string& user_id, bool unblock);

// Invites a friend (by user name) to the running or hosted game. Any thread; only on the UI
// thread is the "CONVITE ENVIADO" notice shown, and only when the invitation was queued.
void invite_friend(const HandlerContext& ctx, const std::string& username);
// How a join names the friend: the friends list's display name of `user_id`, else its user name;
// for one not in the list `username`, else "Amigo". Cut to the bound of a name. Any thread.
std::string join_name(const HandlerContext& ctx, const std::string& user_id,
                      std::string_view username);
// Joins the world that a friend hosts in this game (empty: the default join game). Its notice
// stands until the join ends.
void join_hosted_game(const HandlerContext& ctx, const std::string& friend_id,
                      const core::GameId& game_id);

// Opens (creating once) the FriendsWindow, fills it for the signed-in account and starts a sync:
// every way in (the bottom bar, the menus, a chat notice's "RESPONDER") shows it this way.
void open_friends_window(const HandlerContext& ctx);
// The window's header for the user (none: signed out).
void show_window_user(const ui::FriendsWindow& w, const core::auth::AuthUserInfo* user);
// The header of a kept FriendsWindow follows the signed-in account (its view on the account
// scope, beside end_friends_window).
void apply_friends_window(const HandlerContext& ctx, const AccountView& view);
// Wires a launcher FriendsWindow's callbacks (done once by open_friends_window).
void register_friends_window(const HandlerContext& ctx, const ui::FriendsWindow& window);
// Hides both windows (shut-down).
void hide_friends_windows(const HandlerContext& ctx);
// The friends' parts of the signed-in account, one ending each (UI thread), so that nothing of
// an ended account stays on screen or waits to be sent: the chat window closed for good with
// its conversation, composer and held sends; the friends window hidden and emptied; the side
// panel's conversation closed (its view back to the friends list, so the composer goes with it,
// the panel hidden, its rows, loads and held sends dropped); the friends snapshot, rows and
// counters emptied.
void end_chat_window(const HandlerContext& ctx);
void end_friends_window(const HandlerContext& ctx);
void end_side_panel_chat(const HandlerContext& ctx);
void end_friends_rows(const HandlerContext& ctx);
// Sets the four endings above and the friends window's view on the account scope
// (register_callbacks does).
void set_account_endings(AccountScope& scope);

// The friends rows' beginning on the account scope: a beginning that lists syncs the friends
// (and their rows and counters) as a request of the account. Start-up sets it with the other
// areas' beginnings, before the first account begins.
void set_account_beginning(AccountScope& scope);

// Start-up: the side panel's friend and chat callbacks, and the endings of the account's parts
// above.
void register_callbacks(const ui::SidePanelArea& panel, const HandlerContext& ctx);

}  // namespace halvolauncher::handlers::friends
