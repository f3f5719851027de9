/*
 * Carries the friends actions of the side panel and of the separate friends window to the backend
 * and the launcher's services, and clears their state when an account ends. The backend requests
 * share one path: take a client and a token, leave if either is missing, make the call on a task,
 * show its text, then sync the lists. Windows, load counters and pending sends live in the shared
 * friends state. The panel's callbacks and the account endings are registered together, the
 * window's callbacks when it is created.
 */
#include "handlers/friends/actions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>
#include <algorithm>

#include "base/text.h"
#include "context/backend.h"
#include "context/notices.h"
#include "core/config/library.h"
#include "core/content/marker.h"
#include "core/library/jobs.h"
#include "core/logging/logging.h"
#include "core/social/friends.h"
#include "handlers/friends/chat.h"
#include "handlers/friends/rows.h"
#include "handlers/friends/state.h"
#include "handlers/friends/sync.h"
#include "handlers/friends/window_context.h"
#include "lifecycle/lifecycle.h"
#include "ui/frame.h"
#include "ui/friend_rows.h"
#include "ui/navigation.h"
#include "ui/post.h"
#include "ui/text_bounds.h"
#include "ui/window_buttons.h"
#include "ui/windows/library_area.h"
#include "ui/windows/side_panel_area.h"

namespace halvolauncher::handlers::friends {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::handlers::friends"};
using notices::NoticeKind;
using notices::show_notification;

// Goes through a post, so the tasks can call it from their own thread.
void set_main_status(const HandlerContext& ctx, std::string text) {
  ui::post_to_area<ui::SidePanelArea>(ctx.main_window,
                                      [text = std::move(text)](const ui::SidePanelArea& panel) {
                                        panel.set_friend_request_status(text);
                                      });
}

// The id goes on to game_dir to find a folder, so only letters, digits, "_" and "-" pass: "../x"
// fails on its dots and slash. The unsigned char parameter matters, as std::isalnum is undefined
// for the negative values a non-ASCII char can have.
bool is_game_id(std::string_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-';
  });
}

// An id of the catalog whose game is installed.
bool installed_catalog_game(const HandlerContext& ctx, const std::string& game_id) {
  if (!is_game_id(game_id)) return false;
  // The catalog lookup and the copy happen in one call on the state; the folder is read
  // afterwards, outside it.
  auto config =
      ctx.app_state->with([&](AppStateData& d) -> std::optional<core::config::LauncherConfig> {
        const bool known = std::any_of(d.catalog.games.begin(), d.catalog.games.end(),
                                       [&](const auto& g) { return g.id == game_id; });
        if (!known) return std::nullopt;
        return d.config;
      });
  if (!config) return false;
  auto dir = core::config::game_dir(*config, game_id);
  // A folder alone does not count as installed: its version has to be readable too.
  return dir && core::content::read_installed_version(*dir).has_value();
}

// The join's own notices: its start stands while the join lasts and its failure is held, so that
// no other notice covers them before they have been seen. The failure names the friend as the
// start did (`shown`); the standing ends once the failure shows.
// A join refused before it started (`refused`) has no word about the host.
void show_join_failed(const HandlerContext& ctx, const std::string& shown, std::string_view error,
                      std::shared_ptr<notices::Standing> standing = nullptr, bool refused = false) {
  ui::post([notices = ctx.notices, main = ctx.main_window, shown, error = std::string(error),
            standing = std::move(standing), refused] {
    notices::show_held_notification(
        *notices, main, "ERRO AO CONECTAR",
        "Não foi possível conectar ao mundo de " + shown + ": " + error,
        refused ? "" : "Verifique se o amigo ainda está hospedando a partida.", NoticeKind::Error,
        "❌");
    if (standing) standing->end();
  });
}

void restore_launcher(const HandlerContext& ctx) {
  if (ctx.lifecycle) ctx.lifecycle->restore(std::nullopt);
}

}  // namespace

// An entry of the friends list wins, by display name and then by username; the passed `username`
// counts only for an id that is not on the list. "Amigo" stands in when the result is empty, and a
// long name is cut for display.
std::string join_name(const HandlerContext& ctx, const std::string& user_id,
                      std::string_view username) {
  namespace bounds = ui::text_bounds;
  std::string name(username);
  if (auto entry = ctx.areas->social->friends->find(user_id))
    name = !entry->display_name.empty() ? entry->display_name : entry->username;
  return name.empty() ? std::string("Amigo") : bounds::cut(name, bounds::kName);
}

// Account number 1042 gives "#1042", a user without a number "@" and the username.
std::string friend_code(const AppStateData& data) {
  const auto& user = data.config.auth_user;
  if (user && user->account_id) return "#" + std::to_string(*user->account_id);
  return "@" + (user ? user->username : std::string());
}

void copy_to_clipboard(const std::string& text) {
  // The clipboard belongs to the GUI application object. Without one, or with a plain
  // QCoreApplication, the copy is skipped.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
  if (auto* clipboard = QGuiApplication::clipboard())
    clipboard->setText(QString::fromStdString(text));
}

void copy_friend_code(const HandlerContext& ctx) {
  const auto [code, username] = ctx.app_state->with([](AppStateData& d) {
    return std::pair{friend_code(d), d.config.auth_user ? d.config.auth_user->username : ""};
  });
  copy_to_clipboard(code);
  show_notification(*ctx.notices, ctx.main_window, "CÓDIGO COPIADO",
                    "Seu Friend Code " + code + " foi copiado para a área de transferência!",
                    "Envie para seus amigos para jogarem juntos.", NoticeKind::System,
                    base::text::initial(username, "H"));
}

// The origin decides which status line shows the sending text and later the answer: the panel's or
// the friends window's. The sync gets the created window in both cases, also for a request typed
// in the panel.
void send_friend_request(const HandlerContext& ctx, RequestOrigin origin, const std::string& text) {
  // Spaces around the text do not count, and a text of nothing but spaces ends here without a
  // status.
  const std::string target(base::text::trim(text));
  if (target.empty()) return;
  const auto s = backend_session(ctx);
  if (!s.client || !s.token) return;
  // Taken before the task starts and held weakly, so the task neither reads the friends state for
  // it nor keeps the window alive.
  auto created = ctx.areas->social->friends->created_window();
  if (origin == RequestOrigin::main_window) {
    if (auto panel = ui::SidePanelArea::of(ctx.main_window))
      panel->set_friend_request_status(std::string(kMainSendingText));
  } else if (created) {
    if (auto w = created->upgrade()) w->set_status_message(std::string(kWindowSendingText));
  }
  ctx.start([ctx, origin, target, s, created] {
    auto sent = core::social::friends::send_request(*s.client, *s.token, target, kFriendsTimeout);
    // A success carries a text for the user as well, so either outcome fills the same line.
    const std::string shown = sent ? *sent : sent.error().message();
    if (origin == RequestOrigin::main_window) {
      set_main_status(ctx, shown);
    } else if (created) {
      ui::post_to(*created, [shown](const ui::FriendsWindow& w) { w.set_status_message(shown); });
    }
    if (sent) sync(ctx, *s.token, created);
  });
}

void respond_request(const HandlerContext& ctx, const std::string& friendship_id,
                     const std::string& action) {
  const auto s = backend_session(ctx);
  if (!s.client || !s.token) return;
  // The capture list is evaluated on the calling thread, so the window is looked up there and not
  // in the task.
  ctx.start([ctx, s, friendship_id, action, window = ctx.areas->social->friends->created_window()] {
    auto answer = core::social::friends::respond_request(*s.client, *s.token, friendship_id, action,
                                                         kFriendsTimeout);
    // The answer goes to the main panel's line, also in remove_friend and set_blocked, while the
    // window is passed only to the sync.
    set_main_status(ctx, answer ? *answer : answer.error().message());
    if (answer) sync(ctx, *s.token, window);
  });
}

void remove_friend(const HandlerContext& ctx, const std::string& friend_id) {
  const auto s = backend_session(ctx);
  if (!s.client || !s.token) return;
  ctx.start([ctx, s, friend_id, window = ctx.areas->social->friends->created_window()] {
    auto answer =
        core::social::friends::remove_friend(*s.client, *s.token, friend_id, kFriendsTimeout);
    set_main_status(ctx, answer ? *answer : answer.error().message());
    if (answer) sync(ctx, *s.token, window);
  });
}

// One call serves both directions: false blocks the user, true lifts the block.
void set_blocked(const HandlerContext& ctx, const std::string& user_id, bool unblock) {
  const auto s = backend_session(ctx);
  if (!s.client || !s.token) return;
  ctx.start([ctx, s, user_id, unblock, window = ctx.areas->social->friends->created_window()] {
    auto answer =
        core::social::friends::set_blocked(*s.client, *s.token, user_id, unblock, kFriendsTimeout);
    kLogger.info("Block state change requested",
                 {{"target", user_id}, {"unblock", unblock}, {"ok", answer.has_value()}});
    set_main_status(ctx, answer ? *answer : answer.error().message());
    // Runs after a failure too, unlike in the actions above: a request that timed out may still
    // have taken effect on the backend.
    sync(ctx, *s.token, window);
  });
}

// Offers the running game first and falls back to a world hosted through the bridge; with neither,
// nothing is sent. The invite is handed to the presence connection, not to the backend client.
void invite_friend(const HandlerContext& ctx, const std::string& username) {
  auto [own_id, running] = ctx.app_state->with([](AppStateData& d) {
    std::optional<std::pair<std::string, std::string>> game;
    // A running game counts only if shown_under accepts it for the present account. Its id stands
    // in for an empty title.
    if (d.running_game && shown_under(*d.running_game, d.config.auth_user))
      game = std::pair{d.running_game->game_id.str(), d.running_game->title.empty()
                                                          ? d.running_game->game_id.str()
                                                          : d.running_game->title};
    return std::pair{d.config.auth_user ? d.config.auth_user->id : std::string(), game};
  });
  if (!running) {
    std::optional<std::string> hosted = ctx.services->bridge->net_bridge_current_hosting();
    if (!hosted) {
      kLogger.warn("Cannot invite: not hosting any game");
      return;
    }
    // The bridge gives only an id, so the name is filled in here: "stonewake" becomes "Stonewake",
    // and another id is shown as it is.
    running = std::pair{*hosted, *hosted == "stonewake" ? std::string("Stonewake") : *hosted};
  }
  const auto& [game_id, game_name] = *running;
  bool queued = false;
  // Both the slot's answer and the handle inside it can be empty; then no invite goes out and no
  // notice is shown.
  if (auto handle = ctx.presence_slot->get(); handle && *handle) {
    (*handle)->send_invite(username, game_id, game_name, "p2p:" + own_id);
    kLogger.info("Sent game invite to friend", {{"friend", username}, {"game_id", game_id}});
    queued = true;
  }
  // Called off the UI thread, the invite is still sent, but without the card.
  if (!queued || !ui::on_ui_thread()) return;
  show_notification(*ctx.notices, ctx.main_window, "CONVITE ENVIADO",
                    "Convite enviado para " + username + "!", "Partida de " + game_name,
                    NoticeKind::Friend, "✉️");
}

// The refusals come first, on the calling thread, before the page changes or the network is used.
// After them the start notice goes up, a task negotiates the address, and the launch itself is
// posted back to the UI thread.
void join_hosted_game(const HandlerContext& ctx, const std::string& friend_id,
                      const core::GameId& requested_game) {
  // An empty id means that no game was named, and the default of the friends state is used.
  const std::string game_id =
      requested_game.empty() ? ctx.areas->social->friends->default_join_game : requested_game.str();
  // No username is passed, so a friend missing from the list shows as "Amigo".
  const std::string shown = join_name(ctx, friend_id, "");
  std::string host;
  // The launch gets the plain username, which can differ from `shown`, a display name that may
  // have been cut. It stays empty for a friend not on the list.
  if (auto entry = ctx.areas->social->friends->find(friend_id)) host = entry->username;
  if (!installed_catalog_game(ctx, game_id)) {
    kLogger.error("Falha ao conectar via P2P: " + std::string(kNotInstalledText));
    show_join_failed(ctx, shown, kNotInstalledText);
    return;
  }
  // The launch the join ends in would be refused (a game is being launched or runs, or a job
  // holds this one): refused here, before any negotiation, with the owner's reason.
  if (auto refused =
          ctx.app_state->jobs().refusal(core::GameId(game_id), core::library::JobKind::play)) {
    kLogger.warn("Join ignored: " + std::string(refused->other_game ? "a game is already running"
                                                                    : refused->reason),
                 {{"game_id", game_id}});
    show_join_failed(ctx, shown, refused->reason, nullptr, true);
    return;
  }
  kLogger.info("Joining friend's hosted game session via P2P",
               {{"friend", shown}, {"game_id", game_id}});
  // The start's notice stands until the join ends: neither its expiry nor another notice hides
  // it while the negotiation lasts.
  auto standing = std::make_shared<notices::Standing>();
  // Without a panel the notice and the page change are skipped, but the join goes on.
  if (auto panel = ui::SidePanelArea::of(ctx.main_window)) {
    *standing =
        notices::show_standing_notification(*ctx.notices, ctx.main_window, "ENTRANDO NO JOGO",
                                            "Conectando ao mundo de " + shown + "...",
                                            "Negociando conexão P2P...", NoticeKind::Friend, "🎮");
    panel->set_friends_panel_visible(false);
    ui::navigate(ctx.main_window, ui::Page::Library);
    if (auto library = ui::LibraryArea::of(ctx.main_window)) library->invoke_select_game(game_id);
  }
  // The standing ends with the task, also when the task is dropped at shut-down or because the
  // account ended before it started; a join that outlives its account lands nothing.
  ctx.start([ctx, friend_id, game_id, host, shown, standing] {
    base::Result<std::string> address =
        ctx.services->bridge->net_bridge_join_friend(friend_id, core::GameId(game_id));
    if (!address) {
      kLogger.error("Falha ao conectar via P2P: " + address.error().message());
      // The standing is handed over and ended by the failure's own post. Ending it here would open
      // a gap before the failure shows.
      show_join_failed(ctx, shown, address.error().message(), standing);
      return;
    }
    ui::post([ctx, game_id, address = *address, host] {
      ctx.services->joins->join_friend_game(core::GameId(game_id), address, host, ctx.main_window);
    });
    // Reached only on success, once the launch is queued; it does not wait for the game to run.
    standing->end();
  });
}

void register_friends_window(const HandlerContext& ctx, const ui::FriendsWindow& window) {
  // The friends state holds this window: its callbacks hold the context weakly.
  const FriendsWindowContext context(ctx);
  // The callbacks are stored in the window itself, so they refer to it weakly and do not keep it
  // alive.
  auto weak = window.as_weak();
  window.on_close(with_context(context, [weak](const HandlerContext& ctx) {
    if (auto w = weak.upgrade()) w->hide();
    // Closing only hides the window and drops its open mark. The object stays in the friends
    // state, and the next opening shows it again.
    ctx.areas->social->friends->set_open_window(std::nullopt);
  }));
  ui::minimize_on_request(window);
  window.on_open_launcher(
      with_context(context, [](const HandlerContext& ctx) { restore_launcher(ctx); }));
  window.on_set_presence(
      with_context(context, [](const HandlerContext& ctx, const std::string& status) {
        // Passed on to the main window, which owns the status change; nothing is written here.
        ui::invoke_change_status(ctx.main_window, status);
      }));
  window.on_view_profile(
      with_context(context, [](const HandlerContext& ctx, const std::string& user_id) {
        // The profile is shown in the main window, so that one is brought back first.
        restore_launcher(ctx);
        ui::invoke_open_profile(ctx.main_window, user_id);
      }));
  window.on_copy_friend_code(with_context(context, [weak](const HandlerContext& ctx) {
    // Read at the click and not captured, because the window can outlive the account it was
    // created under.
    const auto code = ctx.app_state->with([](AppStateData& d) { return friend_code(d); });
    copy_to_clipboard(code);
    if (auto w = weak.upgrade()) w->set_status_message("Código " + code + " copiado!");
  }));
  window.on_send_friend_request(
      with_context(context, [](const HandlerContext& ctx, const std::string& text) {
        send_friend_request(ctx, RequestOrigin::friends_window, text);
      }));
  window.on_open_chat(
      with_context(context, [](const HandlerContext& ctx, const std::string& user_id) {
        open_chat_window(ctx, user_id);
      }));
  window.on_join_friend(with_context(
      context, [](const HandlerContext& ctx, const std::string& user_id, const std::string& game) {
        join_hosted_game(ctx, user_id, core::GameId(game));
      }));
  window.on_invite_friend(
      with_context(context, [](const HandlerContext& ctx, const std::string&,
                               const std::string& username) { invite_friend(ctx, username); }));
}

// Creates the window at the first opening and reuses it afterwards. Every opening fills it afresh
// from the app state and the main window, shows it, and then starts a sync if there is a session.
void open_friends_window(const HandlerContext& ctx) {
  auto& s = *ctx.areas->social->friends.get();
  if (!s.friends_window) {
    auto created = ui::FriendsWindow::create();
    if (!created) {
      kLogger.error(std::string(kFriendsWindowCreateFailed) + created.error().chain());
      return;
    }
    // Done only on creation, so reopening the window does not register its callbacks a second
    // time.
    register_friends_window(ctx, *created);
    remember_created_window(s, *created);
    s.friends_window = std::move(*created);
  }
  const auto& w = *s.friends_window;
  ensure_window_models(ctx, w);
  auto user = ctx.app_state->with([](AppStateData& d) { return d.config.auth_user; });
  show_window_user(w, user ? &*user : nullptr);
  // Both status values come from the main window and fall back to "online" when it can give none.
  w.set_effective_status(ui::presence_status(ctx.main_window).value_or("online"));
  w.set_persona_status(ui::presence_choice(ctx.main_window).value_or("online"));
  w.set_hosting_world(ctx.services->bridge->net_bridge_current_hosting().has_value());
  w.set_loading(true);
  w.set_status_message("");
  // Comes after the fields are filled, so the window does not appear with the values of its last
  // use.
  w.restore_window();
  s.set_open_window(w.as_weak());
  const auto sess = backend_session(ctx);
  if (!sess.token) {
    // No sync starts on this path, so the loading mark set above is taken down here.
    w.set_loading(false);
    w.set_status_message(std::string(kSignedOutText));
    return;
  }
  spawn_sync(ctx, *sess.token, w.as_weak());
}

// A null user means signed out and blanks the fields. Both branches set the same five values, so
// nothing of an earlier user is left behind.
void show_window_user(const ui::FriendsWindow& w, const core::auth::AuthUserInfo* user) {
  if (user == nullptr) {
    w.set_logged_in(false);
    w.set_username("");
    w.set_display_name("");
    w.set_user_initial("U");
    w.set_friend_code(0);
    return;
  }
  namespace bounds = ui::text_bounds;
  // Cut once and used for the name and the initial, so the two agree. A missing display name falls
  // back to the username.
  const std::string shown =
      bounds::cut(user->display_name ? *user->display_name : user->username, bounds::kName);
  w.set_logged_in(true);
  w.set_username(bounds::cut(user->username, bounds::kName));
  w.set_display_name(shown);
  w.set_user_initial(base::text::initial(shown, "U"));
  // 0 stands for no account number, here as in the signed-out branch.
  w.set_friend_code(user->account_id.value_or(0));
}

void apply_friends_window(const HandlerContext& ctx, const AccountView& view) {
  // Before the first opening there is nothing to fill; open_friends_window reads the user itself.
  if (const auto& w = ctx.areas->social->friends->friends_window) show_window_user(*w, &view.user);
}

// Puts both windows out of sight but keeps them with their content, unlike the end functions
// below. The open and active marks go too, so neither window still counts as shown.
void hide_friends_windows(const HandlerContext& ctx) {
  auto& s = *ctx.areas->social->friends.get();
  if (s.friends_window) s.friends_window->hide();
  if (s.chat_window) s.chat_window->hide();
  s.set_open_window(std::nullopt);
  s.set_active_chat(std::nullopt);
}

// Ends the window's half of the chat state; end_side_panel_chat does the same for the panel. The
// window object is released here, while the friends window is only emptied.
void end_chat_window(const HandlerContext& ctx) {
  auto& s = *ctx.areas->social->friends.get();
  s.set_active_chat(std::nullopt);
  if (s.chat_window) {
    s.chat_window->hide();
    s.chat_window.reset();
  }
  s.chat_messages.reset();
  // Both chat views queue their sends in this one list, so only the window's entries may go.
  std::erase_if(s.pending_sends, [](const PendingSend& p) { return p.view == ChatView::window; });
  // With the counter at 4, a load already under way keeps number 4 while the latest becomes 5, so
  // it no longer counts as the newest. The running mark is dropped along with it.
  ++s.window_loads.latest;
  s.window_loads.running = false;
  s.reply_friend_id.clear();
  s.typing_generation.clear();
}

void end_friends_window(const HandlerContext& ctx) {
  auto& s = *ctx.areas->social->friends.get();
  // Comes before the early return, so the open mark is dropped even when no window exists.
  s.set_open_window(std::nullopt);
  if (!s.friends_window) return;
  const auto& w = *s.friends_window;
  w.hide();
  end_window_rows(ctx, w);
  // The object stays for the next account, so what is not reset here would remain in it. The user
  // fields take the values show_window_user gives for no user.
  w.set_loading(false);
  w.set_logged_in(false);
  w.set_username("");
  w.set_display_name("");
  w.set_user_initial("U");
  w.set_friend_code(0);
  w.set_hosting_world(false);
  w.set_status_message("");
}

void end_side_panel_chat(const HandlerContext& ctx) {
  auto& s = *ctx.areas->social->friends.get();
  std::erase_if(s.pending_sends, [](const PendingSend& p) { return p.view == ChatView::panel; });
  // Steps past the loads under way, as end_chat_window does for its own counter.
  ++s.panel_loads.latest;
  s.panel_loads.running = false;
  // Emptied and not released, unlike the chat window's messages, because the panel itself stays.
  if (s.panel_messages) s.panel_messages->clear();
  auto panel = ui::SidePanelArea::of(ctx.main_window);
  // The state above is already reset by now, so a missing panel leaves only its own fields undone.
  if (!panel) return;
  // The conversation view goes (and its composer with it) before the panel hides.
  panel->set_side_panel_view(ui::SidePanelView::Friends);
  panel->set_friends_panel_visible(false);
  panel->set_chat_friend_id("");
  panel->set_chat_friend_name("");
  panel->set_chat_friend_initial("");
  panel->set_chat_friend_status("");
  panel->set_chat_friend_account_id(0);
  panel->set_chat_loading(false);
  panel->set_friend_request_status("");
}

void end_friends_rows(const HandlerContext& ctx) {
  auto& s = *ctx.areas->social->friends.get();
  // The ended account's list is freed on the blocking pool: its size is the list's.
  auto released = s.clear_snapshot();
  // Without a running runtime the list is freed right here, when `released` leaves the function.
  if (ctx.runtime != nullptr && !ctx.runtime->is_shut_down())
    ctx.start_process_work([released = std::move(released)]() mutable { released.reset(); });
  end_account_rows(ctx);
  // A refresh of the ended account still waiting on the backend holds off no refresh of the next.
  s.refresh_flight.abandon_account();
  // A read of the ended account's conversation still in flight holds no friend's next read.
  s.read_marks.clear();
  // All three marks go back to false, as before a first load. The community page's retry reads the
  // failed mark, so a stale one would ask for a sync on the ended account's behalf.
  if (auto panel = ui::SidePanelArea::of(ctx.main_window)) {
    panel->set_friends_loading(false);
    panel->set_friends_load_failed(false);
    panel->set_friends_loaded(false);
  }
}

// The friends window alone also gets an applying step, because it shows the user's name, initial
// and code, which can change while the account lasts.
void set_account_endings(AccountScope& scope) {
  scope.set_ending(AccountPart::side_panel_chat, end_side_panel_chat);
  scope.set_ending(AccountPart::chat_window, end_chat_window);
  scope.set_ending(AccountPart::friends_window, end_friends_window);
  scope.set_applying(AccountPart::friends_window, apply_friends_window);
  scope.set_ending(AccountPart::friends_rows, end_friends_rows);
}

// Starts the first friends sync of an account, unless its beginning asks for no lists. The task
// takes the address from that beginning and not from the app state.
void set_account_beginning(AccountScope& scope) {
  scope.set_beginning(
      AccountPart::friends_rows, [](const HandlerContext& ctx, const AccountBeginning& start) {
        if (!start.lists()) return;
        ctx.start([services = ctx.services, api_url = start.config.api_url,
                   weak = ctx.main_window] { services->friends->friends_sync(api_url, weak); });
      });
}

// Prepares the panel's models before any callback can need them. The endings are registered here
// too, while the beginning is left to set_account_beginning.
void register_callbacks(const ui::SidePanelArea& panel, const HandlerContext& ctx) {
  ensure_main_models(ctx, panel);
  set_account_endings(*ctx.account_scope);
  panel.on_send_friend_request([ctx](const std::string& text) {
    send_friend_request(ctx, RequestOrigin::main_window, text);
  });
  panel.on_respond_friend_request([ctx](const std::string& id, const std::string& action) {
    respond_request(ctx, id, action);
  });
  panel.on_remove_friend([ctx](const std::string& id) { remove_friend(ctx, id); });
  // The flag is `unblock`, so false here blocks and true in the next line unblocks.
  panel.on_block_user([ctx](const std::string& id) { set_blocked(ctx, id, false); });
  panel.on_unblock_user([ctx](const std::string& id) { set_blocked(ctx, id, true); });
  panel.on_copy_friend_code([ctx] { copy_friend_code(ctx); });
  panel.on_join_friend([ctx](const std::string& id, const std::string& game) {
    join_hosted_game(ctx, id, core::GameId(game));
  });
  panel.on_invite_friend(
      [ctx](const std::string&, const std::string& username) { invite_friend(ctx, username); });
  panel.on_open_friends_window([ctx] {
    // Looked up at the click instead of being captured, so a main window that is gone is simply
    // skipped.
    if (auto p = ui::SidePanelArea::of(ctx.main_window)) p->set_friends_panel_visible(false);
    open_friends_window(ctx);
  });
  panel.on_close_friends_panel([ctx] {
    if (auto p = ui::SidePanelArea::of(ctx.main_window)) {
      p->set_friends_panel_visible(false);
      p->set_friend_request_status("");
    }
  });
  panel.on_open_chat([ctx](const std::string& id) { open_panel_chat(ctx, id); });
  panel.on_send_chat_message(
      [ctx](const std::string& id, const std::string& text) { send_panel_message(ctx, id, text); });
  // Only switches the view; the conversation and its loads stay as they are, unlike in
  // end_side_panel_chat.
  panel.on_back_to_friends([ctx] {
    if (auto p = ui::SidePanelArea::of(ctx.main_window))
      p->set_side_panel_view(ui::SidePanelView::Friends);
  });
}

}  // namespace halvolauncher::handlers::friends
