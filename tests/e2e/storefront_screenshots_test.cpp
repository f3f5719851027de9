// The store tab offscreen in the real main window: the header's geometry and tabs, the search
// edit's order of callbacks, the home's states (loading, failed first load, empty catalog,
// results, no match), the all-games rows and chips, and screenshots of those states.
#include <QAbstractItemModel>
#include <QFont>
#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "context/app_state.h"
#include "core/auth/client.h"
#include "core/runtime.h"
#include "core/store/client.h"
#include "handlers/images/images.h"
#include "handlers/store/catalog.h"
#include "handlers/store/openers.h"
#include "handlers/store/rows.h"
#include "support/devserver.h"
#include "support/services.h"
#include "support/temp_dir.h"
#include "support/ui/animation_clock.h"
#include "support/ui/harness.h"
#include "ui/engine.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace store = halvolauncher::handlers::store;
namespace h = halvotest::ui;

// The basic render loop drives animations from the UI thread, so the page's fade can be read on
// the test's animation clock.
int main(int argc, char** argv) {
  ::setenv("QSG_RENDER_LOOP", "basic", 1);
  return h::run_screenshot_tests(argc, argv);
}

namespace {

// The store home's pictures through the image loaders; no other picture loads.
struct HomePictures final : halvotest::NoPictures {
  explicit HomePictures(std::shared_ptr<hl::handlers::images::PicturesWork> loaders)
      : loaders(std::move(loaders)) {}
  void load_store_home_media(const hl::ui::Weak<hl::ui::MainWindow>& main,
                             const std::vector<hl::ui::StoreGameItem>& items,
                             const std::vector<std::string>& carousel_ids) override {
    loaders->load_store_home_media(main, items, carousel_ids);
  }
  std::shared_ptr<hl::handlers::images::PicturesWork> loaders;
};

ui::StoreGameItem game(std::string id, std::string title, std::vector<std::string> genres,
                       int price_cents, bool coming_soon = false) {
  ui::StoreGameItem g;
  g.id = std::move(id);
  g.title = std::move(title);
  g.genres = std::move(genres);
  for (std::size_t i = 0; i < g.genres.size(); ++i) g.genres_text += (i ? " · " : "") + g.genres[i];
  g.price_cents = price_cents;
  g.price_text = price_cents == 0 ? "GRÁTIS" : "R$ " + std::to_string(price_cents / 100) + ",00";
  g.coming_soon = coming_soon;
  g.release_date = coming_soon ? "" : "2024-09-12";
  g.supports_linux = true;
  return g;
}

std::vector<ui::StoreGameItem> demo_rows() {
  auto a = game("nebula-drift", "Nebula Drift", {"Aventura", "Ação"}, 4990);
  a.discount_percent = 20;
  a.original_price_text = "R$ 62,40";
  a.is_featured = true;
  return {a, game("pixel-harvest", "Pixel Harvest", {"Casual"}, 0),
          game("tides-of-iron", "Tides of Iron", {"Estratégia"}, 7990, true),
          game("ashen-crown", "Ashen Crown", {"RPG", "Ação"}, 12990)};
}

class Storefront : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    ctx.app_state = hl::make_app_state({}, {}, hl::core::GameId("x"));
    ctx.main_window = win->as_weak();
    const auto weak = win->as_weak();
    win->store().on_close_store_game([this, weak] {
      calls.push_back("close_store_game");
      if (auto m = weak.upgrade()) m->store().set_store_subpage(0);
    });
    win->store().on_store_filter_changed([this, weak] {
      calls.push_back("store_filter_changed:" + win->store().get_store_category() + "|" +
                      win->store().state().store_search_text().toStdString());
      if (auto m = weak.upgrade()) store::apply_store_filter(m->store(), ctx);
    });
    win->store().on_toggle_wishlist(
        [this](const std::string& id) { calls.push_back("wishlist:" + id); });
    win->store().on_featured_next([this] { calls.push_back("featured_next"); });
    win->store().on_featured_previous([this] { calls.push_back("featured_previous"); });
    win->store().on_featured_select(
        [this](int i) { calls.push_back("featured_select:" + std::to_string(i)); });
    win->store().on_open_store_game_from_library(
        [this](const std::string& id) { calls.push_back("open:" + id); });
    win->window()->resize(1040, 640);
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    h::hover_away(win->window(), {1000, 600});
    win->set_current_page(0);
    h::polish();
  }
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  void install(std::vector<ui::StoreGameItem> rows) {
    store::install_catalog(win->store(), ctx, std::move(rows));
    h::wait_for_animations();
  }
  // Scrolls the home so that the first all-games row, with the chips above it, is in view.
  void show_first_row() {
    QMetaObject::invokeMethod(item("store_home_list"), "positionViewAtIndex", Q_ARG(int, 0),
                              Q_ARG(int, 2 /* ListView.End */));
    h::wait_for_animations();
  }
  // Resizes the window and waits until its content has the new size (the platform delivers the
  // resize later under load), then lets the layout run.
  void resize(int w, int hgt) {
    win->window()->resize(w, hgt);
    EXPECT_TRUE(h::wait_until([&] {
      const auto* content = win->window()->contentItem();
      return content->width() == w && content->height() == hgt;
    }));
    h::wait_for_animations();
  }

  std::optional<ui::MainWindow> win;
  hl::HandlerContext ctx;
  std::vector<std::string> calls;
};

TEST_F(Storefront, HeaderGeometryAtBothWidths) {
  struct Case {
    int width;
    double padding;
  } cases[] = {{1000, 24}, {1280, 24}, {1600, 184}};
  for (const auto& c : cases) {
    resize(c.width, 640);
    auto loja = h::scene_rect(item("store_home_tab"));
    auto wish = h::scene_rect(item("store_wishlist_tab"));
    auto search = h::scene_rect(item("store_search"));
    auto header = h::scene_rect(item("store_header"));
    EXPECT_DOUBLE_EQ(loja.x() - header.x(), c.padding) << c.width;
    EXPECT_NEAR(wish.x() - loja.right(), 20, 1) << c.width;  // text widths snap to pixels
    EXPECT_DOUBLE_EQ(search.width(), 240);
    EXPECT_DOUBLE_EQ(search.height(), 30);
    EXPECT_DOUBLE_EQ(search.y() - header.y(), 7);
    EXPECT_DOUBLE_EQ(header.right() - search.right(), c.padding) << c.width;
    EXPECT_DOUBLE_EQ(header.height(), 44);
  }
}

TEST_F(Storefront, TabsAndTheSearchEditRaiseInOrder) {
  EXPECT_EQ(h::text_of(h::find_item(item("store_wishlist_tab"), "store_tab_text")),
            "Lista de desejos");
  win->store().set_wishlist_count(12);
  h::polish();
  EXPECT_EQ(h::text_of(h::find_item(item("store_wishlist_tab"), "store_tab_text")),
            "Lista de desejos (12)");
  EXPECT_EQ(h::color_of(h::find_item(item("store_home_tab"), "store_tab_text")), QColor("#60a5fa"));
  EXPECT_EQ(h::color_of(h::find_item(item("store_wishlist_tab"), "store_tab_text")),
            QColor("#a3a3a3"));
  EXPECT_FALSE(item("store_back_tab")->isVisible());

  h::click(item("store_wishlist_tab"));
  h::polish();
  EXPECT_EQ(win->store().get_store_subpage(), 2);
  EXPECT_TRUE(calls.empty());  // the wishlist tab raises nothing
  EXPECT_TRUE(item("store_back_tab")->isVisible());
  h::click(item("store_back_tab"));
  h::polish();
  EXPECT_EQ(win->store().get_store_subpage(), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"close_store_game"}));
  calls.clear();
  h::click(item("store_home_tab"));
  EXPECT_EQ(calls, (std::vector<std::string>{"close_store_game"}));

  // The search edit on a sub-page: back home, close, then the filter with the new text.
  install(demo_rows());
  win->store().set_store_subpage(1);
  h::polish();
  calls.clear();
  QMetaObject::invokeMethod(item("store_search"), "set_text", Q_ARG(QVariant, QVariant("ash")));
  h::wait_for_animations();
  EXPECT_EQ(calls, (std::vector<std::string>{"close_store_game", "store_filter_changed:|ash"}));
  EXPECT_EQ(win->store().get_store_subpage(), 0);
  EXPECT_EQ(h::text_of(item("store_all_games_title")), "RESULTADOS PARA \"ash\"");
  EXPECT_NE(item("store_game_row_0"), nullptr);
  EXPECT_EQ(item("store_game_row_1"), nullptr);
  h::grab(win->window(), "store_search_results");

  win->store().set_store_subpage(7);  // no such sub-page: the back tab, no sub-page, no active tab
  h::hover_away(win->window(), {1000, 600});
  h::polish();
  EXPECT_TRUE(item("store_back_tab")->isVisible());
  EXPECT_EQ(h::color_of(h::find_item(item("store_home_tab"), "store_tab_text")), QColor("#a3a3a3"));
  EXPECT_EQ(item("store_home")->property("item").value<QQuickItem*>(), nullptr);
  h::grab(win->window(), "store_unknown_subpage");
}

// The back link exists only on a sub-page other than the home: first in the header row, 20 px
// before "Loja", as wide as its text and 44 high, grey and blue under the pointer. A click sets
// sub-page 0 before the close request is raised, also from the wishlist, and removes the link.
TEST_F(Storefront, BackLinkLooksAndReturnsHomeBeforeClosing) {
  std::vector<int> seen;
  const auto weak = win->as_weak();
  win->store().on_close_store_game([&seen, weak] {
    if (auto m = weak.upgrade()) seen.push_back(m->store().get_store_subpage());
  });
  EXPECT_EQ(item("store_back_link"), nullptr);
  for (int subpage : {1, 2}) {
    SCOPED_TRACE(subpage);
    seen.clear();
    win->store().set_store_subpage(subpage);
    h::polish();
    auto* link = item("store_back_link");
    ASSERT_NE(link, nullptr);
    auto* text = h::find_item(link, "store_tab_text");
    const auto box = h::scene_rect(link);
    const auto header = h::scene_rect(item("store_header"));
    EXPECT_DOUBLE_EQ(box.x() - header.x(), 24);
    EXPECT_DOUBLE_EQ(box.y(), header.y());
    EXPECT_DOUBLE_EQ(box.height(), 44);
    EXPECT_DOUBLE_EQ(box.width(), text->implicitWidth());
    EXPECT_NEAR(h::scene_rect(item("store_home_tab")).x() - box.right(), 20, 1);
    const auto t = h::scene_rect(text);
    EXPECT_DOUBLE_EQ(t.center().x(), box.center().x());
    EXPECT_DOUBLE_EQ(t.center().y(), box.center().y());
    EXPECT_EQ(h::text_of(text), QStringLiteral("← Voltar"));
    EXPECT_EQ(text->property("font").value<QFont>().pixelSize(), 12);
    EXPECT_EQ(text->property("font").value<QFont>().weight(), QFont::ExtraBold);
    EXPECT_EQ(h::accessible_text(text), QStringLiteral("← Voltar"));
    EXPECT_EQ(h::color_of(text), QColor("#a3a3a3"));
    auto* area = h::find_item(link, "store_tab_area");
    EXPECT_EQ(area->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(h::scene_rect(area), box);
    h::hover(link);
    h::polish();
    EXPECT_EQ(h::color_of(text), QColor("#60a5fa"));
    h::click(link);
    h::polish();
    EXPECT_EQ(seen, std::vector<int>{0});
    EXPECT_EQ(win->store().get_store_subpage(), 0);
    EXPECT_EQ(item("store_back_link"), nullptr);
    h::hover_away(win->window(), {1000, 600});
    h::polish();
  }
}

// Every visit to the store tab builds a fresh page that fades in from 0 to 1 over 160 ms along
// the ease-out curve cubic-bezier(0, 0, 0.58, 1), sampled at set animation times.
TEST_F(Storefront, EveryVisitFadesInAlongTheEaseOutCurve) {
  h::AnimationClock clock;
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    win->set_current_page(1);
    win->set_current_page(0);
    auto* page = item("store_page_body");
    ASSERT_NE(page, nullptr);
    h::expect_ease_out_fade_in(
        clock, [&] { return page->opacity(); }, 160);
    clock.step(100);
  }
}

TEST_F(Storefront, HomeStatesBeforeAndAfterTheCatalog) {
  EXPECT_NE(item("store_loading_card")->property("item").value<QQuickItem*>(), nullptr);
  EXPECT_EQ(h::text_of(item("store_all_games_message")), "Carregando a loja…");
  EXPECT_EQ(h::text_of(item("store_all_games_title")), "TODOS OS JOGOS");
  h::grab(win->window(), "store_loading");

  win->store().set_store_catalog_error("Não foi possível conectar à loja Halvo Studios");
  h::polish();
  EXPECT_EQ(item("store_loading_card")->property("item").value<QQuickItem*>(), nullptr);
  EXPECT_EQ(h::text_of(item("store_all_games_message")),
            "Não foi possível conectar à loja Halvo Studios");
  h::grab(win->window(), "store_failed_first_load");

  install({});
  EXPECT_EQ(item("store_loading_card")->property("item").value<QQuickItem*>(), nullptr);
  EXPECT_EQ(h::text_of(item("store_all_games_message")), "Nenhum jogo encontrado.");
  h::grab(win->window(), "store_empty_catalog");

  install(demo_rows());
  EXPECT_FALSE(item("store_all_games_message")->isVisible());
  auto* row = item("store_game_row_0");
  ASSERT_NE(row, nullptr);
  EXPECT_DOUBLE_EQ(row->height(), 86);
  EXPECT_DOUBLE_EQ(row->width(), 1040 - 48);
  EXPECT_DOUBLE_EQ(
      h::scene_rect(h::find_item(row, "store_game_row_titles")).x() - h::scene_rect(row).x(), 140);
  EXPECT_EQ(h::text_of(h::find_item(row, "store_game_row_title")), "Nebula Drift");
  EXPECT_EQ(h::text_of(h::find_item(row, "store_game_row_genres")), "Aventura · Ação");
  EXPECT_EQ(h::text_of(h::find_item(item("store_game_row_1"), "price_text")), "Gratuito");
  EXPECT_EQ(h::text_of(h::find_item(item("store_game_row_2"), "store_game_row_release")),
            "Em breve");
  EXPECT_EQ(h::scene_rect(item("store_all_games_panel")).height(), 86 * 4);
  h::grab(win->window(), "store_home_1040");
  resize(1600, 900);
  EXPECT_DOUBLE_EQ(item("store_game_row_0")->width(), 1232);
  h::grab(win->window(), "store_home_1600");
}

// The header row's chips: none at all (not even "Todos") without categories; else "Todos" and
// the categories 6 px apart at y 0 of the row, right-aligned while they fit beside the title,
// wrapped onto further rows 6 px apart (never shortened, never past the row) when they do not.
TEST_F(Storefront, CategoryChipsFitOrWrapInTheHeaderRow) {
  install({});
  EXPECT_EQ(item("store_category_chip_0"), nullptr);
  auto* all = item("store_all_categories_chip");
  EXPECT_TRUE(all == nullptr || !all->isVisible());
  auto many = demo_rows();
  many[3].genres = {
      "RPG",           "Ação",      "Simulação de corrida", "Mundo aberto", "Cooperativo local",
      "Quebra-cabeça", "Plataforma"};
  for (const int width : {1600, 700}) {
    SCOPED_TRACE(width);
    resize(width, 900);
    install(many);
    show_first_row();
    const auto header = h::scene_rect(item("store_all_games_header"));
    const auto title = h::scene_rect(item("store_all_games_title"));
    std::vector<QQuickItem*> chips{item("store_all_categories_chip")};
    for (int i = 0;; ++i) {
      auto* chip = item(("store_category_chip_" + std::to_string(i)).c_str());
      if (chip == nullptr) break;
      chips.push_back(chip);
    }
    ASSERT_GE(chips.size(), 8u);
    int rows = 1;
    for (std::size_t i = 0; i < chips.size(); ++i) {
      SCOPED_TRACE(i);
      const auto r = h::scene_rect(chips[i]);
      auto* text = h::find_item(chips[i], "store_filter_chip_text");
      EXPECT_DOUBLE_EQ(r.width(), text->implicitWidth() + 20);
      EXPECT_DOUBLE_EQ(r.height(), 24);
      EXPECT_LE(r.right(), header.right() + 1);
      EXPECT_GE(r.x(), title.right());
      if (i == 0) {
        EXPECT_DOUBLE_EQ(r.y(), header.y());
        continue;
      }
      const auto before = h::scene_rect(chips[i - 1]);
      if (r.y() == before.y()) {
        EXPECT_NEAR(r.x() - before.right(), 6, 0.5);
      } else {
        ++rows;
        EXPECT_DOUBLE_EQ(r.y(), before.bottom() + 6);
      }
    }
    if (width == 1600) {
      EXPECT_EQ(rows, 1);
      EXPECT_NEAR(h::scene_rect(chips.back()).right(), header.right(), 1);
    } else {
      EXPECT_GT(rows, 1);
      // The rows below the header grow it: the first game row starts below the last chip.
      EXPECT_GE(h::scene_rect(item("store_game_row_0")).y(), h::scene_rect(chips.back()).bottom());
    }
  }
  h::grab(win->window(), "store_chips_wrapped");
}

TEST_F(Storefront, ChipsRowsAndStar) {
  install(demo_rows());
  show_first_row();
  // Chips: "Todos" then the categories in byte order, each text + 20 wide.
  auto* all = item("store_all_categories_chip");
  ASSERT_NE(all, nullptr);
  auto* text = h::find_item(all, "store_filter_chip_text");
  EXPECT_DOUBLE_EQ(all->width(), text->implicitWidth() + 20);
  EXPECT_EQ(h::color_of(all, "border.color"), QColor("#3b82f6"));
  // Byte order: "Aventura" before "Ação".
  EXPECT_EQ(item("store_category_chip_1")->property("label").toString(), QString::fromUtf8("Ação"));
  auto* chip = item("store_category_chip_0");
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->property("label").toString(), "Aventura");
  h::click(chip);
  h::wait_for_animations();
  EXPECT_EQ(calls, (std::vector<std::string>{"store_filter_changed:Aventura|"}));
  EXPECT_EQ(win->store().get_store_filtered_games()->rowCount(), 1);
  h::grab(win->window(), "store_category_selected");

  // The star toggles the wishlist without opening the game.
  h::click(item("store_all_categories_chip"));
  h::wait_for_animations();
  show_first_row();
  auto* row = item("store_game_row_0");
  h::click(h::find_item(row, "store_game_row_star_area"));
  EXPECT_EQ(calls, (std::vector<std::string>{"store_filter_changed:Aventura|",
                                             "store_filter_changed:|", "wishlist:nebula-drift"}));
  EXPECT_EQ(win->store().get_store_subpage(), 0);

  // The row opens the game: id, ownership, price, media index, sub-page, then the request.
  calls.clear();
  win->store().set_store_game_view_index(3);
  h::click(h::find_item(row, "store_game_row_area"), {300, 40});
  EXPECT_EQ(win->store().get_store_game_id(), "nebula-drift");
  EXPECT_EQ(win->store().state().store_game_price_text(), "R$ 49,00");
  EXPECT_EQ(win->store().state().store_game_price_cents(), 4990);
  EXPECT_EQ(win->store().state().store_game_view_index(), 0);
  EXPECT_EQ(win->store().get_store_subpage(), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"open:nebula-drift"}));
}

TEST_F(Storefront, AHoveredRowWithAWishlistedStarAndANoMatchSearch) {
  auto rows = demo_rows();
  rows[0].wishlisted = true;
  install(rows);
  show_first_row();
  auto* row = item("store_game_row_0");
  EXPECT_EQ(h::color_of(h::find_item(row, "store_game_row_star")), QColor("#f87171"));
  h::hover(h::find_item(row, "store_game_row_star_area"));
  h::wait_for_animations();
  EXPECT_EQ(h::color_of(h::find_item(row, "store_game_row_star")), QColor("#f87171"));
  EXPECT_EQ(h::color_of(row), QColor("#222222"));
  {
    // The first row's hover fill stops at the panel's rounded top corners; the border is drawn
    // over it; the last row's separator stops at the bottom corners.
    const auto image = h::grab(win->window(), "store_row_hovered_wishlisted");
    const auto first = h::scene_rect(row);
    // The panel lies behind the rows, from the first row's top.
    EXPECT_DOUBLE_EQ(h::scene_rect(item("store_all_games_panel")).top(), first.top());
    EXPECT_EQ(h::pixel(image, first.topLeft() + QPointF(1, 1)), QColor("#151515"));
    EXPECT_EQ(h::pixel(image, first.topRight() + QPointF(-1.8, 1)), QColor("#151515"));
    EXPECT_EQ(h::pixel(image, QPointF(first.left() + 0.2, first.center().y())), QColor("#262626"));
    EXPECT_EQ(h::pixel(image, QPointF(first.center().x(), first.top() + 0.2)), QColor("#262626"));
    EXPECT_EQ(h::pixel(image, QPointF(first.center().x(), first.top() + 5)), QColor("#222222"));
    const int last = static_cast<int>(rows.size()) - 1;
    QMetaObject::invokeMethod(item("store_home_list"), "positionViewAtIndex", Q_ARG(int, last),
                              Q_ARG(int, 2 /* ListView.End */));
    h::hover_away(win->window());
    h::wait_for_animations();
    const auto bottom = h::grab(win->window());
    const auto end = h::scene_rect(item(("store_game_row_" + std::to_string(last)).c_str()));
    EXPECT_EQ(h::pixel(bottom, end.bottomLeft() + QPointF(1, -1)), QColor("#151515"));
    EXPECT_EQ(h::pixel(bottom, end.bottomRight() + QPointF(-1.8, -1)), QColor("#151515"));
    show_first_row();
    h::hover(h::find_item(row, "store_game_row_star_area"));
    h::wait_for_animations();
  }

  QMetaObject::invokeMethod(item("store_search"), "set_text", Q_ARG(QVariant, QVariant("zzz")));
  h::wait_for_animations();
  EXPECT_EQ(h::text_of(item("store_all_games_title")), "RESULTADOS PARA \"zzz\"");
  EXPECT_EQ(h::text_of(item("store_all_games_message")), "Nenhum jogo encontrado.");
  EXPECT_DOUBLE_EQ(h::scene_rect(item("store_all_games_panel")).height(), 70);
  h::grab(win->window(), "store_search_no_match");
}

TEST_F(Storefront, FeaturedCarouselAndReleaseGridGeometry) {
  auto rows = demo_rows();
  rows[1].is_featured = true;
  QImage picture(64, 36, QImage::Format_RGB32);
  picture.fill(QColor("#335577"));
  rows[0].logo_image = picture;
  rows[0].banner_image = picture;
  rows[1].banner_image = picture;  // a banner without a logo: the title over the picture
  install(rows);
  struct Case {
    int window;
    double media_w, media_h;
  } cases[] = {{1048, 620, 348.75}, {1280, 763.84, 429.66}};
  for (const auto& c : cases) {
    resize(c.window, 900);
    auto media = h::scene_rect(item("featured_media"));
    EXPECT_NEAR(media.width(), c.media_w, 0.01) << c.window;
    EXPECT_NEAR(media.height(), c.media_h, 0.01) << c.window;
  }
  // Window 1280: content width 1232, logo half the media wide, 90 high, 110 above its bottom.
  auto logo = h::scene_rect(item("featured_logo"));
  auto media = h::scene_rect(item("featured_media"));
  EXPECT_NEAR(logo.width(), 381.92, 0.01);
  EXPECT_DOUBLE_EQ(logo.height(), 90);
  EXPECT_NEAR(logo.y() - media.y(), 319.66, 0.01);
  EXPECT_EQ(item("featured_title")->property("item").value<QQuickItem*>(), nullptr);
  const auto image = h::grab(win->window(), "store_carousel_logo");
  // The 16:9 logo fits the box's height and sits at its left edge.
  auto* logo_image = item("featured_logo_image");
  QRectF target;
  QMetaObject::invokeMethod(logo_image, "target_rect", Q_RETURN_ARG(QRectF, target));
  EXPECT_DOUBLE_EQ(target.x(), 0);
  EXPECT_DOUBLE_EQ(target.height(), 90);
  EXPECT_DOUBLE_EQ(target.width(), 160);
  // The card's rounded corners show the page behind them, and its border is drawn on every
  // side, over the picture on the left and the panel on the right.
  const auto card = h::scene_rect(item("featured_card"));
  EXPECT_EQ(h::pixel(image, card.topLeft() + QPointF(1, 1)), QColor("#151515"));
  EXPECT_EQ(h::pixel(image, card.bottomLeft() + QPointF(1, -1)), QColor("#151515"));
  EXPECT_EQ(h::pixel(image, card.topRight() + QPointF(-1, 1)), QColor("#151515"));
  EXPECT_EQ(h::pixel(image, card.bottomRight() + QPointF(-1, -1)), QColor("#151515"));
  EXPECT_EQ(h::pixel(image, QPointF(card.left() + 0.2, card.center().y())), QColor("#262626"));
  EXPECT_EQ(h::pixel(image, QPointF(card.right() - 0.8, card.center().y())), QColor("#262626"));
  EXPECT_EQ(h::pixel(image, QPointF(card.left() + 200, card.top() + 0.2)), QColor("#262626"));

  // Arrows and dots raise the carousel callbacks; the window's handlers move it.
  h::click(item("featured_next"));
  h::click(item("featured_previous"));
  h::click(item("featured_dot_1"));
  EXPECT_EQ(calls,
            (std::vector<std::string>{"featured_next", "featured_previous", "featured_select:1"}));
  win->store().set_featured_index(1);
  win->store().set_featured_game(ui::row_map(rows[1]));
  h::wait_for_animations();
  EXPECT_EQ(item("featured_logo")->property("item").value<QQuickItem*>(), nullptr);
  EXPECT_NE(item("featured_title")->property("item").value<QQuickItem*>(), nullptr);
  EXPECT_TRUE(h::wait_until([&] { return item("featured_dot_1")->width() == 24; }));
  h::grab(win->window(), "store_carousel_second_game_title");

  // Release cards at content width 1000: 322.67 x 276.90, the fourth at (338.67, 292.90).
  std::vector<ui::StoreGameItem> released;
  for (int i = 0; i < 5; ++i) released.push_back(game("r" + std::to_string(i), "Jogo", {}, 990));
  install(released);
  resize(1048, 900);
  auto first = h::scene_rect(item("release_card_0"));
  auto fourth = h::scene_rect(item("release_card_4"));
  EXPECT_NEAR(first.width(), 322.67, 0.01);
  EXPECT_NEAR(first.height(), 276.90, 0.01);
  EXPECT_NEAR(fourth.x() - first.x(), 338.67, 0.01);
  EXPECT_NEAR(fourth.y() - first.y(), 292.90, 0.01);
}

// "EM BREVE" and "LANÇAMENTOS" at both widths, fed through the store's models with pictures: the
// titles at the page margin, 10 px above their cards; the poster cards 170 wide and 186 apart
// showing the cover, else the banner; the release cards three to a row of the page's content
// width, showing the thumbnail, else the banner; the grid as tall as its rows. A click on a
// poster's cover opens its game, one on its title does nothing.
TEST_F(Storefront, UpcomingAndReleaseSectionsAtBothWidths) {
  const auto solid = [](QColor c) {
    QImage image(64, 36, QImage::Format_ARGB32);
    image.fill(c);
    return image;
  };
  std::vector<ui::StoreGameItem> rows;
  for (int i = 0; i < 3; ++i) {
    auto g = game("soon-" + std::to_string(i), "Em breve " + std::to_string(i), {}, 4990, true);
    g.release_date = i == 0 ? "2026-03-01" : "";
    if (i != 1) g.cover_image = solid(Qt::red);
    g.banner_image = solid(Qt::blue);
    rows.push_back(g);
  }
  for (int i = 0; i < 7; ++i) {
    auto g = game("new-" + std::to_string(i), "Lançamento " + std::to_string(i), {"RPG"}, 990);
    if (i != 1) g.thumbnail_image = solid(Qt::green);
    g.banner_image = solid(Qt::yellow);
    rows.push_back(g);
  }
  install(rows);
  const struct {
    int width;
    double margin, card_width;
  } cases[] = {{1040, 24, (992.0 - 32) / 3}, {1600, 184, 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    resize(c.width, 900);
    const double cw = c.card_width;
    const double card_height = cw * 353 / 616 + 92;
    const auto home = h::scene_rect(item("store_home_list"));
    auto* list = item("store_home_list");
    const struct {
      const char* section;
      const char* title;
      const char* text;
    } sections[] = {{"store_upcoming_section", "upcoming_title", "EM BREVE"},
                    {"store_releases_section", "releases_title", "LANÇAMENTOS"}};
    for (const auto& s : sections) {
      SCOPED_TRACE(s.text);
      // The section's top at the top of the view.
      auto* section = item(s.section);
      list->setProperty(
          "contentY",
          section->mapToItem(list->property("contentItem").value<QQuickItem*>(), QPointF(0, 0))
              .y());
      h::wait_for_animations();
      auto* title = item(s.title);
      EXPECT_EQ(h::text_of(title), QString::fromUtf8(s.text));
      EXPECT_EQ(h::accessible_role(title), QAccessible::StaticText);
      EXPECT_EQ(h::accessible_text(title), QString::fromUtf8(s.text));
      const QFont font = title->property("font").value<QFont>();
      EXPECT_EQ(font.pixelSize(), 11);
      EXPECT_EQ(font.weight(), QFont::Black);
      EXPECT_DOUBLE_EQ(font.letterSpacing(), 1.5);
      EXPECT_EQ(h::color_of(title), QColor("#a3a3a3"));
      EXPECT_DOUBLE_EQ(h::scene_rect(title).x() - home.x(), c.margin);
      EXPECT_DOUBLE_EQ(h::scene_rect(section).width(), c.width - 2 * c.margin);
      const QImage shot = h::grab(
          win->window(), c.width == 1600 && s.title[0] == 'u' ? "store_upcoming_section_1600" : "");
      if (s.title[0] == 'u') {
        const char* sub_lines[] = {"2026-03-01", "Em breve", "Em breve"};
        double bottom = 0;
        for (int i = 0; i < 3; ++i) {
          SCOPED_TRACE(i);
          auto* card = item(("poster_card_" + std::to_string(i)).c_str());
          const auto r = h::scene_rect(card);
          EXPECT_DOUBLE_EQ(r.x() - h::scene_rect(title).x(), 186.0 * i);
          EXPECT_DOUBLE_EQ(r.y() - h::scene_rect(title).bottom(), 10);
          EXPECT_DOUBLE_EQ(r.width(), 170);
          EXPECT_DOUBLE_EQ(r.height(), card->implicitHeight());
          EXPECT_EQ(h::text_of(h::find_item(card, "poster_card_subline")), sub_lines[i]);
          const QColor shown(i == 1 ? Qt::blue : Qt::red);
          EXPECT_EQ(h::pixel(shot, r.topLeft() + QPointF(85, 128)), shown);
          for (const QPointF corner :
               {QPointF(0.5, 0.5), QPointF(169.5, 0.5), QPointF(0.5, 254.5), QPointF(169.5, 254.5)})
            EXPECT_NE(h::pixel(shot, r.topLeft() + corner), shown);
          bottom = r.bottom();
        }
        EXPECT_DOUBLE_EQ(h::scene_rect(section).bottom(), bottom);
      } else {
        const auto first = h::scene_rect(item("release_card_0"));
        EXPECT_DOUBLE_EQ(first.x() - h::scene_rect(title).x(), 0);
        EXPECT_DOUBLE_EQ(first.y() - h::scene_rect(title).bottom(), 10);
        for (int i = 0; i < 7; ++i) {
          SCOPED_TRACE(i);
          const auto r = h::scene_rect(item(("release_card_" + std::to_string(i)).c_str()));
          EXPECT_NEAR(r.x() - first.x(), (cw + 16) * (i % 3), 0.01);
          EXPECT_NEAR(r.y() - first.y(), (card_height + 16) * (i / 3), 0.01);
          EXPECT_NEAR(r.width(), cw, 0.01);
          EXPECT_NEAR(r.height(), card_height, 0.01);
          if (i < 3) {
            // The picture fills the cover, its top corners cut to the card's radius.
            const QColor shown(i == 1 ? Qt::yellow : Qt::green);
            const double ch = cw * 353 / 616;
            EXPECT_EQ(h::pixel(shot, r.topLeft() + QPointF(cw / 2, ch / 2)), shown);
            EXPECT_EQ(h::pixel(shot, r.topLeft() + QPointF(2.5, ch - 1.5)), shown);
            EXPECT_EQ(h::pixel(shot, r.topLeft() + QPointF(cw - 2.5, ch - 1.5)), shown);
            EXPECT_NE(h::pixel(shot, r.topLeft() + QPointF(0.5, 0.5)), shown);
            EXPECT_NE(h::pixel(shot, r.topLeft() + QPointF(cw - 0.5, 0.5)), shown);
          }
        }
        EXPECT_NEAR(h::scene_rect(item("store_releases_grid")).height(),
                    (card_height + 16) * 3 - 16, 0.01);
        EXPECT_NEAR(h::scene_rect(section).bottom() - first.y(), (card_height + 16) * 3 - 16, 0.01);
      }
    }
  }
  // Only a poster's cover opens its game.
  auto* list = item("store_home_list");
  list->setProperty(
      "contentY", item("store_upcoming_section")
                      ->mapToItem(list->property("contentItem").value<QQuickItem*>(), QPointF(0, 0))
                      .y());
  h::wait_for_animations();
  calls.clear();
  h::click(h::find_item(item("poster_card_2"), "poster_card_title"));
  EXPECT_TRUE(calls.empty());
  h::click(h::find_item(item("poster_card_2"), "poster_card_area"));
  EXPECT_EQ(calls, std::vector<std::string>{"open:soon-2"});
  EXPECT_EQ(win->store().state().store_subpage(), 1);
}

}  // namespace

// The carousel's arrows and page dots at the widths of the content band: the previous arrow 10
// px inside the media's left edge, the next one 10 px inside the panel's right edge, both 36 px
// circles centred on the card's height with a 14 px arrow; the dots 24 or 12 by 6, 6 apart, the
// group centred under the card, 10 px below it.
TEST_F(Storefront, FeaturedArrowsAndDotsGeometry) {
  auto rows = demo_rows();
  for (auto& r : rows) r.is_featured = !r.coming_soon;
  install(rows);
  ASSERT_EQ(win->store().get_featured_count(), 3);
  struct Case {
    int window;
    double content;  // W
  } widths[] = {{1048, 1000}, {1280, 1232}, {1600, 1232}};
  for (const auto& c : widths) {
    SCOPED_TRACE(c.window);
    resize(c.window, 900);
    // The card is as wide as the content once the new width has been laid out, the arrows
    // placed over it (they follow a frame later).
    ASSERT_TRUE(h::wait_until([&] {
      return std::abs(h::scene_rect(item("featured_card")).width() - c.content) < 0.01 &&
             std::abs(h::scene_rect(item("featured_media")).width() - c.content * 0.62) < 0.01 &&
             std::abs(h::scene_rect(item("featured_info_panel")).right() -
                      h::scene_rect(item("featured_next_button")).right() - 10) < 0.01;
    }));
    const double bh = c.content * 0.62 * 9 / 16;
    const auto media = h::scene_rect(item("featured_media"));
    const auto panel = h::scene_rect(item("featured_info_panel"));
    const auto card = h::scene_rect(item("featured_card"));
    if (c.content == 1232) {
      EXPECT_NEAR(bh, 429.66, 0.005);
      EXPECT_NEAR((bh - 36) / 2, 196.83, 0.005);
    }
    struct Arrow {
      const char* name;
      const char* icon;
      double x;  // from the card's left edge
    } arrows[] = {{"featured_previous_button", "featured_previous_icon", 10},
                  {"featured_next_button", "featured_next_icon", card.width() - 46}};
    for (const auto& a : arrows) {
      SCOPED_TRACE(a.name);
      auto* button = item(a.name);
      ASSERT_NE(button, nullptr);
      const auto r = h::scene_rect(button);
      EXPECT_NEAR(r.x() - media.x(), a.x, 0.01);
      EXPECT_NEAR(r.y() - media.y(), (bh - 36) / 2, 0.01);
      EXPECT_EQ(r.size(), QSizeF(36, 36));
      EXPECT_DOUBLE_EQ(button->property("radius").toDouble(), 18);
      const auto icon = h::scene_rect(h::find_item(button, a.icon));
      EXPECT_EQ(icon, QRectF(r.x() + 11, r.y() + 11, 14, 14));
      EXPECT_EQ(h::color_of(button).rgba(), qRgba(0, 0, 0, 0x90));
      h::hover(button, {2, 2});  // a corner of the square, outside the circle
      EXPECT_TRUE(
          h::wait_until([&] { return h::color_of(button).rgba() == qRgba(0, 0, 0, 0xc0); }));
      h::hover_away(win->window(), {c.window - 20.0, 880});
    }
    EXPECT_NEAR(panel.right() - h::scene_rect(item("featured_next_button")).right(), 10, 0.01);
  }

  // The dots: the shown game's long and blue, the others short and grey.
  resize(1280, 900);
  struct Dots {
    int count, index;
    double group;
  } dots[] = {{2, 0, 42}, {3, 1, 60}, {5, 4, 96}, {3, 7, 48}};
  for (const auto& d : dots) {
    SCOPED_TRACE(std::to_string(d.count) + " dots, index " + std::to_string(d.index));
    win->store().set_featured_count(d.count);
    win->store().set_featured_index(d.index);
    // Every dot at its final width (the width moves over 160 ms) and the row laid out again.
    ASSERT_TRUE(h::wait_until([&] {
      double right = -1;
      for (int i = 0; i < d.count; ++i) {
        auto* dot = item(("featured_dot_" + std::to_string(i)).c_str());
        if (!dot || dot->width() != (i == d.index ? 24 : 12)) return false;
        if (right >= 0 && std::abs(dot->x() - right - 6) > 0.01) return false;
        right = dot->x() + dot->width();
      }
      return true;
    }));
    const auto card = h::scene_rect(item("featured_card"));
    const auto first = h::scene_rect(item("featured_dot_0"));
    double x = first.x();
    for (int i = 0; i < d.count; ++i) {
      auto* dot = item(("featured_dot_" + std::to_string(i)).c_str());
      const auto r = h::scene_rect(dot);
      EXPECT_NEAR(r.x(), x, 0.01) << i;
      EXPECT_DOUBLE_EQ(r.width(), i == d.index ? 24 : 12) << i;
      EXPECT_DOUBLE_EQ(r.height(), 6);
      EXPECT_DOUBLE_EQ(r.y() - card.bottom(), 10);
      EXPECT_DOUBLE_EQ(dot->property("radius").toDouble(), 3);
      EXPECT_EQ(h::color_of(dot), QColor(i == d.index ? "#3b82f6" : "#2b2b2b")) << i;
      x = r.right() + 6;
    }
    EXPECT_NEAR(x - 6 - first.x(), d.group, 0.01);
    EXPECT_NEAR(first.x() - card.x(), (card.width() - d.group) / 2, 0.5);
  }
  // One game: no arrows and no dots.
  win->store().set_featured_count(1);
  win->store().set_featured_index(0);
  h::wait_for_animations();
  EXPECT_EQ(item("featured_previous_button"), nullptr);
  EXPECT_EQ(item("featured_next_button"), nullptr);
  EXPECT_FALSE(item("featured_dots")->isVisible());
}

// The demo catalog as ./run.sh serves it (plain http on loopback): the home shows its pictures,
// each row's thumbnail (or banner), the posters' covers, the carousel's banner and logo, and the
// release cards' own copies.
TEST_F(Storefront, TheDemoCatalogsPicturesOverTheLocalBackend) {
  halvotest::DevServer server;
  hl::core::runtime::Runtime runtime;
  halvotest::TempDir cache;
  auto settings = hl::handlers::images::default_settings();
  settings.cache_dir = cache.path();
  auto pictures = std::make_shared<hl::handlers::images::PicturesWork>();
  pictures->install(runtime, settings);
  // The views' picture loader must not outlive this test's runtime: later tests would load with
  // it.
  const std::unique_ptr<void, std::function<void(void*)>> uninstall(
      &runtime, [pictures](void*) { pictures->uninstall(); });
  pictures->set_api_base(server.base_url());
  auto services = std::make_shared<hl::Services>();
  services->pictures = std::make_shared<HomePictures>(pictures);
  ctx.services = services;

  auto games = hl::core::store::fetch_catalog(hl::core::auth::AuthClient(server.base_url()));
  ASSERT_TRUE(games) << games.error().chain();
  std::vector<ui::StoreGameItem> rows;
  for (const auto& g : *games) rows.push_back(store::build_game_page_view(g, {}));
  resize(1600, 900);
  install(rows);

  const auto* model =
      dynamic_cast<ui::RowModel<ui::StoreGameItem>*>(win->store().get_store_games());
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(h::wait_until(
      [&] {
        for (const auto& row : model->rows()) {
          if (row.thumbnail_image.isNull()) return false;
          if (row.coming_soon && !row.cover_url.empty() && row.cover_image.isNull()) return false;
        }
        const auto featured = win->store().state().featured_game();
        return !featured.value("banner_image").value<QImage>().isNull() &&
               !featured.value("logo_image").value<QImage>().isNull();
      },
      120000));
  // The cover box holding a picture item: its nearest ancestor with `has_picture`.
  const auto has_picture = [](QQuickItem* box) {
    while (box && !box->property("has_picture").isValid()) box = box->parentItem();
    return box && box->property("has_picture").toBool();
  };
  auto* release = item("release_card_0");
  ASSERT_NE(release, nullptr);
  auto* release_image = h::find_item(release, "cover_box_image");
  ASSERT_TRUE(h::wait_until(
      [&] { return release_image && release_image->property("source_width").toInt() == 460; },
      30000));
  EXPECT_TRUE(has_picture(h::find_item(item("poster_card_0"), "cover_box_image")->parentItem()));
  ASSERT_TRUE(h::wait_for_work(runtime));
  h::grab(win->window(), "store_demo_pictures");
  show_first_row();
  auto* first_row = item("store_game_row_0");
  ASSERT_NE(first_row, nullptr);
  EXPECT_GT(h::find_item(first_row, "cover_box_image")->property("source_width").toInt(), 0);
  h::grab(win->window(), "store_demo_pictures_rows");
  runtime.shutdown(std::chrono::seconds(5));
}

// Opening a game from a row or a release card writes the page's values first (id, ownership,
// price text and cents, media index 0, sub-page 1) and raises the request last, with them set.
TEST_F(Storefront, OpeningAGameWritesItsValuesBeforeTheRequest) {
  auto rows = demo_rows();
  rows[0].owned = true;
  install(rows);
  struct Seen {
    std::string id, price_text;
    bool owned;
    int cents, view_index, subpage;
  };
  std::vector<Seen> seen;
  win->store().on_open_store_game_from_library([&](const std::string& id) {
    const auto& s = win->state();
    seen.push_back({id, s.store()->store_game_price_text().toStdString(),
                    s.store()->store_game_owned(), s.store()->store_game_price_cents(),
                    s.store()->store_game_view_index(), s.store()->store_subpage()});
  });
  const auto open_row = [&] {
    show_first_row();
    h::click(h::find_item(item("store_game_row_0"), "store_game_row_area"), {300, 40});
  };
  const auto open_release = [&] {
    auto* list = item("store_home_list");
    list->setProperty("contentY",
                      item("store_releases_section")
                          ->mapToItem(list->property("contentItem").value<QQuickItem*>(), {0, 0})
                          .y());
    h::wait_for_animations();
    h::click(item("release_card_1"));
  };
  struct Case {
    const char* how;
    std::function<void()> open;
    Seen expected;
  } cases[] = {
      {"row", open_row, {"nebula-drift", "R$ 49,00", true, 4990, 0, 1}},
      {"release card", open_release, {"pixel-harvest", "GRÁTIS", false, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    win->store().set_store_subpage(0);
    win->store().set_store_game_view_index(3);
    win->store().state().set_store_game_owned(!c.expected.owned);
    h::wait_for_animations();
    seen.clear();
    c.open();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, c.expected.id);
    EXPECT_EQ(seen[0].owned, c.expected.owned);
    EXPECT_EQ(seen[0].price_text, c.expected.price_text);
    EXPECT_EQ(seen[0].cents, c.expected.cents);
    EXPECT_EQ(seen[0].view_index, 0);
    EXPECT_EQ(seen[0].subpage, 1);
    EXPECT_EQ(win->store().get_store_game_id(), c.expected.id);
  }
}

namespace {

// One sheet of the price tag's variants (compact and large) and the cover box's states
// (gradient alone, with a title, a long title, a picture, the fallback picture, a rounded and
// clipped picture), checked for what each shows and kept as one screenshot.
TEST(StoreWidgetSheet, PriceTagVariantsAndCoverBoxStates) {
  QQuickWindow window;
  QQmlComponent component(&ui::engine());
  component.setData(R"(
import QtQuick
import Halvo
Rectangle {
    width: 760; height: 330; color: "#121212"
    Grid {
        x: 16; y: 16; columns: 4; spacing: 16
        StorePriceTag { objectName: "tag_free"; width: 160; game: ({ price_cents: 0, price_text: "GRÁTIS" }) }
        StorePriceTag { objectName: "tag_price"; width: 160; game: ({ price_cents: 4990, price_text: "R$ 49,90" }) }
        StorePriceTag { objectName: "tag_sale"; width: 160; game: ({ price_cents: 4990, price_text: "R$ 49,90", discount_percent: 20, original_price_text: "R$ 62,40" }) }
        StorePriceTag { objectName: "tag_soon"; width: 160; game: ({ price_cents: 7990, price_text: "R$ 79,90", coming_soon: true }) }
        StorePriceTag { objectName: "tag_free_large"; width: 160; large: true; alignment: Qt.AlignLeft; game: ({ price_cents: 0, price_text: "GRÁTIS" }) }
        StorePriceTag { objectName: "tag_price_large"; width: 160; large: true; alignment: Qt.AlignLeft; game: ({ price_cents: 4990, price_text: "R$ 49,90" }) }
        StorePriceTag { objectName: "tag_sale_large"; width: 160; large: true; alignment: Qt.AlignLeft; game: ({ price_cents: 4990, price_text: "R$ 49,90", discount_percent: 20, original_price_text: "R$ 62,40" }) }
        StorePriceTag { objectName: "tag_soon_large"; width: 160; large: true; alignment: Qt.AlignLeft; game: ({ price_cents: 7990, price_text: "R$ 79,90", coming_soon: true }) }
    }
    Row {
        x: 16; y: 200; spacing: 16
        StoreGameCoverBox { objectName: "box_bare"; width: 100; height: 100 }
        StoreGameCoverBox { objectName: "box_title"; width: 100; height: 100; title: "Nebula Drift" }
        StoreGameCoverBox { objectName: "box_long"; width: 100; height: 100; title_font_size: 11; title: "Um título muito longo que quebra em várias linhas dentro da caixa" }
        StoreGameCoverBox { objectName: "box_picture"; width: 100; height: 100; title: "Nebula Drift" }
        StoreGameCoverBox { objectName: "box_fallback"; width: 100; height: 100; title: "Nebula Drift" }
        StoreGameCoverBox { objectName: "box_rounded"; width: 100; height: 100; corner_radius: 12; title: "Nebula Drift" }
    }
}
)",
                    QUrl(QStringLiteral("qrc:/qt/qml/Halvo/store_widget_sheet.qml")));
  ASSERT_FALSE(component.isError()) << component.errorString().toStdString();
  std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
  ASSERT_NE(root, nullptr) << component.errorString().toStdString();
  window.resize(760, 330);
  root->setParentItem(window.contentItem());
  QImage red(64, 36, QImage::Format_RGB32);
  red.fill(Qt::red);
  QImage blue(64, 36, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  const auto box = [&](const char* name) { return h::find_item(root.get(), name); };
  box("box_picture")->setProperty("image", red);
  box("box_fallback")->setProperty("fallback_image", blue);
  box("box_rounded")->setProperty("image", red);
  ASSERT_TRUE(h::show_and_expose(&window));
  h::wait_for_animations();

  const struct {
    const char* tag;
    const char* price;  // "": no price text
    bool soon, discount;
  } tags[] = {
      {"tag_free", "Gratuito", false, false},       {"tag_price", "R$ 49,90", false, false},
      {"tag_sale", "R$ 49,90", false, true},        {"tag_soon", "", true, false},
      {"tag_free_large", "Gratuito", false, false}, {"tag_price_large", "R$ 49,90", false, false},
      {"tag_sale_large", "R$ 49,90", false, true},  {"tag_soon_large", "", true, false}};
  for (const auto& t : tags) {
    SCOPED_TRACE(t.tag);
    auto* tag = box(t.tag);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(h::find_item(tag, "coming_soon_badge") != nullptr, t.soon);
    EXPECT_EQ(h::find_item(tag, "discount_badge") != nullptr, t.discount);
    if (*t.price) {
      EXPECT_EQ(h::text_of(h::find_item(tag, "price_text")), QString::fromUtf8(t.price));
    }
  }

  const QImage shot = h::grab(&window, "store_widget_sheet");
  const struct {
    const char* name;
    bool title_shown;
    std::optional<QColor> centre;  // the picture shown, if any
  } boxes[] = {{"box_bare", false, std::nullopt},         {"box_title", true, std::nullopt},
               {"box_long", true, std::nullopt},          {"box_picture", false, QColor(Qt::red)},
               {"box_fallback", false, QColor(Qt::blue)}, {"box_rounded", false, QColor(Qt::red)}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.name);
    auto* item = box(b.name);
    auto* title = h::find_item(item, "cover_box_title");
    EXPECT_EQ(title != nullptr && title->isVisible() && !h::text_of(title).isEmpty(),
              b.title_shown);
    EXPECT_EQ(item->property("has_picture").toBool(), b.centre.has_value());
    const auto r = h::scene_rect(item);
    if (b.centre) {
      EXPECT_EQ(h::pixel(shot, r.center()), *b.centre);
    }
  }
  // The rounded box clips its picture at the corners; the square one does not.
  const auto rounded = h::scene_rect(box("box_rounded"));
  EXPECT_NE(h::pixel(shot, rounded.topLeft() + QPointF(0.5, 0.5)), QColor(Qt::red));
  EXPECT_EQ(h::pixel(shot, h::scene_rect(box("box_picture")).topLeft() + QPointF(0.5, 0.5)),
            QColor(Qt::red));
}

}  // namespace

namespace {

// The loading card before any catalog: at the page margin, the margins' width less, 340 high, a
// #1b1b1b card of radius 10, its opacity 0.55 + 0.35 sin(t × 0.25°) (0.90 at 360 ms, 0.20 at
// 1080 ms, a period of 1440 ms).
TEST_F(Storefront, TheLoadingCardsPlaceAndPulse) {
  const struct {
    int window;
    double x, width;
  } cases[] = {{1000, 24, 952}, {1600, 184, 1232}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    resize(c.window, 900);
    auto* card = item("store_loading_card")->property("item").value<QQuickItem*>();
    ASSERT_NE(card, nullptr);
    const auto r = h::scene_rect(card);
    EXPECT_DOUBLE_EQ(r.x() - h::scene_rect(item("store_home_list")).x(), c.x);
    EXPECT_DOUBLE_EQ(r.width(), c.width);
    EXPECT_DOUBLE_EQ(r.height(), 340);
    auto* fill = h::find_item(card, "store_loading_card_fill");
    EXPECT_EQ(h::color_of(fill), QColor("#1b1b1b"));
    EXPECT_DOUBLE_EQ(fill->property("radius").toDouble(), 10);
  }

  h::AnimationClock clock;
  win->set_current_page(1);
  win->set_current_page(0);
  h::polish();
  auto* card = item("store_loading_card")->property("item").value<QQuickItem*>();
  ASSERT_NE(card, nullptr);
  EXPECT_NEAR(card->opacity(), 0.55, 0.001);
  const qint64 start = clock.origin_of([&] { return std::abs(card->opacity() - 0.55) > 1e-6; });
  ASSERT_GE(start, 0);
  for (const auto& [at, opacity] :
       std::vector<std::pair<int, double>>{{360, 0.90}, {720, 0.55}, {1080, 0.20}, {1440, 0.55}}) {
    clock.advance_to(start + at);
    EXPECT_NEAR(card->opacity(), opacity, 0.005) << at;
  }
}

// The title over a banner without a logo: 30 px, weight 900, white, at x 20 of the media and
// ending 18 px above its bottom, at its natural width even when wider than the banner; absent
// without a banner or with a logo. The review line in the info panel: "Avaliações: " and the
// summary, 18 px inside both panel edges, 11 px grey, one elided line, present only with a
// summary.
TEST_F(Storefront, TheFeaturedTitleAndReviewLine) {
  QImage picture(64, 36, QImage::Format_RGB32);
  picture.fill(QColor("#335577"));
  auto rows = demo_rows();
  rows[0].banner_image = picture;
  install(rows);
  resize(1280, 900);
  const auto featured = [&](const std::function<void(ui::StoreGameItem&)>& change) {
    auto row = rows[0];
    change(row);
    win->store().set_featured_game(ui::row_map(row));
    h::wait_for_animations();
  };
  const auto title = [&] { return item("featured_title")->property("item").value<QQuickItem*>(); };

  featured([](ui::StoreGameItem&) {});
  auto* text = title();
  ASSERT_NE(text, nullptr);
  const auto media = h::scene_rect(item("featured_media"));
  const double bh = 1232 * 0.62 * 9 / 16;
  auto r = h::scene_rect(text);
  EXPECT_DOUBLE_EQ(r.x() - media.x(), 20);
  EXPECT_NEAR(r.y() - media.y(), bh - r.height() - 18, 0.01);
  EXPECT_DOUBLE_EQ(r.width(), text->implicitWidth());
  EXPECT_EQ(h::text_of(text), QStringLiteral("Nebula Drift"));
  EXPECT_EQ(text->property("font").value<QFont>().pixelSize(), 30);
  EXPECT_EQ(text->property("font").value<QFont>().weight(), QFont::Black);
  EXPECT_EQ(h::color_of(text), QColor("#ffffff"));
  EXPECT_EQ(h::accessible_role(text), QAccessible::StaticText);
  EXPECT_EQ(h::accessible_text(text), QStringLiteral("Nebula Drift"));

  const QString long_title = QStringLiteral(
      "Um título tão comprido que passa da largura do banner "
      "inteiro sem quebrar nem ganhar reticências");
  featured([&](ui::StoreGameItem& g) { g.title = long_title.toStdString(); });
  text = title();
  ASSERT_NE(text, nullptr);
  EXPECT_GT(text->width(), media.width());
  EXPECT_EQ(h::text_of(text), long_title);
  EXPECT_FALSE(text->property("truncated").toBool());
  EXPECT_EQ(text->property("lineCount").toInt(), 1);

  featured([](ui::StoreGameItem& g) { g.banner_image = QImage(); });
  EXPECT_EQ(title(), nullptr);
  featured([&](ui::StoreGameItem& g) { g.logo_image = picture; });
  EXPECT_EQ(title(), nullptr);

  // The review line.
  auto* line = item("featured_review_line");
  featured([](ui::StoreGameItem&) {});
  EXPECT_FALSE(line->isVisible());
  const auto panel = h::scene_rect(item("featured_info_panel"));
  const struct {
    std::string summary;
    bool elided;
  } cases[] = {{"Muito positivas (91% de 12 avaliações)", false},
               {" ", false},
               {std::string(300, 'x'), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary);
    featured([&](ui::StoreGameItem& g) { g.review_summary = c.summary; });
    EXPECT_TRUE(line->isVisible());
    const QString shown = QStringLiteral("Avaliações: ") + QString::fromStdString(c.summary);
    EXPECT_EQ(h::text_of(line), shown);
    EXPECT_EQ(h::accessible_text(line), shown);
    EXPECT_EQ(h::accessible_role(line), QAccessible::StaticText);
    const auto l = h::scene_rect(line);
    EXPECT_DOUBLE_EQ(l.x() - panel.x(), 18);
    EXPECT_DOUBLE_EQ(l.width(), panel.width() - 36);
    EXPECT_EQ(line->property("font").value<QFont>().pixelSize(), 11);
    EXPECT_EQ(h::color_of(line), QColor("#a3a3a3"));
    EXPECT_EQ(line->property("lineCount").toInt(), 1);
    EXPECT_EQ(line->property("truncated").toBool(), c.elided);
  }
  featured([](ui::StoreGameItem& g) { g.review_summary.clear(); });
  EXPECT_FALSE(line->isVisible());
  h::grab(win->window(), "store_carousel_title_and_review_line");
}

}  // namespace

namespace {

// The page's derived values for the open game: the media picture (the selected screenshot,
// else the trailer still when a trailer id is set, else the banner, else screenshot 1), the
// trailer flag, the requirements platform, and the content and column widths (clamped at 0).
TEST_F(Storefront, ThePagesDerivedValuesForTheOpenGame) {
  auto* page = item("store_page_body");
  ASSERT_NE(page, nullptr);
  const auto picture = [](int width) {
    QImage image(width, 9, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
  };
  // Each picture is told apart by its width.
  enum : int { kShot1 = 11, kShot2 = 12, kTrailer = 13, kBanner = 14 };
  const struct {
    const char* name;
    int view_index;
    bool shot2, trailer_id, trailer_image, banner;
    int shown;
    bool show_trailer;
  } cases[] = {
      {"the selected screenshot", 2, true, true, true, true, kShot2, false},
      {"a selected slot without a picture", 2, false, true, true, true, kTrailer, false},
      {"the trailer still on slot 0", 0, true, true, true, true, kTrailer, true},
      {"a trailer id without its still", 0, true, true, false, true, kBanner, true},
      {"a still without a trailer id", 0, true, false, true, true, kBanner, false},
      {"only screenshot 1", 0, false, false, false, false, kShot1, false},
      {"a view index past the slots", 5, true, false, false, true, kBanner, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::StoreGameItem g = demo_rows()[0];
    g.screenshot_1_image = picture(kShot1);
    if (c.shot2) g.screenshot_2_image = picture(kShot2);
    if (c.trailer_id) g.trailer_youtube_id = "abcdefghijk";
    if (c.trailer_image) g.trailer_image = picture(kTrailer);
    if (c.banner) g.banner_image = picture(kBanner);
    win->store().set_store_game(ui::row_map(g));
    win->store().set_store_game_view_index(c.view_index);
    h::polish();
    EXPECT_EQ(page->property("store_media_image").value<QImage>().width(), c.shown);
    EXPECT_EQ(page->property("show_trailer").toBool(), c.show_trailer);
  }

  ui::StoreGameItem g = demo_rows()[0];
  win->store().set_store_game(ui::row_map(g));
  h::polish();
  EXPECT_EQ(page->property("requirements_platform").toString(), QStringLiteral("linux"));
  g.windows_min_requirements = {{"Sistema", "Windows 10"}};
  win->store().set_store_game(ui::row_map(g));
  h::polish();
  EXPECT_EQ(page->property("requirements_platform").toString(), QStringLiteral("windows"));

  const struct {
    int window;
    double padding, content;
  } widths[] = {{1000, 24, 952}, {1280, 24, 1232}, {1600, 184, 1232}};
  for (const auto& w : widths) {
    SCOPED_TRACE(w.window);
    resize(w.window, 700);
    EXPECT_DOUBLE_EQ(page->property("side_padding").toDouble(), w.padding);
    EXPECT_DOUBLE_EQ(page->property("content_width").toDouble(), w.content);
    EXPECT_NEAR(page->property("main_column_width").toDouble(), (w.content - 20) * 0.637, 1e-9);
    EXPECT_NEAR(page->property("main_column_width").toDouble() +
                    page->property("side_column_width").toDouble(),
                w.content - 20, 1e-9);
  }
  page->setProperty("window_width", 40);
  EXPECT_DOUBLE_EQ(page->property("content_width").toDouble(), 0);
}

}  // namespace

namespace {

// The featured section at W = 1000: its title, the card, the info panel's texts (18 px inside a
// 380 px panel), the placeholder title at 28 px while no picture is there, the price tag's
// variants, "Ver jogo" with its colours, and the two ways to open the game; typing a search
// removes the section and clearing it brings it back.
TEST_F(Storefront, TheFeaturedSectionLooksAndOpensItsGame) {
  auto rows = demo_rows();
  rows[0].tagline = std::string(40, 'a') + " " + std::string(40, 'b') + " " + std::string(40, 'c') +
                    " " + std::string(40, 'd') + " " + std::string(40, 'e');
  install(rows);
  resize(1048, 900);
  const auto section = [&] {
    return item("store_featured_section")->property("item").value<QQuickItem*>();
  };
  ASSERT_NE(section(), nullptr);
  const double hm = 1000 * 0.62 * 9 / 16;

  auto* title = item("featured_section_title");
  EXPECT_EQ(h::text_of(title), QStringLiteral("DESTAQUES E RECOMENDADOS"));
  EXPECT_EQ(title->property("font").value<QFont>().pixelSize(), 11);
  EXPECT_EQ(title->property("font").value<QFont>().weight(), QFont::Black);
  EXPECT_DOUBLE_EQ(title->property("font").value<QFont>().letterSpacing(), 1.5);
  EXPECT_EQ(h::color_of(title), QColor("#a3a3a3"));
  EXPECT_EQ(h::accessible_role(title), QAccessible::StaticText);

  auto* card = item("featured_card");
  const auto c = h::scene_rect(card);
  EXPECT_EQ(h::color_of(card), QColor("#1b1b1b"));
  EXPECT_EQ(h::color_of(card, "border.color"), QColor("#262626"));
  EXPECT_DOUBLE_EQ(card->property("radius").toDouble(), 10);
  EXPECT_DOUBLE_EQ(c.width(), 1000);
  EXPECT_NEAR(c.height(), hm, 0.01);
  EXPECT_DOUBLE_EQ(c.y() - h::scene_rect(title).bottom(), 10);
  // One game: no dots, the section is the title line, 10 and the card.
  EXPECT_NEAR(section()->height(), title->height() + 10 + hm, 0.01);

  const auto panel = h::scene_rect(item("featured_info_panel"));
  EXPECT_NEAR(panel.width(), 380, 0.01);
  const struct {
    const char* name;
    const char* text;
    int size, weight;
    const char* colour;
  } texts[] = {{"featured_info_title", "Nebula Drift", 20, QFont::Black, "#ffffff"},
               {"featured_tagline", nullptr, 12, QFont::Normal, "#d9d9d9"},
               {"featured_genres", "Aventura · Ação", 11, QFont::Normal, "#60a5fa"}};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.name);
    auto* text = item(t.name);
    const auto r = h::scene_rect(text);
    EXPECT_NEAR(r.x() - panel.x(), 18, 0.01);
    EXPECT_NEAR(r.width(), 344, 0.01);
    if (t.text) {
      EXPECT_EQ(h::text_of(text), QString::fromUtf8(t.text));
    }
    EXPECT_EQ(text->property("font").value<QFont>().pixelSize(), t.size);
    EXPECT_EQ(text->property("font").value<QFont>().weight(), t.weight);
    EXPECT_EQ(h::color_of(text), QColor(t.colour));
    EXPECT_EQ(h::accessible_role(text), QAccessible::StaticText);
  }
  EXPECT_LE(item("featured_tagline")->height(), 50);
  EXPECT_TRUE(item("featured_tagline")->property("truncated").toBool());

  // No picture yet: the cover box's title at 28 px is all the media shows.
  auto* cover = item("featured_cover");
  EXPECT_DOUBLE_EQ(cover->property("title_font_size").toDouble(), 28);
  auto* placeholder = h::find_item(cover, "cover_box_title");
  ASSERT_NE(placeholder, nullptr);
  EXPECT_TRUE(placeholder->isVisible());
  EXPECT_EQ(h::text_of(placeholder), QStringLiteral("Nebula Drift"));
  EXPECT_EQ(item("featured_title")->property("item").value<QQuickItem*>(), nullptr);

  // The price tag: large, the discount pieces on sale, "EM BREVE" and "Gratuito" by game.
  EXPECT_NE(h::find_item(section(), "discount_badge"), nullptr);
  const struct {
    int row;
    const char* soon_badge;
    const char* price;
  } tags[] = {{2, "EM BREVE", nullptr}, {1, nullptr, "Gratuito"}};
  for (const auto& t : tags) {
    SCOPED_TRACE(t.row);
    win->store().set_featured_game(ui::row_map(rows[t.row]));
    h::polish();
    auto* soon = h::find_item(section(), "coming_soon_badge");
    EXPECT_EQ(soon != nullptr, t.soon_badge != nullptr);
    if (t.price) {
      EXPECT_EQ(h::text_of(h::find_item(section(), "price_text")), QString::fromUtf8(t.price));
    }
  }
  win->store().set_featured_game(ui::row_map(rows[0]));
  h::polish();

  // "Ver jogo": 96 x 32 at the panel's inner right edge, #2563eb, #3b82f6 under the pointer.
  auto* button = item("featured_view_button");
  const auto b = h::scene_rect(button);
  EXPECT_EQ(b.size(), QSizeF(96, 32));
  EXPECT_NEAR(panel.right() - 18 - b.right(), 0, 0.01);
  EXPECT_NEAR(c.bottom() - 18 - b.bottom(), 0, 0.51);
  EXPECT_DOUBLE_EQ(button->property("radius").toDouble(), 5);
  EXPECT_EQ(h::color_of(button), QColor("#2563eb"));
  auto* label = item("featured_view_label");
  EXPECT_EQ(h::text_of(label), QStringLiteral("Ver jogo"));
  EXPECT_EQ(label->property("font").value<QFont>().pixelSize(), 12);
  EXPECT_EQ(label->property("font").value<QFont>().weight(), QFont::ExtraBold);
  EXPECT_EQ(h::color_of(label), QColor("#ffffff"));
  EXPECT_EQ(h::accessible_text(label), QStringLiteral("Ver jogo"));
  EXPECT_NEAR(h::scene_rect(label).center().x(), b.center().x(), 0.5);
  EXPECT_NEAR(h::scene_rect(label).center().y(), b.center().y(), 0.5);
  h::hover(button);
  EXPECT_TRUE(h::wait_until([&] { return h::color_of(button) == QColor("#3b82f6"); }));

  // The button and the picture both open the featured game (the home is made afresh after
  // each, so the targets are looked up each time).
  for (const char* target : {"featured_view_button", "featured_media_area"}) {
    SCOPED_TRACE(target);
    win->store().set_store_subpage(0);
    h::wait_for_animations();
    calls.clear();
    h::click(item(target));
    EXPECT_EQ(calls, std::vector<std::string>{"open:nebula-drift"});
    EXPECT_EQ(win->store().get_store_subpage(), 1);
  }
  win->store().set_store_subpage(0);
  h::wait_for_animations();

  // A search removes the section; clearing it brings it back with the same game.
  QMetaObject::invokeMethod(item("store_search"), "set_text", Q_ARG(QVariant, QVariant("neb")));
  h::wait_for_animations();
  EXPECT_EQ(section(), nullptr);
  QMetaObject::invokeMethod(item("store_search"), "set_text", Q_ARG(QVariant, QVariant("")));
  h::wait_for_animations();
  ASSERT_NE(section(), nullptr);
  EXPECT_EQ(h::text_of(item("featured_info_title")), QStringLiteral("Nebula Drift"));
}

}  // namespace

namespace {

// More "EM BREVE" cards than the section holds: they scroll sideways inside the section, which
// keeps the page's width, so the home itself never scrolls sideways; the last card can be
// brought into view inside the section.
TEST_F(Storefront, ManyUpcomingCardsScrollInsideTheirSection) {
  std::vector<ui::StoreGameItem> rows;
  for (int i = 0; i < 12; ++i)
    rows.push_back(
        game("soon-" + std::to_string(i), "Em breve " + std::to_string(i), {}, 990, true));
  rows.push_back(game("new-0", "Lançamento", {}, 990));
  install(rows);
  auto* home = item("store_home_list");
  auto* section = item("store_upcoming_section");
  home->setProperty(
      "contentY",
      section->mapToItem(home->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y());
  h::wait_for_animations();
  auto* list = item("upcoming_list");
  const auto band = h::scene_rect(section);
  EXPECT_DOUBLE_EQ(band.width(), 1040 - 48);
  EXPECT_DOUBLE_EQ(h::scene_rect(list).width(), band.width());
  EXPECT_DOUBLE_EQ(list->property("contentWidth").toDouble(), 12 * 170 + 11 * 16);
  EXPECT_LE(home->property("contentWidth").toDouble(), home->width());
  EXPECT_TRUE(list->clip());

  QMetaObject::invokeMethod(list, "positionViewAtEnd");
  h::wait_for_animations();
  auto* last = item("poster_card_11");
  ASSERT_NE(last, nullptr);
  const auto r = h::scene_rect(last);
  EXPECT_NEAR(r.right(), band.right(), 0.5);
  EXPECT_GE(r.x(), band.x());
  EXPECT_LE(home->property("contentWidth").toDouble(), home->width());
}

}  // namespace

namespace {

// The home on the devserver's demo catalog (its records as the store builds them, no pictures)
// at 1040 x 640 and 1600 x 900: the carousel, "EM BREVE", "LANÇAMENTOS" and the all-games rows
// with their chips.
TEST_F(Storefront, TheDemoCatalogHomeAtBothSizes) {
  halvotest::DevServer server;
  auto games = hl::core::store::fetch_catalog(hl::core::auth::AuthClient(server.base_url()));
  ASSERT_TRUE(games) << games.error().chain();
  std::vector<ui::StoreGameItem> rows;
  for (const auto& g : *games) rows.push_back(store::build_game_page_view(g, {}));
  install(rows);
  EXPECT_GT(win->store().get_featured_count(), 0);
  EXPECT_GT(win->store().get_store_upcoming()->rowCount(), 0);
  EXPECT_GT(win->store().get_store_releases()->rowCount(), 0);
  EXPECT_GT(win->store().get_store_categories()->rowCount(), 0);
  const struct {
    int width, height;
    const char* name;
  } sizes[] = {{1040, 640, "store_demo_home_1040"}, {1600, 900, "store_demo_home_1600"}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.name);
    resize(s.width, s.height);
    QMetaObject::invokeMethod(item("store_home_list"), "positionViewAtBeginning");
    h::hover_away(win->window(), {s.width - 40.0, 300});
    h::wait_for_animations();
    ASSERT_NE(item("store_featured_section")->property("item").value<QQuickItem*>(), nullptr);
    h::grab(win->window(), s.name);
    show_first_row();
    ASSERT_NE(item("store_game_row_0"), nullptr);
    ASSERT_NE(item("store_all_categories_chip"), nullptr);
    h::grab(win->window(), std::string(s.name) + "_rows");
  }
}

}  // namespace
