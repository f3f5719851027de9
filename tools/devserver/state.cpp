/*
 * Server state is filled once from a data folder and then queried in memory: users, friendships,
 * comments, invite codes, the catalog and avatar pictures. A missing folder or unreadable file
 * ends loading with an exception, whereas absent optional files simply add nothing. Lookups are
 * linear scans returning pointers into the vectors, and sessions are a token-to-user-id map on
 * which login, lookup and revocation all work.
 */
#include "state.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "credentials.h"
#include "generated_store.h"

namespace devserver {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened throws with its
// path.
std::string read_data_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + file.string());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Parse errors are rethrown with the file's path in front, since the JSON library's message alone
// does not say which file is broken.
json read_data_object(const fs::path& file) {
  json seed;
  try {
    seed = json::parse(read_data_text(file));
  } catch (const json::exception& e) {
    throw std::runtime_error(file.string() + ": " + e.what());
  }
  if (!seed.is_object()) throw std::runtime_error(file.string() + ": not an object");
  return seed;
}

namespace {

// Goes by the extension alone, in any letter case; the content is not inspected.
std::string content_type_for(const fs::path& file) {
  auto ext = ascii_lower(file.extension().string());
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".webp") return "image/webp";
  if (ext == ".svg") return "image/svg+xml";
  return "application/octet-stream";
}

// The records of a data file that holds a JSON array of them; none when the file is absent.
template <class T>
std::vector<T> records_in(const fs::path& file) {
  if (!fs::exists(file)) return {};
  return read_data_file<std::vector<T>>(file);
}

}  // namespace

// base_url has to be set before the users are read, because their avatar URLs are built from it.
void State::load(const fs::path& dir, const std::string& base) {
  data_dir = dir;
  base_url = base;
  if (!fs::is_directory(dir)) throw std::runtime_error("data folder not found: " + dir.string());

  if (fs::is_directory(dir / "avatars")) {
    for (const auto& entry : fs::directory_iterator(dir / "avatars")) {
      // Subfolders are passed over, not searched.
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      // The key is the bare file name, the same text that ends the URL made by avatar_url_for.
      avatars[entry.path().filename().string()] =
          StoredFile{content_type_for(entry.path()), ss.str()};
    }
  }

  users = records_in<User>(dir / "users.json");
  // The data names only a picture file; "a.png" becomes base + "/api/avatars/a.png". Users without
  // one keep the avatar_url they were read with.
  for (auto& u : users)
    if (u.avatar) u.avatar_url = avatar_url_for(*u.avatar);
  friendships = records_in<Friendship>(dir / "friends.json");
  comments = records_in<Comment>(dir / "comments.json");
  if (fs::exists(dir / "invite_codes.json"))
    invite_codes = read_data_file<std::vector<std::string>>(dir / "invite_codes.json");
  // The catalog is served as it is: its StoreGame objects are kept as JSON values.
  if (fs::exists(dir / "store" / "catalog.json")) {
    store_games = json::array();
    for (auto& game : read_data_file<std::vector<json>>(dir / "store" / "catalog.json")) {
      // Done on each game before it is stored, with the same base URL as the avatars.
      resolve_picture_paths(game, base);
      store_games.push_back(std::move(game));
    }
  }
}

// The pointer is valid only until `users` changes, as adding a user may move the whole vector.
// Null when the id is unknown.
User* State::find_user(const std::string& id) {
  for (auto& u : users)
    if (u.id == id) return &u;
  return nullptr;
}

// The login may be a username or an email, compared without regard to ASCII case. The first user
// that fits wins, so uniqueness has to be ensured where users are added.
User* State::find_by_login(const std::string& login) {
  std::string wanted = ascii_lower(login);
  for (auto& u : users)
    if (ascii_lower(u.username) == wanted || ascii_lower(u.email) == wanted) return &u;
  return nullptr;
}

// Null both for an unknown token and for one whose user no longer exists.
User* State::user_for_token(const std::string& token) {
  auto it = sessions.find(token);
  return it == sessions.end() ? nullptr : find_user(it->second);
}

// Earlier tokens stay valid, so one user can hold several sessions at once.
std::string State::issue_token(const std::string& user_id) {
  std::string token = random_hex(32);
  sessions[token] = user_id;
  return token;
}

// False means the token was not active, so revoking twice does no harm.
bool State::revoke(const std::string& token) { return sessions.erase(token) > 0; }

void State::revoke_all(const std::string& user_id) {
  std::erase_if(sessions, [&](const auto& kv) { return kv.second == user_id; });
}

// A friendship is stored once, with the user on either side; the id of the other side is returned.
// Records with a status other than "accepted" are left out.
std::vector<std::string> State::friend_ids(const std::string& user_id) const {
  std::vector<std::string> out;
  for (const auto& f : friendships) {
    if (f.status != "accepted") continue;
    if (f.requester_id == user_id)
      out.push_back(f.addressee_id);
    else if (f.addressee_id == user_id)
      out.push_back(f.requester_id);
  }
  return out;
}

std::string State::avatar_url_for(const std::string& file_name) const {
  return base_url + "/api/avatars/" + file_name;
}

// One above the highest id in use, and at least 1001: with no users it returns 1001, with 1001 and
// 1005 it returns 1006. Gaps are not filled.
int State::next_account_id() const {
  int top = 1000;
  for (const auto& u : users) top = std::max(top, u.account_id);
  return top + 1;
}

// Tests whether a value is present, not what it is, so an is_admin holding false is written as
// false and only an absent one as null.
static json opt_json(const auto& v) { return v ? json(*v) : json(nullptr); }

json user_info_json(const User& u) {
  return json{{"id", u.id},
              {"username", u.username},
              {"email", u.email},
              {"display_name", opt_json(u.display_name)},
              {"avatar_url", opt_json(u.avatar_url)},
              {"is_admin", opt_json(u.is_admin)},
              {"is_banned", opt_json(u.is_banned)},
              {"account_id", u.account_id},
              {"wallet_balance_cents", u.wallet_balance_cents},
              {"owned_game_ids", u.owned_game_ids},
              {"bio", opt_json(u.bio)},
              {"country", opt_json(u.country)}};
}

// UTC in whole seconds, so two events within one second get equal stamps and cannot be ordered by
// them. gmtime_r writes to the local `tm` rather than a shared static one, which matters with
// several server threads. The text is 20 characters for four-digit years and fits the buffer.
std::string now_rfc3339() {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace devserver
