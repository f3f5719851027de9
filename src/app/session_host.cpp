#include "app/session_host.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include "context/notices.h"
#include "core/auth/pending_revokes.h"
#include "core/logging/logging.h"
#include "core/runtime.h"
#include "game_session/cloud.h"
#include "game_session/left_running.h"
#include "game_session/session.h"
#include "handlers/friends/presence_status.h"
#include "handlers/library/catalog.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace halvolauncher::main {

namespace gs = game_session;
namespace revokes = core::auth::pending_revokes;

namespace {
constexpr core::logging::Logger kLogger{"halvolauncher::main"};
// The pace of the tries of a revoke the backend did not take.
constexpr std::chrono::steady_clock::duration kRetryDelayFirst = std::chrono::seconds(5);
constexpr std::chrono::steady_clock::duration kRetryDelayMax = std::chrono::minutes(5);
constexpr std::string_view kRevokeTitle = "SESSÕES";
constexpr std::string_view kLogoutAllFailedMessage =
    "Não foi possível encerrar as sessões no servidor";
constexpr std::string_view kLogoutAllFailedDetail =
    "O launcher vai tentar de novo e avisará quando os outros dispositivos forem desconectados.";
constexpr std::string_view kLogoutAllMadeMessage =
    "As sessões da conta foram encerradas em todos os dispositivos.";
}  // namespace

namespace {

class LauncherSessionHost final : public gs::SessionHost {
 public:
  LauncherSessionHost(const HandlerContext& ctx, core::http::ClientOptions http,
                      std::optional<SessionSdk> sdk)
      : state_(ctx.app_state),
        main_(ctx.main_window),
        board_(ctx.notices),
        saves_(ctx.config.saves()),
        // The services may hold this host (the joins do): it holds them weakly, and its
        // follow-ups do nothing once they have ended with the launcher.
        ctx_(ctx),
        sdk_(std::move(sdk)) {
    runtime = ctx.runtime;
    if (ctx.backend) backend = ctx.backend;
    http_options = std::move(http);
    // The AppState's owner itself (a copy shares it).
    jobs = ctx.app_state->jobs();
  }

  void with_state(const std::function<void(gs::SessionFields&)>& fn) const override {
    state_->with([&](AppStateData& d) {
      gs::SessionFields fields{d.config, d.running_game, d.selected_game_id};
      fn(fields);
    });
  }

  void save_config(core::config::LauncherConfig config) const override {
    saves_->save(std::move(config));
  }

  // A session's panel shows only while its game is the selected one.
  void post_panel(const gs::GamePanelState& panel) const override {
    ui::post_to(main_, [panel, state = state_](const ui::MainWindow& w) {
      if (!panel.game_id.empty() &&
          state->with([](AppStateData& d) { return d.selected_game_id; }) != panel.game_id)
        return;
      w.library().set_game_status_title(panel.title);
      w.library().set_game_status_message(panel.message);
      if (panel.action) {
        w.library().set_game_action_label(panel.action->first);
        w.library().set_game_action_enabled(panel.action->second);
        w.library().set_game_action_kind(ui::ActionKind::Play);
      }
    });
  }

  void post_notice(const std::string& title, const std::string& message,
                   const std::string& detail) const override {
    ui::post_to(main_, [board = board_, title, message, detail](const ui::MainWindow& w) {
      notices::show_notification(*board, w, title, message, detail, notices::NoticeKind::System,
                                 kSessionNoticeIcon);
    });
  }

  void post_playtime_text(const std::string& text) const override {
    ui::post_to(main_, [text](const ui::MainWindow& w) {
      w.library().set_selected_game_last_played(text);
    });
  }

  // The session ends off the UI thread; the library's work runs on it.
  void refresh_selected_game() const override {
    auto full = context();
    if (!full) return;
    ui::post([lib = handlers::library::make_library(*full, http_options)] {
      handlers::library::refresh_selected_game(lib, false);
    });
  }

  // A check that a play lease held off (the record left resolving) runs now, while the game is
  // still the selected one.
  void play_released(const core::GameId& game) const override {
    auto full = context();
    if (!full) return;
    ui::post([lib = handlers::library::make_library(*full, http_options), state = state_, game] {
      const bool due = state->with([&](AppStateData& d) {
        return d.selected_game_id == game && d.action_state == ActionState::resolving &&
               !state->jobs().play_phase(game);
      });
      if (due) handlers::library::refresh_selected_game(lib, false);
    });
  }

  void reload_achievements() const override {
    ui::post([ctx = ctx_, state = state_, main = main_] {
      if (auto live = ctx.get()) live->services->achievements->reload_achievements(state, main);
    });
  }

  void sync_presence() const override {
    if (auto full = context()) handlers::friends::sync_effective_presence(*full);
  }

  void end_sdk_session() const override {
    if (!sdk_) return;
    if (auto server = sdk_->server->get()) sdk_server::end_game_session(*server);
    sdk_->bridge->end_game_session();
  }

 private:
  // The full context while the services live.
  std::optional<HandlerContext> context() const { return ctx_.get(); }

  SharedAppState state_;
  ui::Weak<ui::MainWindow> main_;
  notices::SharedNoticeBoard board_;
  std::shared_ptr<core::config::SaveQueue> saves_;
  WindowContext ctx_;
  std::optional<SessionSdk> sdk_;
};

class GameWork final : public GameService, public std::enable_shared_from_this<GameWork> {
 public:
  GameWork(const HandlerContext& ctx, gs::Host host, SdkServerSlot server,
           net_bridge::SharedBridge bridge)
      : main_(ctx.main_window),
        board_(ctx.notices),
        host_(std::move(host)),
        server_(std::move(server)),
        bridge_(std::move(bridge)),
        pending_(std::make_shared<revokes::PendingRevokes>(ctx.config.store().secrets)) {}

  // The revokes an earlier run left (a game it did not see end, a backend that did not answer),
  // and the games it left running (held before any launch can start a second copy).
  void start() {
    if (host_->runtime) left_running_ = gs::LeftRunning::start(host_);
    spawn_revokes();
  }

  ~GameWork() override {
    std::lock_guard lock(retry_mutex_);
    retry_.cancel();
  }

  bool account_ended_everywhere(const std::string& token) override {
    return end_account(token, {}, gs::kAccountEndedEverywhereDetail);
  }

  bool account_ended(const std::string& token, std::function<void()> revoke) override {
    const bool revokes = static_cast<bool>(revoke);
    return end_account(token, std::move(revoke),
                       revokes ? gs::kAccountHeldDetail : gs::kAccountKeptDetail);
  }

  bool end_account(const std::string& token, std::function<void()> revoke,
                   std::string_view detail) {
    // The host's windows are the ended account's; ending it waits for the process, off the UI
    // thread. A new host is refused from now on (the AppState no longer holds the session). A
    // game of the account still signed in (a saved account removed meanwhile) keeps its host.
    bool own_game = false;
    host_->with_state([&](gs::SessionFields& s) {
      own_game = s.running_game && s.running_game->session_token &&
                 s.running_game->session_token == s.config.auth_token;
    });
    if (auto server = server_->get(); server && !own_game)
      host_->runtime->spawn_blocking([server = *server] { sdk_server::end_overlay_host(server); });
    // A game an earlier launcher left running shows only under its own account.
    if (left_running_) left_running_->account_changed();
    if (token.empty() || !host_->holds->defer(token, std::move(revoke))) return false;
    // A world that the account's game hosts stays reachable under the game's session.
    if (bridge_) bridge_->account_ended(token);
    notices::show_held_notification(*board_, main_, gs::kAccountHeldTitle, gs::kAccountHeldMessage,
                                    detail, notices::NoticeKind::System, notices::kLauncherIcon);
    return true;
  }

  void account_started(const std::string& api_url, const std::string& token,
                       const std::string& user_id) override {
    if (token.empty() || user_id.empty()) return;
    if (left_running_) left_running_->account_changed();
    host_->runtime->spawn_blocking(
        [host = host_, account = gs::SessionAccount{api_url, token, user_id}] {
          gs::upload_pending_saves(host, account);
          gs::report_owed_playtime(host, account);
        });
    // The backend answers again: the revokes still waiting from an earlier run.
    spawn_revokes();
  }

  void revoke_failed(bool every_session) override {
    // A failure, drawn as one (the session notices of a game's end are the system's kind).
    if (every_session)
      ui::post_to(main_, [board = board_](const ui::MainWindow& w) {
        notices::show_notification(*board, w, kRevokeTitle, kLogoutAllFailedMessage,
                                   kLogoutAllFailedDetail, notices::NoticeKind::Error,
                                   kSessionNoticeIcon);
      });
    schedule_retry();
  }

  // The sessions this launcher keeps (the signed-in one, the saved accounts'): never revoked
  // from the file, which lists only sessions it ended itself.
  std::vector<std::string> kept_sessions() const {
    std::vector<std::string> kept;
    host_->with_state([&](gs::SessionFields& s) {
      if (s.config.auth_token) kept.push_back(*s.config.auth_token);
      for (const auto& account : s.config.saved_accounts)
        if (!account.token.empty()) kept.push_back(account.token);
    });
    return kept;
  }

  // The revokes kept on disk, made on the blocking pool; a failed one is tried again, paced.
  void spawn_revokes() {
    if (!host_->runtime || host_->runtime->is_shut_down()) return;
    host_->runtime->spawn_blocking([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->make_pending_revokes();
    });
  }

  // One try after the pace's delay, which doubles after each failed round (up to its bound) and
  // starts over once nothing failed.
  void schedule_retry() {
    if (!host_->runtime || host_->runtime->is_shut_down()) return;
    std::lock_guard lock(retry_mutex_);
    if (retry_.active()) return;
    retry_ = core::runtime::after(*host_->runtime, retry_delay_, [weak = weak_from_this()] {
      if (auto self = weak.lock()) self->spawn_revokes();
    });
    retry_delay_ = std::min(retry_delay_ * 2, kRetryDelayMax);
  }

  // Makes the revokes kept on disk: one whose session a running game (or its end work) holds
  // waits for that hold's end; one that names a session this launcher keeps (the signed-in one,
  // a saved account's) is not one it ended (it is dropped, with a warning); one kept for another
  // backend than the configured one is never sent (it stays). Each made one is dropped; a failed
  // one is tried again, paced, and at the next start or sign-in.
  void make_pending_revokes() {
    auto kept = pending_->load();
    if (!kept) {
      kLogger.warn("Pending session revokes not read: " + kept.error().chain());
      return;
    }
    const auto keeps = kept_sessions();
    std::shared_ptr<const core::auth::AuthClient> client =
        host_->backend ? host_->backend->current() : nullptr;
    bool failed = false;
    bool elsewhere = false;
    for (const auto& revoke : *kept) {
      if (std::ranges::find(keeps, revoke.token) != keeps.end()) {
        kLogger.warn("A pending session revoke names a session this launcher keeps; dropped");
        if (auto forgot = pending_->forget(revoke.id); !forgot)
          kLogger.warn("A dropped session revoke stays on disk: " + forgot.error().chain());
        continue;
      }
      // A token goes only to the backend this launcher is configured with.
      if (!client || client->base_url() != revoke.api_url) {
        elsewhere = true;
        continue;
      }
      // Deferred while held: the hold's end makes it (on the thread that drops the last hold).
      if (host_->holds->defer(revoke.token, [weak = weak_from_this(), client, revoke] {
            if (auto self = weak.lock())
              if (!self->make_revoke(*client, revoke)) self->schedule_retry();
          }))
        continue;
      if (!make_revoke(*client, revoke)) failed = true;
    }
    if (elsewhere) kLogger.warn("Pending session revokes of another backend are not sent");
    if (failed) {
      schedule_retry();
    } else {
      std::lock_guard lock(retry_mutex_);
      retry_delay_ = kRetryDelayFirst;
    }
  }

  // False when the backend did not take it (it stays for a later try).
  bool make_revoke(const core::auth::AuthClient& client, const revokes::Revoke& revoke) {
    base::Error why;
    const bool every = revoke.scope == revokes::Scope::every_session;
    if (revokes::PendingRevokes::make(client, revoke, &why) != revokes::Outcome::made) {
      kLogger.warn("A pending session revoke failed; it is tried again later: " + why.chain());
      return false;
    }
    kLogger.info(every ? "All sessions of the account were revoked (pending revoke made)"
                       : "The session was revoked (pending revoke made)");
    if (every)
      host_->post_notice(std::string(kRevokeTitle), std::string(kLogoutAllMadeMessage), "");
    if (auto forgot = pending_->forget(revoke.id); !forgot)
      kLogger.warn("A made session revoke stays on disk: " + forgot.error().chain());
    return true;
  }

 private:
  ui::Weak<ui::MainWindow> main_;
  notices::SharedNoticeBoard board_;
  gs::Host host_;
  SdkServerSlot server_;
  net_bridge::SharedBridge bridge_;
  std::shared_ptr<revokes::PendingRevokes> pending_;
  std::mutex retry_mutex_;
  core::runtime::Timer retry_;
  std::chrono::steady_clock::duration retry_delay_ = kRetryDelayFirst;
  std::shared_ptr<gs::LeftRunning> left_running_;
};

}  // namespace

gs::Host make_session_host(const HandlerContext& ctx, core::http::ClientOptions http,
                           std::optional<SessionSdk> sdk) {
  return std::make_shared<LauncherSessionHost>(ctx, std::move(http), std::move(sdk));
}

std::shared_ptr<GameService> make_game_service(const HandlerContext& ctx, gs::Host host,
                                               SdkServerSlot sdk_server,
                                               net_bridge::SharedBridge bridge) {
  auto games =
      std::make_shared<GameWork>(ctx, std::move(host), std::move(sdk_server), std::move(bridge));
  games->start();
  return games;
}

}  // namespace halvolauncher::main
