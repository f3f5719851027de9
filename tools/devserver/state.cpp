#include "state.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "credentials.h"

namespace devserver {

namespace fs = std::filesystem;

json read_json_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + file.string());
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    return json::parse(ss.str());
  } catch (const json::exception& e) {
    throw std::runtime_error(file.string() + ": " + e.what());
  }
}

namespace {

std::optional<std::string> opt_text(const json& v, const char* key) {
  auto it = v.find(key);
  if (it == v.end() || it->is_null()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<bool> opt_bool(const json& v, const char* key) {
  auto it = v.find(key);
  if (it == v.end() || it->is_null()) return std::nullopt;
  return it->get<bool>();
}

std::string content_type_for(const fs::path& file) {
  auto ext = ascii_lower(file.extension().string());
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".webp") return "image/webp";
  if (ext == ".svg") return "image/svg+xml";
  return "application/octet-stream";
}

template <class F>
void each_in(const fs::path& file, F&& fn) {
  if (!fs::exists(file)) return;
  json list = read_json_file(file);
  if (!list.is_array()) throw std::runtime_error(file.string() + ": expected a JSON array");
  std::size_t i = 0;
  try {
    for (const auto& v : list) fn(v), ++i;
  } catch (const json::exception& e) {
    throw std::runtime_error(file.string() + ": element " + std::to_string(i) + ": " + e.what());
  }
}

}  // namespace

void State::load(const fs::path& dir, const std::string& base) {
  data_dir = dir;
  base_url = base;
  if (!fs::is_directory(dir)) throw std::runtime_error("data folder not found: " + dir.string());

  if (fs::is_directory(dir / "avatars")) {
    for (const auto& entry : fs::directory_iterator(dir / "avatars")) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      avatars[entry.path().filename().string()] =
          StoredFile{content_type_for(entry.path()), ss.str()};
    }
  }

  each_in(dir / "users.json", [&](const json& v) {
    User u;
    u.id = v.at("id").get<std::string>();
    u.account_id = v.at("account_id").get<int>();
    u.username = v.at("username").get<std::string>();
    u.email = v.at("email").get<std::string>();
    u.password_hash = v.at("password_hash").get<std::string>();
    u.display_name = opt_text(v, "display_name");
    u.avatar_url = opt_text(v, "avatar_url");
    if (auto file = opt_text(v, "avatar")) u.avatar_url = avatar_url_for(*file);
    u.is_admin = opt_bool(v, "is_admin");
    u.is_banned = opt_bool(v, "is_banned");
    u.wallet_balance_cents = v.value("wallet_balance_cents", 0);
    u.owned_game_ids = v.value("owned_game_ids", std::vector<std::string>{});
    u.bio = opt_text(v, "bio");
    u.country = opt_text(v, "country");
    u.status = v.value("status", std::string("offline"));
    u.current_game_id = opt_text(v, "current_game_id");
    u.rich_presence = opt_text(v, "rich_presence");
    for (const auto& g : v.value("recent_games", json::array()))
      u.recent_games.push_back(RecentGame{
          g.at("game_id").get<std::string>(), g.at("title").get<std::string>(),
          g.at("playtime_seconds").get<long long>(), g.at("last_played_at").get<std::string>()});
    users.push_back(std::move(u));
  });

  each_in(dir / "friends.json", [&](const json& v) {
    friendships.push_back(Friendship{v.at("requester_id").get<std::string>(),
                                     v.at("addressee_id").get<std::string>(),
                                     v.value("status", std::string("accepted")),
                                     v.value("since", std::string("2024-01-01T00:00:00Z"))});
  });

  each_in(dir / "comments.json", [&](const json& v) {
    comments.push_back(Comment{v.at("id").get<std::string>(), v.at("profile_id").get<std::string>(),
                               v.at("author_id").get<std::string>(),
                               v.at("content").get<std::string>(),
                               v.at("created_at").get<std::string>()});
  });

  if (fs::exists(dir / "store" / "catalog.json")) {
    store_games = read_json_file(dir / "store" / "catalog.json");
    if (!store_games.is_array())
      throw std::runtime_error((dir / "store" / "catalog.json").string() +
                               ": expected a JSON array");
  }
}

User* State::find_user(const std::string& id) {
  for (auto& u : users)
    if (u.id == id) return &u;
  return nullptr;
}

User* State::find_by_login(const std::string& login) {
  std::string wanted = ascii_lower(login);
  for (auto& u : users)
    if (ascii_lower(u.username) == wanted || ascii_lower(u.email) == wanted) return &u;
  return nullptr;
}

User* State::user_for_token(const std::string& token) {
  auto it = sessions.find(token);
  return it == sessions.end() ? nullptr : find_user(it->second);
}

std::string State::issue_token(const std::string& user_id) {
  std::string token = random_hex(32);
  sessions[token] = user_id;
  return token;
}

bool State::revoke(const std::string& token) { return sessions.erase(token) > 0; }

void State::revoke_all(const std::string& user_id) {
  std::erase_if(sessions, [&](const auto& kv) { return kv.second == user_id; });
}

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

int State::next_account_id() const {
  int top = 1000;
  for (const auto& u : users) top = std::max(top, u.account_id);
  return top + 1;
}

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

std::string now_rfc3339() {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace devserver
