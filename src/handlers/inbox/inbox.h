#pragma once

// The main window's inbox: the loads of the store from the backend, the live inserts from the
// presence connection, the two panels with their badges, and clearing. Log target
// "halvolauncher::handlers::inbox". Window changes happen on the UI thread; tasks post them.

#include <chrono>
#include <string_view>

#include "context/backend.h"
#include "context/handler_context.h"
#include "context/presence_event.h"
#include "core/inbox/records.h"
#include "ui/windows/inbox_area.h"

namespace halvolauncher::handlers::inbox {

inline constexpr std::string_view kNotificationsNotLoaded = "Inbox: notifications not loaded: ";
inline constexpr std::string_view kAnnouncementsNotLoaded = "Inbox: announcements not loaded: ";
inline constexpr std::string_view kMarkReadFailed = "Inbox: mark-read failed: ";
inline constexpr std::string_view kAnnouncementsMarkReadFailed =
    "Inbox: announcements mark-read failed: ";
inline constexpr std::string_view kClearFailed = "Inbox: clear failed: ";

// UI thread: the panels' rows from the store, relative to now.
void refresh_views(const HandlerContext& ctx, const ui::InboxArea& inbox);
// UI thread: empties the store, the panels and both badges (sign-out, and before a sign-in's
// load).
void clear_all(const HandlerContext& ctx, const ui::InboxArea& inbox);

// Both pages at once into the store, then the panels and the badges. Blocking.
void load_inbox(const HandlerContext& ctx, const AuthenticatedApi& api);
// A new session's inbox (blocking): the store and the panels emptied (the inbox belongs to the
// signed-in account), then both pages loaded.
void load_for_session(const HandlerContext& ctx, const std::string& api_url,
                      const std::string& token);
// The inbox's beginning: a session whose lists begin, online, loads its inbox (inbox_refresh of
// the context's inbox service, as a request of the account).
void set_account_beginning(AccountScope& scope);
// The inbox's service: load_for_session on the context while the services live (it holds them
// weakly).
class InboxWork final : public InboxService {
 public:
  explicit InboxWork(const HandlerContext& ctx) : ctx_(ctx) {}
  void inbox_refresh(const std::string& api_url, const std::string& token,
                     ui::Weak<ui::MainWindow> main) override;

 private:
  WindowContext ctx_;
};

// The signed-in user's load on the runtime; nothing when signed out or offline. Any thread.
void spawn_refresh(const HandlerContext& ctx);

// Live inserts from the presence connection: each goes into the store at once, in order; the
// panels and the badge follow at most once per frame (a flood costs one UI post per frame). Any
// thread.
void push_notification(const HandlerContext& ctx, core::inbox::NotificationItem item);
void push_announcement(const HandlerContext& ctx, core::inbox::AnnouncementItem item);
// The inbox's subscriber of the presence fan-out: the platform's notifications and announcements
// go in through push_notification and push_announcement.
void take_presence_event(const PresenceEvent& event);

// The panels' loads (they also mark the items read on the server). Blocking.
void load_notifications(const HandlerContext& ctx, const AuthenticatedApi& api);
void load_announcements(const HandlerContext& ctx, const AuthenticatedApi& api);

// UI thread: the handlers of open_notifications, open_announcements and clear_notifications.
void open_notifications(const HandlerContext& ctx);
void open_announcements(const HandlerContext& ctx);
void clear_notifications(const HandlerContext& ctx);

// The end of the signed-in account for its inbox (UI thread): the notifications and notices
// panels closed when open, their loading mark off, the store, the panels and both badges
// emptied (clear_all).
void end_inbox(const HandlerContext& ctx);

// UI thread, start-up: registers the three callbacks and the inbox's ending of the account.
void register_callbacks(const ui::InboxArea& inbox, const HandlerContext& ctx);

}  // namespace halvolauncher::handlers::inbox
