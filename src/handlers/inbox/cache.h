#pragma once

// The inbox store: the signed-in user's notifications and announcements between loads, in
// display order. One instance per launcher (the social state service's `inbox`); memory only. Every
// item it takes is cut to its record's bounds first (core/inbox/bounds.h). Every operation takes
// the store's lock for its whole run and may be called from any thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/error.h"
#include "core/inbox/records.h"
#include "ui/inbox_rows.h"
#include "ui/post.h"

namespace halvolauncher::handlers::inbox {

using core::inbox::AnnouncementItem;
using core::inbox::NotificationItem;
using core::inbox::Page;

inline constexpr std::size_t kMaxNotifications = 50;
inline constexpr std::size_t kMaxAnnouncements = 20;

class InboxCache {
 public:
  void set_notifications(std::vector<NotificationItem> items);
  void mark_notifications_read();
  void clear_cached_notifications();
  // Replaces the announcements; the unread counter becomes `unread` (0 when negative).
  void set_announcements(std::vector<AnnouncementItem> items, std::int64_t unread);
  void reset_announcement_unread();
  bool notifications_empty() const;
  bool announcements_empty() const;
  std::int64_t unread_notification_count() const;
  std::int64_t unread_announcements() const;
  std::vector<NotificationItem> notifications() const;
  std::vector<AnnouncementItem> announcements() const;

  // Live items are recorded from begin_load() until the load is applied, so that a load keeps,
  // at the front, the live items that arrived while it ran and that its page lacks (by id).
  std::uint64_t begin_load();
  // Stores what a load brought: a page given and read replaces its list (announcements: the
  // counter becomes the page's unread, 0 when negative); a failed or absent page leaves its list.
  // Ends the load's recording. The announcement count to report, none without a read page.
  std::optional<std::int64_t> apply_loaded(
      std::uint64_t load, const base::Result<Page<NotificationItem>>* notifications,
      const base::Result<Page<AnnouncementItem>>* announcements);

  // Live inserts: a new id goes to the front (list cut to 50 / 20); a known id is dropped.
  void push_notification(NotificationItem item);
  // The announcement counter to report afterwards.
  std::int64_t push_announcement(AnnouncementItem item);

  // Empties both lists and the counter.
  void clear_all();
  // Previous notifications put back after a failed clear (live ones that came meanwhile stay
  // in front).
  void restore_notifications(std::vector<NotificationItem> previous);

  // The panels' rows at `now`, in store order.
  std::vector<ui::NotificationEntry> notification_rows(
      std::chrono::system_clock::time_point now) const;
  std::vector<ui::PlatformNoticeEntry> notice_rows(std::chrono::system_clock::time_point now) const;

  // UI thread only: the panels' models, made and set on the main window once.
  std::shared_ptr<ui::RowModel<ui::NotificationEntry>> notification_model;
  std::shared_ptr<ui::RowModel<ui::PlatformNoticeEntry>> notice_model;

  // The live inserts' way to the panels, one per list: at most one UI post waits and at most
  // one runs per frame; it shows the store as it is then, so a flood of inserts costs one post
  // per frame whatever its length. Each value is the latest showing to run on the UI thread.
  ui::LatestPost<std::function<void()>> live_notifications{
      [](std::function<void()> show) { show(); }};
  ui::LatestPost<std::function<void()>> live_announcements{
      [](std::function<void()> show) { show(); }};

 private:
  mutable std::mutex mutex_;
  std::vector<NotificationItem> notifications_;
  std::vector<AnnouncementItem> announcements_;
  std::int64_t unread_announcements_ = 0;
  // Live items recorded for each running load.
  struct Recording {
    std::uint64_t id;
    std::vector<NotificationItem> notifications;
    std::vector<AnnouncementItem> announcements;
  };
  std::vector<Recording> recordings_;
  std::uint64_t next_load_ = 1;
};

}  // namespace halvolauncher::handlers::inbox
