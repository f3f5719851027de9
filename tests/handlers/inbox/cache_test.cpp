// The inbox store's rules: live inserts with their caps and duplicates, the unread counters,
// loads that keep the live items they lack, clearing and restoring.
#include "handlers/inbox/cache.h"

#include <gtest/gtest.h>

#include "ui/text_bounds.h"

namespace inbox = halvolauncher::handlers::inbox;
using halvolauncher::base::Error;
using halvolauncher::base::Result;
using halvolauncher::core::inbox::AnnouncementItem;
using halvolauncher::core::inbox::NotificationItem;
using halvolauncher::core::inbox::Page;

namespace {

NotificationItem note(std::string id, bool read = false) {
  return {std::move(id), "friend_request", "t", "b", std::nullopt, {}, read};
}
AnnouncementItem notice(std::string id) {
  return {std::move(id), "t", "b", "info", std::nullopt, {}};
}

std::vector<std::string> ids(const auto& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.id);
  return out;
}

TEST(InboxCache, LiveNotificationsCapDuplicatesAndCount) {
  inbox::InboxCache s;
  for (int i = 0; i < 51; ++i) s.push_notification(note("n" + std::to_string(i), i % 2 == 0));
  auto items = s.notifications();
  ASSERT_EQ(items.size(), inbox::kMaxNotifications);
  EXPECT_EQ(items.front().id, "n50");
  EXPECT_EQ(items.back().id, "n1");  // n0, the oldest, went out
  EXPECT_EQ(s.unread_notification_count(), 25);
  s.push_notification(note("n10"));  // already stored: nothing changes
  EXPECT_EQ(s.notifications().size(), inbox::kMaxNotifications);
  EXPECT_EQ(s.notifications().front().id, "n50");
  s.mark_notifications_read();
  EXPECT_EQ(s.unread_notification_count(), 0);
}

TEST(InboxCache, LiveAnnouncementsCounter) {
  const struct {
    const char* name;
    int stored;
    std::int64_t unread;
    const char* pushed;
    std::size_t size_after;
    std::int64_t counter_after;
  } cases[] = {
      {"counter capped at the list length", 2, 3, "new", 3, 3},
      {"counter raised", 5, 2, "new", 6, 3},
      {"duplicate keeps the counter", 5, 2, "a1", 5, 2},
      {"cut to twenty", 20, 0, "new", 20, 1},
  };
  for (const auto& c : cases) {
    inbox::InboxCache s;
    std::vector<AnnouncementItem> items;
    for (int i = 0; i < c.stored; ++i) items.push_back(notice("a" + std::to_string(i)));
    s.set_announcements(items, c.unread);
    EXPECT_EQ(s.push_announcement(notice(c.pushed)), c.counter_after) << c.name;
    EXPECT_EQ(s.announcements().size(), c.size_after) << c.name;
  }
}

TEST(InboxCache, RowsAndUnreadMarks) {
  inbox::InboxCache s;
  std::vector<AnnouncementItem> items;
  for (int i = 0; i < 5; ++i) items.push_back(notice("a" + std::to_string(i)));
  s.set_announcements(items, 2);
  auto rows = s.notice_rows(std::chrono::system_clock::now());
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_TRUE(rows[0].unread && rows[1].unread);
  EXPECT_FALSE(rows[2].unread || rows[3].unread || rows[4].unread);
  s.set_announcements(items, -5);
  EXPECT_EQ(s.unread_announcements(), 0);
  auto n = note("n", false);
  n.actor_username = "bruno";
  s.set_notifications({n, note("m", true)});
  auto nrows = s.notification_rows(std::chrono::system_clock::now());
  ASSERT_EQ(nrows.size(), 2u);
  EXPECT_EQ(nrows[0].actor, "bruno");
  EXPECT_TRUE(nrows[0].unread);
  EXPECT_FALSE(nrows[1].unread);
  EXPECT_EQ(nrows[1].actor, "");
}

TEST(InboxCache, LoadsKeepTheLiveItemsTheyLack) {
  inbox::InboxCache s;
  s.push_notification(note("old"));
  const auto load = s.begin_load();
  s.push_notification(note("live1"));
  s.push_notification(note("live2"));  // also on the page below
  s.push_announcement(notice("alive"));
  Result<Page<NotificationItem>> notes = Page<NotificationItem>{{note("live2"), note("p1")}, 9};
  Result<Page<AnnouncementItem>> anns = Page<AnnouncementItem>{{notice("b1")}, 1};
  const auto reported = s.apply_loaded(load, &notes, &anns);
  EXPECT_EQ(ids(s.notifications()), (std::vector<std::string>{"live1", "live2", "p1"}));
  EXPECT_EQ(ids(s.announcements()), (std::vector<std::string>{"alive", "b1"}));
  ASSERT_TRUE(reported);
  EXPECT_EQ(*reported, 2);  // the page's unread plus the live one it lacked
  // A later load without live items replaces the lists as they come.
  const auto again = s.begin_load();
  Result<Page<NotificationItem>> only = Page<NotificationItem>{{note("p1")}, 0};
  Result<Page<AnnouncementItem>> failed = std::unexpected(Error("x"));
  EXPECT_FALSE(s.apply_loaded(again, &only, &failed));
  EXPECT_EQ(ids(s.notifications()), (std::vector<std::string>{"p1"}));
  EXPECT_EQ(ids(s.announcements()), (std::vector<std::string>{"alive", "b1"}));
  // A load larger than the live cap keeps everything until the next live insert.
  std::vector<NotificationItem> many;
  for (int i = 0; i < 60; ++i) many.push_back(note("m" + std::to_string(i)));
  Result<Page<NotificationItem>> big = Page<NotificationItem>{many, 0};
  s.apply_loaded(s.begin_load(), &big, nullptr);
  EXPECT_EQ(s.notifications().size(), 60u);
  s.push_notification(note("fresh"));
  EXPECT_EQ(s.notifications().size(), inbox::kMaxNotifications);
}

TEST(InboxCache, ClearAllAndRestore) {
  inbox::InboxCache s;
  s.set_notifications({note("a"), note("b")});
  s.set_announcements({notice("x")}, 1);
  const auto previous = s.notifications();
  s.clear_cached_notifications();
  s.push_notification(note("c"));
  s.restore_notifications(previous);
  EXPECT_EQ(ids(s.notifications()), (std::vector<std::string>{"c", "a", "b"}));
  // A load that started before clear_all brings no live items of the previous account.
  const auto load = s.begin_load();
  s.push_notification(note("d"));
  s.clear_all();
  EXPECT_TRUE(s.notifications_empty() && s.announcements_empty());
  EXPECT_EQ(s.unread_announcements(), 0);
  Result<Page<NotificationItem>> page = Page<NotificationItem>{{note("p")}, 0};
  s.apply_loaded(load, &page, nullptr);
  EXPECT_EQ(ids(s.notifications()), (std::vector<std::string>{"p"}));
}

// Items from outside with texts far beyond what a row shows: the store keeps each cut to its bound
// on a character boundary, whichever way it came in (a live push, a load, a replacement).
TEST(InboxCache, StoredTextsKeepTheirBounds) {
  namespace bounds = halvolauncher::ui::text_bounds;
  std::string huge;
  while (huge.size() < (1u << 20)) huge += "ã";
  const auto cut = [&](std::size_t chars) { return huge.substr(0, 2 * chars); };
  const NotificationItem long_note{"n-long", "purchase", huge, huge, huge, {}, false};
  const AnnouncementItem long_notice{"a-long", huge, huge, huge, huge, {}};
  const auto check = [&](const NotificationItem& n) {
    EXPECT_EQ(n.title, cut(bounds::kInboxTitle));
    EXPECT_EQ(n.body, cut(bounds::kInboxBody));
    EXPECT_EQ(n.actor_username, cut(bounds::kName));
    EXPECT_EQ(n.kind, "purchase");
  };
  const auto check_notice = [&](const AnnouncementItem& a) {
    EXPECT_EQ(a.title, cut(bounds::kInboxTitle));
    EXPECT_EQ(a.body, cut(bounds::kInboxBody));
    EXPECT_EQ(a.level, cut(bounds::kKey));
    EXPECT_EQ(a.game_id, cut(bounds::kKey));
  };
  {
    SCOPED_TRACE("live");
    inbox::InboxCache s;
    s.push_notification(long_note);
    s.push_announcement(long_notice);
    check(s.notifications().at(0));
    check_notice(s.announcements().at(0));
    EXPECT_EQ(s.notification_rows({}).at(0).title, cut(bounds::kInboxTitle));
  }
  {
    SCOPED_TRACE("loaded");
    inbox::InboxCache s;
    const Result<Page<NotificationItem>> notes = Page<NotificationItem>{{long_note}, 1};
    const Result<Page<AnnouncementItem>> notices = Page<AnnouncementItem>{{long_notice}, 1};
    s.apply_loaded(s.begin_load(), &notes, &notices);
    check(s.notifications().at(0));
    check_notice(s.announcements().at(0));
  }
  {
    SCOPED_TRACE("replaced");
    inbox::InboxCache s;
    s.set_notifications({long_note});
    s.set_announcements({long_notice}, 1);
    check(s.notifications().at(0));
    check_notice(s.announcements().at(0));
  }
}

}  // namespace
