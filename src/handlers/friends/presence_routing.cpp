#include "handlers/friends/presence_routing.h"

#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "base/text.h"
#include "core/logging/logging.h"
#include "handlers/friends/chat.h"
#include "handlers/friends/rows.h"
#include "handlers/friends/state.h"
#include "handlers/friends/sync.h"
#include "handlers/friends/titles.h"
#include "handlers/friends/toasts.h"
#include "ui/chat_rows.h"
#include "ui/frame.h"
#include "ui/post.h"

namespace halvolauncher::handlers::friends {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::handlers::auth"};

namespace incoming = core::presence::incoming;
using core::presence::WsServerNotification;

// The latest value per key, in the order the keys first came.
template <class V>
class Latest {
 public:
  void put(const std::string& key, V value) {
    auto [it, added] = values_.insert_or_assign(key, std::move(value));
    if (added) order_.push_back(key);
  }
  void erase(const std::string& key) {
    if (values_.erase(key) == 0) return;
    std::erase(order_, key);
  }
  bool empty() const { return order_.empty(); }
  std::vector<std::pair<std::string, V>> take() {
    std::vector<std::pair<std::string, V>> out;
    out.reserve(order_.size());
    for (auto& key : order_) out.emplace_back(key, std::move(values_.at(key)));
    values_.clear();
    order_.clear();
    return out;
  }

 private:
  std::map<std::string, V> values_;
  std::vector<std::string> order_;
};

// What waits for the next UI frame (`Pending`: a Latest or a vector), handed to `apply` on the
// UI thread: one post per batch, whatever the rate of `add`. A post dropped unrun (the account it
// was posted under ended first) lets the batch post again, without what it held. Any thread.
template <class Pending>
class FrameBatch : public std::enable_shared_from_this<FrameBatch<Pending>> {
 public:
  using Batch = decltype(std::declval<Pending&>().take());
  using Apply = std::function<void(Batch)>;
  explicit FrameBatch(Apply apply) : apply_(std::move(apply)) {}

  // `put(pending)` adds under the batch's lock.
  template <class Put>
  void add(Put&& put) {
    {
      std::lock_guard lock(mutex_);
      std::forward<Put>(put)(pending_);
      if (scheduled_) return;
      scheduled_ = true;
    }
    post();
  }
  // What waits for `key` goes unapplied.
  void erase(const std::string& key) {
    std::lock_guard lock(mutex_);
    pending_.erase(key);
  }

 private:
  void post() {
    struct Unrun {
      std::shared_ptr<FrameBatch> self;
      bool ran = false;
      ~Unrun() {
        if (ran) return;
        std::lock_guard lock(self->mutex_);
        self->pending_ = Pending{};
        self->scheduled_ = false;
      }
    };
    auto unrun = std::make_shared<Unrun>();
    unrun->self = this->shared_from_this();
    ui::post([unrun] {
      unrun->ran = true;
      unrun->self->apply();
    });
  }
  void apply() {
    Batch batch;
    {
      std::lock_guard lock(mutex_);
      batch = pending_.take();
      scheduled_ = false;
    }
    if (!batch.empty()) apply_(std::move(batch));
  }

  const Apply apply_;
  std::mutex mutex_;
  Pending pending_;
  bool scheduled_ = false;
};

// Items in arrival order, for a FrameBatch.
template <class T>
struct Arrivals : std::vector<T> {
  std::vector<T> take() { return std::exchange(static_cast<std::vector<T>&>(*this), {}); }
};

// The own status on the UI thread: the frame, the open friends window and offline mode.
void apply_own_status(const HandlerContext& ctx, const std::string& status) {
  // Only the server's "offline" turns offline mode on: "invisible" still connects.
  const bool offline = status == "offline";
  ui::set_presence_status(ctx.main_window, status);
  if (auto open = ctx.areas->social->friends->open_window())
    if (auto w = open->upgrade()) w->set_effective_status(status);
  auto config = ctx.app_state->with([&](AppStateData& d) {
    d.config.offline_mode = offline;
    return d.config;
  });
  save_config(ctx, std::move(config));
}

// What the subscriber keeps between notifications: its context without the services (they hold
// the fan-out and with it this subscriber; the areas' state, with the friends state, it keeps), the
// presence rows and the direct messages waiting for the next frame and the toasts coalesced per
// kind.
struct Routing {
  explicit Routing(const HandlerContext& ctx)
      : base(without_services(ctx)),
        toasts(ctx.notices),
        rows(std::make_shared<FrameBatch<Latest<PresenceRow>>>(
            [ctx = base](auto batch) { apply_presence_rows(ctx, std::move(batch)); })),
        messages(std::make_shared<FrameBatch<Arrivals<PushedMessage>>>(
            [ctx = base, toasts = toasts](std::vector<PushedMessage> batch) {
              // The toast of the latest message that no conversation showed, through the gate.
              auto toast = friends::deliver_direct_messages(ctx, std::move(batch));
              if (!toast) return;
              toasts.post("direct message", [ctx, m = std::move(*toast)] {
                friends::show_direct_message_notice(ctx, m);
              });
            })),
        typing(std::make_shared<FrameBatch<Latest<bool>>>([ctx = base](auto batch) {
          for (const auto& [sender, is_typing] : batch)
            friends::show_peer_typing(ctx, sender, is_typing);
        })),
        relations(std::make_shared<FrameBatch<Latest<FriendEntry>>>(
            [ctx = base](auto batch) { apply_relations(ctx, std::move(batch)); })),
        own_status_post([ctx = base](std::string status) { apply_own_status(ctx, status); },
                        std::chrono::milliseconds(0)) {}
  HandlerContext base;
  notices::NoticeGate toasts;
  // The friends' presence rows waiting for the next frame: the latest per user.
  std::shared_ptr<FrameBatch<Latest<PresenceRow>>> rows;
  // The direct messages waiting for the next frame, in arrival order.
  std::shared_ptr<FrameBatch<Arrivals<PushedMessage>>> messages;
  // The typing notices waiting for the next frame: the latest per friend.
  std::shared_ptr<FrameBatch<Latest<bool>>> typing;
  // The relations of pushed friend requests and acceptances: the latest per user.
  std::shared_ptr<FrameBatch<Latest<FriendEntry>>> relations;
  // The own status the server sends: one UI post waiting at most, which applies the latest. No
  // frame delay: a status chosen here meanwhile must not be overtaken by an older echo.
  ui::LatestPost<std::string> own_status_post;
  core::logging::RepeatLimiter own_status{kLogger, core::logging::Level::info};
};

// A toast of one kind of event: at most one post per interval, the latest shows. The gate keeps
// `fn` until its turn, which a held notice may put off past the launcher's end: `fn` holds the
// notice board, never the context with the services (they hold this handler and its gate).
template <class F>
void post_toast(const HandlerContext& ctx, Routing& routing, std::string_view kind, F&& fn) {
  routing.toasts.post(kind, [weak = ctx.main_window, fn = std::forward<F>(fn)]() mutable {
    if (!weak.expired()) fn(weak);
  });
}

void own_status_sync(Routing& routing, const std::string& status) {
  routing.own_status.log("Sincronização remota de status do jogador: " + status);
  routing.own_status_post(status);
}

void route_presence(const HandlerContext& ctx, Routing& routing, const incoming::PresenceUpdate& u,
                    const std::string& own_id, const std::string& own_name) {
  const bool own = !u.user_id.empty() ? u.user_id == own_id
                                      : !own_name.empty() && base::text::equals_ignore_ascii_case(
                                                                 u.username, own_name);
  if (own) {
    // A repeat of the status just synced changes nothing: no line, no post, no save.
    if (ctx.areas->social->friends->first_own_status(own_id.empty() ? own_name : own_id, u.status))
      own_status_sync(routing, u.status);
    return;
  }
  auto previous = ctx.areas->social->friends->apply_presence(u.user_id, u.status, u.current_game_id,
                                                             u.rich_presence);
  if (previous && friends::started_playing(previous->status, previous->current_game_id, u.status,
                                           u.current_game_id)) {
    std::optional<std::string> game;
    if (u.current_game_id)
      game = ui::game_title(friends::game_titles(*ctx.app_state), *u.current_game_id);
    post_toast(ctx, routing, "friend playing",
               [board = ctx.notices, u, game](const ui::Weak<ui::MainWindow>& main) {
                 friends::show_friend_playing_toast(*board, main, u.username, game,
                                                    u.rich_presence);
               });
  }
  if (!previous) return;
  routing.rows->add([&](auto& p) {
    p.put(u.user_id, {u.status, u.current_game_id, u.rich_presence});
  });
}

void route(Routing& routing, const PresenceEvent& event) {
  const HandlerContext& ctx = event.ctx;
  std::visit(
      [&](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, incoming::GameInvite>) {
          // The invitation goes into the pending slot when its notice shows, not here: its notice
          // may wait behind a held or standing one, whose expiry empties the slot.
          post_toast(ctx, routing, "game invite",
                     [board = ctx.notices, slot = ctx.areas->social->pending_invite,
                      m](const ui::Weak<ui::MainWindow>& main) {
                       friends::show_game_invite_toast(*board, main, m, slot);
                     });
        } else if constexpr (std::is_same_v<T, incoming::PresenceUpdate>) {
          route_presence(ctx, routing, m, event.own_id, event.own_name);
        } else if constexpr (std::is_same_v<T, incoming::FriendRequestReceived>) {
          post_toast(ctx, routing, "friend request",
                     [board = ctx.notices, m](const ui::Weak<ui::MainWindow>& main) {
                       friends::show_friend_request_toast(*board, main, m);
                     });
        } else if constexpr (std::is_same_v<T, incoming::FriendRequestAccepted>) {
          post_toast(ctx, routing, "friend accepted",
                     [board = ctx.notices, m](const ui::Weak<ui::MainWindow>& main) {
                       friends::show_friend_accepted_toast(*board, main, m);
                     });
        } else if constexpr (std::is_same_v<T, incoming::DirectMessage>) {
          // The message ends the sender's typing: a notice before it that still waits is moot.
          routing.typing->erase(m.sender_id);
          routing.messages->add([&](auto& p) {
            p.push_back({m, ui::pushed_message_time(m.created_at)});
          });
        } else if constexpr (std::is_same_v<T, incoming::UserTyping>) {
          routing.typing->add([&](auto& p) { p.put(m.sender_id, m.is_typing); });
        } else if constexpr (std::is_same_v<T, incoming::Notification>) {
          post_toast(
              ctx, routing, "notification",
              [board = ctx.notices, item = m.notification](const ui::Weak<ui::MainWindow>& main) {
                friends::show_notification_toast(*board, main, item);
              });
        } else if constexpr (std::is_same_v<T, incoming::Announcement>) {
          post_toast(
              ctx, routing, "announcement",
              [board = ctx.notices, item = m.announcement](const ui::Weak<ui::MainWindow>& main) {
                friends::show_announcement_toast(*board, main, item);
              });
        } else if constexpr (std::is_same_v<T, incoming::Error>) {
          // An error that names a session answers a join's signal: the bridge ends that join,
          // whose own failure notice tells it.
          if (m.session_id) return;
          post_toast(ctx, routing, "error",
                     [board = ctx.notices, text = m.message](const ui::Weak<ui::MainWindow>& main) {
                       friends::show_platform_error_toast(*board, main, text);
                     });
        }
      },
      event.notification);
}

// The relation a friend request or an acceptance carries, as a friend list entry: a received
// request is the sender's "pending_incoming" entry, an acceptance the accepter's "accepted" one.
// Neither carries a presence: a new entry shows "offline" until the user's presence comes.
std::optional<FriendEntry> relation_of(const WsServerNotification& n) {
  FriendEntry e;
  e.status = "offline";
  if (const auto* m = std::get_if<incoming::FriendRequestReceived>(&n)) {
    e.user_id = m->from_user_id;
    e.account_id = m->from_account_id;
    e.username = m->from_username;
    e.display_name = m->from_display_name;
    e.avatar_url = m->from_avatar_url;
    e.friendship_id = m->friendship_id;
    e.friendship_status = "pending_incoming";
    e.since = m->sent_at;
    return e;
  }
  if (const auto* m = std::get_if<incoming::FriendRequestAccepted>(&n)) {
    e.user_id = m->by_user_id;
    e.account_id = m->by_account_id;
    e.username = m->by_username;
    e.display_name = m->by_display_name;
    e.avatar_url = m->by_avatar_url;
    e.friendship_id = m->friendship_id;
    e.friendship_status = "accepted";
    e.since = m->accepted_at;
    return e;
  }
  return std::nullopt;
}

void handle(Routing& routing, const PresenceEvent& event) {
  // A friend request or an acceptance carries its relation: the snapshot and the rows take it at
  // once (one UI post per batch), and a sync confirms it with what the push lacks (presence,
  // unread counts): one sync at a time, a burst asks for one more after the running one, each
  // at least the pacer's interval after the one before.
  if (auto relation = relation_of(event.notification)) {
    if (auto entry = event.ctx.areas->social->friends->apply_relation(std::move(*relation))) {
      const std::string id = entry->user_id;
      routing.relations->add([&](auto& p) { p.put(id, std::move(*entry)); });
    }
    friends::refresh(event.ctx);
  }
  route(routing, event);
}

}  // namespace

bool is_valid_invite_address(std::string_view a) {
  if (a.empty() || a.size() > 255 || a.front() == '-') return false;
  for (unsigned char c : a) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_' || c == ':' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::string> filter_notification(const WsServerNotification& n,
                                               const std::string& own_id,
                                               const friends::FriendsState& friends) {
  const auto is_own = [&](const std::string& id) { return !own_id.empty() && id == own_id; };
  return std::visit(
      [&](const auto& m) -> std::optional<std::string> {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, incoming::GameInvite>) {
          if (!friends.is_friend(m.from_user_id)) return "game invite";
          if (!is_valid_invite_address(m.connect_string)) return "game invite with invalid address";
        } else if constexpr (std::is_same_v<T, incoming::PresenceUpdate>) {
          if (!is_own(m.user_id) && !friends.is_friend(m.user_id)) return "presence";
        } else if constexpr (std::is_same_v<T, incoming::DirectMessage>) {
          if (!is_own(m.sender_id) && !friends.is_friend(m.sender_id)) return "direct message";
        } else if constexpr (std::is_same_v<T, incoming::UserTyping>) {
          if (!friends.is_friend(m.sender_id)) return "typing";
        } else if constexpr (std::is_same_v<T, incoming::P2pSignal>) {
          if (!friends.is_friend(m.from_user_id)) return "p2p signal";
        }
        return std::nullopt;
      },
      n);
}

PresenceSubscriber presence_subscriber(const HandlerContext& ctx) {
  auto routing = std::make_shared<Routing>(ctx);
  return [routing](const PresenceEvent& event) { handle(*routing, event); };
}

}  // namespace halvolauncher::handlers::friends
