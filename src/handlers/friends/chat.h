#pragma once

// Conversations: the ChatWindow (one instance, re-targeted) and the chat of the main window's
// side panel. Opening loads the history; sending shows a local echo at once; typing notices go
// through the presence connection; incoming messages and typing notices from the presence
// routing reach the conversation of exactly that user id. UI thread unless noted; backend calls
// run on the runtime and post back.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/handler_context.h"
#include "core/presence/messages.h"
#include "core/social/chat.h"
#include "ui/chat_message_item.h"
#include "ui/windows/chat_window.h"

namespace halvolauncher::handlers::friends {

inline constexpr std::string_view kChatWindowCreateFailed = "Falha ao instanciar ChatWindow: ";
inline constexpr std::string_view kWindowHistoryFailed =
    "Erro ao buscar histórico de mensagens para a ChatWindow: ";
inline constexpr std::string_view kPanelHistoryFailed = "Erro ao buscar histórico de mensagens: ";
inline constexpr std::string_view kWindowSendFailed =
    "Falha ao enviar mensagem de chat da ChatWindow: ";
inline constexpr std::string_view kPanelSendFailed = "Falha ao enviar mensagem de chat: ";
// The detail of the send-failed notice for a message sent while signed out.
inline constexpr std::string_view kSignedOutSendText = "Faça login para enviar mensagens.";

// The name and letter of the user's own echo rows ("Você" and "V" without a user record).
struct OwnIdentity {
  std::string name;
  std::string letter;
};
OwnIdentity own_identity(const AppStateData& data);

// Opens (creating once) the ChatWindow on this friend and loads the history.
void open_chat_window(const HandlerContext& ctx, const std::string& friend_id);
// Wires the callbacks of a ChatWindow of the launcher (done once by open_chat_window).
void register_chat_window(const HandlerContext& ctx, const ui::ChatWindow& window);
// Whether a view shows the conversation with this friend: the active ChatWindow on it, or the
// shown side panel's chat on it.
bool conversation_open(const HandlerContext& ctx, const std::string& friend_id);
// The friend's unread badge gone from the rows of the main window and the FriendsWindow.
void clear_unread(const HandlerContext& ctx, const std::string& friend_id);
// The main window's open_chat: the side panel's chat on this friend, the panel shown.
void open_panel_chat(const HandlerContext& ctx, const std::string& friend_id);
// The side panel's send.
void send_panel_message(const HandlerContext& ctx, const std::string& friend_id,
                        const std::string& text);
void send_window_message(const HandlerContext& ctx, const ui::ChatWindow& window,
                         const std::string& text);
void window_typing(const HandlerContext& ctx, const ui::ChatWindow& window, bool typing);
// The report of a chat message, sent as the signed-in user; the outcome shows as a notice on
// the main window.
void report_window_message(const HandlerContext& ctx, const std::string& message_id,
                           const std::string& reason);

// A direct message pushed by the presence routing, and its row's time.
struct PushedMessage {
  core::presence::incoming::DirectMessage message;
  std::string time;
};

// From the presence routing, direct messages that passed its filter, in arrival order: each one
// into the conversation views on its peer (the friend's typing indicator cleared once), the
// friend's unread counter raised for each one that no view showed. The latest of those (no own
// message) is returned: its toast is the caller's (show_direct_message_notice).
std::optional<core::presence::incoming::DirectMessage> deliver_direct_messages(
    const HandlerContext& ctx, std::vector<PushedMessage> batch);
// The toast of a direct message; its "RESPONDER" opens the sender's conversation. Nothing once
// the main window is gone.
void show_direct_message_notice(const HandlerContext& ctx,
                                const core::presence::incoming::DirectMessage& message);
// One message: its typing indicator cleared, delivered, and its toast shown at once.
void deliver_direct_message(const HandlerContext& ctx,
                            const core::presence::incoming::DirectMessage& message,
                            const std::string& time);
void show_peer_typing(const HandlerContext& ctx, const std::string& sender_id, bool typing);

}  // namespace halvolauncher::handlers::friends
