// The status menu and the status-text notices of the main window (no QML: the window's state
// only), with the configuration saved to a real file.
#include "handlers/window/main_menu.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/config/file.h"
#include "support/temp_dir.h"
#include "support/ui/harness.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace window = halvolauncher::handlers::window;
namespace h = halvotest::ui;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// A presence channel that records its commands.
struct RecordingPresence : hl::PresenceHandle {
  // The recorded value is the argument as sent: true for going offline, false for the other
  // statuses.
  std::vector<bool> commands;
  void send_disconnect(bool d) override { commands.push_back(d); }
};

// The window is state without QML, and the configuration is saved into a temporary directory, so a
// test can compare three places after a status change: the window, the app state and the file on
// disk.
class MainMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    main.emplace(ui::MainWindow::create_without_ui());
    auto cfg = hl::core::config::default_config();
    cfg.own_save_path = file;
    // The starting status differs from the first row's "away", so a save that did not happen would
    // show up as "online".
    cfg.persona_status = "online";
    ctx.app_state = hl::make_app_state(cfg, {}, hl::core::GameId());
    ctx.config_store.secrets = std::make_shared<hl::core::secrets::Secrets>(nullptr, true);
    ctx.presence_slot->set(presence);
  }
  // Joins kind, title, message, detail and icon with bars into one string, so a single comparison
  // covers the whole notice and a mismatch prints it in full.
  std::string notice() const {
    return main->get_notice_kind() + "|" + main->state().notice_title().toStdString() + "|" +
           main->state().notice_message().toStdString() + "|" +
           main->state().notice_detail().toStdString() + "|" +
           main->state().notice_icon().toStdString();
  }

  halvotest::TempDir dir;
  // Initialised from dir, which therefore has to stay declared above it.
  std::filesystem::path file = dir.path() / "config.json";
  std::optional<ui::MainWindow> main;
  hl::HandlerContext ctx;
  std::shared_ptr<RecordingPresence> presence = std::make_shared<RecordingPresence>();
};

// The rows run in order on one window. "away" is saved first; "offline" and "in_game" then change
// what is shown but leave "away" in the file, and "invisible" replaces it. The saved status is
// thus what the user returns to after a passing state.
TEST_F(MainMenu, StatusChanges) {
  const struct {
    const char* status;
    bool offline;
    const char* configured;  // the saved persona_status afterwards
    const char* shown;
    const char* notice;
  } cases[] = {
      {"away", false, "away", "away",
       "system|STATUS ATUALIZADO|Status alterado para away|Sincronizado com os servidores e lista "
       "de amigos.|✓"},
      {"offline", true, "away", "offline",
       "system|MODO OFFLINE|Você entrou no Modo Offline.|Jogos instalados continuam jogáveis. "
       "Presença e chat desconectados.|X"},
      {"in_game", false, "away", "in_game",
       "system|STATUS ATUALIZADO|Status alterado para in_game|Sincronizado com os servidores e "
       "lista de amigos.|✓"},
      {"invisible", false, "invisible", "invisible",
       "system|STATUS ATUALIZADO|Status alterado para invisible|Sincronizado com os servidores e "
       "lista de amigos.|✓"},
  };
  for (const auto& c : cases) {
    // Emptied for each row, so the comparison below demands exactly one command for this change,
    // not merely a right last one.
    presence->commands.clear();
    window::change_status(*main, ctx, c.status);
    EXPECT_EQ(presence->commands, std::vector<bool>{c.offline}) << c.status;
    EXPECT_EQ(main->get_presence_status(), c.shown) << c.status;
    EXPECT_EQ(notice(), c.notice) << c.status;
    // Two values are read under one lock: the offline switch of the configuration and the
    // effective status, which follows the choice even where the saved persona_status does not.
    const auto [offline, effective] = ctx.app_state->with([](hl::AppStateData& d) {
      return std::pair{d.config.offline_mode, d.persona_status};
    });
    EXPECT_EQ(offline, c.offline) << c.status;
    EXPECT_EQ(effective, c.status) << c.status;
    // Reading the file back proves that the change was written before change_status() returned, as
    // nothing here waits for it.
    const auto saved = nlohmann::json::parse(halvotest::read_file(file));
    EXPECT_EQ(saved["offline_mode"], c.offline) << c.status;
    EXPECT_EQ(saved["persona_status"], c.configured) << c.status;
  }
}

// Both entries just put a notice up; the second is shown over the first without hiding it in
// between, and its text must replace the former completely.
TEST_F(MainMenu, StatusTextNotices) {
  window::show_recent_players(*main);
  EXPECT_EQ(notice(),
            "system|JOGADORES|Nenhum jogador recente encontrado na sessão.|Entre em uma partida "
            "multiplayer para ver jogadores recentes.|J");
  EXPECT_TRUE(main->get_notice_visible());
  window::show_server_browser(*main);
  EXPECT_EQ(notice(),
            "system|SERVIDORES|Navegador de Servidores Halvo|Buscando servidores dedicados "
            "oficiais na rede...|S");
}

}  // namespace
