// The library page in the real main window with the real library handlers and the start-up
// wiring, against the local backend's catalog and real library folders: a click selects a game
// and the rows update in place, the context menu acts on the right-clicked game (folder,
// uninstall, the refusal while the game is busy), and an account without games shows the empty
// library whose buttons open the store. With two installed games, one of them running: JOGAR on
// the other one and "Desinstalar Jogo" on the running one say why they are refused in the status
// line, and the running game keeps its version badge.
#include <QDesktopServices>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_wiring.h"
#include "app/session_host.h"
#include "context/app_state.h"
#include "context/handler_context.h"
#include "core/config/save_queue.h"
#include "core/config/store.h"
#include "core/library/jobs.h"
#include "core/runtime.h"
#include "handlers/library/callbacks.h"
#include "support/game_server.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/test_game_processes.h"
#include "support/ui/harness.h"
#include "support/ui/url_recorder.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace core = halvolauncher::core;
namespace ui = halvolauncher::ui;
namespace library = halvolauncher::handlers::library;
namespace h = halvotest::ui;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

QQuickItem* loaded_in(QQuickItem* loader) {
  return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
}

class LibraryScreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new halvotest::GameServer(
        {{"alpha", "Alpha", true, std::nullopt, {}},
         {"beta", "Beta", true, std::nullopt, {}},
         {"gamma", "Gamma", true, std::vector<std::string>{"windows"}, {}}});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void TearDown() override { runtime.shutdown(20s); }

  // The state, handlers and window wiring as start-up builds them; the catalog comes from the
  // backend.
  void wire(std::vector<std::string> owned, const std::string& selected) {
    auto cfg = core::config::default_config();
    cfg.api_url = server().base_url();
    cfg.server_url = server().base_url();
    cfg.auth_token = server().login("alice", "alice123");
    cfg.auth_user.emplace();
    cfg.auth_user->username = "alice";
    cfg.auth_user->owned_game_ids = std::move(owned);
    cfg.install_dir = library_dir;
    cfg.library_folders = {{library_dir, "Biblioteca", true}};
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    main.emplace(std::move(*w));
    main->show();
    ASSERT_TRUE(h::show_and_expose(main->window()));
    h::hover_away(main->window(), {1000, 20});
    ctx.app_state = hl::make_app_state(std::move(cfg), {}, core::GameId(selected));
    ctx.main_window = main->as_weak();
    ctx.runtime = &runtime;
    ctx.config = hl::ConfigFiles(&runtime, core::config::store_from_environment());
    ctx.services = services;
    library::register_services(*services, ctx);
    library::register_callbacks(main->library(), ctx, hl::main::make_session_host(ctx));
    timers = hl::main::register_main_window_callbacks(*main, ctx, nullptr);
    services->library->reload_catalog(ctx.app_state, ctx.main_window);
  }
  const halvotest::DevServer& server() const { return server_->server(); }
  QQuickItem* item(const std::string& name) const {
    return h::find_item(main->window(), QString::fromStdString(name));
  }
  QQuickItem* row(int i) const { return item("library_row_" + std::to_string(i)); }
  QString row_text(int i, const char* part) const {
    auto* r = row(i);
    auto* t = r ? h::find_item(r, part) : nullptr;
    return t ? h::text_of(t) : QString();
  }
  int border_of(QQuickItem* r) const {
    return r->property("border").value<QObject*>()->property("width").toInt();
  }
  std::string selected_id() const { return main->library().get_selected_game_id(); }
  QQuickItem* open_menu(int i) const {
    h::click(row(i), {-1, -1}, Qt::RightButton);
    h::wait_until([&] { return item("library_context_menu") != nullptr; });
    return item("library_context_menu");
  }

  static halvotest::GameServer* server_;
  halvotest::TempHome home;
  halvotest::ScopedEnv no_vault{"HALVOLAUNCHER_DISABLE_VAULT", "1"};
  halvotest::ScopedEnv no_profile{"HALVOLAUNCHER_PROFILE", nullptr};
  core::runtime::Runtime runtime{core::runtime::Options{.worker_threads = 2}};
  fs::path library_dir = home.root() / "library";
  std::optional<ui::MainWindow> main;
  hl::HandlerContext ctx;
  std::shared_ptr<hl::Services> services = std::make_shared<hl::Services>();
  hl::main::UiTimers timers;
};
halvotest::GameServer* LibraryScreen::server_ = nullptr;

TEST_F(LibraryScreen, AClickSelectsTheGameAndTheRowsUpdateInPlace) {
  wire({"gamma", "ghost", "beta", "alpha"}, "alpha");
  // Owned catalog games in catalog order; the id missing from the catalog gives no row.
  ASSERT_TRUE(h::wait_until(
      [&] {
        return main->library().state().library_has_games() &&
               row_text(2, "library_row_title") == "Gamma";
      },
      10000));
  h::polish();
  EXPECT_EQ(row(3), nullptr);
  EXPECT_EQ(row_text(0, "library_row_title"), QStringLiteral("Alpha"));
  EXPECT_EQ(row_text(1, "library_row_title"), QStringLiteral("Beta"));
  EXPECT_EQ(row_text(2, "library_row_status"), QString::fromUtf8("Indisponível no OS"));
  EXPECT_EQ(h::color_of(h::find_item(row(2), "library_row_status")), QColor("#f87171"));
  EXPECT_EQ(border_of(row(0)), 1);
  QQuickItem* rows_before[] = {row(0), row(1), row(2)};

  h::click(row(1));
  EXPECT_EQ(selected_id(), "beta");
  EXPECT_EQ(main->window()->title(), QStringLiteral("HalvoLauncher - Beta"));
  EXPECT_EQ(border_of(row(1)), 1);
  EXPECT_EQ(border_of(row(0)), 0);
  EXPECT_EQ(h::color_of(h::find_item(row(1), "library_row_title")), QColor("#ffffff"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(row(i), rows_before[i]) << "row " << i << " was rebuilt";
  ctx.app_state->with([](hl::AppStateData& d) {
    EXPECT_EQ(d.selected_game_id.str(), "beta");
    EXPECT_EQ(d.config.selected_game_id, "beta");
  });
  // The configuration file keeps the choice for the next start, once the save queue has written
  // what the click handed it (a write with its fsync can take long on a busy disk).
  ctx.config.saves()->flush();
  EXPECT_EQ(core::config::load(ctx.config.store()).selected_game_id, "beta");
}

TEST_F(LibraryScreen, TheMenuActsOnTheRightClickedGameThroughTheHandlers) {
  fs::create_directories(library_dir / "alpha/bin");
  halvotest::write_file(library_dir / "alpha/bin/game", "binary");
  wire({"alpha", "beta"}, "beta");
  ASSERT_TRUE(h::wait_until(
      [&] {
        return main->library().state().library_has_games() &&
               row_text(0, "library_row_status") == "Instalado";
      },
      10000));
  h::polish();
  EXPECT_EQ(row_text(1, "library_row_status"), QString::fromUtf8("Não instalado"));

  // The right-click selects the game first, so the entries without an argument act on it.
  ASSERT_NE(open_menu(0), nullptr);
  EXPECT_EQ(selected_id(), "alpha");
  EXPECT_EQ(h::text_of(item("library_menu_play_text")), QStringLiteral("Jogar Agora"));
  EXPECT_EQ(h::text_of(item("library_menu_caption")), QStringLiteral("Alpha"));
  EXPECT_NE(item("library_menu_uninstall"), nullptr);
  EXPECT_EQ(item("library_menu_move"), nullptr) << "one library folder";
  halvotest::ui::UrlRecorder recorder;
  QDesktopServices::setUrlHandler("file", &recorder, "open");
  h::click(item("library_menu_folder"));
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(recorder.opened.size(), 1u);
  EXPECT_EQ(recorder.opened.front(),
            QUrl::fromLocalFile(QString::fromStdString((library_dir / "alpha").string())));
  EXPECT_TRUE(h::wait_until([&] { return item("library_context_menu") == nullptr; }));

  // While the game is being moved, uninstall is refused and the files stay.
  std::optional<core::library::JobLease> moving;
  ctx.app_state->with([&](hl::AppStateData&) {
    moving =
        ctx.app_state->jobs().take(core::GameId("alpha"), core::library::JobKind::move).value();
  });
  ASSERT_NE(open_menu(0), nullptr);
  h::click(item("library_menu_uninstall"));
  EXPECT_TRUE(ctx.app_state->with([&](hl::AppStateData&) {
    return !ctx.app_state->jobs().holds_any(core::library::JobKind::uninstall);
  }));
  EXPECT_TRUE(fs::exists(library_dir / "alpha/bin/game"));
  EXPECT_EQ(row_text(0, "library_row_status"), QStringLiteral("Instalado"));
  moving.reset();

  // Uninstall deletes the folder; the row and the next menu follow.
  ASSERT_NE(open_menu(0), nullptr);
  h::click(item("library_menu_uninstall"));
  ASSERT_TRUE(h::wait_until(
      [&] { return row_text(0, "library_row_status") == QString::fromUtf8("Não instalado"); }));
  EXPECT_FALSE(fs::exists(library_dir / "alpha"));
  EXPECT_FALSE(main->library().state().selected_game_installed());
  ASSERT_NE(open_menu(0), nullptr);
  EXPECT_EQ(h::text_of(item("library_menu_play_text")), QStringLiteral("Instalar Jogo"));
  EXPECT_EQ(item("library_menu_uninstall"), nullptr);
  EXPECT_EQ(item("library_menu_verify"), nullptr);
  EXPECT_EQ(item("library_menu_panel")->height(), 163);
}

TEST_F(LibraryScreen, WithoutGamesTheEmptyLibraryLeadsToTheStore) {
  wire({}, "alpha");
  ASSERT_TRUE(h::wait_until(
      [&] { return main->library().state().game_status_title() == "Nenhum jogo na biblioteca"; },
      10000));
  EXPECT_FALSE(main->library().state().library_has_games());
  EXPECT_NE(item("library_no_games_notice"), nullptr);
  EXPECT_NE(item("library_empty_state"), nullptr);
  EXPECT_EQ(loaded_in(item("library_detail_slot")), nullptr);
  EXPECT_EQ(row(0), nullptr);
  for (auto button : {"library_empty_button", "library_no_games_button"}) {
    SCOPED_TRACE(button);
    h::click(item(button));
    EXPECT_EQ(main->get_current_page(), 0);
    EXPECT_EQ(loaded_in(item("library_page")), nullptr);
    main->state().raise_navigate(1);
    ASSERT_NE(loaded_in(item("library_page")), nullptr);
    h::polish();
  }
}

// Two installed games served with their releases, the test game as their executable.
class LibraryRefusals : public LibraryScreen {
 protected:
  static void SetUpTestSuite() {
    LibraryScreen::SetUpTestSuite();
    for (const char* id : {"alpha", "beta"})
      server_->pack(id, "1.0.7", {{"bin/game", "@test_game"}, {"data/version.txt", "1.0.7"}},
                    "bin/game");
  }
  void TearDown() override {
    kill_games();
    h::wait_until([&] { return !ctx.app_state->jobs().holds_any(core::library::JobKind::play); },
                  30000);
    LibraryScreen::TearDown();
  }
  std::vector<pid_t> processes(const std::string& id) const {
    return halvotest::processes_of(library_dir / id / "bin/game");
  }
  void kill_games() const {
    for (const char* id : {"alpha", "beta"})
      for (pid_t pid : processes(id)) ::kill(pid, SIGTERM);
  }
  std::string label() const { return main->library().state().game_action_label().toStdString(); }
  std::string message() const {
    return main->library().state().game_status_message().toStdString();
  }
  std::string version_badge() const {
    auto* t = item("library_detail_version");
    return t ? h::text_of(t).toStdString() : std::string();
  }
  bool ready() const { return label() == "JOGAR" && main->library().state().game_action_enabled(); }
  void press_action() const {
    h::polish(main->window());
    h::click(item("library_action_button"));
  }
  // The status line shows `text` whole.
  void expect_status_line(const std::string& text) const {
    h::polish(main->window());
    auto* line = item("library_status_line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(h::text_of(line).toStdString(), text);
    EXPECT_FALSE(line->property("truncated").toBool()) << text;
    EXPECT_TRUE(line->isVisible());
  }
  // Selects row `i` with a click and waits for its check.
  void select_row(int i, const std::function<bool()>& done) const {
    h::polish(main->window());
    h::click(row(i));
    ASSERT_TRUE(h::wait_until(done, 30000)) << label() << " | " << message();
  }
  halvotest::ScopedEnv keeps_running{"TEST_GAME_SLEEP_MS", "600000"};
};

TEST_F(LibraryRefusals, ARefusedLaunchOrUninstallSaysWhyInTheStatusLine) {
  wire({"alpha", "beta"}, "alpha");
  ASSERT_TRUE(h::wait_until([&] { return label().starts_with("INSTALAR ("); }, 30000)) << label();
  // Both games installed through their action button.
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    select_row(i, [&] { return label().starts_with("INSTALAR ("); });
    press_action();
    ASSERT_TRUE(h::wait_until([&] { return ready(); }, 60000)) << label() << " | " << message();
  }
  const auto play_phase = [&](const char* id) {
    return ctx.app_state->jobs().play_phase(core::GameId(id));
  };
  for (const QSize size : {QSize(1040, 640), QSize(980, 580)}) {
    SCOPED_TRACE(size.width());
    main->window()->resize(size);
    h::wait_for_size(main->window(), size);
    // Beta runs, started with its JOGAR; its badge keeps the version while it runs.
    select_row(1, [&] { return ready(); });
    EXPECT_EQ(version_badge(), "1.0.7");
    press_action();
    ASSERT_TRUE(h::wait_until(
        [&] { return play_phase("beta") == core::library::PlayPhase::running; }, 30000))
        << label() << " | " << message();
    ASSERT_TRUE(h::wait_until([&] { return label() == "JOGANDO..."; })) << label();
    EXPECT_EQ(version_badge(), "1.0.7");

    // JOGAR on Alpha: refused, and the status line says why; nothing of Alpha starts.
    select_row(0, [&] { return ready(); });
    EXPECT_EQ(version_badge(), "1.0.7");
    press_action();
    ASSERT_TRUE(h::wait_until([&] { return message() == core::library::kOtherGameText; }))
        << message();
    expect_status_line(std::string(core::library::kOtherGameText));
    EXPECT_EQ(label(), "JOGAR");
    EXPECT_FALSE(play_phase("alpha").has_value());
    EXPECT_TRUE(processes("alpha").empty());

    // Back on the running Beta: its badge shows its version; "Desinstalar Jogo" is refused with
    // the owner's reason and every file stays.
    select_row(1, [&] { return label() == "JOGANDO..."; });
    EXPECT_TRUE(h::wait_until([&] { return version_badge() == "1.0.7"; })) << version_badge();
    h::polish(main->window());
    auto* uninstall = item("library_action_uninstall");
    ASSERT_NE(uninstall, nullptr);
    h::click(uninstall);
    ASSERT_TRUE(h::wait_until([&] { return message() == core::library::kCloseGameText; }))
        << message();
    expect_status_line(std::string(core::library::kCloseGameText));
    EXPECT_FALSE(ctx.app_state->jobs().holds_any(core::library::JobKind::uninstall));
    EXPECT_TRUE(fs::exists(library_dir / "beta/bin/game"));

    kill_games();
    ASSERT_TRUE(h::wait_until([&] { return !play_phase("beta"); }, 30000));
    ASSERT_TRUE(h::wait_until([&] { return ready(); }, 30000)) << label() << " | " << message();
  }
}

}  // namespace
