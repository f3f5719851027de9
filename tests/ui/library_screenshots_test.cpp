// Screenshots of the library page under a real X server (build/default/test-artifacts/): with
// games (a selected and a hovered row), without games (the notice and the empty library), and
// the context menu of an installed and of a not-installed game.
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/library_folder_item.h"
#include "ui/library_game_item.h"
#include "ui/row_model.h"
#include "ui/theme_colors.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

// Renders the library page in a real window and checks pixel colours and item rectangles, saving
// pictures along the way. The fixture builds and shows a fresh window for each test; a test then
// pushes rows and selected-game values through setters, drives the pointer, and finds items by
// object name. Models, animations and window resizes settle over time, so a test polls for the
// state it needs before it measures or grabs. Row positions matter: tests address rows by index,
// in the order the sample games are listed.
int main(int argc, char** argv) { return h::run_screenshot_tests(argc, argv); }

namespace {

QImage cover(QColor a, QColor b) {
  QImage img(96, 96, QImage::Format_ARGB32);
  QPainter p(&img);
  p.fillRect(img.rect(), a);
  p.fillRect(QRect(24, 24, 48, 48), b);
  return img;
}

class LibraryScreenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    // Creation can fail with an error chain. The fatal assertion then leaves SetUp before win is
    // filled, and GoogleTest skips the test body, so no test dereferences an empty optional.
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->window()->resize(1100, 680);
    win->set_logged_in(true);
    win->set_user_display_name("Alice");
    win->set_user_initial("A");
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    // The pointer is parked near the top right of the 1100 px wide window, so a hover colour seen
    // later comes from the test's own move.
    h::hover_away(win->window(), {1000, 20});
  }
  QQuickItem* item(const std::string& name) {
    return h::find_item(win->window(), QString::fromStdString(name));
  }
  // Replaces the games and the folders with new models, then waits for the page body to be fully
  // opaque, so that pixels are not read through a half-finished fade.
  void set_games(std::vector<ui::LibraryGameItem> rows, int folders = 2) {
    auto model = std::make_shared<ui::RowModel<ui::LibraryGameItem>>();
    // Taken before the move below, because a moved-from vector no longer tells how many rows there
    // were. The four sample games give true, an empty list gives false.
    const bool any = !rows.empty();
    model->set_rows(std::move(rows));
    win->library().set_library_games(model);
    win->library().set_library_has_games(any);
    auto folder_rows = std::make_shared<ui::RowModel<ui::LibraryFolderItem>>();
    // The parentheses select the vector's size constructor: folders = 2 gives two
    // default-constructed rows. Their content is blank; what the tests vary is the game, not the
    // folder.
    folder_rows->set_rows(std::vector<ui::LibraryFolderItem>(static_cast<std::size_t>(folders)));
    win->library().set_library_folders(folder_rows);
    // The page's fade-in has ended.
    h::wait_until([&] {
      // Looked up again on each poll, since the body may not exist yet at the first one.
      auto* page = item("library_page_body");
      return page != nullptr && page->opacity() == 1.0;
    });
  }
  // Four rows covering three pairs of the trailing flags: true/true, true/false twice, and
  // false/false. Two rows have a cover and two pass a null image. The order is relied on
  // elsewhere: row 0 is the installed game and row 1 a not-installed one, and "nebula" is the id
  // the detail tests select.
  void games() {
    set_games(
        {{"nebula", "Nebula Drift", "Instalado",
          cover(colors::name<colors::kBlueDark>, colors::name<colors::kBlueLight>), true, true},
         {"ember", "Ember Knights", "Não instalado", {}, true, false},
         {"tides", "Tides of Kalos: Uma Saga Muito Longa", "Não instalado",
          cover("#7c2d12", colors::name<colors::kAmber>), true, false},  // a test fill
         {"frost", "Frostbound", "Indisponível no OS", {}, false, false}});
  }
  // Empty until SetUp moves the created window in; an optional lets the fixture be constructed
  // before a window exists.
  std::optional<ui::MainWindow> win;
};

TEST_F(LibraryScreenshots, WithGamesASelectedAndAHoveredRow) {
  games();
  // Row 1 is hovered because row 0 is expected to carry the selected fill, although nothing here
  // selects a row; the two fills can then be compared in one picture.
  h::hover(item("library_row_1"));
  ASSERT_TRUE(
      h::wait_until([&] { return h::color_of(item("library_row_1")) == QColor(colors::kHover); }));
  const QImage shot = h::grab(win->window(), "library_page_games");
  // The selected row's fill and the hovered row's fill.
  const QRectF selected = h::scene_rect(item("library_row_0"));
  const QRectF hovered = h::scene_rect(item("library_row_1"));
  // Samples 120 px in and 4 px down from the row's corner, a point in its top strip. A row at (0,
  // 100) would be read at (120, 104).
  EXPECT_EQ(h::pixel(shot, {selected.x() + 120, selected.y() + 4}), QColor(colors::kLine));
  EXPECT_EQ(h::pixel(shot, {hovered.x() + 120, hovered.y() + 4}), QColor(colors::kHover));
}

TEST_F(LibraryScreenshots, WithoutGamesTheNoticeAndTheEmptyLibrary) {
  set_games({});
  ASSERT_TRUE(h::wait_until([&] { return item("library_empty_state") != nullptr; }));
  // Both buttons must have reached their final colour before the grab, otherwise the exact
  // comparisons below could read a blend from the middle of a transition.
  ASSERT_TRUE(h::wait_until([&] {
    return h::color_of(item("library_no_games_button")) == QColor(colors::kBlueSelection) &&
           h::color_of(item("library_empty_button")) == QColor(colors::kBlueSelection);
  }));
  const QImage shot = h::grab(win->window(), "library_page_empty");
  const QRectF button = h::scene_rect(item("library_no_games_button"));
  EXPECT_EQ(h::pixel(shot, {button.x() + 4, button.center().y()}), QColor(colors::kBlueSelection));
  const QRectF empty_button = h::scene_rect(item("library_empty_button"));
  EXPECT_EQ(h::pixel(shot, {empty_button.x() + 4, empty_button.center().y()}),
            QColor(colors::kBlueSelection));
}

TEST_F(LibraryScreenshots, TheContextMenuOfAnInstalledAndANotInstalledGame) {
  games();
  // The expected panel height tells the two menus apart: the installed game's is 97 px taller (260
  // against 163).
  const struct {
    int row;
    const char* name;
    double height;
  } cases[] = {{0, "library_menu_installed", 260}, {1, "library_menu_not_installed", 163}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h::click(item("library_row_" + std::to_string(c.row)), {-1, -1}, Qt::RightButton);
    ASSERT_TRUE(h::wait_until([&] { return item("library_menu_panel") != nullptr; }));
    // Hovering the folder entry puts its highlight into the picture and gives the pixel check
    // below a known colour.
    h::hover(item("library_menu_folder"));
    ASSERT_TRUE(h::wait_until(
        [&] { return h::color_of(item("library_menu_folder")) == QColor(colors::kLine); }));
    const QImage shot = h::grab(win->window(), c.name);
    auto* panel = item("library_menu_panel");
    EXPECT_EQ(panel->height(), c.height);
    const QRectF entry = h::scene_rect(item("library_menu_folder"));
    // QRectF::right() is x plus width, the edge itself, so the sample steps 4 px back to land
    // inside the entry.
    EXPECT_EQ(h::pixel(shot, {entry.right() - 4, entry.center().y()}), QColor(colors::kLine));
    h::click(item("library_menu_outside"), {5, 5});
    // The next round waits for a panel to exist. Without this wait the closing panel of the
    // previous game could satisfy it and be measured in place of the new one.
    ASSERT_TRUE(h::wait_until([&] { return item("library_menu_panel") == nullptr; }));
  }
}

// The detail page at the window widths a desktop gives it: the compatibility row (the platform
// chips and the play-time chip) stays inside the main column, clear of the status card, and the
// cards below start under both.
TEST_F(LibraryScreenshots, TheDetailPageKeepsItsRowsApartFrom1000To1600Pixels) {
  games();
  // The id matches row 0 of the sample games. The installed flag is not set here, unlike in the
  // local-files test.
  win->library().set_selected_game_id("nebula");
  win->set_selected_game_name("Nebula Drift");
  win->library().set_selected_game_description("Uma corrida entre estrelas.");
  win->library().set_selected_game_on_windows(true);
  win->library().set_selected_game_on_linux(true);
  win->library().set_selected_game_available(true);
  win->library().set_selected_game_last_played("Nunca jogado");
  const char* chips[] = {"library_compatibility_label", "library_chip_windows",
                         "library_chip_linux", "library_chip_macos", "library_playtime_chip"};
  for (int width : {1000, 1100, 1280, 1600}) {
    SCOPED_TRACE(width);
    win->window()->resize(width, 760);
    // A resize reaches the items later than the call. The header matching the scroll area's width
    // to within 1 px is taken as the sign that the layout has followed the new width.
    ASSERT_TRUE(h::wait_until([&] {
      auto* card = item("library_status_card");
      return card != nullptr && std::abs(h::scene_rect(item("library_detail_header")).width() -
                                         h::scene_rect(item("library_detail_scroll")).width()) < 1;
    }));
    h::polish();
    const QRectF card = h::scene_rect(item("library_status_card"));
    const QRectF main = h::scene_rect(item("library_main_column"));
    const QRectF row = h::scene_rect(item("library_compatibility_row"));
    for (const char* name : chips) {
      SCOPED_TRACE(name);
      const QRectF r = h::scene_rect(item(name));
      // Guards the next check: QRectF::intersects is false for a rectangle without width, so a
      // collapsed chip would otherwise pass as clear of the card.
      EXPECT_GT(r.width(), 0);
      EXPECT_FALSE(r.intersects(card)) << "overlaps the status card";
      // Half a pixel of slack here and below absorbs fractional layout positions.
      EXPECT_LE(r.right(), main.right() + 0.5);
      EXPECT_GE(r.left(), main.left() - 0.5);
      EXPECT_GE(r.top(), row.top() - 0.5);
      EXPECT_LE(r.bottom(), row.bottom() + 0.5);
    }
    for (const char* below : {"library_install_card", "library_hub_card"}) {
      SCOPED_TRACE(below);
      const QRectF r = h::scene_rect(item(below));
      // The column and the card can end at different heights, so the lower end counts: with
      // bottoms at 400 and 450, a card below must start at 450 or later.
      EXPECT_GE(r.top(), std::max(main.bottom(), card.bottom()));
    }
    const QRectF actions = h::scene_rect(item("library_action_row"));
    EXPECT_GE(actions.top(), row.bottom());
    if (width == 1100) h::grab(win->window(), "library_detail_1100");
  }
}

// An installed game with two library folders, its page scrolled a notch by the wheel, at the
// default and the minimum window size: every button of the local-files row lies whole inside the
// main column and the visible page, clear of the status card, its label inside it, and a click on
// its middle raises its own callback; the folder chip stays inside the column too.
TEST_F(LibraryScreenshots, EveryLocalFilesActionIsWholeAndClickable) {
  games();
  // Log shared by the four handlers below. Each appends its own word, so a click that reaches the
  // wrong handler, or two of them, shows up in the comparison.
  std::vector<std::string> raised;
  win->library().on_open_game_folder([&] { raised.push_back("open_folder"); });
  win->library().on_recheck_selected_game([&] { raised.push_back("verify"); });
  // This handler receives an id. Logging it lets the table's "move nebula" also check that the
  // selected game's id is passed on.
  win->library().on_open_move_install_dialog(
      [&](std::string id) { raised.push_back("move " + id); });
  win->library().on_uninstall_game([&] { raised.push_back("uninstall"); });
  win->library().set_selected_game_id("nebula");
  win->set_selected_game_name("Nebula Drift");
  win->library().set_selected_game_description("Uma corrida entre estrelas.");
  win->library().set_selected_game_on_windows(true);
  win->library().set_selected_game_on_linux(true);
  win->library().set_selected_game_available(true);
  win->library().set_selected_game_installed(true);
  win->library().set_selected_game_library_label("Principal");
  win->library().set_selected_game_last_played("Nunca jogado");
  const struct {
    const char* name;
    const char* raised;
  } actions[] = {{"library_action_open_folder", "open_folder"},
                 {"library_action_verify", "verify"},
                 {"library_action_move", "move nebula"},
                 {"library_action_uninstall", "uninstall"}};
  // Wheel times past those of the pointer events sent before (a Flickable ignores a wheel event
  // that is not newer than the last event it saw).
  quint64 stamp = 1'000'000'000;
  // The order puts the minimum size last, so the second round also covers shrinking a page that
  // was already scrolled.
  for (const QSize size : {QSize(1040, 640), QSize(980, 580)}) {
    SCOPED_TRACE(size.width());
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    ASSERT_TRUE(h::wait_until([&] { return item("library_action_uninstall") != nullptr; }));
    auto* scroll = item("library_detail_scroll");
    ASSERT_NE(scroll, nullptr);
    // Back to the top, so that a contentY above 0 later proves that this round's wheel event
    // scrolled the page.
    scroll->setProperty("contentY", 0);
    h::polish();
    // One notch of the wheel over the page.
    const QPoint at = h::scene_rect(scroll).center().toPoint();
    // An angle delta of -120 is one standard notch, scrolling down. The event takes both the
    // window position and the matching global one.
    QWheelEvent wheel(at, win->window()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // The stamp grows by 1000 per round, giving 1,000,001,000 and then 1,000,002,000, so the
    // second event is newer than the first.
    wheel.setTimestamp(stamp += 1000);
    QCoreApplication::sendEvent(win->window(), &wheel);
    ASSERT_TRUE(h::wait_until([&] { return scroll->property("contentY").toDouble() > 0; }));
    h::wait_for_animations(win->window());
    // Rectangles are scene positions and shift while the page glides; they are read once the
    // movement has ended.
    ASSERT_TRUE(h::wait_until([&] { return !scroll->property("moving").toBool(); }));
    h::polish();
    const QRectF view = h::scene_rect(scroll);
    const QRectF column = h::scene_rect(item("library_main_column"));
    const QRectF card = h::scene_rect(item("library_status_card"));
    // True when r lies within outer, allowing 0.5 px on each side: for an outer left edge of 24, a
    // left of 23.5 passes and 23.4 does not.
    const auto inside = [](QRectF outer, QRectF r) {
      return r.left() >= outer.left() - 0.5 && r.right() <= outer.right() + 0.5 &&
             r.top() >= outer.top() - 0.5 && r.bottom() <= outer.bottom() + 0.5;
    };
    h::grab(win->window(), "library_local_files_" + std::to_string(size.width()));
    for (const auto& a : actions) {
      SCOPED_TRACE(a.name);
      auto* button = item(a.name);
      ASSERT_NE(button, nullptr);
      const QRectF r = h::scene_rect(button);
      EXPECT_TRUE(inside(column, r)) << "past the main column";
      EXPECT_TRUE(inside(view, r)) << "outside the visible page";
      EXPECT_FALSE(r.intersects(card)) << "under the status card";
      // Searched below the button, not in the window, because the same label name is looked up in
      // all four buttons.
      auto* label = h::find_item(button, QStringLiteral("library_context_action_label"));
      ASSERT_NE(label, nullptr);
      const QRectF l = h::scene_rect(label);
      EXPECT_GE(l.left(), r.left());
      // contentWidth is the width of the text itself, which can exceed the label item's box, so it
      // reveals an overflow that the item's own right edge would hide.
      EXPECT_LE(l.left() + label->property("contentWidth").toDouble(), r.right());
      h::click(button);
      // Comparing the whole log demands exactly one call, from the expected handler. It is cleared
      // afterwards so the next button starts from an empty log.
      EXPECT_EQ(raised, std::vector<std::string>{a.raised});
      raised.clear();
    }
    const QRectF chip = h::scene_rect(item("library_folder_chip"));
    EXPECT_TRUE(inside(column, chip));
    EXPECT_FALSE(chip.intersects(card));
  }
}

}  // namespace
