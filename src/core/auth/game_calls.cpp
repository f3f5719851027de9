#include "core/auth/game_calls.h"

#include <algorithm>
#include <chrono>

#include "base/json.h"
#include "version.h"

namespace halvolauncher::core::auth {
namespace {

constexpr std::chrono::milliseconds kTicketTimeout{20'000};

struct TicketResponse {
  std::string ticket;
  static constexpr auto json_record() {
    using S = TicketResponse;
    namespace j = base::json;
    return j::record<S>("TicketResponse", j::field("ticket", &S::ticket));
  }
};

}  // namespace

base::Result<std::string> request_game_ticket(const AuthClient& client, const std::string& token,
                                              const GameId& game_id) {
  static constexpr CallTexts texts{kTicketUnreachable, kTicketInvalid, kTicketRefused, ")"};
  http::Request req;
  req.method = "POST";
  req.url = "/api/tickets";
  req.timeout = kTicketTimeout;
  req.bearer(token);
  req.headers.set("User-Agent", std::string(user_agents::kLauncher));
  req.headers.set("content-type", "application/json");
  auto body = base::json::write_compact(nlohmann::json{{"game_id", game_id.str()}});
  if (!body) return std::unexpected(std::move(body.error()));
  req.body = std::move(*body);
  // Sent on the client's HTTP client for the user agent the shared client does not set.
  auto response = client.http.send(std::move(req));
  if (!response) return base::fail(std::string(texts.connection), response.error());
  // The status alone says why the backend refused a ticket.
  if (!response->success()) return base::fail(texts.fallback(response->status));
  auto ticket = read_answer<TicketResponse>(*response, texts);
  if (!ticket) return std::unexpected(std::move(ticket.error()));
  return std::move(ticket->ticket);
}

base::Status report_game_playtime(const AuthClient& client, const std::string& token,
                                  const GameId& game_id, std::uint64_t seconds) {
  Call c;
  c.method = "POST";
  c.path = "/api/users/me/playtime";
  c.token = token;
  c.body = nlohmann::json{{"game_id", game_id.str()},
                          {"seconds", std::min(seconds, kMaxPlaytimeReport)}};
  auto response = client.send(c, kPlaytimeUnreachable);
  if (!response) return std::unexpected(std::move(response.error()));
  if (!response->success())
    return base::fail(std::string(kPlaytimeRefused) + http::status_text(response->status) + ")");
  return {};
}

}  // namespace halvolauncher::core::auth
