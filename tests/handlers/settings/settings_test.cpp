// The settings window's handlers on a real temporary tree with the real window offscreen: the
// folder rows, the joined and split launch arguments, the server-address check, the save with
// its refusals and failures, the four folder actions with their notices and the move dialog.
#include "handlers/settings/settings.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QUrl>
#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "app/translations.h"
#include "base/text.h"
#include "context/notices.h"
#include "core/config/library.h"
#include "core/config/save_queue.h"
#include "core/config/store.h"
#include "core/library/jobs.h"
#include "core/runtime.h"
#include "handlers/library/move.h"
#include "support/services.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "support/ui/url_recorder.h"
#include "ui/pickers.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace core = halvolauncher::core;
namespace base = halvolauncher::base;
namespace config = halvolauncher::core::config;
namespace settings = halvolauncher::handlers::settings;
namespace library = halvolauncher::handlers::library;
namespace h = halvotest::ui;
namespace fs = std::filesystem;
using halvotest::ScopedEnv;
using namespace std::chrono_literals;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

core::content::GameCatalog catalog() {
  core::content::GameCatalog c;
  for (auto [id, name] : {std::pair{"alpha", "Alpha"}, {"beta", "Beta"}, {"gamma", "Gamma"}}) {
    core::content::GameEntry e;
    e.id = id;
    e.name = name;
    c.games.push_back(e);
  }
  return c;
}

// The catalog reloads, as the server address each one reads.
struct RecordedReloads final : halvotest::NoLibrary {
  explicit RecordedReloads(std::vector<std::string>& reloads) : reloads(&reloads) {}
  void reload_catalog(const hl::SharedAppState& s, ui::Weak<ui::MainWindow>) override {
    reloads->push_back(s->with([](hl::AppStateData& d) { return d.config.server_url; }));
  }
  std::vector<std::string>* reloads;
};

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"L1", "L2"}) fs::create_directories(root() / d);
    main.emplace(ui::MainWindow::create_without_ui());
    auto cfg = config::default_config();
    cfg.own_save_path = save_file;
    cfg.install_dir = root() / "L1";
    cfg.library_folders = {{root() / "L1", "Um", true}, {root() / "L2", "Dois", false}};
    cfg.extra_args = {"-a", "com espaço"};
    cfg.start_with_system = false;
    ctx.app_state = hl::make_app_state(cfg, catalog(), core::GameId("alpha"));
    ctx.main_window = main->as_weak();
    ctx.runtime = &runtime;
    ctx.config = hl::ConfigFiles(
        &runtime, core::config::Store{std::make_shared<core::secrets::Secrets>(nullptr, true)});
    services->library = std::make_shared<RecordedReloads>(reloads);
    ctx.services = services;
    QDesktopServices::setUrlHandler("file", &files, "open");
  }
  void TearDown() override {
    QDesktopServices::unsetUrlHandler("file");
    if (auto w = settings::settings_window(ctx)) w->hide();
    runtime.shutdown(5s);
  }
  fs::path root() const { return tree.path() / "tree"; }
  config::LauncherConfig cfg() const {
    return ctx.app_state->with([](hl::AppStateData& d) { return d.config; });
  }
  std::string notice() const {
    return std::string(halvolauncher::notices::tag_of(
               static_cast<halvolauncher::notices::NoticeKind>(main->get_notice_kind()))) +
           "|" + main->state().notice_title().toStdString() + "|" +
           main->state().notice_message().toStdString();
  }
  std::vector<ui::LibraryFolderItem> rows_of(QAbstractItemModel* model) const {
    auto* rows = dynamic_cast<ui::RowModel<ui::LibraryFolderItem>*>(model);
    return rows ? rows->rows() : std::vector<ui::LibraryFolderItem>{};
  }
  // An installed game: its folder with the engine's installed marker.
  void install(const fs::path& folder, const std::string& id) {
    halvotest::write_file(folder / id / ".halvolauncher_installed.json", "{\"version\": \"1\"}");
  }
  // Saves through the window's callback and waits for the outcome (a new notice).
  void save(settings::SaveRequest r) {
    main->set_notice_title("");
    settings::save_settings(ctx, std::move(r));
  }
  bool wait_notice() {
    return h::wait_until([&] { return !main->state().notice_title().isEmpty(); }, 10000);
  }

  halvotest::TempHome home;
  ScopedEnv test_env{"HALVOLAUNCHER_TEST_ENV", nullptr};
  halvotest::TempDir tree;
  fs::path save_file = tree.path() / "saved.json";
  core::runtime::Runtime runtime{core::runtime::Options{.worker_threads = 2}};
  std::optional<ui::MainWindow> main;
  hl::HandlerContext ctx;
  std::shared_ptr<hl::Services> services = std::make_shared<hl::Services>();
  std::vector<std::string> reloads;
  halvotest::ui::UrlRecorder files;
};

TEST_F(Settings, FolderRows) {
  install(root() / "L2", "beta");
  install(root() / "L2", "alpha");
  fs::create_directories(root() / "L1" / "gamma");  // empty: not installed
  struct Case {
    const char* name;
    std::vector<config::LibraryFolder> folders;
    std::vector<std::pair<std::string, std::string>> expected;  // label, games text
  };
  const Case cases[] = {
      {"two folders",
       {{root() / "L1", "Um", true}, {root() / "L2", "Dois", false}},
       {{"Um", "Nenhum jogo instalado"}, {"Dois", "2 jogo(s): Alpha, Beta"}}},
      {"no folders", {}, {{"Biblioteca Padrão", "Nenhum jogo instalado"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = cfg();
    config.library_folders = c.folders;
    const auto rows = settings::library_folder_rows(config, catalog());
    ASSERT_EQ(rows.size(), c.expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].label, c.expected[i].first);
      EXPECT_EQ(rows[i].games_text, c.expected[i].second);
      const auto space = config::disk_space(rows[i].path).value();
      EXPECT_EQ(rows[i].free_space, base::text::format_disk_size(space.free));
      EXPECT_EQ(rows[i].total_space, base::text::format_disk_size(space.total));
      EXPECT_NEAR(rows[i].used_fraction,
                  static_cast<double>(space.total - space.free) / static_cast<double>(space.total),
                  0.01);
    }
    EXPECT_TRUE(rows[0].is_default);
  }
  // No folders: the one default row is install_dir.
  auto config = cfg();
  config.library_folders.clear();
  EXPECT_EQ(settings::library_folder_rows(config, catalog())[0].path, (root() / "L1").string());
  EXPECT_EQ(settings::library_folder_rows(cfg(), catalog())[1].game_count, 2);
}

TEST_F(Settings, LaunchArgumentsJoinAndSplitBack) {
  struct Case {
    std::vector<std::string> args;
    std::string joined;
  };
  const Case cases[] = {
      {{}, ""},
      {{"-a", "-b"}, "-a -b"},
      {{"com espaço"}, "\"com espaço\""},
      {{"aspas\"dentro", "barra\\", ""}, "\"aspas\\\"dentro\" \"barra\\\\\" \"\""},
      {{"it's", "$HOME"}, "\"it's\" $HOME"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.joined);
    EXPECT_EQ(settings::join_launch_args(c.args), c.joined);
    auto back = settings::split_launch_args(c.joined);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c.args);
  }
  EXPECT_EQ(*settings::split_launch_args("   "), std::vector<std::string>{});
  EXPECT_EQ(*settings::split_launch_args("  -a   -b  "), (std::vector<std::string>{"-a", "-b"}));
  EXPECT_FALSE(settings::split_launch_args("\"aberto"));
}

TEST_F(Settings, ServerAddressCheck) {
  struct Case {
    const char* text;
    const char* stored;  // null: refused
  };
  for (const Case& c : {Case{"https://content.halvo.games/", "https://content.halvo.games/"},
                        Case{"  https://x.example/  ", "https://x.example/"},
                        Case{"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
                        Case{"http://localhost:9/", "http://localhost:9/"},
                        Case{"http://content.halvo.games/", nullptr}, Case{"ftp://x", nullptr},
                        Case{"", nullptr}}) {
    SCOPED_TRACE(c.text);
    auto r = settings::checked_server_url(c.text);
    if (c.stored) {
      ASSERT_TRUE(r);
      EXPECT_EQ(*r, c.stored);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message(), settings::kHttpsRequiredText);
    }
  }
}

// Opening fills every field from the configuration (the rows once computed); a save stores the
// values, adds a root folder that is not a library folder and makes it the default, writes the
// autostart entry, hides the window, reports on the main window and reloads the catalog.
TEST_F(Settings, OpenAndSave) {
  settings::show_settings_window(ctx);
  auto w = settings::settings_window(ctx);
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->window()->isVisible());
  EXPECT_EQ(w->window()->width(), 740);
  EXPECT_EQ(w->window()->height(), 620);
  EXPECT_EQ(w->get_root_folder(), (root() / "L1").string());
  EXPECT_EQ(w->get_launch_args(), "-a \"com espaço\"");
  EXPECT_EQ(w->get_server_url(), std::string(config::kDefaultServerUrl));
  EXPECT_FALSE(w->get_start_with_system());
  ASSERT_TRUE(h::wait_until([&] { return rows_of(w->state().library_folders()).size() == 2; }));

  const fs::path autostart = home.home() / ".config/autostart/HalvoLauncher.desktop";
  const fs::path added = root() / "Novo";
  save({"  http://127.0.0.1:9000/  ", added.string(), "-x \"dois termos\"", true, false});
  ASSERT_TRUE(wait_notice());
  EXPECT_EQ(notice(), "success|Configurações Salvas|As configurações foram aplicadas com sucesso.");
  EXPECT_EQ(main->library().state().game_status_title().toStdString(),
            "Configurações salvas. Atualizando catálogo...");
  auto c = cfg();
  EXPECT_EQ(c.server_url, "http://127.0.0.1:9000/");
  EXPECT_EQ(c.extra_args, (std::vector<std::string>{"-x", "dois termos"}));
  EXPECT_TRUE(c.start_with_system);
  EXPECT_FALSE(c.auto_update);
  EXPECT_EQ(config::default_library_path(c), added);
  EXPECT_EQ(c.install_dir, added);
  EXPECT_EQ(c.library_folders.size(), 3u);
  EXPECT_TRUE(fs::exists(autostart));
  const std::string file = halvotest::read_file(save_file);
  EXPECT_NE(file.find("\"server_url\": \"http://127.0.0.1:9000/\""), std::string::npos) << file;
  EXPECT_TRUE(w->is_hidden());
  EXPECT_EQ(reloads, std::vector<std::string>{"http://127.0.0.1:9000/"});
  ASSERT_TRUE(h::wait_until(
      [&] { return rows_of(main->library().state().library_folders()).size() == 3; }));

  // Autostart off removes the entry.
  save({"https://x.example/", added.string(), "", false, true});
  ASSERT_TRUE(wait_notice());
  EXPECT_FALSE(fs::exists(autostart));

  // The next opening shows the saved values again, discarding unsaved edits.
  settings::show_settings_window(ctx);
  w->set_server_url("editado");
  settings::show_settings_window(ctx);
  EXPECT_EQ(w->get_server_url(), "https://x.example/");
}

// Refusals store nothing and keep the window open; a failed write is reported.
TEST_F(Settings, RefusedAndFailedSaves) {
  settings::show_settings_window(ctx);
  auto w = settings::settings_window(ctx);
  const auto before = cfg();
  struct Case {
    settings::SaveRequest request;
    std::string notice;
  };
  const Case cases[] = {
      {{"http://content.halvo.games/", "", "", false, true},
       "error|Erro ao Salvar Configurações|A URL do servidor deve começar com https://."},
      {{"https://x.example/", "", "\"aberto", false, true},
       "error|Erro ao Salvar Configurações|aspas duplas sem fechamento"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    save(c.request);
    EXPECT_EQ(notice(), c.notice);
    EXPECT_EQ(cfg(), before);
    EXPECT_FALSE(w->is_hidden());
  }
  EXPECT_FALSE(fs::exists(save_file));

  // A configuration that cannot be written: the error notice, the window stays, and the catalog
  // reload still starts.
  ctx.app_state->with([&](hl::AppStateData& d) { d.config.own_save_path = tree.path(); });
  save({"https://x.example/", "", "", false, true});
  ASSERT_TRUE(wait_notice());
  EXPECT_TRUE(notice().starts_with("error|Erro ao Salvar Configurações|")) << notice();
  EXPECT_FALSE(w->is_hidden());
  EXPECT_EQ(reloads.size(), 1u);
}

TEST_F(Settings, FolderActionsAndTheirNotices) {
  install(root() / "L2", "beta");
  struct Case {
    const char* name;
    std::function<void()> act;
    std::string notice;
  };
  const std::string l1 = (root() / "L1").string();
  const std::string l2 = (root() / "L2").string();
  const Case cases[] = {
      {"duplicate", [&] { settings::add_library_folder_path(ctx, root() / "L1"); },
       "error|Erro ao Adicionar Pasta|" + std::string(config::kFolderAlreadyAddedText)},
      {"remove with a game", [&] { settings::remove_library_folder(ctx, l2); },
       "error|Não foi possível remover|" + config::game_installed_here_text("beta")},
      {"unknown default", [&] { settings::set_default_library_folder(ctx, "/no/such"); },
       "error|Erro|" + std::string(config::kFolderNotFoundText)},
      {"make default", [&] { settings::set_default_library_folder(ctx, l2); },
       "success|Biblioteca Padrão Atualizada|Novas instalações serão direcionadas para " + l2},
      {"remove", [&] { settings::remove_library_folder(ctx, l1); },
       "info|Pasta Removida|Pasta de biblioteca removida com sucesso."},
      {"remove the only one", [&] { settings::remove_library_folder(ctx, l2); },
       "error|Não foi possível remover|" + std::string(config::kOnlyFolderText)},
      {"add", [&] { settings::add_library_folder_path(ctx, root() / "L3"); },
       "success|Pasta Adicionada|Nova pasta adicionada: " + (root() / "L3").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    main->set_notice_title("");
    c.act();
    ASSERT_TRUE(wait_notice());
    EXPECT_EQ(notice(), c.notice);
  }
  auto c = cfg();
  ASSERT_EQ(c.library_folders.size(), 2u);
  EXPECT_EQ(c.library_folders[0].path, root() / "L2");
  EXPECT_TRUE(c.library_folders[0].is_default);
  EXPECT_EQ(c.install_dir, root() / "L2");

  // Opening a missing folder creates it, then hands its file URL to the desktop.
  const fs::path missing = root() / "ainda" / "nao";
  settings::open_folder(ctx, missing.string());
  ASSERT_TRUE(h::wait_until([&] { return !files.opened.empty(); }));
  EXPECT_TRUE(fs::is_directory(missing));
  ASSERT_EQ(files.opened.size(), 1u);
  EXPECT_EQ(files.opened[0], QUrl::fromLocalFile(QString::fromStdString(missing.string())));
}

// A folder action returns at once and writes the configuration on the blocking pool, off the
// AppState lock: while that write is held just before its rename, the state can be locked and
// changed and a second action runs; both actions and the change end up in the state, and the
// newest record in the file.
TEST_F(Settings, FolderActionsWriteOffTheUiThreadAndOffTheLock) {
  static std::atomic<int> writes{0};
  static std::atomic<bool> release{false};
  static std::atomic<std::thread::id> writer{};
  writes = 0;
  release = false;
  writer = std::thread::id{};
  config::testing::set_before_rename_hook([] {
    writer = std::this_thread::get_id();
    ++writes;
    // Held until the test lets go (10 s at most, so that a write on the UI thread ends).
    for (int i = 0; i < 1000 && !release; ++i) std::this_thread::sleep_for(10ms);
  });
  struct Unhook {
    ~Unhook() {
      release = true;
      config::testing::set_before_rename_hook(nullptr);
    }
  } unhook;
  const fs::path l3 = root() / "L3";

  settings::add_library_folder_path(ctx, l3);
  EXPECT_NE(writer.load(), std::this_thread::get_id()) << "the UI thread wrote the file";
  ASSERT_TRUE(h::wait_until([&] { return writes == 1; }));
  ASSERT_TRUE(ctx.app_state->mutex.try_lock()) << "the write holds the AppState lock";
  ctx.app_state->mutex.unlock();
  ctx.app_state->with([](hl::AppStateData& d) { d.config.server_url = "https://outra.example/"; });
  main->set_notice_title("");
  settings::set_default_library_folder(ctx, l3.string());
  ASSERT_TRUE(h::wait_until([&] {
    return notice() ==
           "success|Biblioteca Padrão Atualizada|Novas instalações serão direcionadas "
           "para " +
               l3.string();
  }));
  EXPECT_EQ(writes, 1);  // the second write waits for the first

  release = true;
  ctx.config.saves()->flush();
  const auto c = cfg();
  ASSERT_EQ(c.library_folders.size(), 3u);
  EXPECT_EQ(c.library_folders[2].path, l3);
  EXPECT_EQ(config::default_library_path(c), l3);
  EXPECT_EQ(c.install_dir, l3);
  EXPECT_EQ(c.server_url, "https://outra.example/");
  const auto file = config::read_config(halvotest::read_file(save_file));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->library_folders, c.library_folders);
  EXPECT_EQ(file->server_url, "https://outra.example/");
  EXPECT_NE(writer.load(), std::this_thread::get_id());
}

TEST_F(Settings, StorageViewAndMoveDialog) {
  install(root() / "L2", "alpha");
  ctx.app_state->with(
      [&](hl::AppStateData& d) { d.config.game_locations["alpha"] = root() / "L2"; });
  settings::refresh_storage_view(ctx);
  // The label and the dialog's folder are worked out on the blocking pool.
  ASSERT_TRUE(h::wait_until(
      [&] { return !main->library().state().selected_game_library_label().isEmpty(); }));
  EXPECT_EQ(main->library().state().selected_game_library_label().toStdString(), "Dois");
  ASSERT_TRUE(h::wait_until(
      [&] { return rows_of(main->library().state().library_folders()).size() == 2; }));
  EXPECT_EQ(rows_of(main->library().state().library_folders())[1].games_text, "1 jogo(s): Alpha");

  // A label worked out for a game that is no longer the selected one when it arrives is dropped.
  main->library().set_selected_game_library_label("antes");
  settings::refresh_storage_view(ctx);
  for (int i = 0; i < 1000 && runtime.blocking_work_pending() != 0; ++i)
    std::this_thread::sleep_for(10ms);
  ctx.app_state->with([](hl::AppStateData& d) { d.selected_game_id = core::GameId("beta"); });
  ASSERT_TRUE(h::wait_for_work(runtime));
  EXPECT_EQ(main->library().state().selected_game_library_label().toStdString(), "antes");
  ctx.app_state->with([](hl::AppStateData& d) { d.selected_game_id = core::GameId("alpha"); });

  // An opening still on its way when the dialog is closed does not show it.
  const auto lib = library::make_library(ctx);
  library::open_move_install_dialog(lib, ctx, core::GameId("alpha"));
  library::close_move_install_dialog(lib, ctx);
  ASSERT_TRUE(h::wait_for_work(runtime));
  EXPECT_FALSE(main->library().state().move_install_dialog_visible());

  library::open_move_install_dialog(lib, ctx, core::GameId("alpha"));
  ASSERT_TRUE(h::wait_until([&] { return main->library().state().move_install_dialog_visible(); }));
  EXPECT_TRUE(main->library().state().move_install_dialog_visible());
  EXPECT_EQ(main->library().state().move_game_name().toStdString(), "Alpha");
  EXPECT_EQ(main->library().state().move_current_path().toStdString(),
            (root() / "L2" / "alpha").string());
  EXPECT_FALSE(main->library().state().move_busy());
  library::close_move_install_dialog(lib, ctx);
  EXPECT_FALSE(main->library().state().move_install_dialog_visible());
}

// The dialog's move: busy with its status line, then the dialog closes with the outcome's notice;
// a refused destination (the folder that holds the game) moves nothing.
TEST_F(Settings, MovingAnInstallationFromTheDialog) {
  install(root() / "L2", "alpha");
  halvotest::write_file(root() / "L2" / "alpha" / "data.bin", "dados");
  ctx.app_state->with(
      [&](hl::AppStateData& d) { d.config.game_locations["alpha"] = root() / "L2"; });
  const auto lib = library::make_library(ctx);
  library::register_move_callbacks(main->library(), lib, ctx);
  const struct {
    fs::path destination;
    std::string notice;
    fs::path data;
  } moves[] = {
      {root() / "L1",
       "success|Jogo Movido com Sucesso|Instalação transferida para " + (root() / "L1").string(),
       root() / "L1" / "alpha" / "data.bin"},
      {root() / "L1", "error|Falha ao Mover Jogo|" + std::string(library::kInvalidDestinationText),
       root() / "L1" / "alpha" / "data.bin"},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.notice);
    library::open_move_install_dialog(lib, ctx, core::GameId("alpha"));
    ASSERT_TRUE(
        h::wait_until([&] { return main->library().state().move_install_dialog_visible(); }));
    main->set_notice_title("");
    main->library().state().raise_move_install("alpha",
                                               QString::fromStdString(m.destination.string()));
    EXPECT_TRUE(main->library().state().move_busy());
    EXPECT_EQ(main->library().state().move_message().toStdString(),
              "Movendo arquivos da instalação... Aguarde.");
    ASSERT_TRUE(wait_notice());
    EXPECT_EQ(notice(), m.notice);
    EXPECT_FALSE(main->library().state().move_busy());
    EXPECT_FALSE(main->library().state().move_install_dialog_visible());
    EXPECT_TRUE(fs::exists(m.data));
  }
  EXPECT_FALSE(fs::exists(root() / "L2" / "alpha"));
}

// While the game runs or has work under way, the dialog stays closed and a move moves nothing;
// the main window's notice card says why.
TEST_F(Settings, TheMoveDialogAndTheMoveWaitWhileTheGameIsBusy) {
  install(root() / "L2", "alpha");
  ctx.app_state->with(
      [&](hl::AppStateData& d) { d.config.game_locations["alpha"] = root() / "L2"; });
  const auto lib = library::make_library(ctx);
  library::register_move_callbacks(main->library(), lib, ctx);
  std::vector<core::library::JobLease> held;
  const struct {
    const char* what;
    std::function<void(hl::AppStateData&)> busy;
    std::string_view reason;
  } cases[] = {
      {"running",
       [&](hl::AppStateData&) {
         held.push_back(ctx.app_state->jobs()
                            .take(core::GameId("alpha"), core::library::JobKind::play)
                            .value());
       },
       core::library::kCloseGameText},
      {"moving",
       [&](hl::AppStateData&) {
         held.push_back(ctx.app_state->jobs()
                            .take(core::GameId("alpha"), core::library::JobKind::move)
                            .value());
       },
       core::library::kWaitForWorkText},
      {"verifying",
       [&](hl::AppStateData&) {
         held.push_back(ctx.app_state->jobs()
                            .take(core::GameId("alpha"), core::library::JobKind::verify)
                            .value());
       },
       core::library::kWaitForWorkText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ctx.app_state->with(c.busy);
    main->set_notice_title("");
    main->library().state().raise_open_move_install_dialog("alpha");
    EXPECT_FALSE(main->library().state().move_install_dialog_visible());
    EXPECT_EQ(notice(), "system|Falha ao Mover Jogo|" + std::string(c.reason));
    main->set_notice_title("");
    main->library().state().raise_move_install("alpha",
                                               QString::fromStdString((root() / "L1").string()));
    EXPECT_FALSE(main->library().state().move_busy());
    EXPECT_EQ(notice(), "system|Falha ao Mover Jogo|" + std::string(c.reason));
    ASSERT_TRUE(h::wait_for_work(runtime));
    EXPECT_TRUE(fs::exists(root() / "L2" / "alpha"));
    EXPECT_FALSE(fs::exists(root() / "L1" / "alpha"));
    ctx.app_state->with([&](hl::AppStateData& d) {
      d.running_game.reset();
      held.clear();
    });
  }
  // Idle again: the dialog opens.
  main->library().state().raise_open_move_install_dialog("alpha");
  ASSERT_TRUE(h::wait_until([&] { return main->library().state().move_install_dialog_visible(); }));
  EXPECT_TRUE(main->library().state().move_install_dialog_visible());
}

// The window's pickers: one at a time ("+ Adicionar Pasta" and "Procurar..." do nothing while
// one is open); a cancel changes nothing; a chosen folder is added (with its notice) or becomes
// the root-folder field only.
TEST_F(Settings, OneFolderPickerAtATime) {
  settings::show_settings_window(ctx);
  auto w = settings::settings_window(ctx);
  auto pick = [](const fs::path& folder, const std::string& title) {
    ASSERT_TRUE(h::wait_until([] { return ui::pickers::current_dialog() != nullptr; }));
    auto* dialog = ui::pickers::current_dialog();
    EXPECT_EQ(dialog->windowTitle().toStdString(), title);
    if (folder.empty()) {
      dialog->reject();
    } else {
      dialog->setDirectory(QString::fromStdString(folder.parent_path().string()));
      dialog->selectFile(QString::fromStdString(folder.string()));
      static_cast<QDialog*>(dialog)->accept();
    }
    ASSERT_TRUE(h::wait_until([] { return ui::pickers::current_dialog() == nullptr; }));
  };

  w->state().raise_add_library_folder();
  ASSERT_TRUE(settings::picker_open(ctx));
  auto* first = ui::pickers::current_dialog();
  w->state().raise_browse_root_folder();
  w->state().raise_add_library_folder();
  EXPECT_EQ(ui::pickers::current_dialog(), first);
  pick({}, std::string(settings::kAddPickerTitle));
  EXPECT_FALSE(settings::picker_open(ctx));
  EXPECT_EQ(cfg().library_folders.size(), 2u);

  const fs::path added = root() / "Escolhida";
  fs::create_directories(added);
  main->set_notice_title("");
  w->state().raise_add_library_folder();
  pick(added, std::string(settings::kAddPickerTitle));
  // The folder is added off the UI thread; its notice comes when that work is done.
  ASSERT_TRUE(wait_notice());
  EXPECT_EQ(notice(), "success|Pasta Adicionada|Nova pasta adicionada: " + added.string());
  EXPECT_EQ(cfg().library_folders.size(), 3u);

  w->state().raise_browse_root_folder();
  pick(root() / "L2", std::string(settings::kRootPickerTitle));
  EXPECT_EQ(w->get_root_folder(), (root() / "L2").string());
  EXPECT_EQ(config::default_library_path(cfg()), root() / "L1");  // nothing saved yet
}

// The folder pickers of the shown window, opened by clicks: "+ Adicionar Pasta" starts in the
// default library folder and "Procurar..." in the folder its field names, each in the home folder
// when that folder is missing, never in the process's working folder; with Qt's translations
// installed as start-up installs them, the dialog speaks Brazilian Portuguese.
TEST_F(Settings, FolderPickersStartInTheShownFolderAndSpeakPortuguese) {
  // Without the catalog Qt's texts stay in English, and that is reported.
  halvotest::TempDir no_catalog;
  EXPECT_FALSE(hl::main::install_qt_translations(*QCoreApplication::instance(),
                                                 QString::fromStdString(no_catalog.path())));
  ASSERT_TRUE(hl::main::install_qt_translations(*QCoreApplication::instance()));
  // The dialog's own words, as Qt's Brazilian Portuguese catalog has them.
  const QString look_in = "Procurar em:";
  const QString choose = "Es&colher";

  settings::show_settings_window(ctx);
  auto w = settings::settings_window(ctx);
  ASSERT_TRUE(h::show_and_expose(w->window()));
  const struct {
    const char* what;
    const char* button;
    std::function<void()> prepare;
    fs::path start;
  } cases[] = {
      {"a new folder: the default library folder", "settings_add_folder", [] {}, root() / "L1"},
      {"a new folder, the default one missing: home", "settings_add_folder",
       [&] {
         ctx.app_state->with(
             [&](hl::AppStateData& d) { d.config.library_folders.front().path = root() / "gone"; });
       },
       home.home()},
      {"the root folder: the field's folder", "settings_browse_root",
       [&] { w->set_root_folder((root() / "L2").string()); }, root() / "L2"},
      {"the root folder, the field naming no folder: home", "settings_browse_root",
       [&] { w->set_root_folder("relativa/pasta"); }, home.home()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    h::polish(w->window());
    QQuickItem* button = h::find_item(w->window(), c.button);
    ASSERT_NE(button, nullptr);
    h::click(button);
    ASSERT_TRUE(h::wait_until([] { return ui::pickers::current_dialog() != nullptr; }));
    QFileDialog* dialog = ui::pickers::current_dialog();
    EXPECT_EQ(fs::path(dialog->directory().absolutePath().toStdString()), c.start);
    auto* label = dialog->findChild<QLabel*>("lookInLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), look_in);
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Open), nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), choose);
    ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QString("Cancelar"));
    dialog->reject();
    ASSERT_TRUE(h::wait_until([] { return ui::pickers::current_dialog() == nullptr; }));
  }
}

}  // namespace
