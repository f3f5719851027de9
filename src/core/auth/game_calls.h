#pragma once

// The account calls of a game session: the session ticket before the launch and the playtime
// report after the exit. Each makes one request through an AuthClient and returns its record or
// an error whose sentence is one of the texts below. Nothing is logged or retried. Blocking: call
// from the blocking pool.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/auth/client.h"
#include "core/ids.h"

namespace halvolauncher::core::auth {

inline constexpr std::string_view kTicketRefused =
    "Falha ao emitir ticket de sessão do jogo (HTTP ";
inline constexpr std::string_view kTicketUnreachable =
    "Não foi possível emitir o ticket de sessão do jogo";
inline constexpr std::string_view kTicketInvalid = "Resposta inválida do ticket de sessão do jogo";
inline constexpr std::string_view kPlaytimeUnreachable =
    "Não foi possível registrar o tempo de jogo";
inline constexpr std::string_view kPlaytimeRefused = "Erro ao registrar tempo de jogo (";
// The most seconds one report carries: a day.
inline constexpr std::uint64_t kMaxPlaytimeReport = 86400;

// POST <api>/api/tickets {"game_id"} with the launcher's user agent, within 20 s: the ticket of
// TicketResponse. A refusal reads kTicketRefused with the status, whatever the body.
base::Result<std::string> request_game_ticket(const AuthClient& client, const std::string& token,
                                              const GameId& game_id);

// POST <api>/api/users/me/playtime {"game_id", "seconds" (at most kMaxPlaytimeReport)}. A refusal
// reads kPlaytimeRefused with the status, whatever the body.
base::Status report_game_playtime(const AuthClient& client, const std::string& token,
                                  const GameId& game_id, std::uint64_t seconds);

}  // namespace halvolauncher::core::auth
