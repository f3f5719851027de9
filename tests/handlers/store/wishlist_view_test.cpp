// The wishlist page's rows: the view over the store rows holds only the wishlisted ones, in
// catalog order, follows in-place changes at once, and is made again when the store rows are
// replaced.
#include "handlers/store/wishlist_view.h"

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/row_model.h"
#include "ui/store_game_item.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace store = halvolauncher::handlers::store;
using Rows = hl::ui::RowModel<hl::ui::StoreGameItem>;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

hl::ui::StoreGameItem row(const std::string& id, bool wishlisted) {
  hl::ui::StoreGameItem r;
  r.id = id;
  r.wishlisted = wishlisted;
  return r;
}

std::vector<std::string> ids(QAbstractItemModel* model) {
  std::vector<std::string> out;
  const int role = model->roleNames().key("id");
  for (int i = 0; i < model->rowCount(); ++i)
    out.push_back(model->data(model->index(i, 0), role).toString().toStdString());
  return out;
}

}  // namespace

TEST(WishlistView, HoldsOnlyTheWishlistedRowsAndFollowsChanges) {
  auto main = hl::ui::MainWindow::create_without_ui();
  auto rows = std::make_shared<Rows>();
  rows->set_rows({row("a", true), row("b", false), row("c", false), row("d", true)});
  main.store().set_store_games(rows);
  store::install_wishlist_view(main.store());
  auto* view = main.store().get_wishlist_games();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(ids(view), (std::vector<std::string>{"a", "d"}));

  struct Step {
    std::size_t index;
    bool wishlisted;
    std::vector<std::string> shown;
  } steps[] = {
      {1, true, {"a", "b", "d"}},
      {0, false, {"b", "d"}},
      {3, false, {"b"}},
      {1, false, {}},
  };
  for (const auto& s : steps) {
    rows->set_row(s.index, row(rows->at(s.index).id, s.wishlisted));
    EXPECT_EQ(ids(view), s.shown);
  }
  rows->append(row("e", true));
  EXPECT_EQ(ids(view), std::vector<std::string>{"e"});

  // New store rows: a new view over them.
  auto replaced = std::make_shared<Rows>();
  replaced->set_rows({row("x", true)});
  main.store().set_store_games(replaced);
  store::install_wishlist_view(main.store());
  EXPECT_EQ(ids(main.store().get_wishlist_games()), std::vector<std::string>{"x"});
}
