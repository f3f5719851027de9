// The store catalog on the main window's state without QML: the install (categories, filter,
// carousel, game-page record, in-place model changes), the carousel handlers and the 6-second
// step, the decorations' staleness, and the loads, the wishlist and the decorations against the
// devserver's real store state.
#include "handlers/store/catalog.h"

#include <QImage>
#include <QSignalSpy>
#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "app/main_wiring.h"
#include "context/app_state.h"
#include "context/backend.h"
#include "core/runtime.h"
#include "core/store/client.h"
#include "handlers/images/images.h"
#include "handlers/store/decorations.h"
#include "handlers/store/openers.h"
#include "handlers/store/rows.h"
#include "handlers/store/wishlist.h"
#include "support/devserver.h"
#include "support/ui/harness.h"
#include "ui/windows/account_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace store = halvolauncher::handlers::store;
namespace h = halvotest::ui;
using hl::ui::StoreGameItem;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

// Builds a catalog row from just the fields these tests vary. By default a game is released, not
// featured and has no genres. Its title comes from the id, so "b" becomes "Jogo b".
StoreGameItem row(std::string id, std::vector<std::string> genres = {}, bool featured = false,
                  bool coming_soon = false) {
  StoreGameItem r;
  r.title = "Jogo " + id;
  // The id is moved only after the title has been built from it, because a moved-from string has
  // no reliable content.
  r.id = std::move(id);
  r.genres = std::move(genres);
  r.is_featured = featured;
  r.coming_soon = coming_soon;
  return r;
}

// Reads the ids in model order, so comparing the result checks sorting and filtering as well as
// membership. The role is looked up by name, which avoids depending on role numbers.
std::vector<std::string> ids_of(const QAbstractItemModel* model) {
  std::vector<std::string> out;
  const int role = model->roleNames().key("id");
  for (int i = 0; i < model->rowCount(); ++i)
    out.push_back(model->data(model->index(i, 0), role).toString().toStdString());
  return out;
}

std::vector<std::string> categories_of(const hl::ui::MainWindow& main) {
  std::vector<std::string> out;
  const auto* model = main.store().get_store_categories();
  for (int i = 0; i < model->rowCount(); ++i)
    out.push_back(model->data(model->index(i, 0), model->roleNames().key("category"))
                      .toString()
                      .toStdString());
  return out;
}

// Drives the store area of a window created without UI. Handlers run and models change on the
// calling thread, so the tests check results right after each call, with no waiting.
class StoreInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts with no decorations held, so a star or review label seen later comes from
    // the test itself.
    store::set_decorations(*ctx.areas->store->decorations.get(), std::nullopt);
    ctx.app_state = hl::make_app_state({}, {}, hl::core::GameId("x"));
    ctx.main_window = main.as_weak();
    // Registration comes last, once the context has its app state and window.
    store::register_callbacks(main.store(), ctx);
  }
  // Calls the install step directly with ready-made rows, with no request, load number or posting
  // in between.
  void install(std::vector<StoreGameItem> rows) { store::install_catalog(main.store(), ctx, rows); }

  hl::ui::MainWindow main = hl::ui::MainWindow::create_without_ui();
  hl::HandlerContext ctx;
};

TEST_F(StoreInstall, ModelsCategoriesAndTheLoadState) {
  EXPECT_FALSE(main.store().get_store_catalog_loaded());
  // "a" and "d" carry the same two genres in opposite order, so the category list has duplicates
  // to collapse and can't simply follow input order. In UTF-8 the "v" of "Aventura" is 0x76 and
  // the "ç" of "Ação" starts with 0xC3, which puts "Aventura" first. The coming-soon flag splits
  // the rows into releases a, c and upcoming b, d.
  install({row("a", {"Ação", "RPG"}, false, false), row("b", {"Aventura"}, false, true),
           row("c", {}, false, false), row("d", {"RPG", "Ação"}, false, true)});
  EXPECT_TRUE(main.store().get_store_catalog_loaded());
  EXPECT_EQ(ids_of(main.store().get_store_games()), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(ids_of(main.store().get_store_releases()), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(ids_of(main.store().get_store_upcoming()), (std::vector<std::string>{"b", "d"}));
  // Byte order: "Aventura" before "Ação"; duplicates collapse; games without genres add none.
  EXPECT_EQ(categories_of(main), (std::vector<std::string>{"Aventura", "Ação", "RPG"}));

  // The category is set before the signal is raised. The signal has no arguments, so its handler
  // has to read the filter from the store state.
  main.store().set_store_category("RPG");
  main.store().state().raise_store_filter_changed();
  EXPECT_EQ(ids_of(main.store().get_store_filtered_games()), (std::vector<std::string>{"a", "d"}));
  // A reload without the category resets it and shows every row.
  install({row("a", {"Ação"}), row("c")});
  // An empty category means no category filter. Had "RPG" stayed selected, the new rows, which
  // have no such genre, would all be hidden.
  EXPECT_EQ(main.store().get_store_category(), "");
  EXPECT_EQ(ids_of(main.store().get_store_filtered_games()), (std::vector<std::string>{"a", "c"}));

  // An empty catalog still counts as loaded, so the flag tells "the store has no games" apart from
  // "no catalog yet". The featured index rests at 0 even with no entry to point at.
  install({});
  EXPECT_TRUE(main.store().get_store_catalog_loaded());
  EXPECT_EQ(main.store().get_store_games()->rowCount(), 0);
  EXPECT_EQ(main.store().get_store_categories()->rowCount(), 0);
  EXPECT_EQ(main.store().get_featured_count(), 0);
  EXPECT_EQ(main.store().get_featured_index(), 0);
}

// The search ignores case and surrounding spaces, accented letters included, and matches part of a
// title: "  DRIFT " finds both "Nebula Drift" and "Árvore Drifting". The category must match
// exactly, so "Ação" and "ação" are two categories. A row has to pass both filters, which is why
// "Ação" with "outro" finds nothing although each alone finds a row.
TEST_F(StoreInstall, SearchAndCategoryFilter) {
  auto r1 = row("a", {"Ação"});
  r1.title = "Nebula Drift";
  auto r2 = row("b", {"ação"});
  r2.title = "Árvore Drifting";
  auto r3 = row("c");
  r3.title = "Outro";
  install({r1, r2, r3});
  struct Case {
    std::string category;
    QString search;
    std::vector<std::string> ids;
  } cases[] = {
      {"", "  DRIFT ", {"a", "b"}}, {"", "ÁRVORE", {"b"}}, {"Ação", "", {"a"}},
      {"ação", "", {"b"}},          {"Ação", "outro", {}}, {"", "", {"a", "b", "c"}},
  };
  auto* filtered = main.store().get_store_filtered_games();
  // Watches the full catalog model, not the filtered one. Changing the filter must leave the full
  // model alone, so this spy has to stay at zero through all the cases.
  QSignalSpy resets(main.store().get_store_games(), &QAbstractItemModel::modelReset);
  for (const auto& c : cases) {
    main.store().set_store_category(c.category);
    main.store().state().set_store_search_text(c.search);
    main.store().state().raise_store_filter_changed();
    EXPECT_EQ(ids_of(filtered), c.ids) << c.category << " " << c.search.toStdString();
  }
  EXPECT_EQ(resets.count(), 0);
}

TEST_F(StoreInstall, CarouselAfterReloadsAndItsHandlers) {
  // An index past the end is pulled back to the last entry on install. Three rows are featured (a,
  // b, c, without x), so 5 becomes 2 and the featured game is "c".
  main.store().set_featured_index(5);
  install({row("a", {}, true), row("x"), row("b", {}, true), row("c", {}, true)});
  EXPECT_EQ(main.store().get_featured_count(), 3);
  EXPECT_EQ(main.store().get_featured_index(), 2);
  EXPECT_EQ(main.store().get_featured_game().value("id").toString(), "c");

  // Each step starts from the index the one before it left, so the order matters. From 2, next
  // wraps to 0 and previous wraps back to 2. Selecting 1 works, while -1 and 3 lie outside 0 to 2
  // and leave the index at 1. Two more steps back give 0 and then 2. The lambdas capture nothing,
  // which lets them be stored as plain function pointers.
  struct Step {
    void (*act)(const hl::ui::MainWindow&);
    int index;
    std::string id;
  } steps[] = {
      {[](const hl::ui::MainWindow& m) { m.store().state().raise_featured_next(); }, 0, "a"},
      {[](const hl::ui::MainWindow& m) { m.store().state().raise_featured_previous(); }, 2, "c"},
      {[](const hl::ui::MainWindow& m) { m.store().state().raise_featured_select(1); }, 1, "b"},
      {[](const hl::ui::MainWindow& m) { m.store().state().raise_featured_select(-1); }, 1, "b"},
      {[](const hl::ui::MainWindow& m) { m.store().state().raise_featured_select(3); }, 1, "b"},
      {[](const hl::ui::MainWindow& m) { m.store().state().raise_featured_previous(); }, 0, "a"},
      {[](const hl::ui::MainWindow& m) { m.store().state().raise_featured_previous(); }, 2, "c"},
  };
  for (const auto& s : steps) {
    s.act(main);
    EXPECT_EQ(main.store().get_featured_index(), s.index);
    // The record shown must follow the index. Checking both catches a handler that moves one
    // without the other.
    EXPECT_EQ(main.store().get_featured_game().value("id").toString().toStdString(), s.id);
  }

  // No featured game: the released rows, then all rows (coming soon only when nothing else).
  main.store().set_featured_index(-4);
  // The negative index is raised to 0. The carousel holds r1, r2 and r3, so index 0 is "r1" even
  // though "u1" is the first row of the catalog.
  install(
      {row("u1", {}, false, true), row("r1"), row("r2"), row("u2", {}, false, true), row("r3")});
  EXPECT_EQ(main.store().get_featured_count(), 3);
  EXPECT_EQ(main.store().get_featured_index(), 0);
  EXPECT_EQ(main.store().get_featured_game().value("id").toString(), "r1");
  // Two steps from 0 reach "r3" directly after "r2", passing over the coming-soon "u2" that sits
  // between them in the catalog.
  main.store().state().raise_featured_next();
  main.store().state().raise_featured_next();
  EXPECT_EQ(main.store().get_featured_game().value("id").toString(), "r3");
  install({row("u1", {}, false, true), row("u2", {}, false, true)});
  EXPECT_EQ(main.store().get_featured_count(), 2);
}

TEST_F(StoreInstall, TheSixSecondStepOnlyOnTheShownStoreHome) {
  install({row("a", {}, true), row("b", {}, true)});
  // The first case meets all three conditions: the window is shown, the page is 0 and the subpage
  // is 0. Each other case breaks exactly one of them and must leave the index at 0.
  struct Case {
    bool shown;
    int page, subpage;
    int index_after;
  } cases[] = {
      {true, 0, 0, 1}, {false, 0, 0, 0}, {true, 1, 0, 0}, {true, 0, 1, 0}, {true, 0, 2, 0}};
  for (const auto& c : cases) {
    // The index is put back before each case, since the first case moves it to 1.
    main.store().set_featured_index(0);
    main.set_current_page(c.page);
    main.store().set_store_subpage(c.subpage);
    // The step is called directly with the shown flag as an argument, so no timer and no visible
    // window are needed here.
    store::auto_advance_featured(main.store(), main.as_weak(), c.shown);
    EXPECT_EQ(main.store().get_featured_index(), c.index_after) << c.shown << c.page << c.subpage;
  }
  // Only "a" is featured, and one featured game is enough to keep the released-rows fallback out.
  // The carousel therefore has a single entry, although the catalog has two rows.
  install({row("a", {}, true), row("b")});
  main.set_current_page(0);
  main.store().set_store_subpage(0);
  store::auto_advance_featured(main.store(), main.as_weak(), true);
  EXPECT_EQ(main.store().get_featured_index(), 0);  // one carousel entry stands still
  // Next wraps around a carousel of one, so the handler also ends on index 0.
  main.store().state().raise_featured_next();
  EXPECT_EQ(main.store().get_featured_index(), 0);
}

// The refresh tick steps the carousel of a shown store home at once, then every 6 s: a window
// shown on it moves well before the first period has passed.
TEST(StoreRefreshTick, TheFirstStepComesAtOnce) {
  // This test needs a real window that can be shown. Creating it can fail, and the assertion then
  // prints the error chain and stops before the window is used.
  auto shown = hl::ui::MainWindow::create();
  ASSERT_TRUE(shown.has_value()) << shown.error().chain();
  hl::HandlerContext ctx;
  ctx.app_state = hl::make_app_state({}, {}, hl::core::GameId("x"));
  // Two featured games are installed before the tick starts. With fewer entries the step would
  // have nothing to move to.
  store::install_catalog(shown->store(), ctx, {row("a", {}, true), row("b", {}, true)});
  shown->set_current_page(0);
  shown->store().set_store_subpage(0);
  shown->show();
  ASSERT_TRUE(h::show_and_expose(shown->window()));
  // Confirms that showing the window has not moved the carousel, so the change to 1 below can be
  // put down to the tick.
  ASSERT_EQ(shown->store().get_featured_index(), 0);
  hl::core::runtime::Runtime runtime;
  const auto tick = store::start_refresh_tick(runtime, shown->as_weak());
  // The 3-second limit is half the 6-second period. A tick that waited a full period before its
  // first step would time out here.
  EXPECT_TRUE(h::wait_until([&] { return shown->store().get_featured_index() == 1; }, 3000));
  // Shuts the runtime down while the window still exists, allowing at most two seconds. Locals are
  // destroyed in reverse order, so the window declared first goes last.
  runtime.shutdown(std::chrono::seconds(2));
}

TEST_F(StoreInstall, TheGamePageRecordNeverShowsAnotherGame) {
  install({row("a"), row("b")});
  EXPECT_EQ(main.store().get_store_game().value("id").toString(),
            "a");  // no page id: the first row
  // Opening "b" ties the page record to that id. Later installs look for the id instead of falling
  // back to the first row.
  main.store().state().raise_open_store_game("b");
  EXPECT_EQ(main.store().get_store_game().value("title").toString(), "Jogo b");
  auto changed = row("b");
  changed.title = "Novo título";
  // The same id with a new title must reach the open page at once, so the record is refreshed from
  // the new rows and not kept as it was when the page opened.
  install({row("a"), changed});
  EXPECT_EQ(main.store().get_store_game().value("title").toString(), "Novo título");
  install({row("a")});  // the page's game left the catalog: the page keeps it
  EXPECT_EQ(main.store().get_store_game().value("id").toString(), "b");
  EXPECT_EQ(main.store().get_store_game().value("title").toString(), "Novo título");
  main.store().state().raise_close_store_game();
  EXPECT_EQ(main.store().get_store_subpage(), 0);
}

// Decorations are stars and review labels laid over catalog rows. Applying them must touch only
// the rows whose values differ, since a reset or a removal would make views rebuild their items.
TEST_F(StoreInstall, DecorationsChangeOnlyTheirRowsInPlace) {
  install({row("a"), row("b"), row("c")});
  auto* games = main.store().get_store_games();
  QSignalSpy changes(games, &QAbstractItemModel::dataChanged);
  QSignalSpy resets(games, &QAbstractItemModel::modelReset);
  QSignalSpy removals(games, &QAbstractItemModel::rowsRemoved);
  store::StoreDecorations d;
  // The second id has no row in the catalog, so it must neither cause a change signal nor raise
  // the wishlist count.
  d.wishlist = {"b", "not-in-catalog"};
  d.review_labels = {{"c", "3 avaliação(ões)"}};
  // A current fetch time keeps these decorations fresh under the 60-second rule during the
  // reinstall further down.
  d.fetched_at = std::chrono::steady_clock::now();
  store::set_decorations(*ctx.areas->store->decorations.get(), d);
  store::redecorate_store_rows(*ctx.areas->store->decorations.get(), main.store());
  ASSERT_EQ(changes.count(), 2);
  // The first argument of dataChanged is the top-left index. Row 1 is "b", which gained a star,
  // and row 2 is "c", which gained a label. Row 0 gets no signal.
  EXPECT_EQ(changes[0][0].value<QModelIndex>().row(), 1);
  EXPECT_EQ(changes[1][0].value<QModelIndex>().row(), 2);
  EXPECT_EQ(resets.count() + removals.count(), 0);
  EXPECT_EQ(main.store().get_wishlist_count(), 1);  // catalog rows only
  // No page has been opened, so the record is the first row, "a", which isn't on the wishlist.
  EXPECT_TRUE(main.store().get_store_game().value("wishlisted").toBool() == false);
  // Cleared so that the next count covers the second pass alone.
  changes.clear();
  store::redecorate_store_rows(*ctx.areas->store->decorations.get(), main.store());
  EXPECT_EQ(changes.count(), 0);  // nothing changed, nothing written back
  // A reinstall of the same rows keeps the decorations and the model.
  install({row("a"), row("b"), row("c")});
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(resets.count(), 0);
}

// Decorations are stale when there are none, when they have no fetch time, or when they are at
// least 60 seconds old. At 59 seconds they are still fresh and at exactly 60 they are not. A fetch
// time 5 seconds in the future gives a negative age and also counts as fresh.
TEST(StoreDecorationsStaleness, SixtySecondsRule) {
  const auto now = std::chrono::steady_clock::now();
  store::Decorations decorations;
  struct Case {
    bool present;
    std::optional<std::chrono::seconds> age;  // none: no fetch time
    bool stale;
  } cases[] = {{false, std::nullopt, true},
               {true, std::nullopt, true},
               {true, std::chrono::seconds(59), false},
               {true, std::chrono::seconds(60), true},
               {true, std::chrono::seconds(-5), false}};
  for (const auto& c : cases) {
    if (!c.present) {
      store::set_decorations(decorations, std::nullopt);
    } else {
      store::StoreDecorations d;
      // The current time is fixed once and passed to the check, so ages are exact and nothing has
      // to wait. An age of -5 gives a fetch time of now plus 5 seconds.
      if (c.age) d.fetched_at = now - *c.age;
      store::set_decorations(decorations, d);
    }
    EXPECT_EQ(store::decorations_stale(decorations, now), c.stale)
        << c.present << (c.age ? c.age->count() : -1);
  }
  store::set_decorations(decorations, std::nullopt);
}

// Untidy catalog values show how an entry is turned into display text: blanks are dropped, spaces
// trimmed, known codes translated and unknown ones passed through as they are.
TEST(StoreRows, BuildFromACatalogEntry) {
  hl::core::store::StoreGame g;
  g.id = "g";
  g.title = "Jogo";
  g.price_cents = 0;
  // The tags are split at commas and the blank middle piece is dropped, which leaves "a · b".
  g.tags = "a, ,b";
  // The empty first entry is skipped and the rest move up, so "s1" fills the first slot, the third
  // stays empty and the count is 2.
  g.screenshots = {"", "s1", "s2"};
  g.visibility = "coming_soon";
  // Achievements are announced twice, by this flag and in the feature list below. The page must
  // still show them once, which gives two features and not three.
  g.has_achievements = true;
  g.page.features = {"achievements", "new_thing"};
  // An id containing a space is not accepted as a video id, so the view gets an empty one.
  g.page.trailer_youtube_id = "bad id";
  g.page.age_rating = {"16", {"medo", "x"}};
  g.page.requirements.linux.minimum.os = " Ubuntu ";
  // Both list markers become "•" and the blank line between them disappears.
  g.requirements_min = "- 8 GB\n\n* GPU";
  // The second argument is the list of owned game ids. "g" is in it, so the game is owned; the
  // later build passes an empty list and gives the opposite.
  auto item = store::build_game_page_view(g, {"other", "g"});
  EXPECT_EQ(item.price_text, "GRÁTIS");
  EXPECT_EQ(item.genres_text, "a · b");
  EXPECT_EQ(item.screenshot_1, "s1");
  EXPECT_EQ(item.screenshot_2, "s2");
  EXPECT_EQ(item.screenshot_3, "");
  EXPECT_EQ(item.screenshot_count, 2);
  EXPECT_TRUE(item.coming_soon);
  EXPECT_TRUE(item.owned);
  EXPECT_TRUE(item.trailer_youtube_id.empty());
  ASSERT_EQ(item.features.size(), 2u);
  EXPECT_EQ(item.features[0].label, "Conquistas Halvo");
  EXPECT_EQ(item.features[1].label, "new_thing");
  EXPECT_EQ(item.features[0].icon.size(), QSize(24, 24));
  EXPECT_EQ(item.age_descriptors, "Medo, x");
  EXPECT_EQ(item.age_rating_color, QColor("#DB2827"));
  // Only the operating system is filled in, and fields left empty produce no requirement rows, so
  // there is exactly one.
  ASSERT_EQ(item.linux_min_requirements.size(), 1u);
  EXPECT_EQ(item.linux_min_requirements[0].value, "Ubuntu");
  EXPECT_EQ(item.requirements_min, "• 8 GB\n• GPU");
  EXPECT_TRUE(item.supports_windows);

  // Prices are whole cents: 2000000000 / 100 gives 20000000,00, written without thousands
  // separators. Both amounts lie just below 2147483647, the largest signed 32-bit value.
  g.price_cents = 2000000000;
  g.original_price_cents = 2100000000;
  g.discount_percent = 5;
  item = store::build_game_page_view(g, {});
  EXPECT_EQ(item.price_text, "R$ 20000000,00");
  EXPECT_EQ(item.original_price_text, "R$ 21000000,00");
  EXPECT_EQ(item.discount_percent, 5);
  EXPECT_FALSE(item.owned);
  // The sub-rows reach QML as lists of maps.
  const QVariantMap map = hl::ui::row_map(item);
  EXPECT_EQ(map.value("features").toList().at(0).toMap().value("label").toString(),
            "Conquistas Halvo");
}

// ---- Against the devserver -------------------------------------------------------------------

class StoreBackend : public ::testing::Test {
 protected:
  // Points both the configuration and the shared backend at the devserver's address, so requests
  // go to the local server whichever of the two supplies the URL.
  void SetUp() override {
    store::set_decorations(*ctx.areas->store->decorations.get(), std::nullopt);
    ctx.app_state = hl::make_app_state({}, {}, hl::core::GameId("x"));
    ctx.main_window = main.as_weak();
    ctx.app_state->with([&](hl::AppStateData& d) { d.config.api_url = server.base_url(); });
    ctx.runtime = &runtime;
    ctx.backend = hl::make_shared_backend(server.base_url());
    store::register_callbacks(main.store(), ctx);
    // Counts requests for the account dialog, which lets a test see that a signed-out action asked
    // for sign-in.
    main.account().on_open_account_dialog([this] { ++account_dialogs; });
  }
  void TearDown() override {
    store::set_decorations(*ctx.areas->store->decorations.get(), std::nullopt);
  }

  // Logs in for a real devserver token before touching the app state, so the request isn't made
  // inside the state callback. The id is stored as the signed-in user, and emplace replaces any
  // earlier user with a blank one first.
  void sign_in(const std::string& login, const std::string& password, const std::string& id) {
    const std::string token = server.login(login, password);
    ctx.app_state->with([&](hl::AppStateData& d) {
      d.config.auth_token = token;
      d.config.auth_user.emplace();
      d.config.auth_user->id = id;
    });
  }
  // Takes a new load number on each call, so a load made here is newer than those before it. The
  // request has been sent when the call returns, but the result is posted to the window, so
  // callers must wait or flush posts before checking it.
  void load() {
    store::load_catalog(ctx, *ctx.backend->current(), store::owned_game_ids(ctx), main.as_weak(),
                        store::next_load_number());
  }
  // Counts logged requests by method and by a part of the target. "/reviews" thus covers the
  // reviews of every game, and "/wishlist/" with its last slash matches requests for one game but
  // not the GET of the whole list. The log grows until clear_requests is called.
  int count(const std::string& method, const std::string& path_part) {
    int n = 0;
    for (const auto& r : server.requests())
      if (r["method"] == method &&
          r["target"].get<std::string>().find(path_part) != std::string::npos)
        ++n;
    return n;
  }

  // Members are destroyed in reverse order, so the server outlives the runtime, the window and the
  // context that use it.
  halvotest::DevServer server;
  hl::core::runtime::Runtime runtime;
  hl::ui::MainWindow main = hl::ui::MainWindow::create_without_ui();
  hl::HandlerContext ctx;
  int account_dialogs = 0;
};

TEST_F(StoreBackend, LoadsInstallTheDemoCatalogAndFailuresKeepTheRows) {
  // A first load that fails tells the store page why; the loading state ends.
  server.add_fault({{"path", "/api/store/catalog"}, {"status", 503}, {"times", 1}});
  // The fault is limited to one use, so this load takes it and the next one gets the real catalog.
  load();
  ASSERT_TRUE(
      h::wait_until([&] { return !main.store().get_store_catalog_error().empty(); }, 10000));
  EXPECT_EQ(main.store().get_store_catalog_error(),
            "Erro ao carregar catálogo da loja: HTTP 503 Service Unavailable");
  EXPECT_FALSE(main.store().get_store_catalog_loaded());

  // Signing in first gives the check on the authorization header below its meaning: without a
  // token there would be nothing that could be sent.
  sign_in("alice", "alice123", "u-alice");
  load();
  ASSERT_TRUE(h::wait_until([&] { return main.store().get_store_catalog_loaded(); }, 10000));
  EXPECT_EQ(main.store().get_store_catalog_error(), "");
  const auto ids = ids_of(main.store().get_store_games());
  ASSERT_GE(ids.size(), 3u);
  EXPECT_EQ(ids[0], "nebula-drift");
  EXPECT_EQ(main.store().get_featured_game().value("id").toString(), "nebula-drift");
  // The catalog call never sends the token.
  for (const auto& r : server.requests()) {
    if (r["path"] == "/api/store/catalog") {
      EXPECT_FALSE(r["headers"].contains("authorization"));
    }
  }

  // A later failure changes nothing on screen.
  server.add_fault({{"path", "/api/store/catalog"}, {"html", true}, {"times", 1}});
  // This load gets an HTML answer and the next gets extra text after the JSON. Each fault is added
  // just before its own load, so both kinds of bad body are tried in turn.
  load();
  server.add_fault({{"path", "/api/store/catalog"}, {"trailing", "x"}, {"times", 1}});
  load();
  ASSERT_TRUE(h::flush_posts());  // both failures have been handed to the window
  EXPECT_EQ(ids_of(main.store().get_store_games()), ids);
  // The error text is for a store with nothing to show. Once a catalog is on screen, a failed
  // reload leaves it empty.
  EXPECT_EQ(main.store().get_store_catalog_error(), "");

  // An empty catalog installs an empty store.
  server.add_fault({{"path", "/api/store/catalog"}, {"body", "[]"}, {"times", 1}});
  // Unlike the failures above, "[]" is a valid answer, so it does replace the rows.
  load();
  ASSERT_TRUE(
      h::wait_until([&] { return main.store().get_store_games()->rowCount() == 0; }, 10000));
}

TEST_F(StoreBackend, OpeningTheStorePageLoadsTheCatalog) {
  const auto timers = hl::main::register_main_window_callbacks(main, ctx, nullptr);
  main.state().raise_navigate(0);
  EXPECT_EQ(main.get_current_page(), 0);
  ASSERT_TRUE(h::wait_until([&] { return main.store().get_store_catalog_loaded(); }, 10000));
  // Exactly one request: opening the page must not start a second load alongside the first.
  EXPECT_EQ(count("GET", "/api/store/catalog"), 1);
  main.state().raise_navigate(1);  // another page loads no catalog
  // Waits for background work to end before checking that no request was made. Checked at once,
  // the count could pass merely because a load had not yet started.
  ASSERT_TRUE(h::wait_for_work(*ctx.runtime));
  EXPECT_EQ(count("GET", "/api/store/catalog"), 1);
}

TEST_F(StoreBackend, AnOlderAnswerNeverReplacesANewerCatalog) {
  // What happens on the window between the newer load and the older answer.
  const struct {
    const char* name;
    std::string search;  // typed and captured into the filter when not empty
  } cases[] = {{"nothing", ""}, {"a search typed", "halvo"}};
  // Runs on across both cases, because the request log isn't cleared between them.
  int requests = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both numbers are drawn up front and the higher one is used first. That reproduces an answer
    // arriving late without depending on timing.
    const auto older = store::next_load_number();
    const auto newer = store::next_load_number();
    store::load_catalog(ctx, *ctx.backend->current(), {}, main.as_weak(), newer);
    ASSERT_EQ(count("GET", "/api/store/catalog"), ++requests);
    ASSERT_TRUE(h::flush_posts());
    ASSERT_TRUE(main.store().get_store_catalog_loaded());
    ASSERT_GT(main.store().get_store_games()->rowCount(), 0);
    if (!c.search.empty()) {
      main.store().set_store_search_text(c.search);
      // Capturing the filter updates state kept beside the catalog. This must not make the older
      // answer acceptable again.
      store::capture_catalog_filter(*ctx.areas->store->catalog_filter.get(), main.store());
    }
    // The older answer is an empty catalog, so if it were installed the row count would drop to 0.
    // An identical catalog would hide the mistake.
    server.add_fault({{"path", "/api/store/catalog"}, {"body", "[]"}, {"times", 1}});
    store::load_catalog(ctx, *ctx.backend->current(), {}, main.as_weak(), older);
    ASSERT_EQ(count("GET", "/api/store/catalog"), ++requests);
    // The posts must run before the check; otherwise the rows would still be there only because
    // the answer had not been handled.
    ASSERT_TRUE(h::flush_posts());  // the older answer has reached the window
    EXPECT_GT(main.store().get_store_games()->rowCount(), 0);
  }
}

TEST_F(StoreBackend, TheWishlistStarAgainstTheBackend) {
  load();
  ASSERT_TRUE(h::wait_until([&] { return main.store().get_store_catalog_loaded(); }, 10000));
  // Signed out: the account dialog opens and nothing is sent.
  main.store().state().raise_toggle_wishlist("nebula-drift");
  EXPECT_EQ(account_dialogs, 1);
  EXPECT_EQ(count("PUT", "/wishlist/"), 0);

  sign_in("alice", "alice123", "u-alice");
  // The handler picks the direction from the current state: an unmarked game is added, and the
  // same call further down, on a marked one, sends a DELETE.
  main.store().state().raise_toggle_wishlist("nebula-drift");
  ASSERT_TRUE(h::wait_until([&] { return main.store().get_wishlist_count() == 1; }, 10000));
  EXPECT_EQ(main.state().notice_message(), "Adicionado à sua lista de desejos.");
  EXPECT_EQ(main.state().notice_detail(), "Você será avisado quando lançar ou entrar em promoção.");
  EXPECT_EQ(main.state().notice_icon(), "♥");
  EXPECT_EQ(main.state().notice_title(), "LISTA DE DESEJOS");
  // The featured game is a separate record from the catalog row, so its star has to be updated
  // too.
  EXPECT_TRUE(main.store().get_featured_game().value("wishlisted").toBool());

  main.store().state().raise_toggle_wishlist("nebula-drift");
  ASSERT_TRUE(h::wait_until([&] { return main.store().get_wishlist_count() == 0; }, 10000));
  EXPECT_EQ(main.state().notice_message(), "Removido da sua lista de desejos.");
  EXPECT_EQ(main.state().notice_detail(), "");
  EXPECT_EQ(count("DELETE", "/api/users/me/wishlist/nebula-drift"), 1);

  // Refusals: the backend's own text, else "Falha na lista de desejos"; ids stay one segment.
  main.store().state().raise_toggle_wishlist("a/b?c");
  ASSERT_TRUE(
      h::wait_until([&] { return main.state().notice_message() == "Jogo não encontrado"; }, 10000));
  EXPECT_EQ(main.state().notice_icon(), "!");
  // "/" is sent as %2F and "?" as %3F. Left as they are, the id would split into two path parts
  // and a query.
  EXPECT_EQ(count("PUT", "/api/users/me/wishlist/a%2Fb%3Fc"), 1);
  // The wildcard makes the fault apply whatever the game id is, and it is used up by the next
  // toggle.
  server.add_fault({{"path", "/api/users/me/wishlist/*"}, {"status", 500}, {"times", 1}});
  main.store().state().raise_toggle_wishlist("pixel-harvest");
  ASSERT_TRUE(h::wait_until(
      [&] { return main.state().notice_message() == "Falha na lista de desejos"; }, 10000));
  // A refused change must not leave a star behind, so the count is still 0 after both refusals.
  EXPECT_EQ(main.store().get_wishlist_count(), 0);
}

TEST_F(StoreBackend, TheRefreshWithAndWithoutATokenAndAChangeOfUser) {
  sign_in("alice", "alice123", "u-alice");
  const std::string token =
      *ctx.app_state->with([](hl::AppStateData& d) { return d.config.auth_token; });
  const hl::core::auth::AuthClient client(server.base_url());
  // Puts a game on the wishlist straight through the client, without the window. A count of 1
  // later can therefore only come from the refresh reading the server.
  ASSERT_TRUE(hl::core::store::set_wishlisted(client, token, "pixel-harvest", true));
  // Drops the login and the wishlist change from the log, so the counts below start at zero.
  server.clear_requests();

  load();  // no decorations yet: the install starts the refresh
  ASSERT_TRUE(h::wait_until([&] { return main.store().get_wishlist_count() == 1; }, 15000));
  EXPECT_EQ(count("GET", "/api/users/me/wishlist"), 1);
  const auto* games = main.store().get_store_games();
  const int review_role = games->roleNames().key("review_summary");
  EXPECT_EQ(games->data(games->index(0, 0), review_role).toString(),
            "Muito positivas (91% de 12 avaliações)");
  // Within 60 s a reinstall starts no refresh.
  load();
  ASSERT_TRUE(h::wait_until([&] { return count("GET", "/api/store/catalog") == 2; }, 10000));
  // The check that follows is for a request that must not happen, so all work has to finish first.
  ASSERT_TRUE(h::wait_for_work(runtime));  // the install and any refresh it started
  EXPECT_EQ(count("GET", "/api/users/me/wishlist"), 1);

  // Another user: the stars and the count clear at once; the refresh runs without the old list.
  ctx.app_state->with([](hl::AppStateData& d) {
    d.config.auth_token.reset();
    d.config.auth_user.reset();
  });
  // An empty user id stands for signed out. The count is checked on the very next line, so the
  // clearing can't depend on an answer from the server.
  store::sync_decorations_user(*ctx.areas->store->decorations.get(), main.store(), "");
  EXPECT_EQ(main.store().get_wishlist_count(), 0);
  server.clear_requests();
  load();
  // The load starts a new refresh although the previous one ended only moments ago, so a change of
  // user overrides the 60-second wait. Reviews are fetched without a token; the wishlist is not.
  ASSERT_TRUE(h::wait_until([&] { return count("GET", "/reviews") >= 3; }, 15000));
  ASSERT_TRUE(h::wait_for_work(runtime));  // the refresh has ended and its posts have run
  EXPECT_EQ(count("GET", "/api/users/me/wishlist"), 0);
  EXPECT_EQ(main.store().get_wishlist_count(), 0);
}

TEST(StoreReviewLabel, Cases) {
  // The full label needs a text label and a whole-number percent, and a missing "counted" is shown
  // as 0. Without those two it falls back to the total: a percent of 80.5 with a total of 12 gives
  // "12 avaliação(ões)". A total of 0, or an answer of the wrong shape, gives an empty label.
  // Negative percents and counts beyond 32 bits are shown unchanged.
  struct Case {
    const char* answer;
    const char* label;
  } cases[] = {
      {R"({"summary": {"label": "Positivas", "percent": 80, "counted": 10, "total": 12}})",
       "Positivas (80% de 10 avaliações)"},
      {R"({"summary": {"label": "Positivas", "percent": 80}})", "Positivas (80% de 0 avaliações)"},
      {R"({"summary": {"label": "Positivas", "percent": 80.5, "total": 12}})", "12 avaliação(ões)"},
      {R"({"summary": {"total": 1, "label": null}})", "1 avaliação(ões)"},
      {R"({"summary": {"total": 0}})", ""},
      {R"({})", ""},
      {R"([])", ""},
      {R"({"summary": [1]})", ""},
      {R"({"summary": {"label": "X", "percent": -3, "counted": 99999999999}})",
       "X (-3% de 99999999999 avaliações)"},
  };
  for (const auto& c : cases) {
    auto value = hl::base::json::parse(c.answer);
    // Every answer is valid JSON, so a parse failure here is a mistake in the table. The label
    // function is tested on the shape of the data, not on syntax.
    ASSERT_TRUE(value) << c.answer;
    EXPECT_EQ(hl::core::store::review_label(*value), c.label) << c.answer;
  }
}

}  // namespace

namespace {

// A picture that arrives for one game is written into that game's rows only, in place.
TEST_F(StoreInstall, APictureChangesOnlyItsGamesRowsInPlace) {
  install({row("a"), row("b"), row("c")});
  auto* games = main.store().get_store_games();
  auto* filtered = main.store().get_store_filtered_games();
  QSignalSpy changes(games, &QAbstractItemModel::dataChanged);
  QSignalSpy resets(games, &QAbstractItemModel::modelReset);
  QSignalSpy removals(games, &QAbstractItemModel::rowsRemoved);
  QSignalSpy inserts(games, &QAbstractItemModel::rowsInserted);
  QSignalSpy filtered_resets(filtered, &QAbstractItemModel::modelReset);
  // The size serves as a marker: finding a width of 32 in the row proves that it holds this
  // picture.
  QImage picture(32, 18, QImage::Format_RGB32);
  picture.fill(Qt::green);
  hl::handlers::images::PicturesWork pictures;
  // The picture is handed over directly, with no download, and is in the model when the call
  // returns.
  pictures.apply_store_picture(main.as_weak(), "b", store::StorePicture::thumbnail, picture);
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes[0][0].value<QModelIndex>().row(), 1);
  // The second argument is the bottom-right index. Together with the top-left one it shows that
  // the changed range covers a single row.
  EXPECT_EQ(changes[0][1].value<QModelIndex>().row(), 1);
  // The filtered model is included because it shows the same games, and resetting it would rebuild
  // the visible list just as much.
  EXPECT_EQ(resets.count() + removals.count() + inserts.count() + filtered_resets.count(), 0);
  const int role = games->roleNames().key("thumbnail_image");
  EXPECT_EQ(games->data(games->index(1, 0), role).value<QImage>().width(), 32);
  EXPECT_TRUE(games->data(games->index(0, 0), role).value<QImage>().isNull());
  EXPECT_TRUE(games->data(games->index(2, 0), role).value<QImage>().isNull());
}

}  // namespace

namespace {

// Decorations belong to one user: another user (or signing out) clears the stars of every row
// and record and the count at once; the same user keeps them.
TEST_F(StoreInstall, AnotherUserClearsTheStarsAtOnce) {
  // "a" is featured and is then opened, so it appears in three places: its catalog row, the
  // featured record and the game page record. All three have to lose the star.
  install({row("a", {}, true), row("b")});
  main.store().state().raise_open_store_game("a");
  store::StoreDecorations d;
  d.wishlist = {"a", "b"};
  // The owner's id is what a change of user is compared with.
  d.user_id = "u-alice";
  d.fetched_at = std::chrono::steady_clock::now();
  store::set_decorations(*ctx.areas->store->decorations.get(), d);
  store::redecorate_store_rows(*ctx.areas->store->decorations.get(), main.store());
  auto* games = main.store().get_store_games();
  const int role = games->roleNames().key("wishlisted");
  // Collects four values in a fixed order: row a, row b, the featured record and the game page
  // record.
  const auto stars = [&] {
    std::vector<bool> out;
    for (int i = 0; i < games->rowCount(); ++i)
      out.push_back(games->data(games->index(i, 0), role).toBool());
    out.push_back(main.store().get_featured_game().value("wishlisted").toBool());
    out.push_back(main.store().get_store_game().value("wishlisted").toBool());
    return out;
  };
  EXPECT_EQ(stars(), (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(main.store().get_wishlist_count(), 2);
  // Syncing with the owner's own id must change nothing, so the stars are compared again straight
  // afterwards.
  store::sync_decorations_user(*ctx.areas->store->decorations.get(), main.store(), "u-alice");
  EXPECT_EQ(stars(), (std::vector<bool>{true, true, true, true}));
  for (const char* other : {"u-bruno", ""}) {
    SCOPED_TRACE(other);
    // The previous pass cleared the decorations, so they are set and drawn again. Without this the
    // second pass would start with no stars and prove nothing.
    store::set_decorations(*ctx.areas->store->decorations.get(), d);
    store::redecorate_store_rows(*ctx.areas->store->decorations.get(), main.store());
    store::sync_decorations_user(*ctx.areas->store->decorations.get(), main.store(), other);
    EXPECT_EQ(stars(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(main.store().get_wishlist_count(), 0);
    // Accepts either outcome of the clearing, no decorations at all or decorations with an empty
    // wishlist. The has_value test comes first, so the optional is only dereferenced when it holds
    // something.
    EXPECT_FALSE(store::decorations(*ctx.areas->store->decorations.get()).has_value() &&
                 !store::decorations(*ctx.areas->store->decorations.get())->wishlist.empty());
  }
  store::set_decorations(*ctx.areas->store->decorations.get(), std::nullopt);
}

}  // namespace
