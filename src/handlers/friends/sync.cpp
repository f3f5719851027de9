#include "handlers/friends/sync.h"

#include <QObject>
#include <chrono>
#include <memory>
#include <mutex>

#include "base/text.h"
#include "context/backend.h"
#include "core/logging/logging.h"
#include "core/social/friends.h"
#include "handlers/friends/rows.h"
#include "handlers/friends/state.h"
#include "handlers/friends/titles.h"
#include "ui/friend_rows.h"
#include "ui/post.h"
#include "ui/windows/side_panel_area.h"

namespace halvolauncher::handlers::friends {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::handlers::friends"};

}  // namespace

std::vector<core::social::chat::UnreadChatCountDto> fetch_unread_counts(
    const core::auth::AuthClient& backend, const std::string& token) {
  auto counts = core::social::chat::load_unread_counts(backend, token, kChatTimeout);
  if (!counts) return {};
  return std::move(*counts);
}

void ensure_main_models(const HandlerContext& ctx, const ui::SidePanelArea& panel) {
  auto& s = *ctx.areas->social->friends.get();
  if (!s.main_rows) {
    s.main_rows = std::make_shared<ui::RowModel<ui::FriendItem>>();
    panel.set_friends(s.main_rows);
  }
  if (!s.blocked_rows) {
    s.blocked_rows = std::make_shared<ui::RowModel<ui::BlockedUserItem>>();
    panel.set_blocked_users(s.blocked_rows);
  }
  if (!s.panel_messages) {
    s.panel_messages = std::make_shared<ui::RowModel<ui::ChatMessageItem>>();
    panel.set_chat_messages(s.panel_messages);
  }
}

void ensure_window_models(const HandlerContext& ctx, const ui::FriendsWindow& window) {
  auto& s = *ctx.areas->social->friends.get();
  if (s.window_rows) return;
  s.window_rows = std::make_shared<ui::RowModel<ui::FriendItem>>();
  s.window_filter = ui::make_search_filter(s.window_rows.get(), window);
  window.set_friends(s.window_filter);
}

void sync(const HandlerContext& ctx, const std::string& token,
          std::optional<ui::Weak<ui::FriendsWindow>> window) {
  if (!ctx.backend) return;
  // The session this sync belongs to: a sign-out while it runs drops what it brings.
  const std::uint64_t session = ctx.areas->social->friends->session();
  const auto current = [ctx, session] { return ctx.areas->social->friends->session() == session; };
  // A sign-out that came between the caller's read of the token and the line above has
  // already moved the session on: the token is no longer the signed-in one (sign-out drops it
  // before the session moves), so nothing of that account lands.
  if (backend_session(ctx).token != token) return;
  const auto client = backend_client(ctx);
  const auto& backend = *client;
  auto fetched = core::social::friends::fetch_friends(backend, token, kFriendsTimeout);
  auto blocked = ui::collect_blocked_rows(
      core::social::friends::fetch_blocked_users(backend, token, kFriendsTimeout));
  ui::post_to_area<ui::SidePanelArea>(ctx.main_window,
                                      [ctx, blocked, current](const ui::SidePanelArea& panel) {
                                        if (!current()) return;
                                        ensure_main_models(ctx, panel);
                                        ctx.areas->social->friends->blocked_rows->set_rows(blocked);
                                      });
  auto unread = fetch_unread_counts(backend, token);
  if (!fetched) {
    kLogger.warn(std::string(kSyncFailedLog) + fetched.error().message());
    ui::post([ctx, window, current] {
      if (!current()) return;
      if (auto panel = ui::SidePanelArea::of(ctx.main_window)) {
        panel->set_friends_loading(false);
        // Rows of an earlier sync still stand for the friends; without one, for no one's.
        if (!ctx.areas->social->friends->snapshot_loaded()) panel->set_friends_load_failed(true);
      }
      if (window)
        if (auto w = window->upgrade()) w->set_loading(false);
    });
    return;
  }
  const auto titles = game_titles(*ctx.app_state);
  auto rows = ui::collect_friend_items(*fetched, unread, titles);
  int accepted = 0, incoming = 0;
  for (const auto& e : *fetched) {
    accepted += e.friendship_status == "accepted";
    incoming += e.friendship_status == "pending_incoming";
  }
  if (!ctx.areas->social->friends->replace_snapshot_for(session, std::move(*fetched))) return;
  auto accepted_rows =
      std::make_shared<const std::vector<ui::FriendItem>>(ui::collect_accepted_items(rows));
  auto all_rows = std::make_shared<const std::vector<ui::FriendItem>>(std::move(rows));
  // Diffed here against the rows the sync before posted, so that the UI thread writes only what
  // changed; posted under the lock, so that the posts land in the order of their bases.
  auto& posted = ctx.areas->social->friends->posted_rows;
  const std::lock_guard lock(posted.mutex);
  auto main = diff_rows(posted.main, all_rows);
  auto listed = diff_rows(posted.window, accepted_rows);
  posted.main = std::move(all_rows);
  posted.window = std::move(accepted_rows);
  ui::post([ctx, window, current, main = std::move(main), listed = std::move(listed), accepted,
            incoming]() mutable {
    if (!current()) return;
    apply_synced_rows(ctx, window, std::move(main), std::move(listed), accepted, incoming);
  });
}

void spawn_sync(const HandlerContext& ctx, const std::string& token,
                std::optional<ui::Weak<ui::FriendsWindow>> window) {
  if (ctx.runtime == nullptr) return;
  ctx.start([ctx, token, window = std::move(window)] { sync(ctx, token, window); });
}

namespace {

std::optional<std::string> signed_in_token(const HandlerContext& ctx) {
  return ctx.app_state->with([](AppStateData& d) { return d.config.auth_token; });
}

using Flight = RefreshPacer::Flight;

void start_refresh_run(const HandlerContext& ctx, Flight flight);

// One run of the refresh on the blocking pool, then the next one when it was asked for again.
// Each run reads the session and the open window again: a rerun is for what came meanwhile.
// Each run is a request of the account signed in when it starts (the ticket before the session:
// an account that ends in between drops the run), so that what a run brings lands only while
// its account lasts. The account's end abandons its flight: a run of it still waiting on the
// backend then ends unheard, and the next account's refreshes start a flight of their own.
void run_refresh(const HandlerContext& ctx, Flight flight) {
  ctx.start_process_work([ctx, flight] {
    auto& pacer = ctx.areas->social->friends->refresh_flight;
    if (!pacer.started(flight, std::chrono::steady_clock::now())) return;
    const auto ticket = ctx.account_scope->ticket();
    auto run = [&] {
      if (auto token = signed_in_token(ctx))
        sync(ctx, *token, ctx.areas->social->friends->open_window());
    };
    HandlerContext::run_for_account(ctx.account_scope, ticket, run);
    if (pacer.end(flight)) start_refresh_run(ctx, flight);
  });
}

// Starts the next run once the pacer lets it: at once, or from a UI post after its wait (no
// thread waits meanwhile). A post dropped unrun (the event loop ended) leaves nothing in flight;
// one whose flight was abandoned meanwhile starts nothing.
void start_refresh_run(const HandlerContext& ctx, Flight flight) {
  auto& pacer = ctx.areas->social->friends->refresh_flight;
  if (ctx.runtime == nullptr || ctx.runtime->is_shut_down()) {
    pacer.abandon(flight);
    return;
  }
  if (!pacer.current(flight)) return;
  const auto wait = pacer.wait(std::chrono::steady_clock::now());
  if (wait.count() == 0) {
    run_refresh(ctx, flight);
    return;
  }
  struct Unrun {
    Unrun(HandlerContext c, Flight f) : ctx(std::move(c)), flight(f) {}
    Unrun(const Unrun&) = delete;
    Unrun& operator=(const Unrun&) = delete;
    HandlerContext ctx;
    Flight flight;
    bool ran = false;
    ~Unrun() {
      if (!ran) ctx.areas->social->friends->refresh_flight.abandon(flight);
    }
  };
  auto unrun = std::make_shared<Unrun>(ctx, flight);
  // Not under the guard of the account request this may run in (a run carries the one it was
  // started from).
  const ui::PostGuard process_wide([] { return true; });
  ui::post_after(wait, [unrun] {
    unrun->ran = true;
    start_refresh_run(unrun->ctx, unrun->flight);
  });
}

}  // namespace

void refresh(const HandlerContext& ctx) {
  if (!signed_in_token(ctx) || ctx.runtime == nullptr || ctx.runtime->is_shut_down()) return;
  if (auto flight = ctx.areas->social->friends->refresh_flight.begin())
    start_refresh_run(ctx, *flight);
}

}  // namespace halvolauncher::handlers::friends
