// Opens the main window frameless at 1040x640 under a real X server when one is available
// (xvfb-run), else offscreen, and keeps screenshots of its looks in test-artifacts/.
#include <QQuickItem>
#include <QQuickWindow>
#include <string>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/windows/inbox_area.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/side_panel_area.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;

// Checks the main window's shape and samples colours and positions from its rendered looks. The
// fixture shows a new signed-out window per test and parks the pointer, and each test then sets
// members directly, with no backend behind them. Pictures are taken along the way; the download
// test reads pixels back from two of them, while the menu test compares item rectangles in the
// scene. Flags set for one picture stay on for the next until the test resets them.
int main(int argc, char** argv) { return h::run_screenshot_tests(argc, argv); }

namespace {

class MainWindowScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win_.emplace(std::move(*w));
    win_->show();
    ASSERT_TRUE(h::show_and_expose(win_->window()));
    h::hover_away(win_->window(), {600, 300});
  }
  QQuickWindow* window() { return win_->window(); }
  std::optional<ui::MainWindow> win_;
};

TEST_F(MainWindowScreens, OpensFramelessAt1040x640) {
  EXPECT_TRUE(window()->flags() & Qt::FramelessWindowHint);
  EXPECT_EQ(window()->width(), 1040);
  EXPECT_EQ(window()->height(), 640);
  EXPECT_EQ(window()->minimumSize(), QSize(980, 580));
  // The title of a fresh window ends right after the separator, since nothing has been set on the
  // window yet.
  EXPECT_EQ(window()->title(), QStringLiteral("HalvoLauncher - "));
  h::grab(window(), "main_window_signed_out_idle");
}

TEST_F(MainWindowScreens, DownloadPillLooks) {
  auto& w = *win_;
  w.set_logged_in(true);
  w.set_user_display_name("Ana");
  w.set_user_name("ana123");
  w.set_user_initial("A");
  w.set_presence_status("online");
  // Amount and text are separate members and have to agree by hand: 12345 cents is R$ 123,45.
  w.set_wallet_balance_cents(12345);
  w.set_wallet_text("R$ 123,45");
  w.side_panel().set_friends_count(3);
  w.library().set_download_game_name("Halvo Quest");
  w.library().set_download_progress(0.42f);
  w.library().set_download_network_rate("12,4 MB/s");
  w.library().set_download_active(true);
  auto running = h::grab(window(), "main_window_download_running");
  auto* pill = h::find_item(window(), QStringLiteral("download_pill"));
  ASSERT_NE(pill, nullptr);
  // Measured once and used for the paused picture as well, which relies on the pill keeping its
  // place and size between the two.
  const auto r = h::scene_rect(pill);
  // The fill covers 42 % of the pill: blue-tinted at 20 %, plain bar colour beyond.
  const QColor inside = h::pixel(running, {r.x() + r.width() * 0.2, r.y() + 4});
  const QColor outside = h::pixel(running, {r.x() + r.width() * 0.8, r.y() + 4});
  // Compares two points of one picture instead of fixed colours, so a change of shade doesn't
  // break the test as long as the fill stays bluer.
  EXPECT_GT(inside.blue(), outside.blue());

  // Running and paused are two flags, so one goes off as the other goes on. Progress stays at
  // 0.42, which keeps the sample at 20 % inside the fill.
  w.library().set_download_active(false);
  w.library().set_download_paused(true);
  w.library().set_download_network_rate("0 B/s");
  auto paused = h::grab(window(), "main_window_download_paused");
  const QColor amber_fill = h::pixel(paused, {r.x() + r.width() * 0.2, r.y() + 4});
  EXPECT_GT(amber_fill.red(), amber_fill.blue());

  // Active is already off, so with paused off too the pill has no download to show.
  w.library().set_download_paused(false);
  h::grab(window(), "main_window_signed_in_idle");
}

TEST_F(MainWindowScreens, TopBarWithMenuAndNotice) {
  auto& w = *win_;
  w.set_logged_in(true);
  w.set_user_display_name("Ana");
  w.set_user_initial("A");
  w.set_presence_status("away");
  w.inbox().set_announcements_unread(2);
  w.inbox().set_notifications_unread(5);
  w.set_notice_title("CONVITE DE JOGO");
  w.set_notice_message("Bia convidou você para Halvo Quest");
  w.set_notice_detail("Entre na partida antes que o convite expire.");
  w.set_notice_visible(true);
  h::wait_for_animations();
  h::grab(window(), "main_window_notice");
  h::click(h::find_item(window(), QStringLiteral("brand_button")));
  auto* menu = h::find_item(window(), QStringLiteral("account_menu"));
  // The wait below reads menu->opacity(), so a missing menu must end the test here.
  ASSERT_NE(menu, nullptr);
  // The menu fades in; the picture is taken once it is fully shown.
  EXPECT_TRUE(h::wait_until([&] { return menu->opacity() == 1.0; }));
  h::grab(window(), "main_window_account_menu");
  const auto mr = h::scene_rect(menu);
  const auto br = h::scene_rect(h::find_item(window(), QStringLiteral("brand_button")));
  EXPECT_NEAR(mr.left(), br.left(), 1);  // under its opener
  EXPECT_GT(mr.top(), br.bottom());
}

}  // namespace
