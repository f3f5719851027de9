// The downloads page and the move-installation dialog in the real main window, driven by the
// real handlers: a download from the local backend shows in the current download card, pauses
// and resumes from the page's button and cancels from the card; the move dialog lists the
// configured library folders in temporary folders (not the one that holds the game), shows the
// busy banner while the move runs, and refuses destinations that are not library folders.
#include <QQuickItem>
#include <QQuickWindow>
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/session_host.h"
#include "context/app_state.h"
#include "context/handler_context.h"
#include "core/config/library.h"
#include "core/config/store.h"
#include "core/runtime.h"
#include "handlers/library/callbacks.h"
#include "handlers/library/catalog.h"
#include "handlers/library/move.h"
#include "handlers/settings/settings.h"
#include "support/game_server.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/test_game_processes.h"
#include "support/ui/harness.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace core = halvolauncher::core;
namespace library = halvolauncher::handlers::library;
namespace settings = halvolauncher::handlers::settings;
namespace h = halvotest::ui;
namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// Checks the downloads page and the move dialog from both sides: what the QML items show and what
// ends up on disk. A case builds a config over temporary folders, passes it to wire(), waits until
// the background catalog work has reached the window, then clicks items or raises the window's own
// signals. The packed server is shared by the suite, while the window, runtime, context and home
// are new for each case. wire() has to run before a case acts, because it creates the state and
// registers the handlers. Texts that a handler sets itself are read at once; the work of tasks is
// waited for.
int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

constexpr const char* kGame = "vault-run";

using halvotest::noise_text;

std::string str(const QString& s) { return s.toStdString(); }

class DownloadsAndMove : public ::testing::Test {
 protected:
  // Packing is done once, since no case here changes the release. The 600,000-byte data file is
  // far larger than the 2,000 bytes after which the first case stalls the store, so that download
  // cannot finish by itself.
  static void SetUpTestSuite() {
    server_ = new halvotest::GameServer({{kGame, "Cofre", false, std::nullopt, {}}});
    server_->pack(kGame, "1.0.0",
                  {{"bin/game", "@test_game"}, {"data/world.dat", noise_text(600'000, 1)}},
                  "bin/game");
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  const halvotest::DevServer& server() const { return server_->server(); }

  void SetUp() override {
    // The server outlives each case, so a stall added by an earlier one would also hold up the
    // next download.
    server().clear_faults();
    server().clear_requests();
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    main.emplace(std::move(*w));
    main->window()->resize(1280, 760);
    main->show();
    ASSERT_TRUE(h::show_and_expose(main->window()));
    h::hover_away(main->window(), {5, 5});
  }
  void TearDown() override {
    // gtest runs TearDown even when SetUp failed, and then wire() has not made the state yet. A
    // download that is still stalled is cancelled first, so that the shutdown below does not spend
    // its 20 seconds waiting for it.
    if (ctx.app_state)
      ctx.app_state->with([&](hl::AppStateData&) {
        if (auto control = ctx.app_state->jobs().active_control()) control->cancel();
      });
    runtime.shutdown(20s);
  }

  // The first folder given becomes the install folder, so the list must not be empty: front() on
  // an empty vector is undefined. The token comes from a real login at the test server, and the
  // user owns just the one packed game.
  core::config::LauncherConfig config(std::vector<core::config::LibraryFolder> folders) {
    auto cfg = core::config::default_config();
    cfg.api_url = server().base_url();
    cfg.server_url = server().base_url();
    cfg.auth_token = server().login("alice", "alice123");
    cfg.auth_user.emplace();
    cfg.auth_user->username = "alice";
    cfg.auth_user->owned_game_ids = {kGame};
    // Has to stay ahead of the next line, which moves the folder list away.
    cfg.install_dir = folders.front().path;
    cfg.library_folders = std::move(folders);
    return cfg;
  }
  // The state and the library and settings handlers as start-up wires them.
  void wire(core::config::LauncherConfig cfg) {
    ctx.app_state = hl::make_app_state(std::move(cfg), {}, core::GameId(kGame));
    ctx.main_window = main->as_weak();
    ctx.runtime = &runtime;
    ctx.config = hl::ConfigFiles(&runtime, core::config::store_from_environment());
    // The context and the fixture share one Services object, so the library and folder work stored
    // in it below can also be reached through ctx.
    ctx.services = services;
    services->library = std::make_shared<library::LibraryWork>(ctx, services->pictures);
    services->library_folders = std::make_shared<settings::LibraryFoldersWork>(ctx);
    library::register_callbacks(main->library(), ctx, hl::main::make_session_host(ctx));
    settings::refresh_storage_view(ctx);
    // Comes last because it starts the catalog fetch, whose results go to the state and window set
    // up above. It does not wait for the answer, so cases wait for a label or for the catalog
    // themselves.
    services->library->reload_catalog(ctx.app_state, ctx.main_window);
  }

  // Returns what a QML Loader holds at the moment, or null when it holds nothing. A loader name
  // that is not found gives null too, so a case that waits for a dialog to close must first have
  // seen it open.
  QQuickItem* loaded(const char* loader) {
    auto* l = h::find_item(main->window(), QString::fromUtf8(loader));
    return l ? l->property("item").value<QQuickItem*>() : nullptr;
  }
  QQuickItem* in_page(const char* name) {
    auto* page = loaded("downloads_page");
    return page ? h::find_item(page, QString::fromUtf8(name)) : nullptr;
  }
  QQuickItem* in_dialog(const char* name) {
    auto* dialog = loaded("move_install_dialog");
    return dialog ? h::find_item(dialog, QString::fromUtf8(name)) : nullptr;
  }
  // A missing item reads as "<absent>", which keeps it apart from an item with blank text and lets
  // a failed comparison say which of the two it was. Note that "<absent>" is itself not empty.
  QString page_text(const char* name) {
    auto* it = in_page(name);
    return it ? h::text_of(it) : QStringLiteral("<absent>");
  }
  std::string label() const { return str(main->library().state().game_action_label()); }
  // Follows the task and not the button: after a pause or cancel it can stay true until the task
  // has wound down, which is why cases wait on it before they look at the staging folder.
  bool task_running() const {
    return ctx.app_state->with(
        [&](hl::AppStateData&) { return ctx.app_state->jobs().downloading(core::GameId(kGame)); });
  }
  // Once the catalog is in, fills the main window's library folders and waits for `rows` of them.
  bool show_library_folders(int rows) {
    if (!wait_for([&] {
          return ctx.app_state->with([](hl::AppStateData& d) { return !d.catalog.games.empty(); });
        }))
      return false;
    settings::refresh_storage_view(ctx);
    return wait_for([&] {
      // The model may not be there yet; that counts as not ready, and the wait goes on.
      auto* m = main->library().state().library_folders();
      return m != nullptr && m->rowCount() == rows;
    });
  }
  bool wait_for(const std::function<bool()>& done, int ms = 30000) const {
    return h::wait_until(done, ms);
  }
  // Joins title and message, so one comparison covers both and a failure prints both.
  std::string notice() const {
    return str(main->state().notice_title()) + "|" + str(main->state().notice_message());
  }

  // Static because gtest builds a new fixture object for each test, while the server has to last
  // for the whole suite.
  static halvotest::GameServer* server_;
  // Members are built from the top down and destroyed in reverse. library_dir needs home to exist,
  // and the context, window and runtime go before the environment variables and the home folder
  // they worked under.
  halvotest::TempHome home;
  halvotest::ScopedEnv no_vault{"HALVOLAUNCHER_DISABLE_VAULT", "1"};
  halvotest::ScopedEnv no_profile{"HALVOLAUNCHER_PROFILE", nullptr};
  core::runtime::Runtime runtime{core::runtime::Options{.worker_threads = 2}};
  std::optional<ui::MainWindow> main;
  hl::HandlerContext ctx;
  std::shared_ptr<hl::Services> services = std::make_shared<hl::Services>();
  fs::path library_dir = home.root() / "library";
};
halvotest::GameServer* DownloadsAndMove::server_ = nullptr;

TEST_F(DownloadsAndMove, ARealDownloadShowsOnThePageAndPausesResumesAndCancelsFromIt) {
  // The object store stalls after a little, so the download stays under way.
  server().add_fault({{"path", std::string("/store/") + kGame + "/*"}, {"stall_after", 2000}});
  wire(config({{library_dir, "Biblioteca", true}}));
  // The label goes on with the download size, as in "INSTALAR (" plus size plus ")", so only its
  // start is compared. Seeing it also means the status check is over and there is something to
  // install.
  ASSERT_TRUE(wait_for([&] { return label().rfind("INSTALAR (", 0) == 0; })) << label();
  main->set_current_page(4);
  ASSERT_NE(loaded("downloads_page"), nullptr);
  EXPECT_NE(in_page("downloads_empty_state"), nullptr);
  EXPECT_EQ(page_text("download_stat_time_value"), "--");

  // The card, its title and the labels are checked right after this call with no wait, so the
  // handler must show them before it returns. The task itself starts in the background and is
  // waited for afterwards.
  main->library().invoke_play_game();
  ASSERT_NE(in_page("current_download_card"), nullptr);
  EXPECT_EQ(in_page("downloads_empty_state"), nullptr);
  EXPECT_EQ(page_text("current_download_title"), "Cofre");
  EXPECT_EQ(page_text("download_stats_state"), "Download e instalação em andamento");
  EXPECT_EQ(page_text("download_pause_label"), "PAUSAR DOWNLOAD");
  ASSERT_TRUE(wait_for([&] { return task_running(); }));
  ASSERT_TRUE(wait_for([&] { return !page_text("current_download_status").isEmpty(); }));

  // Pause from the page's button: the card keeps its place in its paused look.
  h::polish();
  ASSERT_NE(in_page("download_pause_button"), nullptr);
  h::click(in_page("download_pause_button"));
  // The paused look is checked at once, before the task has ended: the click's handler writes
  // these texts and does not leave them to the task's outcome.
  EXPECT_TRUE(main->library().state().download_paused());
  EXPECT_EQ(page_text("download_pause_label"), "RETOMAR DOWNLOAD");
  EXPECT_EQ(page_text("current_download_status"), "Download pausado");
  EXPECT_EQ(page_text("current_download_message"),
            "Pausado pelo usuário. Clique em RETOMAR para continuar.");
  EXPECT_EQ(page_text("download_stats_state"), "Download pausado");
  EXPECT_EQ(page_text("download_stat_time_value"), "Pausado");
  // The figures in front depend on how many bytes arrived before the stall, so just the ending is
  // fixed.
  EXPECT_TRUE(page_text("current_download_bytes").endsWith(QString::fromUtf8(" • Pausado")));
  EXPECT_EQ(h::color_of(in_page("current_download_fill")).name(), "#f59e0b");
  ASSERT_TRUE(wait_for([&] { return !task_running(); }));
  // Read after the task has ended, so this is the state a pause leaves behind: the staging folder
  // stays for the resume to build on.
  EXPECT_TRUE(fs::exists(library_dir / "downloading" / kGame));
  EXPECT_NE(in_page("current_download_card"), nullptr);

  // Resume from the same button: a new task over the same plan.
  h::polish();
  ASSERT_NE(in_page("download_pause_button"), nullptr);
  h::click(in_page("download_pause_button"));
  EXPECT_TRUE(main->library().state().download_active());
  EXPECT_EQ(page_text("download_pause_label"), "PAUSAR DOWNLOAD");
  EXPECT_EQ(h::color_of(in_page("current_download_fill")).name(), "#1d4ed8");
  ASSERT_TRUE(wait_for([&] { return task_running(); }));

  // "CANCELAR" on the card: one click, the empty state is back and the staging folder is gone.
  h::polish();
  ASSERT_NE(in_page("current_download_cancel"), nullptr);
  h::click(in_page("current_download_cancel"));
  ASSERT_TRUE(wait_for([&] { return in_page("current_download_card") == nullptr; }));
  EXPECT_NE(in_page("downloads_empty_state"), nullptr);
  EXPECT_EQ(in_page("download_pause_button"), nullptr);
  ASSERT_TRUE(wait_for([&] { return !task_running(); }));
  EXPECT_FALSE(fs::exists(library_dir / "downloading" / kGame));
}

TEST_F(DownloadsAndMove, AFinishedDownloadLeavesTheEmptyState) {
  wire(config({{library_dir, "Biblioteca", true}}));
  ASSERT_TRUE(wait_for([&] { return label().rfind("INSTALAR (", 0) == 0; })) << label();
  main->set_current_page(4);
  main->library().invoke_play_game();
  EXPECT_NE(in_page("current_download_card"), nullptr);
  // The empty state gave way to the card when the download started, so its return marks the end of
  // the download.
  ASSERT_TRUE(wait_for([&] { return in_page("downloads_empty_state") != nullptr; }));
  EXPECT_EQ(in_page("current_download_card"), nullptr);
  EXPECT_EQ(page_text("download_stats_state"), "Todos os jogos estão atualizados");
  EXPECT_EQ(page_text("download_stat_network_value"), "0 B/s");
  EXPECT_EQ(page_text("download_stat_time_value"), "--");
  EXPECT_TRUE(fs::exists(library_dir / kGame / "data/world.dat"));
}

TEST_F(DownloadsAndMove, TheMoveDialogListsTheOtherFoldersAndMovesFromARowClick) {
  const fs::path second = home.root() / "Disco B";
  const fs::path third = home.root() / "SSD";
  fs::create_directories(second);
  fs::create_directories(third);
  wire(config(
      {{library_dir, "Biblioteca", true}, {second, "Disco B", false}, {third, "SSD", false}}));
  // An installed game in the default folder.
  fs::create_directories(library_dir / kGame / "saves");
  halvotest::write_file(library_dir / kGame / "saves/slot.dat", "progress");
  ASSERT_TRUE(show_library_folders(3));

  main->library().invoke_open_move_install_dialog(kGame);
  ASSERT_TRUE(wait_for([&] { return loaded("move_install_dialog") != nullptr; }));
  ASSERT_NE(loaded("move_install_dialog"), nullptr);
  h::polish();
  EXPECT_EQ(h::text_of(in_dialog("move_dialog_game")), "Cofre");
  EXPECT_EQ(str(h::text_of(in_dialog("move_dialog_current_path"))), (library_dir / kGame).string());
  // The folder that holds the game is left out; the others show with their free space.
  std::vector<std::string> shown;
  // Entries that are hidden are still found by name, so visibility is read from the item two
  // levels above the path text.
  for (auto* path : h::find_items(loaded("move_install_dialog"), "move_destination_path"))
    if (path->parentItem()->parentItem()->isVisible()) shown.push_back(str(h::text_of(path)));
  EXPECT_EQ(shown, (std::vector<std::string>{second.string(), third.string()}));
  // The number in the row's name is the folder's place in the config, counted from 0 and including
  // the hidden one: library_dir is 0, second is 1 and third is 2.
  auto* target = in_dialog("move_destination_row_2");
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(h::text_of(h::find_item(target, "move_destination_free")).endsWith(" livres"));

  // A click on the row: the busy banner replaces the list until the move's result closes it.
  // A small move may end within the click, so the dialog is read when the busy text is set.
  struct Busy {
    bool banner = false, list = true, close = true;
    QString text;
  };
  // Stays empty if the busy state was never seen, which the check after the move reports. Only the
  // first busy message is recorded, since later changes could come when the dialog is already
  // closing.
  std::optional<Busy> busy;
  auto seen =
      QObject::connect(main->state().library(), &ui::LibraryAreaState::move_message_changed, [&] {
        if (busy || !main->library().state().move_busy()) return;
        busy = Busy{
            in_dialog("move_busy_banner") != nullptr, in_dialog("move_destination_list") != nullptr,
            in_dialog("move_dialog_close") != nullptr,
            in_dialog("move_busy_text") ? h::text_of(in_dialog("move_busy_text")) : QString()};
      });
  h::click(target);
  ASSERT_TRUE(wait_for([&] { return loaded("move_install_dialog") == nullptr; }));
  QObject::disconnect(seen);
  ASSERT_TRUE(busy.has_value());
  EXPECT_TRUE(busy->banner);
  EXPECT_EQ(busy->text, "Movendo arquivos da instalação... Aguarde.");
  EXPECT_FALSE(busy->list);
  EXPECT_FALSE(busy->close);
  EXPECT_EQ(notice(), "Jogo Movido com Sucesso|Instalação transferida para " + third.string());
  EXPECT_EQ(halvotest::read_file(third / kGame / "saves/slot.dat"), "progress");
  EXPECT_FALSE(fs::exists(library_dir / kGame));

  // Opened again, the game's new folder is the one left out.
  main->library().invoke_open_move_install_dialog(kGame);
  ASSERT_TRUE(wait_for([&] { return loaded("move_install_dialog") != nullptr; }));
  ASSERT_NE(loaded("move_install_dialog"), nullptr);
  h::polish();
  shown.clear();
  for (auto* path : h::find_items(loaded("move_install_dialog"), "move_destination_path"))
    if (path->parentItem()->parentItem()->isVisible()) shown.push_back(str(h::text_of(path)));
  EXPECT_EQ(shown, (std::vector<std::string>{library_dir.string(), second.string()}));
  ASSERT_NE(in_dialog("move_dialog_cancel"), nullptr);
  h::click(in_dialog("move_dialog_cancel"));
  ASSERT_TRUE(wait_for([&] { return loaded("move_install_dialog") == nullptr; }));
  EXPECT_EQ(loaded("move_install_dialog"), nullptr);
}

// From the dialog: a move to a folder on the same volume renames the game's folder (its files
// keep their inodes), one to a tmpfs folder copies the tree and deletes the old one; each records
// the new place and the next move starts from it.
TEST_F(DownloadsAndMove, TheDialogRenamesWithinAVolumeAndCopiesAcrossVolumes) {
  const fs::path second = home.root() / "Disco B";
  const fs::path shm =
      fs::path("/dev/shm") / ("halvo-dialog-move-" + std::to_string(std::random_device{}()));
  // Removes the folder outside the temporary home even when an ASSERT leaves the case early. The
  // error_code form is used because an exception leaving a destructor would end the program.
  struct RemoveShm {
    fs::path dir;
    ~RemoveShm() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } remove_shm{shm};
  fs::create_directories(second);
  fs::create_directories(shm);
  wire(config(
      {{library_dir, "Biblioteca", true}, {second, "Disco B", false}, {shm, "Memória", false}}));
  fs::create_directories(library_dir / kGame / "saves");
  halvotest::write_file(library_dir / kGame / "saves/slot.dat", "progress");
  halvotest::write_file(library_dir / kGame / "bin/game", "binary");
  ASSERT_TRUE(show_library_folders(3));
  // A rename on one volume keeps a file's inode number, while a copy creates a new file, so
  // comparing numbers tells the two apart. A failed stat gives 0.
  auto inode = [](const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
  };

  // The cases form a chain and their order matters: the first moves the game from library_dir to
  // second, and the second starts from there and goes to shm.
  struct Case {
    const char* row;
    fs::path from, to;
    bool renamed;
  } cases[] = {{"move_destination_row_1", library_dir, second, true},
               {"move_destination_row_2", second, shm, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to.string());
    // Must be read before the move, because afterwards the file is no longer at this path.
    const ino_t before = inode(c.from / kGame / "saves/slot.dat");
    main->library().invoke_open_move_install_dialog(kGame);
    ASSERT_TRUE(wait_for([&] { return loaded("move_install_dialog") != nullptr; }));
    ASSERT_NE(loaded("move_install_dialog"), nullptr);
    h::polish();
    EXPECT_EQ(str(h::text_of(in_dialog("move_dialog_current_path"))), (c.from / kGame).string());
    ASSERT_NE(in_dialog(c.row), nullptr);
    h::click(in_dialog(c.row));
    ASSERT_TRUE(wait_for([&] { return loaded("move_install_dialog") == nullptr; }));
    EXPECT_EQ(notice(), "Jogo Movido com Sucesso|Instalação transferida para " + c.to.string());
    EXPECT_EQ(halvotest::read_file(c.to / kGame / "saves/slot.dat"), "progress");
    EXPECT_EQ(halvotest::read_file(c.to / kGame / "bin/game"), "binary");
    EXPECT_FALSE(fs::exists(c.from / kGame));
    // In the first case the numbers match and renamed is true; in the second they differ and
    // renamed is false.
    EXPECT_EQ(inode(c.to / kGame / "saves/slot.dat") == before, c.renamed);
    // The record holds the library folder, without the game's own folder name. If there were no
    // record, operator[] would give an empty path and the comparison would fail.
    EXPECT_EQ(
        ctx.app_state->with([](hl::AppStateData& d) { return d.config.game_locations[kGame]; }),
        c.to);
    // The save may still be pending, so it is flushed before the file is read back as a new start
    // would read it.
    ctx.config.saves()->flush();
    EXPECT_EQ(core::config::load(ctx.config.store()).game_locations[kGame], c.to);
  }
}

TEST_F(DownloadsAndMove, DestinationsThatAreNotOtherLibraryFoldersAreRefused) {
  const fs::path second = home.root() / "Disco B";
  // This folder exists but is not in the config, so the refusal cannot be put down to a missing
  // folder.
  const fs::path loose = home.root() / "Avulsa";
  fs::create_directories(second);
  fs::create_directories(loose);
  wire(config({{library_dir, "Biblioteca", true}, {second, "Disco B", false}}));
  fs::create_directories(library_dir / kGame);
  halvotest::write_file(library_dir / kGame / "data.bin", "dados");
  // Covers both kinds of refusal: a folder outside the configured list, and the configured folder
  // that already holds the game.
  for (const fs::path& destination : {loose, library_dir}) {
    SCOPED_TRACE(destination.string());
    main->library().invoke_open_move_install_dialog(kGame);
    ASSERT_TRUE(wait_for([&] { return loaded("move_install_dialog") != nullptr; }));
    // Without this the second pass would find the first pass's notice and stop waiting before its
    // own refusal came.
    main->set_notice_title("");
    // The dialog offers no row for either destination, so the request is raised directly on the
    // state, past the list.
    main->library().state().raise_move_install(QString::fromStdString(kGame),
                                               QString::fromStdString(destination.string()));
    ASSERT_TRUE(wait_for([&] { return !main->state().notice_title().isEmpty(); }));
    EXPECT_EQ(notice(), "Falha ao Mover Jogo|" + std::string(library::kInvalidDestinationText));
    EXPECT_EQ(loaded("move_install_dialog"), nullptr);
    EXPECT_EQ(halvotest::read_file(library_dir / kGame / "data.bin"), "dados");
    EXPECT_FALSE(fs::exists(loose / kGame));
  }
}

}  // namespace
