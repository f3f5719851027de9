/*
 * Drives the chat window and the side panel's chat: opening a conversation, loading its history,
 * sending, and showing pushed messages and typing notices. Both views work on the shared
 * FriendsState, and a Conversation constant picks a view's load counter, log texts and history
 * display, so loading, holding and sending run through the same functions. Opening a view clears
 * its rows before the load starts; rows appended meanwhile stay, and the loaded history goes in
 * front of them. A message sent while a load is marked running waits in pending_sends until
 * end_load releases it. Backend calls run in tasks given to ctx.start, and their results come back
 * through ui::post before they touch state or windows.
 */
#include "handlers/friends/chat.h"

#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "base/text.h"
#include "context/backend.h"
#include "core/logging/logging.h"
#include "handlers/friends/rows.h"
#include "handlers/friends/state.h"
#include "handlers/friends/sync.h"
#include "handlers/friends/titles.h"
#include "handlers/friends/toasts.h"
#include "handlers/friends/window_context.h"
#include "handlers/profile/profile.h"
#include "ui/chat_rows.h"
#include "ui/post.h"
#include "ui/text_bounds.h"
#include "ui/window_buttons.h"
#include "ui/windows/side_panel_area.h"

namespace halvolauncher::handlers::friends {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::handlers::friends"};
constexpr std::chrono::milliseconds kScrollAgain{40};
constexpr std::chrono::milliseconds kTypingScroll{30};

// The shown friend of a conversation, from the snapshot.
struct ShownFriend {
  // These values stand when the friend is not in the snapshot: shown_friend then returns the
  // struct as it is, so a chat can still open on an unknown id, as "Amigo", offline and with
  // account id 0.
  std::string name = "Amigo";
  std::string letter = "U";
  std::string status = "offline";
  std::string game;
  int account_id = 0;
};

ShownFriend shown_friend(const HandlerContext& ctx, const std::string& friend_id) {
  ShownFriend f;
  auto entry = ctx.areas->social->friends->find(friend_id);
  if (!entry) return f;
  namespace bounds = ui::text_bounds;
  // The entry's texts as the friend list's reader cut them; the game's title is not the entry's.
  f.name = !entry->display_name.empty() ? entry->display_name : entry->username;
  f.letter = base::text::initial(f.name, "U");
  f.status = entry->status;
  // Without a current game the title is looked up with an empty id. The title is cut here because
  // it comes from the game titles and not from the friend's entry, whose texts are already cut.
  f.game =
      bounds::cut(ui::game_title(game_titles(*ctx.app_state), entry->current_game_id.value_or("")),
                  bounds::kGameName);
  f.account_id = entry->account_id.value_or(0);
  return f;
}

// The user's own name and initial for an echoed message; none when signed out.
std::optional<OwnIdentity> signed_in_identity(const HandlerContext& ctx) {
  // The token decides whether the user counts as signed in, not the user record. With a token but
  // no record, own_identity supplies "Você" and "V", so the message is still echoed and sent.
  return ctx.app_state->with([](AppStateData& d) -> std::optional<OwnIdentity> {
    if (!d.config.auth_token) return std::nullopt;
    return own_identity(d);
  });
}

std::shared_ptr<ui::RowModel<ui::ChatMessageItem>> window_messages(const HandlerContext& ctx,
                                                                   const ui::ChatWindow& window) {
  // The model is made on first use and attached to the window at that moment. Later calls return
  // the same model and do not look at the window passed, so a change to its rows reaches the
  // window it was first attached to.
  auto& s = *ctx.areas->social->friends.get();
  if (!s.chat_messages) {
    s.chat_messages = std::make_shared<ui::RowModel<ui::ChatMessageItem>>();
    window.set_messages(s.chat_messages);
  }
  return s.chat_messages;
}

void scroll_now_and_after(const ui::ChatWindow& window, std::chrono::milliseconds later) {
  window.invoke_scroll_to_bottom();
  // The delayed scroll holds the window weakly: if the window is gone when the delay ends, nothing
  // happens and the timer has not kept it alive.
  ui::post_after(later, [weak = window.as_weak()] {
    if (auto w = weak.upgrade()) w->invoke_scroll_to_bottom();
  });
}

// The live ChatWindow that is active on this friend.
std::optional<ui::ChatWindow> active_on(const HandlerContext& ctx, const std::string& friend_id) {
  auto active = ctx.areas->social->friends->active_chat();
  if (!active) return std::nullopt;
  auto w = active->upgrade();
  // The empty id is refused explicitly, since a window whose friend id is still empty would
  // otherwise match it.
  if (!w || friend_id.empty() || w->get_friend_id() != friend_id) return std::nullopt;
  return w;
}

// The side panel when it shows the chat with this friend.
std::optional<ui::SidePanelArea> panel_on(const HandlerContext& ctx, const std::string& friend_id) {
  auto panel = ui::SidePanelArea::of(ctx.main_window);
  // The friend id alone is not enough: the panel can still carry it while hidden or showing
  // another view, and a message would then count as seen although the user could not see it.
  if (!panel || friend_id.empty() || !panel->get_friends_panel_visible() ||
      !panel->side_panel_view_is(ui::SidePanelView::Chat) ||
      panel->get_chat_friend_id() != friend_id)
    return std::nullopt;
  return panel;
}

// Shows loaded history rows in the ChatWindow while it is still on this friend; the rows already
// shown (echoes, pushes) follow them.
void show_window_history(const HandlerContext& ctx, const std::string& friend_id,
                         std::optional<std::vector<ui::ChatMessageItem>> rows) {
  auto& s = *ctx.areas->social->friends.get();
  // This tests the kept window and its friend, not the active chat, so a window closed during the
  // load still receives its history. The next opening clears the rows again.
  if (!s.chat_window || s.chat_window->get_friend_id() != friend_id) return;
  const auto& w = *s.chat_window;
  w.set_loading_history(false);
  // No rows means the load failed: the loading state ends and the rows already shown stay. An
  // empty list is a successful load of a conversation without messages.
  if (!rows) return;
  auto model = window_messages(ctx, w);
  auto all = std::move(*rows);
  // The combined list replaces the model's rows. With history a, b and an echo c added during the
  // load, the result is a, b, c.
  all.insert(all.end(), model->rows().begin(), model->rows().end());
  model->set_rows(std::move(all));
  w.invoke_scroll_to_bottom();
  for (auto delay : {std::chrono::milliseconds(50), std::chrono::milliseconds(150)})
    ui::post_after(delay, [weak = w.as_weak()] {
      if (auto x = weak.upgrade()) x->invoke_scroll_to_bottom();
    });
}

// The same for the side panel's chat.
void show_panel_history(const HandlerContext& ctx, const std::string& friend_id,
                        std::optional<std::vector<ui::ChatMessageItem>> rows) {
  auto panel = ui::SidePanelArea::of(ctx.main_window);
  // Unlike panel_on, this does not ask whether the panel is visible or on the chat view, so
  // history that arrives while it is hidden is still filled in for the same friend.
  if (!panel || panel->get_chat_friend_id() != friend_id) return;
  panel->set_chat_loading(false);
  if (!rows) return;
  ensure_main_models(ctx, *panel);
  auto& model = *ctx.areas->social->friends->panel_messages;
  auto all = std::move(*rows);
  all.insert(all.end(), model.rows().begin(), model.rows().end());
  model.set_rows(std::move(all));
}

// One conversation, as either view holds it: the view's log texts, its history loads and how
// loaded history reaches it. Loading, holding and sending are the same for both views.
struct Conversation {
  ChatView view;
  std::string_view history_failed;
  std::string_view send_failed;
  // A pointer to a member and not to an object, so the constants below can be constexpr; loads_of
  // applies it to the FriendsState in hand.
  ConversationLoads FriendsState::*loads;
  void (*show_history)(const HandlerContext& ctx, const std::string& friend_id,
                       std::optional<std::vector<ui::ChatMessageItem>> rows);

  ConversationLoads& loads_of(FriendsState& s) const { return s.*loads; }
};

// Both constants live as long as the program. load_history captures a reference to one in its task
// and in the posted result, so a Conversation built as a local variable would dangle there.
constexpr Conversation kWindowConversation{ChatView::window, kWindowHistoryFailed,
                                           kWindowSendFailed, &FriendsState::window_loads,
                                           show_window_history};
constexpr Conversation kPanelConversation{ChatView::panel, kPanelHistoryFailed, kPanelSendFailed,
                                          &FriendsState::panel_loads, show_panel_history};

void spawn_send(const HandlerContext& ctx, const Conversation& c, const std::string& friend_id,
                const std::string& text) {
  if (ctx.runtime == nullptr) return;
  // The session is read when the message goes out, not when it was typed, so a held message uses
  // the token current at its release. Without a client or token it is dropped here without a
  // notice.
  const auto s = backend_session(ctx);
  if (!s.client || !s.token) return;
  ctx.start([ctx, failed = c.send_failed, friend_id, text, backend = s.client, token = *s.token] {
    auto sent = core::social::chat::send_message(*backend, token, friend_id, text, kChatTimeout);
    // Success shows nothing more, since the echoed row is already in the view. A failure logs the
    // whole error chain, while the user sees just its message.
    if (sent) return;
    kLogger.error(std::string(failed) + sent.error().chain());
    ui::post([ctx, error = sent.error().message()] {
      show_send_failed_toast(*ctx.notices, ctx.main_window, error);
    });
  });
}

// Ends a history load of a view: the sends held for it go out.
void end_load(const HandlerContext& ctx, const Conversation& c, std::uint64_t load) {
  auto& s = *ctx.areas->social->friends.get();
  // A superseded load must not clear the mark of the newer one. With latest at 5, the end of load
  // 4 leaves running set, yet the messages held under 4 are still released below.
  if (auto& loads = c.loads_of(s); loads.latest == load) loads.running = false;
  std::vector<PendingSend> due;
  std::erase_if(s.pending_sends, [&](const PendingSend& p) {
    // Both the view and the number must match, because the two views count their loads separately
    // and can both have a load 3.
    if (p.view != c.view || p.load != load) return false;
    due.push_back(p);
    return true;
  });
  // The messages go out in the order they were typed, and after they have left pending_sends, so
  // none can be released twice.
  for (const auto& p : due) spawn_send(ctx, c, p.friend_id, p.text);
}

// Sends now, or after the running history load of the view.
void send_or_hold(const HandlerContext& ctx, const Conversation& c, const std::string& friend_id,
                  const std::string& text) {
  auto& s = *ctx.areas->social->friends.get();
  if (const auto& loads = c.loads_of(s); loads.running) {
    // The entry carries the number of the running load, by which end_load finds it, and its own
    // friend id, so opening another conversation meanwhile does not change who receives it.
    s.pending_sends.push_back({c.view, loads.latest, friend_id, text});
    return;
  }
  spawn_send(ctx, c, friend_id, text);
}

// A view opened without a session: no load runs, the one that may run is stale.
void skip_load(const HandlerContext& ctx, const Conversation& c) {
  auto& loads = c.loads_of(*ctx.areas->social->friends.get());
  // The new number makes the result of an earlier load stale, so its rows are not shown. Messages
  // held under the old number are still taken out when that load ends.
  ++loads.latest;
  loads.running = false;
}

// The composer has let go of a text that was not sent: the user is told.
void tell_not_sent(const HandlerContext& ctx) {
  kLogger.warn("Chat message not sent: signed out");
  show_send_failed_toast(*ctx.notices, ctx.main_window, kSignedOutSendText);
}

ui::ChatMessageItem echo_row(const std::string& text, const OwnIdentity& own) {
  namespace bounds = ui::text_bounds;
  // The two empty strings are the message id and the sender id, in the same field order as the row
  // built in deliver_direct_messages. The cut applies to the shown text; the callers send the
  // trimmed text uncut.
  return {bounds::cut(text, bounds::kChatMessage),
          "",
          "",
          own.letter,
          own.name,
          ui::local_time_now(),
          true};
}

// Starts the history load of a view; the rows already shown (echoes, pushes) follow it.
void load_history(const HandlerContext& ctx, const Conversation& c, const std::string& friend_id,
                  const BackendSession& session) {
  auto& loads = c.loads_of(*ctx.areas->social->friends.get());
  // Callers have checked that the session has a client and a token, as the token is dereferenced
  // below. The number identifies this load; a higher one handed out later makes it stale.
  const std::uint64_t load = ++loads.latest;
  loads.running = true;
  if (ctx.runtime == nullptr) return;
  ctx.start([ctx, &c, friend_id, backend = session.client, token = *session.token, load] {
    auto history = core::social::chat::load_history(*backend, token, friend_id, kChatTimeout);
    if (!history) kLogger.warn(std::string(c.history_failed) + history.error().chain());
    std::optional<std::vector<ui::ChatMessageItem>> rows;
    if (history) rows = ui::history_rows(*history);
    ui::post([ctx, &c, friend_id, load, rows = std::move(rows)]() mutable {
      // The number catches what the friend id cannot: after opening A, then B, then A again, the
      // first load of A still matches the shown friend but is no longer the latest, so its rows
      // are not added as well.
      const bool current = c.loads_of(*ctx.areas->social->friends.get()).latest == load;
      // This runs before the stale check, so held messages go out even if the user has moved on. A
      // text typed to A during load 1 is sent to A when load 1 ends, though B was opened as load 2
      // and A's history is dropped.
      end_load(ctx, c, load);
      if (!current) return;  // another conversation was opened meanwhile
      c.show_history(ctx, friend_id, std::move(rows));
    });
  });
}

void add_unread(const HandlerContext& ctx, const std::string& user_id, int count) {
  add_unread_rows(ctx, user_id, count);
}

// The backend counts a friend's messages unread until the conversation is read: shown in an
// open view, they are read, so the conversation is read again on the backend (its answer is not
// used). One read a friend at a time; messages shown while it runs read it once more after it.
void mark_read(const HandlerContext& ctx, const std::string& friend_id) {
  auto& marks = ctx.areas->social->friends->read_marks;
  // A key in read_marks means that a read of this friend is running, and its value tells whether
  // more messages were shown since it began. Three messages during one read set the same flag, so
  // one further read follows, not three.
  if (auto it = marks.find(friend_id); it != marks.end()) {
    it->second = true;
    return;
  }
  const auto session = backend_session(ctx);
  if (!session.client || !session.token || ctx.runtime == nullptr) return;
  marks.emplace(friend_id, false);
  // The account's request: once it has ended, its answer lands nothing (its mark is forgotten with
  // the friends rows, so the next account's read of the same friend does not wait for it).
  ctx.start([ctx, friend_id, backend = session.client, token = *session.token] {
    auto read = core::social::chat::load_history(*backend, token, friend_id, kChatTimeout);
    if (!read) kLogger.warn("Chat conversation not marked read: " + read.error().chain());
    ui::post([ctx, friend_id] {
      auto& marks = ctx.areas->social->friends->read_marks;
      auto it = marks.find(friend_id);
      if (it == marks.end()) return;
      const bool again = it->second;
      // The mark must go before mark_read is called again; otherwise that call would find it, set
      // the flag and return, with no read running to act on it. The repeat is also dropped when
      // the conversation is no longer open.
      marks.erase(it);
      if (again && conversation_open(ctx, friend_id)) mark_read(ctx, friend_id);
    });
  });
}

}  // namespace

bool conversation_open(const HandlerContext& ctx, const std::string& friend_id) {
  return active_on(ctx, friend_id).has_value() || panel_on(ctx, friend_id).has_value();
}

void clear_unread(const HandlerContext& ctx, const std::string& friend_id) {
  clear_unread_rows(ctx, friend_id);
}

OwnIdentity own_identity(const AppStateData& data) {
  const auto& user = data.config.auth_user;
  if (!user) return {"Você", "V"};
  const std::string name = ui::text_bounds::cut(
      user->display_name ? *user->display_name : user->username, ui::text_bounds::kName);
  return {name, base::text::initial(name, "V")};
}

void register_chat_window(const HandlerContext& ctx, const ui::ChatWindow& window) {
  // The friends state holds this window: its callbacks hold the context weakly.
  const FriendsWindowContext context(ctx);
  auto weak = window.as_weak();
  window.on_close(with_context(context, [weak](const HandlerContext& ctx) {
    // Clearing the active chat makes later messages of this friend count as unread and raise a
    // notice, unless the side panel shows them. The window is hidden, not destroyed, and
    // open_chat_window uses it again.
    ctx.areas->social->friends->set_active_chat(std::nullopt);
    if (auto w = weak.upgrade()) w->hide();
  }));
  ui::minimize_on_request(window);
  window.on_send_message(
      with_context(context, [weak](const HandlerContext& ctx, const std::string& text) {
        if (auto w = weak.upgrade()) send_window_message(ctx, *w, text);
      }));
  window.on_typing(with_context(context, [weak](const HandlerContext& ctx, bool typing) {
    if (auto w = weak.upgrade()) window_typing(ctx, *w, typing);
  }));
  window.on_report_message(with_context(
      context, [](const HandlerContext& ctx, const std::string& message_id,
                  const std::string& reason) { report_window_message(ctx, message_id, reason); }));
}

void open_chat_window(const HandlerContext& ctx, const std::string& friend_id) {
  auto& s = *ctx.areas->social->friends.get();
  // The window is created on the first opening and then kept. If creation fails, no state has
  // changed, so the next opening tries again.
  if (!s.chat_window) {
    auto created = ui::ChatWindow::create();
    if (!created) {
      kLogger.error(std::string(kChatWindowCreateFailed) + created.error().chain());
      return;
    }
    register_chat_window(ctx, *created);
    s.chat_window = std::move(*created);
  }
  const auto& w = *s.chat_window;
  const auto shown = shown_friend(ctx, friend_id);
  w.set_friend_id(friend_id);
  w.set_friend_name(shown.name);
  w.set_friend_initial(shown.letter);
  w.set_friend_status(shown.status);
  w.set_friend_game(shown.game);
  // The window is reused, so a typing strip left by the previous friend has to be taken away.
  w.set_friend_typing(false);
  w.set_loading_history(true);
  // Rows are cleared before the load starts: what is appended from here on belongs to the new
  // conversation and is kept when its history arrives.
  window_messages(ctx, w)->clear();
  w.restore_window();
  // From here active_on matches this friend, so pushed messages are drawn in the window instead of
  // being counted as unread.
  s.set_active_chat(w.as_weak());
  clear_unread(ctx, friend_id);
  const auto sess = backend_session(ctx);
  if (!sess.client || !sess.token) {
    skip_load(ctx, kWindowConversation);
    w.set_loading_history(false);
    return;
  }
  // The load itself reads the conversation on the backend, by the same call that mark_read uses,
  // so no separate read is needed on opening.
  load_history(ctx, kWindowConversation, friend_id, sess);
}

void open_panel_chat(const HandlerContext& ctx, const std::string& friend_id) {
  auto panel = ui::SidePanelArea::of(ctx.main_window);
  if (!panel) return;
  // This has to come first, because panel_messages is dereferenced below.
  ensure_main_models(ctx, *panel);
  auto& s = *ctx.areas->social->friends.get();
  const auto shown = shown_friend(ctx, friend_id);
  panel->set_chat_friend_id(friend_id);
  panel->set_chat_friend_name(shown.name);
  panel->set_chat_friend_initial(shown.letter);
  panel->set_chat_friend_status(shown.status);
  panel->set_chat_friend_account_id(shown.account_id);
  panel->set_chat_loading(true);
  s.panel_messages->clear();
  // The view and the visibility set here are, with the friend id, what panel_on tests before it
  // treats a pushed message as shown.
  panel->set_side_panel_view(ui::SidePanelView::Chat);
  panel->set_friends_panel_visible(true);
  clear_unread(ctx, friend_id);
  const auto sess = backend_session(ctx);
  if (!sess.client || !sess.token) {
    skip_load(ctx, kPanelConversation);
    panel->set_chat_loading(false);
    return;
  }
  load_history(ctx, kPanelConversation, friend_id, sess);
}

void send_panel_message(const HandlerContext& ctx, const std::string& friend_id,
                        const std::string& text) {
  const std::string trimmed(base::text::trim(text));
  if (trimmed.empty()) return;
  const auto own = signed_in_identity(ctx);
  // The session is checked before the echo, so a text that cannot be sent does not appear as a row
  // in the conversation.
  if (!own) return tell_not_sent(ctx);
  auto panel = ui::SidePanelArea::of(ctx.main_window);
  if (panel) {
    ensure_main_models(ctx, *panel);
    // The panel may already be on another friend. The message still goes to friend_id, but its
    // echo is left out so that it does not land in the wrong conversation.
    if (panel->get_chat_friend_id() == friend_id)
      ctx.areas->social->friends->panel_messages->append(echo_row(trimmed, *own));
  }
  send_or_hold(ctx, kPanelConversation, friend_id, trimmed);
}

void send_window_message(const HandlerContext& ctx, const ui::ChatWindow& window,
                         const std::string& text) {
  const std::string trimmed(base::text::trim(text));
  if (trimmed.empty()) return;
  // The id is read once, so the message and the typing notice below go to the same friend.
  const std::string friend_id = window.get_friend_id();
  const auto own = signed_in_identity(ctx);
  if (!own) return tell_not_sent(ctx);
  window_messages(ctx, window)->append(echo_row(trimmed, *own));
  scroll_now_and_after(window, kScrollAgain);
  send_or_hold(ctx, kWindowConversation, friend_id, trimmed);
  // Sending ends the user's typing notice at the friend's side. Both tests are needed: the slot
  // may hold nothing, or hold an empty handle.
  if (auto handle = ctx.presence_slot->get(); handle && *handle)
    (*handle)->send_typing(friend_id, false);
}

void window_typing(const HandlerContext& ctx, const ui::ChatWindow& window, bool typing) {
  const std::string friend_id = window.get_friend_id();
  if (friend_id.empty()) return;
  if (auto handle = ctx.presence_slot->get(); handle && *handle)
    (*handle)->send_typing(friend_id, typing);
}

void report_window_message(const HandlerContext& ctx, const std::string& message_id,
                           const std::string& reason) {
  // The outcome is a notice on the main window; nothing is sent while signed out.
  profile::send_report(ctx, std::nullopt, "chat_message", message_id, reason);
}

std::optional<core::presence::incoming::DirectMessage> deliver_direct_messages(
    const HandlerContext& ctx, std::vector<PushedMessage> batch) {
  // Read once for the whole batch. Without a signed-in user it is empty, and the test for from_me
  // then treats no message as the user's own.
  const std::string own_id = ctx.app_state->with(
      [](AppStateData& d) { return d.config.auth_user ? d.config.auth_user->id : std::string(); });
  // A message ends its sender's typing notice.
  std::vector<std::string> senders;
  for (const auto& p : batch)
    if (std::find(senders.begin(), senders.end(), p.message.sender_id) == senders.end())
      senders.push_back(p.message.sender_id);
  for (const auto& id : senders) show_peer_typing(ctx, id, false);

  std::optional<core::presence::incoming::DirectMessage> toast;
  std::vector<std::pair<std::string, int>> unread;
  std::optional<ui::ChatWindow> scrolled;
  std::vector<std::string> read;  // friends whose messages an open view showed
  // Take two messages from A, whose chat is closed, and one from B, whose chat is open: A ends up
  // in unread with 2, B in read, and A's second message is returned for the notice. The user's own
  // messages from another session are added to an open view but cause no unread count, read or
  // notice.
  for (auto& p : batch) {
    auto& m = p.message;
    const bool from_me = !own_id.empty() && m.sender_id == own_id;
    // The user's own message from another session belongs to the conversation with its
    // recipient.
    const std::string& peer = from_me ? m.recipient_id : m.sender_id;
    const ui::ChatMessageItem row{
        m.content, m.id,   m.sender_id, m.sender_avatar_letter, m.sender_display_name,
        p.time,    from_me};
    bool shown = false;
    if (auto w = active_on(ctx, peer)) {
      if (!from_me) w->set_friend_typing(false);
      window_messages(ctx, *w)->append(row);
      scrolled = w;
      shown = true;
    }
    // Not an alternative to the window above: when both views are open on the same friend, the
    // message is added to both.
    if (auto panel = panel_on(ctx, peer)) {
      ensure_main_models(ctx, *panel);
      auto panel_row = row;
      // The panel's copy goes in without the message id, like an echoed row, while the window's
      // copy keeps it.
      panel_row.id.clear();
      ctx.areas->social->friends->panel_messages->append(std::move(panel_row));
      shown = true;
    }
    if (shown && !from_me && std::find(read.begin(), read.end(), peer) == read.end())
      read.push_back(peer);
    if (shown || from_me) continue;
    auto it = std::find_if(unread.begin(), unread.end(),
                           [&](const auto& u) { return u.first == m.sender_id; });
    if (it == unread.end())
      unread.emplace_back(m.sender_id, 1);
    else
      ++it->second;
    // The move comes last because peer refers into m and sender_id is still read above. A later
    // unshown message replaces this one, so a batch yields at most one notice, for its last such
    // message.
    toast = std::move(m);
  }
  if (scrolled) scroll_now_and_after(*scrolled, kScrollAgain);
  // Counts are gathered first, so the rows are updated once for a sender and not once for a
  // message.
  for (const auto& [id, count] : unread) add_unread(ctx, id, count);
  for (const auto& id : read) mark_read(ctx, id);
  return toast;
}

void show_direct_message_notice(const HandlerContext& ctx,
                                const core::presence::incoming::DirectMessage& m) {
  if (ctx.main_window.expired()) return;
  // Set before the notice is put up and replaced by the next one. Without a main window the id
  // stays as it was.
  ctx.areas->social->friends->reply_friend_id = m.sender_id;
  show_direct_message_toast(*ctx.notices, ctx.main_window, m);
}

void deliver_direct_message(const HandlerContext& ctx,
                            const core::presence::incoming::DirectMessage& m,
                            const std::string& time) {
  // A single message runs through the batch function, so the rules for echoes, unread counts and
  // reads are the same for both.
  std::vector<PushedMessage> one;
  one.push_back({m, time});
  if (auto toast = deliver_direct_messages(ctx, std::move(one)))
    show_direct_message_notice(ctx, *toast);
}

void show_peer_typing(const HandlerContext& ctx, const std::string& sender_id, bool typing) {
  // Typing is shown just in the chat window; the side panel is not considered here.
  auto w = active_on(ctx, sender_id);
  if (!w) return;
  // The strip's coming or going moves the list's end: only then does the list follow it.
  const bool shown_before = w->get_friend_typing();
  w->set_friend_typing(typing);
  if (typing != shown_before)
    ui::post_after(kTypingScroll, [weak = w->as_weak()] {
      if (auto x = weak.upgrade()) x->invoke_scroll_to_bottom();
    });
  // Each notice gets a new number, which voids the timers started before it. If typing is reported
  // as 1 and again as 2, the timer of 1 finds 2 and does nothing, and the timer of 2 takes the
  // strip away. A stop counts too, so an old timer cannot cut short a later notice.
  const auto generation = ++ctx.areas->social->friends->typing_generation[sender_id];
  if (!typing) return;
  ui::post_after(ctx.areas->social->friends->typing_timeout, [ctx, sender_id, generation] {
    // If the entry has been removed meanwhile, the lookup creates it as 0, which matches no timer
    // because the numbers start at 1.
    if (ctx.areas->social->friends->typing_generation[sender_id] != generation) return;
    // The window is looked up again, as it may have been closed or moved to another friend during
    // the timeout.
    auto x = active_on(ctx, sender_id);
    if (!x) return;
    x->set_friend_typing(false);
    ui::post_after(kTypingScroll, [weak = x->as_weak()] {
      if (auto y = weak.upgrade()) y->invoke_scroll_to_bottom();
    });
  });
}

}  // namespace halvolauncher::handlers::friends
