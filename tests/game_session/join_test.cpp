// Joining a friend's hosted game on real library folders: the installed check, the selection,
// the executable, title and application id, and the arguments and environment of the session.
#include "game_session/join.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/content/marker.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using namespace halvolauncher;
namespace gs = halvolauncher::game_session;

// A missing `app` stays an empty optional in the catalog; the request must then carry application
// id 0, as the Stonewake row expects.
core::content::GameEntry entry(std::string id, std::string name, std::optional<std::int32_t> app) {
  core::content::GameEntry e;
  e.id = std::move(id);
  e.name = std::move(name);
  e.app_id = app;
  return e;
}

// GoogleTest builds a new fixture for each test, so installed folders and the selection never
// carry over from one test to the next.
class Join : public ::testing::Test {
 protected:
  void SetUp() override {
    core::config::LauncherConfig config;
    // The temporary folder is the only library folder, so a game counts as installed only through
    // what a test puts in `dir_ / id`.
    config.library_folders = {{dir_.path(), "Biblioteca", true}};
    core::content::GameCatalog catalog;
    catalog.games = {entry("nebula-drift", "Nebula Drift", 42),
                     entry("stonewake", "Stonewake", std::nullopt)};
    state_ = make_app_state(config, catalog, core::GameId("nebula-drift"));
  }
  // Both steps matter: the folder alone is refused, as the second test shows with a folder that
  // has no marker.
  void install(const std::string& id) {
    std::filesystem::create_directories(dir_ / id);
    core::content::write_installed_marker(dir_ / id, "1.0.0");
  }
  // The address and host name are fixed here, and the expected arguments, environment and texts
  // below repeat them. Change them together.
  std::optional<game_session::LaunchRequest> join(const std::string& id) {
    return gs::installed_join_request(state_, core::GameId(id), "10.0.0.7:27015", "bruno");
  }
  halvotest::TempDir dir_;
  SharedAppState state_;
};

TEST_F(Join, RequestsFollowTheInstalledGameAndWhatTheLauncherKnows) {
  // The manifest's name differs from the catalog's on purpose: the first row expects "Nebula
  // Drift", which shows that the title comes from the catalog and only the executable from the
  // manifest.
  core::content::GameManifest manifest;
  manifest.game_name = "Nebula Drift (manifesto)";
  manifest.exec_linux = "bin/nebula";
  struct Case {
    const char* name;
    std::string game;
    bool selected_with_manifest;
    std::string title;
    std::string exec;
    std::uint64_t app_id;
  };
  const std::vector<Case> cases = {
      {"selected game with its resolved manifest", "nebula-drift", true, "Nebula Drift",
       "bin/nebula", 42},
      {"another game: its id", "nebula-drift", false, "Nebula Drift", "nebula-drift", 42},
      {"stonewake's client", "stonewake", false, "Stonewake", "brackenfold-client", 0},
      {"absent from the catalog: its id as title", "lost-world", false, "lost-world", "lost-world",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    install(c.game);
    state_->with([&](AppStateData& d) {
      // In the rows with false, the status and its manifest belong to "pixel-harvest". The second
      // row therefore expects "nebula-drift" as executable; "bin/nebula" would mean that another
      // game's manifest was used.
      d.selected_game_id = core::GameId(c.selected_with_manifest ? c.game : "pixel-harvest");
      d.game_status.emplace();
      d.game_status->game_id = d.selected_game_id;
      d.game_status->launch = core::installer::launch_texts(manifest);
    });
    auto request = join(c.game);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->game_id.str(), c.game);
    EXPECT_EQ(request->title, c.title);
    EXPECT_EQ(request->exec, c.exec);
    EXPECT_EQ(request->app_id, c.app_id);
    EXPECT_EQ(request->install_dir, dir_ / c.game);
    EXPECT_EQ(request->extra_args, (std::vector<std::string>{"+connect", "10.0.0.7:27015"}));
    EXPECT_EQ(request->extra_envs,
              (std::vector<game_session::EnvPair>{{"HALVO_SERVER", "10.0.0.7:27015"},
                                                  {"HALVO_JOIN_HOST", "bruno"}}));
    EXPECT_EQ(request->playing_text, c.title + " (Conectado a 10.0.0.7:27015)");
    EXPECT_EQ(request->running_title, "Jogo em execução");
    EXPECT_EQ(request->running_message, "Conectado a 10.0.0.7:27015");
    // Building the request also moves the selection: in the last three rows it stood on
    // "pixel-harvest" just before the call.
    EXPECT_EQ(state_->with([](AppStateData& d) { return d.selected_game_id.str(); }), c.game);
  }
}

TEST_F(Join, GamesThatAreNotInstalledStartNothingButBecomeSelected) {
  halvotest::LogCapture log;
  std::filesystem::create_directories(dir_ / "nebula-drift");  // a folder without its marker
  // In order: a folder without a marker, a catalog game without a folder, an id whose path would
  // leave the library folder, and an empty id, whose path is the library folder itself.
  for (const std::string id : {"nebula-drift", "stonewake", "../escape", ""}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(join(id));
    // The live selection and the one in the configuration are read under one lock, and both must
    // hold the refused id.
    const auto selected = state_->with([](AppStateData& d) {
      return std::pair(d.selected_game_id.str(), d.config.selected_game_id);
    });
    EXPECT_EQ(selected, std::pair(id, id));
  }
  // One line for each of the four ids. The count is taken before the call below, so that call
  // cannot add to it.
  EXPECT_EQ(log.count(std::string(gs::kNotInstalledLog)), 4);
  // Through the entry point: false, and no session is started.
  EXPECT_FALSE(
      gs::join_friend_game(state_, core::GameId("stonewake"), "10.0.0.7:1", "bruno", nullptr));
}

}  // namespace
