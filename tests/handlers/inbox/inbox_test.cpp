// The main window's inbox against the local backend: the sign-in load and its badges, opening
// the panels (with mark-read), a later sign-in starting from an empty inbox, clearing (a failed
// DELETE puts the list back; offline nothing is sent) and signing out.
#include "handlers/inbox/inbox.h"

#include <chrono>
#include <fstream>
#include <future>

#include "../friends/social_fixture.h"
#include "context/notices.h"
#include "handlers/inbox/cache.h"
#include "support/ui/post_counter.h"
#include "ui/windows/inbox_area.h"

namespace inbox = halvolauncher::handlers::inbox;
using namespace socialtest;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

class Inbox : public Social {
 protected:
  void notify(const std::string& title) {
    auto r = server.call("POST", "/__devserver/notify",
                         json{{"user_id", kAlice}, {"kind", "comment"}, {"title", title}}.dump(),
                         {"Content-Type: application/json"});
    ASSERT_EQ(r.status, 204) << r.body;
  }
  void announce(const std::string& title) {
    server.call("POST", "/__devserver/announce", json{{"title", title}}.dump(),
                {"Content-Type: application/json"});
  }
  std::size_t notification_rows() const {
    return ctx.areas->social->inbox->notification_model->size();
  }
  std::size_t notice_rows() const { return ctx.areas->social->inbox->notice_model->size(); }
  // The announcements the demo data seeds; every account sees them.
  static std::size_t seeded_notices() {
    std::ifstream in(halvotest::demo_data_dir() / "announcements.json");
    return json::parse(in).size();
  }
};

TEST_F(Inbox, SignInLoadThenPanelsMarkRead) {
  sign_in("alice", "alice123");
  inbox::register_callbacks(main->inbox(), ctx);
  notify("um");
  notify("dois");
  announce("aviso");
  auto api = hl::authenticated_api(ctx);
  ASSERT_TRUE(api);
  inbox::load_inbox(ctx, *api);
  ASSERT_TRUE(settle_until([&] { return notification_rows() >= 2; }));
  // The badges count what the load brought; no mark-read yet.
  const int unread = main->inbox().state().notifications_unread();
  EXPECT_GE(unread, 2);
  EXPECT_TRUE(settle_until([&] { return main->inbox().state().announcements_unread() >= 1; }));
  EXPECT_EQ(requests_to("POST", "/api/notifications/read"), 0);
  EXPECT_EQ(requests_to("POST", "/api/announcements/read"), 0);
  // Opening the notifications panel: loading only while the list is empty; the badge goes to 0
  // and the items are marked read on the server.
  main->inbox().state().raise_open_notifications();
  EXPECT_FALSE(main->inbox().state().inbox_loading());
  ASSERT_TRUE(settle_until([&] {
    return requests_to("POST", "/api/notifications/read") == 1 &&
           main->inbox().state().notifications_unread() == 0;
  }));
  EXPECT_TRUE(
      settle_until([&] { return ctx.areas->social->inbox->unread_notification_count() == 0; }));
  main->inbox().state().raise_open_announcements();
  ASSERT_TRUE(settle_until([&] {
    return requests_to("POST", "/api/announcements/read") == 1 &&
           main->inbox().state().announcements_unread() == 0;
  }));
  // A failed page still ends the panel's load with badge 0 and the stored rows.
  server.add_fault({{"path", "/api/notifications"}, {"method", "GET"}, {"status", 500}});
  main->inbox().set_notifications_unread(5);
  main->inbox().state().raise_open_notifications();
  EXPECT_TRUE(settle_until([&] { return main->inbox().state().notifications_unread() == 0; }));
  EXPECT_GE(notification_rows(), 2u);
}

// The inbox belongs to the signed-in account: a sign-in's refresh empties both panels and both
// badges before its load, which then brings the new account's items only.
TEST_F(Inbox, ASignInStartsFromAnEmptyInbox) {
  sign_in("alice", "alice123");
  inbox::register_callbacks(main->inbox(), ctx);
  notify("da alice");
  inbox::load_inbox(ctx, *hl::authenticated_api(ctx));
  ASSERT_TRUE(settle_until([&] {
    return notification_rows() == 1 && main->inbox().state().notifications_unread() == 1 &&
           notice_rows() == seeded_notices();
  }));

  // Bruno signs in; his notifications page answers slowly.
  hl::main::register_social_services(*services, ctx, runtime, {}, fast());
  sign_in("bruno", "bruno123");
  server.add_fault(
      {{"path", "/api/notifications"}, {"method", "GET"}, {"latency_ms", 1500}, {"times", 1}});
  auto refresh = std::async(std::launch::async, [&] {
    services->inbox->inbox_refresh(server.base_url(), token, main->as_weak());
  });
  ASSERT_TRUE(settle_until([&] {
    return notification_rows() == 0 && notice_rows() == 0 &&
           main->inbox().state().notifications_unread() == 0 &&
           main->inbox().state().announcements_unread() == 0;
  }));
  EXPECT_NE(refresh.wait_for(std::chrono::seconds(0)), std::future_status::ready)
      << "emptied before the load ended";
  refresh.get();
  ASSERT_TRUE(settle_until([&] {
    return notice_rows() == seeded_notices() &&
           main->inbox().state().announcements_unread() == static_cast<int>(seeded_notices());
  }));
  EXPECT_EQ(notification_rows(), 0u) << "none of alice's notifications";
}

TEST_F(Inbox, ClearPutsTheListBackWhenTheServerRefuses) {
  sign_in("alice", "alice123");
  inbox::register_callbacks(main->inbox(), ctx);
  notify("um");
  inbox::load_inbox(ctx, *hl::authenticated_api(ctx));
  ASSERT_TRUE(settle_until([&] { return notification_rows() == 1; }));
  server.add_fault({{"path", "/api/notifications"}, {"method", "DELETE"}, {"status", 500}});
  main->inbox().state().raise_clear_notifications();
  EXPECT_EQ(notification_rows(), 0u);
  EXPECT_EQ(main->inbox().state().notifications_unread(), 0);
  EXPECT_TRUE(settle_until([&] { return notification_rows() == 1; }));
  EXPECT_EQ(main->inbox().state().notifications_unread(), 1);
  // Accepted: the list stays empty.
  server.clear_faults();
  main->inbox().state().raise_clear_notifications();
  ASSERT_TRUE(settle_until([&] { return requests_to("DELETE", "/api/notifications") == 2; }));
  // The accepted clear has ended and nothing it could post back is pending.
  ASSERT_TRUE(halvotest::ui::wait_for_work(runtime));
  EXPECT_EQ(notification_rows(), 0u);
}

TEST_F(Inbox, OfflineClearAndSignOut) {
  sign_in("alice", "alice123");
  inbox::register_callbacks(main->inbox(), ctx);
  notify("um");
  announce("aviso");
  inbox::load_inbox(ctx, *hl::authenticated_api(ctx));
  ASSERT_TRUE(settle_until(
      [&] { return notification_rows() == 1 && notice_rows() == seeded_notices() + 1; }));
  // Offline: opening only refreshes the rows; clearing empties locally and sends nothing.
  ctx.app_state->with([](hl::AppStateData& d) { d.config.offline_mode = true; });
  EXPECT_FALSE(hl::authenticated_api(ctx));
  main->inbox().set_inbox_loading(false);
  main->inbox().state().raise_open_notifications();
  EXPECT_FALSE(main->inbox().state().inbox_loading());
  main->inbox().state().raise_clear_notifications();
  EXPECT_EQ(notification_rows(), 0u);
  ASSERT_TRUE(halvotest::ui::wait_for_work(runtime));
  EXPECT_EQ(requests_to("DELETE", "/api/notifications"), 0);
  EXPECT_EQ(requests_to("GET", "/api/notifications"), 1);
  // Signing out empties both panels and both badges.
  main->inbox().set_announcements_unread(3);
  inbox::clear_all(ctx, main->inbox());
  EXPECT_EQ(notice_rows(), 0u);
  EXPECT_EQ(main->inbox().state().announcements_unread(), 0);
  EXPECT_EQ(main->inbox().state().notifications_unread(), 0);
}

// A flood of live inbox items over the presence channel (100 new items, each frame pushed 100
// times): every new item is stored, the newest first and the list cut to its length, the badge
// counts them, the toast through the notice gate shows the latest, and the panels get them in
// batches: far fewer UI posts than frames.
TEST_F(Inbox, ALiveFloodReachesThePanelsInBatches) {
  constexpr int kItems = 100, kRepeats = 100;
  const struct {
    const char* name;
    const char* id;  // the items' ids: this and the number
    std::function<json(int)> frame;
    std::function<std::vector<std::string>()> row_ids;
    std::function<int()> badge;
    std::size_t kept;
    const char* toast_title;
    std::string toast_message;
  } cases[] = {
      {"notifications", "n-",
       [](int i) {
         return json{{"type", "notification"},
                     {"notification",
                      {{"id", "n-" + std::to_string(i)},
                       {"kind", "profile_comment"},
                       {"title", "Recado " + std::to_string(i)},
                       {"body", "Oi"},
                       {"actor_username", "bruno"},
                       {"created_at", "2026-01-01T10:00:00Z"}}}};
       },
       [&] {
         std::vector<std::string> ids;
         for (const auto& r : ctx.areas->social->inbox->notification_model->rows())
           ids.push_back(r.id);
         return ids;
       },
       [&] { return main->inbox().state().notifications_unread(); }, inbox::kMaxNotifications,
       "NOVO COMENTÁRIO", "Recado " + std::to_string(kItems - 1)},
      {"announcements", "a-",
       [](int i) {
         return json{{"type", "announcement"},
                     {"announcement",
                      {{"id", "a-" + std::to_string(i)},
                       {"title", "Aviso " + std::to_string(i)},
                       {"game_id", nullptr},
                       {"created_at", "2026-01-01T10:00:00Z"}}}};
       },
       [&] {
         std::vector<std::string> ids;
         for (const auto& r : ctx.areas->social->inbox->notice_model->rows()) ids.push_back(r.id);
         return ids;
       },
       [&] { return main->inbox().state().announcements_unread(); }, inbox::kMaxAnnouncements,
       "AVISO DA HALVO", "Aviso " + std::to_string(kItems - 1)},
  };
  sign_in("alice", "alice123");
  inbox::register_callbacks(main->inbox(), ctx);
  start_presence();
  ASSERT_TRUE(settle_until([&] {
    return server.call("GET", "/__devserver/presence").body.find(kAlice) != std::string::npos;
  }));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected;  // the newest first
    for (int i = kItems - 1; i >= 0 && expected.size() < c.kept; --i)
      expected.push_back(c.id + std::to_string(i));
    halvotest::ui::PostCounter counter;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kItems; ++i) {
      auto reply =
          server.call("POST", "/__devserver/presence/flood",
                      json{{"user_id", kAlice}, {"frame", c.frame(i)}, {"count", kRepeats}}.dump(),
                      {"Content-Type: application/json"});
      ASSERT_EQ(reply.status, 204) << reply.body;
    }
    // The socket delivers in order: once the last item shows, the flood is handled.
    ASSERT_TRUE(halvotest::ui::wait_until([&] { return c.row_ids() == expected; }, 60000))
        << testing::PrintToString(c.row_ids());
    EXPECT_EQ(c.badge(), static_cast<int>(c.kept));
    ASSERT_TRUE(halvotest::ui::wait_until([&] {
      return main->state().notice_message().toStdString() == c.toast_message;
    })) << main->state().notice_message().toStdString();
    EXPECT_EQ(main->state().notice_title().toStdString(), c.toast_title);
    // Far fewer posts than frames, beside the toast's: its gate posts at most twice per interval,
    // however long the flood takes (a sanitizer build on a loaded machine takes a minute).
    const double intervals =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        std::chrono::duration<double>(halvolauncher::notices::NoticeGate::kInterval).count();
    EXPECT_LT(counter.posts(), kItems * kRepeats / 10 + 2 * (static_cast<int>(intervals) + 2))
        << counter.posts() << " posts in " << intervals << " intervals";
  }
}

}  // namespace
