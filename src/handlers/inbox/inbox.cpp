#include "handlers/inbox/inbox.h"

#include <functional>
#include <memory>

#include "core/inbox/client.h"
#include "core/logging/logging.h"
#include "handlers/inbox/cache.h"
#include "ui/navigation.h"
#include "ui/post.h"
#include "ui/windows/inbox_area.h"
#include "ui/windows/main_window.h"

namespace halvolauncher::handlers::inbox {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::handlers::inbox"};

int badge(std::int64_t count) {
  return static_cast<int>(std::clamp<std::int64_t>(count, 0, std::numeric_limits<int>::max()));
}

void ensure_models(InboxCache& store, const ui::InboxArea& inbox) {
  if (!store.notification_model) {
    store.notification_model = std::make_shared<ui::RowModel<ui::NotificationEntry>>();
    inbox.set_notifications(store.notification_model);
  }
  if (!store.notice_model) {
    store.notice_model = std::make_shared<ui::RowModel<ui::PlatformNoticeEntry>>();
    inbox.set_announcements(store.notice_model);
  }
}

void refresh_store_views(InboxCache& store, const ui::InboxArea& inbox) {
  const auto now = std::chrono::system_clock::now();
  ensure_models(store, inbox);
  auto notifications = store.notification_rows(now);
  auto notices = store.notice_rows(now);
  store.notification_model->set_rows(std::move(notifications));
  store.notice_model->set_rows(std::move(notices));
}

// The showing of a live insert, run by the store's waiting post: the panels and one badge, read
// from the store then. It holds the store weakly (the store holds the post).
template <class SetBadge>
std::function<void()> live_showing(const HandlerContext& ctx, SetBadge set_badge) {
  return [store = std::weak_ptr<InboxCache>(ctx.areas->social->inbox.get()), main = ctx.main_window,
          set_badge] {
    auto inbox = ui::InboxArea::of(main);
    auto s = store.lock();
    if (!inbox || !s) return;
    refresh_store_views(*s, *inbox);
    set_badge(*s, *inbox);
  };
}

}  // namespace

void refresh_views(const HandlerContext& ctx, const ui::InboxArea& inbox) {
  refresh_store_views(*ctx.areas->social->inbox.get(), inbox);
}

void clear_all(const HandlerContext& ctx, const ui::InboxArea& inbox) {
  ctx.areas->social->inbox->clear_all();
  refresh_views(ctx, inbox);
  inbox.set_notifications_unread(0);
  inbox.set_announcements_unread(0);
}

void load_inbox(const HandlerContext& ctx, const AuthenticatedApi& api) {
  const auto load = ctx.areas->social->inbox->begin_load();
  // Both lists are asked on this request's thread, one after the other: the load is the
  // account's work and holds no second thread of the pool while it waits.
  auto notifications = core::inbox::fetch_notifications(*api.client, api.token, kSignedInTimeout);
  auto announcements = core::inbox::fetch_announcements(*api.client, api.token, kSignedInTimeout);
  if (!notifications)
    kLogger.warn(std::string(kNotificationsNotLoaded) + notifications.error().chain());
  if (!announcements)
    kLogger.warn(std::string(kAnnouncementsNotLoaded) + announcements.error().chain());
  const auto reported =
      ctx.areas->social->inbox->apply_loaded(load, &notifications, &announcements);
  const auto unread = ctx.areas->social->inbox->unread_notification_count();
  ui::post_to_area<ui::InboxArea>(ctx.main_window,
                                  [ctx, unread, reported](const ui::InboxArea& inbox) {
                                    refresh_views(ctx, inbox);
                                    inbox.set_notifications_unread(badge(unread));
                                    if (reported) inbox.set_announcements_unread(badge(*reported));
                                  });
}

void spawn_refresh(const HandlerContext& ctx) {
  auto api = authenticated_api(ctx);
  if (!api) return;
  ctx.start([ctx, api = std::move(*api)] { load_inbox(ctx, api); });
}

void push_notification(const HandlerContext& ctx, core::inbox::NotificationItem item) {
  ctx.areas->social->inbox->push_notification(std::move(item));
  ctx.areas->social->inbox->live_notifications(
      live_showing(ctx, [](const InboxCache& s, const ui::InboxArea& inbox) {
        inbox.set_notifications_unread(badge(s.unread_notification_count()));
      }));
}

void push_announcement(const HandlerContext& ctx, core::inbox::AnnouncementItem item) {
  ctx.areas->social->inbox->push_announcement(std::move(item));
  ctx.areas->social->inbox->live_announcements(
      live_showing(ctx, [](const InboxCache& s, const ui::InboxArea& inbox) {
        inbox.set_announcements_unread(badge(s.unread_announcements()));
      }));
}

void take_presence_event(const PresenceEvent& event) {
  namespace incoming = core::presence::incoming;
  if (const auto* m = std::get_if<incoming::Notification>(&event.notification))
    push_notification(event.ctx, m->notification);
  else if (const auto* a = std::get_if<incoming::Announcement>(&event.notification))
    push_announcement(event.ctx, a->announcement);
}

void load_notifications(const HandlerContext& ctx, const AuthenticatedApi& api) {
  const auto load = ctx.areas->social->inbox->begin_load();
  auto page = core::inbox::fetch_notifications(*api.client, api.token, kSignedInTimeout);
  if (!page) kLogger.warn(std::string(kNotificationsNotLoaded) + page.error().chain());
  ctx.areas->social->inbox->apply_loaded(load, &page, nullptr);
  ui::post_to_area<ui::InboxArea>(ctx.main_window, [ctx](const ui::InboxArea& inbox) {
    inbox.set_inbox_loading(false);
    refresh_views(ctx, inbox);
    inbox.set_notifications_unread(0);
  });
  if (!page || page->unread <= 0) return;
  if (auto read = core::inbox::send_notifications_read(*api.client, api.token, kSignedInTimeout);
      read)
    ctx.areas->social->inbox->mark_notifications_read();
  else
    kLogger.warn(std::string(kMarkReadFailed) + read.error().chain());
}

void load_announcements(const HandlerContext& ctx, const AuthenticatedApi& api) {
  const auto load = ctx.areas->social->inbox->begin_load();
  auto page = core::inbox::fetch_announcements(*api.client, api.token, kSignedInTimeout);
  if (!page) kLogger.warn(std::string(kAnnouncementsNotLoaded) + page.error().chain());
  const auto count = ctx.areas->social->inbox->apply_loaded(load, nullptr, &page);
  ui::post_to_area<ui::InboxArea>(ctx.main_window, [ctx](const ui::InboxArea& inbox) {
    inbox.set_inbox_loading(false);
    refresh_views(ctx, inbox);
    inbox.set_announcements_unread(0);
  });
  if (!count || *count == 0) return;
  if (auto read = core::inbox::send_announcements_read(*api.client, api.token, kSignedInTimeout);
      read)
    ctx.areas->social->inbox->reset_announcement_unread();
  else
    kLogger.warn(std::string(kAnnouncementsMarkReadFailed) + read.error().chain());
}

void open_notifications(const HandlerContext& ctx) {
  auto inbox = ui::InboxArea::of(ctx.main_window);
  if (!inbox) return;
  refresh_views(ctx, *inbox);
  auto api = authenticated_api(ctx);
  if (!api) return;
  inbox->set_inbox_loading(ctx.areas->social->inbox->notifications_empty());
  ctx.start([ctx, api = std::move(*api)] { load_notifications(ctx, api); });
}

void open_announcements(const HandlerContext& ctx) {
  auto inbox = ui::InboxArea::of(ctx.main_window);
  if (!inbox) return;
  refresh_views(ctx, *inbox);
  auto api = authenticated_api(ctx);
  if (!api) return;
  inbox->set_inbox_loading(ctx.areas->social->inbox->announcements_empty());
  ctx.start([ctx, api = std::move(*api)] { load_announcements(ctx, api); });
}

void clear_notifications(const HandlerContext& ctx) {
  auto inbox = ui::InboxArea::of(ctx.main_window);
  if (!inbox) return;
  auto previous = ctx.areas->social->inbox->notifications();
  ctx.areas->social->inbox->clear_cached_notifications();
  refresh_views(ctx, *inbox);
  inbox->set_notifications_unread(0);
  auto api = authenticated_api(ctx);
  if (!api) return;
  ctx.start([ctx, api = std::move(*api), previous = std::move(previous)]() mutable {
    auto cleared = core::inbox::clear_notifications(*api.client, api.token, kSignedInTimeout);
    if (cleared) return;
    kLogger.warn(std::string(kClearFailed) + cleared.error().chain());
    // The server still holds them: put them back, with the badge.
    ctx.areas->social->inbox->restore_notifications(std::move(previous));
    const auto unread = ctx.areas->social->inbox->unread_notification_count();
    ui::post_to_area<ui::InboxArea>(ctx.main_window, [ctx, unread](const ui::InboxArea& inbox) {
      refresh_views(ctx, inbox);
      inbox.set_notifications_unread(badge(unread));
    });
  });
}

void end_inbox(const HandlerContext& ctx) {
  auto main = ctx.main_window.upgrade();
  if (!main) {
    ctx.areas->social->inbox->clear_all();
    return;
  }
  if (const auto menu = ui::open_menu(*main);
      menu == ui::Menu::notifications || menu == ui::Menu::announcements)
    ui::close_menu(*main);
  main->inbox().set_inbox_loading(false);
  clear_all(ctx, main->inbox());
}

void load_for_session(const HandlerContext& ctx, const std::string& api_url,
                      const std::string& token) {
  ctx.areas->social->inbox->clear_all();
  ui::post_to(ctx.main_window, [ctx](const ui::MainWindow& main) { clear_all(ctx, main.inbox()); });
  load_inbox(ctx, AuthenticatedApi{backend_client(ctx, api_url), token});
}

void set_account_beginning(AccountScope& scope) {
  scope.set_beginning(AccountPart::inbox, [](const HandlerContext& ctx,
                                             const AccountBeginning& start) {
    if (!start.lists() || start.config.offline_mode) return;
    ctx.start([services = ctx.services, api_url = start.config.api_url, token = start.token,
               weak = ctx.main_window] { services->inbox->inbox_refresh(api_url, token, weak); });
  });
}

void InboxWork::inbox_refresh(const std::string& api_url, const std::string& token,
                              ui::Weak<ui::MainWindow>) {
  if (auto ctx = ctx_.get()) load_for_session(*ctx, api_url, token);
}

void register_callbacks(const ui::InboxArea& inbox, const HandlerContext& ctx) {
  ensure_models(*ctx.areas->social->inbox.get(), inbox);
  ctx.account_scope->set_ending(AccountPart::inbox, end_inbox);
  inbox.on_open_notifications([ctx] { open_notifications(ctx); });
  inbox.on_open_announcements([ctx] { open_announcements(ctx); });
  inbox.on_clear_notifications([ctx] { clear_notifications(ctx); });
}

}  // namespace halvolauncher::handlers::inbox
