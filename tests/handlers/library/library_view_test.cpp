// What the library screen shows of the launcher's state, on the main window's state without QML:
// the rows and the selected game's panel from the catalog, the owned games and real folders; the
// library-folder label; the status updates and the progress display with the exact properties
// each writes; and the size, time and action texts.
#include <future>

#include <gtest/gtest.h>

#include "core/config/file.h"
#include "core/runtime.h"
#include "handlers/library/download.h"
#include "handlers/library/view.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "ui/library_game_item.h"
#include "ui/row_model.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace library = halvolauncher::handlers::library;
namespace core = halvolauncher::core;
namespace fs = std::filesystem;
using namespace std::string_literals;

// Tests build launcher state through a shared fixture, hand it to the functions that write the
// library screen, then read the rows and properties back from a window created without its UI.
// Without a runtime argument the folder checks finish inside the call; with one they run on its
// pool and report later, so those tests block the pool's single thread to fix the order of events
// and wait for the report. The last tests fill a window with marker values, run one update and
// compare text snapshots.
int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

std::string str(const QString& s) { return s.toStdString(); }

// The platform keys carry the information here: each one maps to a default-constructed value, so
// these tests can exercise whether a platform is listed but not what its entry holds. The
// description is derived from the name, which is why the panel test expects "Sobre Gamma" for
// gamma.
core::content::GameEntry game(const std::string& id, const std::string& name,
                              std::vector<std::string> platforms) {
  core::content::GameEntry e;
  e.id = id;
  e.name = name;
  e.description = "Sobre " + name;
  for (const auto& p : platforms) e.platforms[p] = {};
  return e;
}

// GoogleTest builds a new fixture for each test, so folders and window state do not carry over
// between tests. They do carry over between the table cases that loop inside one test.
class LibraryView : public ::testing::Test {
 protected:
  halvotest::TempHome home;
  // Its initialiser reads home, and members are initialised in declaration order, so it must stay
  // declared after home. The path is only composed here; tests create the game folders below it
  // that they need.
  fs::path library_dir = home.root() / "Jogos";
  hl::ui::MainWindow main = hl::ui::MainWindow::create_without_ui();

  // Builds a signed-in state with four catalog games. An owned value of nullopt means the user is
  // known but the owned list is not, which differs from an empty list. The selected id is stored
  // as given, without checking that it is owned, so tests can pass "shop-only" to get a selection
  // that has no row.
  hl::AppStateData data(std::optional<std::vector<std::string>> owned, std::string selected) {
    hl::AppStateData d;
    d.config.install_dir = library_dir;
    d.config.library_folders = {{library_dir, "Biblioteca Principal", true}};
    d.config.auth_token = "token";
    d.config.auth_user.emplace();
    d.config.auth_user->owned_game_ids = std::move(owned);
    d.catalog.games = {
        game("alpha", "Alpha", {"windows", "linux"}), game("beta", "Beta", {"windows"}),
        game("gamma", "Gamma", {"linux", "macos"}), game("shop-only", "Loja", {"linux"})};
    d.selected_game_id = core::GameId(std::move(selected));
    return d;
  }

  // Flattens each row to "id|name|status|flags", where the flags are "a" or "-" for availability,
  // followed by "*" on the selected row. An available, selected alpha whose install state is not
  // yet known therefore reads "alpha|Alpha||a*", with nothing between the second and third bars.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    auto* model = dynamic_cast<hl::ui::RowModel<hl::ui::LibraryGameItem>*>(
        main.library().get_library_games());
    // A null model, or one of another type, gives the same empty result as a model without rows. A
    // test that must tell them apart has to check the model pointer itself.
    if (model == nullptr) return out;
    for (const auto& r : model->rows())
      out.push_back(r.id + "|" + r.name + "|" + r.status + "|" + (r.available ? "a" : "-") +
                    (r.selected ? "*" : ""));
    return out;
  }
};

TEST_F(LibraryView, RowsFollowTheOwnedCatalogGamesAndTheirFolders) {
  // The three owned games cover three folder states: alpha has a file and counts as installed,
  // gamma has a folder with nothing in it, and beta has no folder.
  fs::create_directories(library_dir / "alpha");
  halvotest::write_file(library_dir / "alpha/game.bin", "x");
  fs::create_directories(library_dir / "gamma");  // empty: not installed
  struct Case {
    const char* what;
    std::optional<std::vector<std::string>> owned;
    std::string selected;
    std::vector<std::string> rows;
    std::string panel_id;
  } cases[] = {
      {"catalog order, an owned id missing from the catalog gives no row, a game without a linux "
       "entry is unavailable",
       std::vector<std::string>{"gamma", "missing", "beta", "alpha"},
       "beta",
       {"alpha|Alpha|Instalado|a", "beta|Beta|Indisponível no OS|-*",
        "gamma|Gamma|Não instalado|a"},
       "beta"},
      {"a stored selection that is not owned shows the first owned game",
       std::vector<std::string>{"gamma", "alpha"},
       "shop-only",
       {"alpha|Alpha|Instalado|a", "gamma|Gamma|Não instalado|a*"},
       "gamma"},
  };
  // Both cases run on the same window, so the second also proves that a refresh removes a row:
  // beta is shown by the first case and must be gone after the second.
  for (const auto& c : cases) {
    hl::AppStateData d = data(c.owned, c.selected);
    library::refresh_library_view(main.library(), main.as_weak(), hl::library_view(d));
    // Row order comes from the catalog, not from the owned list: owned gamma, missing, beta, alpha
    // becomes rows alpha, beta, gamma.
    EXPECT_EQ(rows(), c.rows) << c.what;
    EXPECT_TRUE(main.library().state().library_has_games()) << c.what;
    EXPECT_EQ(main.library().state().library_game_count(), static_cast<int>(c.rows.size()))
        << c.what;
    // The fallback selection follows the owned list instead of the row order. With owned gamma,
    // alpha and the unowned "shop-only" stored, the panel shows gamma although alpha is the first
    // row.
    EXPECT_EQ(main.library().get_selected_game_id(), c.panel_id) << c.what;
    // The fallback affects what is shown and must not be written back into the state, so the
    // stored id still reads "shop-only" after the second case.
    EXPECT_EQ(d.selected_game_id.str(), c.selected) << "the stored id is kept: " << c.what;
  }
}

TEST_F(LibraryView, TheSelectedGamePanelComesFromItsCatalogEntryAndFolder) {
  fs::create_directories(library_dir / "gamma");
  halvotest::write_file(library_dir / "gamma/run.sh", "x");
  hl::AppStateData d = data(std::vector<std::string>{"alpha", "gamma"}, "gamma");
  // A marker value: the refresh must leave this title alone when there is a game to show, so
  // finding it unchanged below proves that nothing overwrote it.
  main.library().set_game_status_title("Título anterior");
  library::refresh_library_view(main.library(), main.as_weak(), hl::library_view(d));
  auto& s = main.state();
  EXPECT_EQ(str(s.selected_game_name()), "Gamma");
  EXPECT_EQ(str(s.library()->selected_game_description()), "Sobre Gamma");
  EXPECT_FALSE(s.library()->selected_game_on_windows());
  EXPECT_TRUE(s.library()->selected_game_on_linux());
  EXPECT_TRUE(s.library()->selected_game_on_macos());
  EXPECT_TRUE(s.library()->selected_game_available());
  EXPECT_TRUE(s.library()->selected_game_installed());
  EXPECT_EQ(str(s.library()->selected_game_library_label()), "Biblioteca Principal");
  // The expected text is computed from the same config, so this checks that the panel is wired to
  // playtime_text for gamma; it does not pin the wording.
  EXPECT_EQ(str(s.library()->selected_game_last_played()),
            core::config::playtime_text(d.config, "gamma"));
  EXPECT_EQ(str(s.library()->game_status_title()), "Título anterior")
      << "the status check writes it";

  // A refresh after a selection change updates the rows in place: the model stays the same.
  auto* before = main.library().get_library_games();
  d.selected_game_id = core::GameId("alpha");
  library::refresh_library_view(main.library(), main.as_weak(), hl::library_view(d));
  // Compares pointers, not contents: replacing the model with an equal one would fail here.
  EXPECT_EQ(main.library().get_library_games(), before);
  EXPECT_EQ(rows(),
            (std::vector<std::string>{"alpha|Alpha|Não instalado|a*", "gamma|Gamma|Instalado|a"}));
}

TEST_F(LibraryView, WithARuntimeTheInstallChecksArriveFromItsPool) {
  fs::create_directories(library_dir / "alpha");
  halvotest::write_file(library_dir / "alpha/game.bin", "x");
  // One blocking thread runs the jobs in order; the gate holds it until the test opens it.
  core::runtime::Runtime runtime{
      core::runtime::Options{.worker_threads = 1, .max_blocking_threads = 1}};
  // Declared after the runtime, so it is destroyed first. If an assertion leaves the test early,
  // destroying an unset promise makes its future ready, which ends the wait in the held job before
  // the runtime itself is torn down. Keep this order.
  std::promise<void> gate;
  (void)runtime.spawn_blocking([opened = gate.get_future().share()] { opened.wait(); });

  hl::AppStateData d = data(std::vector<std::string>{"alpha", "gamma"}, "alpha");
  // Passing the runtime moves the folder checks onto its pool, where they queue behind the held
  // job. What is shown right after the call therefore comes from the state alone.
  library::refresh_library_view(main.library(), main.as_weak(), hl::library_view(d), &runtime);
  // The disk is not read here: the rows wait for the check and the panel claims nothing.
  EXPECT_EQ(rows(), (std::vector<std::string>{"alpha|Alpha||a*", "gamma|Gamma||a"}));
  EXPECT_EQ(main.library().get_selected_game_id(), "alpha");
  // alpha is installed on disk at this point, so false here shows that the panel is waiting for
  // the check instead of reading the folder during the call.
  EXPECT_FALSE(main.library().state().selected_game_installed());
  EXPECT_EQ(str(main.library().state().selected_game_library_label()), "");
  // Frees the only blocking thread so that the queued check can run. Its result arrives after this
  // call returns, which is why the next step waits on the property instead of reading it once.
  gate.set_value();
  ASSERT_TRUE(
      halvotest::ui::wait_until([&] { return main.library().state().selected_game_installed(); }));
  EXPECT_EQ(rows(),
            (std::vector<std::string>{"alpha|Alpha|Instalado|a*", "gamma|Gamma|Não instalado|a"}));
  EXPECT_EQ(str(main.library().state().selected_game_library_label()), "Biblioteca Principal");

  // An older check that reports after a newer refresh is dropped: the held pool checks "alpha"
  // while it is installed again, after the inline refresh saw it uninstalled.
  std::promise<void> second_gate;
  (void)runtime.spawn_blocking([opened = second_gate.get_future().share()] { opened.wait(); });
  library::refresh_library_view(main.library(), main.as_weak(), hl::library_view(d), &runtime);
  EXPECT_EQ(rows().front(), "alpha|Alpha|Instalado|a*") << "the last known status stays";
  // The disk changes while the second check is still held. The refresh without a runtime reads the
  // folder at once and becomes the newest result, showing alpha as not installed.
  fs::remove_all(library_dir / "alpha");
  library::refresh_library_view(main.library(), main.as_weak(), hl::library_view(d));
  EXPECT_EQ(rows().front(), "alpha|Alpha|Não instalado|a*");
  // Puts the game back so that the held check will find it installed, the opposite of what is
  // shown. Without this the late result would match the screen, and the assertions below could not
  // tell whether it had been dropped.
  fs::create_directories(library_dir / "alpha");
  halvotest::write_file(library_dir / "alpha/game.bin", "x");
  // Becomes true through a job queued behind the held check, which then posts to the UI. With one
  // thread running jobs in order, the check has finished by the time this is set, so the final
  // assertions do not pass merely because it had yet to run.
  bool drained = false;
  (void)runtime.spawn_blocking([&drained] { hl::ui::post([&drained] { drained = true; }); });
  second_gate.set_value();
  ASSERT_TRUE(halvotest::ui::wait_until([&] { return drained; }));
  EXPECT_EQ(rows().front(), "alpha|Alpha|Não instalado|a*");
  EXPECT_FALSE(main.library().state().selected_game_installed());
}

// What a selection shows of the panel: the fields both paths write.
std::vector<std::string> panel(const hl::ui::MainWindow& w) {
  auto& s = w.state();
  // The last element packs five flags in the order Windows, Linux, macOS, available, installed.
  // For an installed gamma it reads "-lmai", and for beta, which lists Windows alone and has no
  // folder, "w----".
  return {w.library().get_selected_game_id(),
          str(s.selected_game_name()),
          str(s.library()->selected_game_description()),
          str(s.library()->selected_game_last_played()),
          str(s.library()->selected_game_library_label()),
          std::string(s.library()->selected_game_on_windows() ? "w" : "-") +
              (s.library()->selected_game_on_linux() ? "l" : "-") +
              (s.library()->selected_game_on_macos() ? "m" : "-") +
              (s.library()->selected_game_available() ? "a" : "-") +
              (s.library()->selected_game_installed() ? "i" : "-")};
}

// Selects games one after another on one window and compares it with a second window that gets a
// full refresh from the same state, so the short path and the full path cannot drift apart
// unnoticed.
TEST_F(LibraryView, ASelectionWritesOnlyTheChangedRowsAndShowsWhatAWholeRefreshShows) {
  for (const char* id : {"alpha", "gamma"}) {
    fs::create_directories(library_dir / id);
    halvotest::write_file(library_dir / id / "game.bin", "x");
  }
  hl::AppStateData d = data(std::vector<std::string>{"alpha", "beta", "gamma"}, "alpha");
  // This first fill comes before the signal is connected, so building the rows is not counted
  // among the touched ones.
  library::refresh_library_view(main.library(), main.as_weak(), hl::library_view(d));
  hl::ui::MainWindow whole = hl::ui::MainWindow::create_without_ui();
  auto* model =
      dynamic_cast<hl::ui::RowModel<hl::ui::LibraryGameItem>*>(main.library().get_library_games());
  ASSERT_NE(model, nullptr);
  std::vector<int> touched;
  // Records each row of a signalled range. One signal covering rows 0 to 2 would log 0, 1, 2 and
  // fail the first case, which expects 0, 2, so merging the two row updates into one range is
  // caught.
  QObject::connect(model, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& from, const QModelIndex& to) {
                     for (int r = from.row(); r <= to.row(); ++r) touched.push_back(r);
                   });

  // The cases form a chain that starts with alpha selected, and each expectation depends on the
  // case before it. The old row comes first and the new one second: going from gamma to beta gives
  // 2, 1. Selecting alpha again while it is already selected must signal nothing.
  struct Case {
    const char* select;
    std::vector<int> touched;
  } cases[] = {{"gamma", {0, 2}}, {"beta", {2, 1}}, {"alpha", {1, 0}}, {"alpha", {}}};
  for (const auto& c : cases) {
    d.selected_game_id = core::GameId(c.select);
    // Cleared before the call because the list otherwise keeps the rows touched by earlier cases.
    touched.clear();
    ASSERT_TRUE(library::show_selection(main.library(), main.as_weak(), hl::selection_view(d)))
        << c.select;
    library::refresh_library_view(whole.library(), whole.as_weak(), hl::library_view(d));
    EXPECT_EQ(rows(),
              (std::vector<std::string>{
                  std::string("alpha|Alpha|Instalado|a") + (c.select == "alpha"s ? "*" : ""),
                  std::string("beta|Beta|Indisponível no OS|-") + (c.select == "beta"s ? "*" : ""),
                  std::string("gamma|Gamma|Instalado|a") + (c.select == "gamma"s ? "*" : "")}))
        << c.select;
    EXPECT_EQ(panel(main), panel(whole)) << c.select;
    EXPECT_EQ(touched, c.touched) << "only the old and the new row change: " << c.select;
  }

  // A game the rows do not hold is left to the whole refresh: nothing is written.
  d.selected_game_id = core::GameId("shop-only");
  // The window still shows alpha from the last case. "shop-only" is in the catalog but is not
  // owned, so it has no row; the call must report false and leave the rows and the panel as they
  // were, which the next three checks confirm.
  touched.clear();
  EXPECT_FALSE(library::show_selection(main.library(), main.as_weak(), hl::selection_view(d)));
  EXPECT_TRUE(touched.empty());
  EXPECT_EQ(main.library().get_selected_game_id(), "alpha");
}

TEST_F(LibraryView, OnlyTheNewestCheckOfTheSelectedGameIsShown) {
  fs::create_directories(library_dir / "gamma");
  halvotest::write_file(library_dir / "gamma/game.bin", "x");
  core::runtime::Runtime runtime{
      core::runtime::Options{.worker_threads = 1, .max_blocking_threads = 1}};
  hl::AppStateData d = data(std::vector<std::string>{"alpha", "gamma"}, "alpha");
  // alpha has no folder, so the installed flag starts out false. The wait further down therefore
  // cannot be met by a value left over from this refresh.
  library::refresh_library_view(main.library(), main.as_weak(), hl::library_view(d));
  // Queues a marker job behind whatever the pool still holds and waits until its post reaches the
  // UI. It returns true once the marker has arrived, so by then the checks queued earlier have
  // run. Call it after opening the gate; while the thread is held the marker cannot run.
  auto drain = [&] {
    bool drained = false;
    (void)runtime.spawn_blocking([&drained] { hl::ui::post([&drained] { drained = true; }); });
    return halvotest::ui::wait_until([&] { return drained; });
  };
  // Blocks the pool's single thread until the given promise is set, so checks requested afterwards
  // stay queued. A promise hands out its future once, so each hold needs a new promise.
  auto hold = [&](std::promise<void>& gate) {
    (void)runtime.spawn_blocking([opened = gate.get_future().share()] { opened.wait(); });
  };

  // From the pool: the selected game's row and panel arrive.
  d.selected_game_id = core::GameId("gamma");
  ASSERT_TRUE(
      library::show_selection(main.library(), main.as_weak(), hl::selection_view(d), &runtime));
  ASSERT_TRUE(
      halvotest::ui::wait_until([&] { return main.library().state().selected_game_installed(); }));
  EXPECT_EQ(str(main.library().state().selected_game_library_label()), "Biblioteca Principal");

  // A selection's check that reports after a newer whole refresh is dropped.
  std::promise<void> first;
  hold(first);
  ASSERT_TRUE(
      library::show_selection(main.library(), main.as_weak(), hl::selection_view(d), &runtime));
  // Runs without the pool while gamma's files still exist, so this newer result shows gamma as
  // installed. The selection's check is still queued behind the gate.
  library::refresh_library_view(main.library(), main.as_weak(), hl::library_view(d));
  // Removed after the refresh but before the gate opens, so the late check sees no gamma folder.
  // If its result were accepted, the row would turn to "Não instalado" and the installed flag to
  // false.
  fs::remove_all(library_dir / "gamma");
  first.set_value();
  ASSERT_TRUE(drain());
  EXPECT_EQ(rows(),
            (std::vector<std::string>{"alpha|Alpha|Não instalado|a", "gamma|Gamma|Instalado|a*"}));
  EXPECT_TRUE(main.library().state().selected_game_installed());

  // A whole refresh's check that reports after a newer selection leaves that game's row and the
  // panel to the selection, and writes the other rows.
  std::promise<void> second;
  hold(second);
  d.selected_game_id = core::GameId("alpha");
  // This check covers both games but stays queued, and the selection of gamma made below is newer
  // than it. Its result must therefore be split: alpha's row is taken, while gamma's row and the
  // panel are left alone.
  library::refresh_library_view(main.library(), main.as_weak(), hl::library_view(d), &runtime);
  d.selected_game_id = core::GameId("gamma");
  fs::create_directories(library_dir / "gamma");
  halvotest::write_file(library_dir / "gamma/game.bin", "x");
  ASSERT_TRUE(library::show_selection(main.library(), main.as_weak(), hl::selection_view(d)));
  // The disk is swapped before the check runs: gamma disappears and alpha appears. The late check
  // thus finds the opposite of the final gamma row, and alpha's change to "Instalado" proves that
  // the result was used in part and not dropped whole.
  fs::remove_all(library_dir / "gamma");
  fs::create_directories(library_dir / "alpha");
  halvotest::write_file(library_dir / "alpha/game.bin", "x");
  second.set_value();
  ASSERT_TRUE(drain());
  EXPECT_EQ(rows(),
            (std::vector<std::string>{"alpha|Alpha|Instalado|a", "gamma|Gamma|Instalado|a*"}));
  EXPECT_TRUE(main.library().state().selected_game_installed());
  EXPECT_EQ(main.library().get_selected_game_id(), "gamma");
}

// The window is shared by the three cases, and each must end in the same empty state. In the first
// two the owned list still names alpha, so a token or a cached user alone is not enough to show
// it.
TEST_F(LibraryView, WithoutOwnedGamesTheEmptyStateShows) {
  struct Case {
    const char* what;
    bool token;
    bool user;
    std::optional<std::vector<std::string>> owned;
  } cases[] = {{"no session token", false, true, std::vector<std::string>{"alpha"}},
               {"no cached user", true, false, std::vector<std::string>{"alpha"}},
               {"owned games missing from the fetched catalog", true, true,
                std::vector<std::string>{"missing"}}};
  for (const auto& c : cases) {
    hl::AppStateData d = data(c.owned, "alpha");
    // Marks the catalog as fetched with no fetch running. Without this, having no rows for an
    // owned game could mean that loading is unfinished or failed, which shows other texts than the
    // empty library.
    d.catalog_load = {hl::CatalogSource::fetched, hl::CatalogFetch::done, false};
    if (!c.token) d.config.auth_token.reset();
    if (!c.user) d.config.auth_user.reset();
    // Set again for each case because the previous one cleared it. It stands for a game shown
    // earlier, whose name must not remain beside the empty state.
    main.set_selected_game_name("Antigo");
    library::refresh_library_view(main.library(), main.as_weak(), hl::library_view(d));
    auto& s = main.state();
    EXPECT_FALSE(s.library()->library_has_games()) << c.what;
    EXPECT_EQ(s.library()->library_game_count(), 0) << c.what;
    EXPECT_TRUE(rows().empty()) << c.what;
    EXPECT_EQ(str(s.selected_game_name()), "") << c.what;
    EXPECT_EQ(str(s.library()->game_status_title()), "Nenhum jogo na biblioteca") << c.what;
    EXPECT_EQ(str(s.library()->game_status_message()),
              "Adquira jogos na Loja Halvo para adicioná-los à sua biblioteca.")
        << c.what;
    EXPECT_EQ(str(s.library()->game_action_label()), "EXPLORAR LOJA") << c.what;
    EXPECT_EQ(s.library()->game_action_kind(), int(hl::ui::ActionKind::Primary)) << c.what;
    EXPECT_TRUE(s.library()->game_action_enabled()) << c.what;
  }
}

// Rows that cannot stand for the account's games are never shown as an empty library: the page
// says the library loads while the catalog's fetch runs, and that it could not be loaded once
// the fetch failed or while the owned games are unknown.
TEST_F(LibraryView, AnUnknownCatalogOrOwnedListIsNotAnEmptyLibrary) {
  using Load = hl::ui::LibraryLoad;
  const hl::CatalogLoad pending{hl::CatalogSource::builtin, hl::CatalogFetch::pending, false};
  // Differs from the failed state below only in its last flag, and that flag changes the outcome:
  // with an owned game that has no row it gives Loading, while the same state with false gives
  // Failed.
  const hl::CatalogLoad running{hl::CatalogSource::builtin, hl::CatalogFetch::failed, true};
  const hl::CatalogLoad failed{hl::CatalogSource::builtin, hl::CatalogFetch::failed, false};
  const hl::CatalogLoad kept_failed{hl::CatalogSource::kept, hl::CatalogFetch::failed, false};
  const hl::CatalogLoad fetched{hl::CatalogSource::fetched, hl::CatalogFetch::done, false};
  struct Case {
    const char* what;
    // nullopt and an empty list lead to different results. After a failed fetch an empty list
    // still gives Shown, since no catalog could add a row to it, while nullopt gives Failed even
    // with a fetched catalog, because the owned games are not known.
    std::optional<std::vector<std::string>> owned;
    hl::CatalogLoad load;
    Load expected;
    std::size_t rows;
  } cases[] = {
      {"owned games, first fetch pending", std::vector<std::string>{"missing"}, pending,
       Load::Loading, 0},
      {"owned games, a fetch again", std::vector<std::string>{"missing"}, running, Load::Loading,
       0},
      {"owned games, fetch failed", std::vector<std::string>{"missing"}, failed, Load::Failed, 0},
      {"owned games not in the kept catalog, fetch failed", std::vector<std::string>{"missing"},
       kept_failed, Load::Failed, 0},
      {"no owned list, fetch ended", std::nullopt, fetched, Load::Failed, 0},
      {"no owned list, fetch pending", std::nullopt, pending, Load::Loading, 0},
      {"no games owned, fetch failed", std::vector<std::string>{}, failed, Load::Shown, 0},
      {"owned games in the kept catalog, fetch failed", std::vector<std::string>{"alpha"},
       kept_failed, Load::Shown, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hl::AppStateData d = data(c.owned, "alpha");
    d.catalog_load = c.load;
    library::refresh_library_view(main.library(), main.as_weak(), hl::library_view(d));
    auto& s = main.state();
    EXPECT_EQ(s.library()->library_load(), int(c.expected));
    EXPECT_EQ(rows().size(), c.rows);
    // The checks below apply to the loading and failed pages. The two Shown cases differ from each
    // other in whether they have a game, so load state and row count are all that is compared for
    // them.
    if (c.expected == Load::Shown) continue;
    EXPECT_FALSE(s.library()->library_has_games());
    EXPECT_EQ(str(s.selected_game_name()), "");
    EXPECT_NE(str(s.library()->game_status_title()), "Nenhum jogo na biblioteca");
    EXPECT_EQ(str(s.library()->game_status_title()),
              std::string(c.expected == Load::Failed ? library::kLoadFailedTitle
                                                     : library::kLoadingTitle));
  }
}

TEST_F(LibraryView, TheLibraryFolderLabelFollowsTheConfiguredFolders) {
  const fs::path other = home.root() / "Outros Jogos";
  // alpha's files exist under this folder alone, while the configs below use library_dir as the
  // install folder. In the table cases no location is recorded for alpha, so the label "Disco B"
  // shows that the game was found by its files.
  fs::create_directories(other / "alpha");
  halvotest::write_file(other / "alpha/a", "x");
  struct Case {
    const char* what;
    std::vector<core::config::LibraryFolder> folders;
    std::string label;
  } cases[] = {
      {"the configured label",
       {{library_dir, "Principal", true}, {other, "Disco B", false}},
       "Disco B"},
      {"a trailing separator matches the same folder",
       {{library_dir, "Principal", true}, {fs::path(other.string() + "/"), "Disco B", false}},
       "Disco B"},
  };
  for (const auto& c : cases) {
    core::config::LauncherConfig cfg;
    cfg.install_dir = library_dir;
    cfg.library_folders = c.folders;
    EXPECT_EQ(library::library_folder_label(cfg, "alpha"), c.label) << c.what;
  }
  // No configured folder matches (letter case counts): the last component of the folder's path.
  core::config::LauncherConfig cfg;
  cfg.install_dir = library_dir;
  cfg.library_folders = {{library_dir, "Principal", true},
                         {home.root() / "outros jogos", "Caixa", false}};
  // Records alpha's location explicitly as the folder that contains it. The configured entry
  // "outros jogos" differs in letter case, so its label "Caixa" is not used and the text falls
  // back to "Outros Jogos".
  cfg.game_locations["alpha"] = other;
  EXPECT_EQ(library::library_folder_label(cfg, "alpha"), "Outros Jogos");
  // An id that would step out of the library folder gives an empty label instead of the name of
  // some other directory.
  EXPECT_EQ(library::library_folder_label(cfg, "../escape"), "");
}

TEST_F(LibraryView, TimeAndActionTexts) {
  // The values sit on both sides of each change of format. 3599 is 59 × 60 + 59 and still shows
  // seconds; from 3600 on they are dropped, so 3661 reads "1h 1m" and loses its last second.
  struct Time {
    std::uint64_t s;
    const char* text;
  } times[] = {{0, "0s restantes"}, {59, "59s restantes"}, {60, "1m 0s"},
               {3599, "59m 59s"},   {3600, "1h 0m"},       {3661, "1h 1m"}};
  for (const auto& t : times) EXPECT_EQ(library::format_time_left(t.s), t.text) << t.s;

  // Staged files take priority over an existing game: with both flags set the label is RETOMAR.
  // ATUALIZAR needs an existing game without staged files, and INSTALAR is what remains when
  // neither is there.
  struct Action {
    bool staging;
    bool game;
    const char* label;
  } actions[] = {{true, false, "RETOMAR (1.5 MB)"},
                 {true, true, "RETOMAR (1.5 MB)"},
                 {false, false, "INSTALAR (1.5 MB)"},
                 {false, true, "ATUALIZAR (1.5 MB)"}};
  for (const auto& a : actions)
    EXPECT_EQ(library::pending_label(library::pending_action(a.staging, a.game), "1.5 MB"),
              a.label);
}

// The action kind as the button's look names it.
std::string kind_name(int kind) {
  static const char* const names[] = {"play", "download", "cancel", "primary", "secondary"};
  // An index outside the table becomes its number as text, so the marker kind -1 reads "-1" and
  // cannot be confused with a real kind.
  return kind >= 0 && kind < 5 ? names[kind] : std::to_string(kind);
}

// Every property the status updates may write, as "name=value".
std::vector<std::string> snapshot(const hl::ui::MainWindow& main) {
  // The order of the entries is part of the contract: changes compares them by index and reports
  // them in this order, so the expected lists must follow it. Numbers go through std::to_string,
  // which prints six decimals; progress of 3 out of 10 thus reads "0.300000".
  auto& s = main.state();
  auto b = [](bool v) { return std::string(v ? "1" : "0"); };
  return {"title=" + str(s.library()->game_status_title()),
          "message=" + str(s.library()->game_status_message()),
          "label=" + str(s.library()->game_action_label()),
          "kind=" + kind_name(s.library()->game_action_kind()),
          "enabled=" + b(s.library()->game_action_enabled()),
          "verify=" + b(s.library()->verify_active()),
          "available=" + b(s.library()->selected_game_available()),
          "installed=" + b(s.library()->selected_game_installed()),
          "name=" + str(s.selected_game_name()),
          "version=" + str(s.library()->selected_game_version()),
          "active=" + b(s.library()->download_active()),
          "paused=" + b(s.library()->download_paused()),
          "progress=" + std::to_string(s.library()->download_progress()),
          "verify_progress=" + std::to_string(s.library()->verify_progress()),
          "net=" + str(s.library()->download_network_rate()),
          "disk=" + str(s.library()->download_disk_rate()),
          "peak=" + str(s.library()->download_peak_rate()),
          "done=" + str(s.library()->download_bytes_done()),
          "total=" + str(s.library()->download_bytes_total()),
          "left=" + str(s.library()->download_time_left()),
          "dl_title=" + str(s.library()->download_status_text()),
          "dl_message=" + str(s.library()->download_status_message())};
}

// Gives the snapshot properties known values, chosen to differ from what most updates write. An
// update that writes the value already set here leaves no trace: enabling the action button, for
// example, does not show up, while disabling it appears as "enabled=0". A property added to the
// snapshot needs a marker here too.
void fill(const hl::ui::MainWindow& w) {
  w.library().set_game_status_title("T");
  w.library().set_game_status_message("M");
  w.library().set_game_action_label("L");
  w.library().set_game_action_kind(-1);  // names no kind
  w.library().set_game_action_enabled(true);
  w.library().set_verify_active(true);
  w.library().set_selected_game_available(true);
  w.library().set_selected_game_installed(false);
  w.set_selected_game_name("N");
  w.library().set_selected_game_version("V");
  w.library().set_download_active(true);
  w.library().set_download_paused(false);
  w.library().set_download_progress(0.25f);
  w.library().set_verify_progress(0.75f);
  w.library().set_download_network_rate("R");
  w.library().set_download_disk_rate("D");
  w.library().set_download_peak_rate("P");
  w.library().set_download_bytes_done("B");
  w.library().set_download_bytes_total("Z");
  w.library().set_download_time_left("E");
  w.library().set_download_status_text("DT");
  w.library().set_download_status_message("DM");
}

// The properties that differ from the filled window.
std::vector<std::string> changes(const hl::ui::MainWindow& main) {
  // A second window filled the same way supplies the baseline, so the difference is exactly what
  // the update changed, in the same text form. The window passed in must have been filled before
  // its update.
  hl::ui::MainWindow base = hl::ui::MainWindow::create_without_ui();
  fill(base);
  const auto before = snapshot(base);
  const auto after = snapshot(main);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) out.push_back(after[i]);
  return out;
}

TEST_F(LibraryView, EachStatusUpdateWritesExactlyItsProperties) {
  using W = const hl::ui::MainWindow&;
  using O = library::Outcome;
  // The two final flags of show_outcome control separate groups. With false, true only the
  // download figures and their texts change; with true, false only the selected game's title,
  // message, label and kind do. The lists must match in full, so an extra write with a visible
  // effect fails as surely as one left out.
  struct Case {
    const char* what;
    std::function<void(W)> update;
    std::vector<std::string> written;
  } cases[] = {
      {"checking updates",
       [](W w) { library::show_checking_updates(w.library(), false); },
       {"title=Buscando atualizações...", "message=", "label=VERIFICANDO", "enabled=0",
        "verify=0"}},
      {"deep check",
       [](W w) { library::show_checking_updates(w.library(), true); },
       {"title=Iniciando verificação profunda de integridade (SHA-256)...",
        "message=", "label=VERIFICANDO", "enabled=0", "verify=0"}},
      {"version unavailable",
       [](W w) { library::show_version_unavailable(w.library(), "Beta", "linux"); },
       {"title=Versão não disponível", "message=O jogo Beta ainda não possui versão para linux.",
        "label=INDISPONÍVEL (linux)", "kind=secondary", "enabled=0", "verify=0", "available=0",
        "version="}},
      {"checking local files",
       [](W w) { library::show_checking_local_files(w.library(), w.as_weak(), "Alpha", "1.2"); },
       {"title=Verificando arquivos locais...", "name=Alpha", "version=1.2"}},
      {"files pending",
       [](W w) { library::show_files_pending(w.library(), 3, "2.0 MB", "RETOMAR (2.0 MB)", true); },
       {"title=3 arquivos pendentes para download", "message=Tamanho total do download: 2.0 MB",
        "label=RETOMAR (2.0 MB)", "kind=download", "verify=0", "paused=1"}},
      {"up to date",
       [](W w) { library::show_up_to_date(w.library()); },
       {"title=Todos os arquivos atualizados!", "message=Pronto para iniciar", "label=JOGAR",
        "kind=play", "verify=0"}},
      {"connection failed",
       [](W w) { library::show_connection_failed(w.library(), "HTTP 500"); },
       {"title=Falha na conexão com o servidor", "message=HTTP 500", "label=TENTAR NOVAMENTE",
        "kind=download", "verify=0"}},
      {"verify progress",
       [](W w) { library::show_verify_progress(w.library(), "bin/game", 3, 10); },
       {"title=Verificando arquivos: 3/10", "message=bin/game", "verify_progress=0.300000"}},
      {"finished",
       [](W w) { library::show_outcome(w.library(), O::finished, "", true, true); },
       {"title=Jogo atualizado com sucesso!", "message=Tudo pronto para jogar", "label=JOGAR",
        "kind=play", "verify=0", "installed=1", "active=0", "net=0 B/s", "disk=0 B/s",
        "left=Concluído", "dl_title=Jogo atualizado com sucesso!",
        "dl_message=Tudo pronto para jogar"}},
      {"paused",
       [](W w) { library::show_outcome(w.library(), O::paused, "", true, true); },
       {"title=Download pausado", "message=Pausado pelo usuário. Clique em RETOMAR para continuar.",
        "label=RETOMAR", "kind=download", "active=0", "paused=1", "net=0 B/s", "disk=0 B/s",
        "left=Pausado", "dl_title=Download pausado",
        "dl_message=Pausado pelo usuário. Clique em RETOMAR para continuar."}},
      {"cancelled",
       [](W w) { library::show_outcome(w.library(), O::cancelled, "", true, true); },
       {"title=Download cancelado", "message=Arquivos temporários excluídos.", "label=INSTALAR",
        "kind=download", "verify=0", "active=0", "progress=0.000000", "net=0 B/s", "disk=0 B/s",
        "peak=0 B/s", "done=0 B", "left=", "dl_title=Download cancelado",
        "dl_message=Arquivos temporários excluídos."}},
      {"interrupted",
       [](W w) { library::show_outcome(w.library(), O::interrupted, "Sem rede", true, true); },
       {"title=Download interrompido", "message=Sem rede", "label=RETOMAR", "kind=download",
        "active=0", "paused=1", "net=0 B/s", "disk=0 B/s", "left=Pausado",
        "dl_title=Download interrompido", "dl_message=Sem rede"}},
      {"an outcome of a game that is not selected leaves the panel",
       [](W w) { library::show_outcome(w.library(), O::paused, "", false, true); },
       {"active=0", "paused=1", "net=0 B/s", "disk=0 B/s", "left=Pausado",
        "dl_title=Download pausado",
        "dl_message=Pausado pelo usuário. Clique em RETOMAR para continuar."}},
      {"the outcome of a replaced download leaves the figures",
       [](W w) { library::show_outcome(w.library(), O::paused, "", true, false); },
       {"title=Download pausado", "message=Pausado pelo usuário. Clique em RETOMAR para continuar.",
        "label=RETOMAR", "kind=download"}},
  };
  for (const auto& c : cases) {
    // A new window per case keeps the writes of one update from appearing in the next. This also
    // shows what an outcome leaves standing: paused does not list progress, so the filled 0.25
    // stays, while cancelled resets it to zero.
    hl::ui::MainWindow w = hl::ui::MainWindow::create_without_ui();
    fill(w);
    c.update(w);
    EXPECT_EQ(changes(w), c.written) << c.what;
  }
}

TEST_F(LibraryView, ProgressRecordsShowTheirPhase) {
  using core::job::JobPhase;
  // Builds the same half-finished job for each phase, so differences in the expected texts come
  // from the phase and the time left. 75 seconds reads "1m 15s" while downloading; verifying and
  // decompressing ignore it and show their own wording.
  auto record = [](JobPhase phase, std::optional<std::uint64_t> left) {
    core::job::JobProgress p;
    p.phase = phase;
    // 1,572,864 bytes is 1.5 × 1024 × 1024 and the total is 3 × 1024 × 1024, which gives "1.5 MB",
    // "3.0 MB" and 50%.
    p.done = 1'572'864;
    p.total = 3'145'728;
    // The two rates differ so that swapping them would show. While downloading, 900 is the network
    // rate and 400 the disk rate; while verifying or decompressing, the network rate reads zero
    // and 900 is shown as the disk rate.
    p.detail = {"data/level.pak", 2, 5, 900, 400, left};
    return p;
  };
  struct Case {
    const char* what;
    core::job::JobProgress progress;
    std::vector<std::string> written;
  } cases[] = {
      {"downloading with time left",
       record(JobPhase::downloading, 75),
       {"title=Baixando [2/5]: 50% • 1m 15s", "message=data/level.pak (1.5 MB/3.0 MB - 900 B/s)",
        "progress=0.500000", "net=900 B/s", "disk=400 B/s", "peak=900 B/s", "done=1.5 MB",
        "total=3.0 MB", "left=1m 15s", "dl_title=Baixando [2/5]: 50% • 1m 15s",
        "dl_message=data/level.pak (1.5 MB/3.0 MB - 900 B/s)"}},
      {"downloading without time left",
       record(JobPhase::downloading_chunks, std::nullopt),
       {"title=Baixando [2/5]: 50%", "message=data/level.pak (1.5 MB/3.0 MB - 900 B/s)",
        "progress=0.500000", "net=900 B/s", "disk=400 B/s", "peak=900 B/s", "done=1.5 MB",
        "total=3.0 MB", "left=", "dl_title=Baixando [2/5]: 50%",
        "dl_message=data/level.pak (1.5 MB/3.0 MB - 900 B/s)"}},
      {"verifying keeps the byte texts",
       record(JobPhase::verifying, 75),
       {"title=Verificando SHA-256 [2/5]...", "message=Validando integridade: data/level.pak",
        "progress=0.500000", "net=0 B/s", "disk=900 B/s", "peak=900 B/s", "left=Validando...",
        "dl_title=Verificando SHA-256 [2/5]...",
        "dl_message=Validando integridade: data/level.pak"}},
      {"decompressing",
       record(JobPhase::decompressing, 75),
       {"title=Descomprimindo [2/5]...", "message=Extraindo arquivo Zstd: data/level.pak",
        "progress=0.500000", "net=0 B/s", "disk=900 B/s", "peak=900 B/s", "left=Descomprimindo...",
        "dl_title=Descomprimindo [2/5]...", "dl_message=Extraindo arquivo Zstd: data/level.pak"}},
  };
  for (const auto& c : cases) {
    hl::ui::MainWindow w = hl::ui::MainWindow::create_without_ui();
    fill(w);
    // Starts at zero for each case, so the shown peak of 900 B/s is what raise_peak returns for
    // this one sample and not a remnant of an earlier case.
    std::atomic<std::uint64_t> peak{0};
    library::show_progress(w.library(), c.progress, library::raise_peak(peak, 900), true, true);
    EXPECT_EQ(changes(w), c.written) << c.what;
  }
  // The peak never falls: 900 then 400 stays at 900.
  std::atomic<std::uint64_t> peak{0};
  EXPECT_EQ(library::raise_peak(peak, 900), 900u);
  // The return value is the peak held so far, not the sample passed in, so callers can display it
  // directly, as the loop above does.
  EXPECT_EQ(library::raise_peak(peak, 400), 900u);
  EXPECT_EQ(peak.load(), 900u);
}

}  // namespace
