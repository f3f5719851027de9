// The store openers and the catalog filter on the main window's state: the game page from the
// store and from the library (catalog row, ownership, a game the catalog lacks), the checkout
// dialog in a clean state, and the filter's trimmed, lower-cased search.
#include "handlers/store/openers.h"

#include <gtest/gtest.h>

#include "context/app_state.h"
#include "support/ui/harness.h"
#include "ui/row_model.h"
#include "ui/store_game_item.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace store = halvolauncher::handlers::store;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

// Sets only what the openers' tests look at. Everything else in the row keeps its default.
hl::ui::StoreGameItem game_row(std::string id, std::string title, int price_cents) {
  hl::ui::StoreGameItem row;
  row.id = std::move(id);
  row.title = std::move(title);
  row.price_cents = price_cents;
  return row;
}

class StoreOpeners : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::core::config::LauncherConfig cfg;
    cfg.auth_user.emplace();
    // The cached user owns exactly one game, which is also in the catalog below. The tests compare
    // it with a game that is on sale but not owned.
    cfg.auth_user->owned_game_ids = std::vector<std::string>{"owned-game"};
    ctx.app_state = hl::make_app_state(cfg, {}, hl::core::GameId("owned-game"));
    ctx.main_window = main.as_weak();
    auto rows = std::make_shared<hl::ui::RowModel<hl::ui::StoreGameItem>>();
    // Two rows share the id "shop-game" so that the lookup has to choose. The page test expects
    // "Jogo da Loja", the first of them.
    rows->set_rows({game_row("owned-game", "Jogo Meu", 0),
                    game_row("shop-game", "Jogo da Loja", 4990),
                    game_row("shop-game", "Segunda Linha", 1)});
    main.store().set_store_games(rows);
    // Starts away from page 0, so a later 0 shows that the opener changed the page.
    main.set_current_page(1);
    store::register_callbacks(main.store(), ctx);
  }
  // Declared before ctx, so it is destroyed after it. The context holds only a weak handle to this
  // window.
  hl::ui::MainWindow main = hl::ui::MainWindow::create_without_ui();
  hl::HandlerContext ctx;
};

TEST_F(StoreOpeners, TheGamePageOpensFromTheStoreAndFromTheLibrary) {
  struct Case {
    bool from_library;
    std::string id;
    bool owned;
    std::string title;  // empty: the record carries only the id
  } cases[] = {
      {false, "shop-game", false, "Jogo da Loja"},
      {true, "owned-game", true, "Jogo Meu"},
      {false, "unknown-game", false, ""},
      {true, "unknown-game", false, ""},
  };
  // The unknown games come after known ones on purpose. The record then still holds a full game
  // when "unknown-game" opens, and any field left over from it would be noticed.
  for (const auto& c : cases) {
    // Sets the subpage, the view index and the page to values the opener must change. Without
    // this, later cases would pass on what the first one left behind.
    main.store().set_store_subpage(0);
    main.store().set_store_game_view_index(2);
    main.set_current_page(1);
    if (c.from_library)
      main.store().state().raise_open_store_game_from_library(QString::fromStdString(c.id));
    else
      main.store().state().raise_open_store_game(QString::fromStdString(c.id));
    EXPECT_EQ(main.store().get_store_game_id(), c.id);
    EXPECT_EQ(main.store().get_store_subpage(), 1);
    EXPECT_EQ(main.store().state().store_game_view_index(), 0);
    EXPECT_EQ(main.store().state().store_game_owned(), c.owned) << c.id;
    EXPECT_EQ(main.get_current_page(), 0);
    const QVariantMap game = main.store().state().store_game();
    EXPECT_EQ(game.value("id").toString().toStdString(), c.id);
    if (c.title.empty()) {
      // Only the id may remain for a game the catalog lacks.
      EXPECT_EQ(game.size(), 1) << "the previous game's fields stayed";
    } else {
      EXPECT_EQ(game.value("title").toString().toStdString(), c.title);
    }
  }
}

TEST_F(StoreOpeners, WithoutACachedUserNothingIsOwned) {
  // reset() returns nothing, so the comma lets the lambda do the reset and still return a value,
  // 0.
  ctx.app_state->with([](hl::AppStateData& d) { return d.config.auth_user.reset(), 0; });
  // The id is the one the fixture's user owned, so the missing user is the only reason for the
  // false below.
  store::open_store_game(main.store(), ctx, hl::core::GameId("owned-game"));
  EXPECT_FALSE(main.store().state().store_game_owned());
}

TEST_F(StoreOpeners, TheCheckoutOpensClean) {
  // Every field is first filled with something left over from an earlier purchase, so a field the
  // opener forgot would show up.
  main.store().set_checkout_tagline("old");
  main.store().set_checkout_price_text("R$ 1,00");
  main.store().set_checkout_price_cents(100);
  main.store().set_checkout_message("falhou");
  main.store().set_checkout_busy(true);
  main.store().set_checkout_done(true);
  main.store().state().raise_open_checkout("shop-game");
  const auto& s = main.state();
  EXPECT_EQ(s.store()->checkout_game_id().toStdString(), "shop-game");
  // The title is the one text not left empty: it shows the id.
  EXPECT_EQ(s.store()->checkout_title().toStdString(), "shop-game");
  EXPECT_EQ(s.store()->checkout_tagline().toStdString(), "");
  EXPECT_EQ(s.store()->checkout_price_text().toStdString(), "");
  EXPECT_EQ(s.store()->checkout_price_cents(), 0);
  EXPECT_EQ(s.store()->checkout_message().toStdString(), "");
  EXPECT_FALSE(s.store()->checkout_busy());
  EXPECT_FALSE(s.store()->checkout_done());
  EXPECT_TRUE(main.store().get_checkout_visible());
}

TEST_F(StoreOpeners, TheFilterKeepsTheCategoryAndNormalisesTheSearch) {
  EXPECT_EQ(*ctx.areas->store->catalog_filter.get(), store::CatalogFilter{});
  struct Case {
    std::string category;
    std::string search;
    store::CatalogFilter captured;
  } cases[] = {
      {"acao", "  Halvo RUN \t", {"acao", "halvo run"}},
      {" RPG ", "ÁGUA", {" RPG ", "água"}},
      {"", "   ", {"", ""}},
  };
  // The category is taken exactly as set, so " RPG " keeps its spaces. Only the search is
  // normalised: "  Halvo RUN \t" becomes "halvo run", and a search of spaces becomes empty. "ÁGUA"
  // must become "água", so lower-casing has to reach beyond ASCII.
  for (const auto& c : cases) {
    main.store().set_store_category(c.category);
    main.store().set_store_search_text(c.search);
    // Each capture writes over the same shared filter, so the last case also shows that an empty
    // search replaces the one before it.
    store::capture_catalog_filter(*ctx.areas->store->catalog_filter.get(), main.store());
    EXPECT_EQ(*ctx.areas->store->catalog_filter.get(), c.captured) << c.search;
  }
}

}  // namespace
