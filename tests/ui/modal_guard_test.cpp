// What an open dialog of the main window keeps from the page behind it, driven by real keys, the
// pointer and the wheel on the shown window at its default and minimum sizes: the wheel over the
// dimmed backdrop or the undimmed band above it scrolls nothing behind, and a field behind that
// takes the keyboard while the dialog is open (a right click on the store's search field in the
// band, which opens its editing menu and gives it the focus again when the menu closes) gives it
// up at once, so that what is typed next reaches nothing behind.
#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/library_game_item.h"
#include "ui/navigation.h"
#include "ui/row_model.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

const QSize kSizes[] = {QSize(1040, 640), QSize(980, 580)};

class ModalGuard : public ::testing::Test {
 protected:
  void show(QSize size, ui::Page page) {
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->window()->resize(size);
    win->set_logged_in(true);
    win->set_user_name("alice");
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    win->window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win->window()));
    h::wait_for_size(win->window(), size);
    ui::show_page(*win, page);
    h::polish();
  }
  QQuickWindow* window() const { return win->window(); }
  QQuickItem* item(const char* name) const {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  // One notch of the wheel, downwards, at a point of the window.
  void wheel_at(QPointF at) {
    const QPoint p = at.toPoint();
    QWheelEvent wheel(p, window()->mapToGlobal(p), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    wheel.setTimestamp(stamp += 50);
    QCoreApplication::sendEvent(window(), &wheel);
    h::polish();
  }

  std::optional<ui::MainWindow> win;
  quint64 stamp = 5000;
};

// The library's rows, taller than the page: the wheel scrolls them while no dialog is open. With
// the move dialog open the wheel over the backdrop and over the band above it leaves them in
// place.
TEST_F(ModalGuard, TheWheelBehindADialogScrollsNothing) {
  for (const QSize size : kSizes) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    ASSERT_NO_FATAL_FAILURE(show(size, ui::Page::Library));
    std::vector<ui::LibraryGameItem> games;
    for (int i = 0; i < 40; ++i)
      games.push_back(
          {"g" + std::to_string(i), "Jogo " + std::to_string(i), "Instalado", {}, true, true});
    auto model = std::make_shared<ui::RowModel<ui::LibraryGameItem>>();
    model->set_rows(std::move(games));
    win->library().set_library_games(model);
    win->library().set_library_has_games(true);
    h::polish();
    QQuickItem* rows = item("library_rows");
    ASSERT_NE(rows, nullptr);
    const QRectF list = h::scene_rect(rows);

    // The wheel reaches the list.
    wheel_at(list.center());
    ASSERT_TRUE(h::wait_until([&] { return rows->property("contentY").toReal() > 0; }));
    rows->setProperty("contentY", 0);
    h::polish();

    win->library().set_move_install_dialog_visible(true);
    h::polish();
    QQuickItem* dialog = item("move_dialog_frame");
    ASSERT_NE(dialog, nullptr);
    const QRectF backdrop =
        h::scene_rect(h::find_item(dialog, QStringLiteral("modal_backdrop_area")));
    const QRectF band = h::scene_rect(h::find_item(dialog, QStringLiteral("modal_band_area")));
    // Over the list, below the card's left edge (the card takes its own wheel), and in the band.
    const QRectF card = h::scene_rect(h::find_item(dialog, QStringLiteral("modal_card")));
    const std::vector<QPointF> points = {
        {list.left() + 20, std::min(list.bottom(), backdrop.bottom()) - 20},
        {list.left() + 20, band.center().y()}};
    for (const QPointF at : points) {
      ASSERT_TRUE(backdrop.contains(at) || band.contains(at)) << at.x() << "," << at.y();
      ASSERT_TRUE(list.contains(at)) << at.x() << "," << at.y();
      ASSERT_FALSE(card.contains(at)) << at.x() << "," << at.y();
      for (int i = 0; i < 5; ++i) wheel_at(at);
      h::wait_for_animations(window());
      EXPECT_EQ(rows->property("contentY").toReal(), 0) << at.x() << "," << at.y();
    }
    win.reset();
  }
}

// With the move dialog open over the store (Escape does not close it), a right click on the
// search field in the band gives the field the focus and opens its editing menu; Escape closes
// the menu, which gives the field the focus again. Each time the field gives it up: the typed
// keys change nothing behind.
TEST_F(ModalGuard, AFieldBehindThatTakesTheKeyboardGivesItUp) {
  for (const QSize size : kSizes) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    ASSERT_NO_FATAL_FAILURE(show(size, ui::Page::Store));
    QQuickItem* search = item("store_search");
    ASSERT_NE(search, nullptr);
    QQuickItem* input = search->property("input").value<QQuickItem*>();
    ASSERT_NE(input, nullptr);

    win->library().set_move_install_dialog_visible(true);
    h::polish();
    QQuickItem* dialog = item("move_dialog_frame");
    ASSERT_NE(dialog, nullptr);
    const QRectF band = h::scene_rect(h::find_item(dialog, QStringLiteral("modal_band_area")));
    ASSERT_TRUE(band.contains(h::scene_rect(search).center()));

    h::click(search, {-1, -1}, Qt::RightButton);
    h::polish();
    EXPECT_NE(window()->activeFocusItem(), input);
    QTest::keyClick(window(), Qt::Key_Escape);
    h::polish();
    EXPECT_NE(window()->activeFocusItem(), input);
    for (const char c : std::string("zk")) QTest::keyClick(window(), c);
    QTest::keyClick(window(), Qt::Key_Backspace);
    EXPECT_EQ(win->store().get_store_search_text(), "");
    EXPECT_EQ(input->property("text").toString(), QString());
    EXPECT_NE(item("move_dialog_frame"), nullptr);
    h::end_text_field_menus(window());
    win.reset();
  }
}

}  // namespace
