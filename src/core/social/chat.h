#pragma once

// The chat calls of the backend: one conversation's history, sending one message, and the
// unread counters per sender. Live messages and typing notices come over the presence
// connection instead. Each call blocks its thread and returns the value or an error whose
// message is the Portuguese text to show (the cause chained behind it).
//
// `client` is the backend client (base URL without a trailing "/"); user ids are
// percent-encoded as one path segment and an empty id is refused without a request.
// `timeout`: the total time of the call's request instead of the client's.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/header_value.h"
#include "base/json.h"
#include "core/auth/client.h"
#include "core/http.h"
#include "core/presence/messages.h"

namespace halvolauncher::core::social::chat {

// Answer caps: a conversation's history (messages of a few hundred bytes to a few KiB), one sent
// message, and the unread counts (one small entry per friend).
inline constexpr std::uint64_t kHistoryMaxBytes = 8ull << 20;
inline constexpr std::uint64_t kMessageMaxBytes = 256ull << 10;
inline constexpr std::uint64_t kUnreadMaxBytes = 1ull << 20;

// One message of a conversation's history: the live direct message (its fields from that
// record's table) and whether the player sent it, which the history tells and the live
// message does not. On the wire "is_me" stands between "content" and "created_at".
struct ChatMessageDto : presence::incoming::DirectMessage {
  bool is_me = false;

  bool operator==(const ChatMessageDto&) const = default;
  static constexpr auto json_record() {
    using S = ChatMessageDto;
    const auto [id, sender_id, sender_username, sender_display_name, sender_avatar_letter,
                recipient_id, content, created_at] =
        presence::incoming::DirectMessage::json_record().fields;
    return base::json::record<S>("ChatMessageDto", id, sender_id, sender_username,
                                 sender_display_name, sender_avatar_letter, recipient_id, content,
                                 base::json::field("is_me", &S::is_me), created_at);
  }
};

struct UnreadChatCountDto {
  std::string sender_id;
  std::int64_t unread_count = 0;

  bool operator==(const UnreadChatCountDto&) const = default;
  static constexpr auto json_record() {
    using S = UnreadChatCountDto;
    return base::json::record<S>("UnreadChatCountDto",
                                 base::json::field("sender_id", &S::sender_id),
                                 base::json::field("unread_count", &S::unread_count));
  }
};

inline constexpr std::string_view kInvalidTokenText = base::header_value::kInvalidTokenText;
inline constexpr std::string_view kLoadConnectText = "Falha ao conectar com o serviço de chat";
inline constexpr std::string_view kLoadFailedPrefix = "Erro ao carregar mensagens: ";
inline constexpr std::string_view kSendConnectText = "Falha ao enviar mensagem";
inline constexpr std::string_view kSendFailedPrefix = "Erro ao enviar mensagem: ";
inline constexpr std::string_view kDecodeText =
    "Não foi possível decodificar a resposta do servidor";

base::Result<std::vector<ChatMessageDto>> load_history(
    const auth::AuthClient& client, std::string_view token, std::string_view user_id,
    std::optional<std::chrono::milliseconds> timeout = std::nullopt);
// `content` as the caller passes it (the caller trims it).
base::Result<ChatMessageDto> send_message(
    const auth::AuthClient& client, std::string_view token, std::string_view user_id,
    std::string_view content, std::optional<std::chrono::milliseconds> timeout = std::nullopt);
base::Result<std::vector<UnreadChatCountDto>> load_unread_counts(
    const auth::AuthClient& client, std::string_view token,
    std::optional<std::chrono::milliseconds> timeout = std::nullopt);

}  // namespace halvolauncher::core::social::chat
