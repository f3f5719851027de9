#pragma once

// The friends calls of the backend: the friend list (with pending requests both ways), friend
// requests and their answers, removing a friend, blocking and unblocking, the block list. Each
// call blocks its thread (run it on the runtime's blocking pool) and returns the value or an
// error whose message is the Portuguese text a window shows (the cause is chained behind it).
//
// `client` is the backend client: its base URL is the API address without a trailing "/".
// Ids are percent-encoded as one path segment; an empty id is refused without a request.
// `timeout`: the total time of the call's request instead of the client's.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "core/auth/client.h"
#include "core/bounded_answer.h"
#include "core/community/profile.h"
#include "core/http.h"

namespace halvolauncher::core::social::friends {

// The lists are read within their records' bounds (core/bounded_answer.h): at most 10,000
// friends of at most 5 KiB each with their texts at their bounds (core/social/bounds.h; some
// 400 bytes as sent), at most 10,000 blocked users of 1 KiB; an action answers one message.
inline constexpr std::uint64_t kFriendsListMaxEntries = 10000;
inline constexpr std::uint64_t kFriendEntryMaxBytes = 5ull << 10;
inline constexpr http::ListBounds kFriendsListBounds =
    http::list_bounds(kFriendsListMaxEntries, kFriendEntryMaxBytes);
inline constexpr http::ListBounds kBlockedListBounds = http::list_bounds(10000, 1ull << 10);
inline constexpr std::uint64_t kActionAnswerMaxBytes = 64ull << 10;

// One entry of the friend list: the user with presence (the profile's friend record, its fields
// from that record's table) inside the friendship's id, status and date. On the wire the user's
// keys stand between "friendship_id" and "friendship_status".
struct FriendEntry : community::FullProfileFriend {
  std::string friendship_id;
  std::string friendship_status;  // "accepted", "pending_incoming", "pending_outgoing"
  std::string since;

  bool operator==(const FriendEntry&) const = default;
  static constexpr auto json_record() {
    using S = FriendEntry;
    return std::apply(
        [](auto... user) {
          return base::json::record<S>(
              "FriendEntry", base::json::field("friendship_id", &S::friendship_id), user...,
              base::json::field("friendship_status", &S::friendship_status),
              base::json::field("since", &S::since));
        },
        community::FullProfileFriend::json_record().fields);
  }
};

struct BlockedUser {
  std::string user_id;
  std::string username;
  std::optional<std::string> display_name;

  bool operator==(const BlockedUser&) const = default;
  static constexpr auto json_record() {
    using S = BlockedUser;
    return base::json::record<S>("BlockedUser", base::json::field("user_id", &S::user_id),
                                 base::json::field("username", &S::username),
                                 base::json::field("display_name", &S::display_name));
  }
};

struct ApiMessageResponse {
  std::optional<std::string> message;
  std::optional<std::string> error;

  static constexpr auto json_record() {
    using S = ApiMessageResponse;
    return base::json::record<S>("ApiMessageResponse", base::json::field("message", &S::message),
                                 base::json::field("error", &S::error));
  }
};

// Texts of the calls.
inline constexpr std::string_view kListConnectText =
    "Não foi possível conectar ao servidor de amigos";
inline constexpr std::string_view kListInvalidText = "Resposta inválida da lista de amigos";
// A list answer past kFriendsListBounds, with its length.
inline constexpr std::string_view kListTooLargeText =
    "Lista de amigos grande demais (limite de 10.000 amigos)";
static_assert(kFriendsListMaxEntries == 10000, "kListTooLargeText names the bound");
inline constexpr std::string_view kListFailedPrefix = "Erro ao obter lista de amigos";
inline constexpr std::string_view kRequestConnectText = "Não foi possível enviar pedido de amizade";
inline constexpr std::string_view kRequestSentText = "Pedido de amizade enviado com sucesso!";
inline constexpr std::string_view kRequestFailedPrefix = "Erro ao enviar pedido de amizade";
inline constexpr std::string_view kRespondConnectText =
    "Não foi possível responder ao pedido de amizade";
inline constexpr std::string_view kRespondSentText = "Resposta enviada com sucesso!";
inline constexpr std::string_view kRespondFailedPrefix = "Erro ao responder pedido de amizade";
inline constexpr std::string_view kRemoveConnectText = "Não foi possível remover amizade";
inline constexpr std::string_view kRemovedText = "Amizade desfeita com sucesso.";
inline constexpr std::string_view kRemoveFailedPrefix = "Erro ao remover amizade";
inline constexpr std::string_view kBlockConnectText = "Não foi possível bloquear o usuário";
inline constexpr std::string_view kBlockedText = "Usuário bloqueado.";
inline constexpr std::string_view kBlockFailedPrefix = "Erro ao bloquear usuário";
inline constexpr std::string_view kUnblockConnectText = "Não foi possível desbloquear o usuário";
inline constexpr std::string_view kUnblockedText = "Usuário desbloqueado.";
inline constexpr std::string_view kUnblockFailedPrefix = "Erro ao desbloquear usuário";

base::Result<std::vector<FriendEntry>> fetch_friends(
    const auth::AuthClient& client, std::string_view token,
    std::optional<std::chrono::milliseconds> timeout = std::nullopt);
// `target`: the friend code ("#" and the account id) or user name, as typed (trimmed).
base::Result<std::string> send_request(
    const auth::AuthClient& client, std::string_view token, std::string_view target,
    std::optional<std::chrono::milliseconds> timeout = std::nullopt);
// `action`: "accept" or "decline".
base::Result<std::string> respond_request(
    const auth::AuthClient& client, std::string_view token, std::string_view friendship_id,
    std::string_view action, std::optional<std::chrono::milliseconds> timeout = std::nullopt);
base::Result<std::string> remove_friend(
    const auth::AuthClient& client, std::string_view token, std::string_view id,
    std::optional<std::chrono::milliseconds> timeout = std::nullopt);
base::Result<std::string> set_blocked(
    const auth::AuthClient& client, std::string_view token, std::string_view user_id, bool unblock,
    std::optional<std::chrono::milliseconds> timeout = std::nullopt);
// Empty on any failure.
std::vector<BlockedUser> fetch_blocked_users(
    const auth::AuthClient& client, std::string_view token,
    std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// The answer of an action call: `message` (or `default_text`) on 2xx; otherwise `error`, or
// failure_prefix + " (HTTP " + status + ")".
base::Result<std::string> read_action_response(const http::Response& response,
                                               std::string_view default_text,
                                               std::string_view failure_prefix);

}  // namespace halvolauncher::core::social::friends
