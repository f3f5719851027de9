/*
 * Serves scripted HTTP/1.1 replies on a free loopback port from one background thread, and makes
 * the certificates for its TLS form. The accept loop starts a coroutine per connection, which
 * reads a request, records it, looks up a handler by path and writes the reply with the delays,
 * stalls or early close it asks for. Callers on other threads share the routes and records with it
 * under one mutex. The rest builds common replies, byte ranges among them, and a test PKI made
 * once per process, which the DevServer uses too.
 */
#include "support/http_server.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "core/asio.h"
#include "support/temp_dir.h"

namespace halvotest {

namespace asio = halvolauncher::core::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
  // above 127 would be where char is signed.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string reason(int status) {
  auto r = bhttp::obsolete_reason(static_cast<bhttp::status>(status));
  return r.empty() ? "Unknown" : std::string(r);
}

}  // namespace

// Gives the first match, ignoring case. A missing header and one with an empty value both give "";
// has_header() tells them apart.
std::string ReceivedRequest::header(std::string_view name) const {
  auto n = lower(name);
  for (const auto& [k, v] : headers)
    if (lower(k) == n) return v;
  return {};
}

bool ReceivedRequest::has_header(std::string_view name) const {
  auto n = lower(name);
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return lower(h.first) == n; });
}

// State shared by the io thread and the server's callers. mu guards routes and received;
// connections is atomic because the accept loop counts without the lock. port and https are set
// before the thread starts and only read afterwards. io is declared before the acceptor that is
// built on it.
struct HttpServer::Impl {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::optional<ssl::context> tls;
  std::thread thread;
  std::uint16_t port = 0;
  bool https = false;

  mutable std::mutex mu;
  std::map<std::string, Handler> routes;
  std::vector<ReceivedRequest> received;
  std::atomic<std::size_t> connections{0};

  // Returns a copy, so the handler runs without the lock and may itself call route() or
  // received().
  Handler find(const std::string& path) {
    std::lock_guard lock(mu);
    auto it = routes.find(path);
    return it == routes.end() ? Handler() : it->second;
  }

  asio::awaitable<void> pause(std::chrono::milliseconds d) {
    if (d.count() <= 0) co_return;
    asio::steady_timer t(co_await asio::this_coro::executor, d);
    co_await t.async_wait(asio::use_awaitable);
  }

  // Writes the reply by hand so that delays, stalls and early closes land exactly where asked.
  // Returns false when the connection must end.
  template <class Stream, class Close>
  asio::awaitable<bool> write_reply(Stream& stream, const Reply& rep, bool head, Close close) {
    co_await pause(rep.header_delay);
    std::string head_text =
        "HTTP/1.1 " + std::to_string(rep.status) + " " + reason(rep.status) + "\r\n";
    bool has_length = false;
    for (const auto& [k, v] : rep.headers) {
      head_text += k + ": " + v + "\r\n";
      if (lower(k) == "content-length") has_length = true;
    }
    // A Content-Length among the reply's own headers is not doubled. content_length may differ
    // from the body: 100 announced for a body of 40 leaves the client waiting for 60 bytes.
    if (rep.chunked)
      head_text += "Transfer-Encoding: chunked\r\n";
    else if (!has_length)
      head_text +=
          "Content-Length: " + std::to_string(rep.content_length.value_or(rep.body.size())) +
          "\r\n";
    head_text += "\r\n";
    co_await asio::async_write(stream, asio::buffer(head_text), asio::use_awaitable);
    // A HEAD reply has the same headers, length included, and ends here.
    if (head) co_return true;

    // The smallest of the three sizes wins: a body of 100 bytes with close_after 30 sends 30. A
    // limit of 0 sends the headers alone.
    std::size_t limit = rep.body.size();
    if (rep.close_after) limit = std::min(limit, *rep.close_after);
    if (rep.stall_after) limit = std::min(limit, *rep.stall_after);
    // Without a chunk_size the body goes out in one piece; with 4 and a limit of 10 the pieces are
    // 4, 4 and 2 bytes.
    std::size_t step = rep.chunk_size ? rep.chunk_size : std::max<std::size_t>(limit, 1);
    for (std::size_t off = 0; off < limit; off += step) {
      co_await pause(rep.chunk_delay);
      auto n = std::min(step, limit - off);
      std::string piece = rep.body.substr(off, n);
      if (rep.chunked) {
        // Chunk framing puts the size in hexadecimal on a line before the data: 26 bytes are
        // announced as "1a".
        char size[32];
        auto [end, ec] = std::to_chars(size, size + sizeof size, n, 16);
        piece = std::string(size, end) + "\r\n" + piece + "\r\n";
      }
      co_await asio::async_write(stream, asio::buffer(piece), asio::use_awaitable);
    }
    // The closing zero chunk is left out when the reply stalls or is cut, so the client sees an
    // unfinished message.
    if (rep.chunked && !rep.stall_after && !rep.close_after)
      co_await asio::async_write(stream, asio::buffer(std::string_view("0\r\n\r\n")),
                                 asio::use_awaitable);
    // Tested before close_after: with both set, the connection is held open instead of closed.
    if (rep.stall_after) {
      co_await pause(std::chrono::hours(1));  // ended by the server's shut-down
      co_return false;
    }
    if (rep.close_after) {
      close();
      co_return false;
    }
    co_return true;
  }

  template <class Stream, class Close>
  asio::awaitable<void> serve(Stream& stream, Close close) {
    // Outlives the loop's rounds, since a read may already take in bytes of the next request on
    // the connection.
    beast::flat_buffer buffer;
    for (;;) {
      // A parser handles one message, so each round makes a new one. The limit is 64 MiB; a larger
      // body makes the read throw, as does a client that hangs up, and session() then ends the
      // connection.
      bhttp::request_parser<bhttp::string_body> parser;
      parser.body_limit(64u << 20);
      co_await bhttp::async_read(stream, buffer, parser, asio::use_awaitable);
      auto& req = parser.get();
      ReceivedRequest r;
      r.method = std::string(req.method_string());
      r.target = std::string(req.target());
      // Routes ignore the query: "/a?x=1" is looked up as "/a". Without a "?" find gives npos and
      // the whole target is kept.
      r.path = r.target.substr(0, r.target.find('?'));
      for (const auto& f : req)
        r.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
      r.body = req.body();
      {
        // Recorded before the reply is written, so a client that has its answer finds the request
        // in received(). The block ends the lock before find() takes the same mutex, which is not
        // recursive.
        std::lock_guard lock(mu);
        received.push_back(r);
      }
      Reply rep;
      if (auto h = find(r.path)) {
        // Runs on the io thread: a handler that blocks holds up the other connections, and one
        // that throws ends its connection without a reply.
        rep = h(r);
      } else {
        rep.status = 404;
        rep.body = "no route";
      }
      bool keep = co_await write_reply(stream, rep, r.method == "HEAD", close);
      if (!keep || !req.keep_alive()) {
        close();
        co_return;
      }
    }
  }

  asio::awaitable<void> session(tcp::socket socket) {
    try {
      if (tls) {
        ssl::stream<tcp::socket> stream(std::move(socket), *tls);
        co_await stream.async_handshake(ssl::stream_base::server, asio::use_awaitable);
        co_await serve(stream, [&] {
          boost::system::error_code ec;
          // Closes the TCP socket without a TLS close_notify, so the client sees the stream cut
          // off.
          stream.lowest_layer().close(ec);
        });
      } else {
        co_await serve(socket, [&] {
          boost::system::error_code ec;
          socket.shutdown(tcp::socket::shutdown_both, ec);
          socket.close(ec);
        });
      }
    } catch (...) {
      // The client went away or sent garbage: the connection ends.
    }
  }

  asio::awaitable<void> accept_loop() {
    for (;;) {
      tcp::socket socket = co_await acceptor.async_accept(asio::use_awaitable);
      // Counts accepted TCP connections, including those whose TLS handshake then fails; several
      // requests on a kept connection count once.
      ++connections;
      boost::system::error_code ec;
      socket.set_option(tcp::no_delay(true), ec);  // replies are written in pieces
      asio::co_spawn(io, session(std::move(socket)), asio::detached);
    }
  }
};

HttpServer::HttpServer(Scheme scheme) : impl_(std::make_shared<Impl>()) {
  auto& s = *impl_;
  s.https = scheme == Scheme::Https;
  if (s.https) {
    const auto& pki = test_pki();
    s.tls.emplace(ssl::context::tls_server);
    s.tls->use_certificate_chain(asio::buffer(pki.cert_pem));
    s.tls->use_private_key(asio::buffer(pki.key_pem), ssl::context::pem);
  }
  // Port 0 lets the system choose; the real number is read back after the bind. The socket listens
  // before the constructor returns, so a client can connect at once.
  tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
  s.acceptor.open(ep.protocol());
  s.acceptor.set_option(tcp::acceptor::reuse_address(true));
  s.acceptor.bind(ep);
  s.acceptor.listen();
  s.port = s.acceptor.local_endpoint().port();
  // Spawned before the thread starts, because io.run() returns at once when it has no work.
  asio::co_spawn(
      s.io,
      [&s]() -> asio::awaitable<void> {
        try {
          co_await s.accept_loop();
        } catch (...) {
        }
      },
      asio::detached);
  s.thread = std::thread([&s] { s.io.run(); });
}

HttpServer::~HttpServer() {
  // stop() makes run() return even while a reply stalls for its hour. The join must come before
  // impl_ is released, as the thread uses it by reference.
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

void HttpServer::route(std::string path, Handler handler) {
  std::lock_guard lock(impl_->mu);
  // Replaces an earlier handler of the same path, with effect from the next lookup.
  impl_->routes[std::move(path)] = std::move(handler);
}

void HttpServer::route(std::string path, Reply reply) {
  route(std::move(path), [reply = std::move(reply)](const ReceivedRequest&) { return reply; });
}

std::uint16_t HttpServer::port() const { return impl_->port; }

std::string HttpServer::base_url() const {
  return std::string(impl_->https ? "https" : "http") +
         "://127.0.0.1:" + std::to_string(impl_->port);
}

std::string HttpServer::url(std::string_view path) const { return base_url() + std::string(path); }

std::vector<ReceivedRequest> HttpServer::received() const {
  std::lock_guard lock(impl_->mu);
  return impl_->received;
}

std::size_t HttpServer::connections() const { return impl_->connections; }

Reply text_reply(std::string body, int status) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

Reply redirect(int status, std::string location) {
  Reply r;
  r.status = status;
  r.headers.emplace_back("Location", std::move(location));
  r.body = "moved";
  return r;
}

Reply echo_headers(const ReceivedRequest& request) {
  Reply r;
  for (const auto& [k, v] : request.headers) r.body += lower(k) + ": " + v + "\n";
  return r;
}

Reply ranged(const ReceivedRequest& request, const std::string& content) {
  Reply r;
  auto range = request.header("range");
  if (range.empty()) {
    r.body = content;
    return r;
  }
  auto unsatisfiable = [&] {
    Reply u;
    u.status = 416;
    u.headers.emplace_back("Content-Range", "bytes */" + std::to_string(content.size()));
    return u;
  };
  if (!range.starts_with("bytes=") || range.find(',') != std::string::npos) return unsatisfiable();
  std::string_view bounds(range);
  bounds.remove_prefix(6);
  auto dash = bounds.find('-');
  if (dash == std::string_view::npos) return unsatisfiable();
  // The whole text must be a number: "", "12x", "-5" and values beyond 64 bits are refused.
  auto num = [](std::string_view s, std::uint64_t& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
  };
  // last starts at the final byte, which serves an open range such as "500-". Empty content is
  // kept from wrapping below zero and is refused further down.
  std::uint64_t first = 0, last = content.empty() ? 0 : content.size() - 1;
  auto a = bounds.substr(0, dash), b = bounds.substr(dash + 1);
  // A suffix range: "-200" of 1000 bytes gives 800 to 999, and a count of the size or more gives
  // everything.
  if (a.empty()) {
    std::uint64_t n = 0;
    if (!num(b, n) || n == 0) return unsatisfiable();
    first = n >= content.size() ? 0 : content.size() - n;
  } else {
    if (!num(a, first)) return unsatisfiable();
    if (!b.empty()) {
      std::uint64_t l = 0;
      if (!num(b, l) || l < first) return unsatisfiable();
      // An end past the content is cut back: "900-5000" of 1000 bytes becomes 900 to 999.
      last = std::min<std::uint64_t>(l, last);
    }
  }
  if (first >= content.size()) return unsatisfiable();
  r.status = 206;
  // Both bounds are inclusive, hence the + 1: 0 to 99 is 100 bytes.
  r.body = content.substr(first, last - first + 1);
  r.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" +
                                              std::to_string(last) + "/" +
                                              std::to_string(content.size()));
  return r;
}

// ---- test PKI ----

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* x) const { X509_free(x); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test PKI: ") + what);
}

void add_ext(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context names both certificates, from which "hash" and "keyid" values are computed.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "extension");
  // X509_add_ext stores a copy, so the extension made here is still ours to free.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Without an issuer the certificate is signed with its own key and names itself as issuer.
Cert make_cert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuer_key, long serial,
               bool ca) {
  Cert cert(X509_new());
  check(cert != nullptr, "X509_new");
  // The field counts from zero: 2 means X.509 version 3, which extensions need.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from an hour ago, which tolerates small clock differences, until 30 days from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 30);
  // Must precede the extensions, since the subject key identifier is a hash of this key.
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                             -1, -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  // The subject name has to be complete by now: a self-signed certificate copies its own.
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  add_ext(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (ca) {
    add_ext(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_ext(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_ext(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_ext(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    add_ext(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    add_ext(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // Taken from the issuer's subject key identifier, so the CA certificate must be finished
    // first.
    add_ext(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  }
  // Comes last because the signature covers all the fields set above.
  check(X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256()) > 0, "sign");
  return cert;
}

std::string pem_of(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  // data points into the BIO's own buffer, so it is copied before the BIO is freed.
  std::string out(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return out;
}

std::string pem_of(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  // No cipher is given, so the key is written unencrypted and loads without a passphrase.
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return out;
}

// The CA's private key is dropped on return, so nothing more can be signed with it. The CA
// certificate is also written to a file, since curl is given it as a path.
TestPki make_pki(const std::filesystem::path& dir) {
  Key ca_key(EVP_EC_gen("P-256"));
  Key server_key(EVP_EC_gen("P-256"));
  check(ca_key && server_key, "key generation");
  Cert ca = make_cert(ca_key.get(), "Halvo Test CA", nullptr, nullptr, 1, true);
  Cert server = make_cert(server_key.get(), "127.0.0.1", ca.get(), ca_key.get(), 2, false);
  TestPki pki;
  pki.ca_pem = pem_of(ca.get());
  pki.cert_pem = pem_of(server.get());
  pki.key_pem = pem_of(server_key.get());
  pki.ca_file = dir / "test-ca.pem";
  write_file(pki.ca_file, pki.ca_pem);
  return pki;
}

}  // namespace

const TestPki& test_pki() {
  // Both are made on the first call, which the language guards against concurrent callers. The
  // folder comes first because the PKI writes into it, and it lasts until the process exits.
  static TempDir dir;
  static const TestPki pki = make_pki(dir.path());
  return pki;
}

}  // namespace halvotest
