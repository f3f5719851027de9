#pragma once

// The HTTP client (libcurl): HTTP/1.1 and HTTP/2, TLS with verification always on, proxies from
// the environment, total and stall time-outs, streamed bodies with a size cap and an abortable
// progress callback, ranges, and redirects that we follow ourselves: only to https (plain http
// only to loopback, and only for clients marked as loopback clients), at most a few hops, the
// Authorization header dropped whenever the redirect leaves the origin.
//
// Thread safety: a Client is an immutable value; copies share one DNS and TLS-session cache and
// may be used from any number of threads at once. Each thread keeps its own curl handle, whose
// live connections are reused by the next request made on that thread. send() blocks its thread:
// call it on the runtime's blocking pool, never on the UI thread or an io worker.
//
// Errors: the message is an English description with the URL (query string removed: signed URLs
// carry credentials); the cause is curl's own text or ours. No header value ever appears in an
// error or a log line.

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

#include "base/error.h"

namespace halvolauncher::core::http {

// Header fields in order of arrival or insertion; names compare case-insensitively (ASCII).
class Headers {
 public:
  using Field = std::pair<std::string, std::string>;

  Headers() = default;
  Headers(std::initializer_list<Field> fields) : fields_(fields) {}

  void add(std::string name, std::string value);
  // Replaces every field of that name by one.
  void set(std::string name, std::string value);
  void remove(std::string_view name);
  // The first field of that name.
  std::optional<std::string_view> get(std::string_view name) const;
  std::vector<std::string_view> get_all(std::string_view name) const;
  bool contains(std::string_view name) const { return get(name).has_value(); }

  std::size_t size() const { return fields_.size(); }
  bool empty() const { return fields_.empty(); }
  auto begin() const { return fields_.begin(); }
  auto end() const { return fields_.end(); }

 private:
  std::vector<Field> fields_;
};

// A byte range: first to last inclusive, or first to the end when last is empty.
struct Range {
  std::uint64_t first = 0;
  std::optional<std::uint64_t> last;
};

// Transfer counters given to the progress callback (bytes of the current hop's body).
struct Progress {
  std::uint64_t received = 0;
  std::optional<std::uint64_t> expected;  // the announced body length, when known
  std::uint64_t sent = 0;
  std::uint64_t to_send = 0;
};

// Gets the body of a 2xx answer piece by piece; false stops the transfer.
using BodySink = std::function<bool(std::string_view chunk)>;
// Called from the transferring thread at least about once a second, also while nothing moves;
// false stops the transfer (pause, cancel, shut-down).
using ProgressFn = std::function<bool(const Progress&)>;

struct Request {
  std::string method = "GET";
  // An absolute http(s) address, or a path appended to the client's base URL as it is.
  std::string url;
  Headers headers;
  std::string body;
  std::optional<Range> range;
  // Longest body accepted; more ends the transfer with a body error. Default: the client's.
  std::optional<std::uint64_t> max_body_bytes;
  // When set, a 2xx body goes here instead of Response::body (other bodies are still collected,
  // up to kMaxErrorBody bytes, so error records can be read).
  BodySink sink;
  ProgressFn progress;
  // Total time-out for this request instead of the client's.
  std::optional<std::chrono::milliseconds> timeout;

  // Adds "authorization: Bearer <token>" (the token as it is).
  Request& bearer(std::string_view token);
};

inline constexpr std::uint64_t kMaxErrorBody = 1 << 20;

// The body cap of a client that sets none. Bodies are held in memory and most are parsed, which
// multiplies them several times over, so a call that reads more (a catalog, a manifest, a
// file) sets its own cap, sized to its records.
inline constexpr std::uint64_t kDefaultMaxBodyBytes = 4ull << 20;

struct Response {
  int status = 0;
  Headers headers;
  // The body, or why it could not be read in full after the status had arrived: a time-out or
  // stall while reading the body, a connection closed early, the size cap, an abort. A failure
  // before the status arrived is the error of send() itself.
  base::Result<std::string> body = std::string();
  // Set when the body failed because it passed the size cap.
  bool body_over_cap = false;
  std::string url;  // the address that answered (after redirects), query string included

  bool success() const { return status >= 200 && status <= 299; }
};

struct ClientOptions {
  std::string base_url;
  std::string user_agent;  // empty = no User-Agent header
  // From the start of the connection until the body has been read; empty = none.
  std::optional<std::chrono::milliseconds> total_timeout;
  std::chrono::milliseconds connect_timeout{30'000};
  // Stall limit: a transfer slower than stall_bytes_per_second for stall_time (whole seconds)
  // ends, so that no transfer can hang forever.
  std::uint32_t stall_bytes_per_second = 1;
  std::chrono::seconds stall_time{30};
  // Trusted CA certificates (PEM) instead of the system's; verification is never turned off.
  std::optional<std::filesystem::path> ca_file;
  // A loopback client (the local backend, tests): redirects may also lead to plain http on
  // loopback.
  bool loopback = false;
  int max_redirects = 5;
  std::uint64_t max_body_bytes = kDefaultMaxBodyBytes;
};

class Client {
 public:
  explicit Client(ClientOptions options = {});

  // One request, following redirects. Fails when nothing usable came back: a bad request (invalid
  // header, refused address), a failure to connect, TLS, a time-out or stall before the status
  // arrived, a refused redirect. A failure while reading the body is in Response::body.
  base::Result<Response> send(Request request) const;

  base::Result<Response> get(std::string_view url, Headers headers = {}) const;
  base::Result<Response> post(std::string_view url, std::string body, Headers headers = {}) const;

  const ClientOptions& options() const;

 private:
  struct Shared;
  std::shared_ptr<const Shared> shared_;
};

// "Not Found" for 404; "<unknown status code>" for a code without a registered phrase.
std::string_view reason_phrase(int code);
// "404 Not Found", "799 <unknown status code>".
std::string status_text(int code);

// True for "localhost", 127.0.0.0/8 and ::1 (with or without brackets).
bool is_loopback_host(std::string_view host);

// A Content-Range value "bytes first-last/total" (total may be "*").
struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::optional<std::uint64_t> total;
};
std::optional<ContentRange> parse_content_range(std::string_view value);

}  // namespace halvolauncher::core::http
