// A game's life as the games' jobs owner holds it, on the real library handlers and the real
// session host over the local backend with two installed test games: from "JOGAR" to the end of
// its end work, nothing launches another game (one launch at a time, whatever is selected) and
// nothing uninstalls, moves, verifies, updates or downloads the game, whether the selection moved
// away and back or not; the selected game's action shows the launch or the run, never what a
// status check found meanwhile, and an update found while it ran is offered once it has ended.
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "context/app_state.h"
#include "context/handler_context.h"
#include "core/content/marker.h"
#include "core/library/jobs.h"
#include "core/runtime.h"
#include "handlers/library/callbacks.h"
#include "handlers/library/download.h"
#include "handlers/library/library.h"
#include "handlers/library/wired_library.h"
#include "support/game_server.h"
#include "support/library_wiring.h"
#include "support/temp_home.h"
#include "support/test_game_processes.h"
#include "support/ui/harness.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace core = halvolauncher::core;
namespace library = halvolauncher::handlers::library;
namespace h = halvotest::ui;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

constexpr const char* kNebula = "nebula-drift";
constexpr const char* kPixel = "pixel-harvest";

std::string str(const QString& s) { return s.toStdString(); }

// Where a game is in its life when the jobs are asked.
enum class Phase { launch_wait, running, end_work };
const char* name_of(Phase p) {
  switch (p) {
    case Phase::launch_wait:
      return "launch wait";
    case Phase::running:
      return "running";
    case Phase::end_work:
      break;
  }
  return "end work";
}

class PlayLeases : public halvotest::WiredLibrary {
 protected:
  static void SetUpTestSuite() {
    server_ = new halvotest::GameServer({{kNebula, "Nebula Drift", true, std::nullopt, {}},
                                         {kPixel, "Pixel Harvest", true, std::nullopt, {}}});
    pack(kNebula, "1.0.0");
    pack(kPixel, "1.0.0");
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static void pack(const std::string& game, const std::string& version) {
    halvotest::pack_versioned(*server_, game, version);
  }
  const halvotest::DevServer& server() const { return server_->server(); }

  halvotest::ScopedEnv keeps_running{"TEST_GAME_SLEEP_MS", "600000"};

  void SetUp() override {
    server().clear_faults();
    server().clear_requests();
    wire_signed_in(server(), {kNebula, kPixel}, kNebula);
  }
  void TearDown() override {
    server().clear_faults();
    kill_games();
    runtime.shutdown(20s);
  }

  std::string title() const { return str(main.library().state().game_status_title()); }
  std::string message() const { return str(main.library().state().game_status_message()); }
  std::string label() const { return str(main.library().state().game_action_label()); }
  std::string panel() const { return title() + "|" + message() + "|" + label(); }
  bool label_starts(const std::string& prefix) const { return label().rfind(prefix, 0) == 0; }
  bool wait_for(const std::function<bool()>& done, int ms = 30000) const {
    return h::wait_until(done, ms);
  }
  fs::path game_dir(const std::string& id) const { return library_dir / id; }
  std::optional<core::library::PlayPhase> phase(const std::string& id) const {
    return ctx.app_state->jobs().play_phase(core::GameId(id));
  }
  bool removing() const {
    return ctx.app_state->jobs().holds_any(core::library::JobKind::uninstall);
  }
  // The test game's processes of a game, by their executable (this test started them).
  std::vector<pid_t> processes(const std::string& id) const {
    return halvotest::processes_of(game_dir(id) / "bin/game");
  }
  void kill_games() const {
    for (const char* id : {kNebula, kPixel})
      for (pid_t pid : processes(id)) ::kill(pid, SIGTERM);
  }
  void select(const std::string& id) {
    main.library().invoke_select_game(id);
    ASSERT_TRUE(h::flush_posts());
  }
  // Installs the selected game through its action button.
  void install(const std::string& id) {
    select(id);
    ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
    main.library().invoke_play_game();
    ASSERT_TRUE(wait_for([&] { return title() == "Jogo atualizado com sucesso!"; })) << panel();
  }
  // The cloud-save status call of the game is held (its launch's download, its end's upload).
  void hold_cloud(const std::string& id) const {
    server().add_fault(
        {{"path", "/api/cloud/" + std::string(id)}, {"method", "GET"}, {"hold", true}});
  }

  // Brings Nebula Drift (selected, ready) into `p`.
  void enter(Phase p) {
    if (p == Phase::launch_wait) hold_cloud(kNebula);
    main.library().invoke_play_game();
    if (p == Phase::launch_wait) {
      ASSERT_TRUE(wait_for([&] { return title() == "Sincronizando saves na nuvem..."; }))
          << panel();
      ASSERT_EQ(phase(kNebula), core::library::PlayPhase::launching);
      return;
    }
    ASSERT_TRUE(wait_for([&] { return phase(kNebula) == core::library::PlayPhase::running; }))
        << panel();
    ASSERT_TRUE(wait_for([&] { return processes(kNebula).size() == 1; }));
    ASSERT_TRUE(wait_for([&] { return label() == "JOGANDO..."; })) << panel();
    if (p == Phase::running) return;
    hold_cloud(kNebula);
    for (pid_t pid : processes(kNebula)) ::kill(pid, SIGTERM);
    ASSERT_TRUE(wait_for([&] { return phase(kNebula) == core::library::PlayPhase::ending; }))
        << panel();
  }
  // The work a click started has ended (or, refused, never began): the catalog fetch, the
  // checks, the posts (the held launch or upload keeps the runtime busy, so this waits a while).
  void settle() {
    ASSERT_TRUE(wait_for([&] {
      return !ctx.app_state->with([](hl::AppStateData& d) { return d.catalog_load.in_flight; });
    }));
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(h::flush_posts());
      std::this_thread::sleep_for(100ms);
    }
  }
  // Ends whatever of the game still runs, and its end work.
  void leave() {
    server().clear_faults();
    ASSERT_TRUE(wait_for([&] { return processes(kNebula).size() == 1 || !phase(kNebula); }));
    kill_games();
    ASSERT_TRUE(wait_for([&] { return !phase(kNebula) && !phase(kPixel); }, 60000)) << panel();
    ASSERT_TRUE(h::wait_for_work(runtime));
    ASSERT_TRUE(h::flush_posts());
  }

  static halvotest::GameServer* server_;
};
halvotest::GameServer* PlayLeases::server_ = nullptr;

TEST_F(PlayLeases, NoJobTouchesAGameBeingLaunchedRunOrEnded) {
  install(kPixel);
  install(kNebula);
  const std::string close(core::library::kCloseGameText);
  int release = 1;
  std::string installed = "1.0.0";
  for (Phase p : {Phase::launch_wait, Phase::running, Phase::end_work}) {
    for (bool reselected : {false, true}) {
      SCOPED_TRACE(std::string(name_of(p)) + (reselected ? ", selection changed and back" : ""));
      ASSERT_EQ(label(), "JOGAR") << panel();
      enter(p);
      if (HasFatalFailure()) return;
      if (reselected) {
        select(kPixel);
        select(kNebula);
      }
      // A newer release, found by a status check while the game is held.
      const std::string version = "1.0." + std::to_string(release++);
      pack(kNebula, version);
      main.library().state().raise_refresh_library();
      settle();
      const std::string shown = p == Phase::launch_wait ? "INICIANDO..."
                                : p == Phase::running   ? "JOGANDO..."
                                                        : "JOGAR";
      EXPECT_EQ(label(), shown) << panel();

      // update: the action button offers nothing of the files (once the game has ended it
      // offers "JOGAR", which the launch rows below press).
      if (p != Phase::end_work) {
        main.library().invoke_play_game();
        ASSERT_TRUE(h::flush_posts());
      }
      EXPECT_FALSE(ctx.app_state->jobs().active(core::GameId(kNebula))) << "update";
      // download: the download handler itself, as the downloads page starts one.
      library::start_download(library::make_library(ctx), core::GameId(kNebula));
      EXPECT_FALSE(ctx.app_state->jobs().active(core::GameId(kNebula))) << "download";
      EXPECT_EQ(message(), close) << "download";
      // verify
      main.library().invoke_recheck_selected_game();
      EXPECT_EQ(message(), close) << "verify";
      EXPECT_NE(label(), "VERIFICANDO") << "verify";
      // uninstall: refused, with the owner's reason in the status line
      main.library().set_game_status_message("");
      main.library().state().raise_uninstall_game();
      ASSERT_TRUE(h::flush_posts());
      EXPECT_FALSE(removing()) << "uninstall";
      EXPECT_EQ(message(), close) << "uninstall";
      // move: the notice and the status line say why
      main.set_notice_title("");
      main.library().set_game_status_message("");
      main.library().state().raise_open_move_install_dialog(QString::fromUtf8(kNebula));
      EXPECT_EQ(str(main.state().notice_title()), "Falha ao Mover Jogo") << "move";
      EXPECT_EQ(str(main.state().notice_message()), close) << "move";
      EXPECT_EQ(message(), close) << "move";
      EXPECT_FALSE(main.library().state().move_install_dialog_visible()) << "move";
      // launch: the other game, then this one again. While this one is launched or runs neither
      // starts; its end work lets the other one start, which then holds this one off.
      select(kPixel);
      // Pressed as a user can press it: once the other game's status check has ended and its
      // button is on (a press on a button that is off does nothing).
      ASSERT_TRUE(wait_for([&] {
        return label() == "JOGAR" && main.library().state().game_action_enabled();
      })) << panel();
      main.library().invoke_play_game();
      settle();
      if (p == Phase::end_work) {
        EXPECT_TRUE(wait_for([&] { return processes(kPixel).size() == 1; })) << "launch";
      } else {
        EXPECT_FALSE(phase(kPixel).has_value()) << "launch";
        EXPECT_TRUE(processes(kPixel).empty()) << "launch";
        // The refused launch says why where JOGAR was pressed.
        EXPECT_EQ(message(), core::library::kOtherGameText) << "launch";
        EXPECT_EQ(label(), "JOGAR") << "launch";
      }
      select(kNebula);
      main.library().invoke_play_game();
      settle();
      EXPECT_LE(processes(kNebula).size(), p == Phase::running ? 1u : 0u) << "launch";
      if (p == Phase::end_work) {
        EXPECT_EQ(phase(kNebula), core::library::PlayPhase::ending) << "launch";
      }

      leave();
      if (HasFatalFailure()) return;
      // Every file of the game is there, at its version.
      EXPECT_EQ(core::content::read_installed_version(game_dir(kNebula)), installed) << "files";
      EXPECT_TRUE(fs::exists(game_dir(kNebula) / "bin/game")) << "files";
      // The update found meanwhile is offered now, and installed for the next row.
      select(kNebula);
      main.library().state().raise_refresh_library();
      ASSERT_TRUE(wait_for([&] { return label_starts("ATUALIZAR ("); })) << panel();
      main.library().invoke_play_game();
      ASSERT_TRUE(wait_for([&] {
        return core::content::read_installed_version(game_dir(kNebula)) == version;
      })) << panel();
      ASSERT_TRUE(wait_for([&] { return label() == "JOGAR" && !removing(); })) << panel();
      settle();
      installed = version;
    }
  }
}

}  // namespace
