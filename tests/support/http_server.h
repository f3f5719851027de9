#pragma once

// A real HTTP(S) server on 127.0.0.1 (a free port chosen at start) that tests script route by
// route: status, headers and body, delays, slow or stalled bodies, connections closed early.
// It runs on a thread of its own; handlers run there too. Every received request is recorded.
// Plain header: the Beast code stays in http_server.cpp.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvotest {

struct ReceivedRequest {
  std::string method;
  std::string target;  // as sent, query included
  std::string path;    // without the query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (case-insensitive); empty when absent.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds header_delay{0};  // before anything is written
  std::size_t chunk_size = 0;                 // 0: the body in one write
  std::chrono::milliseconds chunk_delay{0};   // before each chunk
  std::optional<std::size_t> close_after;     // close the connection after this many body bytes
  std::optional<std::size_t> stall_after;     // stop writing after this many body bytes, stay open
  std::optional<std::uint64_t> content_length;  // announced instead of body.size()
  bool chunked = false;  // chunked transfer coding, no Content-Length (each write one chunk)
};

using Handler = std::function<Reply(const ReceivedRequest&)>;

class HttpServer {
 public:
  enum class Scheme { Http, Https };
  explicit HttpServer(Scheme scheme = Scheme::Http);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Exact path match (query ignored); a later route for the same path replaces the earlier one.
  // Unrouted paths answer 404.
  void route(std::string path, Handler handler);
  void route(std::string path, Reply reply);

  std::uint16_t port() const;
  std::string base_url() const;  // "http://127.0.0.1:<port>" or "https://..."
  std::string url(std::string_view path) const;
  std::vector<ReceivedRequest> received() const;
  std::size_t connections() const;  // accepted so far

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// A plain answer with that status and body.
Reply text_reply(std::string body, int status = 200);
// A redirect answer.
Reply redirect(int status, std::string location);
// 200 with one "name: value" line per received header, names lower-cased, in arrival order.
Reply echo_headers(const ReceivedRequest& request);
// Serves content honouring "Range: bytes=a-b" / "bytes=a-" / "bytes=-n": 206 with Content-Range,
// 416 when unsatisfiable, 200 with everything when there is no Range header.
Reply ranged(const ReceivedRequest& request, const std::string& content);

// A test CA and a server certificate for 127.0.0.1 and localhost signed by it, made once per
// process with OpenSSL; ca_file is the CA certificate in PEM.
struct TestPki {
  std::filesystem::path ca_file;
  std::string ca_pem;
  std::string cert_pem;
  std::string key_pem;
};
const TestPki& test_pki();

}  // namespace halvotest
