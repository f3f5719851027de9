#pragma once

// The launcher's game SDK server: running games connect to the per-user local socket, say hello
// with the IPC token the launcher gave them, and then send requests and receive replies and
// pushes, one JSON line each (the protocol of sdk/halvo-sdk).
//
// Threads: "sdk-server" accepts, waits for every connection's hello (all of them on that one
// thread, each with a deadline, a bounded number at once and per peer process) and answers it;
// each welcomed connection (a bounded number per game process) then has its "sdk-conn" thread
// (reads and dispatches; it never waits for the backend) and one unnamed writer thread, the only
// writer of the socket after the welcome. Friends, chat history, profile, comment, join, stats
// and invite requests run on the runtime's blocking pool, a bounded number per connection (equal
// reads in flight share one job); chat sends, a bounded number a second, go out one at a time in
// their order from one job of the connection with a bounded queue. Each answers through its own
// copy of the reply sender, so answers may come in another order than their requests; what is
// still pending when the game disconnects is dropped. The
// overlay UI host, one at a time, has an unnamed thread that waits for its end and reaps it.
// Requests that only show the launcher's window coalesce to the latest, one UI post per frame at
// most.
//
// The transport (transport.cpp: binding, the accept loop and the hellos' deadlines and caps;
// connection.h: the hello and its Welcome, the reply channel and its writer, the request loop)
// hands each request line to the dispatcher (dispatcher.h), which decodes it and calls the
// backend, this header's services (services.cpp) and the launcher through SdkServerHost.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "context/handler_context.h"
#include "core/auth/client.h"
#include "core/http.h"
#include "core/ids.h"
#include "core/logging/logging.h"
#include "core/presence/connection.h"
#include "core/runtime.h"
#include "halvo_sdk/client_message.h"
#include "halvo_sdk/server_message.h"
#include "platform/local_socket.h"
#include "platform/process.h"
#include "sdk_server/reply_channel.h"
#include "sdk_server/request_tracker.h"
#include "ui/post.h"
#include "ui/text_bounds.h"

namespace halvolauncher::sdk_server {

inline constexpr std::string_view kLogTarget = "halvolauncher::sdk_server";

// Log texts.
inline constexpr std::string_view kListeningLog = "Game SDK server listening";
inline constexpr std::string_view kDisabledLog = "Game SDK server disabled: cannot listen on ";
inline constexpr std::string_view kRejectedLog = "Game SDK connection rejected";
inline constexpr std::string_view kConnectedLog = "Game connected to the SDK server";
inline constexpr std::string_view kDisconnectedLog = "Game disconnected from the SDK server";
inline constexpr std::string_view kOverlayStateLog = "In-game overlay state changed";
inline constexpr std::string_view kOverlayStartedLog = "Overlay UI host started";
inline constexpr std::string_view kOverlayEndedLog = "Overlay UI host ended";
inline constexpr std::string_view kInviteSentLog = "Sent game invite via SDK";
inline constexpr std::string_view kWriterFailedLog =
    "Cannot start the writer of a game SDK connection; closing it";
inline constexpr std::string_view kRepliesUnreadLog =
    "Closing a game SDK connection that does not read its replies";
inline constexpr std::string_view kNoHelloLog = "Closed a game SDK connection that sent no hello";
inline constexpr std::string_view kBusyLog =
    "Refused a game SDK request: too many requests in flight";
inline constexpr std::string_view kChatTooFastLog =
    "Refused a game SDK chat message: too many messages in the last second";
inline constexpr std::string_view kListCutLog =
    "Cut the lists of a game SDK reply to what one line holds";
inline constexpr std::string_view kInviteFailedLog =
    "Cannot send a game invite: friend list unavailable";
inline constexpr std::string_view kInviteNotFriendLog =
    "Cannot send a game invite: not an accepted friend";
inline constexpr std::string_view kInviteNoAccountLog =
    "Cannot send a game invite: the game's account has no presence connection";

// The rejection of a hello from a game process that has its most connections already.
inline constexpr std::string_view kTooManyConnections = "too many connections";

// Texts answered to games.
inline constexpr std::string_view kInvalidMessage = "invalid message";
inline constexpr std::string_view kChatRefused = "mensagem vazia ou longa demais";
inline constexpr std::string_view kOverlayPrefix = "overlay UI host: ";
inline constexpr std::string_view kNotAFriend = "este usuário não está na sua lista de amigos";
inline constexpr std::string_view kStatsUnavailable = "estatísticas indisponíveis";
// A request past the bound of requests in flight on its connection.
inline constexpr std::string_view kBusy = "muitas solicitações em andamento; tente novamente";
// A chat message past the bound of messages a second of its connection; it is not sent.
inline constexpr std::string_view kChatTooFast =
    "mensagens demais em pouco tempo; aguarde um instante";
// An overlay request while the host that ended early is not started again yet.
inline constexpr std::string_view kOverlayRestartWait =
    "encerrado há pouco; tente novamente em alguns segundos";
// An overlay request while the account that launched the game is not the one signed in.
inline constexpr std::string_view kOverlayAccountGone =
    "a conta que abriu o jogo não está mais conectada no launcher";
// The overlay host's end cannot be watched (no thread); the host is ended.
inline constexpr std::string_view kOverlayNoWatcher = "não foi possível acompanhar o processo";

// A game's chat message past the chat bound is refused; its rich presence is cut to that bound.
inline constexpr std::size_t kMaxChatCharacters = ui::text_bounds::kChatMessage;
inline constexpr std::size_t kMaxRichPresenceCharacters = ui::text_bounds::kRichPresence;
inline constexpr std::size_t kMaxHostingAddressBytes = 64;

// How long a new connection has for its first line, and how many may wait for theirs at once:
// in all, and from one peer process. A process's new connection closes that process's oldest
// waiting one, so a process that floods the socket closes only its own connections.
inline constexpr std::chrono::milliseconds kHelloDeadline{5'000};
inline constexpr std::size_t kMaxWaitingHellos = 128;
inline constexpr std::size_t kMaxWaitingHellosPerProcess = 16;
// Welcomed connections of one game process at once (two threads each).
inline constexpr std::size_t kMaxConnectionsPerProcess = 4;
// An overlay host that ends within kOverlayShortRun of its start ended early: the next one starts
// only kOverlayRestartDelay after that end, the delay doubling with each early end in a row up to
// kOverlayRestartDelayGrowth times the first; a host that ran longer starts the count afresh.
inline constexpr std::chrono::milliseconds kOverlayShortRun{30'000};
inline constexpr std::chrono::milliseconds kOverlayRestartDelay{2'000};
inline constexpr int kOverlayRestartDelayGrowth = 32;

// A stats request handed to the achievements jobs.
struct StatsJob {
  std::string api_url;
  std::string session_token;
  std::string game_id;
  std::uint64_t request_id = 0;
  // store_stats only: the batch, unchanged.
  std::vector<std::string> achievements;
  std::map<std::string, double> stats;
  ui::Weak<ui::MainWindow> main;
};

// Takes the answers of one request's job, each in order, on the job's thread.
class JobAnswers {
 public:
  virtual void give(halvo_sdk::ServerMessage message) = 0;

 protected:
  ~JobAnswers() = default;
};

struct SdkServerContext;

// The launcher around the server: what requests reach beyond the AppState and the backend.
// Start-up implements it; a context's default is unwired_sdk_host().
class SdkServerHost {
 public:
  virtual ~SdkServerHost() = default;
  // Any thread: the core handle behind the presence slot, when it holds one (start-up unwraps
  // its CorePresence). None: nothing is published.
  virtual std::optional<core::presence::PresenceHandle> presence_handle() const = 0;
  // Any thread, never blocking: the presence connection that carries what a game sends under
  // `session_token` (its invitations and typing notices), which is that session's account's
  // own: the slot's while it is signed in, else the bridge's own connection under the running
  // game's session. None: nothing is sent.
  virtual std::optional<core::presence::PresenceHandle> presence_for_session(
      const std::string& session_token) const = 0;
  // Publishes the effective presence after the running game's rich presence changed (any
  // thread); sdk_server::publish_own_presence does it through presence_handle().
  virtual void sync_presence(const SdkServerContext& ctx) const = 0;
  // UI thread: restores the main window (lifecycle::restore without a page).
  virtual void restore() const = 0;
  // The peer-to-peer bridge: the running game hosts a world at `address` (connection thread);
  // joining a friend (blocking pool) under the session the connection serves, `session_token`,
  // gives the local address to connect to, or the error's text.
  virtual void on_game_hosting(const std::string& game_id, const std::string& address) const = 0;
  virtual base::Result<std::string> join_friend(const std::string& friend_user_id,
                                                const core::GameId& game_id,
                                                const std::string& session_token) const = 0;
};

// The host of a server that start-up has not wired: each member logs a warning naming itself the
// first time it runs in the process, then does nothing (no presence, no restore); a join fails
// with "rede P2P não inicializada".
std::shared_ptr<const SdkServerHost> unwired_sdk_host();

// The achievements jobs ("request_stats", "store_stats"), run on the blocking pool as the
// connection's tracked jobs; each answers through `answers` itself.
class SdkStatsJobs {
 public:
  virtual ~SdkStatsJobs() = default;
  virtual void request_stats(const StatsJob& job, JobAnswers& answers) const = 0;
  virtual void store_stats(const StatsJob& job, JobAnswers& answers) const = 0;
};

struct SdkServerContext {
  // Request tasks run on its blocking pool. Required.
  core::runtime::Runtime* runtime = nullptr;
  SharedAppState state;
  PresenceSlot presence;
  ui::Weak<ui::MainWindow> main;
  // The endpoint name (game_session::sdk_endpoint_name() by default).
  std::string endpoint;
  // Presence, the main window's restore and the bridge. Never null.
  std::shared_ptr<const SdkServerHost> host = unwired_sdk_host();
  // None: stats requests are answered with an Error.
  std::shared_ptr<const SdkStatsJobs> stats;
  // The run's backend client; it follows the configured address. Never null: a context that is
  // given none has one of its own.
  std::shared_ptr<core::auth::SharedClient> backend =
      std::make_shared<core::auth::SharedClient>(nullptr);
  // The overlay UI host's program and arguments; empty program: this executable with
  // "--overlay-ui-host".
  std::filesystem::path overlay_program;
  std::vector<std::string> overlay_args;
  // A connection that has not sent its whole first line by this time is closed.
  std::chrono::milliseconds hello_deadline = kHelloDeadline;
  // At most this many connections wait for their hello, and this many of one peer process; a
  // newer one closes the oldest of its own process, or of the process with the most waiting.
  std::size_t max_waiting_hellos = kMaxWaitingHellos;
  std::size_t max_waiting_per_process = kMaxWaitingHellosPerProcess;
  // Welcomed connections of one game process; the next hello is rejected.
  std::size_t max_connections_per_process = kMaxConnectionsPerProcess;
  // Jobs of one connection running or queued, and its requests waiting for a job's answer.
  std::size_t max_jobs_per_connection = kMaxJobsPerConnection;
  std::size_t max_waiting_requests = kMaxWaitingRequestsPerConnection;
  // Chat messages one connection sends in any one second; the next is refused (kChatTooFast).
  std::size_t max_chat_sends_per_second = kMaxChatSendsPerSecond;
  // The first delay before an overlay host that ended early is started again.
  std::chrono::milliseconds overlay_restart_delay = kOverlayRestartDelay;
  // The bytes queued for one game; passing it closes that connection.
  std::size_t max_queued_reply_bytes = kMaxQueuedReplyBytes;
};

// The running overlay UI host.
struct OverlayHost {
  std::string endpoint;
  std::string token;
  std::shared_ptr<platform::process::Child> process;
  std::chrono::steady_clock::time_point started;
};

// When the next overlay host may start, after hosts that ended early.
struct OverlayRestarts {
  // 0: none ended early lately.
  std::chrono::milliseconds delay{0};
  std::chrono::steady_clock::time_point not_before;
};

// The server's process-wide slots, shared by its connections and its other entry points.
class SdkServerState {
 public:
  // Appends a live connection's sender (right after its welcome).
  void add_connection(ReplySender sender);
  // Removes one connection's entry (when its request loop ends).
  void remove_connection(const ReplySender& sender);
  // Queues the message's line on every entry in order, dropping entries whose writer has
  // stopped or whose game does not read; false when no connection was live (nothing queued).
  bool push(const halvo_sdk::ServerMessage& message);
  std::size_t connection_count() const;
  // Empties the list of connections.
  void clear_connections();

  void set_user_id(std::string id);
  std::optional<std::string> user_id() const;

  // A welcomed connection of the game process `pid`: false when that process has `max` already.
  bool reserve_process_slot(std::int64_t pid, std::size_t max);
  void release_process_slot(std::int64_t pid);
  std::size_t welcomed_count() const;

  // Lines a peer can repeat at a high rate (closed and rejected connections, refused requests,
  // invites) go through these.
  core::logging::RepeatLimiter& debug_limiter() { return debug_limiter_; }
  core::logging::RepeatLimiter& warn_limiter() { return warn_limiter_; }
  core::logging::RepeatLimiter& info_limiter() { return info_limiter_; }

  // Publishing the game's rich presence runs once at a time; a change while it runs publishes
  // once more after it. true: the caller starts the run.
  bool begin_presence_sync();
  // true: a change came meanwhile and the run goes on once more.
  bool end_presence_sync();

  // The overlay host's slot and its restarts; the lock is held across starting one.
  std::mutex& overlay_mutex() { return overlay_mutex_; }
  std::optional<OverlayHost>& overlay() { return overlay_; }
  OverlayRestarts& overlay_restarts() { return overlay_restarts_; }
  // How many times an account ended the overlay host (end_overlay_host); under the overlay lock.
  std::uint64_t& overlay_account_ends() { return overlay_account_ends_; }

 private:
  mutable std::mutex connections_mutex_;
  std::vector<ReplySender> connections_;
  mutable std::mutex user_mutex_;
  std::optional<std::string> user_id_;
  mutable std::mutex slots_mutex_;
  std::map<std::int64_t, std::size_t> welcomed_;
  std::mutex sync_mutex_;
  bool sync_running_ = false;
  bool sync_again_ = false;
  core::logging::RepeatLimiter debug_limiter_{core::logging::Logger(kLogTarget),
                                              core::logging::Level::debug};
  core::logging::RepeatLimiter warn_limiter_{core::logging::Logger(kLogTarget),
                                             core::logging::Level::warn};
  core::logging::RepeatLimiter info_limiter_{core::logging::Logger(kLogTarget),
                                             core::logging::Level::info};
  std::mutex overlay_mutex_;
  std::optional<OverlayHost> overlay_;
  OverlayRestarts overlay_restarts_;
  std::uint64_t overlay_account_ends_ = 0;
};
using SharedServerState = std::shared_ptr<SdkServerState>;

// What a game last asked the launcher's window to show: the launcher alone, or a profile (its
// target).
using ShowRequest = std::optional<std::string>;

// A running server: its context and state, and the listener that its accept thread serves.
struct SdkServer {
  SdkServerContext context;
  SharedServerState state = std::make_shared<SdkServerState>();
  std::shared_ptr<platform::local_socket::Listener> listener;
  // Restores the main window and opens a requested profile, on the UI thread: the latest
  // request, once per frame at most. Made on first use.
  ui::LatestPost<ShowRequest>& shows();

 private:
  std::once_flag shows_once_;
  std::optional<ui::LatestPost<ShowRequest>> shows_;
};
using SharedServer = std::shared_ptr<SdkServer>;

// Binds the endpoint (logging either outcome); an unusable endpoint gives none.
std::optional<std::shared_ptr<platform::local_socket::Listener>> bind(const SdkServerContext& ctx);

// Accepts connections until the listener is shut down and waits for their hellos on the calling
// thread; each welcomed connection goes on on a "sdk-conn" thread of its own. Connections still
// waiting are closed when it returns.
void listen(const SharedServer& server);

// Binds and starts the detached "sdk-server" thread; returns at once. The server is returned
// even when the endpoint could not be bound (its listener is then empty).
SharedServer spawn_thread(SdkServerContext context);

// Runs one connection to its end on the calling thread (the hello included).
void serve_connection(const SharedServer& server, platform::Stream stream);

// Logs the refusal and writes the Rejected line (write failures ignored).
void reject(platform::Stream& stream, std::string_view reason);

// The writer thread's body: writes every queued line until the channel or the stream ends.
void run_writer(const std::shared_ptr<platform::Stream>& stream, ReplyReceiver receiver);

// Presence routing: turns one presence notification into a push to every connected game, its
// texts cut to their bounds (record_bounds.h).
void forward_presence_event(SdkServerState& state,
                            const core::presence::WsServerNotification& notification);

// A game asks to invite a friend (a job of its connection): the friend must be an accepted friend
// of the list of the account of `session_token`; the invitation goes out through that account's
// presence connection, `presence` (SdkServerHost::presence_for_session), and carries "p2p:" and
// that account's user id. Without that connection or id nothing is sent (kInviteNoAccountLog).
// Logs (through the state's limiters when given) and answers nothing.
void invite_friend(const core::auth::AuthClient& client,
                   const std::optional<core::presence::PresenceHandle>& presence,
                   const std::string& user_id, const std::string& game_id,
                   const std::string& session_token, const SharedAppState& state,
                   SdkServerState* server_state = nullptr);

// The overlay UI host's endpoint and token: the running host's again, else a fresh host
// started with the running game's IPC token and id, unless the last one ended early and its
// restart delay has not passed, or the account that launched the running game is not the one
// signed in (kOverlayAccountGone: its windows would show that account's friends and chats).
// A thread waits for the host's end and reaps it.
base::Result<OverlayHost> spawn_overlay_ui_host(const SharedServer& server,
                                                const std::string& ipc_token,
                                                const std::string& game_id);

// The game's session ended: forget the connections, end and reap the overlay host, forget its
// restart delay.
void end_game_session(const SharedServer& server);

// The signed-in account ended (a sign-out or an account switch; called after the AppState no
// longer holds its session): ends and reaps the overlay host, whose windows are that account's,
// and refuses a host that a request under way was about to start. The game's own connections
// go on.
void end_overlay_host(const SharedServer& server);

// `n` bytes of the OS random source as 2n lowercase hex digits.
base::Result<std::string> random_hex(std::size_t n);

// The presence that the launcher shows for the player from the AppState (the running game with
// its rich presence, "invisible" and "away" kept), published through the presence handle.
void publish_own_presence(const SdkServerContext& ctx);

}  // namespace halvolauncher::sdk_server
