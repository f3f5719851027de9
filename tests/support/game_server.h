#pragma once

// The local backend with games of the test's own: a data folder copied from the demo data with
// its own content/games.json, and releases packed with the content tool while the server runs
// (the server reads release folders at request time, so a test can pack a newer release).

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/devserver.h"
#include "support/temp_dir.h"

namespace halvotest {

struct ServedGame {
  std::string id;
  std::string name;
  // Public: objects served under /content/<id>/default/ unencrypted and uncompressed; else
  // encrypted with the demo content key and compressed, fetched through presigned URLs.
  bool is_public = false;
  // The catalog's platform entries; none: "windows" and "linux".
  std::optional<std::vector<std::string>> platforms;
  // Extra branches: {"name", "description", "version", "password", "listed"}; each one's release
  // is packed with pack(..., branch).
  std::vector<nlohmann::json> branches;
};

class GameServer {
 public:
  // `owners`: user names of the demo data that own every served game besides their own.
  explicit GameServer(std::vector<ServedGame> games, const std::vector<std::string>& owners = {});
  const DevServer& server() const { return *server_; }
  const std::filesystem::path& root() const { return dir_.path(); }

  // Packs `files` (relative path -> content) as release `version` of the game's branch,
  // replacing the release it served; `exec_linux` names the executable in the manifest. A file
  // content of "@test_game" copies the built test game there, "@bin:<name>" the built program
  // <name>. Throws when packing fails.
  void pack(const std::string& game_id, const std::string& version,
            const std::map<std::string, std::string>& files, const std::string& exec_linux = "",
            const std::string& branch = "default");

  // A library folder of a launcher configuration.
  struct Folder {
    std::filesystem::path path;
    std::string label;
  };
  // The launcher configuration of alice signed in here, owning `game_id` alone with it selected,
  // installing into the first of `folders` (the default one). Throws when the sign-in fails.
  nlohmann::json signed_in_config(const std::string& game_id,
                                  const std::vector<Folder>& folders) const;

 private:
  TempDir dir_;
  std::vector<ServedGame> games_;
  std::unique_ptr<DevServer> server_;
};

}  // namespace halvotest
