/*
 * Prepares a data folder and a catalog, starts a DevServer on them, and swaps releases in while it
 * runs. The constructor writes the whole folder before it starts the server. pack() builds a
 * source tree, has the content tool pack it aside, and renames the result to the path that the
 * catalog already names, so the release paths in the two places must agree. signed_in_config()
 * asks the running server for a token and a user and wraps them in a configuration.
 */
#include "support/game_server.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace halvotest {
namespace {

namespace fs = std::filesystem;
const fs::path kKeys = fs::path(HALVO_SOURCE_DIR) / "tools/devserver/dev-keys";

// Makes the path one word for the shell, spaces included; the path itself must hold no single
// quote.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

GameServer::GameServer(std::vector<ServedGame> games, const std::vector<std::string>& owners)
    : games_(std::move(games)) {
  const fs::path data = dir_ / "data";
  fs::copy(demo_data_dir(), data, fs::copy_options::recursive);
  if (!owners.empty()) {
    auto users = nlohmann::json::parse(read_file(data / "users.json"));
    // A user without "owned_game_ids" works too: the lookup creates a null, which push_back turns
    // into an array.
    for (auto& user : users)
      if (std::ranges::find(owners, user.value("username", "")) != owners.end())
        for (const auto& g : games_) user["owned_game_ids"].push_back(g.id);
    write_file(data / "users.json", users.dump(2));
  }
  nlohmann::json list = nlohmann::json::array();
  for (const auto& g : games_) {
    nlohmann::json entry = {{"id", g.id},
                            {"name", g.name},
                            {"description", "Descrição de " + g.name},
                            {"public", g.is_public},
                            {"release", (dir_ / ("releases/" + g.id)).string()},
                            {"key_version", "v1"},
                            {"content_key_file", (kKeys / "content-v1.key").string()}};
    if (g.platforms) entry["platforms"] = *g.platforms;
    nlohmann::json branches = nlohmann::json::array();
    // Each branch is copied, so games_ keeps its entries as given. Branch "beta" of game "g1" is
    // served from releases/g1-beta, a folder that need not exist before pack() makes it.
    for (auto b : g.branches) {
      b["release"] = (dir_ / ("releases/" + g.id + "-" + b["name"].get<std::string>())).string();
      branches.push_back(std::move(b));
    }
    entry["branches"] = std::move(branches);
    list.push_back(std::move(entry));
  }
  fs::create_directories(data / "content");
  write_file(data / "content/games.json", list.dump());
  DevServerOptions options;
  options.data_dir = data;
  server_ = std::make_unique<DevServer>(options);
}

void GameServer::pack(const std::string& game_id, const std::string& version,
                      const std::map<std::string, std::string>& files,
                      const std::string& exec_linux, const std::string& branch) {
  const ServedGame* served = nullptr;
  for (const auto& g : games_)
    if (g.id == game_id) served = &g;
  if (served == nullptr) throw std::runtime_error("unknown game " + game_id);
  const fs::path src = dir_ / ("src/" + game_id + "-" + branch + "-" + version);
  // Files left by an earlier pack of the same version would otherwise end up in the new release.
  fs::remove_all(src);
  for (const auto& [rel, content] : files) {
    fs::create_directories((src / rel).parent_path());
    // The markers are compared with the whole content or its start; substr(5) drops "@bin:", so
    // "@bin:devserver" copies the program devserver.
    if (content == "@test_game")
      fs::copy_file(fs::path(HALVO_BIN_DIR) / "halvo_test_game", src / rel,
                    fs::copy_options::overwrite_existing);
    else if (content.starts_with("@bin:"))
      fs::copy_file(fs::path(HALVO_BIN_DIR) / content.substr(5), src / rel,
                    fs::copy_options::overwrite_existing);
    else
      write_file(src / rel, content);
  }
  const fs::path out = dir_ / ("packed/" + game_id + "-" + branch + "-" + version);
  fs::remove_all(out);
  std::string cmd = std::string(HALVO_BIN_DIR) + "/contentpack " + quoted(src) + " " + quoted(out) +
                    " --game-id " + game_id + " --game-name '" + served->name + "' --version " +
                    version + " --signing-key " + quoted(kKeys / "publisher.key");
  if (!exec_linux.empty()) cmd += " --exec-linux " + exec_linux;
  // The base URL holds the port the server got, which is why packing needs a server that is
  // already running.
  if (served->is_public)
    cmd +=
        " --no-compress --base-url " + server_->base_url() + "/content/" + game_id + "/" + branch;
  else
    cmd += " --key-file " + quoted(kKeys / "content-v1.key");
  cmd += " > /dev/null";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("contentpack failed: " + cmd);
  // The default branch has no suffix: game "g1" goes to releases/g1, its branch "beta" to
  // releases/g1-beta.
  const fs::path release =
      dir_ / ("releases/" + game_id + (branch == "default" ? std::string() : "-" + branch));
  // rename cannot replace a folder that has content, so the old release goes first. Both paths lie
  // under dir_.
  fs::remove_all(release);
  fs::create_directories(release.parent_path());
  fs::rename(out, release);
}

nlohmann::json GameServer::signed_in_config(const std::string& game_id,
                                            const std::vector<Folder>& folders) const {
  const std::string token = server_->login("alice", "alice123");
  auto me = server_->call("GET", "/api/users/me", "", {"Authorization: Bearer " + token});
  if (me.status != 200) throw std::runtime_error("GET /api/users/me: " + me.body);
  auto body = nlohmann::json::parse(me.body);
  // Takes the user from a "user" member or, without one, from the reply itself.
  nlohmann::json user = body.contains("user") ? body["user"] : body;
  // Replaces the list in this configuration alone; the server's own record of the user is
  // unchanged.
  user["owned_game_ids"] = {game_id};
  nlohmann::json library = nlohmann::json::array();
  // library.empty() is evaluated before the entry is added, so the first folder alone becomes the
  // default. `folders` must not be empty, since front() is read below.
  for (const auto& f : folders)
    library.push_back(
        {{"path", f.path.string()}, {"label", f.label}, {"is_default", library.empty()}});
  return {{"api_url", server_->base_url()},
          {"server_url", server_->base_url()},
          {"setup_completed", true},
          {"auth_token", token},
          {"auth_user", user},
          {"selected_game_id", game_id},
          {"install_dir", folders.front().path.string()},
          {"library_folders", library}};
}

}  // namespace halvotest
