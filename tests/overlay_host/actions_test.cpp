// The overlay host's windows queue actions and never act themselves; the host's window table
// gives the ids, sizes and limits of its windows.
#include "overlay_host/actions.h"

#include <vector>

#include <gtest/gtest.h>

#include "overlay_host/windows.h"

namespace {

using namespace halvolauncher;
namespace oh = halvolauncher::overlay_host;
namespace act = halvolauncher::overlay_host::action;

std::vector<oh::OverlayAction> drain(oh::ActionQueue& q) {
  std::vector<oh::OverlayAction> out;
  while (auto a = q.pop()) out.push_back(*a);
  return out;
}

TEST(OverlayActions, FriendsWindowCallbacksQueueTheirActions) {
  auto window = ui::FriendsWindow::create_without_ui();
  auto queue = std::make_shared<oh::ActionQueue>();
  int pushes = 0;
  oh::install_friends_callbacks(window, queue, [&] { ++pushes; });
  auto& s = window.state();
  struct Case {
    const char* name;
    std::function<void()> raise;
    oh::OverlayAction expected;
  } cases[] = {
      {"close", [&] { s.raise_close(); }, act::CloseWindow{1}},
      {"minimize", [&] { s.raise_minimize(); }, act::MinimizeWindow{1}},
      {"open_launcher", [&] { s.raise_open_launcher(); }, act::OpenLauncher{}},
      {"open_chat", [&] { s.raise_open_chat("u-7"); }, act::OpenChat{"u-7"}},
      {"view_profile", [&] { s.raise_view_profile("u-8"); }, act::OpenProfile{"u-8"}},
      {"invite_friend", [&] { s.raise_invite_friend("u-9", "Bruno"); },
       act::InviteFriend{"u-9", "Bruno"}},
      {"join_friend", [&] { s.raise_join_friend("u-9", "nebula-drift"); },
       act::UseLauncherWindow{}},
      {"set_presence", [&] { s.raise_set_presence("away"); }, act::UseLauncherWindow{}},
      {"send_friend_request", [&] { s.raise_send_friend_request("#1234"); },
       act::UseLauncherWindow{}},
      {"copy_friend_code", [&] { s.raise_copy_friend_code(); }, act::UseLauncherWindow{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.raise();
    auto got = drain(*queue);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], c.expected);
  }
  EXPECT_EQ(pushes, static_cast<int>(std::size(cases)));
}

TEST(OverlayActions, ChatAndProfileCallbacksCarryTheirWindowAndUser) {
  auto queue = std::make_shared<oh::ActionQueue>();
  auto chat = ui::ChatWindow::create_without_ui();
  oh::install_chat_callbacks(chat, queue, 5, "bruno-id");
  auto profile = ui::ProfileWindow::create_without_ui();
  oh::install_profile_callbacks(profile, queue, 6, "carla-id");

  chat.state().raise_typing(true);
  chat.state().raise_typing(false);
  chat.state().raise_send_message("  oi  ");
  chat.state().raise_minimize();
  chat.state().raise_close();
  chat.state().raise_report_message("m-1", "spam");  // no handler in the overlay
  profile.state().raise_post_comment(" legal ");
  profile.state().raise_open_profile("bruno-id");
  profile.state().raise_open_in_launcher();
  profile.state().raise_delete_comment("c-1");  // no handler in the overlay
  profile.state().raise_minimize();
  profile.state().raise_close();

  const std::vector<oh::OverlayAction> expected = {
      act::SetTyping{"bruno-id", true},
      act::SetTyping{"bruno-id", false},
      act::SendChat{"bruno-id", "  oi  "},
      act::MinimizeWindow{5},
      act::CloseWindow{5},
      act::PostComment{"carla-id", " legal "},
      act::OpenProfile{"bruno-id"},
      act::ShowProfileInLauncher{"carla-id"},
      act::MinimizeWindow{6},
      act::CloseWindow{6},
  };
  EXPECT_EQ(drain(*queue), expected);
}

TEST(OverlayActions, CodesFollowTheActionTable) {
  const std::vector<oh::OverlayAction> in_order = {
      act::OpenChat{},         act::OpenProfile{},
      act::CloseWindow{},      act::MinimizeWindow{},
      act::SendChat{},         act::SetTyping{},
      act::OpenLauncher{},     act::ShowProfileInLauncher{},
      act::PostComment{},      act::InviteFriend{},
      act::UseLauncherWindow{}};
  for (int i = 0; i < static_cast<int>(in_order.size()); ++i)
    EXPECT_EQ(oh::code(in_order[static_cast<std::size_t>(i)]), i);
}

TEST(OverlayWindowTable, IdsSizesAndLimits) {
  EXPECT_EQ(oh::geometry_of(oh::WindowKind::friends),
            (oh::WindowGeometry{340, 600, 300, 480, 36, 100}));
  EXPECT_EQ(oh::geometry_of(oh::WindowKind::chat),
            (oh::WindowGeometry{440, 540, 380, 480, 60, 80}));
  EXPECT_EQ(oh::geometry_of(oh::WindowKind::profile),
            (oh::WindowGeometry{460, 580, 380, 480, 38, 90}));

  oh::WindowTable table;
  EXPECT_EQ(table.open(oh::WindowKind::friends, ""), 1u);
  EXPECT_FALSE(table.open(oh::WindowKind::friends, ""));
  std::vector<oh::WindowId> chats;
  for (int i = 0; i < 8; ++i)
    chats.push_back(table.open(oh::WindowKind::chat, "f" + std::to_string(i)).value());
  EXPECT_EQ(chats.front(), 2u);
  EXPECT_EQ(chats.back(), 9u);
  EXPECT_FALSE(table.open(oh::WindowKind::chat, "f8")) << "a ninth chat window";
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(table.open(oh::WindowKind::profile, "p" + std::to_string(i)));
  EXPECT_FALSE(table.open(oh::WindowKind::profile, "p4")) << "a fifth profile window";

  EXPECT_EQ(table.find(oh::WindowKind::chat, "f3"), 5u);
  EXPECT_FALSE(table.find(oh::WindowKind::profile, "f3")) << "kinds are apart";
  EXPECT_TRUE(table.remove(5));
  EXPECT_FALSE(table.remove(5));
  // A freed place takes a new id; ids are never reused.
  EXPECT_EQ(table.open(oh::WindowKind::chat, "f3"), 14u);
}

TEST(OverlayWindowTable, PhysicalSizesRoundAndNeverVanish) {
  struct Case {
    std::uint32_t logical;
    double scale;
    std::uint32_t physical;
  } cases[] = {{340, 1.0, 340},  {340, 1.5, 510}, {600, 0.5, 300}, {441, 1.5, 662},
               {580, 1.25, 725}, {1, 0.5, 1},     {0, 2.0, 1},     {460, 4.0, 1840}};
  for (const auto& c : cases)
    EXPECT_EQ(oh::physical(c.logical, c.scale), c.physical) << c.logical << " x " << c.scale;
}

}  // namespace
