#pragma once

// The inbox calls of the backend: notifications (list, mark read, clear) and announcements
// (list, mark read). Each call blocks its thread and returns the value or an error value; the
// inbox logs failures and shows no error text.
//
// `client` is the signed-in user's backend client; its answer rule (core/auth/client.h) reads
// every answer: a refusal is the error body's `error` text exactly, or "Erro ao " + action +
// " (HTTP " + status + ")".

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "core/auth/client.h"
#include "core/inbox/records.h"

namespace halvolauncher::core::inbox {

// A page of notifications or announcements is read within its records' bounds
// (core/bounded_answer.h): at most 10,000 entries of at most 2 KiB with their texts at their
// bounds (core/inbox/bounds.h; a few hundred bytes as sent). The small answer of a read or clear
// has a cap.
inline constexpr http::ListBounds kPageBounds = http::list_bounds(10000, 2ull << 10);
inline constexpr std::uint64_t kAckMaxBytes = 64ull << 10;

inline constexpr std::string_view kFetchNotificationsConnect =
    "Não foi possível carregar as notificações";
inline constexpr std::string_view kFetchNotificationsInvalid = "Resposta inválida das notificações";
inline constexpr std::string_view kReadNotificationsConnect =
    "Não foi possível atualizar as notificações";
inline constexpr std::string_view kClearNotificationsConnect =
    "Não foi possível limpar as notificações";
inline constexpr std::string_view kFetchAnnouncementsConnect =
    "Não foi possível carregar os avisos";
inline constexpr std::string_view kFetchAnnouncementsInvalid = "Resposta inválida dos avisos";
inline constexpr std::string_view kReadAnnouncementsConnect =
    "Não foi possível atualizar os avisos";
inline constexpr std::string_view kDecodeText =
    "Não foi possível decodificar a resposta do servidor";

// The texts of each call; a refusal without an error text reads "Erro ao <action> (HTTP <status>)".
namespace texts {
inline constexpr auth::CallTexts fetch_notifications{kFetchNotificationsConnect,
                                                     kFetchNotificationsInvalid,
                                                     "Erro ao carregar notificações (HTTP ", ")"};
inline constexpr auth::CallTexts read_notifications{kReadNotificationsConnect, kDecodeText,
                                                    "Erro ao atualizar notificações (HTTP ", ")"};
inline constexpr auth::CallTexts clear_notifications{kClearNotificationsConnect, "",
                                                     "Erro ao limpar notificações (HTTP ", ")"};
inline constexpr auth::CallTexts fetch_announcements{
    kFetchAnnouncementsConnect, kFetchAnnouncementsInvalid, "Erro ao carregar avisos (HTTP ", ")"};
inline constexpr auth::CallTexts read_announcements{kReadAnnouncementsConnect, "",
                                                    "Erro ao atualizar avisos (HTTP ", ")"};
}  // namespace texts

// timeout: the request's total time instead of the client's.
using Timeout = std::optional<std::chrono::milliseconds>;
base::Result<Page<NotificationItem>> fetch_notifications(const auth::AuthClient& client,
                                                         std::string_view token,
                                                         Timeout timeout = std::nullopt);
base::Result<UnreadResponse> send_notifications_read(const auth::AuthClient& client,
                                                     std::string_view token,
                                                     Timeout timeout = std::nullopt);
base::Status clear_notifications(const auth::AuthClient& client, std::string_view token,
                                 Timeout timeout = std::nullopt);
base::Result<Page<AnnouncementItem>> fetch_announcements(const auth::AuthClient& client,
                                                         std::string_view token,
                                                         Timeout timeout = std::nullopt);
base::Status send_announcements_read(const auth::AuthClient& client, std::string_view token,
                                     Timeout timeout = std::nullopt);

}  // namespace halvolauncher::core::inbox
