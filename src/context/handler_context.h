#pragma once

// The shared handles that start-up builds once and hands to every handler module, the
// lifecycle and the start-up tasks, each held by the owner of its lifetime:
// - the process: the configuration, the runtime, the one backend client, the windows, the
//   notices, the handler areas' state (context/area_states.h) and the subsystems' services
//   (context/services/services.h);
// - the signed-in account: what is opened or started under it (context/account_scope.h);
// - a game: its jobs' leases (core/library/jobs.h) and the running game (context/running_game.h),
//   which live in the AppState.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "context/account_scope.h"
#include "context/app_state.h"
#include "context/area_states.h"
#include "context/config_files.h"
#include "context/notices.h"
#include "context/services/services.h"
#include "core/auth/client.h"
#include "core/runtime.h"
#include "ui/post.h"

namespace halvolauncher::ui {
class MainWindow;
}
namespace halvolauncher::lifecycle {
class Lifecycle;
}
namespace halvolauncher::self_update {
class SelfUpdate;
}

namespace halvolauncher {

// Everything start-up hands to the modules' callback registrations. Copies share every member.
struct HandlerContext {
  // The process's work, or the request's when started from one: runs fn on the runtime's
  // blocking pool whatever account is signed in (none, or one that ends meanwhile); nothing
  // without a runtime or after its shutdown. Started from an account request, fn stays that
  // request's (AccountScope::carry): its posts land only while that account lasts. Work that
  // carries the account's token is the account's: start(). These two verbs are the handlers'
  // only ways onto the pool.
  template <class F>
  void start_process_work(F fn) const {
    if (runtime != nullptr && !runtime->is_shut_down())
      (void)runtime->spawn_blocking(AccountScope::carry(std::move(fn)));
  }
  // The signed-in account's work, the default: fn on the blocking pool as a request of the
  // account. It holds the account's ticket (the one of the account request it is started from,
  // if any), does not start once that account has ended, and its posts land only while the
  // account is still the current one.
  template <class F>
  void start(F fn) const {
    const auto* running = AccountScope::running_ticket();
    const AccountTicket ticket = running != nullptr ? *running : account_scope->ticket();
    start_process_work([scope = account_scope, ticket, fn = std::move(fn)]() mutable {
      run_for_account(scope, ticket, fn);
    });
  }
  // Runs fn on this thread as a request of the account of `ticket`, as start's task
  // does; nothing once that account has ended.
  template <class F>
  static void run_for_account(const std::shared_ptr<AccountScope>& scope, AccountTicket ticket,
                              F& fn) {
    if (!scope->current(ticket)) return;
    const AccountScope::Running running(*scope, ticket);
    const ui::PostGuard guard([scope, ticket] { return scope->current(ticket); });
    fn();
  }
  // On a request of start: whether its account is still the current one; true on
  // any other thread. A request checks it under the AppState lock before it writes its answer
  // into the account's state, so that an ended account's answer never reaches the next one.
  static bool request_current() { return AccountScope::running_request_current(); }

  // Process: the launcher's main window (the launcher holds it; this handle is weak).
  ui::Weak<ui::MainWindow> main_window;
  // Process: the shared state (the running game and the games' jobs inside it have a game's
  // lifetime).
  SharedAppState app_state;
  // Process: the slot of the presence link; the channel in it is the signed-in account's.
  PresenceSlot presence_slot = std::make_shared<Slot<std::shared_ptr<PresenceChannel>>>();
  // Process, as are every member below but the account scope.
  // The one backend client of the account, store, inventory, profile, friends, chat and inbox
  // calls; it follows the configured address (backend_client in context/backend.h). Never null:
  // start-up sets the run's; a context that is given none has one of its own.
  std::shared_ptr<core::auth::SharedClient> backend =
      std::make_shared<core::auth::SharedClient>(nullptr);
  // The launcher's self-update (its checks, the found update, the updater window); start-up
  // sets it.
  std::shared_ptr<halvolauncher::self_update::SelfUpdate> self_update;
  core::runtime::Runtime* runtime = nullptr;
  // The launcher's life after start-up (showing, restoring, quitting); start-up sets it.
  std::shared_ptr<lifecycle::Lifecycle> lifecycle;
  // The popup and the SDK probe that showing a notice consults.
  notices::SharedNoticeBoard notices = std::make_shared<notices::NoticeBoard>();
  ConfigFiles config;
  // The handler areas' state (each area reaches its own: areas->social, store, windows). Anything
  // may keep it but what the areas hold (their windows' callbacks), which keeps it only weakly (a
  // WindowContext).
  std::shared_ptr<const AreaStates> areas = std::make_shared<AreaStates>();
  // The subsystems' services, each at its stand-in until start-up sets them; null in a context
  // without them (without_services). What the services or the areas hold keeps them only weakly
  // (a WindowContext).
  std::shared_ptr<const Services> services = std::make_shared<Services>();
  // Account: the signed-in account's scope, which ends what is opened or started under it (the
  // scope object itself serves every account of the run; anything may keep it).
  std::shared_ptr<AccountScope> account_scope = std::make_shared<AccountScope>();
};

// The context less its services: what an object that the services hold keeps (holding them
// would keep them alive for good). Its `services` is null: only work that calls no service runs
// on it; to call one, the object keeps a WindowContext as well.
HandlerContext without_services(HandlerContext ctx);

// The context that what the services or the areas hold keeps: the services and the areas'
// state (with the window slots) weakly, so that no window keeps itself or another one alive and
// nothing of it runs once they are gone.
class WindowContext {
 public:
  explicit WindowContext(const HandlerContext& ctx);
  // The full context; none once the services or the areas' state (and with them the launcher's
  // windows) are gone.
  std::optional<HandlerContext> get() const;

 private:
  HandlerContext ctx_;
  std::weak_ptr<const Services> services_;
  std::weak_ptr<const AreaStates> areas_;
};

// Saves a copy of the configuration taken under the AppState lock; called after releasing it.
// Queued on ctx.config.saves(); a failure is logged there as a warning.
void save_config(const HandlerContext& ctx, core::config::LauncherConfig config);
// The same; `failed` gets the write's error when it fails (on the writing thread, after the
// queue's warning).
void save_config(const HandlerContext& ctx, core::config::LauncherConfig config,
                 std::function<void(const base::Error&)> failed);
// The same; `done` gets the write's result, success or failure, on the writing thread.
void save_config_then(const HandlerContext& ctx, core::config::LauncherConfig config,
                      std::function<void(const base::Status&)> done);
// Queues the copy and waits for its write; the write's result. Blocks: never under the AppState
// lock nor on the UI thread.
base::Status save_config_and_wait(const HandlerContext& ctx, core::config::LauncherConfig config);
// The notice of an account write whose configuration could not be saved.
inline constexpr std::string_view kSaveFailedTitle = "HalvoLauncher";
inline constexpr std::string_view kSaveFailedMessage = "Não foi possível salvar a configuração.";

// The display-name rule of every account write: a present display name is kept, even when it
// is empty; an absent one falls back to the user name.
inline std::string display_name_of(const std::optional<std::string>& display_name,
                                   const std::string& username) {
  return display_name ? *display_name : username;
}

}  // namespace halvolauncher
