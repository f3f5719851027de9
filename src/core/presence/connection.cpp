#include "core/presence/connection.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "base/header_value.h"
#include "base/text.h"
#include "core/asio.h"
#include "core/http.h"
#include "core/logging/logging.h"

namespace halvolauncher::core::presence {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr logging::Logger kLog{kLogTarget};

// What a queued message costs beyond its frame text (the list node, the message, the index).
constexpr std::size_t kQueuedEntryCost = 128;

// How long an open connection may take to end once its end was asked for (every handle gone, or
// a disconnect request): the messages still waiting, "offline" and the close frame. Past it the
// socket is closed, so a server that reads nothing never holds the connection.
constexpr std::chrono::seconds kGoodbyeTimeout{2};

// The frame text of a message; empty when it cannot be written (text that is not UTF-8).
std::string frame_of(const WsClientMessage& message) {
  auto text = write_client_message(message);
  return text ? std::move(*text) : std::string();
}

// ---- pure rules --------------------------------------------------------------------------------

std::string normalize_status(std::string_view status) {
  for (std::string_view kept : {"away", "busy", "in_game", "invisible"})
    if (status == kept) return std::string(kept);
  return "online";
}

std::string websocket_url(std::string_view api_url) {
  while (!api_url.empty() && api_url.back() == '/') api_url.remove_suffix(1);
  const std::string lower = base::text::to_ascii_lower(api_url.substr(0, 8));
  auto starts = [&](std::string_view p) { return lower.rfind(p, 0) == 0; };
  std::string url;
  if (starts("https://"))
    url = "wss://" + std::string(api_url.substr(8));
  else if (starts("http://"))
    url = "ws://" + std::string(api_url.substr(7));
  else if (starts("wss://"))
    url = "wss://" + std::string(api_url.substr(6));
  else if (starts("ws://"))
    url = "ws://" + std::string(api_url.substr(5));
  else
    url = "wss://" + std::string(api_url);
  return url + "/ws";
}

OwnPresence own_presence(std::string_view persona_status, bool offline,
                         const std::optional<PresenceActivity>& activity) {
  if (offline || persona_status == "offline") return {"offline", {}, {}, {}};
  if (persona_status == "invisible") return {"invisible", {}, {}, {}};
  if (activity) {
    std::string rich;
    if (persona_status == "away")
      rich = "Jogando " + activity->game_name + " (Ausente)";
    else if (activity->rich_presence)
      rich = *activity->rich_presence;
    else
      rich = "Jogando " + activity->game_name;
    return {"in_game", activity->game_id, std::move(rich), activity->app_id};
  }
  if (persona_status == "away") return {"away", {}, {}, {}};
  return {"online", {}, {}, {}};
}

namespace {

struct Endpoint {
  bool tls = false;
  std::string host;  // without brackets
  std::string port;
  std::string host_header;
  std::string target;
};

base::Result<Endpoint> parse_endpoint(const std::string& url) {
  Endpoint e;
  std::string_view rest(url);
  if (rest.rfind("wss://", 0) == 0) {
    e.tls = true;
    rest.remove_prefix(6);
  } else if (rest.rfind("ws://", 0) == 0) {
    rest.remove_prefix(5);
  } else {
    return base::fail("unsupported scheme");
  }
  const std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  e.target = end == std::string_view::npos ? "/" : std::string(rest.substr(end));
  if (e.target.front() != '/') e.target.insert(0, "/");
  if (authority.find('@') != std::string_view::npos) return base::fail("user info in address");
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return base::fail("unclosed IPv6 address");
    e.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return base::fail("bad port");
      port = after.substr(1);
    }
  } else {
    const std::size_t colon = authority.rfind(':');
    e.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (e.host.empty()) return base::fail("empty host");
  if (port.empty()) {
    e.port = e.tls ? "443" : "80";
  } else {
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos ||
        std::stoul(std::string(port)) > 65535)
      return base::fail("bad port");
    e.port = std::string(port);
  }
  if (!e.tls && !http::is_loopback_host(e.host))
    return base::fail("plain ws is only allowed to a loopback address");
  e.host_header = (e.host.find(':') != std::string::npos ? "[" + e.host + "]" : e.host);
  if (!port.empty()) e.host_header += ":" + e.port;
  return e;
}

}  // namespace

// ---- shared state ------------------------------------------------------------------------------

struct PresenceHandle::Shared : std::enable_shared_from_this<Shared> {
  std::shared_ptr<void> keepalive;  // keeps the io_context alive for the timer below
  asio::strand<asio::any_io_executor> strand;
  asio::steady_timer wake;  // touched only on the strand: the task's wait, cut short by poke()

  std::string url;
  std::string token;
  Settings settings;

  // The commands waiting for the socket, each with its frame text (empty for the queue
  // commands). A typing notice waiting for the same target, or a presence message waiting, is
  // replaced in place by the newer one. Past `settings.max_queued_bytes` the queue is emptied and
  // the connection is dropped: the next one announces the latest presence first.
  struct Queued {
    WsClientMessage message;
    std::string frame;
  };
  std::mutex queue_mutex;
  std::list<Queued> queue;
  std::unordered_map<std::string, std::list<Queued>::iterator> typing_waiting;
  std::optional<std::list<Queued>::iterator> presence_waiting;
  std::size_t queued_bytes = 0;
  bool handles_gone = false;
  bool task_ended = false;
  std::atomic<bool> overflowed{false};  // the open connection is to be dropped
  // Closes the open connection's socket; set and called on the strand only.
  std::function<void()> abort_connection;
  // Cuts the connection being set up (name lookup, TCP connect, TLS handshake, WebSocket
  // upgrade) by closing its socket; set and called on the strand only.
  std::function<void()> abort_setup;
  // The goodbye deadline of the open connection (strand only): `connection_serial` counts the
  // connections served, `goodbye_for` is the one whose deadline runs, `goodbye_expired` tells
  // that the deadline closed its socket.
  asio::steady_timer goodbye_timer;
  std::uint64_t connection_serial = 0;
  std::uint64_t goodbye_for = 0;
  bool goodbye_expired = false;
  logging::RepeatLimiter overflow_log{kLog, logging::Level::warn};
  logging::RepeatLimiter unwritable_log{kLog, logging::Level::warn};

  std::atomic<bool> connected{false};
  std::atomic<bool> offline_requested{false};

  mutable std::mutex presence_mutex;
  outgoing::SetPresence last;

  // Held while the handler runs; recursive so that a handler may drop a handle itself.
  std::recursive_mutex handler_mutex;
  bool handler_closed = false;
  Handler handler;

  Shared(runtime::Runtime& rt)
      : keepalive(rt.keepalive()),
        strand(asio::make_strand(rt.executor())),
        wake(strand),
        goodbye_timer(strand) {}

  void poke() {
    asio::post(strand, [self = shared_from_this()] { self->wake.cancel(); });
  }

  static std::size_t cost(const Queued& q) { return q.frame.size() + kQueuedEntryCost; }

  // On the strand: starts the open connection's goodbye deadline, once per connection.
  void start_goodbye_deadline() {
    if (!abort_connection || goodbye_for == connection_serial) return;
    goodbye_for = connection_serial;
    goodbye_timer.expires_after(kGoodbyeTimeout);
    goodbye_timer.async_wait(
        [self = shared_from_this(), serial = connection_serial](beast::error_code ec) {
          if (ec || self->connection_serial != serial || !self->abort_connection) return;
          self->goodbye_expired = true;
          self->abort_connection();
        });
  }
  // An end was asked for (every handle gone, a disconnect request). With every handle gone a
  // connection being set up is cut at once: nobody is left to be served by it. A disconnect
  // request waits for the setup, which sends the stored presence and then the goodbye; an open
  // connection gets its goodbye deadline.
  void post_goodbye_deadline() {
    asio::post(strand, [self = shared_from_this()] {
      if (self->abort_setup && self->closed())
        self->abort_setup();
      else
        self->start_goodbye_deadline();
    });
  }

  void push(WsClientMessage message) {
    const bool disconnect = std::holds_alternative<outgoing::Disconnect>(message);
    const bool command = disconnect || std::holds_alternative<outgoing::Reconnect>(message);
    std::string frame = command ? std::string() : frame_of(message);
    if (!command && frame.empty()) {
      unwritable_log.log("Dropped a presence message that cannot be written as JSON text");
      return;
    }
    bool overflow = false;
    {
      std::lock_guard lock(queue_mutex);
      if (task_ended || handles_gone) return;
      std::list<Queued>::iterator* waiting = nullptr;
      const auto* typing = std::get_if<outgoing::Typing>(&message);
      if (typing) {
        if (auto it = typing_waiting.find(typing->target_user_id); it != typing_waiting.end())
          waiting = &it->second;
      } else if (std::holds_alternative<outgoing::SetPresence>(message) && presence_waiting) {
        waiting = &*presence_waiting;
      }
      if (waiting) {
        Queued& q = **waiting;
        queued_bytes -= cost(q);
        q.message = std::move(message);
        q.frame = std::move(frame);
        queued_bytes += cost(q);
      } else {
        std::string target = typing ? typing->target_user_id : std::string();
        const bool presence = std::holds_alternative<outgoing::SetPresence>(message);
        auto it = queue.insert(queue.end(), Queued{std::move(message), std::move(frame)});
        queued_bytes += cost(*it);
        if (typing) typing_waiting.emplace(std::move(target), it);
        if (presence) presence_waiting = it;
      }
      if (queued_bytes > settings.max_queued_bytes) {
        // Keep only the hold-down state the caller asked for last; every message goes.
        std::optional<Queued> last_command;
        for (auto& q : queue)
          if (q.frame.empty()) last_command = std::move(q);
        clear_queue();
        if (last_command) {
          queue.push_back(std::move(*last_command));
          queued_bytes = cost(queue.back());
        }
        overflowed = true;
        overflow = true;
      }
    }
    // A disconnect ends the connection within the goodbye deadline, also behind messages that a
    // server which reads nothing never takes.
    if (disconnect) post_goodbye_deadline();
    if (overflow) {
      overflow_log.log("Presence send queue over its limit; dropping the connection",
                       {{"limit_bytes", settings.max_queued_bytes}});
      asio::post(strand, [self = shared_from_this()] {
        if (self->abort_connection) self->abort_connection();
      });
    }
    poke();
  }

  // Under queue_mutex.
  void clear_queue() {
    queue.clear();
    typing_waiting.clear();
    presence_waiting.reset();
    queued_bytes = 0;
  }

  bool closed() {
    std::lock_guard lock(queue_mutex);
    return handles_gone;
  }

  std::optional<Queued> pop() {
    std::lock_guard lock(queue_mutex);
    if (queue.empty()) return std::nullopt;
    auto first = queue.begin();
    if (const auto* typing = std::get_if<outgoing::Typing>(&first->message))
      typing_waiting.erase(typing->target_user_id);
    if (presence_waiting && *presence_waiting == first) presence_waiting.reset();
    queued_bytes -= cost(*first);
    Queued q = std::move(*first);
    queue.pop_front();
    return q;
  }

  void end_task() {
    std::lock_guard lock(queue_mutex);
    task_ended = true;
    clear_queue();
  }

  void deliver(WsServerNotification n) {
    std::lock_guard lock(handler_mutex);
    if (handler_closed || !handler) return;
    try {
      handler(std::move(n));
    } catch (const std::exception& e) {
      kLog.error("Presence notification handler failed", {{"error", e.what()}});
    }
  }

  // The handle's drop: after this returns the handler is never called again.
  void close_from_handle() {
    {
      std::lock_guard lock(handler_mutex);
      handler_closed = true;
    }
    {
      std::lock_guard lock(queue_mutex);
      handles_gone = true;
    }
    post_goodbye_deadline();
    poke();
  }

  // After the goodbye deadline closed the socket with a disconnect request still waiting: the
  // request and the messages before it go (the server took none of them). False when no
  // disconnect request waits.
  bool take_waiting_disconnect() {
    std::lock_guard lock(queue_mutex);
    auto it = std::find_if(queue.begin(), queue.end(), [](const Queued& q) {
      return std::holds_alternative<outgoing::Disconnect>(q.message);
    });
    if (it == queue.end()) return false;
    const auto end = std::next(it);
    for (auto q = queue.begin(); q != end; ++q) {
      queued_bytes -= cost(*q);
      if (const auto* typing = std::get_if<outgoing::Typing>(&q->message))
        typing_waiting.erase(typing->target_user_id);
      if (presence_waiting && *presence_waiting == q) presence_waiting.reset();
    }
    queue.erase(queue.begin(), end);
    return true;
  }

  std::string header_status() {
    std::lock_guard lock(presence_mutex);
    return normalize_status(last.status);
  }
  outgoing::SetPresence first_message() {
    std::lock_guard lock(presence_mutex);
    return last;
  }

  // Waits for `delay`; false when the handles went away first.
  asio::awaitable<bool> wait_or_close(Clock::duration delay) {
    const auto deadline = Clock::now() + delay;
    while (!closed() && Clock::now() < deadline) {
      wake.expires_at(deadline);
      beast::error_code ec;
      co_await wake.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
    co_return !closed();
  }

  // The next queued command; none once the handles went away.
  asio::awaitable<std::optional<WsClientMessage>> next_command() {
    for (;;) {
      if (closed()) co_return std::nullopt;
      if (auto q = pop()) co_return std::move(q->message);
      wake.expires_at(Clock::time_point::max());
      beast::error_code ec;
      co_await wake.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
  }
};

struct PresenceHandle::Owner {
  explicit Owner(std::shared_ptr<Shared> s) : shared(std::move(s)) {}
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  ~Owner() { shared->close_from_handle(); }
  std::shared_ptr<Shared> shared;
};

PresenceHandle::PresenceHandle(std::shared_ptr<Shared> shared)
    : shared_(shared), owner_(std::make_shared<Owner>(std::move(shared))) {}

bool PresenceHandle::connected() const { return shared_->connected; }
bool PresenceHandle::offline_requested() const { return shared_->offline_requested; }
outgoing::SetPresence PresenceHandle::last_presence() const { return shared_->first_message(); }

// ---- the socket task ---------------------------------------------------------------------------

namespace {

using Shared = PresenceHandle::Shared;

enum class End {
  refused,     // HTTP 401
  failed,      // the handshake failed otherwise
  dropped,     // an open connection ended
  by_request,  // a disconnect request
  closed,      // the handles went away
};

struct Attempt {
  End end;
  std::string error;
};

// What a connection attempt comes to when it cannot go on: the end when every handle went
// meanwhile, else a failure to retry.
Attempt setup_ended(Shared& s, std::string why) {
  if (s.closed()) return Attempt{End::closed, {}};
  return Attempt{End::failed, std::move(why)};
}

// Marks the steps up to an open connection: while it lives, `Shared::abort_setup` cuts them.
struct SetupScope {
  explicit SetupScope(Shared& s) : s(s) {}
  SetupScope(const SetupScope&) = delete;
  SetupScope& operator=(const SetupScope&) = delete;
  ~SetupScope() { s.abort_setup = nullptr; }
  Shared& s;
};

template <class WS>
void set_setup_abort(Shared& s, WS& ws) {
  s.abort_setup = [&ws] {
    beast::error_code ec;
    beast::get_lowest_layer(ws).socket().close(ec);
  };
}

// Coroutine arguments are plain references to the caller's named locals: g++ 12 mishandles
// temporaries converted into coroutine parameters.
asio::awaitable<bool> write_frame(auto& ws, const std::string& text) {
  if (text.empty()) co_return false;
  ws.text(true);
  beast::error_code ec;
  co_await ws.async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
  co_return !ec;
}

// Publishes "offline" and closes; failures are of no interest any more.
asio::awaitable<void> say_goodbye(auto& ws) {
  const std::string offline = frame_of(outgoing::SetPresence{"offline", {}, {}, {}});
  co_await write_frame(ws, offline);
  beast::error_code ec;
  co_await ws.async_close(websocket::close_reason(), asio::redirect_error(asio::use_awaitable, ec));
}

template <class WS>
asio::awaitable<void> read_frames(std::shared_ptr<Shared> s, WS& ws, bool& done,
                                  asio::steady_timer& done_timer) {
  beast::flat_buffer buffer;
  for (;;) {
    beast::error_code ec;
    co_await ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) break;
    if (ws.got_text()) {
      auto n = read_notification(beast::buffers_to_string(buffer.data()));
      if (n) s->deliver(std::move(*n));
    }
    buffer.consume(buffer.size());
  }
  done = true;
  done_timer.cancel();
  s->wake.cancel();
}

// Steps of an open connection: the first message, then commands, pings and frames.
template <class WS>
asio::awaitable<End> serve(std::shared_ptr<Shared> s, WS& ws) {
  s->connected = true;
  s->overflowed = false;  // an overflow while no connection was up emptied the queue already
  s->abort_connection = [&ws] {
    beast::error_code ec;
    beast::get_lowest_layer(ws).socket().close(ec);
  };
  ++s->connection_serial;
  s->goodbye_expired = false;
  kLog.info(std::string(kConnectedLog));
  const std::string first = frame_of(s->first_message());
  co_await write_frame(ws, first);

  bool reader_done = false;
  asio::steady_timer done_timer(s->strand);
  asio::co_spawn(s->strand, read_frames(s, ws, reader_done, done_timer), asio::detached);

  auto next_ping = Clock::now();
  End end = End::dropped;
  for (;;) {
    if (reader_done) break;
    if (s->overflowed) break;
    if (s->closed()) {
      s->start_goodbye_deadline();
      co_await say_goodbye(ws);
      end = End::closed;
      break;
    }
    if (auto command = s->pop()) {
      if (std::holds_alternative<outgoing::Disconnect>(command->message)) {
        s->offline_requested = true;
        s->start_goodbye_deadline();
        co_await say_goodbye(ws);
        end = End::by_request;
        break;
      }
      if (std::holds_alternative<outgoing::Reconnect>(command->message)) {
        s->offline_requested = false;
        continue;
      }
      const std::string text = std::move(command->frame);
      const bool sent = co_await write_frame(ws, text);
      if (!sent) break;
      continue;
    }
    if (Clock::now() >= next_ping) {
      static const std::string ping = frame_of(outgoing::Ping{});
      const bool sent = co_await write_frame(ws, ping);
      if (!sent) break;
      next_ping += s->settings.ping_interval;
      continue;
    }
    s->wake.expires_at(next_ping);
    beast::error_code ec;
    co_await s->wake.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
  if (s->goodbye_expired && end == End::dropped) {
    // The deadline cut a write to a server that reads nothing: end as was asked.
    if (s->closed()) {
      end = End::closed;
    } else if (s->take_waiting_disconnect()) {
      s->offline_requested = true;
      end = End::by_request;
    }
  }
  s->connected = false;
  s->abort_connection = nullptr;
  s->goodbye_timer.cancel();
  beast::error_code ec;
  beast::get_lowest_layer(ws).socket().close(ec);
  while (!reader_done) {
    done_timer.expires_at(Clock::time_point::max());
    co_await done_timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
  co_return end;
}

template <class WS>
asio::awaitable<Attempt> handshake_and_serve(std::shared_ptr<Shared> s, WS& ws, const Endpoint& e) {
  const std::string status = s->header_status();
  std::optional<std::string> auth;
  if (auto bearer = base::header_value::bearer(s->token)) auth = std::move(*bearer);
  ws.set_option(websocket::stream_base::decorator([auth, status](websocket::request_type& req) {
    if (auth) req.set(beast::http::field::authorization, *auth);
    req.set("X-Halvo-Presence", status);
  }));
  websocket::response_type res;
  beast::error_code ec;
  co_await ws.async_handshake(res, e.host_header, e.target,
                              asio::redirect_error(asio::use_awaitable, ec));
  s->abort_setup = nullptr;
  if (ec) {
    if (ec == websocket::error::upgrade_declined && res.result_int() == 401)
      co_return Attempt{End::refused, {}};
    std::string why = ec.message();
    if (ec == websocket::error::upgrade_declined)
      why += " (HTTP " + http::status_text(res.result_int()) + ")";
    co_return setup_ended(*s, std::move(why));
  }
  beast::get_lowest_layer(ws).expires_never();
  ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
  const End end = co_await serve(s, ws);
  co_return Attempt{end, {}};
}

// The steps up to an open connection end at once when every handle goes meanwhile (see
// `Shared::post_goodbye_deadline`).
asio::awaitable<Attempt> connect_once(std::shared_ptr<Shared> s, const Endpoint& e,
                                      ssl::context* tls) {
  SetupScope setup(*s);
  if (s->closed()) co_return Attempt{End::closed, {}};
  tcp::resolver resolver(s->strand);
  s->abort_setup = [&resolver] { resolver.cancel(); };
  beast::error_code ec;
  auto results = co_await resolver.async_resolve(e.host, e.port,
                                                 asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return setup_ended(*s, ec.message());
  if (!tls) {
    websocket::stream<beast::tcp_stream> ws(s->strand);
    set_setup_abort(*s, ws);
    beast::get_lowest_layer(ws).expires_after(s->settings.handshake_timeout);
    co_await beast::get_lowest_layer(ws).async_connect(
        results, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return setup_ended(*s, ec.message());
    Attempt attempt = co_await handshake_and_serve(s, ws, e);
    co_return attempt;
  }
  websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws(s->strand, *tls);
  set_setup_abort(*s, ws);
  beast::get_lowest_layer(ws).expires_after(s->settings.handshake_timeout);
  co_await beast::get_lowest_layer(ws).async_connect(results,
                                                     asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return setup_ended(*s, ec.message());
  boost::system::error_code addr_ec;
  asio::ip::make_address(e.host, addr_ec);
  if (addr_ec) SSL_set_tlsext_host_name(ws.next_layer().native_handle(), e.host.c_str());
  ws.next_layer().set_verify_mode(ssl::verify_peer);
  ws.next_layer().set_verify_callback(ssl::host_name_verification(e.host));
  co_await ws.next_layer().async_handshake(ssl::stream_base::client,
                                           asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return setup_ended(*s, ec.message());
  Attempt attempt = co_await handshake_and_serve(s, ws, e);
  co_return attempt;
}

asio::awaitable<void> run_socket(std::shared_ptr<Shared> s) {
  auto endpoint = parse_endpoint(s->url);
  if (!endpoint) {
    kLog.error(std::string(kInvalidUrlLog) + endpoint.error().chain());
    s->end_task();
    co_return;
  }
  std::optional<ssl::context> tls;
  if (endpoint->tls) {
    tls.emplace(ssl::context::tls_client);
    boost::system::error_code ec;
    if (s->settings.ca_file)
      tls->load_verify_file(s->settings.ca_file->string(), ec);
    else
      tls->set_default_verify_paths(ec);
  }
  // The last quick try: at most one per reconnect delay, whatever the backend does.
  std::optional<std::chrono::steady_clock::time_point> last_quick;
  for (;;) {
    if (s->closed()) break;
    const auto serial = s->connection_serial;
    Attempt attempt = co_await connect_once(s, *endpoint, tls ? &*tls : nullptr);
    s->connected = false;
    // A connection that came up and dropped: the drop may be the session's end, which the next
    // try's 401 tells at once.
    const auto now = std::chrono::steady_clock::now();
    const bool quick = attempt.end == End::dropped && s->connection_serial != serial &&
                       (!last_quick || now - *last_quick >= s->settings.reconnect_delay);
    if (quick) last_quick = now;
    if (attempt.end == End::closed) break;
    if (attempt.end == End::refused) {
      kLog.warn(std::string(kRefusedLog));
      if (s->settings.on_refused && !s->closed()) s->settings.on_refused();
      break;
    }
    if (attempt.end == End::failed)
      kLog.warn(std::string(kConnectFailedLog) + attempt.error + std::string(kRetrySuffix));
    if (attempt.end == End::by_request) {
      // Held down: only a reconnect request brings the connection back.
      bool resume = false;
      for (;;) {
        std::optional<WsClientMessage> command = co_await s->next_command();
        if (!command) break;
        if (std::holds_alternative<outgoing::Reconnect>(*command)) {
          s->offline_requested = false;
          resume = true;
          break;
        }
      }
      if (!resume) break;
      continue;
    }
    const bool waited = co_await s->wait_or_close(quick ? s->settings.quick_reconnect_delay
                                                        : s->settings.reconnect_delay);
    if (!waited) break;
  }
  s->end_task();
}

}  // namespace

PresenceHandle start(runtime::Runtime& runtime, std::string api_url, std::string session_token,
                     std::string_view persona_status, Handler handler, Settings settings) {
  auto s = std::make_shared<Shared>(runtime);
  s->url = websocket_url(api_url);
  s->token = std::move(session_token);
  s->settings = std::move(settings);
  s->last = outgoing::SetPresence{normalize_status(persona_status), {}, {}, {}};
  s->handler = std::move(handler);
  asio::co_spawn(s->strand, run_socket(s), asio::detached);
  return PresenceHandle(std::move(s));
}

void send_set_presence(const PresenceHandle& handle, std::string status,
                       std::optional<std::string> game_id, std::optional<std::int32_t> app_id,
                       std::optional<std::string> rich_presence) {
  outgoing::SetPresence m{std::move(status), std::move(game_id), app_id, std::move(rich_presence)};
  {
    std::lock_guard lock(handle.shared().presence_mutex);
    handle.shared().last = m;
  }
  handle.shared().push(std::move(m));
}

void send_invite(const PresenceHandle& handle, std::string target_username, std::string game_id,
                 std::string game_name, std::string connect_string) {
  handle.shared().push(outgoing::SendInvite{std::move(target_username), std::move(game_id),
                                            std::move(game_name), std::move(connect_string)});
}

void send_typing(const PresenceHandle& handle, std::string target_user_id, bool is_typing) {
  handle.shared().push(outgoing::Typing{std::move(target_user_id), is_typing});
}

void send_p2p_signal(const PresenceHandle& handle, std::string target_user_id,
                     std::string session_id, nlohmann::json payload) {
  handle.shared().push(
      outgoing::P2pSignal{std::move(target_user_id), std::move(session_id), std::move(payload)});
}

void send_disconnect(const PresenceHandle& handle, bool disconnect) {
  if (disconnect)
    handle.shared().push(outgoing::Disconnect{});
  else
    handle.shared().push(outgoing::Reconnect{});
}

}  // namespace halvolauncher::core::presence
