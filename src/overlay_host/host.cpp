/*
 * Runs the overlay between two peers: game messages become window input, resizes or actions, and
 * launcher events update the stored user, friends, chats and profiles before the fillers redraw
 * the windows concerned. What the user does in a window is queued as an action and worked off by
 * drain, which sends requests to the launcher or notices to the game. Callbacks hold the host
 * weakly, so one that arrives late finds nothing to do. The host must be owned by a shared_ptr
 * before start is called.
 */
#include "overlay_host/host.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <utility>
#include <variant>

#include "base/text.h"
#include "core/logging/logging.h"
#include "overlay_host/overlay_host.h"
#include "sdk_server/record_bounds.h"
#include "ui/post.h"

namespace halvolauncher::overlay_host {

namespace {

constexpr core::logging::Logger kLogger{kLogTarget};
// Messages kept per conversation while its history loads.
constexpr std::size_t kMaxMessagesBeforeHistory = 100;
// Chat sends waiting for their answer; the launcher answers each within its chat time-out.
constexpr std::size_t kMaxUnansweredSends = 64;
namespace ov = halvo_sdk::overlay;
namespace sm = halvo_sdk::server;

}  // namespace

Host::Host(halvo_sdk::SdkClient client, std::shared_ptr<platform::Stream> stream, double scale)
    : client_(std::move(client)),
      link_(std::move(stream)),
      input_(scale),
      surfaces_(std::make_shared<Surfaces>(link_, client_, scale)),
      friends_filler_(*surfaces_, queue_, user_, friends_),
      chat_filler_(*surfaces_, client_, queue_, friends_, histories_, typing_),
      profile_filler_(*surfaces_, client_, queue_, profiles_) {}

// The weak handle exists only once a shared_ptr owns the host, which is why this work is not done
// in the constructor.
void Host::start() {
  std::weak_ptr<Host> weak = weak_from_this();
  surfaces_->on_frame_drawn([weak](WindowId id) {
    if (auto h = weak.lock()) h->release_wheel(id, true);
  });
  // The pump reports a broken link on its own thread, so the end is posted to the UI thread. It
  // ends with code 0: a closed link counts as a normal end.
  link_.start_pump([weak] {
    ui::post([weak] {
      if (auto h = weak.lock()) h->end_link(0, std::string(kLinkClosedLog));
    });
  });
  friends_filler_.open_friends_window(drain_later());
  start_reader();
  // The window must be open by now, because filling it without one does nothing. A player the
  // client already knows is shown at once instead of waiting for a Connected event.
  if (auto user = client_.player()) {
    sdk_server::bound_texts(*user);
    on_connected(*user);
  }
}

void Host::stop() { link_.stop(); }

// What the SDK endpoint sends is cut on arrival to the bounds the launcher's windows keep, so
// that no row or title of the overlay lays out, or keeps, a longer text.
void Host::on_sdk_event(const halvo_sdk::SdkEvent& event) {
  if (const auto* c = std::get_if<halvo_sdk::SdkEvent::Connected>(&event.value)) {
    halvo_sdk::SdkUser user = c->user;
    sdk_server::bound_texts(user);
    on_connected(user);
  } else if (const auto* m = std::get_if<halvo_sdk::SdkEvent::Message>(&event.value)) {
    halvo_sdk::ServerMessage message = m->message;
    sdk_server::bound_texts(message);
    std::visit([this](const auto& msg) { on_launcher_message(msg); }, message);
  } else if (std::holds_alternative<halvo_sdk::SdkEvent::Disconnected>(event.value)) {
    kLogger.warn("Overlay UI host lost its launcher connection; reconnecting");
  }
}

void Host::end_link(int code, const std::string& why) {
  // The reader and the pump can both report the end of the same link; the first report decides the
  // exit code and the log line.
  if (ended_) return;
  ended_ = true;
  if (code == 0)
    kLogger.info(why);
  else
    kLogger.error(why);
  QCoreApplication::exit(code);
}

// ---- the game's side ----

void Host::start_reader() {
  std::weak_ptr<Host> weak = weak_from_this();
  link_.start_reader(
      [weak](halvo_sdk::GameMessage m) {
        if (auto h = weak.lock()) h->on_game_message(std::move(m));
      },
      [weak](int code, const std::string& why) {
        if (auto h = weak.lock()) h->end_link(code, why);
      });
}

void Host::on_game_message(halvo_sdk::GameMessage message) {
  std::visit([this](auto& m) { handle_game(m); }, message);
}

void Host::handle_game(const ov::Hello&) {
  kLogger.warn("Overlay link: a second hello is ignored");
}

// Goes through the action queue, so it takes its turn behind actions that are already waiting.
void Host::handle_game(const ov::CloseWindow& m) { push(action::CloseWindow{m.window}); }

void Host::handle_game(const ov::Resize& m) { surfaces_->resize(m); }

void Host::handle_game(const ov::Pointer& m) {
  OpenWindow* o = surfaces_->find(m.window);
  if (o == nullptr) return;
  QQuickWindow* w = o->window();
  if (w == nullptr) return;
  PointerState& p = o->pointer;
  if (m.kind != "wheel") {
    // What was held comes first, so that the window sees the input in the game's order.
    if (p.held_wheel) release_wheel(m.window, false);
    input_.pointer(*w, p, m);
    return;
  }
  // The first wheel goes out at once; those that arrive before its frame are summed into one.
  // Three wheels of 120 within one wait become 120 now and 240 after the frame, at the last
  // position.
  if (!p.wheel_awaits_frame) {
    hand_wheel(m.window, *w, p, m);
  } else if (p.held_wheel) {
    p.held_wheel->delta_y += m.delta_y;
    p.held_wheel->x = m.x;
    p.held_wheel->y = m.y;
  } else {
    p.held_wheel = m;
  }
}

void Host::hand_wheel(WindowId id, QQuickWindow& w, PointerState& p, const ov::Pointer& m) {
  // Three animation ticks: a wheel that moved nothing draws no frame, and must not hold back
  // the next one.
  constexpr auto kFrameWait = std::chrono::milliseconds(50);
  // Set before the event is sent, so that a frame drawn while the window handles it already ends
  // this wait.
  p.wheel_awaits_frame = true;
  const std::uint64_t wait = ++p.wheel_wait;
  std::weak_ptr<Host> weak = weak_from_this();
  // With the window as context, Qt drops the timer when the window is destroyed. The wait number
  // tells an old timer from the current wait: if wait 4 ended with a frame and wait 5 has begun,
  // the timer of wait 4 does nothing.
  QTimer::singleShot(kFrameWait, &w, [weak, id, wait] {
    auto h = weak.lock();
    if (!h) return;
    OpenWindow* o = h->surfaces_->find(id);
    if (o != nullptr && o->pointer.wheel_awaits_frame && o->pointer.wheel_wait == wait)
      h->release_wheel(id, true);
  });
  input_.pointer(w, p, m);
}

// `wait_ended`: a frame was drawn, or none came in time; otherwise the held wheel goes ahead of
// other input, within the same wait.
void Host::release_wheel(WindowId id, bool wait_ended) {
  OpenWindow* o = surfaces_->find(id);
  if (o == nullptr) return;
  PointerState& p = o->pointer;
  if (wait_ended) p.wheel_awaits_frame = false;
  if (!p.held_wheel) return;
  // Copied and cleared before it is handed on, so that a release caused by the event itself cannot
  // send it a second time.
  const ov::Pointer m = *p.held_wheel;
  p.held_wheel.reset();
  if (QQuickWindow* w = o->window()) {
    // Handing it over starts a new wait, so a steady wheel moves on one step per frame. When other
    // input pushes it out early, the running wait goes on unchanged.
    if (wait_ended)
      hand_wheel(id, *w, p, m);
    else
      input_.pointer(*w, p, m);
  }
}

void Host::handle_game(const ov::Key& m) {
  OpenWindow* o = surfaces_->find(m.window);
  if (o == nullptr) return;
  QQuickWindow* w = o->window();
  if (w == nullptr) return;
  input_.key(*w, m);
}

// ---- the launcher's side ----

void Host::on_connected(const halvo_sdk::SdkUser& user) {
  // Runs on each connection, so the friend list is requested again after a reconnect.
  user_ = user;
  friends_filler_.fill_friends_window();
  halvo_sdk::get_friends(client_);
}

void Host::on_launcher_message(const sm::Friends& m) {
  friends_ = m.friends;
  friends_filler_.fill_friends_window();
  // Chat windows are refilled too, since chat_filler_ reads the same friend list.
  for (const auto& [id, o] : surfaces_->windows())
    if (o.kind == WindowKind::chat) chat_filler_.fill_chat_windows(o.key);
}
void Host::on_launcher_message(const sm::FriendsChanged&) { halvo_sdk::get_friends(client_); }
void Host::on_launcher_message(const sm::FriendPresence& m) {
  for (auto& f : friends_) {
    if (f.user_id != m.user_id) continue;
    f.status = m.status;
    f.game_id = m.game_id;
    f.rich_presence = m.rich_presence;
  }
  friends_filler_.fill_friends_window();
  chat_filler_.fill_chat_windows(m.user_id);
}
void Host::on_launcher_message(const sm::ChatHistory& m) {
  // The loaded history replaces the stored one, then the early messages it does not already list
  // are added by id. A history of 1, 2, 3 with early messages 3 and 4 becomes 1, 2, 3, 4.
  auto& history = histories_[m.user_id];
  history = m.messages;
  if (auto early = before_history_.find(m.user_id); early != before_history_.end()) {
    for (auto& message : early->second) {
      const bool listed = std::ranges::any_of(
          history, [&](const halvo_sdk::SdkChatMessage& h) { return h.id == message.id; });
      if (!listed) history.push_back(std::move(message));
    }
    before_history_.erase(early);
  }
  chat_filler_.fill_chat_windows(m.user_id);
}
// A message joins the history if one is loaded and waits in before_history_ if only the chat
// window is open. With neither it is not stored, as opening the chat later loads the history
// anyway.
void Host::append_message(const std::string& friend_id, const halvo_sdk::SdkChatMessage& message) {
  if (auto h = histories_.find(friend_id); h != histories_.end()) {
    h->second.push_back(message);
  } else if (surfaces_->table().find(WindowKind::chat, friend_id)) {
    auto& early = before_history_[friend_id];
    if (early.size() < kMaxMessagesBeforeHistory) early.push_back(message);
  }
  chat_filler_.fill_chat_windows(friend_id);
}
void Host::on_launcher_message(const sm::ChatReceived& m) {
  // Conversations are keyed by the other person, whichever side wrote the message. A message from
  // the friend also ends their typing notice.
  const std::string friend_id = m.message.is_me ? m.message.recipient_id : m.message.sender_id;
  if (!m.message.is_me) typing_[friend_id] = false;
  append_message(friend_id, m.message);
}
void Host::on_launcher_message(const sm::ChatSent& m) {
  // Forgotten once confirmed, so a later error with this id gives no text back.
  unanswered_sends_.erase(m.request_id);
  append_message(m.message.recipient_id, m.message);
}
void Host::on_launcher_message(const sm::Typing& m) {
  typing_[m.user_id] = m.is_typing;
  chat_filler_.fill_chat_windows(m.user_id);
}
void Host::on_launcher_message(const sm::Profile& m) {
  profiles_[m.profile.user_id] = m.profile;
  profile_filler_.fill_profile_windows(m.profile.user_id);
}
// The message's content is not read, so each open profile window asks for its profile again.
void Host::on_launcher_message(const sm::CommentAdded&) {
  for (const auto& [id, o] : surfaces_->windows())
    if (o.kind == WindowKind::profile) halvo_sdk::get_profile(client_, o.key);
}
void Host::on_launcher_message(const sm::Error& m) {
  error_log_.log("The launcher answered an overlay request with an error",
                 {{"message", m.message}});
  // An error without a request id, or one whose id belongs to no remembered chat send, is only
  // logged.
  if (!m.request_id) return;
  auto send = unanswered_sends_.find(*m.request_id);
  if (send == unanswered_sends_.end()) return;
  chat_filler_.show_not_delivered(send->second.friend_id, send->second.text, m.message);
  unanswered_sends_.erase(send);
}

// ---- the action queue ----

std::function<void()> Host::drain_later() {
  std::weak_ptr<Host> weak = weak_from_this();
  return [weak] {
    // Posted rather than run directly, so that the window callback that queued the action has
    // returned before the action runs. A close button could otherwise destroy its window in the
    // middle of its own click.
    ui::post([weak] {
      if (auto h = weak.lock()) h->drain();
    });
  };
}

void Host::push(OverlayAction a) {
  queue_->push(std::move(a));
  drain();
}

void Host::drain() {
  while (auto a = queue_->pop()) std::visit([this](const auto& x) { act(x); }, *a);
}

void Host::act(const action::OpenChat& a) { chat_filler_.open_chat(a.user_id, drain_later()); }
void Host::act(const action::OpenProfile& a) {
  profile_filler_.open_profile(a.user_id, drain_later());
}
void Host::act(const action::CloseWindow& a) { surfaces_->close_window(a.window); }
// The host keeps the window as it is and only tells the game; a window closed in the meantime is
// passed over.
void Host::act(const action::MinimizeWindow& a) {
  if (surfaces_->windows().contains(a.window)) tell_game(ov::WindowMinimized{a.window});
}
void Host::act(const action::SendChat& a) {
  const std::string text(base::text::trim(a.text));
  if (text.empty()) return;
  chat_filler_.show_not_delivered(a.user_id, "", "");
  const auto sent = halvo_sdk::send_chat(client_, a.user_id, text);
  if (!sent.sent) {
    kLogger.warn("Overlay chat message not sent: no launcher connection");
    chat_filler_.show_not_delivered(a.user_id, a.text, kLauncherUnreachable);
    return;
  }
  // Keeps the text as typed, not the trimmed one, so that a refused message returns to the user
  // unchanged.
  unanswered_sends_[sent.request_id] = {a.user_id, a.text};
  // The map is ordered by request id, so the lowest ids go first. An error that arrives for a
  // dropped one is logged but returns no text.
  while (unanswered_sends_.size() > kMaxUnansweredSends)
    unanswered_sends_.erase(unanswered_sends_.begin());
  halvo_sdk::set_typing(client_, a.user_id, false);
}
void Host::act(const action::SetTyping& a) {
  halvo_sdk::set_typing(client_, a.user_id, a.is_typing);
}
void Host::act(const action::OpenLauncher&) {
  halvo_sdk::show_launcher(client_);
  tell_game(ov::OpenLauncher{});
}
void Host::act(const action::ShowProfileInLauncher& a) {
  halvo_sdk::show_profile(client_, a.user_id);
  tell_game(ov::OpenLauncher{});
}
void Host::act(const action::PostComment& a) {
  const std::string text(base::text::trim(a.text));
  if (text.empty()) return;
  halvo_sdk::add_profile_comment(client_, a.user_id, text);
}
void Host::act(const action::InviteFriend& a) {
  halvo_sdk::invite_friend(client_, a.user_id);
  friends_filler_.set_status_line(std::string(kInviteSentPrefix) + a.name + "!");
}
void Host::act(const action::UseLauncherWindow&) {
  halvo_sdk::show_launcher(client_);
  if (auto w = friends_filler_.friends_window()) {
    // The overlay applies no presence: the window keeps showing what the host set.
    w->set_persona_status(friends_filler_.persona_shown());
    w->set_effective_status(kInGame);
    w->set_presence_menu_open(false);
  }
  friends_filler_.set_status_line(std::string(kUseLauncherText));
}

}  // namespace halvolauncher::overlay_host
