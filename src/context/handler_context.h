#pragma once

// The shared handles that start-up builds once and hands to every handler module, the
// lifecycle and the start-up tasks, plus the seams of the services that plug into start-up.
//
// Services: one object per neighbouring subsystem (library, pictures, store, account, social,
// SDK server and bridge, joins, the running game), each an interface that start-up implements in
// full (until then a stand-in that logs it is not wired holds its place), and the state the handler
// areas keep for the run (the social, store and window state services), which start-up never
// replaces. Members are called on the thread their comment names.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/account_scope.h"
#include "context/app_state.h"
#include "context/feature_state.h"
#include "context/notices.h"
#include "core/auth/client.h"
#include "core/config/save_queue.h"
#include "core/config/store.h"
#include "core/http.h"
#include "core/presence/connection.h"
#include "core/presence/messages.h"
#include "core/runtime.h"
#include "ui/post.h"
#include "ui/store_game_item.h"

namespace halvolauncher::ui {
class MainWindow;
}
namespace halvolauncher::lifecycle {
class Lifecycle;
}
namespace halvolauncher::self_update {
class SelfUpdate;
}
namespace halvolauncher::handlers::friends {
struct FriendsState;
}
namespace halvolauncher::handlers::inbox {
class InboxCache;
}
namespace halvolauncher::handlers::settings {
struct SettingsWindows;
}
namespace halvolauncher::handlers::info_windows {
struct InfoWindows;
}
namespace halvolauncher::handlers::game_settings {
struct PropertiesWindows;
}
namespace halvolauncher::handlers::store {
struct CatalogFilter;
struct Decorations;
}  // namespace halvolauncher::handlers::store

namespace halvolauncher {

// The join's error while no peer-to-peer bridge is built in.
inline constexpr std::string_view kNoBridgeText = "Conexão P2P indisponível";

// The command channel of a running presence connection; dropping the last reference ends it.
// Every member queues its command and returns at once; any thread.
class PresenceChannel {
 public:
  virtual ~PresenceChannel() = default;
  // The disconnect command (true) or the reconnect command (false).
  virtual void send_disconnect(bool disconnect) = 0;
  // The user's presence, a game invitation and a typing notice.
  virtual void send_set_presence(const core::presence::OwnPresence& presence) = 0;
  virtual void send_invite(const std::string& target_username, const std::string& game_id,
                           const std::string& game_name, const std::string& connect_string) = 0;
  virtual void send_typing(const std::string& target_user_id, bool is_typing) = 0;
};
using PresenceSlot = SharedSlot<std::shared_ptr<PresenceChannel>>;

// The library's view and jobs.
class LibraryService {
 public:
  virtual ~LibraryService() = default;
  // UI thread, from a copy of the state (library_view): the library's rows and panel, their
  // pictures and the properties windows' block reasons. Never hold the AppState lock around disk
  // work, a network call or a window write: copy out under the lock, do the work, and write the
  // window after releasing it.
  // The members that take the window's handle do nothing once the window is gone.
  virtual void refresh_library_view(const ui::Weak<ui::MainWindow>& main,
                                    const LibraryView& view) = 0;
  // UI thread: fetch "catalog.json" from the content base URL into the AppState.
  virtual void reload_catalog(const SharedAppState& state, ui::Weak<ui::MainWindow> main) = 0;
  // UI thread: reload the selected game's achievements into the main window.
  virtual void reload_achievements(const SharedAppState& state, ui::Weak<ui::MainWindow> main) = 0;
  // UI thread: the selected game's status check again (its branch changed in the game's
  // properties), with these HTTP settings.
  virtual void refresh_selected_game(const core::http::ClientOptions& http) = 0;
  // UI thread: the main window's library-folder rows and the selected game's folder label,
  // recomputed.
  virtual void refresh_main_library_folders() = 0;
};

// The store's and the library's pictures. UI thread.
class PicturesService {
 public:
  virtual ~PicturesService() = default;
  // Every picture of these store rows into the main window's store rows and records (and the
  // library pictures that follow from them).
  // Nothing once the window behind the handle is gone (so for every member below).
  virtual void load_store_media(const ui::Weak<ui::MainWindow>& main,
                                const std::vector<ui::StoreGameItem>& items) = 0;
  // The pictures the store home shows of these installed rows (the rows named in
  // `carousel_ids` are the featured carousel's); pictures a row holds are not loaded again.
  virtual void load_store_home_media(const ui::Weak<ui::MainWindow>& main,
                                     const std::vector<ui::StoreGameItem>& items,
                                     const std::vector<std::string>& carousel_ids) = 0;
  // The library rows' icons and the selected game's pictures from the store rows.
  virtual void load_model_images(const ui::Weak<ui::MainWindow>& main) = 0;
  // The selected game's pictures only (after a selection moved in the rows).
  virtual void load_selected_game_images(const ui::Weak<ui::MainWindow>& main) = 0;
  // The signed-in user's avatar into the main window's `user_avatar`.
  virtual void load_avatar_image(const std::string& url, ui::Weak<ui::MainWindow> main) = 0;
  // The profile page's avatar, only while the page still shows `user_id`.
  virtual void load_profile_avatar(const std::string& url, const std::string& user_id,
                                   ui::Weak<ui::MainWindow> main) = 0;
  // One picture decoded at `width`, handed to `done` on the UI thread; false when the address is
  // refused or nothing loads.
  virtual bool load_picture(const std::string& url, std::uint32_t width,
                            std::function<void(const QImage&)> done) = 0;
};

// The store's loads for the signed-in account.
class StoreService {
 public:
  virtual ~StoreService() = default;
  // Blocking pool: fetch the store catalog and post it to the main window with the owned ids.
  virtual void load_store_catalog(const core::auth::AuthClient& client,
                                  std::vector<std::string> owned_ids,
                                  ui::Weak<ui::MainWindow> main) = 0;
  // Blocking pool: fetch the inventory with the token and post it to the main window.
  virtual void load_inventory(const core::auth::AuthClient& client, const std::string& token,
                              ui::Weak<ui::MainWindow> main) = 0;
  // A purchase finished in the web shop (the presence "purchase" notification), any thread:
  // re-reads the signed-in account and reloads the store rows; signed out, nothing.
  virtual void spawn_account_refresh() = 0;
};

// The account's state in the main window and the account windows. UI thread.
class AccountService {
 public:
  virtual ~AccountService() = default;
  // The main window's account properties from the configuration.
  // False when nothing applied it or once the window is gone: the caller may apply it itself.
  virtual bool apply_account_state(const ui::Weak<ui::MainWindow>& main,
                                   const core::config::LauncherConfig& config, bool signed_in) = 0;
  // False without a login window: the caller shows the main window signed out.
  virtual bool open_login_window() = 0;
  // Creates the login window hidden, so that open_login_window only shows it.
  virtual void prepare_login_window() = 0;
  virtual void hide_login_window() = 0;
  // The stored session of the account with this user name was refused: a main window or login
  // window on screen gives way to the login window on the account's sign-in form, with the name
  // and the expired-session text; with neither on screen (the tray) nothing shows. False when
  // nothing showed.
  virtual bool open_login_after_expired_session(const std::string& username) = 0;
  virtual void show_setup_wizard() = 0;
};

// Presence, friends and inbox.
class SocialService {
 public:
  virtual ~SocialService() = default;
  // Runtime worker or blocking thread: the presence connection of this session; none: no
  // presence.
  virtual std::shared_ptr<PresenceChannel> presence_start(const std::string& api_url,
                                                          const std::string& token,
                                                          const std::string& persona_status) = 0;
  // Blocking pool, after a valid session: friends list and inbox.
  virtual void friends_sync(const std::string& api_url, ui::Weak<ui::MainWindow> main) = 0;
  virtual void inbox_refresh(const std::string& api_url, const std::string& token,
                             ui::Weak<ui::MainWindow> main) = 0;
  // UI thread.
  virtual void hide_friends_windows() = 0;
};

// The game SDK server and the peer-to-peer bridge: their start and their side of the presence
// routing and of joining a friend.
class BridgeService {
 public:
  virtual ~BridgeService() = default;
  // Start-up, UI thread: the service threads and the other modules' MainWindow callbacks.
  virtual void start_sdk_server(const SharedAppState& state, const PresenceSlot& presence,
                                ui::Weak<ui::MainWindow> main) = 0;
  virtual void net_bridge_init(const SharedAppState& state, const PresenceSlot& presence) = 0;
  // Presence task (runtime worker), for every accepted notification: the connected games' copy.
  virtual void forward_presence_event(const core::presence::WsServerNotification& notification) = 0;
  // Presence task, for every accepted notification: the bridge acts on p2p signals only.
  virtual void net_bridge_handle_signal(
      const core::presence::WsServerNotification& notification) = 0;
  // Any thread: the game id the bridge hosts a world of; none when it hosts nothing.
  virtual std::optional<std::string> net_bridge_current_hosting() = 0;
  // Blocking pool: the local address ("127.0.0.1:port", "[::1]:port") that relays to the
  // friend's hosted world of this game, or why not.
  virtual base::Result<std::string> net_bridge_join_friend(const std::string& friend_user_id,
                                                           const core::GameId& game_id) = 0;
};

// Joining a friend's game. UI thread.
class JoinService {
 public:
  virtual ~JoinService() = default;
  // From an accepted invitation; `shown_name` names the friend in the join's failure.
  virtual void join_peer_game(const PendingInvite& invite, const std::string& host,
                              const std::string& shown_name, ui::Weak<ui::MainWindow> main) = 0;
  virtual void join_server_game(const PendingInvite& invite, ui::Weak<ui::MainWindow> main) = 0;
  // Launches the game to join the world at `address`, hosted by `host_username`; it reports its
  // own outcome.
  virtual void join_friend_game(const core::GameId& game_id, const std::string& address,
                                const std::string& host_username,
                                ui::Weak<ui::MainWindow> main) = 0;
};

// The running game's side of the signed-in account's end and start.
class GameService {
 public:
  virtual ~GameService() = default;
  // UI thread, when the signed-in account ends (sign-out, sign-out everywhere, account switch)
  // or a saved account is removed, after the AppState no longer holds its session `token`: the
  // running game's overlay host ends unless the game is the signed-in account's. True when a game
  // launched under `token` still runs or its end work (cloud upload, playtime report) is under way:
  // the user is told that the game runs on under the account, and `revoke` (may be empty) runs once
  // that work is done or given up. False: nothing holds the session and `revoke` is dropped (the
  // caller revokes at once).
  virtual bool account_ended(const std::string& token, std::function<void()> revoke) = 0;
  // Any thread, after an account signed in: the cloud uploads it still owes, in the background.
  virtual void account_started(const std::string& api_url, const std::string& token,
                               const std::string& user_id) = 0;
};

// The stand-ins that a context holds until start-up wires a subsystem in, and the bases of the
// classes that implement only part of a service (a subclass of start-up adds the rest). A
// member of a stand-in logs a warning naming itself the first time it runs in the process, then
// does nothing: false, none, no presence; a join fails with kNoBridgeText.
class UnwiredLibrary : public LibraryService {
 public:
  void refresh_library_view(const ui::Weak<ui::MainWindow>& main, const LibraryView& view) override;
  void reload_catalog(const SharedAppState& state, ui::Weak<ui::MainWindow> main) override;
  void reload_achievements(const SharedAppState& state, ui::Weak<ui::MainWindow> main) override;
  void refresh_selected_game(const core::http::ClientOptions& http) override;
  void refresh_main_library_folders() override;
};

class UnwiredPictures : public PicturesService {
 public:
  void load_store_media(const ui::Weak<ui::MainWindow>& main,
                        const std::vector<ui::StoreGameItem>& items) override;
  void load_store_home_media(const ui::Weak<ui::MainWindow>& main,
                             const std::vector<ui::StoreGameItem>& items,
                             const std::vector<std::string>& carousel_ids) override;
  void load_model_images(const ui::Weak<ui::MainWindow>& main) override;
  void load_selected_game_images(const ui::Weak<ui::MainWindow>& main) override;
  void load_avatar_image(const std::string& url, ui::Weak<ui::MainWindow> main) override;
  void load_profile_avatar(const std::string& url, const std::string& user_id,
                           ui::Weak<ui::MainWindow> main) override;
  bool load_picture(const std::string& url, std::uint32_t width,
                    std::function<void(const QImage&)> done) override;
};

class UnwiredStore : public StoreService {
 public:
  void load_store_catalog(const core::auth::AuthClient& client, std::vector<std::string> owned_ids,
                          ui::Weak<ui::MainWindow> main) override;
  void load_inventory(const core::auth::AuthClient& client, const std::string& token,
                      ui::Weak<ui::MainWindow> main) override;
  void spawn_account_refresh() override;
};

class UnwiredAccount : public AccountService {
 public:
  bool apply_account_state(const ui::Weak<ui::MainWindow>& main,
                           const core::config::LauncherConfig& config, bool signed_in) override;
  bool open_login_window() override;
  void prepare_login_window() override;
  void hide_login_window() override;
  bool open_login_after_expired_session(const std::string& username) override;
  void show_setup_wizard() override;
};

class UnwiredSocial : public SocialService {
 public:
  std::shared_ptr<PresenceChannel> presence_start(const std::string& api_url,
                                                  const std::string& token,
                                                  const std::string& persona_status) override;
  void friends_sync(const std::string& api_url, ui::Weak<ui::MainWindow> main) override;
  void inbox_refresh(const std::string& api_url, const std::string& token,
                     ui::Weak<ui::MainWindow> main) override;
  void hide_friends_windows() override;
};

class UnwiredBridge : public BridgeService {
 public:
  void start_sdk_server(const SharedAppState& state, const PresenceSlot& presence,
                        ui::Weak<ui::MainWindow> main) override;
  void net_bridge_init(const SharedAppState& state, const PresenceSlot& presence) override;
  void forward_presence_event(const core::presence::WsServerNotification& notification) override;
  void net_bridge_handle_signal(const core::presence::WsServerNotification& notification) override;
  std::optional<std::string> net_bridge_current_hosting() override;
  base::Result<std::string> net_bridge_join_friend(const std::string& friend_user_id,
                                                   const core::GameId& game_id) override;
};

class UnwiredJoins : public JoinService {
 public:
  void join_peer_game(const PendingInvite& invite, const std::string& host,
                      const std::string& shown_name, ui::Weak<ui::MainWindow> main) override;
  void join_server_game(const PendingInvite& invite, ui::Weak<ui::MainWindow> main) override;
  void join_friend_game(const core::GameId& game_id, const std::string& address,
                        const std::string& host_username, ui::Weak<ui::MainWindow> main) override;
};

class UnwiredGames : public GameService {
 public:
  bool account_ended(const std::string& token, std::function<void()> revoke) override;
  void account_started(const std::string& api_url, const std::string& token,
                       const std::string& user_id) override;
};

// What the friends, chat and inbox handlers keep for the run.
class SocialState {
 public:
  // The friend snapshot with the friends and chat windows (handlers/friends/state.h).
  FeatureState<handlers::friends::FriendsState> friends;
  // The signed-in user's inbox (handlers/inbox/cache.h).
  FeatureState<handlers::inbox::InboxCache> inbox;
  // The game invitation received through presence and not yet answered.
  SharedSlot<PendingInvite> pending_invite = std::make_shared<Slot<PendingInvite>>();
};

// What the store handlers keep for the run.
class StoreState {
 public:
  // The store list's filter (UI thread; handlers/store/openers.h).
  FeatureState<handlers::store::CatalogFilter> catalog_filter;
  // The signed-in user's store decorations (any thread; handlers/store/decorations.h).
  FeatureState<handlers::store::Decorations> decorations;
};

// The launcher's secondary windows, each made at its first opening and kept for the run.
class WindowState {
 public:
  // The settings window and the setup wizard (handlers/settings/settings.h).
  FeatureState<handlers::settings::SettingsWindows> settings;
  // About and system information (handlers/info_windows/info_windows.h).
  FeatureState<handlers::info_windows::InfoWindows> info;
  // The games' properties windows (handlers/game_settings/properties.h).
  FeatureState<handlers::game_settings::PropertiesWindows> properties;
};

// The services of the neighbouring subsystems, one object each. Each starts as its stand-in
// (which logs that it is not wired); start-up replaces every one (wired() tells whether it
// did). The state services are shared by every copy: start-up builds its services as a copy of
// the context's, so the state made before it stays the run's.
struct Services {
  std::shared_ptr<LibraryService> library = std::make_shared<UnwiredLibrary>();
  std::shared_ptr<PicturesService> pictures = std::make_shared<UnwiredPictures>();
  std::shared_ptr<StoreService> store = std::make_shared<UnwiredStore>();
  std::shared_ptr<AccountService> account = std::make_shared<UnwiredAccount>();
  std::shared_ptr<SocialService> social = std::make_shared<UnwiredSocial>();
  std::shared_ptr<BridgeService> bridge = std::make_shared<UnwiredBridge>();
  std::shared_ptr<JoinService> joins = std::make_shared<UnwiredJoins>();
  std::shared_ptr<GameService> games = std::make_shared<UnwiredGames>();
  std::shared_ptr<SocialState> social_state = std::make_shared<SocialState>();
  std::shared_ptr<StoreState> store_state = std::make_shared<StoreState>();
  std::shared_ptr<WindowState> windows = std::make_shared<WindowState>();
};

// The same state services with every subsystem at its stand-in: what an object that the
// services hold keeps of them (holding them would keep them alive for good).
std::shared_ptr<const Services> state_services(const Services& services);
// The names of the subsystem services still at their stand-in ("library", "pictures", ...);
// empty when every one is wired.
std::vector<std::string_view> unwired(const Services& services);

// The configuration store of a run and the queue its saves go through. Every context has both:
// a default one has the environment-free store and a queue without a runtime (its saves are
// written by flush() or save_and_wait(), on the calling thread).
class ConfigFiles {
 public:
  ConfigFiles() : ConfigFiles(nullptr, core::config::Store{}) {}
  // Saves written on the runtime's blocking pool (at flush() without a runtime or after its
  // shutdown).
  ConfigFiles(core::runtime::Runtime* runtime, core::config::Store store)
      : store_(std::move(store)), saves_(core::config::SaveQueue::create(runtime, store_)) {}

  // Its secrets and whether this is a test run.
  const core::config::Store& store() const { return store_; }
  // Where configuration saves are written; never null.
  const std::shared_ptr<core::config::SaveQueue>& saves() const { return saves_; }

 private:
  core::config::Store store_;
  std::shared_ptr<core::config::SaveQueue> saves_;
};

// Everything start-up hands to the modules' callback registrations. Copies share every member.
struct HandlerContext {
  // Runs fn on the runtime's blocking pool; nothing without a runtime or after its shutdown.
  // Spawned from an account request, fn stays that request's (AccountScope::carry).
  template <class F>
  void spawn(F fn) const {
    if (runtime != nullptr && !runtime->is_shut_down())
      (void)runtime->spawn_blocking(AccountScope::carry(std::move(fn)));
  }
  // spawn() for a request of the signed-in account: it holds the account's ticket (the one of
  // the account request it is started from, if any), does not start once that account has
  // ended, and its posts land only while the account is still the current one.
  template <class F>
  void spawn_for_account(F fn) const {
    const auto* running = AccountScope::running_ticket();
    const AccountTicket ticket = running != nullptr ? *running : account_scope->ticket();
    spawn([scope = account_scope, ticket, fn = std::move(fn)]() mutable {
      run_for_account(scope, ticket, fn);
    });
  }
  // Runs fn on this thread as a request of the account of `ticket`, as spawn_for_account's task
  // does; nothing once that account has ended.
  template <class F>
  static void run_for_account(const std::shared_ptr<AccountScope>& scope, AccountTicket ticket,
                              F& fn) {
    if (!scope->current(ticket)) return;
    const AccountScope::Running running(*scope, ticket);
    const ui::PostGuard guard([scope, ticket] { return scope->current(ticket); });
    fn();
  }
  // On a request of spawn_for_account: whether its account is still the current one; true on
  // any other thread. A request checks it under the AppState lock before it writes its answer
  // into the account's state, so that an ended account's answer never reaches the next one.
  static bool request_current() { return AccountScope::running_request_current(); }

  ui::Weak<ui::MainWindow> main_window;
  SharedAppState app_state;
  PresenceSlot presence_slot = std::make_shared<Slot<std::shared_ptr<PresenceChannel>>>();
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
  // The subsystems' services and the handler areas' state (each area reaches its own through
  // them: services->social_state, store_state, windows).
  std::shared_ptr<const Services> services = std::make_shared<Services>();
  // The signed-in account: what is opened or started under it, ended with it.
  std::shared_ptr<AccountScope> account_scope = std::make_shared<AccountScope>();
};

// The context the callbacks of a window in one of the context's slots hold: the services, and
// with them the window slots and every area's state, weakly, so that no window keeps itself or
// another one alive.
class WindowContext {
 public:
  explicit WindowContext(const HandlerContext& ctx);
  // The full context; none once the services (and the launcher's windows) are gone.
  std::optional<HandlerContext> get() const;

 private:
  HandlerContext ctx_;
  std::weak_ptr<const Services> services_;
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

}  // namespace halvolauncher
