#pragma once

// The server's one in-memory state: seeded from the data folder at start, changed by requests,
// gone at exit. Every area locks `mutex` for the whole of a request's work on it.
//
// Data folder (see demo/README.md): users.json, friends.json, comments.json, avatars/*,
// store/catalog.json. Later areas keep their own data beside these and their own state in
// area<T>().

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "base/json.h"
#include "http_types.h"

namespace devserver {

namespace records = halvolauncher::base::json;

// The seed records of the data folder are read through the launcher's strict record reader
// (unknown keys skipped, repeats, wrong types and missing required keys refused).

struct RecentGame {
  std::string game_id;
  std::string title;
  long long playtime_seconds = 0;
  std::string last_played_at;

  static constexpr auto json_record() {
    using S = RecentGame;
    return records::record<S>("RecentGame", records::field("game_id", &S::game_id),
                              records::field("title", &S::title),
                              records::field("playtime_seconds", &S::playtime_seconds),
                              records::field("last_played_at", &S::last_played_at));
  }
};

struct User {
  std::string id;
  int account_id = 0;
  std::string username;
  std::string email;
  std::string password_hash;
  std::optional<std::string> display_name;
  std::optional<std::string> avatar_url;
  std::optional<bool> is_admin;
  std::optional<bool> is_banned;
  int wallet_balance_cents = 0;
  std::vector<std::string> owned_game_ids;
  std::optional<std::string> bio;
  std::optional<std::string> country;
  std::string status = "offline";  // presence
  std::optional<std::string> current_game_id;
  std::optional<std::string> rich_presence;
  std::vector<RecentGame> recent_games;
  std::optional<std::string> avatar;  // seed only: a file of avatars/ that gives avatar_url

  static constexpr auto json_record() {
    using S = User;
    namespace r = records;
    return r::record<S>(
        "User", r::field("id", &S::id), r::field("account_id", &S::account_id),
        r::field("username", &S::username), r::field("email", &S::email),
        r::field("password_hash", &S::password_hash), r::field("display_name", &S::display_name),
        r::field("avatar_url", &S::avatar_url), r::field("avatar", &S::avatar),
        r::field("is_admin", &S::is_admin), r::field("is_banned", &S::is_banned),
        r::field("wallet_balance_cents", &S::wallet_balance_cents).defaulted(),
        r::field("owned_game_ids", &S::owned_game_ids).defaulted(), r::field("bio", &S::bio),
        r::field("country", &S::country), r::field("status", &S::status).defaulted(),
        r::field("current_game_id", &S::current_game_id),
        r::field("rich_presence", &S::rich_presence),
        r::field("recent_games", &S::recent_games).defaulted());
  }
};

struct Comment {
  std::string id;
  std::string profile_id;  // whose profile it is on
  std::string author_id;
  std::string content;
  std::string created_at;  // RFC 3339

  static constexpr auto json_record() {
    using S = Comment;
    return records::record<S>(
        "Comment", records::field("id", &S::id), records::field("profile_id", &S::profile_id),
        records::field("author_id", &S::author_id), records::field("content", &S::content),
        records::field("created_at", &S::created_at));
  }
};

struct Friendship {
  std::string requester_id;
  std::string addressee_id;
  std::string status;  // "accepted" or "pending"
  std::string since;

  static constexpr auto json_record() {
    using S = Friendship;
    return records::record<S>("Friendship", records::field("requester_id", &S::requester_id),
                              records::field("addressee_id", &S::addressee_id),
                              records::field("status", &S::status).defaulted("accepted"),
                              records::field("since", &S::since).defaulted("2024-01-01T00:00:00Z"));
  }
};

struct StoredFile {
  std::string content_type;
  std::string bytes;
};

class State {
 public:
  std::mutex mutex;

  std::string base_url;  // e.g. "https://127.0.0.1:41234", no trailing "/"
  std::filesystem::path data_dir;
  // Where presigned object URLs point ("http://host:port/prefix", no trailing "/"): objects are
  // <content_base>/<path>. Empty: the server's own <base_url>/store/<game>/<path>.
  std::string content_base;
  // The answer of GET /api/net/ice-servers: IceServer objects {urls, username?, credential?}.
  json ice_servers = json::array();

  std::vector<User> users;
  std::map<std::string, std::string> sessions;  // token -> user id
  std::vector<Comment> comments;
  // The invite codes that registration accepts (invite_codes.json: an array of texts).
  std::vector<std::string> invite_codes;
  // Reports received (POST /api/reports), oldest first.
  std::vector<json> reports;
  std::vector<Friendship> friendships;
  std::map<std::string, StoredFile> avatars;  // file name -> image
  json store_games = json::array();           // StoreGame objects
  // The pictures of a generated catalog (--store-games): kind -> PNG bytes; empty otherwise.
  std::map<std::string, std::string> generated_pictures;

  // Loads the data folder; throws std::runtime_error naming the file and the problem.
  void load(const std::filesystem::path& dir, const std::string& base);

  User* find_user(const std::string& id);
  // By user name or e-mail, ASCII case-insensitive.
  User* find_by_login(const std::string& login);
  User* user_for_token(const std::string& token);
  std::string issue_token(const std::string& user_id);
  // Signs one token out; false when it was not signed in.
  bool revoke(const std::string& token);
  void revoke_all(const std::string& user_id);

  std::vector<std::string> friend_ids(const std::string& user_id) const;
  std::string avatar_url_for(const std::string& file_name) const;
  int next_account_id() const;

  // Per-area extension state, created on first use; call with `mutex` held.
  template <class T>
  T& area() {
    auto& slot = areas_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> areas_;
};

// The signed-in user record (all twelve keys, null for none).
json user_info_json(const User& u);
// The current time as RFC 3339 UTC with seconds ("2025-01-31T12:00:00Z").
std::string now_rfc3339();
// The text of a file of the data folder; throws std::runtime_error when it cannot be read.
std::string read_data_text(const std::filesystem::path& file);
// A file of the data folder that holds one JSON object; throws std::runtime_error naming the file
// when it cannot be read, is not JSON or is not an object.
json read_data_object(const std::filesystem::path& file);

// A file of the data folder read as T (a record, a list of records, a map of JSON values...)
// through the strict record reader; throws std::runtime_error naming the file and the problem.
template <class T>
T read_data_file(const std::filesystem::path& file) {
  auto value = records::read<T>(read_data_text(file));
  if (!value) throw std::runtime_error(file.string() + ": " + value.error().chain());
  return std::move(*value);
}

}  // namespace devserver
