// The community page's search, end to end: the offscreen main window signed in against the
// devserver, the text typed into the find-players field, "VER PERFIL" or Enter, and the real
// profile handler looking the profile up by "@name", "#code" or user id and filling page 3; an
// unknown player shows the unavailable-profile notice.
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "handlers/friends/social_fixture.h"
#include "handlers/profile/profile.h"
#include "handlers/profile/profile_fill.h"
#include "support/ui/harness.h"
#include "ui/windows/profile_area.h"

namespace profile = halvolauncher::handlers::profile;
namespace h = halvotest::ui;
using namespace socialtest;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

class CommunitySearch : public Social {
 protected:
  void SetUp() override {
    Social::SetUp();
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    main.emplace(std::move(*w));
    ctx.main_window = main->as_weak();
    const profile::ProfileFill fill = [this](const ui::ProfileArea& page, const auto& p) {
      profile::fill_profile_page(page, ctx.main_window, p, *ctx.services->pictures);
    };
    main->on_open_profile(
        [this, fill](const std::string& id) { profile::open_profile(ctx, fill, id); });
    profile::register_callbacks(main->profile(), ctx, fill);
    sign_in("alice", "alice123");
    main->set_logged_in(true);
    main->show();
    ASSERT_TRUE(h::show_and_expose(main->window()));
  }
  QQuickItem* item(const char* name) { return h::find_item(main->window(), name); }
  // Types the text into the focused field, one key at a time.
  void type_text(const std::string& text) {
    for (const char ch : text) QTest::keyClick(main->window(), ch);
  }
};

TEST_F(CommunitySearch, TypedIdentifiersOpenTheirProfiles) {
  const auto bruno = me(server, server.login("bruno", "bruno123"));
  ASSERT_TRUE(bruno.account_id.has_value());
  const struct {
    std::string typed;
    bool by_enter;
    std::string user_id;  // empty: nobody found
    const char* user_name;
  } cases[] = {
      {"@bruno", false, kBruno, "bruno"},
      {"#" + std::to_string(*bruno.account_id), true, kBruno, "bruno"},
      {"@CARLA", true, kCarla, "carla"},
      {kCarla, false, kCarla, "carla"},
      {"@ninguem", false, "", nullptr},
      {"#12a", true, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    main->set_notice_visible(false);
    main->profile().set_profile_user_id("");
    main->set_current_page(2);
    ASSERT_TRUE(h::wait_until([&] { return item("find_players_field") != nullptr; }));
    h::click(item("find_players_field"));
    type_text(c.typed);
    ASSERT_TRUE(h::wait_until([&] {
      return item("community_page_body")->property("search_query").toString().toStdString() ==
             c.typed;
    }));
    if (c.by_enter)
      QTest::keyClick(main->window(), Qt::Key_Return);
    else
      h::click(item("find_players_button"));
    EXPECT_EQ(main->get_current_page(), 3);
    if (c.user_id.empty()) {
      ASSERT_TRUE(settle_until([&] {
        return main->get_notice_visible() &&
               main->state().notice_title().toStdString() == profile::kProfileUnavailable;
      }));
      EXPECT_EQ(main->profile().state().profile_user_id(), QString());
      continue;
    }
    ASSERT_TRUE(settle_until(
        [&] { return main->profile().state().profile_user_id().toStdString() == c.user_id; }));
    EXPECT_EQ(main->profile().state().profile_user_name().toStdString(), c.user_name);
    EXPECT_FALSE(main->get_notice_visible());
  }
}

}  // namespace
