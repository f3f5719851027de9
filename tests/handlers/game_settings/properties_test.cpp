// One game's properties window driven through its real window and handlers: the opening's
// values from the settings, the catalog and a real install folder (the size walk skips links),
// one window per game that keeps its Betas state across a close, saving to the real
// configuration file, verify and move handed to the main window unless the game is busy,
// folders opened in the file manager, and the Betas tab against the local backend (the list,
// access codes with 404 and 429, the choice with the real keyring or without a vault, and an
// older answer dropped).
#include "handlers/game_settings/properties.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <future>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include "base/text.h"
#include "context/app_state.h"
#include "core/config/library.h"
#include "core/config/save_queue.h"
#include "core/config/store.h"
#include "core/content/marker.h"
#include "core/library/jobs.h"
#include "core/runtime.h"
#include "game_session/process.h"
#include "handlers/game_settings/betas.h"
#include "support/game_server.h"
#include "support/keyring.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "ui/post.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace core = halvolauncher::core;
namespace base = halvolauncher::base;
namespace gset = halvolauncher::handlers::game_settings;
namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

// Catches the folders the handlers open instead of a file manager.
class OpenedFolders : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened.push_back(url); }
};

namespace {

constexpr const char* kCode = "chave-secreta-42";

void write_file(const fs::path& file, std::size_t bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << std::string(bytes, 'x');
}

core::content::GameEntry catalog_game(const std::string& id, const std::string& name) {
  core::content::GameEntry g;
  g.id = id;
  g.name = name;
  g.platforms["linux"] = {"/content/" + id + "/manifest.json"};
  return g;
}

// The process's standard output goes to a new terminal (a pseudo-terminal) or to /dev/null
// while this lives.
class StdoutTo {
 public:
  explicit StdoutTo(bool terminal) {
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    int target = -1;
    if (terminal) {
      int controller = -1;
      if (::openpty(&controller, &target, nullptr, nullptr, nullptr) == 0) controller_ = controller;
    } else {
      target = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    EXPECT_GE(target, 0);
    ::dup2(target, STDOUT_FILENO);
    ::close(target);
  }
  ~StdoutTo() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    if (controller_ >= 0) ::close(controller_);
  }
  StdoutTo(const StdoutTo&) = delete;
  StdoutTo& operator=(const StdoutTo&) = delete;

 private:
  int saved_ = -1;
  int controller_ = -1;
};

class Properties : public ::testing::Test {
 protected:
  halvotest::TempHome home;
  halvotest::ScopedEnv no_profile{"HALVOLAUNCHER_PROFILE", nullptr};
  core::runtime::Runtime runtime{core::runtime::Options{.worker_threads = 2}};
  hl::ui::MainWindow main = hl::ui::MainWindow::create_without_ui();
  hl::HandlerContext ctx;

  void SetUp() override {
    auto cfg = core::config::default_config();
    cfg.install_dir = home.root() / "library";
    core::content::GameCatalog catalog;
    catalog.games = {catalog_game("estrela", "Estrela Cadente"), catalog_game("cometa", "Cometa"),
                     catalog_game("orbita", "Órbita"), catalog_game("pasta", "Pasta")};
    ctx.app_state = hl::make_app_state(cfg, catalog, core::GameId("estrela"));
    ctx.main_window = main.as_weak();
    ctx.runtime = &runtime;
    ctx.config =
        hl::ConfigFiles(&runtime, core::config::Store{std::make_shared<core::secrets::Secrets>(
                                      halvotest::make_vault(halvotest::VaultKind::unavailable))});
  }
  void TearDown() override {
    for (const char* id : {"estrela", "sem-catalogo", "cometa", "orbita", "pasta"})
      if (auto w = gset::game_settings_window(ctx, core::GameId(id))) w->hide();
    runtime.shutdown(20s);
  }
  fs::path game_dir(const std::string& id) {
    return ctx.app_state->with(
        [&](hl::AppStateData& d) { return core::config::game_dir(d.config, id).value(); });
  }
  hl::ui::GameSettingsWindow open(const std::string& id) {
    gset::show_game_settings_window(core::GameId(id), ctx);
    auto w = gset::game_settings_window(ctx, core::GameId(id));
    EXPECT_TRUE(w.has_value());
    return *w;
  }
  core::config::LauncherConfig saved() { return core::config::load(ctx.config.store()); }
};

TEST_F(Properties, AnOpeningFillsTheWindowFromTheSettingsTheCatalogAndTheFolder) {
  ctx.app_state->with([](hl::AppStateData& d) {
    d.config.game_settings["estrela"] = {"-fast", true, "fechada", ""};
  });
  const fs::path dir = game_dir("estrela");
  write_file(dir / "bin/game", 1500);
  write_file(dir / "data/pack.dat", 500);
  core::content::write_installed_marker(dir, "1.2.0");
  // Links into a large folder outside add nothing.
  write_file(home.root() / "elsewhere/huge.bin", 300000);
  fs::create_directory_symlink(home.root() / "elsewhere", dir / "linked-folder");
  fs::create_symlink(home.root() / "elsewhere/huge.bin", dir / "linked-file");
  const std::uint64_t expected = 1500 + 500 + fs::file_size(dir / ".halvolauncher_installed.json");

  struct Case {
    std::string id, name, launch_options, branch, version, size;
    bool console, installed;
  } cases[] = {
      {"estrela", "Estrela Cadente", "-fast", "fechada", "v1.2.0",
       base::text::format_disk_size(expected), true, true},
      // Not in the catalog, no settings, not installed: the id, the defaults, its would-be folder.
      {"sem-catalogo", "sem-catalogo", "", "default", "", "0 B", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto w = open(c.id);
    const auto& s = w.state();
    EXPECT_EQ(s.game_id().toStdString(), c.id);
    EXPECT_EQ(s.game_name().toStdString(), c.name);
    EXPECT_EQ(w.window()->title().toStdString(), c.name + " - Propriedades");
    EXPECT_EQ(s.launch_options().toStdString(), c.launch_options);
    EXPECT_EQ(s.show_console(), c.console);
    EXPECT_EQ(s.current_branch().toStdString(), c.branch);
    EXPECT_EQ(s.selected_branch().toStdString(), c.branch);
    EXPECT_FALSE(s.is_windows());
    EXPECT_EQ(s.log_path().toStdString(), hl::game_session::game_log_path(c.id).string());
    // The folder facts are read on the blocking pool and arrive together.
    ASSERT_TRUE(halvotest::ui::wait_until([&] {
      return s.is_installed() == c.installed && s.installed_version().toStdString() == c.version &&
             !s.free_space_text().isEmpty();
    })) << s.installed_version().toStdString();
    EXPECT_EQ(s.install_path().toStdString(), game_dir(c.id).string());
    EXPECT_NE(s.free_space_text().toStdString().find(" livres de "), std::string::npos);
    EXPECT_EQ(s.blocked_reason().toStdString(), "");
    EXPECT_EQ(s.current_tab(), 0);
    ASSERT_TRUE(halvotest::ui::wait_until(
        [&] { return s.install_size_text().toStdString() == c.size; }, 20000))
        << s.install_size_text().toStdString();
  }
}

TEST_F(Properties, OnlyTheNewestOpeningsFolderFactsAreShown) {
  // One blocking thread runs the jobs in order; the gate holds it until the test opens it.
  core::runtime::Runtime pool{
      core::runtime::Options{.worker_threads = 1, .max_blocking_threads = 1}};
  auto drain = [&] {
    bool drained = false;
    (void)pool.spawn_blocking([&drained] { hl::ui::post([&drained] { drained = true; }); });
    return halvotest::ui::wait_until([&] { return drained; });
  };
  const fs::path dir = game_dir("cometa");
  write_file(dir / "bin/game", 100);
  core::content::write_installed_marker(dir, "1.0.0");
  std::promise<void> gate;
  (void)pool.spawn_blocking([opened = gate.get_future().share()] { opened.wait(); });

  // An opening whose facts wait on the pool, then a newer one read at once.
  ctx.runtime = &pool;
  auto w = open("cometa");
  ctx.runtime = nullptr;
  open("cometa");
  const auto& s = w.state();
  EXPECT_EQ(s.installed_version().toStdString(), "v1.0.0");
  EXPECT_TRUE(s.is_installed());
  EXPECT_EQ(s.install_size_text().toStdString(), "Calculando...");

  // The older facts are read after the update and dropped, its size too.
  core::content::write_installed_marker(dir, "2.0.0");
  gate.set_value();
  ASSERT_TRUE(drain());
  EXPECT_EQ(s.installed_version().toStdString(), "v1.0.0");
  EXPECT_EQ(s.install_size_text().toStdString(), "Calculando...");

  // The next opening reads the folder again on the pool.
  ctx.runtime = &pool;
  open("cometa");
  ASSERT_TRUE(halvotest::ui::wait_until([&] {
    return s.installed_version().toStdString() == "v2.0.0" &&
           s.install_size_text().toStdString() != "Calculando...";
  }));
  ctx.runtime = &runtime;
  pool.shutdown(20s);
}

TEST_F(Properties, OneWindowPerGameKeepsItsTabWhileShownAndItsBetaStateAcrossAClose) {
  auto first = open("cometa");
  first.set_current_tab(2);
  first.set_beta_code("meu-codigo");
  first.set_status_message("Configurações salvas.");
  ctx.app_state->with([](hl::AppStateData& d) {
    d.config.game_settings["cometa"] = {"-novo", false, "", ""};
  });

  // Shown: the same window, refilled, on its tab.
  auto again = open("cometa");
  EXPECT_EQ(again.window(), first.window());
  EXPECT_EQ(again.state().current_tab(), 2);
  EXPECT_EQ(again.state().launch_options().toStdString(), "-novo");
  EXPECT_EQ(again.state().status_message().toStdString(), "");

  // Closed: hidden, kept; the next opening shows "Geral" with the typed code still there.
  again.invoke_close();
  EXPECT_TRUE(again.is_hidden());
  auto reopened = open("cometa");
  EXPECT_EQ(reopened.window(), first.window());
  EXPECT_FALSE(reopened.is_hidden());
  EXPECT_EQ(reopened.state().current_tab(), 0);
  EXPECT_EQ(reopened.state().beta_code().toStdString(), "meu-codigo");
}

TEST_F(Properties, SavingStoresTheTrimmedOptionsAndRemovesAnEntryLeftAtItsDefaults) {
  struct Case {
    std::optional<core::config::GameLaunchSettings> before;
    std::string text;
    bool console;
    std::optional<core::config::GameLaunchSettings> after;
    std::string error, status;
    bool terminal = true;  // the launcher's standard output is a terminal
  } cases[] = {
      {std::nullopt, "  -windowed  ", false,
       core::config::GameLaunchSettings{"-windowed", false, "", ""}, "", "Configurações salvas."},
      {core::config::GameLaunchSettings{"-old", false, "", ""}, " \t ", false, std::nullopt, "",
       "Configurações salvas."},
      {std::nullopt, "   ", true, core::config::GameLaunchSettings{"", true, "", ""}, "",
       "Configurações salvas."},
      // The console option with no terminal to show the output says where it goes.
      {std::nullopt, "", true, core::config::GameLaunchSettings{"", true, "", ""}, "",
       std::string(gset::kSavedWithoutTerminalText), false},
      {std::nullopt, "", false, std::nullopt, "", "Configurações salvas.", false},
      // The branch and its fallback code are kept.
      {core::config::GameLaunchSettings{"-x", false, "fechada", "fallback"}, "", false,
       core::config::GameLaunchSettings{"", false, "fechada", "fallback"}, "",
       "Configurações salvas."},
      {core::config::GameLaunchSettings{"-keep", false, "", ""}, "-a \"unclosed", false,
       core::config::GameLaunchSettings{"-keep", false, "", ""},
       "Opções inválidas: aspas duplas sem fechamento", ""},
  };
  halvotest::LogCapture log;
  auto w = open("orbita");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto before = ctx.app_state->with([&](hl::AppStateData& d) {
      d.config.game_settings.erase("orbita");
      if (c.before) d.config.game_settings["orbita"] = *c.before;
      return d.config;
    });
    ASSERT_TRUE(hl::save_config_and_wait(ctx, before));
    w.set_status_message("antes");
    {
      StdoutTo out(c.terminal);
      w.invoke_save(c.text, c.console);
    }
    // The outcome shows once the save queue has written the file.
    ASSERT_TRUE(halvotest::ui::wait_until(
        [&] { return w.state().status_message().toStdString() != "antes"; }, 10000));
    EXPECT_EQ(w.state().launch_options_error().toStdString(), c.error);
    EXPECT_EQ(w.state().status_message().toStdString(), c.status);
    const auto stored = saved().game_settings;
    ASSERT_EQ(stored.contains("orbita"), c.after.has_value());
    if (c.after) {
      const auto& got = stored.at("orbita");
      EXPECT_EQ(got.launch_options, c.after->launch_options);
      EXPECT_EQ(got.show_console, c.after->show_console);
      EXPECT_EQ(got.branch, c.after->branch);
      EXPECT_EQ(got.branch_code_fallback, c.after->branch_code_fallback);
    }
  }
  EXPECT_EQ(log.count("Game properties saved"), 6);

  // The file cannot be written (its path is a folder): the error, and the footer emptied.
  fs::create_directories(home.root() / "blocked");
  ctx.app_state->with(
      [&](hl::AppStateData& d) { return d.config.own_save_path = home.root() / "blocked"; });
  w.set_status_message("Configurações salvas.");
  w.invoke_save("-y", false);
  ASSERT_TRUE(halvotest::ui::wait_until(
      [&] { return w.state().status_message().toStdString() != "Configurações salvas."; }, 10000));
  EXPECT_TRUE(w.state().launch_options_error().startsWith("Não foi possível salvar: "));
  EXPECT_EQ(w.state().status_message().toStdString(), "");
}

TEST_F(Properties, VerifyAndMoveGoToTheMainWindowUnlessTheGameIsBusy) {
  gset::register_callbacks(main.library(), ctx);
  std::vector<std::string> calls;
  main.on_navigate([&](hl::ui::Page page) {
    calls.push_back("navigate " + std::to_string(static_cast<int>(page)));
  });
  main.library().on_select_game([&](const std::string& id) { calls.push_back("select " + id); });
  main.library().on_recheck_selected_game([&] { calls.push_back("recheck"); });
  main.library().on_open_move_install_dialog(
      [&](const std::string& id) { calls.push_back("move " + id); });
  write_file(game_dir("estrela") / "bin/game", 10);
  core::content::write_installed_marker(game_dir("estrela"), "1.0.0");
  auto w = open("estrela");

  w.invoke_verify_files();
  w.invoke_move_install();
  EXPECT_EQ(calls,
            (std::vector<std::string>{"navigate 1", "select estrela", "recheck", "move estrela"}));

  std::vector<core::library::JobLease> held;
  struct Case {
    const char* what;
    std::function<void(hl::AppStateData&)> busy;
    std::string_view reason;
  } cases[] = {
      {"running",
       [&](hl::AppStateData&) {
         held.push_back(ctx.app_state->jobs()
                            .take(core::GameId("estrela"), core::library::JobKind::play)
                            .value());
       },
       core::library::kCloseGameText},
      {"downloading",
       [&](hl::AppStateData&) {
         held.push_back(ctx.app_state->jobs()
                            .take(core::GameId("estrela"), core::library::JobKind::download)
                            .value());
       },
       core::library::kWaitForWorkText},
      {"verifying",
       [&](hl::AppStateData&) {
         held.push_back(ctx.app_state->jobs()
                            .take(core::GameId("estrela"), core::library::JobKind::verify)
                            .value());
       },
       core::library::kWaitForWorkText},
      {"moving",
       [&](hl::AppStateData&) {
         held.push_back(ctx.app_state->jobs()
                            .take(core::GameId("estrela"), core::library::JobKind::move)
                            .value());
       },
       core::library::kWaitForWorkText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    ctx.app_state->with([&](hl::AppStateData& d) { c.busy(d); });
    w.set_blocked_reason("");
    w.invoke_verify_files();
    EXPECT_EQ(w.state().blocked_reason().toStdString(), c.reason);
    w.set_blocked_reason("");
    w.invoke_move_install();
    EXPECT_EQ(w.state().blocked_reason().toStdString(), c.reason);
    w.set_blocked_reason("");
    w.invoke_select_version("fechada");
    EXPECT_EQ(w.state().blocked_reason().toStdString(), c.reason);
    EXPECT_EQ(w.state().current_branch().toStdString(), "default");
    EXPECT_TRUE(calls.empty());
    // The reason follows the state while the window exists.
    ctx.app_state->with([&](hl::AppStateData& d) {
      d.running_game.reset();
      held.clear();
    });
    ASSERT_TRUE(halvotest::ui::flush_posts());
    ctx.app_state->with([&](hl::AppStateData& d) { c.busy(d); });
    ASSERT_TRUE(halvotest::ui::flush_posts());
    EXPECT_EQ(w.state().blocked_reason().toStdString(), c.reason);
    ctx.app_state->with([&](hl::AppStateData& d) {
      d.running_game.reset();
      held.clear();
    });
    ASSERT_TRUE(halvotest::ui::flush_posts());
    EXPECT_EQ(w.state().blocked_reason().toStdString(), "");
  }
}

// Every change of what holds the game reaches the open window by itself, from any thread: a
// lease taken or released, the game launched, started or ended. Nothing here refreshes the window
// by hand; the start-up wiring (register_callbacks) points the jobs owner's hook at it.
TEST_F(Properties, AnOpenWindowFollowsEveryBlockChangeByItself) {
  gset::register_callbacks(main.library(), ctx);
  auto w = open("estrela");
  auto other = open("cometa");
  const std::string wait(core::library::kWaitForWorkText);
  const std::string close(core::library::kCloseGameText);
  const core::GameId game("estrela");
  std::vector<core::library::JobLease> held;
  auto take = [&](core::library::JobKind kind) {
    held.push_back(ctx.app_state->jobs().take(game, kind).value());
  };
  const struct {
    const char* what;
    std::function<void()> change;
    std::string reason;
  } steps[] = {
      {"a move taken", [&] { take(core::library::JobKind::move); }, wait},
      {"the move released", [&] { held.clear(); }, ""},
      {"a download task taken", [&] { take(core::library::JobKind::download); }, wait},
      {"the task released on a pool thread",
       [&] {
         (void)runtime.spawn_blocking([&] { held.clear(); });
         ASSERT_TRUE(halvotest::ui::wait_for_work(runtime));
       },
       ""},
      {"a verification taken on a pool thread",
       [&] {
         (void)runtime.spawn_blocking([&] { take(core::library::JobKind::verify); });
         ASSERT_TRUE(halvotest::ui::wait_for_work(runtime));
       },
       wait},
      {"the verification released", [&] { held.clear(); }, ""},
      // Work of an account that has ended posts nothing of its own, but the refresh is no
      // account's: it still comes, and so do the later ones.
      {"a move taken under an ended account's guard",
       [&] {
         const hl::ui::PostGuard ended([] { return false; });
         take(core::library::JobKind::move);
       },
       wait},
      {"that move released", [&] { held.clear(); }, ""},
      {"the game being launched", [&] { take(core::library::JobKind::play); }, close},
      {"the game started", [&] { held.back().set_phase(core::library::PlayPhase::running); },
       close},
      {"the game ended, its end work under way",
       [&] { held.back().set_phase(core::library::PlayPhase::ending); }, close},
      {"the end work done", [&] { held.clear(); }, ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    ASSERT_TRUE(halvotest::ui::flush_posts());
    EXPECT_EQ(w.state().blocked_reason().toStdString(), step.reason);
    // Another game's window is never blocked by this game's work.
    EXPECT_EQ(other.state().blocked_reason().toStdString(), "");
  }
}

TEST_F(Properties, TheLogAndInstallFoldersAreCreatedThenOpened) {
  OpenedFolders folders;
  QDesktopServices::setUrlHandler("file", &folders, "open");
  auto w = open("pasta");
  const fs::path logs = hl::game_session::game_log_path("pasta").parent_path();
  fs::remove_all(logs);
  w.invoke_open_logs_folder();
  w.invoke_browse_local_files();
  QDesktopServices::unsetUrlHandler("file");
  EXPECT_TRUE(fs::is_directory(logs));
  EXPECT_TRUE(fs::is_directory(game_dir("pasta")));
  ASSERT_EQ(folders.opened.size(), 2u);
  EXPECT_EQ(folders.opened[0], QUrl::fromLocalFile(QString::fromStdString(logs.string())));
  EXPECT_EQ(folders.opened[1],
            QUrl::fromLocalFile(QString::fromStdString(game_dir("pasta").string())));
}

// The Betas tab against the local backend: "aberta" is listed, "fechada" only unlocks with a
// code.
class BetasTab : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new halvotest::GameServer(
        {{"beta-game",
          "Jogo Beta",
          false,
          std::nullopt,
          {json{{"name", "aberta"}, {"description", "Testes abertos"}, {"version", "1.1.0"}},
           json{{"name", "fechada"},
                {"description", "Só com código"},
                {"version", "2.0.0"},
                {"password", kCode},
                {"listed", false}}}}});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  const halvotest::DevServer& server() const { return server_->server(); }

  halvotest::TempHome home;
  halvotest::ScopedEnv no_profile{"HALVOLAUNCHER_PROFILE", nullptr};
  std::unique_ptr<core::runtime::Runtime> runtime =
      std::make_unique<core::runtime::Runtime>(core::runtime::Options{.worker_threads = 2});
  hl::ui::MainWindow main = hl::ui::MainWindow::create_without_ui();
  hl::HandlerContext ctx;

  void wire(halvotest::VaultKind vault, bool signed_in) {
    auto cfg = core::config::default_config();
    cfg.api_url = server().base_url();
    cfg.install_dir = home.root() / "library";
    if (signed_in) {
      cfg.auth_token = server().login("alice", "alice123");
      cfg.auth_user.emplace();
    }
    core::content::GameCatalog catalog;
    catalog.games = {catalog_game("beta-game", "Jogo Beta")};
    // Another game is the library's selected one: choosing a version changes settings only.
    ctx.app_state = hl::make_app_state(cfg, catalog, core::GameId("outro"));
    ctx.main_window = main.as_weak();
    ctx.runtime = runtime.get();
    ctx.config = hl::ConfigFiles(
        runtime.get(), core::config::Store{
                           std::make_shared<core::secrets::Secrets>(halvotest::make_vault(vault))});
    server().call("POST", "/__devserver/content", R"({"code_check_limit": 1000000})");
    server().clear_faults();
    // The suite shares one server: a case counts only the requests sent since its own wiring.
    server().clear_requests();
  }
  void TearDown() override {
    if (auto w = gset::game_settings_window(ctx, core::GameId("beta-game"))) {
      w->hide();
      w->set_betas(std::make_shared<hl::ui::RowModel<gset::BetaItem>>());
    }
    runtime->shutdown(20s);
  }
  hl::ui::GameSettingsWindow open() {
    gset::show_game_settings_window(core::GameId("beta-game"), ctx);
    return *gset::game_settings_window(ctx, core::GameId("beta-game"));
  }
  static std::vector<gset::BetaItem> rows(const hl::ui::GameSettingsWindow& w) {
    std::vector<gset::BetaItem> out;
    QAbstractItemModel* m = w.state().betas();
    if (m == nullptr) return out;
    const auto roles = m->roleNames();
    auto role = [&](const char* name) { return roles.key(QByteArray(name)); };
    for (int i = 0; i < m->rowCount(); ++i) {
      const QModelIndex at = m->index(i, 0);
      out.push_back({m->data(at, role("details")).toString().toStdString(),
                     m->data(at, role("label")).toString().toStdString(),
                     m->data(at, role("name")).toString().toStdString()});
    }
    return out;
  }
  static bool idle(const hl::ui::GameSettingsWindow& w) {
    return halvotest::ui::wait_until([&] { return !w.state().betas_busy(); }, 30000);
  }
  static halvotest::GameServer* server_;
};
halvotest::GameServer* BetasTab::server_ = nullptr;

TEST_F(BetasTab, TheListNeedsASessionAndShowsTheSavedPrivateBranch) {
  wire(halvotest::VaultKind::unavailable, false);
  auto w = open();
  w.invoke_load_betas();
  EXPECT_EQ(w.state().betas_message().toStdString(), "Entre na sua conta para ver as betas.");
  EXPECT_FALSE(w.state().betas_busy());

  wire(halvotest::VaultKind::unavailable, true);
  ctx.app_state->with([](hl::AppStateData& d) {
    d.config.game_settings["beta-game"] = {"", false, "fechada", ""};
  });
  w = open();
  w.invoke_load_betas();
  EXPECT_TRUE(w.state().betas_busy());
  EXPECT_EQ(w.state().betas_message().toStdString(), "");
  ASSERT_TRUE(idle(w));
  EXPECT_EQ(rows(w), (std::vector<gset::BetaItem>{
                         {"v1.1.0 — Testes abertos", "aberta · beta", "aberta"},
                         {"Liberada com código de acesso", "fechada · beta privada", "fechada"}}));
  EXPECT_EQ(w.state().betas_message().toStdString(), "");

  // A failed list keeps the rows and says why.
  server().add_fault({{"path", "/api/content/beta-game/branches"}, {"status", 500}});
  w.invoke_load_betas();
  ASSERT_TRUE(idle(w));
  EXPECT_EQ(w.state().betas_message().toStdString(),
            "Não foi possível carregar as betas: Falha ao listar betas (HTTP 500)");
  EXPECT_EQ(rows(w).size(), 2u);
}

TEST_F(BetasTab, AnOlderListAnswerIsDropped) {
  wire(halvotest::VaultKind::unavailable, true);
  auto w = open();
  // The first list answers late; by then a newer load has shown its rows.
  server().add_fault(
      {{"path", "/api/content/beta-game/branches"}, {"times", 1}, {"latency_ms", 1500}});
  w.invoke_load_betas();
  ctx.app_state->with([](hl::AppStateData& d) {
    d.config.game_settings["beta-game"] = {"", false, "secreta", ""};
  });
  w.invoke_load_betas();
  ASSERT_TRUE(idle(w));
  const auto newer = rows(w);
  ASSERT_EQ(newer.size(), 2u);
  EXPECT_EQ(newer.back().name, "secreta");
  // Every answer has arrived once the runtime has finished its tasks.
  runtime->shutdown(20s);
  ASSERT_TRUE(halvotest::ui::flush_posts());
  EXPECT_EQ(rows(w), newer);
  EXPECT_FALSE(w.state().betas_busy());
}

// The list is asked with the account's token: an answer that arrives after that account has
// ended shows nothing in the window, which stays open.
TEST_F(BetasTab, AnEndedAccountsListAnswerIsDropped) {
  wire(halvotest::VaultKind::unavailable, true);
  auto w = open();
  const auto before = rows(w);
  server().add_fault(
      {{"path", "/api/content/beta-game/branches"}, {"times", 1}, {"latency_ms", 1500}});
  w.invoke_load_betas();
  // The request has reached the backend, which answers it late.
  ASSERT_TRUE(halvotest::ui::wait_until(
      [&] {
        for (const auto& r : server().requests())
          if (r.value("path", "") == "/api/content/beta-game/branches") return true;
        return false;
      },
      10000));
  ctx.account_scope->end(ctx, hl::AccountEnd::sign_out);
  // Every answer has arrived once the runtime has finished its tasks.
  runtime->shutdown(20s);
  ASSERT_TRUE(halvotest::ui::flush_posts());
  EXPECT_EQ(rows(w), before);
  EXPECT_TRUE(rows(w).empty());
}

class BetaCodes : public BetasTab, public ::testing::WithParamInterface<halvotest::VaultKind> {};

TEST_P(BetaCodes, AnAcceptedCodeUnlocksItsBranchAndTheChoiceKeepsTheCodeSecret) {
  if (GetParam() == halvotest::VaultKind::secret_service) HALVO_REQUIRE_KEYRING();
  halvotest::LogCapture log;
  wire(GetParam(), true);
  auto w = open();
  w.invoke_load_betas();
  ASSERT_TRUE(idle(w));

  // Unknown codes: the message, the code and the selection stay.
  w.set_beta_code("errado");
  w.invoke_check_beta_code("errado");
  ASSERT_TRUE(idle(w));
  EXPECT_EQ(w.state().betas_message().toStdString(), "Nenhuma beta com este código de acesso.");
  EXPECT_EQ(w.state().beta_code().toStdString(), "errado");
  EXPECT_EQ(w.state().selected_branch().toStdString(), "default");

  // The code is sent trimmed; twice gives one row of the branch, at the end.
  for (int i = 0; i < 2; ++i) {
    w.invoke_check_beta_code(std::string(" \t") + kCode + "  ");
    ASSERT_TRUE(idle(w));
  }
  EXPECT_EQ(w.state().betas_message().toStdString(),
            "Código aceito: beta \"fechada\" liberada. Clique em Usar esta versão.");
  EXPECT_EQ(w.state().selected_branch().toStdString(), "fechada");
  EXPECT_EQ(w.state().beta_code().toStdString(), "");
  EXPECT_EQ(rows(w), (std::vector<gset::BetaItem>{
                         {"v1.1.0 — Testes abertos", "aberta · beta", "aberta"},
                         {"v2.0.0 — Só com código", "fechada · beta privada", "fechada"}}));
  int sent = 0;
  for (const auto& r : server().requests())
    if (r["path"] == "/api/content/beta-game/branches/check" &&
        json::parse(r["body"].get<std::string>()) == json{{"password", kCode}})
      ++sent;
  EXPECT_EQ(sent, 2);

  // "Usar esta versão": the branch stored, the code in the vault or else the private file.
  w.invoke_select_version("fechada");
  // The choice shows once the save queue has written the file.
  ASSERT_TRUE(halvotest::ui::wait_until(
      [&] {
        return w.state().betas_message().toStdString() !=
               "Código aceito: beta \"fechada\" liberada. Clique em Usar esta versão.";
      },
      10000));
  EXPECT_EQ(w.state().current_branch().toStdString(), "fechada");
  EXPECT_EQ(w.state().betas_message().toStdString(),
            "Beta \"fechada\" escolhida. A biblioteca vai mostrar a atualização.");
  const bool in_vault = GetParam() == halvotest::VaultKind::secret_service;
  const auto settings = core::config::load(ctx.config.store()).game_settings.at("beta-game");
  EXPECT_EQ(settings.branch, "fechada");
  EXPECT_EQ(settings.branch_code_fallback, in_vault ? "" : kCode);
  EXPECT_EQ(ctx.config.store().secrets->get_extra("beta:beta-game"),
            in_vault ? std::optional<std::string>(kCode) : std::nullopt);
  const auto mode = fs::status(core::config::config_path()).permissions();
  EXPECT_EQ(mode & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

  // Too many failed checks.
  server().call("POST", "/__devserver/content", R"({"code_check_limit": 1})");
  w.invoke_check_beta_code(kCode);
  ASSERT_TRUE(idle(w));
  EXPECT_EQ(w.state().betas_message().toStdString(), "Muitas tentativas. Tente mais tarde.");
  EXPECT_EQ(log.count(kCode), 0) << "the code never reaches the log";

  // Back to the public version: the code goes with it.
  w.invoke_select_version("default");
  ASSERT_TRUE(halvotest::ui::wait_until(
      [&] {
        return w.state().betas_message().toStdString() != "Muitas tentativas. Tente mais tarde.";
      },
      10000));
  EXPECT_EQ(w.state().current_branch().toStdString(), "default");
  EXPECT_FALSE(ctx.config.store().secrets->get_extra("beta:beta-game").has_value());
  EXPECT_FALSE(core::config::load(ctx.config.store()).game_settings.contains("beta-game"));
}

INSTANTIATE_TEST_SUITE_P(Vaults, BetaCodes, HALVO_VAULT_KINDS, halvotest::vault_kind_name);

}  // namespace

#include "properties_test.moc"
