#pragma once

// The cloud-save API: its records, the client every sync run builds, the status call and the
// rule that turns a refused answer into an error.
//
// Requests: GET <base>/api/cloud/<game> (status) and POST <base>/api/cloud/<game>/<action> with
// action "download", "upload" or "commit", each with "authorization: Bearer <token>". File
// contents move by GET and PUT on the signed URLs the backend hands out, which carry their own
// authorisation and get no bearer header.
//
// Thread safety: plain values; a CloudClient belongs to the one sync run that built it. Calls
// block their thread (run them on the blocking pool).

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "core/http.h"

namespace halvolauncher::core::cloud_sync {

inline constexpr std::chrono::milliseconds kRequestTimeout{120'000};

// Body caps of the cloud calls, sized to their records. The status lists every save file of the
// game (a record is about 150 bytes): 64 MiB holds several hundred thousand of them. An address
// answer ("upload", "download") holds one signed URL per key asked for: its cap grows with the
// keys (each key at its longest escaped form plus an address of up to kMaxSignedUrlBytes). The
// commit answer is a small record.
inline constexpr std::uint64_t kStatusMaxBytes = 64ull << 20;
inline constexpr std::uint64_t kMaxSignedUrlBytes = 4096;
inline constexpr std::uint64_t kCommitMaxBytes = 1ull << 20;
// The cap of an address answer for `keys`.
std::uint64_t urls_max_bytes(const std::vector<std::string>& keys);

// An instant in UTC, read from RFC 3339 text with any offset.
struct UtcTime {
  std::int64_t unix_seconds = 0;
  std::uint32_t nanoseconds = 0;

  static UtcTime from(std::chrono::system_clock::time_point t);
  static UtcTime now() { return from(std::chrono::system_clock::now()); }
  auto operator<=>(const UtcTime&) const = default;
};

// "YYYY-MM-DDThh:mm:ssZ", with ".fraction" when there is one.
std::string format_utc(const UtcTime& t);

inline constexpr std::string_view kDefaultPattern = "*";
inline std::string default_pattern() { return std::string(kDefaultPattern); }

// Where a game keeps save files; its position in CloudStatus::rules is its rule index.
struct CloudRule {
  std::string os;
  std::string root;
  std::string path;
  std::string pattern = std::string(kDefaultPattern);
  bool recursive = true;

  bool operator==(const CloudRule&) const = default;
  static constexpr auto json_record() {
    using S = CloudRule;
    namespace j = base::json;
    return j::record<S>("CloudRule", j::field("os", &S::os), j::field("root", &S::root),
                        j::field("path", &S::path), j::field("pattern", &S::pattern).defaulted(),
                        j::field("recursive", &S::recursive).defaulted());
  }
};

// One save file the backend holds; `path` is its save key.
struct RemoteFile {
  std::string path;
  std::string sha256;
  std::int64_t size = 0;
  UtcTime updated_at;

  bool operator==(const RemoteFile&) const = default;
  static constexpr auto json_record() {
    using S = RemoteFile;
    namespace j = base::json;
    return j::record<S>("RemoteFile", j::field("path", &S::path), j::field("sha256", &S::sha256),
                        j::field("size", &S::size), j::field("updated_at", &S::updated_at));
  }
};

struct CloudStatus {
  std::vector<CloudRule> rules;
  std::int64_t quota_bytes = 0;
  std::int64_t used_bytes = 0;
  std::vector<RemoteFile> files;

  static constexpr auto json_record() {
    using S = CloudStatus;
    namespace j = base::json;
    return j::record<S>("CloudStatus", j::field("rules", &S::rules),
                        j::field("quota_bytes", &S::quota_bytes),
                        j::field("used_bytes", &S::used_bytes), j::field("files", &S::files));
  }
};

// The answer of "upload" and "download": one signed URL per save key.
struct Urls {
  std::map<std::string, std::string> urls;

  static constexpr auto json_record() {
    using S = Urls;
    namespace j = base::json;
    return j::record<S>("Urls", j::field("urls", &S::urls));
  }
};

class CloudClient {
 public:
  // Every trailing "/" of the base URL is removed. `options` adds a CA file for tests; its
  // time-out is always kRequestTimeout.
  CloudClient(std::string_view base_url, std::string token, http::ClientOptions options = {});

  const std::string& base_url() const { return base_url_; }
  const std::string& token() const { return token_; }
  const http::Client& http() const { return http_; }

  // <base>/api/cloud/<game id as one path segment>[/<action>]; an error for an id that is not
  // one segment (encoding::id_segment).
  base::Result<std::string> url(std::string_view game_id, std::string_view action = {}) const;
  // A POST with the bearer header and a JSON body to one of the action URLs; the answer's body
  // is cut at `max_body_bytes`.
  base::Result<http::Response> post_action(std::string_view game_id, std::string_view action,
                                           std::string json_body,
                                           std::uint64_t max_body_bytes) const;

 private:
  std::string base_url_;
  std::string token_;
  http::Client http_;
};

// The error of an answer outside 200-299: the body's string member "error" when the body is a
// JSON object that has one, else "HTTP <code> <reason phrase>".
base::Error status_error(const http::Response& response);

// The status of a game's cloud saves; none when the backend answers 404 (no cloud saves).
base::Result<std::optional<CloudStatus>> fetch_status(const CloudClient& client,
                                                      std::string_view game_id);

}  // namespace halvolauncher::core::cloud_sync

namespace halvolauncher::base::json {
template <>
struct Codec<core::cloud_sync::UtcTime> {
  static std::string expected() { return "an RFC 3339 date and time"; }
  static bool read(Value& v, core::cloud_sync::UtcTime& out, Context& ctx);
  static bool write(Writer& w, const core::cloud_sync::UtcTime& t);
};
}  // namespace halvolauncher::base::json
