#include "handlers/inbox/cache.h"

#include <algorithm>

#include "base/relative_time.h"
#include "context/account_scope.h"
#include "core/inbox/bounds.h"
#include "handlers/inbox/inbox.h"

namespace halvolauncher::handlers::inbox {
namespace {

template <class Item>
bool has_id(const std::vector<Item>& items, const std::string& id) {
  return std::any_of(items.begin(), items.end(), [&](const Item& i) { return i.id == id; });
}

// The page's items behind the live ones it lacks (newest live first).
template <class Item>
std::vector<Item> merged(std::vector<Item> page, const std::vector<Item>& live) {
  std::vector<Item> front;
  for (auto it = live.rbegin(); it != live.rend(); ++it)
    if (!has_id(page, it->id) && !has_id(front, it->id)) front.push_back(*it);
  front.insert(front.end(), std::make_move_iterator(page.begin()),
               std::make_move_iterator(page.end()));
  return front;
}

// The items as the store keeps them: every text within its bound.
template <class Item>
std::vector<Item> bounded(std::vector<Item> items) {
  for (auto& item : items) bound_texts(item);
  return items;
}

}  // namespace

void InboxCache::set_notifications(std::vector<NotificationItem> items) {
  items = bounded(std::move(items));
  std::lock_guard lock(mutex_);
  notifications_ = std::move(items);
}

void InboxCache::mark_notifications_read() {
  std::lock_guard lock(mutex_);
  for (auto& n : notifications_) n.read = true;
}

void InboxCache::clear_cached_notifications() {
  std::lock_guard lock(mutex_);
  notifications_.clear();
}

void InboxCache::set_announcements(std::vector<AnnouncementItem> items, std::int64_t unread) {
  items = bounded(std::move(items));
  std::lock_guard lock(mutex_);
  announcements_ = std::move(items);
  unread_announcements_ = std::max<std::int64_t>(unread, 0);
}

void InboxCache::reset_announcement_unread() {
  std::lock_guard lock(mutex_);
  unread_announcements_ = 0;
}

bool InboxCache::notifications_empty() const {
  std::lock_guard lock(mutex_);
  return notifications_.empty();
}

bool InboxCache::announcements_empty() const {
  std::lock_guard lock(mutex_);
  return announcements_.empty();
}

std::int64_t InboxCache::unread_notification_count() const {
  std::lock_guard lock(mutex_);
  return std::count_if(notifications_.begin(), notifications_.end(),
                       [](const NotificationItem& n) { return !n.read; });
}

std::int64_t InboxCache::unread_announcements() const {
  std::lock_guard lock(mutex_);
  return unread_announcements_;
}

std::vector<NotificationItem> InboxCache::notifications() const {
  std::lock_guard lock(mutex_);
  return notifications_;
}

std::vector<AnnouncementItem> InboxCache::announcements() const {
  std::lock_guard lock(mutex_);
  return announcements_;
}

std::uint64_t InboxCache::begin_load() {
  std::lock_guard lock(mutex_);
  const auto id = next_load_++;
  recordings_.push_back({id, {}, {}});
  return id;
}

std::optional<std::int64_t> InboxCache::apply_loaded(
    std::uint64_t load, const base::Result<Page<NotificationItem>>* notifications,
    const base::Result<Page<AnnouncementItem>>* announcements) {
  // The pages' items cut to the store's bounds before the lock.
  std::optional<std::vector<NotificationItem>> loaded_notifications;
  if (notifications && *notifications) loaded_notifications = bounded((*notifications)->items);
  std::optional<std::vector<AnnouncementItem>> loaded_announcements;
  if (announcements && *announcements) loaded_announcements = bounded((*announcements)->items);
  std::lock_guard lock(mutex_);
  // A load of an account that has ended meanwhile brings nothing of the next one's.
  if (!AccountScope::running_request_current()) return std::nullopt;
  Recording rec{load, {}, {}};
  auto it = std::find_if(recordings_.begin(), recordings_.end(),
                         [&](const Recording& r) { return r.id == load; });
  if (it != recordings_.end()) {
    rec = std::move(*it);
    recordings_.erase(it);
  }
  if (loaded_notifications)
    notifications_ = merged(std::move(*loaded_notifications), rec.notifications);
  if (!loaded_announcements) return std::nullopt;
  const auto& page = **announcements;
  const auto page_size = loaded_announcements->size();
  auto items = merged(std::move(*loaded_announcements), rec.announcements);
  // Live announcements kept in front are unread on top of the page's count.
  const auto kept = static_cast<std::int64_t>(items.size() - page_size);
  announcements_ = std::move(items);
  unread_announcements_ = std::max<std::int64_t>(page.unread, 0) + kept;
  return unread_announcements_;
}

void InboxCache::push_notification(NotificationItem item) {
  bound_texts(item);
  std::lock_guard lock(mutex_);
  if (has_id(notifications_, item.id)) return;
  for (auto& r : recordings_) r.notifications.push_back(item);
  notifications_.insert(notifications_.begin(), std::move(item));
  if (notifications_.size() > kMaxNotifications) notifications_.resize(kMaxNotifications);
}

std::int64_t InboxCache::push_announcement(AnnouncementItem item) {
  bound_texts(item);
  std::lock_guard lock(mutex_);
  if (has_id(announcements_, item.id)) return unread_announcements_;
  for (auto& r : recordings_) r.announcements.push_back(item);
  announcements_.insert(announcements_.begin(), std::move(item));
  if (announcements_.size() > kMaxAnnouncements) announcements_.resize(kMaxAnnouncements);
  unread_announcements_ = std::min<std::int64_t>(static_cast<std::int64_t>(announcements_.size()),
                                                 unread_announcements_ + 1);
  return unread_announcements_;
}

void InboxCache::clear_all() {
  std::lock_guard lock(mutex_);
  notifications_.clear();
  announcements_.clear();
  unread_announcements_ = 0;
  // Loads under way belong to the previous account: what they bring no longer counts as live.
  for (auto& r : recordings_) {
    r.notifications.clear();
    r.announcements.clear();
  }
}

void InboxCache::restore_notifications(std::vector<NotificationItem> previous) {
  previous = bounded(std::move(previous));
  std::lock_guard lock(mutex_);
  if (!AccountScope::running_request_current()) return;
  for (auto& n : previous)
    if (!has_id(notifications_, n.id)) notifications_.push_back(std::move(n));
}

std::vector<ui::NotificationEntry> InboxCache::notification_rows(
    std::chrono::system_clock::time_point now) const {
  std::lock_guard lock(mutex_);
  std::vector<ui::NotificationEntry> rows;
  rows.reserve(notifications_.size());
  for (const auto& n : notifications_)
    rows.push_back({n.actor_username.value_or(""), n.body, n.id, n.kind,
                    base::relative_time::format_relative(n.created_at, now), n.title, !n.read});
  return rows;
}

std::vector<ui::PlatformNoticeEntry> InboxCache::notice_rows(
    std::chrono::system_clock::time_point now) const {
  std::lock_guard lock(mutex_);
  std::vector<ui::PlatformNoticeEntry> rows;
  rows.reserve(announcements_.size());
  for (std::size_t i = 0; i < announcements_.size(); ++i) {
    const auto& a = announcements_[i];
    rows.push_back({a.body, a.game_id.value_or(""), a.id, a.level,
                    base::relative_time::format_relative(a.created_at, now), a.title,
                    static_cast<std::int64_t>(i) < unread_announcements_});
  }
  return rows;
}

}  // namespace halvolauncher::handlers::inbox
