/*
 * An Asio io_context, run by several threads, accepts connections and gives each one its own
 * strand and coroutine. Plain and TLS sessions share one request loop, which parses a request,
 * calls the application function, applies the returned wire fault and writes the answer, until the
 * connection closes or becomes a WebSocket. On an upgrade the stream moves into a
 * reference-counted connection object that serializes its writes on the strand. The server must be
 * listening before it runs, since binding and TLS setup happen in the first step and the accept
 * loop relies on both.
 */
#include "server.h"

#include <csignal>
#include <deque>
#include <thread>
#include <vector>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "core/asio.h"

namespace devserver {

namespace asio = halvolauncher::core::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// The view points at static text, so it outlives the call. It is rebuilt from pointer and length
// because Beast's string view can be a Boost type.
std::string_view reason_phrase(int status) {
  auto text = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status)));
  return {text.data(), text.size()};
}

namespace {

// 32 MiB, or 33,554,432 bytes; the parser stops with body_limit on a larger body.
constexpr std::size_t kMaxRequestBody = 32 * 1024 * 1024;

// Moves the body out of `msg` but leaves its headers, which the WebSocket upgrade check and
// handshake still read afterwards. For "/a?b=1" the target stays whole, the path is "/a" and the
// query "b=1"; without a '?', substr(0, npos) takes the entire target as path.
Request to_request(http::request<http::string_body>& msg) {
  Request req;
  req.method = std::string(msg.method_string());
  req.target = std::string(msg.target());
  auto q = req.target.find('?');
  req.path = req.target.substr(0, q);
  if (q != std::string::npos) req.query = req.target.substr(q + 1);
  // Names are lowercased so that lookups can compare exactly; a repeated header stays as separate
  // entries.
  for (const auto& field : msg)
    req.headers.emplace_back(ascii_lower(std::string(field.name_string())),
                             std::string(field.value()));
  req.body = std::move(msg.body());
  return req;
}

std::string serialize_head(const Response& res, bool keep_alive) {
  std::string head = "HTTP/1.1 " + std::to_string(res.status) + " " +
                     std::string(reason_phrase(res.status)) + "\r\n";
  // These statuses carry no body in HTTP, so neither a type nor a length is announced.
  bool no_body = res.status == 204 || res.status == 304 || res.status < 200;
  if (!res.content_type.empty() && !no_body) head += "Content-Type: " + res.content_type + "\r\n";
  if (!no_body) head += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
  for (const auto& [k, v] : res.headers) head += k + ": " + v + "\r\n";
  head += keep_alive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  head += "\r\n";
  return head;
}

// Suspends only the calling coroutine; the thread goes on serving other connections. The error
// goes to `ec`, so a cancelled timer resumes the caller instead of throwing.
asio::awaitable<void> pause(int ms) {
  asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(ms));
  beast::error_code ec;
  co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

// An accepted WebSocket: the route's session gets the text frames; writes are queued on the
// connection's strand and written one at a time.
template <class Stream>
class WsConnection : public WebSocketPeer,
                     public std::enable_shared_from_this<WsConnection<Stream>> {
 public:
  explicit WsConnection(Stream&& stream) : ws_(std::move(stream)) {}

  // Callable from any thread: the post moves the text onto the strand, where queue_ and writing_
  // are touched without a lock. It returns before anything is written, so a caller holding a mutex
  // does not wait for the network.
  void send_text(std::string text) override {
    asio::post(ws_.get_executor(),
               [self = this->shared_from_this(), text = std::move(text)]() mutable {
                 self->queue_.push_back(std::move(text));
                 // A running loop picks up the new text by itself; a second loop would start an
                 // overlapping write, which Beast forbids.
                 if (!self->writing_) {
                   self->writing_ = true;
                   asio::co_spawn(self->ws_.get_executor(), write_loop(self), asio::detached);
                 }
               });
  }
  // Closes the TCP socket directly, with no WebSocket close frame. The pending read in run() then
  // fails, and that is what leads to on_close.
  void close() override {
    asio::post(ws_.get_executor(), [self = this->shared_from_this()] {
      beast::error_code ec;
      beast::get_lowest_layer(self->ws_).socket().close(ec);
    });
  }

  // Lives as long as the WebSocket does. on_close follows only a successful handshake, so it pairs
  // with on_open; a failed accept calls neither. `msg` is taken by value because the handshake
  // suspends while using it.
  asio::awaitable<void> run(http::request<http::string_body> msg, const WebSocketSession& session) {
    beast::error_code ec;
    ws_.set_option(beast::websocket::stream_base::timeout::suggested(beast::role_type::server));
    co_await ws_.async_accept(msg, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    if (session.on_open) session.on_open(this->shared_from_this());
    beast::flat_buffer buffer;
    for (;;) {
      co_await ws_.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
      if (ec) break;
      // Binary messages are read and discarded.
      if (ws_.got_text() && session.on_text)
        session.on_text(beast::buffers_to_string(buffer.data()));
      // async_read appends to the buffer, so without this the next message would arrive glued to
      // the previous one.
      buffer.consume(buffer.size());
    }
    if (session.on_close) session.on_close();
  }

 private:
  // The coroutine owns the connection: it starts after the posting handler has let go of it.
  static asio::awaitable<void> write_loop(std::shared_ptr<WsConnection> self) {
    while (!self->queue_.empty()) {
      // Moved into the coroutine's frame, so the bytes stay put during the write while new texts
      // are pushed to the queue.
      std::string text = std::move(self->queue_.front());
      self->queue_.pop_front();
      beast::error_code ec;
      self->ws_.text(true);
      co_await self->ws_.async_write(asio::buffer(text),
                                     asio::redirect_error(asio::use_awaitable, ec));
      // After a failed write the stream is unusable, so the texts still waiting are dropped.
      if (ec) {
        self->queue_.clear();
        break;
      }
    }
    // No suspension lies between finding the queue empty and this reset, so on the strand no text
    // can be queued in between and left without a writer.
    self->writing_ = false;
  }

  beast::websocket::stream<Stream> ws_;
  std::deque<std::string> queue_;
  // True from the moment a write loop is spawned until it finds nothing left; touched on the
  // strand only.
  bool writing_ = false;
};

template <class Stream>
// True when the connection was handed over to a WebSocket session (the stream moved out).
asio::awaitable<bool> serve(Stream& stream, const App& app) {
  // Kept across requests: a read may take in the start of the next pipelined request, and a fresh
  // buffer would lose it.
  beast::flat_buffer buffer;
  auto& tcp_layer = beast::get_lowest_layer(stream);
  for (;;) {
    // A parser handles a single message, hence a new one for each round.
    http::request_parser<http::string_body> parser;
    parser.body_limit(kMaxRequestBody);
    beast::error_code ec;
    // One 120-second deadline covers the idle wait for a request, its header and its body
    // together; it is not renewed as bytes arrive.
    tcp_layer.expires_after(std::chrono::seconds(120));
    co_await http::async_read_header(stream, buffer, parser,
                                     asio::redirect_error(asio::use_awaitable, ec));
    // A request without a body is already done after its header and skips this block.
    if (!ec && !parser.is_done()) {
      auto expect = parser.get()[http::field::expect];
      // Such a client holds its body back until it sees this interim answer, so it has to go out
      // before the body is read.
      if (beast::iequals(expect, "100-continue")) {
        static const std::string go_on = "HTTP/1.1 100 Continue\r\n\r\n";
        co_await asio::async_write(stream, asio::buffer(go_on),
                                   asio::redirect_error(asio::use_awaitable, ec));
      }
      if (!ec)
        co_await http::async_read(stream, buffer, parser,
                                  asio::redirect_error(asio::use_awaitable, ec));
    }
    // Lifts the deadline before the fault delays and long stalls below, and because a WebSocket
    // stream runs its own timeouts, which must not compete with this one.
    tcp_layer.expires_never();
    if (ec) {
      if (ec == http::error::body_limit || ec == http::error::header_limit) {
        std::string head = serialize_head(error_response(413, "Requisição grande demais"), false);
        co_await asio::async_write(stream, asio::buffer(head),
                                   asio::redirect_error(asio::use_awaitable, ec));
      }
      co_return false;
    }
    auto& msg = parser.get();
    bool keep_alive = msg.keep_alive();
    Request req = to_request(msg);
    Outcome out;
    // The application runs synchronously on this io thread, keeping it busy until it returns. An
    // exception becomes a plain 500 with a default WireFault.
    try {
      out = app(req);
    } catch (const std::exception&) {
      out = Outcome{error_response(500, "Erro interno do servidor"), {}};
    }
    // The delays come first, so a drop or reset below also happens only after the latency and the
    // hold.
    if (out.wire.latency_ms > 0) co_await pause(out.wire.latency_ms);
    // Holds the answer until the flag behind `released` turns true, checking every 5 ms. The count
    // ends at 600,000, which is 120,000 pauses or about ten minutes, so a flag never set cannot
    // hold the connection forever. A null `released` means no hold.
    for (int held = 0; out.wire.released && !*out.wire.released && held < 600'000; held += 5)
      co_await pause(5);
    // The client sees the connection end without a single byte of answer.
    if (out.wire.drop) co_return false;
    if (out.wire.reset) {
      // A zero linger makes the close send a reset instead of a FIN.
      auto& socket = tcp_layer.socket();
      socket.set_option(asio::socket_base::linger(true, 0), ec);
      socket.close(ec);
      co_return false;
    }
    // Without an upgrade request the same response is written below as ordinary HTTP. The close
    // and stall faults below do not apply to an upgraded connection.
    if (out.response.websocket && beast::websocket::is_upgrade(msg)) {
      auto session = out.response.websocket;
      // From here `stream` is an empty shell; returning true tells the session function not to
      // touch it.
      auto conn = std::make_shared<WsConnection<Stream>>(std::move(stream));
      co_await conn->run(std::move(msg), *session);
      co_return true;
    }
    const WireFault& w = out.wire;
    // The head must announce the close, so this comes before it is serialized.
    if (w.close_after) keep_alive = false;
    std::string head = serialize_head(out.response, keep_alive);
    const std::string& body = out.response.body;
    std::size_t first = body.size();
    // The head still gives the full length, so the client can tell the body was cut: with 100
    // bytes and close_after 40 it reads "Content-Length: 100", then 40 bytes, then the end. Zero
    // sends the head alone. When both faults are set, the close wins over the stall.
    if (w.close_after)
      first = std::min(first, *w.close_after);
    else if (w.stall_after)
      first = std::min(first, *w.stall_after);
    std::vector<asio::const_buffer> bufs{asio::buffer(head), asio::buffer(body.data(), first)};
    co_await asio::async_write(stream, bufs, asio::redirect_error(asio::use_awaitable, ec));
    if (ec || w.close_after) co_return false;
    // A stall point at or past the body's end holds nothing back: the answer is whole, and the
    // client may send its next request on this connection at once.
    if (w.stall_after && first < body.size()) {
      // A stall_ms of zero or less means 600,000 ms, ten minutes. With 100 bytes and stall_after
      // 40, the other 60 follow after this wait.
      co_await pause(w.stall_ms > 0 ? w.stall_ms : 600'000);
      co_await asio::async_write(stream, asio::buffer(body.data() + first, body.size() - first),
                                 asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return false;
    }
    if (!keep_alive) co_return false;
  }
  co_return false;
}

// `app` is a reference into Server::Impl, which outlives the coroutine; the socket is owned by
// value.
asio::awaitable<void> plain_session(tcp::socket socket, const App& app) {
  beast::tcp_stream stream(std::move(socket));
  if (co_await serve(stream, app)) co_return;
  // The error is ignored on purpose: after a reset fault the socket is already closed and the
  // shutdown fails.
  beast::error_code ec;
  stream.socket().shutdown(tcp::socket::shutdown_send, ec);
  stream.close();
}

asio::awaitable<void> tls_session(tcp::socket socket, ssl::context& ctx, const App& app) {
  beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), ctx);
  beast::error_code ec;
  // A client that connects and never finishes the handshake is cut off after 30 seconds; serve()
  // then sets its own deadline for each request.
  beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(30));
  co_await stream.async_handshake(ssl::stream_base::server,
                                  asio::redirect_error(asio::use_awaitable, ec));
  beast::get_lowest_layer(stream).expires_never();
  if (!ec && co_await serve(stream, app)) co_return;
  beast::get_lowest_layer(stream).close();
}

}  // namespace

// Member order matters, as destruction runs backwards: the acceptor goes before the io_context it
// uses, and the io_context, with any suspended coroutines still referring to `app`, goes before
// `app`.
struct Server::Impl {
  ServerOptions options;
  App app;
  asio::io_context ioc;
  tcp::acceptor acceptor{ioc};
  std::optional<ssl::context> tls;

  asio::awaitable<void> accept_loop() {
    for (;;) {
      // The strand keeps one connection's handlers from running in parallel although several
      // threads run the io_context.
      tcp::socket socket(asio::make_strand(ioc));
      beast::error_code ec;
      co_await acceptor.async_accept(socket, asio::redirect_error(asio::use_awaitable, ec));
      if (ec) {
        if (ec == asio::error::operation_aborted) co_return;
        continue;
      }
      // Taken before the socket is moved, since the order in which call arguments are evaluated is
      // not fixed.
      auto executor = socket.get_executor();
      if (tls)
        asio::co_spawn(executor, tls_session(std::move(socket), *tls, app), asio::detached);
      else
        asio::co_spawn(executor, plain_session(std::move(socket), app), asio::detached);
    }
  }
};

Server::Server(ServerOptions options, App app) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->app = std::move(app);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Server::~Server() = default;

std::string Server::listen() {
  auto& o = impl_->options;
  // Having just one of the two is refused rather than falling back to plain HTTP.
  if (o.tls_cert || o.tls_key) {
    if (!o.tls_cert || !o.tls_key) throw std::runtime_error("--tls-cert and --tls-key go together");
    impl_->tls.emplace(ssl::context::tls_server);
    // Leaves TLS 1.2 and newer.
    impl_->tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                            ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                            ssl::context::no_tlsv1_1);
    impl_->tls->use_certificate_chain_file(o.tls_cert->string());
    impl_->tls->use_private_key_file(o.tls_key->string(), ssl::context::pem);
  }
  tcp::endpoint endpoint(asio::ip::make_address(o.host), o.port);
  auto& acc = impl_->acceptor;
  acc.open(endpoint.protocol());
  // Must precede bind; it lets a restarted server take a fixed port while old connections linger
  // in TIME_WAIT.
  acc.set_option(asio::socket_base::reuse_address(true));
  acc.bind(endpoint);
  acc.listen(asio::socket_base::max_listen_connections);
  // Asked from the socket, because with port 0 the system has only now picked the number.
  auto bound = acc.local_endpoint();
  return std::string(impl_->tls ? "https://" : "http://") + bound.address().to_string() + ":" +
         std::to_string(bound.port());
}

void Server::run_until_signal(const std::function<void()>& ready) {
  auto& ioc = impl_->ioc;
  // Registered before ready() runs, so a signal sent in reaction to it is caught instead of
  // killing the process. Clients connecting that early wait in the listen backlog.
  asio::signal_set signals(ioc, SIGTERM, SIGINT);
  signals.async_wait([&](const beast::error_code&, int) { ioc.stop(); });
  ready();
  asio::co_spawn(ioc, impl_->accept_loop(), asio::detached);
  std::vector<std::thread> threads;
  // The calling thread counts as one: 4 means three extra threads, and 1 or less runs everything
  // on the caller.
  for (int i = 1; i < impl_->options.threads; ++i) threads.emplace_back([&] { ioc.run(); });
  ioc.run();
  ioc.stop();
  // The threads use locals of this function by reference, and destroying an unjoined std::thread
  // ends the process.
  for (auto& t : threads) t.join();
}

}  // namespace devserver
