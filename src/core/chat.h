#pragma once

// The chat calls of the backend: one conversation's history, sending one message, and the
// unread counters per sender. Live messages and typing notices come over the presence
// connection instead. Each call blocks its thread and returns the value or an error whose
// message is the Portuguese text to show (the cause chained behind it).
//
// `client` is the backend client (base URL without a trailing "/"); user ids are
// percent-encoded as one path segment and an empty id is refused without a request.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/http.h"
#include "core/json.h"

namespace halvolauncher::core::chat {

struct ChatMessageDto {
  std::string id;
  std::string sender_id;
  std::string sender_username;
  std::string sender_display_name;
  std::string sender_avatar_letter;
  std::string recipient_id;
  std::string content;
  bool is_me = false;
  std::string created_at;

  bool operator==(const ChatMessageDto&) const = default;
  static constexpr auto json_record() {
    using S = ChatMessageDto;
    return json::record<S>(
        "ChatMessageDto", json::field("id", &S::id), json::field("sender_id", &S::sender_id),
        json::field("sender_username", &S::sender_username),
        json::field("sender_display_name", &S::sender_display_name),
        json::field("sender_avatar_letter", &S::sender_avatar_letter),
        json::field("recipient_id", &S::recipient_id), json::field("content", &S::content),
        json::field("is_me", &S::is_me), json::field("created_at", &S::created_at));
  }
};

struct UnreadChatCountDto {
  std::string sender_id;
  std::int64_t unread_count = 0;

  bool operator==(const UnreadChatCountDto&) const = default;
  static constexpr auto json_record() {
    using S = UnreadChatCountDto;
    return json::record<S>("UnreadChatCountDto", json::field("sender_id", &S::sender_id),
                           json::field("unread_count", &S::unread_count));
  }
};

inline constexpr std::string_view kInvalidTokenText = "Token inválido para cabeçalho HTTP";
inline constexpr std::string_view kLoadConnectText = "Falha ao conectar com o serviço de chat";
inline constexpr std::string_view kLoadFailedPrefix = "Erro ao carregar mensagens: ";
inline constexpr std::string_view kSendConnectText = "Falha ao enviar mensagem";
inline constexpr std::string_view kSendFailedPrefix = "Erro ao enviar mensagem: ";
inline constexpr std::string_view kDecodeText =
    "Não foi possível decodificar a resposta do servidor";

Result<std::vector<ChatMessageDto>> load_history(const http::Client& client, std::string_view token,
                                                 std::string_view user_id);
// `content` as the caller passes it (the caller trims it).
Result<ChatMessageDto> send_message(const http::Client& client, std::string_view token,
                                    std::string_view user_id, std::string_view content);
Result<std::vector<UnreadChatCountDto>> load_unread_counts(const http::Client& client,
                                                           std::string_view token);

}  // namespace halvolauncher::core::chat
