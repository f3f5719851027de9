/*
 * Accepts local-socket connections from the running game's SDK, checks each hello against the
 * launcher's state and serves the welcomed ones. One thread runs listen(), which holds connections
 * until their first line can be judged, does the handshake itself and then starts a reader and a
 * writer thread per session. The reader passes messages to Dispatcher, which answers directly or
 * through a job on the blocking pool; those answers and the presence pushes leave through the
 * connection's reply queue. SdkServerState is shared by these threads, with separate mutexes for
 * connections, user, process slots, presence sync and overlay. A reader stops once the launcher's
 * current token differs from its session's.
 */
#include "sdk_server/sdk_server.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <span>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "base/text.h"
#include "core/auth/calls.h"
#include "core/auth/client.h"
#include "core/logging/logging.h"
#include "core/random_token.h"
#include "core/social/chat.h"
#include "core/social/friends.h"
#include "game_session/process.h"
#include "halvo_sdk/framing.h"
#include "halvo_sdk/handshake.h"
#include "platform/executable.h"
#include "platform/thread_name.h"
#include "ui/post.h"
#include "ui/windows/main_window.h"

namespace halvolauncher::sdk_server {

namespace {

constexpr core::logging::Logger kLogger{kLogTarget};
namespace cm = halvo_sdk::client;
namespace sm = halvo_sdk::server;
namespace presence = core::presence;

// Bounds a whole chat call. Chat requests run on the connection's reader thread, so this is also
// about how long one stalled call can hold back the messages behind it.
constexpr std::chrono::milliseconds kChatTimeout{10'000};
// Used twice in end_game_session(): once after terminate() and again after kill(), so ending a
// session can take up to about 10 seconds.
constexpr std::chrono::milliseconds kOverlayTermGrace{5'000};

// ---- conversions ---------------------------------------------------------------------------

halvo_sdk::SdkFriend to_sdk_friend(const core::community::FullProfileFriend& f,
                                   std::string friendship) {
  // The values are matched to the struct's members by position. Swapping two of the same type
  // would still compile, so a change to the member order has to be repeated here; the same holds
  // for the chat message and comment conversions below.
  return {f.user_id,         f.username,      f.display_name,       f.status,
          f.current_game_id, f.rich_presence, std::move(friendship)};
}

halvo_sdk::SdkFriend to_sdk_friend(const core::social::friends::FriendEntry& e) {
  // Shares the mapping above; only the friendship text comes from the entry itself instead of
  // being fixed by the caller.
  return to_sdk_friend(e, e.friendship_status);
}

halvo_sdk::SdkChatMessage to_sdk_message(const core::social::chat::ChatMessageDto& m) {
  return {m.id,      m.sender_id, m.sender_display_name, m.recipient_id,
          m.content, m.is_me,     m.created_at};
}

halvo_sdk::SdkProfileComment to_sdk_comment(const core::community::FullProfileComment& c) {
  return {c.id,      c.author_id,  c.author_username, c.author_display_name,
          c.content, c.created_at, c.can_delete};
}

// Display name, avatar, bio and country become empty text when absent, so the game cannot tell a
// missing one from an empty one. Both friend lists are marked "accepted", the same status
// invite_friend() requires.
halvo_sdk::SdkProfile to_sdk_profile(const core::community::FullProfileData& p) {
  halvo_sdk::SdkProfile out;
  out.user_id = p.id;
  out.account_id = p.account_id;
  out.username = p.username;
  out.display_name = p.display_name.value_or("");
  out.avatar_url = p.avatar_url.value_or("");
  out.bio = p.bio.value_or("");
  out.country = p.country.value_or("");
  out.status = p.status;
  out.current_game_id = p.current_game_id;
  out.rich_presence = p.rich_presence;
  out.is_own_profile = p.is_own_profile;
  out.friends_count = p.friends_count;
  for (const auto& f : p.mutual_friends) out.mutual_friends.push_back(to_sdk_friend(f, "accepted"));
  for (const auto& f : p.friends) out.friends.push_back(to_sdk_friend(f, "accepted"));
  for (const auto& c : p.comments) out.comments.push_back(to_sdk_comment(c));
  return out;
}

// ---- small helpers -------------------------------------------------------------------------

// The first `max` characters (code points) of valid UTF-8 text.
std::string_view character_prefix(std::string_view s, std::size_t max) {
  // Advances by whole decoded characters, so the cut never falls inside a multi-byte sequence.
  // With "aéb" and max 2, pos goes 0, 1, 3 and the result is "aé", three bytes long. Text shorter
  // than max comes back whole. The result is a view into `s`, so it must not outlive it.
  std::size_t pos = 0;
  for (std::size_t n = 0; n < max && pos < s.size(); ++n)
    pos += base::text::decode_next(s, pos).length;
  return s.substr(0, pos);
}

// Counts code points, not bytes: "aé" is three bytes but counts as 2.
std::size_t character_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < s.size(); ++n) pos += base::text::decode_next(s, pos).length;
  return n;
}

std::optional<std::int32_t> presence_app_id(std::uint64_t app_id) {
  // Presence carries a signed 32-bit id, so the range is checked before the cast. 2147483647
  // passes, while 2147483648 would not fit and gives no id, just as 0 does.
  if (app_id == 0 || app_id > static_cast<std::uint64_t>(INT32_MAX)) return std::nullopt;
  return static_cast<std::int32_t>(app_id);
}

// Empty when no game runs. serve_session() compares this with the session's token, so both a
// closed game and a newly started one end the old connection's loop.
std::optional<std::string> current_ipc_token(const SharedAppState& state) {
  return state->with([](AppStateData& d) -> std::optional<std::string> {
    if (!d.running_game) return std::nullopt;
    return d.running_game->ipc_token;
  });
}

std::string current_api_url(const SharedAppState& state) {
  return state->with([](AppStateData& d) { return d.config.api_url; });
}

// Removes every trailing slash, so "/api//" becomes "/api"; text made only of slashes becomes
// empty.
std::string trimmed_base(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// Starts from a copy of the context's HTTP options, so a timeout given here affects this client
// alone. Without one, whatever timeout the context set stays in force.
std::shared_ptr<core::http::Client> make_client(const SdkServerContext& ctx,
                                                const std::string& api_url,
                                                std::optional<std::chrono::milliseconds> timeout) {
  core::http::ClientOptions options = ctx.http;
  options.base_url = trimmed_base(api_url);
  if (timeout) options.total_timeout = timeout;
  return std::make_shared<core::http::Client>(options);
}

core::auth::AuthClient make_auth_client(const SdkServerContext& ctx, const std::string& api_url) {
  core::auth::ClientSettings settings;
  settings.ca_file = ctx.http.ca_file;
  return core::auth::AuthClient(api_url, settings);
}

// Starts a thread; false (logged by the caller) when the system refuses one.
template <class F>
bool start_thread(F&& body) {
  // Only a failure to create the thread is caught. The thread is detached and nobody joins it, so
  // `body` must own or share whatever it uses, and an exception escaping from it ends the process.
  try {
    std::thread(std::forward<F>(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// The same answer for another request that joined the job.
halvo_sdk::ServerMessage with_request_id(halvo_sdk::ServerMessage message, std::uint64_t id) {
  std::visit(
      [id](auto& m) {
        // Message types without a request_id member pass through unchanged. For sm::Error, whose
        // id is optional, the assignment also fills in an id that was empty.
        if constexpr (requires { m.request_id; }) m.request_id = id;
      },
      message);
  return message;
}

// Empty both when the context offers no presence at all and when its callback currently has no
// handle; callers treat the two alike and do nothing.
std::optional<presence::PresenceHandle> core_presence(const SdkServerContext& ctx) {
  if (!ctx.presence_handle) return std::nullopt;
  return ctx.presence_handle();
}

void sync_presence(const SdkServerContext& ctx) {
  // A callback in the context replaces the default publication entirely; the two never both run.
  if (ctx.sync_presence) return ctx.sync_presence();
  publish_own_presence(ctx);
}

// Publishes the game's rich presence on the blocking pool, once at a time: changes made while a
// publish runs are published by one more run after it, with the latest text.
void request_presence_sync(const SharedServer& server) {
  // False means another run is in progress and has been told to go round again, so this change is
  // not lost. A true result must be paired with end_presence_sync() returning false, otherwise
  // later changes would only set the flag and never be published.
  if (!server->state->begin_presence_sync()) return;
  auto run = [server] {
    do {
      sync_presence(server->context);
    } while (server->state->end_presence_sync());
  };
  // Without a usable runtime the publication runs on the calling thread, which then waits for it.
  core::runtime::Runtime* runtime = server->context.runtime;
  if (runtime != nullptr && !runtime->is_shut_down())
    runtime->spawn_blocking(std::move(run));
  else
    run();
}

// ---- requests ------------------------------------------------------------------------------

struct Dispatcher {
  // These are references, valid only for the visit that dispatch() makes. Work given to run_job()
  // can outlive that, so the lambdas below capture clients, tokens and ids by value. `server` must
  // stay declared before `ctx`, whose initializer reads it.
  const SharedServer& server;
  const SdkSession& session;
  const SdkServerContext& ctx = server->context;

  // The result of send() becomes the handler's result, and a false one makes serve_session() leave
  // its loop. Handlers that send nothing return true to keep the connection.
  bool answer(sm::Error error) const { return session.reply.send(std::move(error)); }
  template <class M>
  bool answer(M message) const {
    return session.reply.send(std::move(message));
  }
  static std::string text_of(const base::Error& e) { return e.message(); }

  using Give = std::function<void(halvo_sdk::ServerMessage)>;

  // Runs `work(give)` as a job of the connection on the blocking pool. Its answers go to every
  // request that joined it (equal `key`), each under its own request id. Past the connection's
  // bounds the request is answered with kBusy at once (an unanswered request is dropped); a job
  // still queued when the connection ends does nothing.
  template <class Work>
  bool run_job(std::optional<std::uint64_t> request_id, const std::string& key, Work work) const {
    using Admission = RequestTracker::Admission;
    // Joining attaches this request's id to a job already running under the same key, so `work` is
    // dropped here and the id is served by that job's finish(). A refused request without an id
    // has nobody to answer and is only logged.
    auto admitted = session.jobs->admit(key, request_id);
    if (admitted.admission == Admission::joined) return true;
    if (admitted.admission == Admission::refused) {
      server->state->warn_limiter().log(kBusyLog, {{"game_id", session.game_id}});
      if (!request_id) return true;
      return answer(sm::Error{request_id, std::string(kBusy)});
    }
    // The key comes from the admission, not from the parameter, which is empty for unshared work.
    // The ids are collected only when the job ends, so requests that joined while it ran are
    // included. If ids 4 and 9 wait on one profile, each gets its own copy of the answer, labelled
    // 4 and 9.
    auto finish = [jobs = session.jobs, key = std::move(admitted.key),
                   reply = session.reply](const std::vector<halvo_sdk::ServerMessage>& answers) {
      for (const std::uint64_t id : jobs->finish(key))
        for (const auto& m : answers) reply.send(with_request_id(m, id));
    };
    // The job is already admitted at this point, so it has to be finished even though it never
    // runs; otherwise its ids and its place in the tracker would stay taken.
    if (ctx.runtime == nullptr || ctx.runtime->is_shut_down()) {
      finish({sm::Error{request_id, "HalvoLauncher encerrando"}});
      return true;
    }
    ctx.runtime->spawn_blocking([jobs = session.jobs, request_id, work = std::move(work),
                                 finish = std::move(finish)]() mutable {
      std::vector<halvo_sdk::ServerMessage> answers;
      // Checked when the job starts, not when it is queued. finish() still runs afterwards with an
      // empty list, which releases the key and sends nothing.
      if (!jobs->closed()) {
        try {
          work(Give([&](halvo_sdk::ServerMessage m) { answers.push_back(std::move(m)); }));
        } catch (const std::exception& e) {
          // Replaces whatever the work had already given, so a request never gets a partial answer
          // followed by an error.
          answers.assign(1, sm::Error{request_id, e.what()});
        }
      }
      finish(answers);
    });
    return true;
  }

  bool operator()(const cm::Hello&) const { return true; }

  // Runs on the connection's reader thread with the session's own client, so the next message
  // waits until the list has arrived. No job, key or busy limit is involved.
  bool operator()(const cm::GetFriends& m) const {
    auto list =
        core::social::friends::fetch_friends(*session.friends_client, session.session_token);
    if (!list) return answer(sm::Error{m.request_id, text_of(list.error())});
    sm::Friends reply{m.request_id, {}};
    for (const auto& e : *list) reply.friends.push_back(to_sdk_friend(e));
    return answer(std::move(reply));
  }

  bool operator()(const cm::GetProfile& m) const {
    // Requests for the same target made while one is running share its result. The "profile"
    // prefix keeps the key apart from a join or an invite for the same id. The API address is read
    // now, so a change since the hello is picked up.
    return run_job(m.request_id, "profile\n" + m.target,
                   [client = make_auth_client(ctx, current_api_url(ctx.state)),
                    token = session.session_token, m](const Give& give) {
                     auto profile = core::auth::fetch_profile(client, token, m.target);
                     if (!profile) return give(sm::Error{m.request_id, text_of(profile.error())});
                     give(sm::Profile{m.request_id, to_sdk_profile(*profile)});
                   });
  }

  bool operator()(const cm::AddProfileComment& m) const {
    // Every comment is posted: a write is never shared with another request.
    return run_job(m.request_id, {},
                   [client = make_auth_client(ctx, current_api_url(ctx.state)),
                    token = session.session_token, m](const Give& give) {
                     auto comment =
                         core::auth::post_profile_comment(client, token, m.target, m.content);
                     if (!comment) return give(sm::Error{m.request_id, text_of(comment.error())});
                     give(sm::CommentAdded{m.request_id, to_sdk_comment(*comment)});
                   });
  }

  bool operator()(const cm::ShowProfile& m) const {
    server->shows()(ShowRequest{m.target});
    return true;
  }

  // Loaded on the reader thread like the friends list, so it cannot overtake a chat message the
  // game sent just before it.
  bool operator()(const cm::GetChatHistory& m) const {
    auto history =
        core::social::chat::load_history(*session.chat_client, session.session_token, m.user_id);
    if (!history) return answer(sm::Error{m.request_id, text_of(history.error())});
    sm::ChatHistory reply{m.request_id, m.user_id, {}};
    for (const auto& msg : *history) reply.messages.push_back(to_sdk_message(msg));
    return answer(std::move(reply));
  }

  bool operator()(const cm::SendChat& m) const {
    // The limit applies to the trimmed text, and the trimmed text is what is sent. A message of
    // only spaces is refused. `text` is a view into m.content, which stays alive through the call
    // below.
    const std::string_view text = base::text::trim(m.content);
    if (text.empty() || character_count(text) > kMaxChatCharacters)
      return answer(sm::Error{m.request_id, std::string(kChatRefused)});
    // Sent on the reader thread rather than as a job, so messages go out in the order the game
    // wrote them.
    auto sent = core::social::chat::send_message(*session.chat_client, session.session_token,
                                                 m.user_id, text);
    if (!sent) return answer(sm::Error{m.request_id, text_of(sent.error())});
    return answer(sm::ChatSent{m.request_id, to_sdk_message(*sent)});
  }

  bool operator()(const cm::SetTyping& m) const {
    // Without a presence handle the notice is dropped without an error, since the game expects no
    // answer to it.
    if (auto handle = core_presence(ctx)) presence::send_typing(*handle, m.user_id, m.is_typing);
    return true;
  }

  bool operator()(const cm::SetRichPresence& m) const {
    std::optional<std::string> text;
    // Cut before the comparison below, so two texts that differ only past the limit count as the
    // same. An absent text stays nullopt and clears the presence, which is distinct from setting
    // an empty one.
    if (m.text) text = std::string(character_prefix(*m.text, kMaxRichPresenceCharacters));
    // The same text again changes nothing and publishes nothing.
    const bool changed = ctx.state->with([&](AppStateData& d) {
      // Comparing and storing happen in a single with() call, so no other change can slip between
      // them. Without a running game the request does nothing.
      if (!d.running_game || d.running_game->rich_presence == text) return false;
      d.running_game->rich_presence = text;
      return true;
    });
    if (changed) request_presence_sync(server);
    return true;
  }

  bool operator()(const cm::Hosting& m) const {
    // An address over the limit is ignored rather than shortened, since a cut address would point
    // somewhere else. The game gets no answer either way.
    if (m.address.size() > kMaxHostingAddressBytes) return true;
    if (ctx.on_game_hosting) ctx.on_game_hosting(session.game_id, m.address);
    return true;
  }

  bool operator()(const cm::OverlayState& m) const {
    kLogger.debug(kOverlayStateLog, {{"open", m.open}});
    return true;
  }

  bool operator()(const cm::OpenOverlayUi& m) const {
    // Runs on the reader thread. The call returns the host already running when there is one, so
    // repeated requests answer with the same endpoint and token.
    auto host = spawn_overlay_ui_host(server, session.ipc_token, session.game_id);
    if (!host)
      return answer(sm::Error{m.request_id, std::string(kOverlayPrefix) + host.error().message()});
    return answer(sm::OverlayUi{m.request_id, host->endpoint, host->token});
  }

  bool operator()(const cm::ShowLauncher&) const {
    server->shows()(ShowRequest{});
    return true;
  }

  // join_friend runs on the pool because the game waits for an address that may take time to
  // obtain. Repeated joins to one friend share a single attempt, and an unset callback becomes an
  // ordinary error answer.
  bool operator()(const cm::JoinFriend& m) const {
    return run_job(
        m.request_id, "join\n" + m.user_id,
        [join = ctx.join_friend, game_id = core::GameId(session.game_id), m](const Give& give) {
          base::Result<std::string> address = join ? join(m.user_id, game_id)
                                                   : base::Result<std::string>(std::unexpected(
                                                         base::Error("rede P2P não inicializada")));
          if (!address) return give(sm::Error{m.request_id, text_of(address.error())});
          give(sm::JoinReady{m.request_id, *address});
        });
  }

  // An invite has no request id, so nothing is answered. The key still matters: a second invite to
  // the same friend while the first is running joins it, and only one invitation goes out. Holding
  // server_state as a shared pointer keeps the limiters alive for the raw pointer passed to
  // invite_friend().
  bool operator()(const cm::InviteFriend& m) const {
    return run_job(std::nullopt, "invite\n" + m.user_id,
                   [client = make_client(ctx, current_api_url(ctx.state), std::nullopt),
                    presence = core_presence(ctx), state = ctx.state, server_state = server->state,
                    user_id = m.user_id, game_id = session.game_id,
                    token = session.session_token](const Give&) {
                     invite_friend(*client, presence, user_id, game_id, token, state,
                                   server_state.get());
                   });
  }

  // Gathers everything on the connection thread, because the job may run after the session has
  // gone. The reply is left unset here; each job fills it in when it starts.
  StatsJob stats_job(std::uint64_t request_id) const {
    StatsJob job;
    job.api_url = current_api_url(ctx.state);
    job.session_token = session.session_token;
    job.game_id = session.game_id;
    job.request_id = request_id;
    job.main = ctx.main;
    return job;
  }

  bool operator()(const cm::RequestStats& m) const {
    if (!ctx.request_stats) return answer(sm::Error{m.request_id, std::string(kStatsUnavailable)});
    // A single key covers all stats reads of the connection. The job carries the first request's
    // id, but finish() relabels the answers for each request that joined.
    return run_job(m.request_id, "stats",
                   [run = ctx.request_stats, job = stats_job(m.request_id)](const Give& give) {
                     // The lambda is not mutable, so its captured job is const and has to be
                     // copied before the reply is set. `give` writes into a list local to the
                     // running job, so the callback must give its answers before it returns.
                     StatsJob j = job;
                     j.reply = give;
                     run(std::move(j));
                   });
  }

  bool operator()(const cm::StoreStats& m) const {
    if (!ctx.store_stats) return answer(sm::Error{m.request_id, std::string(kStatsUnavailable)});
    StatsJob job = stats_job(m.request_id);
    job.achievements = m.achievements;
    job.stats = m.stats;
    // Every batch is stored: a write is never shared with another request.
    return run_job(m.request_id, {},
                   [run = ctx.store_stats, job = std::move(job)](const Give& give) {
                     StatsJob j = job;
                     j.reply = give;
                     run(std::move(j));
                   });
  }

  bool operator()(const cm::Ping&) const { return answer(sm::Pong{}); }
};

// The connection's reader: `prefix` (bytes read while the connection waited for its hello)
// first, then the stream.
halvo_sdk::LineReader line_reader(const std::shared_ptr<platform::Stream>& stream,
                                  std::string prefix = {}) {
  struct Source {
    std::shared_ptr<platform::Stream> stream;
    std::string prefix;
    std::size_t taken = 0;
  };
  // The copies of the lambda must agree on how much of the prefix has been used, so the position
  // lives in one shared object. The prefix is handed out first because those bytes have already
  // left the socket. With a 10-byte prefix and a 4-byte buffer the reads give 4, 4 and 2 bytes,
  // and only then is the stream touched.
  auto source = std::make_shared<Source>(Source{stream, std::move(prefix)});
  return halvo_sdk::LineReader([source](std::span<char> buffer) -> std::optional<std::size_t> {
    if (source->taken < source->prefix.size()) {
      const std::size_t n = std::min(buffer.size(), source->prefix.size() - source->taken);
      std::memcpy(buffer.data(), source->prefix.data() + source->taken, n);
      source->taken += n;
      // Frees the prefix, which would otherwise stay in memory for the whole connection. Resetting
      // `taken` makes the test above 0 < 0, so every later read goes to the stream.
      if (source->taken == source->prefix.size()) {
        std::string().swap(source->prefix);
        source->taken = 0;
      }
      return n;
    }
    // Asking for at most the buffer's size is what keeps the copy below within bounds. A failed
    // read is reported as nullopt, apart from a count of zero bytes.
    auto bytes = source->stream->read_some(buffer.size());
    if (!bytes) return std::nullopt;
    std::copy(bytes->begin(), bytes->end(), buffer.begin());
    return bytes->size();
  });
}

// A connection waiting for its first line on the server's thread.
struct Waiting {
  std::shared_ptr<platform::Stream> stream;
  // Bytes already taken from the socket. admit() must pass them on to the reader, or the start of
  // the hello would be lost.
  std::string prefix;
  // Fixed when the connection is accepted and not extended by later bytes, so sending a line
  // slowly does not buy more time.
  std::chrono::steady_clock::time_point deadline;
  std::int64_t pid = -1;
};

// Takes what has arrived without blocking; true once the first line can be judged without
// waiting: its line feed arrived, it is longer than a line may be, or the stream ended or failed.
bool first_line_ready(Waiting& w) {
  for (;;) {
    auto got = w.stream->read_available(halvo_sdk::kReadBufferBytes);
    if (got.ended) return true;
    if (got.bytes.empty()) return false;
    w.prefix += got.bytes;
    // Searches only the new bytes, because earlier calls have already searched the rest. The
    // length test comes after it, so a connection that never sends a line feed cannot grow the
    // prefix without end.
    if (got.bytes.find('\n') != std::string::npos) return true;
    if (w.prefix.size() > halvo_sdk::kMaxLineBytes) return true;
  }
}

}  // namespace

// ---- state ---------------------------------------------------------------------------------

void SdkServerState::add_connection(ReplySender sender) {
  std::lock_guard lock(connections_mutex_);
  connections_.push_back(std::move(sender));
}

void SdkServerState::remove_connection(const ReplySender& sender) {
  std::lock_guard lock(connections_mutex_);
  // Matches by channel because the list holds its own copy of the sender. Finding nothing is
  // normal, as push() or clear_connections() may have removed it already.
  std::erase_if(connections_, [&](const ReplySender& s) { return s.same_channel(sender); });
}

// Returns whether a game was connected when the call began, not whether the message arrived: a
// message that cannot be serialized still returns true. Connections whose queue refuses the line
// are dropped from the list here.
bool SdkServerState::push(const halvo_sdk::ServerMessage& message) {
  // Written once, shared by every connection's queue.
  const SharedLine line = serialize_line(message);
  std::lock_guard lock(connections_mutex_);
  if (connections_.empty()) return false;
  if (!line) return true;
  std::erase_if(connections_, [&](const ReplySender& s) { return !s.send_line(line); });
  return true;
}

std::size_t SdkServerState::connection_count() const {
  std::lock_guard lock(connections_mutex_);
  return connections_.size();
}

void SdkServerState::clear_connections() {
  // The senders are swapped out under the lock and destroyed after it is released, so nothing
  // their destruction sets off runs while the mutex is held.
  std::vector<ReplySender> dropped;
  {
    std::lock_guard lock(connections_mutex_);
    dropped.swap(connections_);
  }
}

void SdkServerState::set_user_id(std::string id) {
  std::lock_guard lock(user_mutex_);
  user_id_ = std::move(id);
}

std::optional<std::string> SdkServerState::user_id() const {
  std::lock_guard lock(user_mutex_);
  return user_id_;
}

// Checks and counts under one lock, so two connections cannot both take the last slot. With max 2,
// the third call for a pid returns false and the count stays at 2. A true result must be matched
// by one release_process_slot().
bool SdkServerState::reserve_process_slot(std::int64_t pid, std::size_t max) {
  std::lock_guard lock(slots_mutex_);
  auto& n = welcomed_[pid];
  if (n >= max) {
    // operator[] has just created this entry, which happens with max 0. Removing it keeps the rule
    // that the map holds no zero counts.
    if (n == 0) welcomed_.erase(pid);
    return false;
  }
  ++n;
  return true;
}

void SdkServerState::release_process_slot(std::int64_t pid) {
  std::lock_guard lock(slots_mutex_);
  auto it = welcomed_.find(pid);
  if (it == welcomed_.end()) return;
  // Erasing at zero keeps the map from growing with every process that ever connected.
  if (--it->second == 0) welcomed_.erase(it);
}

// Sums connections, not processes: two from one pid and one from another give 3.
std::size_t SdkServerState::welcomed_count() const {
  std::lock_guard lock(slots_mutex_);
  std::size_t n = 0;
  for (const auto& [pid, count] : welcomed_) n += count;
  return n;
}

bool SdkServerState::begin_presence_sync() {
  std::lock_guard lock(sync_mutex_);
  if (sync_running_) {
    // However many changes arrive during a run, one flag is enough, because the extra run reads
    // the latest text.
    sync_again_ = true;
    return false;
  }
  sync_running_ = true;
  sync_again_ = false;
  return true;
}

bool SdkServerState::end_presence_sync() {
  std::lock_guard lock(sync_mutex_);
  // The flag is tested and sync_running_ cleared under the same lock. A change arriving just
  // before is seen here, and one arriving just after finds no run and starts its own.
  if (sync_again_) {
    sync_again_ = false;
    return true;
  }
  sync_running_ = false;
  return false;
}

ui::LatestPost<ShowRequest>& SdkServer::shows() {
  // Created on first use and only once, even when several connection threads ask together. The
  // closure copies the restore callback and the window handle, so it does not refer back to the
  // server that owns it.
  std::call_once(shows_once_, [this] {
    shows_.emplace([restore = context.restore, main = context.main](ShowRequest request) {
      if (restore) restore();
      // An empty request only brings the launcher forward, while one with a target also opens that
      // profile. upgrade() gives nothing once the window is gone, and the profile is then skipped.
      if (!request) return;
      if (auto w = main.upgrade()) w->invoke_open_profile(*request);
    });
  });
  return *shows_;
}

// ---- the server ----------------------------------------------------------------------------

std::optional<std::shared_ptr<platform::local_socket::Listener>> bind(const SdkServerContext& ctx) {
  const std::string endpoint =
      ctx.endpoint.empty() ? game_session::sdk_endpoint_name() : ctx.endpoint;
  auto listener = platform::local_socket::Listener::create(endpoint);
  if (!listener) {
    kLogger.warn(std::string(kDisabledLog) + endpoint, {{"error", listener.error().chain()}});
    return std::nullopt;
  }
  kLogger.info(kListeningLog, {{"endpoint", endpoint}});
  return std::make_shared<platform::local_socket::Listener>(std::move(*listener));
}

SharedServer spawn_thread(SdkServerContext context) {
  auto server = std::make_shared<SdkServer>();
  server->context = std::move(context);
  // When the endpoint cannot be opened the listener stays empty and listen() returns at once. The
  // launcher goes on without the game SDK, and the caller still gets a usable server object.
  if (auto listener = bind(server->context)) server->listener = *listener;
  try {
    // The thread shares ownership of the server, so it stays alive as long as listen() runs.
    std::thread([server] {
      platform::set_current_thread_name("sdk-server");
      listen(server);
    }).detach();
  } catch (const std::system_error&) {
    core::logging::panic("spawn sdk-server thread");
  }
  return server;
}

namespace {
void write_rejected(platform::Stream& stream, std::string_view reason) {
  // A failed write is ignored because the connection is being turned away in any case.
  if (auto line = halvo_sdk::write_server_message(sm::Rejected{std::string(reason)}))
    (void)stream.write_all(*line);
}

// reject() with its line through the server's limiter: any process of the user can repeat it.
void reject_limited(SdkServerState& state, platform::Stream& stream, std::string_view reason) {
  state.warn_limiter().log(kRejectedLog, {{"reason", reason}});
  write_rejected(stream, reason);
}
}  // namespace

void reject(platform::Stream& stream, std::string_view reason) {
  kLogger.warn(kRejectedLog, {{"reason", reason}});
  write_rejected(stream, reason);
}

void run_writer(const std::shared_ptr<platform::Stream>& stream, ReplyReceiver receiver) {
  // What queued while the last write ran goes out in one write, up to 64 KiB.
  constexpr std::size_t kBatchBytes = 64 * 1024;
  std::vector<SharedLine> lines;
  std::string batch;
  while (receiver.receive_some(lines, kBatchBytes)) {
    bool written = true;
    // A lone line is written straight from the shared buffer; only several waiting lines are
    // copied together.
    if (lines.size() == 1) {
      written = static_cast<bool>(stream->write_all(*lines.front()));
    } else {
      batch.clear();
      for (const auto& line : lines) batch += *line;
      written = static_cast<bool>(stream->write_all(batch));
    }
    // Releases the shared lines before waiting again, so a quiet connection does not hold on to
    // old messages.
    lines.clear();
    if (!written) break;
  }
  receiver.close();
}

namespace {

// The hello, its checks and the Welcome; the session when the game was welcomed.
std::optional<SdkSession> handshake(const SharedServer& server, platform::Stream& stream,
                                    halvo_sdk::LineReader& reader, std::int64_t pid) {
  const SdkServerContext& ctx = server->context;
  std::string line;
  if (reader.next(line) != halvo_sdk::LineStatus::line) return std::nullopt;

  const auto first = halvo_sdk::read_client_message(line);
  struct Captured {
    std::optional<halvo_sdk::ExpectedSession> running;
    std::uint64_t app_id = 0;
    std::string api_url;
    std::optional<std::string> token;
    std::optional<core::auth::AuthUserInfo> user;
  };
  // Game, token and account are copied in a single with() call, so they describe the same moment.
  // Checking them one at a time could mix the token of one game with the id of another.
  const Captured captured = ctx.state->with([](AppStateData& d) {
    Captured c;
    if (d.running_game)
      c.running =
          halvo_sdk::ExpectedSession{d.running_game->ipc_token, d.running_game->game_id.str()};
    if (d.running_game) c.app_id = d.running_game->app_id;
    c.api_url = d.config.api_url;
    c.token = d.config.auth_token;
    c.user = d.config.auth_user;
    return c;
  });
  const bool signed_in = captured.token.has_value() && captured.user.has_value();
  // Nothing below tests `first`, captured.running, the token or the user again before reading
  // them. hello_refusal() must therefore refuse an unreadable message, one that is not a Hello, a
  // missing game and a missing sign-in.
  if (auto refusal = halvo_sdk::hello_refusal(first, captured.running, signed_in)) {
    reject_limited(*server->state, stream, *refusal);
    return std::nullopt;
  }
  const auto& hello = std::get<cm::Hello>(*first);
  if (!server->state->reserve_process_slot(pid, ctx.max_connections_per_process)) {
    reject_limited(*server->state, stream, kTooManyConnections);
    return std::nullopt;
  }

  SdkSession session;
  // Given back once the connection's reader and writer have both ended.
  session.process_slot = std::shared_ptr<void>(
      nullptr, [state = server->state, pid](void*) { state->release_process_slot(pid); });
  session.jobs =
      std::make_shared<RequestTracker>(ctx.max_jobs_per_connection, ctx.max_waiting_requests);
  session.ipc_token = captured.running->token;
  session.game_id = captured.running->game_id;
  session.app_id = presence_app_id(captured.app_id);
  session.api_url = captured.api_url;
  session.session_token = *captured.token;
  session.user = {captured.user->id, captured.user->username,
                  captured.user->display_name.value_or(captured.user->username)};
  // Set before the Welcome, so forward_presence_event() can recognise the user's own chat messages
  // by the time this connection receives pushes.
  server->state->set_user_id(session.user.id);

  auto welcome =
      halvo_sdk::write_server_message(sm::Welcome{halvo_sdk::kProtocolVersion, session.user});
  // Written directly to the stream, before the reply channel exists, so no push can come ahead of
  // the Welcome. If it fails, destroying the session gives the process slot back.
  if (!welcome || !stream.write_all(*welcome)) return std::nullopt;
  kLogger.info(kConnectedLog, {{"game_id", session.game_id}, {"sdk_version", hello.sdk_version}});
  return session;
}

// A welcomed connection to its end: the reply channel and its writer, then the request loop.
void serve_session(const SharedServer& server, const std::shared_ptr<platform::Stream>& stream,
                   halvo_sdk::LineReader& reader, SdkSession session) {
  const SdkServerContext& ctx = server->context;
  // A game that does not read its replies is cut off at the bound: shutting the socket down
  // wakes the writer blocked on it and ends the reader's loop.
  auto channel = ReplyChannel::create(
      [weak = std::weak_ptr<platform::Stream>(stream), game_id = session.game_id] {
        kLogger.warn(kRepliesUnreadLog, {{"game_id", game_id}});
        if (auto s = weak.lock()) s->shutdown();
      },
      ctx.max_queued_reply_bytes);
  session.reply = channel.sender;
  // Registered before the writer starts; a push arriving in between waits in the queue.
  server->state->add_connection(channel.sender);
  // The writer holds the process slot too, so a process cannot free its slot while a writer is
  // still blocked on an old connection.
  const bool writer_started = start_thread(
      [stream, receiver = std::move(channel.receiver), slot = session.process_slot]() mutable {
        run_writer(stream, std::move(receiver));
      });
  // Drops this function's spare sender. From here on the channel is held by the session, the
  // server's list and unfinished jobs, and not by a copy that would last until this function
  // returns.
  channel.sender = {};
  if (!writer_started) {
    kLogger.error(kWriterFailedLog, {{"game_id", session.game_id}});
    server->state->remove_connection(session.reply);
    return;
  }
  // Both clients keep the API address captured at the hello for the whole connection, unlike the
  // jobs, which read the current one when they are requested.
  session.friends_client = make_client(ctx, session.api_url, std::nullopt);
  session.chat_client = make_client(ctx, session.api_url, kChatTimeout);

  std::string line;
  while (reader.next(line) == halvo_sdk::LineStatus::line) {
    // Checked after each line is read and before it is interpreted, so a message sent by the old
    // game is not applied to a new one.
    if (current_ipc_token(ctx.state) != session.ipc_token) break;
    auto message = halvo_sdk::read_client_message(line);
    // A malformed message gets an error without an id and costs the game only that message, not
    // the connection.
    if (!message) {
      session.reply.send(sm::Error{std::nullopt, std::string(kInvalidMessage)});
      continue;
    }
    if (!dispatch(server, session, std::move(*message))) break;
  }
  // Jobs still queued are dropped; running ones answer a game that may still read.
  session.jobs->close();
  kLogger.info(kDisconnectedLog, {{"game_id", session.game_id}});
  server->state->remove_connection(session.reply);
}

}  // namespace

// Does the whole job on the calling thread, waiting for the hello with no deadline of its own.
// listen() takes the route through admit() instead.
void serve_connection(const SharedServer& server, platform::Stream raw) {
  auto stream = std::make_shared<platform::Stream>(std::move(raw));
  auto reader = line_reader(stream);
  if (auto session = handshake(server, *stream, reader, platform::local_socket::peer_pid(*stream)))
    serve_session(server, stream, reader, std::move(*session));
}

namespace {

// The first line has arrived (or cannot come): the hello is answered here, and a welcomed
// connection goes on on its own thread.
void admit(const SharedServer& server, Waiting waiting) {
  // The reader may already have taken in bytes that follow the hello. The session thread must
  // carry on with this same reader, since a new one would lose those requests.
  auto reader = std::make_shared<halvo_sdk::LineReader>(
      line_reader(waiting.stream, std::move(waiting.prefix)));
  auto session = handshake(server, *waiting.stream, *reader, waiting.pid);
  if (!session) return;
  // If the thread cannot start, destroying the lambda releases the session and with it the process
  // slot.
  const bool started = start_thread(
      [server, stream = waiting.stream, reader, session = std::move(*session)]() mutable {
        platform::set_current_thread_name("sdk-conn");
        serve_session(server, stream, *reader, std::move(session));
      });
  if (!started) kLogger.error("Cannot start a game SDK connection thread; closing it");
}

void close_waiting(SdkServerState& state, const Waiting& w, std::string_view why) {
  state.debug_limiter().log(kNoHelloLog, {{"reason", why}});
  w.stream->shutdown();
}

// Makes room for one more connection of `pid`: past the process's own bound its oldest waiting
// connection goes, past the total bound the oldest of the process with the most waiting.
void make_room(SdkServerState& state, std::deque<Waiting>& waiting, std::int64_t pid,
               std::size_t max_total, std::size_t max_per_process) {
  std::map<std::int64_t, std::size_t> per_process;
  for (const auto& w : waiting) ++per_process[w.pid];
  std::optional<std::int64_t> evict;
  // For a new pid operator[] adds a count of 0, which does no harm, as the search below needs a
  // count above `most`. Suppose both bounds are 4 and pids 7, 7, 9, 7 wait: another from 9 is
  // within its own bound, but the total is reached, so the oldest of 7 goes. On a tie the lowest
  // pid is chosen, as the map is sorted.
  if (per_process[pid] >= max_per_process) {
    evict = pid;
  } else if (waiting.size() >= max_total) {
    std::size_t most = 0;
    for (const auto& [p, n] : per_process)
      if (n > most) {
        most = n;
        evict = p;
      }
  }
  if (!evict) return;
  // Oldest first: the first of that process is its oldest.
  const auto it = std::find_if(waiting.begin(), waiting.end(),
                               [&](const Waiting& w) { return w.pid == *evict; });
  if (it == waiting.end()) return;
  close_waiting(state, *it, "too many connections waiting");
  waiting.erase(it);
}

}  // namespace

// Runs until the listener is shut down or waiting fails. The waiting list belongs to this thread
// alone and needs no lock. Each pass drops expired connections, waits, admits those that are ready
// and then accepts at most one new one.
void listen(const SharedServer& server) {
  const auto listener = server->listener;
  if (!listener) return;
  using Clock = std::chrono::steady_clock;
  const SdkServerContext& ctx = server->context;
  // A configured 0 counts as 1, so one connection can always wait for its hello.
  const std::size_t max_waiting = std::max<std::size_t>(ctx.max_waiting_hellos, 1);
  const std::size_t max_per_process = std::max<std::size_t>(ctx.max_waiting_per_process, 1);
  auto& state = *server->state;
  // Oldest first: the front always has the earliest deadline.
  std::deque<Waiting> waiting;
  // After a failed accept (no descriptors left, say) the listener rests for a moment.
  Clock::time_point resting_until{};
  while (true) {
    auto now = Clock::now();
    while (!waiting.empty() && waiting.front().deadline <= now) {
      close_waiting(state, waiting.front(), "deadline");
      waiting.pop_front();
    }
    // While resting, the listener is left out of the wait below. A connection still pending would
    // otherwise make it readable at once and turn the failed accept into a busy loop.
    const bool accepting = now >= resting_until;
    // Plain pointers into `waiting`, which must not change until the wait has returned. Its
    // results use the same indexes.
    std::vector<const platform::Stream*> streams;
    streams.reserve(waiting.size());
    for (const auto& w : waiting) streams.push_back(w.stream.get());
    std::optional<Clock::time_point> wake;
    if (!waiting.empty()) wake = waiting.front().deadline;
    if (!accepting) wake = wake ? std::min(*wake, resting_until) : resting_until;
    std::optional<std::chrono::milliseconds> timeout;
    // Rounded up: with 0.4 ms left, rounding down would give 0 and spin until the deadline. The
    // 60-second cap is harmless, because waking early only starts another pass. With nothing
    // waiting and no rest there is no timeout.
    if (wake)
      timeout = std::clamp<std::chrono::milliseconds>(
          std::chrono::ceil<std::chrono::milliseconds>(*wake - now), std::chrono::milliseconds(0),
          std::chrono::milliseconds(60'000));
    auto ready =
        platform::wait_readable(accepting ? listener->native_handle() : -1, streams, timeout);
    if (!ready) {
      kLogger.error("Game SDK server cannot wait for connections",
                    {{"error", ready.error().chain()}});
      return;
    }

    // Connections whose first line is in come before new ones.
    std::deque<Waiting> still;
    // Entries are moved in their existing order, so `still` remains sorted by deadline. A stream
    // can be readable without a complete line, and it then goes back to waiting.
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      if (!ready->streams[i] || !first_line_ready(waiting[i]))
        still.push_back(std::move(waiting[i]));
      else
        admit(server, std::move(waiting[i]));
    }
    waiting.swap(still);

    if (!accepting || !ready->listener) continue;
    auto stream = listener->accept();
    if (!stream) {
      if (listener->is_shut_down()) break;
      kLogger.warn("Game SDK connection refused", {{"error", stream.error().chain()}});
      resting_until = Clock::now() + std::chrono::milliseconds(50);
      continue;
    }
    Waiting w{std::make_shared<platform::Stream>(std::move(*stream)),
              {},
              Clock::now() + ctx.hello_deadline,
              -1};
    // Read once at accept and kept, so the waiting bounds and the later process slot count the
    // same process.
    w.pid = platform::local_socket::peer_pid(*w.stream);
    // A game writes its hello as it connects: often it is in already.
    if (first_line_ready(w)) {
      admit(server, std::move(w));
      continue;
    }
    make_room(state, waiting, w.pid, max_waiting, max_per_process);
    waiting.push_back(std::move(w));
  }
  for (const auto& w : waiting) close_waiting(state, w, "server stopped");
}

// The result says whether the connection goes on. False comes from a reply that could not be
// queued.
bool dispatch(const SharedServer& server, const SdkSession& session,
              halvo_sdk::ClientMessage message) {
  return std::visit(Dispatcher{server, session}, message);
}

// ---- presence pushes -----------------------------------------------------------------------

void forward_presence_event(SdkServerState& state,
                            const presence::WsServerNotification& notification) {
  // With no game connected the event is dropped before any conversion; events are not stored for a
  // later connection.
  if (state.connection_count() == 0) return;
  const auto me = state.user_id();
  namespace in = presence::incoming;
  // Kinds with no counterpart for games give nullopt and go no further. For chat, the message is
  // marked as the user's own only when the user id is known and equals the sender's.
  std::optional<halvo_sdk::ServerMessage> push = std::visit(
      [&](const auto& n) -> std::optional<halvo_sdk::ServerMessage> {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, in::GameInvite>) {
          return sm::GameInvite{n.from_username, n.game_id, n.game_name, n.connect_string};
        } else if constexpr (std::is_same_v<N, in::PresenceUpdate>) {
          return sm::FriendPresence{n.user_id, n.status, n.current_game_id, n.rich_presence};
        } else if constexpr (std::is_same_v<N, in::FriendRequestReceived> ||
                             std::is_same_v<N, in::FriendRequestAccepted>) {
          return sm::FriendsChanged{};
        } else if constexpr (std::is_same_v<N, in::DirectMessage>) {
          return sm::ChatReceived{{n.id, n.sender_id, n.sender_display_name, n.recipient_id,
                                   n.content, me.has_value() && *me == n.sender_id, n.created_at}};
        } else if constexpr (std::is_same_v<N, in::UserTyping>) {
          return sm::Typing{n.sender_id, n.is_typing};
        } else {
          return std::nullopt;
        }
      },
      notification);
  if (push) state.push(*push);
}

void invite_friend(const core::http::Client& client,
                   const std::optional<presence::PresenceHandle>& presence,
                   const std::string& user_id, const std::string& game_id,
                   const std::string& session_token, const SharedAppState& state,
                   SdkServerState* server_state) {
  // With a server state the lines go through its limiters, since a game can repeat invitations.
  // Levels other than info use the warning limiter.
  const auto log = [&](core::logging::Level level, std::string_view message,
                       core::logging::Fields fields) {
    if (server_state == nullptr) return kLogger.log(level, message, fields);
    auto& limiter = level == core::logging::Level::info ? server_state->info_limiter()
                                                        : server_state->warn_limiter();
    limiter.log(message, fields);
  };
  auto friends = core::social::friends::fetch_friends(client, session_token);
  if (!friends) {
    log(core::logging::Level::warn, kInviteFailedLog, {{"error", friends.error().chain()}});
    return;
  }
  // Friendship is checked against a freshly fetched list, because the user id comes from the game.
  // Pending requests do not count, only "accepted". The entry also supplies the username that
  // send_invite() needs.
  const auto it = std::find_if(friends->begin(), friends->end(), [&](const auto& f) {
    return f.user_id == user_id && f.friendship_status == "accepted";
  });
  if (it == friends->end()) {
    log(core::logging::Level::warn, kInviteNotFriendLog, {{"user_id", user_id}});
    return;
  }
  struct Me {
    std::string id;
    std::string game_name;
  };
  // The title falls back to the game id when the game has closed since the request was made.
  const Me me = state->with([&](AppStateData& d) {
    Me m;
    if (d.config.auth_user) m.id = d.config.auth_user->id;
    m.game_name = d.running_game ? d.running_game->title : game_id;
    return m;
  });
  if (!presence || me.id.empty()) return;
  // The connect string names this user as the host: for the id "u1" it is "p2p:u1".
  presence::send_invite(*presence, it->username, game_id, me.game_name, "p2p:" + me.id);
  log(core::logging::Level::info, kInviteSentLog, {{"to", it->username}, {"game_id", game_id}});
}

// ---- the overlay UI host -------------------------------------------------------------------

base::Result<std::string> random_hex(std::size_t n) { return core::random_token::random_hex(n); }

base::Result<OverlayHost> spawn_overlay_ui_host(const SharedServer& server,
                                                const std::string& ipc_token,
                                                const std::string& game_id) {
  auto& state = *server->state;
  // Held through the whole start, so two requests at once cannot start two hosts; the second waits
  // and gets the first one's.
  std::lock_guard lock(state.overlay_mutex());
  auto& slot = state.overlay();
  // A wait of zero only asks whether the process has ended. A host still running is returned as it
  // is, with the endpoint and token it was started with.
  if (slot && slot->process && !slot->process->wait_for(std::chrono::milliseconds(0))) return *slot;
  // Cleared before any step that can fail, so an error leaves no dead host behind and the next
  // request starts afresh.
  slot.reset();

  auto suffix = random_hex(8);
  if (!suffix) return std::unexpected(suffix.error());
  auto token = random_hex(32);
  if (!token) return std::unexpected(token.error());
  const SdkServerContext& ctx = server->context;
  platform::process::SpawnOptions options;
  // By default the launcher starts its own executable in another mode; a configured program
  // replaces both the path and the arguments.
  if (ctx.overlay_program.empty()) {
    auto self = platform::executable::running();
    if (!self) return std::unexpected(self.error());
    options.program = self->string();
    options.args = {"--overlay-ui-host"};
  } else {
    options.program = ctx.overlay_program.string();
    options.args = ctx.overlay_args;
  }
  OverlayHost host{"halvolauncher-ui-" + *suffix, *token, nullptr};
  const std::string sdk_endpoint =
      ctx.endpoint.empty() ? game_session::sdk_endpoint_name() : ctx.endpoint;
  // The UI endpoint and token are the same values the OpenOverlayUi answer gives the game, which
  // is how the two find each other. The SDK endpoint follows the rule in bind(), so the host
  // reaches this server.
  options.env = {{"HALVO_SDK_ENDPOINT", sdk_endpoint},
                 {"HALVO_LAUNCHER_IPC_TOKEN", ipc_token},
                 {"HALVO_GAME_ID", game_id},
                 {"HALVO_UI_ENDPOINT", host.endpoint},
                 {"HALVO_UI_TOKEN", host.token}};
  auto child = platform::process::spawn(options);
  if (!child) return std::unexpected(child.error());
  host.process = std::make_shared<platform::process::Child>(std::move(*child));
  kLogger.info(kOverlayStartedLog, {{"pid", host.process->pid()}});
  // The slot's copy and the returned one share the process through a shared pointer.
  slot = host;
  return host;
}

void end_game_session(const SharedServer& server) {
  // Removes the senders from the push list only. A connection's own reader ends separately,
  // through its token check or when its stream ends.
  server->state->clear_connections();
  std::optional<OverlayHost> host;
  {
    std::lock_guard lock(server->state->overlay_mutex());
    // Taken out under the lock but stopped outside it, so the waits below do not hold up other
    // users of the overlay slot, and a later request cannot be given a host that is being stopped.
    host = std::exchange(server->state->overlay(), std::nullopt);
  }
  if (!host || !host->process) return;
  host->process->terminate();
  // Asks first and forces only after the grace period. The second wait is bounded too, so a
  // process that does not end cannot block the caller for good.
  if (!host->process->wait_for(kOverlayTermGrace)) {
    host->process->kill();
    host->process->wait_for(kOverlayTermGrace);
  }
}

// ---- presence ------------------------------------------------------------------------------

void publish_own_presence(const SdkServerContext& ctx) {
  auto handle = core_presence(ctx);
  if (!handle) return;
  // The presence is worked out from one view of the settings and the game, then sent after the
  // state is released. Without a game the activity stays empty, and own_presence() decides from
  // the status and offline mode alone.
  const auto own = ctx.state->with([](AppStateData& d) {
    std::optional<presence::PresenceActivity> activity;
    if (d.running_game)
      activity = presence::PresenceActivity{d.running_game->game_id.str(), d.running_game->title,
                                            d.running_game->rich_presence,
                                            presence_app_id(d.running_game->app_id)};
    return presence::own_presence(d.config.persona_status, d.config.offline_mode, activity);
  });
  presence::send_set_presence(*handle, own.status, own.game_id, own.app_id, own.rich_presence);
}

}  // namespace halvolauncher::sdk_server
