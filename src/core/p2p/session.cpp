#include "core/p2p/session.h"

#include <array>
#include <future>
#include <mutex>
#include <utility>

#include "core/logging/logging.h"
#include "core/p2p/seal.h"
#include "core/random_token.h"

namespace halvolauncher::core::p2p {

namespace {

constexpr logging::Logger kLogger{kLogTarget};
constexpr logging::Logger kIceLogger{logging::kIceAgentTarget};
constexpr std::size_t kBacklogLimit = 64;
// Datagrams that go out together: the game's, sealed, after each read of the game's socket; the
// peer's, opened, after each turn of the "p2p" thread's loop. Each batch keeps its storage.
constexpr std::size_t kToPeerBatch = 16;
constexpr std::size_t kToGameBatch = 32;

std::vector<platform::ice::Server> to_servers(const std::vector<IceServer>& servers) {
  std::vector<platform::ice::Server> out;
  for (const auto& server : servers) {
    for (const auto& url : server.urls) {
      auto address = parse_ice_url(url);
      if (!address) {
        kLogger.warn("P2P: ignored an ICE server address that does not read");
        continue;
      }
      out.push_back({address->turn, address->host, address->port, server.username.value_or(""),
                     server.credential.value_or("")});
    }
  }
  return out;
}

void install_ice_log() {
  static std::once_flag once;
  std::call_once(once, [] {
    platform::ice::set_log_sink([](bool is_error, std::string_view domain, std::string_view text) {
      if (is_error)
        kIceLogger.error(text, {{"domain", domain}});
      else
        kIceLogger.debug(text, {{"domain", domain}});
    });
  });
}

}  // namespace

// What the sessions dropped; shared with the game sockets' reader threads.
struct Drops {
  std::atomic<std::uint64_t> unauthentic{0}, replayed{0}, foreign{0}, oversized{0}, bad_signals{0};
};

std::int64_t now_ticks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// A session's state lives on the "p2p" thread, except the game side of its relay, which runs on
// its game socket's reader thread: `sealer`, `seal_buffer`, `to_peer`, `game_source` (written
// once, then published by `source_known`) and `oversize_logged` belong to that thread; `relaying`
// and `backlog` are shared under `path_mutex`. `agent` and `sealer` are set before the socket opens
// and the socket goes first when the session is dropped, so the reader never outlives them.
// The peer's datagrams are opened in the agent's receive callback on the "p2p" thread and go to
// the game together once the loop's turn ends, before it waits again: one thread wakes for them,
// not one that receives and another that delivers (a second thread's wake-up costs more than
// the send it takes over when the machine is busy).
struct Session {
  // The reader thread that uses the socket, the agent and the keys goes first.
  ~Session() { socket.reset(); }

  std::string id;
  std::string peer;
  bool hosting = false;  // this side hosts the world
  std::string game_id;
  std::string world_address;  // host side: the hosted game's address
  std::optional<KeyPair> key;
  std::optional<Sealer> sealer;
  std::optional<Opener> opener;
  std::unique_ptr<platform::ice::Agent> agent;
  std::unique_ptr<platform::ice::UdpSocket> socket;
  std::string game_source;  // joiner side: the joining game's local address
  std::atomic<bool> source_known{false};
  bool remote_credentials = false;
  // Local candidates wait until the offer or the answer has gone out, so that the peer knows
  // the session when they arrive.
  bool introduced = false;
  std::vector<std::string> local_candidates;
  std::vector<std::string> pending_candidates;
  bool connected = false;
  bool oversize_logged = false;
  // Whether game datagrams still go out (false once the session ends).
  std::atomic<bool> live{true};
  std::mutex path_mutex;
  std::atomic<bool> relaying{false};  // the pair is selected: sealed datagrams go straight out
  // Sealed datagrams of the world that came before this side's pair was selected.
  std::vector<Bytes> backlog;
  Bytes seal_buffer;  // reader thread, before the pair is selected
  // The game's sealed datagrams of the socket's current read (reader thread).
  std::array<Bytes, kToPeerBatch> to_peer;
  std::size_t to_peer_count = 0;
  // The peer's opened datagrams of the loop's current turn ("p2p" thread).
  std::array<Bytes, kToGameBatch> to_game;
  std::size_t to_game_count = 0;
  std::uint64_t connect_timer = 0;
  std::uint64_t idle_timer = 0;
  std::atomic<std::int64_t> last_activity{now_ticks()};
  std::shared_ptr<std::promise<base::Result<std::string>>> waiter;  // joiner side until connected
};

struct Engine::Impl : std::enable_shared_from_this<Engine::Impl> {
  EngineOptions options;
  // Sessions by id; touched on the "p2p" thread only.
  std::map<std::string, std::unique_ptr<Session>> sessions;
  std::atomic<std::size_t> count{0};
  std::atomic<bool> closed{false};
  std::shared_ptr<Drops> drops = std::make_shared<Drops>();

  void send(const Session& s, const Signal& signal) {
    if (options.send_signal) options.send_signal(s.peer, s.id, write_signal(signal));
  }

  Session* find(const std::string& id) {
    auto it = sessions.find(id);
    return it == sessions.end() ? nullptr : it->second.get();
  }

  // Ends a session: "bye" to the peer when asked, the joiner's waiter answered, the agent and
  // socket freed on a later turn of the loop (never inside their own callbacks).
  void end(const std::string& id, bool send_bye, std::string_view why) {
    auto it = sessions.find(id);
    if (it == sessions.end()) return;
    std::unique_ptr<Session> s = std::move(it->second);
    sessions.erase(it);
    count = sessions.size();
    s->live.store(false, std::memory_order_release);
    platform::ice::cancel(s->connect_timer);
    platform::ice::cancel(s->idle_timer);
    if (send_bye) send(*s, signal::Bye{});
    if (s->waiter) s->waiter->set_value(std::unexpected(base::Error(std::string(why))));
    kLogger.info("P2P: session ended", {{"session", s->id}, {"peer", s->peer}, {"reason", why}});
    platform::ice::post([doomed = std::shared_ptr<Session>(std::move(s))] {});
  }

  void reject(const std::string& peer, const std::string& session_id, const std::string& game_id,
              std::string_view reason) {
    if (options.refuse_join) return options.refuse_join(peer, game_id, session_id, reason);
    kLogger.warn(
        kRefusingLog,
        {{"peer", peer}, {"game_id", game_id}, {"session", session_id}, {"reason", reason}});
    if (options.send_signal)
      options.send_signal(peer, session_id, write_signal(signal::Reject{std::string(reason)}));
  }

  platform::ice::Agent::Callbacks agent_callbacks(const std::string& id) {
    std::weak_ptr<Impl> weak = weak_from_this();
    platform::ice::Agent::Callbacks cb;
    cb.on_candidate = [weak, id](std::string line) {
      auto self = weak.lock();
      if (!self) return;
      auto* s = self->find(id);
      if (!s) return;
      if (s->introduced)
        self->send(*s, signal::Candidate{std::move(line)});
      else
        s->local_candidates.push_back(std::move(line));
    };
    cb.on_connected = [weak, id] {
      if (auto self = weak.lock()) self->connected(id);
    };
    cb.on_failed = [weak, id] {
      if (auto self = weak.lock()) {
        auto* s = self->find(id);
        // Before a pair is selected more candidates may still come: the connect time-out
        // decides then.
        if (s && s->connected) self->end(id, true, "ICE failure");
      }
    };
    cb.on_datagram = [weak, id](std::span<const std::uint8_t> sealed) {
      if (auto self = weak.lock()) self->from_peer(id, sealed);
    };
    cb.on_batch_end = [weak, id] {
      if (auto self = weak.lock())
        if (auto* s = self->find(id)) flush_to_game(*s);
    };
    return cb;
  }

  void start_connect_timer(Session& s) {
    std::weak_ptr<Impl> weak = weak_from_this();
    s.connect_timer = platform::ice::post_after(options.limits.connect_timeout, [weak, id = s.id] {
      if (auto self = weak.lock()) {
        auto* found = self->find(id);
        if (found && !found->connected) self->end(id, true, kTimedOut);
      }
    });
  }

  void arm_idle(Session& s, std::chrono::milliseconds after) {
    std::weak_ptr<Impl> weak = weak_from_this();
    s.idle_timer = platform::ice::post_after(after, [weak, id = s.id] {
      auto self = weak.lock();
      if (!self) return;
      auto* found = self->find(id);
      if (!found) return;
      const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::duration(now_ticks() - found->last_activity.load()));
      const auto limit = self->options.limits.idle_timeout;
      if (idle >= limit) return self->end(id, true, "idle");
      self->arm_idle(*found, limit - idle);
    });
  }

  void introduced(Session& s) {
    s.introduced = true;
    for (auto& line : s.local_candidates) send(s, signal::Candidate{std::move(line)});
    s.local_candidates.clear();
  }

  void apply_candidates(Session& s) {
    if (!s.agent || !s.remote_credentials) return;
    for (const auto& line : s.pending_candidates)
      if (auto added = s.agent->add_remote_candidate(line); !added)
        kLogger.warn("P2P: dropped a candidate that does not read", {{"session", s.id}});
    s.pending_candidates.clear();
  }

  bool keys_from(Session& s, std::string_view peer_key) {
    auto secret = s.key->agree(peer_key);
    if (!secret) return false;
    const std::string self =
        options.current_user_id ? options.current_user_id() : options.self_user_id;
    const std::string& host_id = s.hosting ? self : s.peer;
    const std::string& joiner_id = s.hosting ? s.peer : self;
    auto keys = derive_keys(*secret, s.id, host_id, joiner_id);
    if (!keys) return false;
    s.sealer.emplace(s.hosting ? keys->host_to_joiner : keys->joiner_to_host);
    s.opener.emplace(s.hosting ? keys->joiner_to_host : keys->host_to_joiner);
    return true;
  }

  // The host's side talks to the hosted world from the start (the peer may send before this
  // side reports its pair); the joiner's side listens for the game once connected.
  bool open_game_socket(Session& s) {
    auto on_game = [session = &s, weak = weak_from_this(), drops = drops,
                    max = options.limits.max_datagram](std::span<const std::uint8_t> datagram,
                                                       const std::string& from) {
      from_game(*session, datagram, from, *drops, max, weak);
    };
    auto read_ended = [session = &s] { flush_to_peer(*session); };
    auto socket = s.hosting
                      ? platform::ice::UdpSocket::connect(s.world_address, on_game, read_ended)
                      : platform::ice::UdpSocket::bind_loopback(on_game, read_ended);
    if (!socket) {
      kLogger.error("P2P: cannot open the game's socket", {{"error", socket.error().chain()}});
      return false;
    }
    s.socket = std::move(*socket);
    return true;
  }

  // Opens one of the peer's datagrams (the replay window moves here only) and queues an
  // authentic one for the game; the agent's turn end sends the batch, and a full batch goes at
  // once. A game that does not read fills its socket's buffer and the datagrams past it
  // are dropped (the send does not wait), as they would be on a plain socket.
  void open_for_game(Session& s, std::span<const std::uint8_t> sealed) {
    auto opened = s.opener->open(sealed, s.to_game[s.to_game_count]);
    if (!opened) {
      (opened.error() == OpenFault::replayed || opened.error() == OpenFault::too_old
           ? drops->replayed
           : drops->unauthentic)++;
      kLogger.debug("P2P: dropped a peer datagram",
                    {{"session", s.id}, {"reason", describe(opened.error())}});
      return;
    }
    s.last_activity.store(now_ticks(), std::memory_order_relaxed);
    if (!s.socket || (!s.hosting && !s.source_known.load(std::memory_order_acquire))) return;
    if (++s.to_game_count == s.to_game.size()) flush_to_game(s);
  }

  static void flush_to_game(Session& s) {
    if (s.to_game_count == 0) return;
    static const std::string connected;  // the host's side sends to its connected world
    std::array<std::span<const std::uint8_t>, kToGameBatch> batch;
    for (std::size_t i = 0; i < s.to_game_count; ++i) batch[i] = s.to_game[i];
    if (s.socket)
      s.socket->send_all(std::span(batch).first(s.to_game_count),
                         s.hosting ? connected : s.game_source);
    s.to_game_count = 0;
  }

  // On the game socket's reader thread, once a read's datagrams are sealed.
  static void flush_to_peer(Session& s) {
    if (s.to_peer_count == 0) return;
    std::array<std::span<const std::uint8_t>, kToPeerBatch> batch;
    for (std::size_t i = 0; i < s.to_peer_count; ++i) batch[i] = s.to_peer[i];
    s.agent->send_all(std::span(batch).first(s.to_peer_count));
    s.to_peer_count = 0;
  }

  void connected(const std::string& id) {
    auto* s = find(id);
    if (!s || s->connected || !s->sealer) return;
    if (!s->socket && !open_game_socket(*s)) return end(id, true, kNegotiationFailed);
    s->connected = true;
    {
      std::lock_guard lock(s->path_mutex);
      for (const auto& sealed : s->backlog) s->agent->send(sealed);
      s->backlog.clear();
      s->relaying.store(true, std::memory_order_release);
    }
    platform::ice::cancel(s->connect_timer);
    s->connect_timer = 0;
    s->last_activity = now_ticks();
    arm_idle(*s, options.limits.idle_timeout);
    kLogger.info("P2P: session connected", {{"session", s->id}, {"peer", s->peer}});
    if (s->waiter) {
      s->waiter->set_value("127.0.0.1:" + std::to_string(s->socket->local_port()));
      s->waiter.reset();
    }
  }

  // On the game socket's reader thread: seal the game's datagram and send it to the peer.
  static void from_game(Session& s, std::span<const std::uint8_t> datagram, const std::string& from,
                        Drops& drops, std::size_t max_datagram, const std::weak_ptr<Impl>& weak) {
    if (!s.live.load(std::memory_order_acquire)) return;
    if (!s.hosting) {
      if (!s.source_known.load(std::memory_order_relaxed)) {
        s.game_source = from;
        s.source_known.store(true, std::memory_order_release);
      } else if (from != s.game_source) {
        ++drops.foreign;
        kLogger.debug("P2P: dropped a local datagram from another source", {{"session", s.id}});
        return;
      }
    }
    if (datagram.size() > max_datagram) {
      ++drops.oversized;
      if (!s.oversize_logged) {
        s.oversize_logged = true;
        kLogger.debug("P2P: dropped a game datagram over the size limit",
                      {{"session", s.id}, {"bytes", datagram.size()}});
      }
      return;
    }
    // Once the pair is selected the sealed datagram joins the read's batch; before, it waits in
    // the backlog.
    const bool relaying = s.relaying.load(std::memory_order_acquire);
    if (!s.sealer->seal(datagram, relaying ? s.to_peer[s.to_peer_count] : s.seal_buffer)) {
      s.live.store(false, std::memory_order_release);
      platform::ice::post([weak, id = s.id] {
        if (auto self = weak.lock()) self->end(id, true, "sealing failed");
      });
      return;
    }
    s.last_activity.store(now_ticks(), std::memory_order_relaxed);
    if (relaying) {
      if (++s.to_peer_count == s.to_peer.size()) flush_to_peer(s);
      return;
    }
    std::lock_guard lock(s.path_mutex);
    if (s.relaying.load(std::memory_order_relaxed))
      s.agent->send(s.seal_buffer);
    else if (s.backlog.size() < kBacklogLimit)
      s.backlog.push_back(s.seal_buffer);
  }

  void from_peer(const std::string& id, std::span<const std::uint8_t> sealed) {
    auto* s = find(id);
    if (!s || !s->opener) return;
    // Before the game's socket is open the datagram is still checked (and the window moved).
    open_for_game(*s, sealed);
  }

  // ------------------------------------------------------------------------------------------
  // Signals.

  void on_signal(const std::string& from, const std::string& session_id, const Signal& sig) {
    auto* s = find(session_id);
    if (s != nullptr && s->peer != from) {
      ++drops->bad_signals;
      kLogger.warn("P2P: dropped a signal from a user who is not the session's peer",
                   {{"session", session_id}, {"from", from}});
      return;
    }
    if (s == nullptr) {
      if (const auto* offer = std::get_if<signal::Offer>(&sig))
        return on_offer(from, session_id, *offer);
      // Answers and candidates of sessions that ended meanwhile are expected; nothing to do.
      kLogger.debug("P2P: signal for no session", {{"session", session_id}});
      return;
    }
    std::visit(
        [&](const auto& m) {
          using M = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<M, signal::Answer>) {
            if (s->hosting || s->remote_credentials) return;
            if (!keys_from(*s, m.key)) return end(session_id, true, kNegotiationFailed);
            if (!s->agent->set_remote_credentials({m.ufrag, m.pwd}))
              return end(session_id, true, kNegotiationFailed);
            s->remote_credentials = true;
            apply_candidates(*s);
          } else if constexpr (std::is_same_v<M, signal::Candidate>) {
            s->pending_candidates.push_back(m.candidate);
            apply_candidates(*s);
          } else if constexpr (std::is_same_v<M, signal::Reject>) {
            if (s->hosting) return;
            end(session_id, false, m.reason);
          } else if constexpr (std::is_same_v<M, signal::Bye>) {
            end(session_id, false, s->connected ? "bye" : kNegotiationFailed);
          } else {
            kLogger.debug("P2P: repeated offer dropped", {{"session", session_id}});
          }
        },
        sig);
  }

  void on_offer(const std::string& from, const std::string& session_id,
                const signal::Offer& offer) {
    if (closed) return reject(from, session_id, offer.game_id, kNotInitialised);
    const auto world = options.hosted_world ? options.hosted_world() : std::nullopt;
    // The platform hands a join to every launcher of the account: one that hosts no world stays
    // silent, so that its refusal never overtakes the answer of the one that hosts.
    if (!world) {
      kLogger.debug("P2P: join request while hosting no world; left to the account's host",
                    {{"peer", from}, {"game_id", offer.game_id}, {"session", session_id}});
      return;
    }
    if (world->game_id != offer.game_id)
      return reject(from, session_id, offer.game_id, kNotHosting);
    std::size_t in_world = 0;
    for (const auto& [id, other] : sessions)
      if (other->hosting && other->game_id == offer.game_id) ++in_world;
    if (in_world >= options.limits.sessions_per_world)
      return reject(from, session_id, offer.game_id, kWorldFull);
    auto s = std::make_unique<Session>();
    s->id = session_id;
    s->peer = from;
    s->hosting = true;
    s->game_id = offer.game_id;
    s->world_address = world->address;
    sessions.emplace(session_id, std::move(s));
    count = sessions.size();
    // The friend check and the server list are backend calls: off this thread.
    std::weak_ptr<Impl> weak = weak_from_this();
    auto check = [weak, from, session_id, offer] {
      auto self = weak.lock();
      if (!self) return;
      const bool is_friend = self->options.is_friend && self->options.is_friend(from);
      auto servers = is_friend && self->options.ice_servers ? self->options.ice_servers()
                                                            : std::vector<IceServer>{};
      platform::ice::post([weak, from, session_id, offer, is_friend, servers] {
        if (auto self = weak.lock()) self->accept(from, session_id, offer, is_friend, servers);
      });
    };
    if (options.run_blocking)
      options.run_blocking(std::move(check));
    else
      check();
  }

  void accept(const std::string& from, const std::string& session_id, const signal::Offer& offer,
              bool is_friend, const std::vector<IceServer>& servers) {
    auto* s = find(session_id);
    if (!s) return;
    auto refuse = [&](std::string_view reason) {
      auto it = sessions.find(session_id);
      platform::ice::post([doomed = std::shared_ptr<Session>(std::move(it->second))] {});
      sessions.erase(it);
      count = sessions.size();
      reject(from, session_id, offer.game_id, reason);
    };
    if (!is_friend) return refuse(kNotAFriend);
    auto key = KeyPair::generate();
    if (!key) return refuse(kNegotiationFailed);
    s->key.emplace(std::move(*key));
    if (!keys_from(*s, offer.key)) return refuse(kNegotiationFailed);
    auto agent = platform::ice::Agent::create(false, to_servers(servers), options.relay_only,
                                              agent_callbacks(session_id), options.local_addresses);
    if (!agent) {
      kLogger.error("P2P: cannot start the ICE agent", {{"error", agent.error().chain()}});
      return refuse(kNegotiationFailed);
    }
    s->agent = std::move(*agent);
    if (!s->agent->set_remote_credentials({offer.ufrag, offer.pwd}) || !open_game_socket(*s))
      return refuse(kNegotiationFailed);
    s->remote_credentials = true;
    const auto own = s->agent->local_credentials();
    send(*s, signal::Answer{own.ufrag, own.pwd, s->key->public_key_base64()});
    introduced(*s);
    apply_candidates(*s);
    start_connect_timer(*s);
    kLogger.info("P2P: accepted a friend's join request",
                 {{"session", session_id}, {"peer", from}});
  }
};

std::shared_ptr<Engine> Engine::create(EngineOptions options) {
  install_ice_log();
  return std::shared_ptr<Engine>(new Engine(std::move(options)));
}

Engine::Engine(EngineOptions options) : impl_(std::make_shared<Impl>()) {
  impl_->options = std::move(options);
}

Engine::~Engine() {
  // The sessions live on the "p2p" thread: they end there (an engine that never had one does
  // not start that thread for this).
  platform::ice::post_if_started([impl = impl_] {
    impl->closed = true;
    std::vector<std::string> ids;
    for (const auto& [id, s] : impl->sessions) ids.push_back(id);
    for (const auto& id : ids) impl->end(id, true, "closed");
  });
}

std::size_t Engine::session_count() const { return impl_->count.load(); }

DropCounts Engine::drops() const {
  const Drops& d = *impl_->drops;
  return {d.unauthentic.load(), d.replayed.load(), d.foreign.load(), d.oversized.load(),
          d.bad_signals.load()};
}

void Engine::handle_signal(const std::string& from_user_id, const std::string& session_id,
                           const nlohmann::json& payload) {
  auto sig = read_signal(payload);
  if (!sig) {
    ++impl_->drops->bad_signals;
    kLogger.warn("P2P: dropped a signal that does not read",
                 {{"from", from_user_id}, {"error", sig.error().chain()}});
    return;
  }
  if (from_user_id.empty() || session_id.empty()) {
    ++impl_->drops->bad_signals;
    kLogger.warn("P2P: dropped a signal without its sender or session");
    return;
  }
  platform::ice::post([impl = impl_, from_user_id, session_id, sig = std::move(*sig)] {
    impl->on_signal(from_user_id, session_id, sig);
  });
}

void Engine::undeliverable(const std::string& session_id, std::string_view reason) {
  if (session_id.empty()) return;
  platform::ice::post([impl = impl_, session_id, reason = std::string(reason)] {
    const auto* s = impl->find(session_id);
    // Only this user's own join, before it connects: a hosted session ends by its own rules.
    if (s == nullptr || s->hosting || s->connected) return;
    impl->end(session_id, false, reason);
  });
}

base::Result<std::string> Engine::join(const std::string& friend_user_id,
                                       const std::string& game_id) {
  if (impl_->closed) return std::unexpected(base::Error(std::string(kNotInitialised)));
  // Joins go only to accepted friends, as offers are accepted only from them.
  if (impl_->options.is_friend && !impl_->options.is_friend(friend_user_id)) {
    kLogger.warn("P2P: refused to join a user who is not a friend", {{"peer", friend_user_id}});
    return std::unexpected(base::Error(std::string(kNotAFriend)));
  }
  auto session_id = random_token::random_hex(16);
  if (!session_id)
    return std::unexpected(base::Error(std::string(kNegotiationFailed), session_id.error()));
  auto key = KeyPair::generate();
  if (!key) return std::unexpected(base::Error(std::string(kNegotiationFailed), key.error()));
  std::vector<IceServer> servers;
  if (impl_->options.ice_servers) servers = impl_->options.ice_servers();
  auto waiter = std::make_shared<std::promise<base::Result<std::string>>>();
  auto answer = waiter->get_future();
  platform::ice::post([impl = impl_, friend_user_id, game_id, id = *session_id,
                       key = std::make_shared<KeyPair>(std::move(*key)), servers, waiter] {
    if (impl->closed)
      return waiter->set_value(std::unexpected(base::Error(std::string(kNotInitialised))));
    auto s = std::make_unique<Session>();
    s->id = id;
    s->peer = friend_user_id;
    s->game_id = game_id;
    s->key.emplace(std::move(*key));
    s->waiter = waiter;
    auto* raw = s.get();
    impl->sessions.emplace(id, std::move(s));
    impl->count = impl->sessions.size();
    auto agent =
        platform::ice::Agent::create(true, to_servers(servers), impl->options.relay_only,
                                     impl->agent_callbacks(id), impl->options.local_addresses);
    if (!agent) {
      kLogger.error("P2P: cannot start the ICE agent", {{"error", agent.error().chain()}});
      return impl->end(id, false, kNegotiationFailed);
    }
    raw->agent = std::move(*agent);
    const auto own = raw->agent->local_credentials();
    impl->send(*raw, signal::Offer{game_id, own.ufrag, own.pwd, raw->key->public_key_base64()});
    impl->introduced(*raw);
    impl->start_connect_timer(*raw);
    kLogger.info("P2P: asked a friend to join their world",
                 {{"session", id}, {"peer", friend_user_id}, {"game_id", game_id}});
  });
  return answer.get();
}

void Engine::end_all() {
  platform::ice::post_if_started([impl = impl_] {
    std::vector<std::string> ids;
    for (const auto& [id, s] : impl->sessions) ids.push_back(id);
    for (const auto& id : ids) impl->end(id, true, "game session ended");
  });
}

void Engine::close() {
  impl_->closed = true;
  end_all();
}

}  // namespace halvolauncher::core::p2p
