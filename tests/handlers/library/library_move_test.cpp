// Moving a game between library folders on real folders: a rename within one volume, a copy
// across volumes (a tmpfs folder and a disk folder) that skips links, the recorded location and
// the saved configuration, the refusals, and the outcome shown in the main window.
#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#include <gtest/gtest.h>

#include "context/app_state.h"
#include "context/notices.h"
#include "core/config/library.h"
#include "core/config/store.h"
#include "core/installer/move_tree.h"
#include "handlers/library/move.h"
#include "support/services.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace core = halvolauncher::core;
namespace base = halvolauncher::base;
namespace library = halvolauncher::handlers::library;
namespace fs = std::filesystem;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

std::string str(const QString& s) { return s.toStdString(); }

// The library's view refreshes, counted.
struct CountedLibrary final : halvotest::NoLibrary {
  int refreshed = 0;
  void refresh_library_view(const hl::ui::Weak<hl::ui::MainWindow>&,
                            const hl::LibraryView&) override {
    ++refreshed;
  }
};

// The library-folder row refreshes, counted.
struct CountedFolders final : hl::LibraryFoldersService {
  int refreshed = 0;
  void refresh_main_library_folders() override { ++refreshed; }
};

class LibraryMove : public ::testing::Test {
 protected:
  halvotest::TempHome home;
  halvotest::ScopedEnv no_vault{"HALVOLAUNCHER_DISABLE_VAULT", "1"};
  halvotest::ScopedEnv no_profile{"HALVOLAUNCHER_PROFILE", nullptr};
  hl::ui::MainWindow main = hl::ui::MainWindow::create_without_ui();
  hl::HandlerContext ctx;
  fs::path first = home.root() / "Biblioteca";
  fs::path second = home.root() / "Disco B";

  void wire(std::vector<core::config::LibraryFolder> folders) {
    auto cfg = core::config::default_config();
    cfg.install_dir = folders.front().path;
    cfg.library_folders = std::move(folders);
    ctx.app_state = hl::make_app_state(cfg, {}, core::GameId("jogo"));
    ctx.main_window = main.as_weak();
    ctx.config = hl::ConfigFiles(nullptr, core::config::store_from_environment());
  }
  // A game folder with player data, an unfinished ".part" file and a link.
  static void make_game(const fs::path& dir) {
    fs::create_directories(dir / "saves/slot1");
    halvotest::write_file(dir / "bin/game", "binary");
    halvotest::write_file(dir / "saves/slot1/save.dat", "progress");
    halvotest::write_file(dir / "data.pak.part", "half");
    fs::create_symlink(dir / "bin/game", dir / "link-to-game");
  }
  static void expect_game_at(const fs::path& dir) {
    EXPECT_EQ(halvotest::read_file(dir / "bin/game"), "binary");
    EXPECT_EQ(halvotest::read_file(dir / "saves/slot1/save.dat"), "progress");
    EXPECT_EQ(halvotest::read_file(dir / "data.pak.part"), "half");
  }
  fs::path recorded() const {
    return ctx.app_state->with([](hl::AppStateData& d) {
      auto it = d.config.game_locations.find("jogo");
      return it == d.config.game_locations.end() ? fs::path() : it->second;
    });
  }
};

TEST_F(LibraryMove, AMoveKeepsEveryFileAndRecordsTheNewFolder) {
  halvotest::ShmDir shm;
  struct Case {
    const char* what;
    fs::path from;
    fs::path to;
    bool link_kept;  // a rename keeps the link; the copy skips it
  } cases[] = {{"within one volume", first, second, true},
               {"across volumes", shm.path() / "Jogos", second / "outro", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(c.from);
    fs::remove_all(c.to);
    fs::create_directories(c.to);
    wire({{c.from, "Principal", true}, {c.to, "Destino", false}});
    make_game(c.from / "jogo");
    auto moved = library::move_game_install(ctx, "jogo", c.to);
    ASSERT_TRUE(moved) << moved.error().chain();
    expect_game_at(c.to / "jogo");
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(c.to / "jogo/link-to-game")), c.link_kept);
    EXPECT_FALSE(fs::exists(c.from / "jogo"));
    EXPECT_EQ(recorded(), c.to);
    // The configuration file holds the new place once the queued save is written.
    ctx.config.saves()->flush();
    const auto saved = core::config::load(ctx.config.store());
    EXPECT_EQ(saved.game_locations.at("jogo"), c.to);
    ctx.app_state->with([&](hl::AppStateData&) {
      EXPECT_FALSE(ctx.app_state->jobs().holds_any(core::library::JobKind::move));
    });
  }
}

TEST_F(LibraryMove, RefusedMovesTouchNothing) {
  const fs::path elsewhere = home.root() / "Avulsa";
  std::vector<core::library::JobLease> held;
  struct Case {
    const char* what;
    std::string game;
    fs::path to;
    std::function<void(hl::AppStateData&)> state;
    std::string error;
  } cases[] = {
      {"a folder that is not a configured library folder",
       "jogo",
       elsewhere,
       {},
       "Pasta de destino inválida."},
      {"the folder that already holds the game", "jogo", first, {}, "Pasta de destino inválida."},
      {"an id that names no folder", "../jogo", second, {}, "Pasta de destino inválida."},
      {"a game that is not installed",
       "outro",
       second,
       {},
       "O jogo não se encontra instalado no diretório de origem."},
      {"a game whose download runs", "jogo", second,
       [&](hl::AppStateData&) {
         held.clear();
         held.push_back(ctx.app_state->jobs()
                            .take(core::GameId("jogo"), core::library::JobKind::download)
                            .value());
       },
       "Aguarde o download ou a verificação em andamento terminar."},
      {"a game being moved", "jogo", second,
       [&](hl::AppStateData&) {
         held.clear();
         held.push_back(ctx.app_state->jobs()
                            .take(core::GameId("jogo"), core::library::JobKind::move)
                            .value());
       },
       "Aguarde o download ou a verificação em andamento terminar."},
      {"a running game", "jogo", second,
       [&](hl::AppStateData&) {
         held.clear();
         held.push_back(ctx.app_state->jobs()
                            .take(core::GameId("jogo"), core::library::JobKind::play)
                            .value());
       },
       "Feche o jogo para verificar ou mover os arquivos."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home.root() / "Biblioteca");
    wire({{first, "Principal", true}, {second, "Disco B", false}});
    make_game(first / "jogo");
    if (c.state) ctx.app_state->with(c.state);
    auto moved = library::move_game_install(ctx, c.game, c.to);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().message(), c.error);
    expect_game_at(first / "jogo");
    EXPECT_FALSE(fs::exists(second / "jogo"));
    EXPECT_EQ(recorded(), fs::path());
  }
}

// A destination with things in it is refused before anything moves (it may hold links that
// the copy would write through, and left-overs are no part of the game); an empty one is taken.
TEST_F(LibraryMove, TheTreeCopyRefusesAFolderWithThingsInItAndReportsAMissingSource) {
  make_game(first / "jogo");
  halvotest::write_file(second / "jogo/bin/game", "old");
  halvotest::write_file(second / "jogo/extra.txt", "kept");
  bool complete = true;
  auto refused = core::installer::copy_game_tree(first / "jogo", second / "jogo", &complete);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            std::string(core::installer::kDestinationNotEmptyText) + (second / "jogo").string());
  EXPECT_FALSE(complete);
  expect_game_at(first / "jogo");
  EXPECT_EQ(halvotest::read_file(second / "jogo/bin/game"), "old");
  EXPECT_EQ(halvotest::read_file(second / "jogo/extra.txt"), "kept");

  fs::remove_all(second / "jogo");
  fs::create_directories(second / "jogo");
  ASSERT_TRUE(core::installer::copy_game_tree(first / "jogo", second / "jogo", &complete));
  EXPECT_TRUE(complete);
  expect_game_at(second / "jogo");
  EXPECT_FALSE(fs::exists(first / "jogo"));

  auto missing = core::installer::copy_game_tree(first / "jogo", second / "novo", &complete);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            "Diretório de origem não existe: " + (first / "jogo").string());
  EXPECT_FALSE(complete);
}

TEST_F(LibraryMove, AnOldFolderThatCannotBeDeletedFailsTheMoveAfterTheCopy) {
  // The kernel's listing of this process's open files, in a library folder on another volume: a
  // real folder that even root cannot empty. Its entries are links, which the copy skips.
  const fs::path kernel = "/proc/self";
  ASSERT_TRUE(fs::is_directory(kernel / "fd"));
  fs::create_directories(second);
  wire({{kernel, "Kernel", true}, {second, "Disco B", false}});
  auto moved = library::move_game_install(ctx, "fd", second);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().message(),
            std::string(core::installer::kRemoveOldFolderFailedText) + (kernel / "fd").string());
  EXPECT_TRUE(fs::is_directory(second / "fd"));
  EXPECT_TRUE(fs::exists(kernel / "fd/0"));
  // The copy is whole, so the game is looked up in its new folder from now on.
  ctx.app_state->with([&](hl::AppStateData& d) {
    EXPECT_EQ(d.config.game_locations["fd"], second);
    EXPECT_FALSE(ctx.app_state->jobs().holds_any(core::library::JobKind::move));
  });
  ctx.config.saves()->flush();
  EXPECT_EQ(core::config::load(ctx.config.store()).game_locations.at("fd"), second);

  auto services = std::make_shared<hl::Services>();
  ctx.services = services;
  library::show_move_result(ctx, second, moved.error());
  EXPECT_TRUE(main.notice_kind_is(halvolauncher::notices::NoticeKind::Error));
  EXPECT_EQ(str(main.state().notice_title()), "Falha ao Mover Jogo");
  // The notice names the system's reason the folder stays.
  EXPECT_EQ(str(main.state().notice_message()),
            moved.error().message() + ": " + std::generic_category().message(EPERM));
}

TEST_F(LibraryMove, TheResultClosesTheDialogAndShowsTheOutcome) {
  wire({{first, "Principal", true}, {second, "Disco B", false}});
  auto services = std::make_shared<hl::Services>();
  auto counted = std::make_shared<CountedLibrary>();
  auto folders = std::make_shared<CountedFolders>();
  services->library = counted;
  services->library_folders = folders;
  ctx.services = services;
  struct Case {
    std::optional<base::Error> error;
    std::string kind, title, message;
  } cases[] = {
      {std::nullopt, "success", "Jogo Movido com Sucesso",
       "Instalação transferida para " + second.string()},
      {base::Error("Falha ao copiar a para b", std::generic_category().message(ENOSPC)), "error",
       "Falha ao Mover Jogo", "Falha ao copiar a para b: Espaço insuficiente em disco"},
      {base::Error("Falha ao copiar a para b", "Read-only file system"), "error",
       "Falha ao Mover Jogo", "Falha ao copiar a para b: Read-only file system"},
      {base::Error("Falha ao copiar a para b", "a cause that is no write failure"), "error",
       "Falha ao Mover Jogo", "Falha ao copiar a para b"},
  };
  for (const auto& c : cases) {
    main.library().set_move_busy(true);
    main.library().set_move_install_dialog_visible(true);
    library::show_move_result(ctx, second, c.error);
    auto& s = main.state();
    EXPECT_FALSE(s.library()->move_busy());
    EXPECT_FALSE(s.library()->move_install_dialog_visible());
    EXPECT_EQ(std::string(halvolauncher::notices::tag_of(
                  static_cast<halvolauncher::notices::NoticeKind>(s.notice_kind()))),
              c.kind);
    EXPECT_EQ(str(s.notice_title()), c.title);
    EXPECT_EQ(str(s.notice_message()), c.message);
    EXPECT_EQ(str(s.notice_icon()), "H");
  }
  EXPECT_EQ(counted->refreshed, 4);
  EXPECT_EQ(folders->refreshed, 4);
}

// A copy across volumes that fails half-way: the destination's disk is too small for the game.
// The move fails with its notice, the game's recorded place stays as it was (in memory and in
// the saved configuration) and the game is whole where it was, so it is still found there.
TEST_F(LibraryMove, ACopyThatFailsHalfWayLeavesTheGameWhereItWas) {
  halvotest::SmallDisk disk(1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "needs root: mounts a small file system (a tmpfs)";
  wire({{first, "Principal", true}, {disk.path(), "Disco pequeno", false}});
  make_game(first / "jogo");
  std::mt19937 rng(7);
  std::string large(3 << 20, ' ');
  for (auto& c : large) c = static_cast<char>(rng());
  halvotest::write_file(first / "jogo/data/large.pak", large);
  auto moved = library::move_game_install(ctx, "jogo", disk.path());
  ASSERT_FALSE(moved);
  EXPECT_EQ(recorded(), fs::path());
  ctx.app_state->with([&](hl::AppStateData&) {
    EXPECT_FALSE(ctx.app_state->jobs().holds_any(core::library::JobKind::move));
  });
  const auto config = ctx.app_state->with([](hl::AppStateData& d) { return d.config; });
  const auto dir = core::config::game_dir(config, "jogo");
  ASSERT_TRUE(dir) << dir.error().chain();
  EXPECT_EQ(*dir, first / "jogo");
  ctx.config.saves()->flush();
  EXPECT_FALSE(core::config::load(ctx.config.store()).game_locations.contains("jogo"));
  expect_game_at(first / "jogo");
  EXPECT_EQ(halvotest::read_file(first / "jogo/data/large.pak"), large);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(first / "jogo/link-to-game")));

  auto services = std::make_shared<hl::Services>();
  ctx.services = services;
  library::show_move_result(ctx, disk.path(), moved.error());
  EXPECT_TRUE(main.notice_kind_is(halvolauncher::notices::NoticeKind::Error));
  EXPECT_EQ(str(main.state().notice_title()), "Falha ao Mover Jogo");
}

}  // namespace
