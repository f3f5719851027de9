// The store home over a 2,000-game catalog in the offscreen main window: the all-games rows and
// the release cards exist only around the viewport (at most three times what it shows) wherever
// the list is scrolled, and the rows in view are the right ones.
#include <QQuickItem>
#include <QQuickWindow>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "context/app_state.h"
#include "context/handler_context.h"
#include "handlers/store/catalog.h"
#include "support/ui/harness.h"
#include "ui/store_game_item.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace store = halvolauncher::handlers::store;
namespace h = halvotest::ui;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

constexpr int kGames = 2000;
constexpr double kRowHeight = 86;

// Every tenth game coming soon, the first five featured.
std::vector<hl::ui::StoreGameItem> catalog(int count) {
  std::vector<hl::ui::StoreGameItem> rows;
  for (int i = 0; i < count; ++i) {
    hl::ui::StoreGameItem r;
    r.id = "game-" + std::to_string(i);
    r.title = "Jogo " + std::to_string(i);
    r.genres = {i % 2 ? "RPG" : "Ação"};
    r.genres_text = r.genres.front();
    r.price_cents = 1990;
    r.price_text = "R$ 19,90";
    r.coming_soon = i % 10 == 9;
    r.is_featured = i < 5;
    r.release_date = "2025-01-01";
    rows.push_back(std::move(r));
  }
  return rows;
}

// The live delegates named `prefix` + index under `root`, as their indices (pooled ones, hidden
// for reuse, count too).
std::vector<int> delegates(QQuickItem* root, const QString& prefix, bool visible_only = false) {
  std::vector<int> out;
  std::vector<QQuickItem*> todo{root};
  while (!todo.empty()) {
    QQuickItem* item = todo.back();
    todo.pop_back();
    if (item->objectName().startsWith(prefix) && (!visible_only || item->isVisible())) {
      bool ok = false;
      const int index = item->objectName().mid(prefix.size()).toInt(&ok);
      if (ok) out.push_back(index);
    }
    for (QQuickItem* child : item->childItems()) todo.push_back(child);
  }
  return out;
}

class StoreHomeList : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = hl::ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->window()->resize(1280, 800);
    win->show();
    win->set_current_page(0);
    ctx.app_state = hl::make_app_state({}, {}, hl::core::GameId("x"));
    store::install_catalog(win->store(), ctx, catalog(kGames));
    list = h::find_item(win->window(), "store_home_list");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(h::wait_until([&] { return !delegates(list, "store_game_row_").empty(); }));
  }

  std::optional<hl::ui::MainWindow> win;
  hl::HandlerContext ctx;
  QQuickItem* list = nullptr;
};

TEST_F(StoreHomeList, RowsAndReleaseCardsExistOnlyAroundTheViewport) {
  const double view = list->height();
  auto* content = list->property("contentItem").value<QQuickItem*>();
  auto* grid = h::find_item(win->window(), "store_releases_grid");
  auto* rows_header = h::find_item(win->window(), "store_all_games_header");
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(rows_header, nullptr);
  // Content coordinates, those of contentY (the header starts at originY).
  const double top = list->property("originY").toDouble();
  const double grid_top = grid->mapToItem(content, QPointF(0, 0)).y();
  const double grid_height = grid->height();
  const double rows_top =
      rows_header->mapToItem(content, QPointF(0, 0)).y() + rows_header->height();
  const double end = top + list->property("contentHeight").toDouble() - view;
  ASSERT_GT(grid_height, 100 * view);  // 1,800 released games: 600 grid rows
  const double card_pitch = (1232.0 - 32) / 3 * 353 / 616 + 92 + 16;  // at 1280: content 1232
  const double visible_rows = view / kRowHeight;
  const double visible_cards = 3 * (view / card_pitch + 1);

  struct Position {
    const char* where;
    double y;
  };
  const Position positions[] = {
      {"top", top},
      {"inside the release grid", grid_top + grid_height / 2},
      {"end of the release grid", grid_top + grid_height - view / 2},
      {"first rows", rows_top},
      {"middle rows", rows_top + kRowHeight * 1000},
      {"end", end},
  };
  for (const auto& p : positions) {
    SCOPED_TRACE(p.where);
    list->setProperty("contentY", p.y);
    // What the viewport shows at its middle: an all-games row, a release card, or the header.
    const double middle = p.y + view / 2;
    QString shown_name;
    int card = -1;
    if (middle >= rows_top) {
      shown_name = "store_game_row_" + QString::number(int((middle - rows_top) / kRowHeight));
    } else if (middle >= grid_top && middle < grid_top + grid_height) {
      card = 3 * static_cast<int>((middle - grid_top) / card_pitch);
      shown_name = "release_card_" + QString::number(card);
    }
    if (shown_name.isEmpty()) {
      h::polish(win->window());
    } else {
      ASSERT_TRUE(h::wait_until([&] {
        auto* shown = h::find_item(list, shown_name);
        return shown && shown->isVisible();
      })) << shown_name.toStdString();
    }
    EXPECT_LE(static_cast<double>(delegates(list, "store_game_row_").size()), 3 * visible_rows);
    EXPECT_LE(static_cast<double>(delegates(list, "release_card_").size()), 3 * visible_cards);
    if (card >= 0) {
      // The card sits where the grid puts it (row floor(i / 3), column i mod 3), inside the view.
      auto* item = h::find_item(list, shown_name);
      const QPointF at = item->mapToItem(grid, QPointF(0, 0));
      EXPECT_NEAR(at.y(), (card / 3) * card_pitch, 0.5);
      EXPECT_NEAR(at.x(), 0, 0.5);
      const double in_view = item->mapToItem(list, QPointF(0, 0)).y();
      EXPECT_GT(in_view, -card_pitch);
      EXPECT_LT(in_view, view);
    }
  }
}

}  // namespace
