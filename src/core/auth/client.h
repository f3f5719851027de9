#pragma once

// The backend client: the configured base address (every trailing "/" removed) and an HTTP client
// on it, with a 35 s total time-out unless its settings or a call give another. It holds no
// token: each call passes the session token, sent as "authorization: Bearer <token>". The
// account, store, achievements, inventory, report, friends and chat calls all take it; a run
// shares one (SharedClient below follows the configured address).
//
// Safety rules of every call made through it:
// - a token holding a control character, or a bearer call to a base address that is neither
//   https nor loopback, fails before anything is sent (the call's connection sentence);
// - redirects go only to https (plain http only between loopback addresses), and the
//   Authorization header never follows a redirect to another origin;
// - nothing here logs; the token never appears in an error.
//
// Thread safety: an immutable value over an HTTP client that may be used from any number of
// threads at once (core/http.h), so one client serves every pool thread. Calls block their
// thread (blocking pool).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "core/auth/records.h"
#include "core/bounded_answer.h"
#include "core/http.h"

namespace halvolauncher::core::auth {

inline constexpr std::chrono::milliseconds kRequestTimeout{35'000};
// The answer cap of a call that reads one small record (an account, a comment, a purchase, a
// code) and of a call that sets none: such records are a few KiB, so 1 MiB leaves a wide margin
// while the JSON reader's copy of a refused or hostile answer stays small.
inline constexpr std::uint64_t kRecordMaxBytes = 1ull << 20;

struct ClientSettings {
  // Total, connection to end of body; none: no limit. A call's own time-out takes precedence.
  std::optional<std::chrono::milliseconds> timeout = kRequestTimeout;
  std::optional<std::filesystem::path> ca_file;  // trusted CAs instead of the system's
  // Told the token of a call that the backend answered 401 (on the calling thread), unless the
  // call says otherwise; none: nobody is told.
  std::function<void(const std::string& token)> on_refused_token = nullptr;
};

// The sentences of one call: connection failure, invalid 2xx answer, and the fallback for a
// refusal without an error text (prefix, the status text such as "404 Not Found", suffix).
struct CallTexts {
  std::string_view connection;
  std::string_view invalid_answer;
  std::string_view fallback_prefix;
  std::string_view fallback_suffix;

  std::string fallback(int status) const;
};

// One backend request.
struct Call {
  std::string method = "GET";
  std::string path;                     // "/api/..."; identifiers already encoded
  std::optional<std::string> token;     // sent as bearer when given
  std::optional<nlohmann::json> body;   // sent as a JSON object (keys in ascending byte order)
  std::optional<std::string> raw_body;  // sent as application/octet-stream
  std::uint64_t max_body_bytes = kRecordMaxBytes;  // a longer answer is a body error
  // This call's total time-out instead of the client's.
  std::optional<std::chrono::milliseconds> timeout = std::nullopt;
  // Whether a 401 answer to its token is reported (ClientSettings::on_refused_token); a check
  // that handles the refusal itself does not.
  bool reports_refusal = true;
  // A list answer: read within its records' bounds (core/bounded_answer.h) instead of
  // max_body_bytes.
  std::optional<http::ListBounds> list_bounds = std::nullopt;
};

class AuthClient {
 public:
  explicit AuthClient(std::string_view base_url, ClientSettings settings = {});
  // On an HTTP client built elsewhere (its own stall and time-out options); its base URL should
  // be this base address, for the calls that send relative paths through `http`.
  AuthClient(std::string_view base_url, http::Client client);

  const std::string& base_url() const { return base_url_; }
  const ClientSettings& settings() const { return settings_; }

  // Sends the call. Fails (with `connection` as the sentence and the lower failure as the
  // cause) when the request cannot be built or sent, or no status arrives in time.
  base::Result<http::Response> send(const Call& call, std::string_view connection) const;
  // Tells ClientSettings::on_refused_token of a 401 answer to a call with `token`: send() does
  // it, and so do the calls that send through `http` themselves.
  void report_refusal(const http::Response& response, std::string_view token) const;

 private:
  std::string base_url_;
  ClientSettings settings_;

 public:
  // The HTTP client on base_url (relative request URLs resolve against it), for the calls that
  // build their own requests (friends, chat, inbox, peer-to-peer servers).
  const http::Client http;
};

// The one backend client of a run. It follows the configured address: a caller passes the
// address it has just read from the configuration and gets the held client, or, once that
// address differs from the one passed before, a new client on it (same settings) that replaces
// the held one for every holder. The first address passed is taken as the held client's own.
// Thread safety: any thread; the lock is held only to read or swap the pointer.
class SharedClient {
 public:
  explicit SharedClient(std::shared_ptr<const AuthClient> client);

  // The held client, whatever the configuration says now.
  std::shared_ptr<const AuthClient> current() const;
  // The client for the configured address `api_url`.
  std::shared_ptr<const AuthClient> on(std::string_view api_url);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const AuthClient> client_;
  std::optional<std::string> configured_;  // the address passed last
};

// The answer rule for a status outside 200-299: the error body's `error` text when it reads as
// ApiErrorResponse and has one, else the call's fallback sentence.
base::Error refusal(const http::Response& response, const CallTexts& texts);

// The answer rule: a 2xx body read as T (invalid-answer sentence over the reading failure), or
// the refusal above.
template <class T>
base::Result<T> read_answer(const http::Response& response, const CallTexts& texts) {
  if (!response.success()) return std::unexpected(refusal(response, texts));
  if (!response.body) return base::fail(std::string(texts.invalid_answer), response.body.error());
  auto record = base::json::read<T>(*response.body);
  if (!record) return base::fail(std::string(texts.invalid_answer), record.error());
  return record;
}

// A 2xx status is success, whatever the body; anything else is the refusal above.
base::Status read_empty_answer(const http::Response& response, const CallTexts& texts);

}  // namespace halvolauncher::core::auth
