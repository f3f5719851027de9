// The store's wishlist page offscreen in the real main window: texts, fonts, colours, layout
// numbers and accessible names of the page, its empty state and its rows; the rows' two actions;
// the featured carousel's screenshot grid; and the page against the devserver's real wishlist
// (remove, the empty state after the last, open a game) through the store handlers.
#include <QAbstractItemModel>
#include <QFont>
#include <QQmlProperty>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "context/app_state.h"
#include "context/backend.h"
#include "core/runtime.h"
#include "handlers/store/catalog.h"
#include "handlers/store/decorations.h"
#include "handlers/store/openers.h"
#include "support/devserver.h"
#include "support/ui/harness.h"
#include "ui/row_model.h"
#include "ui/store_game_item.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace store = halvolauncher::handlers::store;
namespace h = halvotest::ui;

// Checks the wishlist page and the featured carousel by measuring live items in a real main
// window. The base fixture builds a new window per test and ties a handler context to it; a test
// then installs catalog rows, switches the store sub-page and looks items up by name to compare
// geometry, colours, fonts and texts. Resizes, page changes and model updates need a wait or a
// polish before anything is measured. The second fixture adds a development server, a runtime and
// the registered store handlers, signs in and loads the catalog, so clicks there end in HTTP
// requests that the tests count.
int main(int argc, char** argv) { return h::run_screenshot_tests(argc, argv); }

namespace {

// Builds a catalog row with the fields the tests read; a test then overrides the ones its case
// depends on, such as coming_soon or the pictures.
ui::StoreGameItem game(std::string id, std::string title, int price_cents, bool wishlisted) {
  ui::StoreGameItem g;
  g.id = std::move(id);
  g.title = std::move(title);
  // Reads g.title because the title parameter was moved from on the line before.
  g.tagline = "Uma aventura de " + g.title;
  g.price_cents = price_cents;
  // Whole reais come from integer division and the cents are always written as 90: 4990 gives "R$
  // 49,90" and 0 gives "GRÁTIS". The text matches price_cents only for amounts ending in 90, so
  // keep to those or 0.
  g.price_text = price_cents == 0 ? "GRÁTIS" : "R$ " + std::to_string(price_cents / 100) + ",90";
  g.release_date = "2024-09-12";
  g.wishlisted = wishlisted;
  return g;
}

// A plain coloured image is enough for an item to count as having a picture; the default 64 x 36
// is 16:9.
QImage picture(QColor color, int w = 64, int h = 36) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// Holds the window, the handler context and a log of raised callbacks. GoogleTest makes a new
// instance for each test, so no row or call carries over through these members.
class Wishlist : public ::testing::Test {
 protected:
  void SetUp() override {
    // Decorations are emptied here and again in TearDown, so a test neither starts with another's
    // nor leaves its own behind.
    store::set_decorations(*ctx.areas->store->decorations.get(), std::nullopt);
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    // Creation can fail, so the window lives in an optional that is filled after the check; the
    // helpers below dereference it without testing.
    win.emplace(std::move(*w));
    ctx.app_state = hl::make_app_state({}, {}, hl::core::GameId("x"));
    ctx.main_window = win->as_weak();
    win->window()->resize(1040, 640);
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    // Parks the pointer in the bottom right corner of the 1040 x 640 window, so that the resting
    // colours are read before a test hovers something on purpose.
    h::hover_away(win->window(), {1000, 600});
    win->set_current_page(0);
    h::polish();
  }
  void TearDown() override {
    store::set_decorations(*ctx.areas->store->decorations.get(), std::nullopt);
  }
  QQuickItem* item(const std::string& name) {
    return h::find_item(win->window(), QString::fromStdString(name));
  }
  // Replaces the catalog through the same store handler code the application uses, then waits so
  // that measurements see the settled layout.
  void install(std::vector<ui::StoreGameItem> rows) {
    store::install_catalog(win->store(), ctx, std::move(rows));
    h::wait_for_animations();
  }
  void show_wishlist() {
    // Sub-page 2 is the wishlist; the tests also use 0 for the featured page and 1 for a game's
    // page.
    win->store().set_store_subpage(2);
    h::wait_for_animations();
  }
  void resize(int w, int hgt) {
    win->window()->resize(w, hgt);
    // The new size may not be in effect when resize returns, so geometry is read only after the
    // window reports it.
    h::wait_for_size(win->window(), QSize(w, hgt));
  }
  // Scene x of an item relative to the page.
  double x_in_page(QQuickItem* it) {
    return h::scene_rect(it).x() - h::scene_rect(item("wishlist_scroll")).x();
  }

  // Members are destroyed in reverse order, so the call log and the context go before the window
  // does.
  std::optional<ui::MainWindow> win;
  hl::HandlerContext ctx;
  std::vector<std::string> calls;
};

TEST_F(Wishlist, HeaderEmptyStateAndMarginsByWidth) {
  // Catalog rows that are not wishlisted take no room: the page shows only the empty state.
  install({game("a", "Alfa", 990, false), game("b", "Beta", 990, false)});
  show_wishlist();
  struct Text {
    const char* name;
    const char* text;
    int size;
    int weight;
    const char* color;
    Qt::Alignment align;
  } texts[] = {
      {"wishlist_title", "Sua lista de desejos", 22, 900, "#ffffff", Qt::AlignLeft},
      {"wishlist_subtitle",
       "Avisamos você quando um jogo da lista for lançado ou entrar em promoção.", 12, 400,
       "#a3a3a3", Qt::AlignLeft},
      {"wishlist_empty_title", "Sua lista de desejos está vazia", 14, 800, "#ffffff",
       Qt::AlignHCenter},
      {"wishlist_empty_hint",
       "Na página de um jogo, use \"♡ Lista de desejos\" para acompanhar lançamentos e "
       "promoções.",
       12, 400, "#a3a3a3", Qt::AlignHCenter},
  };
  for (const auto& t : texts) {
    auto* it = item(t.name);
    // A missing item ends the test here, before the null pointer would be read below.
    ASSERT_NE(it, nullptr) << t.name;
    const QString expected = QString::fromUtf8(t.text);
    EXPECT_EQ(h::text_of(it), expected) << t.name;
    EXPECT_EQ(h::accessible_role(it), QAccessible::StaticText) << t.name;
    EXPECT_EQ(h::accessible_text(it), expected) << t.name;
    const QFont font = it->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), t.size) << t.name;
    EXPECT_EQ(static_cast<int>(font.weight()), t.weight) << t.name;
    EXPECT_EQ(h::color_of(it), QColor(t.color)) << t.name;
    // The mask keeps the low four bits, where Qt puts the horizontal flags compared here: 1 for
    // left and 4 for horizontally centred.
    EXPECT_EQ(it->property("horizontalAlignment").toInt() & 0xf, t.align.toInt()) << t.name;
  }
  // The named item stays in the page whether or not the empty state is shown; its "item" property
  // holds the loaded box and is null once there are rows.
  auto* box = item("wishlist_empty")->property("item").value<QQuickItem*>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(h::color_of(box), QColor("#1b1b1b"));
  EXPECT_EQ(h::color_of(box, "border.color"), QColor("#262626"));
  EXPECT_DOUBLE_EQ(QQmlProperty::read(box, "border.width").toDouble(), 1);
  EXPECT_DOUBLE_EQ(box->property("radius").toDouble(), 8);
  // The two texts form one block, 6 apart, centred in the 140 px box.
  auto b = h::scene_rect(box);
  auto t1 = h::scene_rect(item("wishlist_empty_title"));
  auto t2 = h::scene_rect(item("wishlist_empty_hint"));
  EXPECT_DOUBLE_EQ(b.height(), 140);
  EXPECT_DOUBLE_EQ(t2.y() - t1.bottom(), 6);
  // Equal space above the first text and below the second means the block is centred; one pixel of
  // tolerance allows for rounding when the spare height is odd.
  EXPECT_NEAR(t1.y() - b.y(), b.bottom() - t2.bottom(), 1);

  // Vertical stack: 24 above the title, 12 between slots; margins take what is beyond 1280.
  struct Case {
    int window;
    // The content stops growing at 1232, which is 1280 less two margins of 24. Beyond that each
    // side takes half of the excess: at 1600 it is 24 + 320 / 2 = 184, and at 1680 it is 24 + 400
    // / 2 = 224.
    double margin;
  } cases[] = {{1000, 24}, {1280, 24}, {1600, 184}, {1680, 224}};
  for (const auto& c : cases) {
    resize(c.window, 640);
    auto title = h::scene_rect(item("wishlist_title"));
    auto subtitle = h::scene_rect(item("wishlist_subtitle"));
    // The box pointer from before the loop is reused, so the empty state has to survive the
    // resizes rather than be built again.
    auto empty = h::scene_rect(box);
    const auto page = h::scene_rect(item("wishlist_scroll"));
    EXPECT_DOUBLE_EQ(title.x() - page.x(), c.margin) << c.window;
    EXPECT_DOUBLE_EQ(title.width(), c.window - 2 * c.margin) << c.window;
    EXPECT_DOUBLE_EQ(empty.x() - page.x(), c.margin) << c.window;
    EXPECT_DOUBLE_EQ(empty.width(), c.window - 2 * c.margin) << c.window;
    EXPECT_DOUBLE_EQ(title.y() - page.y(), 24) << c.window;
    EXPECT_DOUBLE_EQ(subtitle.y() - title.bottom(), 12) << c.window;
    EXPECT_DOUBLE_EQ(empty.y() - subtitle.bottom(), 12) << c.window;
  }
  // The wishlist model is filtered: it has no rows although the catalog holds two games.
  EXPECT_EQ(win->store().get_wishlist_games()->rowCount(), 0);
  EXPECT_EQ(item("wishlist_row_0"), nullptr);
  resize(1040, 640);
  h::grab(win->window(), "wishlist_empty");
}

TEST_F(Wishlist, RowsLayoutTextsAndColours) {
  // The four wishlisted games cover the cases of the third text line. A coming game without a date
  // reads "em breve", one with a date shows that date, a released game shows its review summary,
  // and a released game without reviews shows nothing.
  auto soon = game("soon", "Tides of Iron", 7990, true);
  soon.coming_soon = true;
  soon.release_date = "";
  auto dated = game("dated", "Ashen Crown", 12990, true);
  dated.coming_soon = true;
  dated.release_date = "março de 2027";
  auto reviewed = game("reviewed", "Nebula Drift", 4990, true);
  // The row also keeps the release date set by game(), so the expected text shows that a released
  // game's date is not printed in its place.
  reviewed.review_summary = "Muito positivas (92%)";
  reviewed.discount_percent = 20;
  reviewed.original_price_text = "R$ 62,40";
  reviewed.cover_image = picture("#335577", 60, 84);
  // 120 wide letters at 15 px cannot fit the 627 px text column, which forces the ellipsis checked
  // further down.
  auto long_title = game("long", std::string(120, 'W'), 0, true);
  long_title.thumbnail_image = picture("#775533");
  // Three rows off the wishlist lie between the first two wishlisted ones.
  install({reviewed, game("x1", "X1", 990, false), game("x2", "X2", 990, false),
           game("x3", "X3", 990, false), soon, dated, long_title});
  show_wishlist();
  EXPECT_EQ(item("wishlist_empty")->property("item").value<QQuickItem*>(), nullptr);

  struct Row {
    const char* title;
    const char* third;
  } rows[] = {{"Nebula Drift", "Muito positivas (92%)"},
              {"Tides of Iron", "Lançamento: em breve"},
              {"Ashen Crown", "Lançamento: março de 2027"},
              {nullptr, ""}};
  // The window width less the two margins of 24, which gives 992. The text column is then 992 -
  // 365 = 627 wide and ends at 798, and the price column runs from 812 to 982, leaving 10 at the
  // right edge.
  const double cw = 1040 - 48;
  for (int i = 0; i < 4; ++i) {
    auto* row = item("wishlist_row_" + std::to_string(i));
    ASSERT_NE(row, nullptr) << i;
    auto r = h::scene_rect(row);
    EXPECT_DOUBLE_EQ(r.height(), 104) << i;
    EXPECT_DOUBLE_EQ(r.width(), cw) << i;
    EXPECT_DOUBLE_EQ(x_in_page(row), 24) << i;
    // The long title has no expected string here; its row is checked for truncation instead.
    if (rows[i].title != nullptr) {
      EXPECT_EQ(h::text_of(h::find_item(row, "wishlist_row_title")),
                QString::fromUtf8(rows[i].title));
    }
    auto* third = h::find_item(row, "wishlist_row_release");
    EXPECT_EQ(h::text_of(third), QString::fromUtf8(rows[i].third)) << i;
    EXPECT_EQ(h::accessible_text(third), QString::fromUtf8(rows[i].third)) << i;
    // Columns: cover 147 at (10, 10), texts at 171 and CW - 365 wide, the price column 170 wide
    // at CW - 180, the 170 x 26 button.
    auto cover = h::scene_rect(h::find_item(row, "wishlist_row_cover"));
    // The cover is compared relative to its row, so the same numbers hold for all four: 10 above,
    // 84 of picture and 10 below make up the row height of 104.
    EXPECT_EQ(QRectF(cover.x() - r.x(), cover.y() - r.y(), cover.width(), cover.height()),
              QRectF(10, 10, 147, 84))
        << i;
    auto texts = h::scene_rect(h::find_item(row, "wishlist_row_texts"));
    EXPECT_DOUBLE_EQ(texts.x() - r.x(), 171) << i;
    EXPECT_DOUBLE_EQ(texts.width(), cw - 365) << i;
    auto side = h::scene_rect(h::find_item(row, "wishlist_row_side"));
    EXPECT_DOUBLE_EQ(side.x() - r.x(), cw - 180) << i;
    EXPECT_DOUBLE_EQ(side.width(), 170) << i;
    auto button = h::scene_rect(h::find_item(row, "wishlist_row_remove"));
    EXPECT_EQ(button.size(), QSizeF(170, 26)) << i;
  }
  // No gaps for rows off the wishlist: the second card starts 104 + 12 below the first.
  EXPECT_DOUBLE_EQ(
      h::scene_rect(item("wishlist_row_1")).y() - h::scene_rect(item("wishlist_row_0")).y(), 116);

  auto* first = item("wishlist_row_0");
  // The value's type picks the comparison: a QColor is compared as a colour and anything else as a
  // double, so write numbers as floating literals in line with the rest of the table.
  struct Look {
    const char* name;
    const char* property;
    QVariant value;
  } looks[] = {
      {"wishlist_row_card", "color", QColor("#1b1b1b")},
      {"wishlist_row_card", "border.color", QColor("#262626")},
      {"wishlist_row_card", "radius", 8.0},
      {"wishlist_row_remove", "color", QColor(0, 0, 0, 0)},
      {"wishlist_row_remove", "border.color", QColor("#383838")},
      {"wishlist_row_remove", "radius", 4.0},
      {"wishlist_row_remove_label", "color", QColor("#a3a3a3")},
      {"wishlist_row_title", "color", QColor("#ffffff")},
      {"wishlist_row_tagline", "color", QColor("#a3a3a3")},
      {"wishlist_row_release", "color", QColor("#6f6f6f")},
      {"wishlist_row_cover", "corner_radius", 5.0},
      {"wishlist_row_cover", "title_font_size", 11.0},
  };
  for (const auto& l : looks) {
    auto* it = h::find_item(first, l.name);
    ASSERT_NE(it, nullptr) << l.name;
    if (l.value.typeId() == QMetaType::QColor)
      EXPECT_EQ(h::color_of(it, l.property), l.value.value<QColor>()) << l.name << l.property;
    else
      EXPECT_DOUBLE_EQ(it->property(l.property).toDouble(), l.value.toDouble()) << l.name;
  }
  struct Font {
    const char* name;
    int size, weight;
  } fonts[] = {{"wishlist_row_title", 15, 800},
               {"wishlist_row_tagline", 11, 400},
               {"wishlist_row_release", 11, 400},
               {"wishlist_row_remove_label", 11, 600}};
  for (const auto& f : fonts) {
    const QFont font = h::find_item(first, f.name)->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), f.size) << f.name;
    EXPECT_EQ(static_cast<int>(font.weight()), f.weight) << f.name;
  }
  auto* label = h::find_item(first, "wishlist_row_remove_label");
  EXPECT_EQ(h::text_of(label), "Remover da lista");
  EXPECT_EQ(h::accessible_text(label), "Remover da lista");
  EXPECT_EQ(h::text_of(h::find_item(first, "wishlist_row_tagline")),
            "Uma aventura de Nebula Drift");
  // The first row is the one with a discount of 20 percent, so its badge has to show.
  EXPECT_TRUE(h::find_item(first, "discount_badge")->isVisible());

  // The cover: the cover picture, else the thumbnail; a long title ends in an ellipsis.
  auto* cover = h::find_item(first, "wishlist_row_cover");
  EXPECT_TRUE(cover->property("has_picture").toBool());
  EXPECT_TRUE(h::find_item(cover, "cover_box_image")->isVisible());
  auto* last = item("wishlist_row_3");
  // This game has a thumbnail but no cover picture, so the fallback image is the visible one.
  EXPECT_TRUE(h::find_item(h::find_item(last, "wishlist_row_cover"), "cover_box_fallback_image")
                  ->isVisible());
  EXPECT_TRUE(h::find_item(last, "wishlist_row_title")->property("truncated").toBool());
  // The second row was given neither picture, so its cover must report none.
  EXPECT_FALSE(
      h::find_item(item("wishlist_row_1"), "wishlist_row_cover")->property("has_picture").toBool());
  h::grab(win->window(), "wishlist_rows");

  // Hover: the card lights under the pointer; the button and its label under theirs.
  h::hover(h::find_item(first, "wishlist_row_area"), {300, 50});
  h::polish();
  EXPECT_EQ(h::color_of(h::find_item(first, "wishlist_row_card")), QColor("#222222"));
  EXPECT_EQ(h::color_of(h::find_item(first, "wishlist_row_remove")), QColor(0, 0, 0, 0));
  h::hover(h::find_item(first, "wishlist_row_remove_area"));
  h::polish();
  EXPECT_EQ(h::color_of(h::find_item(first, "wishlist_row_remove")), QColor("#7f1d1d"));
  EXPECT_EQ(h::color_of(label), QColor("#ffffff"));
  h::grab(win->window(), "wishlist_row_remove_hovered");
}

TEST_F(Wishlist, RemoveRaisesTheToggleAndACardClickOpensTheGame) {
  // These callbacks only record the id and change no data, so the test sees what the page itself
  // does on a click and what it leaves to the handlers.
  win->store().on_toggle_wishlist(
      [this](const std::string& id) { calls.push_back("wishlist:" + id); });
  win->store().on_open_store_game_from_library(
      [this](const std::string& id) { calls.push_back("open:" + id); });
  auto a = game("nebula-drift", "Nebula Drift", 4990, true);
  a.owned = true;
  auto rows = std::vector{a, game("pixel-harvest", "Pixel Harvest", 0, true)};
  install(rows);
  show_wishlist();

  h::click(h::find_item(item("wishlist_row_1"), "wishlist_row_remove_area"));
  // A single entry shows that the button keeps the click to itself: the card beneath it must not
  // open the game as well.
  EXPECT_EQ(calls, std::vector<std::string>{"wishlist:pixel-harvest"});
  EXPECT_EQ(win->store().get_store_subpage(), 2);

  // A toggle off the wishlist removes the row at once; the empty state waits for the count.
  auto* games = dynamic_cast<ui::RowModel<ui::StoreGameItem>*>(win->store().get_store_games());
  ASSERT_NE(games, nullptr);
  auto changed = games->at(1);
  changed.wishlisted = false;
  games->set_row(1, changed);
  h::polish();
  EXPECT_EQ(item("wishlist_row_1"), nullptr);
  EXPECT_NE(item("wishlist_row_0"), nullptr);

  calls.clear();
  // Any value other than 0 will do: it lets the later check tell a reset to the first view from a
  // value that was never touched.
  win->store().set_store_game_view_index(3);
  // At x = 400 the click lands in the text column, well left of the remove button.
  h::click(h::find_item(item("wishlist_row_0"), "wishlist_row_area"), {400, 30});
  EXPECT_EQ(calls, std::vector<std::string>{"open:nebula-drift"});
  EXPECT_EQ(win->store().get_store_game_id(), "nebula-drift");
  // Ownership and price are on the game page's state right after the click, with no server
  // involved, so they must come from the row that was clicked.
  EXPECT_TRUE(win->store().state().store_game_owned());
  EXPECT_EQ(win->store().state().store_game_price_text(), "R$ 49,90");
  EXPECT_EQ(win->store().state().store_game_price_cents(), 4990);
  EXPECT_EQ(win->store().state().store_game_view_index(), 0);
  EXPECT_EQ(win->store().get_store_subpage(), 1);
  h::polish();
  // Leaving the wishlist destroys its page. Item pointers taken before a page change must not be
  // used after it; look the items up again.
  EXPECT_EQ(item("wishlist_scroll"), nullptr);

  // Back on the wishlist: rebuilt and scrolled to the top.
  show_wishlist();
  EXPECT_DOUBLE_EQ(item("wishlist_scroll")->property("contentY").toDouble(), 0);
}

TEST_F(Wishlist, ScrollsWhenTheRowsDoNotFit) {
  std::vector<ui::StoreGameItem> rows;
  for (int i = 0; i < 8; ++i) rows.push_back(game("g" + std::to_string(i), "Jogo", 990, true));
  install(rows);
  show_wishlist();
  auto* scroll = item("wishlist_scroll");
  const double title = item("wishlist_title")->height();
  const double subtitle = item("wishlist_subtitle")->height();
  // Each row adds the gap above it and its own height, so eight rows take 8 * 116 = 928. With 24
  // above the title, 12 before the subtitle and 40 below the last row that is 1004 plus the two
  // text heights, more than the 640 high window.
  EXPECT_DOUBLE_EQ(scroll->property("contentHeight").toDouble(),
                   24 + title + 12 + subtitle + 8 * (12 + 104) + 40);
  EXPECT_GT(scroll->property("contentHeight").toDouble(), scroll->height());
}

// Measures the column first without a grid, then with one, then in windows too short for both
// rows, and last without it again to see that the column returns to its first position.
TEST_F(Wishlist, FeaturedScreenshotGrid) {
  win->store().set_store_subpage(0);
  auto featured = game("nebula-drift", "Nebula Drift", 4990, false);
  featured.is_featured = true;
  install({featured});
  resize(1280, 900);  // content width 1232: room for both rows of the grid
  EXPECT_EQ(item("featured_screenshots")->property("item").value<QQuickItem*>(), nullptr);
  // The baseline for the later checks: the genres move down by the height of the grid plus its
  // spacing and must come back to exactly this y.
  const double genres_without = h::scene_rect(item("featured_genres")).y();
  const double tagline_bottom = h::scene_rect(item("featured_tagline")).bottom();

  // One screenshot: the grid with it top left and three bare frames.
  auto record = ui::row_map(featured);
  // The screenshot is added to the map form of the row under its own key; the later steps reuse
  // this record, so the picture stays in place for them.
  record.insert("screenshot_1_image", picture("#557733", 320, 240));
  win->store().set_featured_game(record);
  h::wait_for_animations();
  auto* grid = item("featured_screenshots")->property("item").value<QQuickItem*>();
  ASSERT_NE(grid, nullptr);
  const auto panel = h::scene_rect(item("featured_info_panel"));
  const auto g = h::scene_rect(grid);
  // A panel of 38 percent of 1232 is 468.16 wide. Taking off two side margins of 18 and the gap of
  // 6 leaves 426.16, so a cell is 213.08 wide and, at 16:9, about 119.86 high.
  const double cell_h = (1232 * 0.38 - 42) * 0.5 * 9 / 16;
  const double cell_w = (panel.width() - 36 - 6) / 2;
  EXPECT_DOUBLE_EQ(g.x() - panel.x(), 18);
  EXPECT_DOUBLE_EQ(g.width(), panel.width() - 36);
  EXPECT_NEAR(g.height(), 2 * cell_h + 6, 1e-3);
  EXPECT_DOUBLE_EQ(g.y() - tagline_bottom, 10);
  // The genres move by the grid's height plus the spacing of 10, about 255.7 in all. The tolerance
  // absorbs the fractions in the cell height.
  EXPECT_NEAR(h::scene_rect(item("featured_genres")).y() - genres_without, 2 * cell_h + 6 + 10,
              1e-3);
  struct Cell {
    int n;
    double x, y;
    // Just the first cell has an image; the other three keep their size and frame, so the grid
    // does not change shape while screenshots are missing.
    bool picture;
  } cells[] = {{1, 0, 0, true},
               {2, cell_w + 6, 0, false},
               {3, 0, cell_h + 6, false},
               {4, cell_w + 6, cell_h + 6, false}};
  for (const auto& c : cells) {
    auto* cell = item("featured_screenshot_" + std::to_string(c.n));
    auto r = h::scene_rect(cell);
    EXPECT_NEAR(r.x() - g.x(), c.x, 1e-3) << c.n;
    EXPECT_NEAR(r.y() - g.y(), c.y, 1e-3) << c.n;
    EXPECT_NEAR(r.width(), cell_w, 1e-3) << c.n;
    EXPECT_NEAR(r.height(), cell_h, 1e-3) << c.n;
    EXPECT_DOUBLE_EQ(cell->property("corner_radius").toDouble(), 4) << c.n;
    EXPECT_EQ(cell->property("has_picture").toBool(), c.picture) << c.n;
    EXPECT_EQ(h::text_of(h::find_item(cell, "cover_box_title")), "") << c.n;
  }
  h::grab(win->window(), "store_featured_screenshots");

  // A card too short for both rows shows the rows that fit, so the genres, the review line and
  // the action row never overlap: one row at content width 1000 (window 1048) and at the
  // default and the minimum window, with a review line.
  record.insert("review_summary", "Muito positivas");
  win->store().set_featured_game(record);
  struct Fit {
    int window;
    int rows;
  } fits[] = {{1048, 1}, {1040, 1}, {980, 1}};
  for (const auto& f : fits) {
    resize(f.window, 640);
    h::polish();
    auto* shown = item("featured_screenshots")->property("item").value<QQuickItem*>();
    // No grid at all counts as 0 rows, so a column that drops the grid fails the count instead of
    // crashing on a null pointer.
    EXPECT_EQ(shown ? shown->property("rows").toInt() : 0, f.rows) << f.window;
    const auto action = h::scene_rect(item("featured_action_row"));
    const auto review = h::scene_rect(item("featured_review_line"));
    EXPECT_LE(h::scene_rect(item("featured_genres")).bottom(), review.top()) << f.window;
    EXPECT_LE(review.bottom(), action.top()) << f.window;
    if (shown) {
      EXPECT_LE(h::scene_rect(shown).bottom(), h::scene_rect(item("featured_genres")).top());
    }
  }
  record.remove("review_summary");
  // Back to the size at which the baseline was measured; at another size the comparison with
  // genres_without would mean nothing.
  resize(1280, 900);

  // A game whose first screenshot has not arrived: no grid, the column closes up.
  win->store().set_featured_game(ui::row_map(featured));
  h::wait_for_animations();
  EXPECT_EQ(item("featured_screenshots")->property("item").value<QQuickItem*>(), nullptr);
  EXPECT_DOUBLE_EQ(h::scene_rect(item("featured_genres")).y(), genres_without);
}

// ---- Against the devserver -------------------------------------------------------------------

class WishlistBackend : public Wishlist {
 protected:
  void SetUp() override {
    Wishlist::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // code below would go on with a window that may not exist.
    if (HasFatalFailure()) return;
    ctx.main_window = win->as_weak();
    ctx.app_state->with([&](hl::AppStateData& d) { d.config.api_url = server.base_url(); });
    ctx.runtime = &runtime;
    ctx.backend = hl::make_shared_backend(server.base_url());
    store::register_callbacks(win->store(), ctx);
    const std::string token = server.login("alice", "alice123");
    // The token and user are stored before the load starts, so that the catalog is loaded for a
    // signed-in user and the wishlist is requested too.
    ctx.app_state->with([&](hl::AppStateData& d) {
      d.config.auth_token = token;
      d.config.auth_user.emplace();
      d.config.auth_user->id = "u-alice";
    });
    store::load_catalog(ctx, *ctx.backend->current(), store::owned_game_ids(ctx), win->as_weak(),
                        store::next_load_number());
    ASSERT_TRUE(h::wait_until([&] { return win->store().get_store_catalog_loaded(); }, 10000));
    // The signed-in user's wishlist refresh has landed before the test changes the list.
    ASSERT_TRUE(
        h::wait_until([&] { return requests("GET", "/api/users/me/wishlist") == 1; }, 10000));
    h::wait_for_animations();
  }
  // Counts the logged requests whose method and target both match exactly; a query string in the
  // target would make it a different one.
  int requests(const std::string& method, const std::string& target) {
    int n = 0;
    for (const auto& r : server.requests())
      if (r["method"] == method && r["target"] == target) ++n;
    return n;
  }
  // Raises the signal directly, so a game can be added without opening its page, then waits for
  // the handler's result. count_after is the expected total, not the change. A timeout is recorded
  // as a failure, but the calling test carries on.
  void toggle(const std::string& id, int count_after) {
    win->store().state().raise_toggle_wishlist(QString::fromStdString(id));
    ASSERT_TRUE(
        h::wait_until([&] { return win->store().get_wishlist_count() == count_after; }, 10000))
        << id;
    h::polish();
  }

  // The runtime is declared after the server and so is destroyed before it; both go before the
  // base fixture's context and window, and the context's pointer to the runtime is valid for the
  // whole test.
  halvotest::DevServer server;
  hl::core::runtime::Runtime runtime;
};

TEST_F(WishlistBackend, RemoveUntilEmptyThenOpenAGame) {
  // The later game in the catalog is added first, so the order of adding and the catalog order
  // differ and the row checks can tell them apart.
  toggle("tides-of-iron", 1);
  toggle("nebula-drift", 2);
  show_wishlist();
  // Catalog order, not the order of adding.
  EXPECT_EQ(h::text_of(h::find_item(item("wishlist_row_0"), "wishlist_row_title")), "Nebula Drift");
  EXPECT_EQ(h::text_of(h::find_item(item("wishlist_row_1"), "wishlist_row_title")),
            "Tides of Iron");
  h::grab(win->window(), "wishlist_demo_rows");

  h::click(h::find_item(item("wishlist_row_0"), "wishlist_row_remove_area"));
  // The handler finishes after the click returns, so the test waits for the count before it reads
  // the request log, the notice or the rows.
  ASSERT_TRUE(h::wait_until([&] { return win->store().get_wishlist_count() == 1; }, 10000));
  h::polish();
  EXPECT_EQ(requests("DELETE", "/api/users/me/wishlist/nebula-drift"), 1);
  EXPECT_EQ(win->state().notice_title(), "LISTA DE DESEJOS");
  EXPECT_EQ(win->state().notice_message(), "Removido da sua lista de desejos.");
  EXPECT_EQ(win->store().get_store_subpage(), 2);
  EXPECT_EQ(h::text_of(h::find_item(item("wishlist_row_0"), "wishlist_row_title")),
            "Tides of Iron");
  EXPECT_EQ(item("wishlist_row_1"), nullptr);
  EXPECT_EQ(item("wishlist_empty")->property("item").value<QQuickItem*>(), nullptr);

  // The remaining game has moved up to index 0, so the same row name now refers to Tides of Iron.
  h::click(h::find_item(item("wishlist_row_0"), "wishlist_row_remove_area"));
  ASSERT_TRUE(h::wait_until([&] { return win->store().get_wishlist_count() == 0; }, 10000));
  h::polish();
  EXPECT_EQ(item("wishlist_row_0"), nullptr);
  EXPECT_NE(item("wishlist_empty")->property("item").value<QQuickItem*>(), nullptr);
  h::grab(win->window(), "wishlist_demo_empty");

  // The backend's list is empty too: a fresh load shows no wishlisted game.
  const int fetched = requests("GET", "/api/users/me/wishlist");
  // Clears the locally held decorations, so the count checked after the reload rests on what the
  // server returns and not on what the removals left in memory.
  store::set_decorations(*ctx.areas->store->decorations.get(), std::nullopt);
  store::load_catalog(ctx, *ctx.backend->current(), store::owned_game_ids(ctx), win->as_weak(),
                      store::next_load_number());
  ASSERT_TRUE(
      h::wait_until([&] { return requests("GET", "/api/users/me/wishlist") > fetched; }, 10000));
  h::wait_for_animations();
  EXPECT_EQ(win->store().get_wishlist_count(), 0);

  // Opening a game from its card: the game page's sub-page and the details load for it.
  toggle("pixel-harvest", 1);
  h::click(h::find_item(item("wishlist_row_0"), "wishlist_row_area"), {400, 30});
  EXPECT_EQ(win->store().get_store_subpage(), 1);
  EXPECT_EQ(win->store().get_store_game_id(), "pixel-harvest");
  // Pixel Harvest is free in the server's catalog, so its price on the game page is 0.
  EXPECT_EQ(win->store().state().store_game_price_cents(), 0);
  // Exactly one request for the details: opening the card must trigger the load, and must not
  // trigger it twice.
  ASSERT_TRUE(
      h::wait_until([&] { return requests("GET", "/api/store/game/pixel-harvest") == 1; }, 10000));
  EXPECT_EQ(win->store().get_store_game().value("id").toString(), "pixel-harvest");
}

}  // namespace
