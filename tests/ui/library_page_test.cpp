// The library page in the real main window, offscreen: the sidebar column and its rows, the row
// looks by state, the no-games notice and the empty library, the game context menu (entries,
// heights, positions, closing) and the requests that reach the window's callbacks, the fade-in
// and the fresh state of each visit, and the names assistive technology reads.
#include <QAccessible>
#include <QFont>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "support/ui/animation_clock.h"
#include "support/ui/harness.h"
#include "ui/library_folder_item.h"
#include "ui/library_game_item.h"
#include "ui/row_model.h"
#include "ui/theme_colors.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

// Fully transparent: no fill of its own, not a palette colour.
constexpr const char* kNoFill = "#00000000";

// The suite has its own main in place of gtest's, so run_ui_tests handles the start-up and its
// result becomes the exit code.
int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

using Rows = ui::RowModel<ui::LibraryGameItem>;

// A solid image is enough to stand for a cover. What the rows react to is whether the game has an
// image at all; the games given {} hold a null QImage and show letters instead.
QImage picture(QColor c) {
  QImage img(64, 64, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

// The QML font arrives as a QVariant. If the item had no such property, value<QFont>() would give
// a default font, so the size and weight checks would compare against that and not crash.
QFont font_of(QQuickItem* it) { return it->property("font").value<QFont>(); }

// A QML Loader keeps its content in the item property, which is null while nothing is loaded. A
// null loader also gives null, so calls can be nested around a lookup.
QQuickItem* loaded_in(QQuickItem* loader) {
  return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
}

// gtest builds a new fixture for each test, so every test gets its own window and no model,
// callback or open menu carries over to the next one.
class LibraryPageUi : public ::testing::Test {
 protected:
  // The order matters: the window must exist before it is shown, and must be exposed before input
  // and geometry mean anything. A fatal failure here makes gtest skip the test body, so the tests
  // can use win without checking it.
  void SetUp() override {
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    // Parks the pointer right of the 240 px column, so no row starts out hovered and the first
    // colour checks see the resting look.
    h::hover_away(win->window(), {1000, 20});
  }
  // Looks the item up afresh on every call. Loaders create and drop parts of the page as state
  // changes, so a pointer kept across such a change may be stale; the tests take null to mean that
  // the item is not there.
  QQuickItem* item(const std::string& name) {
    return h::find_item(win->window(), QString::fromStdString(name));
  }
  // The page sits in a loader and is rebuilt on each visit, so it is resolved on every call and
  // never stored in the fixture.
  QQuickItem* page() { return loaded_in(item("library_page")); }
  // Position of an item in the page's coordinates.
  QRectF in_page(QQuickItem* it) {
    // Mapping adds up the offsets of all the parents between the item and the page, which the
    // item's own x and y would leave out.
    const QPointF p = it->mapToItem(page(), QPointF(0, 0));
    return {p, QSizeF(it->width(), it->height())};
  }
  // Installs a new model and sets the has-games flag separately, since the page takes the two as
  // independent inputs. The closing polish settles the layout, so callers can read positions at
  // once.
  void set_games(std::vector<ui::LibraryGameItem> rows) {
    auto model = std::make_shared<Rows>();
    // Taken before the move below, after which rows no longer holds the list.
    const bool any = !rows.empty();
    model->set_rows(std::move(rows));
    win->library().set_library_games(model);
    win->library().set_library_has_games(any);
    h::polish();
  }
  // Fills the model with default folders, because the menu tests depend on the count alone. n must
  // not be negative, as the cast would turn it into a huge size. Nothing is polished here: a
  // caller with the menu already open has to do that itself.
  void set_folders(int n) {
    auto model = std::make_shared<ui::RowModel<ui::LibraryFolderItem>>();
    model->set_rows(std::vector<ui::LibraryFolderItem>(static_cast<std::size_t>(n)));
    win->library().set_library_folders(model);
  }
  // One game for each row state: installed, selected and with a picture; available but not
  // installed; unavailable. The last two values are the available and selected flags. Installed
  // has no value of its own here: the menu is expected to report it for rows whose status reads
  // "Instalado".
  void three_games() {
    set_games({{"alpha", "Alpha Strike", "Instalado", picture(Qt::red), true, true},
               {"beta", "Beta Run", "Não instalado", {}, true, false},
               {"gamma", "Gamma", "Indisponível no OS", {}, false, false}});
  }
  // Rows are named by their index in the model, counted from 0, and not by game id.
  QQuickItem* row(int i) { return item("library_row_" + std::to_string(i)); }
  // Right-clicks row i and waits for the menu.
  QQuickItem* open_menu(int i) {
    // Lets a missing row show up as a null menu in the caller's assertion, so the click never gets
    // a null item.
    if (row(i) == nullptr) return nullptr;
    // No other menu may be open at this point: a press outside an open panel only closes it and
    // does not reach the row.
    h::click(row(i), {-1, -1}, Qt::RightButton);
    // The result of the wait is dropped on purpose of the return value: after a timeout the lookup
    // below gives null, and callers assert on that.
    h::wait_until([&] { return item("library_context_menu") != nullptr; });
    return item("library_context_menu");
  }
  // Empty until SetUp has created the window, since creation can fail and yields a result to check
  // first.
  std::optional<ui::MainWindow> win;
};

// Checks the geometry with games present. The numbers hang together: a 240 px column with 16 px on
// either side leaves 208 px for the heading and the rows.
TEST_F(LibraryPageUi, TheSidebarColumnStacksTheHeadingAndTheRows) {
  three_games();
  ASSERT_NE(page(), nullptr);
  auto* header = item("library_sidebar_header");
  ASSERT_NE(header, nullptr);
  const QRectF head = in_page(header);
  EXPECT_EQ(head.x(), 16);
  EXPECT_EQ(head.y(), 16);
  EXPECT_EQ(head.width(), 208);
  EXPECT_EQ(h::text_of(header), QStringLiteral("SUA BIBLIOTECA"));
  EXPECT_EQ(font_of(header).pixelSize(), 11);
  EXPECT_EQ(font_of(header).weight(), 800);
  EXPECT_EQ(h::color_of(header), QColor(colors::kMuted));
  EXPECT_EQ(h::color_of(item("library_sidebar")), QColor(colors::kBar));
  EXPECT_EQ(h::color_of(item("library_page_background")), QColor(colors::kBar));
  EXPECT_EQ(item("library_sidebar")->width(), 240);
  EXPECT_EQ(page()->height(), win->window()->property("page_area_height").toReal());

  // Rows: 48 high, 208 wide at x 16, the first 12 px under the heading, then 60 apart.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(row(i), nullptr);
    const QRectF r = in_page(row(i));
    EXPECT_EQ(r.x(), 16);
    EXPECT_EQ(r.width(), 208);
    EXPECT_EQ(r.height(), 48);
    // A 48 px row and a 12 px gap give the step of 60, so row 2 starts 120 px below row 0.
    EXPECT_EQ(r.y(), head.bottom() + 12 + 60 * i);
  }
  const struct {
    const char* name;
    QRectF rect;
  } parts[] = {{"library_row_tile", {8, 8, 32, 32}}, {"library_row_texts", {50, 0, 146, 48}}};
  // The tile takes 8 to 40 and the texts start 10 px after it at 50. With a width of 146 they end
  // at 196, which leaves 12 px to the row's right edge.
  for (const auto& p : parts) {
    auto* it = h::find_item(row(1), p.name);
    ASSERT_NE(it, nullptr) << p.name;
    // Mapped into the row and not read from x and y, so the check holds however deeply the part is
    // nested.
    const QPointF at = it->mapToItem(row(1), QPointF(0, 0));
    EXPECT_EQ(QRectF(at, QSizeF(it->width(), it->height())), p.rect) << p.name;
  }
  // The title and status lines are centred as one block, 2 px apart.
  auto* title = h::find_item(row(1), "library_row_title");
  auto* status = h::find_item(row(1), "library_row_status");
  // Line heights depend on the font in use, so they are read and not fixed. With heights of 17 and
  // 14 the block would be 33 and the title would start at 7.5.
  const double block = title->height() + 2 + status->height();
  EXPECT_NEAR(title->y(), (48 - block) / 2, 0.01);
  EXPECT_NEAR(status->y(), title->y() + title->height() + 2, 0.01);

  // The detail side takes the rest of the width; no empty state, no notice, no menu.
  auto* detail = item("library_detail_slot");
  EXPECT_EQ(in_page(detail).x(), 240);
  EXPECT_EQ(detail->width(), win->window()->width() - 240);
  EXPECT_NE(loaded_in(detail), nullptr);
  EXPECT_EQ(item("library_empty_state"), nullptr);
  EXPECT_EQ(item("library_no_games_notice"), nullptr);
  EXPECT_EQ(item("library_context_menu"), nullptr);
}

// Goes from the resting looks to hover and then to a changed model, on the same window. The order
// matters, because the last part gives row 1 a picture and so removes the letters checked before.
TEST_F(LibraryPageUi, RowLooksFollowTheSelectionTheStatusAndThePointer) {
  three_games();
  // Row 0 is selected, row 1 is plain and row 2 is unavailable. Selection decides the border,
  // fill, title colour and weight, while the unavailable state changes the status colour alone.
  struct Case {
    int row;
    int border;
    const char* background;
    const char* title_color;
    int title_weight;
    const char* status_color;
    bool cover;  // the picture, else the title in small letters
  } cases[] = {
      {0, 1, colors::argb_name<colors::kLine>, colors::name<colors::kWhite>, 700,
       colors::name<colors::kMuted>, true},
      {1, 0, kNoFill, colors::name<colors::kLight>, 500, colors::name<colors::kMuted>, false},
      {2, 0, kNoFill, colors::name<colors::kLight>, 500, colors::name<colors::kRedLight>, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    auto* r = row(c.row);
    ASSERT_NE(r, nullptr);
    auto* border = r->property("border").value<QObject*>();
    EXPECT_EQ(border->property("width").toInt(), c.border);
    // The border colour is the same in each case; a width of 0 is what hides it on unselected
    // rows.
    EXPECT_EQ(h::color_of(border), QColor(colors::kBlue));
    // HexArgb keeps the alpha in the name. The plain form would reduce the transparent fill to
    // "#000000", the same as opaque black.
    EXPECT_EQ(h::color_of(r).name(QColor::HexArgb), QString::fromUtf8(c.background));
    EXPECT_EQ(r->property("radius").toReal(), 6);
    auto* title = h::find_item(r, "library_row_title");
    EXPECT_EQ(h::color_of(title), QColor(c.title_color));
    EXPECT_EQ(font_of(title).weight(), c.title_weight);
    EXPECT_EQ(font_of(title).pixelSize(), 14);
    auto* status = h::find_item(r, "library_row_status");
    EXPECT_EQ(h::color_of(status), QColor(c.status_color));
    EXPECT_EQ(font_of(status).pixelSize(), 11);
    // Exactly one of the two loaders holds an item: the cover if the game has an image, otherwise
    // the letters.
    EXPECT_EQ(loaded_in(h::find_item(r, "library_row_cover")) != nullptr, c.cover);
    EXPECT_EQ(loaded_in(h::find_item(r, "library_row_placeholder")) != nullptr, !c.cover);
  }
  // The placeholder letters: 8 px, weight 800, grey, wrapped to 28 px and centred in the tile.
  auto* slot = h::find_item(row(1), "library_row_placeholder");
  auto* letters = loaded_in(slot);
  ASSERT_NE(letters, nullptr);
  EXPECT_EQ(font_of(letters).pixelSize(), 8);
  EXPECT_EQ(font_of(letters).weight(), 800);
  EXPECT_EQ(h::color_of(letters), QColor(colors::kIdle));
  EXPECT_EQ(letters->width(), 28);
  // Letters 28 px wide in a 32 px tile leave 2 px on each side. The height depends on how many
  // lines the name wraps to, so the vertical centre is worked out from it.
  EXPECT_EQ(slot->x(), 2);
  EXPECT_NEAR(slot->y(), (32 - slot->height()) / 2, 0.01);

  // Hover darkens an unselected row over 120 ms; the selected row keeps its look.
  h::hover(row(1));
  EXPECT_TRUE(h::wait_until([&] { return h::color_of(row(1)) == QColor(colors::kHover); }));
  // Moving to row 0 starts both changes at once. Waiting until row 1 is fully transparent again
  // gives row 0 time to change too, so the check after it shows that a selected row ignores hover.
  h::hover(row(0));
  EXPECT_TRUE(h::wait_until([&] { return h::color_of(row(1)).alpha() == 0; }));
  EXPECT_EQ(h::color_of(row(0)), QColor(colors::kLine));

  // A picture set later replaces the letters; a long title is cut, never wrapped.
  auto* model = dynamic_cast<Rows*>(win->library().get_library_games());
  ASSERT_NE(model, nullptr);
  // auto makes a copy, so the edits below reach the page only through set_rows.
  auto rows = model->rows();
  rows[1].image = picture(Qt::green);
  rows[1].name = "Uma Aventura Com Um Nome Muito Longo Demais Para a Coluna";
  model->set_rows(rows);
  h::polish();
  EXPECT_NE(loaded_in(h::find_item(row(1), "library_row_cover")), nullptr);
  EXPECT_EQ(loaded_in(h::find_item(row(1), "library_row_placeholder")), nullptr);
  auto* title = h::find_item(row(1), "library_row_title");
  // Both checks are needed: truncated alone could also be true for a title that wrapped to several
  // lines before being cut.
  EXPECT_TRUE(title->property("truncated").toBool());
  EXPECT_EQ(title->property("lineCount").toInt(), 1);
}

// Covers the page with an empty model and the flag off, then adds games in place to show that the
// same page switches over without a new visit.
TEST_F(LibraryPageUi, WithoutGamesTheNoticeAndTheEmptyLibraryShow) {
  set_games({});
  std::vector<int> navigated;
  // The handler only records the page number and does not switch pages, so the library stays up
  // and the second button can still be clicked.
  win->on_navigate([&](ui::Page page) { navigated.push_back(static_cast<int>(page)); });
  auto* notice = item("library_no_games_notice");
  ASSERT_NE(notice, nullptr);
  // The slot itself remains and only its content is unloaded, so the loader is asked and not the
  // item name.
  EXPECT_EQ(loaded_in(item("library_detail_slot")), nullptr);
  // The notice 12 px under the heading; its message 16 px into it and the button 8 px lower.
  const QRectF head = in_page(item("library_sidebar_header"));
  const QRectF n = in_page(notice);
  EXPECT_EQ(n.x(), 16);
  EXPECT_EQ(n.y(), head.bottom() + 12);
  auto* message = item("library_no_games_message");
  auto* button = item("library_no_games_button");
  EXPECT_EQ(message->y(), 16);
  EXPECT_EQ(button->y(), message->y() + message->height() + 8);
  EXPECT_EQ(QSizeF(button->width(), button->height()), QSizeF(208, 32));
  EXPECT_EQ(button->property("radius").toReal(), 4);
  EXPECT_EQ(h::color_of(button), QColor(colors::kBlueSelection));
  // "IR PARA LOJA" and the cart, 6 px apart, centred as a group.
  auto* label = item("library_no_games_button_label");
  auto* cart = item("library_no_games_button_icon");
  EXPECT_EQ(cart->x(), label->x() + label->width() + 6);
  // Equal margins mean a centred group: the space left of the label must match what remains right
  // of the 11 px cart in the 208 px button.
  EXPECT_NEAR(label->x(), 208 - (cart->x() + 11), 0.01);
  // x was checked above, so 0 stands in for it here. An 11 px icon centred in a 32 px button sits
  // at (32 - 11) / 2 = 10.5.
  EXPECT_EQ(QRectF(0, cart->y(), cart->width(), cart->height()), QRectF(0, 10.5, 11, 11));

  // The empty library beside the column: as wide as its widest need plus 80.
  auto* empty = item("library_empty_state");
  ASSERT_NE(empty, nullptr);
  auto* title = item("library_empty_title");
  // The widest need is either the 200 px button or the title on one line. A title of 270 px would
  // give a block 270 wide and, with 40 px of padding on each side, an area of 350.
  const double need = std::max(200.0, title->property("implicitWidth").toReal());
  EXPECT_EQ(in_page(empty).x(), 240);
  EXPECT_EQ(empty->width(), need + 80);
  EXPECT_EQ(empty->height(), page()->height());
  const struct {
    const char* name;
    const char* text;
    int size;
    int weight;
    const char* color;
  } texts[] = {
      {"library_empty_title", "SUA BIBLIOTECA ESTÁ VAZIA", 20, 900, colors::name<colors::kWhite>},
      {"library_empty_description",
       "Explore o catálogo de lançamentos na Loja Halvo Studios. Adquira títulos do catálogo ou "
       "com saldo em carteira para instalar e jogar.",
       13, 400, colors::name<colors::kIdle>},
      {"library_empty_button_label", "EXPLORAR A LOJA", 12, 800, colors::name<colors::kWhite>},
      {"library_no_games_message", "Nenhum jogo na conta", 11, 400, colors::name<colors::kMuted>},
      {"library_no_games_button_label", "IR PARA LOJA", 10, 800, colors::name<colors::kWhite>},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.name);
    auto* it = item(t.name);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(h::text_of(it), QString::fromUtf8(t.text));
    EXPECT_EQ(font_of(it).pixelSize(), t.size);
    EXPECT_EQ(font_of(it).weight(), t.weight);
    EXPECT_EQ(h::color_of(it), QColor(t.color));
    EXPECT_EQ(h::accessible_role(it), QAccessible::StaticText);
    EXPECT_EQ(h::accessible_text(it), QString::fromUtf8(t.text));
  }
  // Icon, title, wrapped hint and button row 16 apart, the block centred in the page height.
  auto* icon = item("library_empty_icon");
  auto* description = item("library_empty_description");
  auto* button_row = item("library_empty_button_row");
  // y is left out of this comparison because it depends on the text heights; the centring check
  // below covers it.
  EXPECT_EQ(QRectF(icon->x(), 0, icon->width(), icon->height()), QRectF(40, 0, 52, 52));
  EXPECT_EQ(title->y(), icon->y() + 52 + 16);
  EXPECT_EQ(description->y(), title->y() + title->height() + 16);
  EXPECT_EQ(button_row->y(), description->y() + description->height() + 16);
  EXPECT_EQ(title->width(), need);
  EXPECT_EQ(description->width(), need);
  // The hint must wrap, since it gets the block's width and not the width of its own text.
  EXPECT_GT(description->property("lineCount").toInt(), 1);
  EXPECT_EQ(h::color_of(icon), QColor(colors::kBlueLight));
  // The icon's y is the space above the block, and the right side is the space below the 40 px
  // button row. The tolerance of 1 px allows for rounding when the remaining height is halved.
  EXPECT_NEAR(icon->y(), empty->height() - (button_row->y() + 40), 1.0);
  auto* empty_button = item("library_empty_button");
  EXPECT_EQ(
      QRectF(empty_button->x(), empty_button->y(), empty_button->width(), empty_button->height()),
      QRectF((need - 200) / 2, 0, 200, 40));
  EXPECT_EQ(empty_button->property("radius").toReal(), 6);
  EXPECT_EQ(item("library_empty_button_icon")->y(), 13);
  for (auto name :
       {"library_empty_icon", "library_empty_button_icon", "library_no_games_button_icon"}) {
    // The icons keep the Graphic role but have an empty name, as the texts beside them already
    // carry the meaning.
    EXPECT_EQ(h::accessible_role(item(name)), QAccessible::Graphic) << name;
    EXPECT_EQ(h::accessible_text(item(name)), QString()) << name;
  }

  // Hover lights both buttons and the pointer leaving restores them; each raises navigate(0).
  for (auto name : {"library_no_games_button", "library_empty_button"}) {
    SCOPED_TRACE(name);
    h::hover(item(name));
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(item(name)) == QColor(colors::kBlue); }));
    // The pointer has to leave before the resting colour can return. The click comes after that
    // check, so the click's own hover cannot disturb it.
    h::hover_away(win->window(), {1000, 20});
    EXPECT_TRUE(
        h::wait_until([&] { return h::color_of(item(name)) == QColor(colors::kBlueSelection); }));
    h::click(item(name));
  }
  // Two entries, one per button, also show that neither click raised the request twice.
  EXPECT_EQ(navigated, (std::vector<int>{0, 0}));

  // The first game replaces the notice and the empty library with its row and the detail side.
  three_games();
  EXPECT_EQ(item("library_no_games_notice"), nullptr);
  EXPECT_EQ(item("library_empty_state"), nullptr);
  EXPECT_NE(loaded_in(item("library_detail_slot")), nullptr);
  // head was measured while the notice was up; the first row now takes the very place the notice
  // had.
  EXPECT_EQ(in_page(row(0)).y(), head.bottom() + 12);
}

// Entries are checked by presence and by position, so an entry that stays hidden must not leave a
// gap either.
TEST_F(LibraryPageUi, TheMenuOffersTheEntriesOfTheGameAndGrowsWithThem) {
  three_games();
  // Entries are 28 px high and 30 apart, and the panel ends 6 px below the last one: 129 + 28 + 6
  // = 163, 196 + 28 + 6 = 230 and 226 + 28 + 6 = 260. The case with three folders but no
  // installation shows that the move entry needs an installed game as well as a second folder.
  struct Case {
    const char* what;
    int row;
    int folders;
    double height;
    std::vector<std::pair<std::string, double>> entries;  // entry and its y in the panel
  } cases[] = {
      {"not installed",
       1,
       3,
       163,
       {{"library_menu_play", 39},
        {"library_menu_folder", 69},
        {"library_menu_store", 99},
        {"library_menu_properties", 129}}},
      {"installed, one folder",
       0,
       1,
       230,
       {{"library_menu_play", 39},
        {"library_menu_folder", 69},
        {"library_menu_verify", 99},
        {"library_menu_store", 129},
        {"library_menu_properties", 159},
        {"library_menu_uninstall", 196}}},
      {"installed, two folders",
       0,
       2,
       260,
       {{"library_menu_play", 39},
        {"library_menu_folder", 69},
        {"library_menu_verify", 99},
        {"library_menu_move", 129},
        {"library_menu_store", 159},
        {"library_menu_properties", 189},
        {"library_menu_uninstall", 226}}},
  };
  const std::string all[] = {
      "library_menu_play",  "library_menu_folder",     "library_menu_verify",   "library_menu_move",
      "library_menu_store", "library_menu_properties", "library_menu_uninstall"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_folders(c.folders);
    ASSERT_NE(open_menu(c.row), nullptr);
    auto* panel = item("library_menu_panel");
    EXPECT_EQ(panel->width(), 220);
    EXPECT_EQ(panel->height(), c.height);
    EXPECT_EQ(panel->x(), 210);
    EXPECT_EQ(h::color_of(panel), QColor(colors::kBar));
    EXPECT_EQ(h::color_of(panel->property("border").value<QObject*>()),
              QColor(colors::kBorderStrong));
    EXPECT_EQ(panel->property("radius").toReal(), 8);
    EXPECT_EQ(item("library_menu_caption_row")->mapToItem(panel, QPointF()), QPointF(6, 6));
    EXPECT_EQ(item("library_menu_separator")->mapToItem(panel, QPointF()), QPointF(6, 32));
    EXPECT_EQ(h::color_of(item("library_menu_separator")), QColor(colors::kLine));
    // Goes through all seven names and not just the expected ones, so an entry that should be
    // missing is caught too.
    for (const auto& name : all) {
      auto it = std::find_if(c.entries.begin(), c.entries.end(),
                             [&](const auto& e) { return e.first == name; });
      auto* entry = item(name);
      if (it == c.entries.end()) {
        EXPECT_EQ(entry, nullptr) << name;
        continue;
      }
      ASSERT_NE(entry, nullptr) << name;
      EXPECT_EQ(entry->mapToItem(panel, QPointF()), QPointF(6, it->second)) << name;
      EXPECT_EQ(QSizeF(entry->width(), entry->height()), QSizeF(208, 28)) << name;
    }
    // Among the three games only row 0 is installed. The second separator exists only to set off
    // the uninstall entry, so it comes and goes with that state.
    const bool installed = c.row == 0;
    auto* second = loaded_in(item("library_menu_second_separator"));
    EXPECT_EQ(second != nullptr, installed);
    if (second) {
      // Separator and uninstall entry keep a fixed distance from the bottom: at a height of 230
      // the separator is at 189, 2 px below the properties entry that ends at 187, and uninstall
      // follows at 196.
      EXPECT_EQ(second->mapToItem(panel, QPointF()), QPointF(6, c.height - 41));
    }
    // The point (5, 5) is clear of the panel, which starts at x 210. The wait is fatal on failure
    // because the next right click would otherwise meet the old menu.
    h::click(item("library_menu_outside"), {5, 5});
    ASSERT_TRUE(h::wait_until([&] { return item("library_context_menu") == nullptr; }));
  }
  // A second folder added while the menu is open inserts the move entry; the panel grows 30 px.
  set_folders(1);
  ASSERT_NE(open_menu(0), nullptr);
  EXPECT_EQ(item("library_menu_move"), nullptr);
  // The menu stays open here, so the new count has to reach it through its bindings and not
  // through reopening.
  set_folders(2);
  h::polish();
  EXPECT_NE(item("library_menu_move"), nullptr);
  EXPECT_EQ(item("library_menu_panel")->height(), 260);
}

// Uses the installed game with two folders, the one combination in which all seven entries exist
// at once.
TEST_F(LibraryPageUi, EntryLooksFollowTheirKind) {
  three_games();
  set_folders(2);
  ASSERT_NE(open_menu(0), nullptr);
  // The positions follow from the icon size in a 28 px entry: a 12 px icon sits at (28 - 12) / 2 =
  // 8 and its text at 8 + 12 + 8 = 28, while the 11 px uninstall icon sits at 8.5 with its text at
  // 27.
  struct Case {
    std::string entry;
    const char* text;
    const char* icon_color;
    const char* text_color;
    int weight;
    double icon_size;
    double icon_y;
    double text_x;
    const char* hover;
  } cases[] = {
      {"library_menu_play", "Jogar Agora", colors::name<colors::kGreen>,
       colors::name<colors::kWhite>, 600, 12, 8, 28, colors::name<colors::kLine>},
      {"library_menu_folder", "Ver Local dos Arquivos", colors::name<colors::kIdle>,
       colors::name<colors::kLight>, 500, 12, 8, 28, colors::name<colors::kLine>},
      {"library_menu_verify", "Verificar Integridade", colors::name<colors::kBlueLight>,
       colors::name<colors::kLight>, 500, 12, 8, 28, colors::name<colors::kLine>},
      {"library_menu_move", "Mover Instalação...", colors::name<colors::kGreen>,
       colors::name<colors::kGreen>, 500, 12, 8, 28, colors::name<colors::kLine>},
      {"library_menu_store", "Ver Página na Loja", colors::name<colors::kIdle>,
       colors::name<colors::kLight>, 500, 12, 8, 28, colors::name<colors::kLine>},
      {"library_menu_properties", "Propriedades...", colors::name<colors::kIdle>,
       colors::name<colors::kLight>, 500, 12, 8, 28, colors::name<colors::kLine>},
      {"library_menu_uninstall", "Desinstalar Jogo", colors::name<colors::kRed>,
       colors::name<colors::kRedLight>, 600, 11, 8.5, 27, colors::name<colors::kHover>},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    auto* entry = item(c.entry);
    ASSERT_NE(entry, nullptr);
    auto* icon = item(c.entry + "_icon");
    auto* text = item(c.entry + "_text");
    EXPECT_EQ(h::text_of(text), QString::fromUtf8(c.text));
    EXPECT_EQ(h::accessible_role(text), QAccessible::StaticText);
    EXPECT_EQ(h::accessible_text(text), QString::fromUtf8(c.text));
    EXPECT_EQ(h::accessible_role(icon), QAccessible::Graphic);
    EXPECT_EQ(h::accessible_text(icon), QString());
    // The frame stays out of the accessibility tree; the text and the icon inside it are what gets
    // exposed.
    EXPECT_FALSE(h::is_accessible(entry));
    EXPECT_EQ(h::color_of(icon), QColor(c.icon_color));
    EXPECT_EQ(h::color_of(text), QColor(c.text_color));
    EXPECT_EQ(font_of(text).weight(), c.weight);
    EXPECT_EQ(font_of(text).pixelSize(), 11);
    EXPECT_EQ(QRectF(icon->x(), icon->y(), icon->width(), icon->height()),
              QRectF(8, c.icon_y, c.icon_size, c.icon_size));
    EXPECT_EQ(text->x(), c.text_x);
    // Texts end 8 px before the right edge of the 208 px entry, wherever they start.
    EXPECT_EQ(text->x() + text->width(), 200);
    EXPECT_EQ(entry->property("radius").toReal(), 4);
    // Read before the pointer arrives. The hover colour fades in, so it is waited for and not
    // compared right after the move.
    EXPECT_EQ(h::color_of(entry).alpha(), 0);
    h::hover(entry);
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(entry) == QColor(c.hover); }));
  }
  // The caption: the game's name, 11 px weight 800 grey, cut with an ellipsis at 192 px.
  auto* caption = item("library_menu_caption");
  EXPECT_EQ(h::text_of(caption), QStringLiteral("Alpha Strike"));
  EXPECT_EQ(h::accessible_role(caption), QAccessible::StaticText);
  EXPECT_EQ(h::accessible_text(caption), QStringLiteral("Alpha Strike"));
  EXPECT_EQ(QRectF(caption->x(), caption->y(), caption->width(), caption->height()),
            QRectF(8, 0, 192, 24));
  EXPECT_EQ(font_of(caption).weight(), 800);
  EXPECT_EQ(h::color_of(caption), QColor(colors::kIdle));
  EXPECT_FALSE(caption->property("truncated").toBool());
  // Written straight to the page to swap the title under an open menu; the caption has to follow
  // without being opened again.
  page()->setProperty("context_menu_game_title",
                      QStringLiteral("Um Jogo Com Um Nome Comprido Demais Para Caber No Menu"));
  h::polish();
  EXPECT_TRUE(caption->property("truncated").toBool());
  // The play entry follows the installed flag while the menu is open.
  page()->setProperty("context_menu_game_installed", false);
  h::polish();
  EXPECT_EQ(h::text_of(item("library_menu_play_text")), QStringLiteral("Instalar Jogo"));
  EXPECT_EQ(h::color_of(item("library_menu_play_icon")), QColor(colors::kBlueLight));
  EXPECT_EQ(item("library_menu_panel")->height(), 163);
}

// Covers the right click from selection to closing, for rows whose menu fits at their own height
// and for one that has to move up.
TEST_F(LibraryPageUi, ARightClickSelectsFillsTheMenuAndOpensItAtTheRowInsideThePage) {
  std::vector<ui::LibraryGameItem> rows;
  // Even rows are installed, row 3 is unavailable and the other odd rows are not installed, so the
  // visited rows 0, 1, 3 and 5 meet all three states.
  for (int i = 0; i < 8; ++i)
    rows.push_back({"g" + std::to_string(i),
                    "Jogo " + std::to_string(i),
                    i % 2 == 0 ? "Instalado" : (i == 3 ? "Indisponível no OS" : "Não instalado"),
                    {},
                    i != 3,
                    i == 0});
  set_games(rows);
  std::vector<std::string> selected;
  win->library().on_select_game([&](const std::string& id) { selected.push_back(id); });
  const double area = win->window()->property("page_area_height").toReal();
  // With more than 300 px the limit area - 280 stays above 20, so the floor of 16 in the formula
  // below does not decide any of these positions.
  ASSERT_GT(area, 300);
  // Row 5 lies below area - 280, so its menu is pulled up.
  ASSERT_GT(5 * 56 + 48, area - 280);
  for (int i : {0, 1, 3, 5}) {
    SCOPED_TRACE(i);
    ASSERT_NE(row(i), nullptr);
    const double row_y = i * 56 + 48;  // the row's slot, not where it happens to be drawn
    ASSERT_NE(open_menu(i), nullptr);
    auto* p = page();
    // The right click has to select the row as well as open the menu, so the latest selection and
    // the menu's id must name the same game.
    EXPECT_EQ(selected.back(), "g" + std::to_string(i));
    EXPECT_EQ(p->property("context_menu_game_id").toString().toStdString(),
              "g" + std::to_string(i));
    EXPECT_EQ(p->property("context_menu_game_title").toString().toStdString(),
              "Jogo " + std::to_string(i));
    EXPECT_EQ(p->property("context_menu_game_installed").toBool(), i % 2 == 0);
    EXPECT_EQ(p->property("context_menu_game_available").toBool(), i != 3);
    EXPECT_EQ(p->property("context_menu_x").toReal(), 210);
    // In an area of 560 px the limit is 280: rows 0, 1 and 3 keep 48, 104 and 216, while row 5
    // moves from 328 to 280.
    EXPECT_EQ(p->property("context_menu_y").toReal(), std::max(std::min(row_y, area - 280), 16.0));
    EXPECT_EQ(item("library_menu_panel")->y(), p->property("context_menu_y").toReal());
    // A press on another row lands outside the panel: it only closes the menu.
    const auto before = selected.size();
    auto* other = row(i == 0 ? 1 : 0);
    // Press and release are sent separately because the menu closes on the press. The release then
    // arrives with the menu gone, and the row must not count it as a click, since it never
    // received the press.
    h::press(other);
    EXPECT_TRUE(h::wait_until([&] { return item("library_context_menu") == nullptr; }));
    h::release(other);
    h::polish();
    EXPECT_EQ(selected.size(), before);
  }

  // A left click selects; a press released outside the row, with either button, does nothing.
  selected.clear();
  h::click(row(2));
  EXPECT_EQ(selected, std::vector<std::string>{"g2"});
  h::press(row(4), {-1, -1}, Qt::RightButton);
  // 500 lies far beyond the row's 208 px, so the release is outside and cancels the click.
  h::release(row(4), {500, 10}, Qt::RightButton);
  h::press(row(4));
  h::release(row(4), {500, 10});
  h::polish();
  EXPECT_EQ(selected, std::vector<std::string>{"g2"});
  EXPECT_FALSE(page()->property("context_menu_open").toBool());
}

// Checks which requests each entry raises, in which order, and that the menu is already closed
// when they arrive.
TEST_F(LibraryPageUi, EntriesCloseTheMenuThenRaiseTheirRequest) {
  three_games();
  set_folders(2);
  std::vector<std::string> calls;
  // Starts as true, and is reset to true for each case, so the check fails if no request arrives
  // at all.
  bool open_at_call = true;
  auto record = [&](std::string what) {
    // Samples the page's state during the callback, the only moment that tells closing before the
    // request from closing after it. A page that is gone counts as closed.
    open_at_call = page() != nullptr && page()->property("context_menu_open").toBool();
    calls.push_back(std::move(what));
  };
  win->library().on_play_game([&] { record("play_game"); });
  win->library().on_open_game_folder([&] { record("open_game_folder"); });
  win->library().on_recheck_selected_game([&] { record("recheck_selected_game"); });
  win->library().on_open_move_install_dialog([&](const std::string& id) { record("move:" + id); });
  win->on_navigate([&](ui::Page p) { record("navigate:" + std::to_string(static_cast<int>(p))); });
  // This request belongs to the store area and not to the library's, so the store entry involves
  // two objects. The shared calls list keeps the order: first the page change, then the game to
  // show.
  win->store().on_open_store_game_from_library(
      [&](const std::string& id) { record("store:" + id); });
  win->library().on_open_game_properties(
      [&](const std::string& id) { record("properties:" + id); });
  win->library().on_uninstall_game([&] { record("uninstall_game"); });
  // Move, store and properties pass on the game's id. Play, folder, verify and uninstall come
  // without one; the right click that opened the menu has selected the same row.
  const struct {
    std::string entry;
    std::vector<std::string> calls;
  } cases[] = {
      {"library_menu_play", {"play_game"}},
      {"library_menu_folder", {"open_game_folder"}},
      {"library_menu_verify", {"recheck_selected_game"}},
      {"library_menu_move", {"move:alpha"}},
      {"library_menu_store", {"navigate:0", "store:alpha"}},
      {"library_menu_properties", {"properties:alpha"}},
      {"library_menu_uninstall", {"uninstall_game"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    ASSERT_NE(open_menu(0), nullptr);
    calls.clear();
    open_at_call = true;
    h::click(item(c.entry));
    // Compared right after the click without a wait, so the requests must have been raised by
    // then. Only the removal of the menu items may take longer.
    EXPECT_EQ(calls, c.calls);
    EXPECT_FALSE(open_at_call) << "the menu closes before the request";
    EXPECT_TRUE(h::wait_until([&] { return item("library_context_menu") == nullptr; }));
  }
  // Presses on the panel outside the entries keep it; a press of any button outside closes it.
  ASSERT_NE(open_menu(0), nullptr);
  // The panel has to swallow these clicks; if they fell through to the area around it, the menu
  // would close.
  h::click(item("library_menu_caption_row"));
  h::click(item("library_menu_separator"));
  h::polish();
  EXPECT_NE(item("library_context_menu"), nullptr);
  calls.clear();
  // The panel spans x 210 to 430, so 600 is outside it. The middle button shows that closing is
  // not tied to the left one.
  h::press(item("library_menu_outside"), {600, 300}, Qt::MiddleButton);
  EXPECT_TRUE(h::wait_until([&] { return item("library_context_menu") == nullptr; }));
  // The outside area has disappeared with the menu, so the release goes to the page background.
  h::release(item("library_page_background"), {600, 300}, Qt::MiddleButton);
  EXPECT_TRUE(calls.empty());
}

// Leaves the first page with an open menu and an expanded list, then checks that a second visit
// starts from the defaults.
TEST_F(LibraryPageUi, EachVisitFadesInAndStartsClosed) {
  three_games();
  ASSERT_NE(open_menu(0), nullptr);
  // The detail page's show-all link and the page share the expanded flag.
  auto* detail = loaded_in(item("library_detail_slot"));
  ASSERT_NE(detail, nullptr);
  // Written from both sides in turn, since a binding in one direction alone would pass only half
  // of these checks.
  detail->setProperty("achievements_expanded", true);
  EXPECT_TRUE(page()->property("achievements_expanded").toBool());
  page()->setProperty("achievements_expanded", false);
  EXPECT_FALSE(detail->property("achievements_expanded").toBool());
  page()->setProperty("achievements_expanded", true);
  EXPECT_TRUE(detail->property("achievements_expanded").toBool());
  // Kept only to compare addresses; it is not used after the page switch, when the old page may be
  // gone.
  QQuickItem* first = page();
  win->set_current_page(0);
  win->set_current_page(1);
  QQuickItem* second = page();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  // Read before waiting for the fade, so the opacity must still be below its end value.
  EXPECT_LT(second->opacity(), 1.0) << "invisible on its first frame";
  EXPECT_TRUE(h::wait_until([&] { return page()->opacity() == 1.0; }));
  EXPECT_FALSE(second->property("context_menu_open").toBool());
  EXPECT_FALSE(second->property("achievements_expanded").toBool());
  // These are the defaults a page has before any right click: position (210, 50), no game, not
  // installed but available.
  EXPECT_EQ(second->property("context_menu_x").toReal(), 210);
  EXPECT_EQ(second->property("context_menu_y").toReal(), 50);
  EXPECT_EQ(second->property("context_menu_game_id").toString(), QString());
  EXPECT_EQ(second->property("context_menu_game_title").toString(), QString());
  EXPECT_FALSE(second->property("context_menu_game_installed").toBool());
  EXPECT_TRUE(second->property("context_menu_game_available").toBool());
  EXPECT_EQ(item("library_context_menu"), nullptr);
}

TEST_F(LibraryPageUi, TextsReachAssistiveTechnologyAndFramesDoNot) {
  three_games();
  // The items are looked up while the array is built, so the games must be set first and the model
  // left alone until the loop is done.
  const struct {
    QQuickItem* at;
    const char* text;
  } cases[] = {
      {item("library_sidebar_header"), "SUA BIBLIOTECA"},
      {h::find_item(row(0), "library_row_title"), "Alpha Strike"},
      {h::find_item(row(0), "library_row_status"), "Instalado"},
      {h::find_item(row(2), "library_row_status"), "Indisponível no OS"},
      {loaded_in(h::find_item(row(1), "library_row_placeholder")), "Beta Run"},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.at, nullptr) << c.text;
    EXPECT_EQ(h::accessible_role(c.at), QAccessible::StaticText) << c.text;
    EXPECT_EQ(h::accessible_text(c.at), QString::fromUtf8(c.text)) << c.text;
  }
  // The title beside the picture already names the game, so the picture itself has an empty name.
  auto* cover = loaded_in(h::find_item(row(0), "library_row_cover"));
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(h::accessible_role(cover), QAccessible::Graphic);
  EXPECT_EQ(h::accessible_text(cover), QString());
  for (auto* frame : {item("library_sidebar"), row(0), item("library_row_0_area"),
                      h::find_item(row(0), "library_row_tile")})
    EXPECT_FALSE(h::is_accessible(frame));
  // Names from the catalog are plain text, never markup.
  auto* model = dynamic_cast<Rows*>(win->library().get_library_games());
  auto rows = model->rows();
  // Tags in a name show whether it is interpreted. A QML Text returns its source string in any
  // format, so the textFormat check below is the one that rules out markup.
  rows[1].name = "<b>Negrito</b>";
  model->set_rows(rows);
  h::polish();
  auto* title = h::find_item(row(1), "library_row_title");
  EXPECT_EQ(title->property("textFormat").toInt(), 0);  // Text.PlainText
  EXPECT_EQ(h::text_of(title), QStringLiteral("<b>Negrito</b>"));
}

}  // namespace

// Every visit builds a fresh page that fades in from 0 to 1 over 160 ms along the ease-out
// curve cubic-bezier(0, 0, 0.58, 1), sampled at set animation times.
TEST_F(LibraryPageUi, EveryVisitFadesInAlongTheEaseOutCurve) {
  three_games();
  h::AnimationClock clock;
  // Two rounds show that the fade belongs to each visit and not just to the first time the page is
  // shown.
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    win->set_current_page(0);
    win->set_current_page(1);
    ASSERT_NE(page(), nullptr);
    h::expect_ease_out_fade_in(
        clock, [&] { return page()->opacity(); }, 160);
    clock.step(100);
  }
}

// The context menu's entries fade their backgrounds in and out linearly over 120 ms under the
// pointer, the uninstall entry to its darker colour, sampled at set animation times.
TEST_F(LibraryPageUi, ContextMenuEntriesFadeTheirBackgroundsOver120Ms) {
  three_games();
  ASSERT_NE(open_menu(0), nullptr);
  // Interpolates each channel on its own, alpha included, and rounds to the nearest step: from
  // alpha 0 to 255 a t of 0.25 gives 63.75, so 64.
  const auto mix = [](QColor a, QColor b, double t) {
    const auto ch = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()),
                  ch(a.alpha(), b.alpha()));
  };
  // One step of tolerance per channel absorbs differences in rounding between this formula and the
  // animation.
  const auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1 && std::abs(a.alpha() - b.alpha()) <= 1;
  };
  // Transparent black, so the red, green and blue channels move along with the alpha during a
  // fade.
  const QColor clear(0, 0, 0, 0);
  const struct {
    const char* name;
    QColor hover;
  } cases[] = {{"library_menu_folder", QColor(colors::kLine)},
               {"library_menu_uninstall", QColor(colors::kHover)}};
  h::AnimationClock clock;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* entry = item(c.name);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(near(h::color_of(entry), clear));
    // In has to come first: the way out starts from the full hover colour that the way in has just
    // reached.
    for (bool in : {true, false}) {
      SCOPED_TRACE(in ? "in" : "out");
      const QColor from = in ? clear : c.hover;
      const QColor to = in ? c.hover : clear;
      // Out of the entry but still on the panel: a press outside would close the menu.
      h::hover(in ? entry : item("library_menu_caption"));
      // Times are counted from the moment the colour starts to leave its first value, not from the
      // pointer move. A negative origin means the fade never began, and the samples would be
      // meaningless.
      const qint64 start = clock.origin_of([&] { return h::color_of(entry) != from; });
      ASSERT_GE(start, 0);
      // These are the quarter points of 120 ms, so t is 0.25, 0.5 and 0.75. A symmetric eased
      // curve would match at the middle but miss the other two.
      for (int ms : {30, 60, 90}) {
        SCOPED_TRACE(ms);
        clock.advance_to(start + ms);
        EXPECT_TRUE(near(h::color_of(entry), mix(from, to, ms / 120.0)))
            << h::color_of(entry).name(QColor::HexArgb).toStdString();
      }
      clock.advance_to(start + 120);
      EXPECT_TRUE(near(h::color_of(entry), to));
      // Moves the clock past the end of the fade, so the next pointer move starts from a settled
      // colour.
      clock.step(50);
    }
  }
}
