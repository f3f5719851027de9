#pragma once

// The presence connection: one WebSocket to the backend for the signed-in session. It publishes
// the player's presence, carries invitations, typing notices and peer-to-peer signals out, and
// hands every notification the backend pushes to a handler.
//
// presence::start spawns the socket task on the runtime and returns a PresenceHandle. The
// handle's operations queue messages and never block; they may be called from any thread.
// Copies of a handle share one connection. When the last copy is dropped (sign-out, sign-in as
// another user) the task publishes "offline", closes the socket and ends; from the moment the
// drop returns the handler is never called again, so no event of the old session reaches the
// new one.
//
// The task: connect (Authorization "Bearer <token>", X-Halvo-Presence with the published
// status), send the last published presence first, ping every `ping_interval` (the first ping at
// once), retry `reconnect_delay` after any failure or drop, end for good on HTTP 401. A
// disconnect request publishes "offline", closes the socket and keeps it down until a reconnect
// request.
//
// Ending an open connection (the last handle's drop, a disconnect request) takes two seconds at
// most: past them the socket is closed, also while a server that reads nothing holds the
// messages still waiting, so such a peer never keeps a sign-out or shutdown waiting. When the
// last handle goes while a connection is still being set up (name lookup, TCP connect, TLS
// handshake, WebSocket upgrade), its socket is closed at once and the task ends, without waiting
// for `handshake_timeout`; a disconnect request waits for the setup as before.
//
// While the socket cannot keep up (a server that reads slowly or not at all), a typing notice
// replaces the one still waiting for the same target and a presence message the one still
// waiting; the queue is bounded by `Settings::max_queued_bytes`.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "core/presence/messages.h"
#include "core/runtime.h"

namespace halvolauncher::core::presence {

inline constexpr std::string_view kLogTarget = "halvolauncher::core::presence";

// Log texts.
inline constexpr std::string_view kInvalidUrlLog = "URL de WebSocket inválida: ";
inline constexpr std::string_view kRefusedLog =
    "WebSocket de presença recusou a sessão (401); presença desativada até novo login";
inline constexpr std::string_view kConnectFailedLog = "Falha ao conectar ao WebSocket Halvo: ";
inline constexpr std::string_view kRetrySuffix = ". Tentando reconectar em 5s...";
inline constexpr std::string_view kConnectedLog =
    "Conectado com sucesso ao WebSocket de Presença e Chat Halvo!";

struct Settings {
  std::chrono::milliseconds ping_interval{30'000};
  std::chrono::milliseconds reconnect_delay{5'000};
  // The wait before the try after an open connection dropped: the backend closes the connection
  // of a session it ended, and the next try's 401 says so at once. At most one such try per
  // reconnect_delay; the others wait reconnect_delay.
  std::chrono::milliseconds quick_reconnect_delay{500};
  std::chrono::milliseconds handshake_timeout{30'000};
  // What the messages waiting for the socket may hold (frames plus a fixed cost per message);
  // past it they are dropped with the connection, which comes up again after reconnect_delay.
  std::size_t max_queued_bytes = 1 << 20;
  // Trusted CA certificates (PEM) for wss instead of the system's.
  std::optional<std::filesystem::path> ca_file;
  // Told when the backend refuses the session (HTTP 401) and the task ends for it, on the socket
  // task, unless the last handle is already gone; none: nobody is told.
  std::function<void()> on_refused;
};

// Called on the socket task, one notification at a time, in arrival order.
using Handler = std::function<void(WsServerNotification)>;

// The status table of the start status and the presence header: "away", "busy", "in_game" and
// "invisible" stay; anything else (also "online", "offline" and other capitalisations) is
// "online".
std::string normalize_status(std::string_view status);

// The WebSocket address of a backend base URL: trailing "/" removed; the scheme compared
// case-insensitively: https -> wss, http -> ws, ws/wss kept (lower-cased); no scheme -> wss;
// then "/ws". Whether plain ws is allowed (loopback only) is decided when connecting.
std::string websocket_url(std::string_view api_url);

struct PresenceActivity {
  std::string game_id;
  std::string game_name;
  std::optional<std::string> rich_presence;
  std::optional<std::int32_t> app_id;
};

struct OwnPresence {
  std::string status;
  std::optional<std::string> game_id;
  std::optional<std::string> rich_presence;
  std::optional<std::int32_t> app_id;
  bool operator==(const OwnPresence&) const = default;
};

// What the launcher publishes for the player.
OwnPresence own_presence(std::string_view persona_status, bool offline,
                         const std::optional<PresenceActivity>& activity);

class PresenceHandle {
 public:
  struct Shared;
  explicit PresenceHandle(std::shared_ptr<Shared> shared);

  // True from a successful handshake until that connection ends.
  bool connected() const;
  // Set while a disconnect request holds the connection down.
  bool offline_requested() const;
  // The last presence published (initially the normalised start status).
  outgoing::SetPresence last_presence() const;

  Shared& shared() const { return *shared_; }

 private:
  struct Owner;
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<Owner> owner_;  // the last copy's drop ends the task
};

// Starts the socket task; never fails (the connection comes up in the background).
PresenceHandle start(runtime::Runtime& runtime, std::string api_url, std::string session_token,
                     std::string_view persona_status, Handler handler, Settings settings = {});

void send_set_presence(const PresenceHandle& handle, std::string status,
                       std::optional<std::string> game_id, std::optional<std::int32_t> app_id,
                       std::optional<std::string> rich_presence);
void send_invite(const PresenceHandle& handle, std::string target_username, std::string game_id,
                 std::string game_name, std::string connect_string);
void send_typing(const PresenceHandle& handle, std::string target_user_id, bool is_typing);
void send_p2p_signal(const PresenceHandle& handle, std::string target_user_id,
                     std::string session_id, nlohmann::json payload);
// true: disconnect and stay down; false: let the connection come up again.
void send_disconnect(const PresenceHandle& handle, bool disconnect);

}  // namespace halvolauncher::core::presence
