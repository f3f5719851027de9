// An update that a status check found while the selected game ran, on the real library handlers
// and the real session host over the local backend: the check held off while the game runs is
// made when the game's lease ends, so the action button offers the update once the game has
// ended, with no refresh of the user's.
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "context/app_state.h"
#include "context/handler_context.h"
#include "core/library/jobs.h"
#include "core/runtime.h"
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
namespace h = halvotest::ui;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

constexpr const char* kNebula = "nebula-drift";

class UpdateAfterPlay : public halvotest::WiredLibrary {
 protected:
  static void SetUpTestSuite() {
    server_ = new halvotest::GameServer({{kNebula, "Nebula Drift", true, std::nullopt, {}}});
    pack("1.0.0");
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static void pack(const std::string& version) {
    halvotest::pack_versioned(*server_, kNebula, version);
  }
  const halvotest::DevServer& server() const { return server_->server(); }

  halvotest::ScopedEnv keeps_running{"TEST_GAME_SLEEP_MS", "600000"};

  void SetUp() override {
    server().clear_faults();
    wire_signed_in(server(), {kNebula}, kNebula);
  }
  void TearDown() override {
    kill_game();
    runtime.shutdown(20s);
  }

  std::string title() const { return main.library().state().game_status_title().toStdString(); }
  std::string label() const { return main.library().state().game_action_label().toStdString(); }
  std::string panel() const { return title() + "|" + label(); }
  bool wait_for(const std::function<bool()>& done, int ms = 30000) const {
    return h::wait_until(done, ms);
  }
  std::optional<core::library::PlayPhase> phase() const {
    return ctx.app_state->jobs().play_phase(core::GameId(kNebula));
  }
  std::vector<pid_t> processes() const {
    return halvotest::processes_of(library_dir / kNebula / "bin/game");
  }
  void kill_game() const {
    for (pid_t pid : processes()) ::kill(pid, SIGTERM);
  }

  static halvotest::GameServer* server_;
};
halvotest::GameServer* UpdateAfterPlay::server_ = nullptr;

TEST_F(UpdateAfterPlay, TheUpdateFoundDuringPlayIsOfferedWhenTheGameEnds) {
  main.library().invoke_select_game(kNebula);
  ASSERT_TRUE(h::flush_posts());
  ASSERT_TRUE(wait_for([&] { return label().rfind("INSTALAR (", 0) == 0; })) << panel();
  main.library().invoke_play_game();
  ASSERT_TRUE(wait_for([&] { return title() == "Jogo atualizado com sucesso!"; })) << panel();
  ASSERT_TRUE(wait_for([&] { return label() == "JOGAR"; })) << panel();

  main.library().invoke_play_game();
  ASSERT_TRUE(wait_for([&] { return phase() == core::library::PlayPhase::running; })) << panel();
  ASSERT_TRUE(wait_for([&] { return processes().size() == 1; }));
  ASSERT_TRUE(wait_for([&] { return label() == "JOGANDO..."; })) << panel();

  // A newer release, seen by a status check while the game runs: the button keeps the run.
  pack("1.0.1");
  main.library().state().raise_refresh_library();
  ASSERT_TRUE(wait_for([&] {
    return !ctx.app_state->with([](hl::AppStateData& d) { return d.catalog_load.in_flight; });
  }));
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(h::flush_posts());
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(label(), "JOGANDO...") << panel();

  // The game ends; nothing else is pressed.
  kill_game();
  ASSERT_TRUE(wait_for([&] { return !phase(); }, 60000)) << panel();
  EXPECT_TRUE(wait_for([&] { return label().rfind("ATUALIZAR (", 0) == 0; })) << panel();
}

}  // namespace
