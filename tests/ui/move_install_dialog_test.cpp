// The move-installation dialog in the real main window, offscreen: the card's size and place over
// the dimmed page area and the three ways to close it. The tests that take screenshots (texts,
// destination rows, busy state, move request) are in move_install_dialog_screenshots_test.cpp.
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/move_install_dialog_fixture.h"
#include "ui/theme_colors.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

// Checks the dialog's geometry and its ways out, with no pictures taken. One test measures the
// card against the frame behind it at two window widths; the other opens the dialog once per way
// of closing and reads the fixture's closes and moves. Sizes are compared in scene coordinates, so
// nesting of the items doesn't matter.
int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

using halvotest::ui::move_install_dialog::folder;
using halvotest::ui::move_install_dialog::folders;
using halvotest::ui::move_install_dialog::kFolders;
using halvotest::ui::move_install_dialog::MoveDialog;
using halvotest::ui::move_install_dialog::q;

TEST_F(MoveDialog, TheCardIsCentredOverTheDimmedPageArea) {
  open(kFolders);
  auto* frame = find("move_dialog_frame");
  auto* card = find("modal_card");
  ASSERT_TRUE(frame && card);
  EXPECT_EQ(frame->y(), 38);
  const QColor backdrop = h::color_of(frame);
  EXPECT_EQ(backdrop.name(), colors::name<colors::kBackdrop>);
  // 0.93 * 255 is 237.15, which is stored as 237.
  EXPECT_EQ(backdrop.alpha(), 237);  // 0.93
  const QRectF c = h::scene_rect(card);
  const QRectF f = h::scene_rect(frame);
  EXPECT_EQ(c.width(), 520);
  // The card is centred between margins of 24: at 1040 wide, 24 + 472 / 2 = 260. At 1600, further
  // down, the same sum gives 540.
  EXPECT_EQ(c.left() - f.left(), 24 + (1040 - 48 - 520) / 2.0);
  // The gaps above and below the card must match once the 24 px margins are taken off; half a
  // pixel is allowed for an odd remainder.
  EXPECT_NEAR(c.top() - f.top() - 24, f.bottom() - 24 - c.bottom(), 0.5);
  EXPECT_EQ(card->property("radius").toReal(), 12);
  EXPECT_EQ(h::color_of(card).name(), colors::name<colors::kBar>);
  EXPECT_EQ(h::color_of(card, "border.color").name(), colors::name<colors::kBorderStrong>);
  const QRectF content = h::scene_rect(find("move_dialog_content"));
  EXPECT_EQ(content.left() - c.left(), 24);
  EXPECT_EQ(content.width(), 472);
  EXPECT_EQ(h::scene_rect(find("move_dialog_close")).size(), QSizeF(28, 28));
  EXPECT_EQ(h::scene_rect(find("move_dialog_close")).right(), content.right());
  EXPECT_EQ(h::scene_rect(find("move_dialog_cancel")).size(), QSizeF(100, 32));
  EXPECT_EQ(h::scene_rect(find("move_dialog_cancel")).right(), content.right());
  // A wide window keeps the card 520 wide and centred.
  win->window()->resize(1600, 720);
  // The resize takes effect later, so measuring before the new size has arrived would read the old
  // layout.
  h::wait_for_size(win->window(), QSize(1600, 720));
  EXPECT_EQ(h::scene_rect(card).width(), 520);
  EXPECT_EQ(h::scene_rect(card).left() - h::scene_rect(frame).left(), 24 + (1600 - 48 - 520) / 2.0);
}

TEST_F(MoveDialog, ClosesFromTheBackdropTheCrossAndCancelar) {
  struct Case {
    const char* what;
    const char* item;
    QPointF at;
  } cases[] = {{"backdrop", "move_dialog_frame", {10, 10}},
               {"close button", "move_dialog_close", {-1, -1}},
               {"Cancelar", "move_dialog_cancel", {-1, -1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The count starts again in each round, so the check for 1 catches both a click that does
    // nothing and one that closes twice.
    closes = 0;
    open(kFolders);
    // Hover colours of the two buttons.
    if (std::string(c.item) != "move_dialog_frame") {
      // At rest both buttons must show kHover; kPressed is the colour they reach under the
      // pointer.
      auto* button = find(c.item);
      EXPECT_EQ(h::color_of(button).name(), colors::name<colors::kHover>);
      h::hover(button);
      ASSERT_TRUE(h::wait_until(
          [&] { return h::color_of(button).name() == colors::name<colors::kPressed>; }));
    }
    h::click(find(c.item), c.at);
    EXPECT_EQ(closes, 1);
    h::polish();
    EXPECT_EQ(dialog(), nullptr);
    // The pointer leaves the place of the button, or the next round could open the dialog with a
    // button already hovered and fail the check of its resting colour.
    h::hover_away(win->window(), {5, 5});
  }
  // None of the three ways out may ask for a move.
  EXPECT_TRUE(moves.empty());
}

}  // namespace
