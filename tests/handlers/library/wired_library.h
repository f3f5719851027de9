#pragma once

// The library's handler tests' common set-up: a temporary home without the vault, a runtime, a
// main window without its UI, the handler context and its services, and the library wired as
// start-up wires it, signed in to the local backend. UI thread.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "context/handler_context.h"
#include "core/ids.h"
#include "core/runtime.h"
#include "support/devserver.h"
#include "support/game_server.h"
#include "support/library_wiring.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/test_game_processes.h"
#include "ui/windows/main_window.h"

namespace halvotest {

// A version of the test game whose files tell the versions apart, for the tests that update it.
inline void pack_versioned(GameServer& server, const std::string& game,
                           const std::string& version) {
  server.pack(game, version,
              {{"bin/game", "@test_game"},
               {"data/world.dat", noise_text(20'000, 7)},
               {"data/version.txt", version}},
              "bin/game");
}

class WiredLibrary : public ::testing::Test {
 protected:
  // Alice signed in to `server`, owning `owned`, with `selected` selected: the state, the
  // library's services and the main window's callbacks, then the catalog's fetch.
  void wire_signed_in(const DevServer& server, std::vector<std::string> owned,
                      const std::string& selected) {
    wire_config(library_config(server, std::move(owned), library_dir), selected);
  }
  void wire_config(halvolauncher::core::config::LauncherConfig cfg, const std::string& selected) {
    wire_library(ctx, main, runtime, services, std::move(cfg),
                 halvolauncher::core::GameId(selected));
    services->library->reload_catalog(ctx.app_state, ctx.main_window);
  }

  TempHome home;
  ScopedEnv no_vault{"HALVOLAUNCHER_DISABLE_VAULT", "1"};
  halvolauncher::core::runtime::Runtime runtime{
      halvolauncher::core::runtime::Options{.worker_threads = 2}};
  halvolauncher::ui::MainWindow main = halvolauncher::ui::MainWindow::create_without_ui();
  halvolauncher::HandlerContext ctx;
  std::shared_ptr<halvolauncher::Services> services = std::make_shared<halvolauncher::Services>();
  std::filesystem::path library_dir = home.root() / "library";
};

}  // namespace halvotest
