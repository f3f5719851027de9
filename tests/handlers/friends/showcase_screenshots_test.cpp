// The demo data's showcase account in the real main window, filled by the launcher's friends and
// inbox handlers from the local backend: the side panel with a friend in every presence and
// relation and the blocked user, and the notifications and notices panels, kept as screenshots
// in test-artifacts/ (under a real X server when one is available).
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

#include "handlers/auth/account_state.h"
#include "handlers/friends/actions.h"
#include "handlers/friends/state.h"
#include "handlers/friends/sync.h"
#include "handlers/inbox/cache.h"
#include "handlers/inbox/inbox.h"
#include "social_fixture.h"
#include "ui/windows/side_panel_area.h"

namespace friends = halvolauncher::handlers::friends;
namespace inbox = halvolauncher::handlers::inbox;
namespace h = halvotest::ui;
using namespace socialtest;

int main(int argc, char** argv) { return h::run_screenshot_tests(argc, argv); }

namespace {

class Showcase : public Social {
 protected:
  void SetUp() override {
    Social::SetUp();
    ASSERT_NO_FATAL_FAILURE(show_main_window({700, 600}));
  }
  QQuickItem* item(const char* name) {
    return h::find_item(main->window(), QString::fromUtf8(name));
  }
  std::vector<std::string> texts(const char* name) {
    std::vector<std::string> out;
    for (auto* i : h::find_items(main->window()->contentItem(), name))
      if (i->isVisible()) out.push_back(h::text_of(i).toStdString());
    return out;
  }
};

TEST_F(Showcase, EverySocialStateFromTheDemoData) {
  sign_in("marina", "marina123");
  const auto config = ctx.app_state->with([](hl::AppStateData& d) { return d.config; });
  hl::handlers::auth::set_account_parts(*ctx.account_scope);
  ctx.account_scope->announce(ctx, hl::AccountChange::began, config, true);
  friends::register_callbacks(main->side_panel(), ctx);
  inbox::register_callbacks(main->inbox(), ctx);
  friends::ensure_main_models(ctx, main->side_panel());
  friends::sync(ctx, token, std::nullopt);
  inbox::load_inbox(ctx, *hl::authenticated_api(ctx));
  ASSERT_TRUE(settle_until([&] {
    return ctx.areas->social->friends->snapshot_loaded() &&
           main->side_panel().state().friends_count() == 4 &&
           main->side_panel().state().pending_requests_count() == 1 &&
           ctx.areas->social->friends->blocked_rows->size() == 1 &&
           ctx.areas->social->inbox->notification_model->size() == 3 &&
           ctx.areas->social->inbox->notice_model->size() == 3;
  }));

  main->side_panel().set_side_panel_view(0);
  main->side_panel().set_friends_panel_visible(true);
  ASSERT_TRUE(settle_until([&] { return texts("friend_row_name").size() == 6; }));
  h::click(item("blocked_users_header"));
  ASSERT_TRUE(settle_until([&] { return item("blocked_users_list") != nullptr; }));
  h::wait_for_animations(main->window());
  h::grab(main->window(), "showcase_side_panel");
  auto* list = item("friends_scroll");
  ASSERT_NE(list, nullptr);
  // Scrolled to the end, as the scroll bar takes it there.
  const double end = list->property("originY").toDouble() +
                     list->property("contentHeight").toDouble() - list->height();
  list->setProperty("contentY", end);
  h::wait_for_animations(main->window());
  h::grab(main->window(), "showcase_side_panel_blocked");
  // The rows on screen follow each other 6 px apart, none missing.
  auto rows = h::find_items(main->window()->contentItem(), "friend_row");
  std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) {
    return h::scene_rect(a).y() < h::scene_rect(b).y();
  });
  ASSERT_EQ(rows.size(), 6);
  for (int k = 1; k < rows.size(); ++k)
    EXPECT_DOUBLE_EQ(h::scene_rect(rows[k]).y(), h::scene_rect(rows[k - 1]).bottom() + 6) << k;
  EXPECT_EQ(h::text_of(item("blocked_user_name")), QStringLiteral("⛔ Vitor (@vitor)"));

  main->side_panel().set_friends_panel_visible(false);
  h::wait_for_animations(main->window());
  // Each inbox panel shows the demo account's three entries, whole inside the window at the
  // default and the minimum size; a click in the window beside the panel closes it.
  const struct {
    const char* opener;
    const char* panel;
    const char* card;
    std::vector<std::string> titles;  // sorted
  } panels[] = {
      {"notifications_button",
       "notifications_header_panel",
       "notification_card",
       {"Compra aprovada", "Novo comentário no perfil", "Novo pedido de amizade"}},
      {"announcements_button",
       "platform_notices",
       "notice_card",
       {"Bem-vindo à HalvoLauncher", "Manutenção programada", "Nebula Drift 1.2"}},
  };
  for (const QSize size : {QSize(1040, 640), QSize(980, 580)}) {
    main->window()->resize(size);
    h::wait_for_size(main->window(), size);
    const QRectF window_rect(0, 0, size.width(), size.height());
    for (const auto& p : panels) {
      SCOPED_TRACE(std::string(p.opener) + " at " + std::to_string(size.width()));
      h::click(item(p.opener));
      ASSERT_TRUE(settle_until([&] { return item(p.panel) != nullptr; }));
      auto* panel = item(p.panel);
      ASSERT_TRUE(settle_until(
          [&] { return h::find_items(panel, QString::fromUtf8(p.card)).size() == 3; }));
      h::wait_for_animations(main->window());
      h::grab(main->window(),
              std::string("showcase_") + p.opener + "_" + std::to_string(size.width()));
      const QRectF box = h::scene_rect(panel);
      EXPECT_TRUE(window_rect.contains(box))
          << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
      std::vector<std::string> titles;
      for (auto* card : h::find_items(panel, QString::fromUtf8(p.card))) {
        auto* title = h::find_item(card, QStringLiteral("inbox_card_title"));
        ASSERT_NE(title, nullptr);
        titles.push_back(h::text_of(title).toStdString());
      }
      std::sort(titles.begin(), titles.end());
      EXPECT_EQ(titles, p.titles);
      const QPointF beside(box.x() > 40 ? 20 : window_rect.width() - 20, window_rect.height() - 20);
      ASSERT_FALSE(box.contains(beside));
      h::click(item("menu_layer_area"), beside);
      ASSERT_TRUE(settle_until([&] { return item("menu_layer") == nullptr; }));
      EXPECT_EQ(item(p.panel), nullptr);
      EXPECT_EQ(main->window()->property("open_menu").toInt(), 0);
    }
  }
}

}  // namespace
