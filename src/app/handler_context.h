#pragma once

// The shared handles that start-up builds once and hands to every handler module, the
// lifecycle and the start-up tasks, plus the seams of the services that plug into start-up.
//
// Services: each member is one entry point of a neighbouring subsystem (presence, store,
// inventory, friends, inbox, library, account windows, SDK server, bridge). An unset
// member does nothing; start-up sets the ones whose subsystem is built in. Members are called on
// the thread their comment names.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/backend.h"
#include "app/notices.h"
#include "core/config/save_queue.h"
#include "core/config/store.h"
#include "core/http.h"
#include "core/presence/connection.h"
#include "core/presence/messages.h"
#include "core/runtime.h"
#include "handlers/friends/state.h"
#include "handlers/inbox/cache.h"
#include "ui/post.h"
#include "ui/store_game_item.h"
#include "ui/windows/main_window.h"

namespace halvolauncher::lifecycle {
class Lifecycle;
}
namespace halvolauncher::self_update {
class SelfUpdate;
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

// The command channel of a running presence connection; dropping the last reference ends it.
class PresenceHandle {
 public:
  virtual ~PresenceHandle() = default;
  // Queues the disconnect command (true) or the reconnect command (false). Any thread.
  virtual void send_disconnect(bool disconnect) = 0;
  // Queue the user's presence, a game invitation and a typing notice. Any thread; a handle
  // without these commands ignores them.
  virtual void send_set_presence(const core::presence::OwnPresence&) {}
  virtual void send_invite(const std::string& /*target_username*/, const std::string& /*game_id*/,
                           const std::string& /*game_name*/,
                           const std::string& /*connect_string*/) {}
  virtual void send_typing(const std::string& /*target_user_id*/, bool /*is_typing*/) {}
};
using PresenceSlot = SharedSlot<std::shared_ptr<PresenceHandle>>;

struct Services {
  // Runtime worker or blocking thread.
  std::function<std::shared_ptr<PresenceHandle>(
      const std::string& api_url, const std::string& token, const std::string& persona_status)>
      presence_start;
  // Blocking pool: fetch the store catalog and post it to the main window with the owned ids.
  std::function<void(const BackendClient& client, std::vector<std::string> owned_ids,
                     ui::Weak<ui::MainWindow> main)>
      load_store_catalog;
  // Blocking pool: fetch the inventory with the token and post it to the main window.
  std::function<void(const BackendClient& client, const std::string& token,
                     ui::Weak<ui::MainWindow> main)>
      load_inventory;
  // Blocking pool, after a valid session: friends list and inbox.
  std::function<void(const std::string& api_url, ui::Weak<ui::MainWindow> main)> friends_sync;
  std::function<void(const std::string& api_url, const std::string& token,
                     ui::Weak<ui::MainWindow> main)>
      inbox_refresh;
  // UI thread: the main window's account properties from the configuration.
  std::function<void(const ui::MainWindow& main, const core::config::LauncherConfig& config,
                     bool signed_in)>
      apply_account_state;
  // UI thread: loads every picture of these store rows into the main window's store rows and
  // records (and the library pictures that follow from them).
  std::function<void(const ui::MainWindow& main, const std::vector<ui::StoreGameItem>& items)>
      load_store_media;
  // UI thread: the pictures the store home shows of these installed rows (the rows named in
  // `carousel_ids` are the featured carousel's); pictures a row holds are not loaded again.
  std::function<void(const ui::MainWindow& main, const std::vector<ui::StoreGameItem>& items,
                     const std::vector<std::string>& carousel_ids)>
      load_store_home_media;
  // UI thread: the library rows' icons and the selected game's pictures from the store rows.
  std::function<void(const ui::MainWindow& main)> load_model_images;
  // UI thread: the selected game's pictures only (after a selection moved in the rows).
  std::function<void(const ui::MainWindow& main)> load_selected_game_images;
  // UI thread, from a copy of the state (library_view). Never hold the AppState lock around disk
  // work, a network call or a window write: copy out under the lock, do the work, and write the
  // window after releasing it.
  std::function<void(const ui::MainWindow& main, const LibraryView& view)> refresh_library_view;
  // UI thread: fetch "catalog.json" from the content base URL into the AppState.
  std::function<void(const SharedAppState& state, ui::Weak<ui::MainWindow> main)> reload_catalog;
  // Library. UI thread: reload the selected game's achievements into the main window.
  std::function<void(const SharedAppState& state, ui::Weak<ui::MainWindow> main)>
      reload_achievements;
  // Library. UI thread: the selected game's status check again (its branch changed in the game's
  // properties), with these HTTP settings.
  std::function<void(const core::http::ClientOptions& http)> refresh_selected_game;
  // UI thread: the account windows.
  std::function<void()> open_login_window;
  std::function<void()> show_setup_wizard;
  std::function<void()> hide_login_window;
  std::function<void()> hide_friends_windows;
  // UI thread: joining a friend's game from an accepted invitation.
  std::function<void(const PendingInvite& invite, const std::string& host,
                     ui::Weak<ui::MainWindow> main)>
      join_peer_game;
  std::function<void(const PendingInvite& invite, ui::Weak<ui::MainWindow> main)> join_server_game;
  // Start-up, UI thread: the service threads and the other modules' MainWindow callbacks.
  std::function<void(const SharedAppState& state, const PresenceSlot& presence,
                     ui::Weak<ui::MainWindow> main)>
      start_sdk_server;
  std::function<void(const SharedAppState& state, const PresenceSlot& presence)> net_bridge_init;
  // Settings and library folders (UI thread).
  // The main window's library-folder rows and the selected game's folder label, recomputed.
  std::function<void()> refresh_main_library_folders;

  // Friends and presence: the SDK server's and the bridge's side of the presence routing and of
  // joining a friend.
  // Presence task (runtime worker), for every accepted notification: the connected games' copy.
  std::function<void(const core::presence::WsServerNotification& notification)>
      forward_presence_event;
  // Presence task, for every accepted notification: the bridge acts on p2p signals only.
  std::function<void(const core::presence::WsServerNotification& notification)>
      net_bridge_handle_signal;
  // Any thread: the game id the bridge hosts a world of; none when it hosts nothing.
  std::function<std::optional<std::string>()> net_bridge_current_hosting;
  // Blocking pool: the local address ("127.0.0.1:port", "[::1]:port") that relays to the
  // friend's hosted world of this game, or why not. Unset: the join fails.
  std::function<core::Result<std::string>(const std::string& friend_user_id,
                                          const std::string& game_id)>
      net_bridge_join_friend;
  // UI thread: launches the game to join the world at `address`, hosted by `host_username`; it
  // reports its own outcome.
  std::function<void(const std::string& game_id, const std::string& address,
                     const std::string& host_username, ui::Weak<ui::MainWindow> main)>
      join_friend_game;

  // Store purchases: a purchase finished in the web shop (the presence "purchase" notification),
  // any thread: re-reads the signed-in account and reloads the store rows; signed out, nothing.
  std::function<void()> spawn_account_refresh;
};

// Everything start-up hands to the modules' callback registrations. Copies share every member.
struct HandlerContext {
  // Makes the launcher's window slots (the settings window and setup wizard, About and system
  // information, the games' properties windows) and the store's filter and decorations.
  HandlerContext();

  // Runs fn on the runtime's blocking pool; nothing without a runtime or after its shutdown.
  template <class F>
  void spawn(F fn) const {
    if (runtime != nullptr && !runtime->is_shut_down())
      (void)runtime->spawn_blocking(std::move(fn));
  }

  ui::Weak<ui::MainWindow> main_window;
  SharedAppState app_state;
  PresenceSlot presence_slot = std::make_shared<Slot<std::shared_ptr<PresenceHandle>>>();
  SharedSlot<PendingInvite> pending_invite_slot = std::make_shared<Slot<PendingInvite>>();
  // The backend client the store, account, friends and chat calls share.
  std::shared_ptr<BackendClient> backend;
  // The launcher's self-update (its checks, the found update, the updater window); start-up
  // sets it.
  std::shared_ptr<halvolauncher::self_update::SelfUpdate> self_update;
  core::runtime::Runtime* runtime = nullptr;
  // The launcher's life after start-up (showing, restoring, quitting); start-up sets it.
  std::shared_ptr<lifecycle::Lifecycle> lifecycle;
  // The popup and the SDK probe that showing a notice consults.
  notices::SharedNoticeBoard notices = std::make_shared<notices::NoticeBoard>();
  // The configuration store of this run (its secrets, whether this is a test run).
  core::config::Store config_store;
  // Where configuration saves are written; none: save_config writes at once.
  std::shared_ptr<core::config::SaveQueue> config_saves;
  std::shared_ptr<const Services> services = std::make_shared<Services>();
  // Friends, chat and inbox: the friend snapshot with the friends and chat windows, and the
  // signed-in user's inbox.
  handlers::friends::SharedFriendsState friends =
      std::make_shared<handlers::friends::FriendsState>();
  std::shared_ptr<handlers::inbox::InboxCache> inbox =
      std::make_shared<handlers::inbox::InboxCache>();
  // The secondary windows, created at their first opening and kept for the run.
  std::shared_ptr<handlers::settings::SettingsWindows> settings_windows;
  std::shared_ptr<handlers::info_windows::InfoWindows> info_windows;
  std::shared_ptr<handlers::game_settings::PropertiesWindows> properties_windows;
  // The store list's filter (UI thread) and the signed-in user's store decorations (any thread).
  std::shared_ptr<handlers::store::CatalogFilter> catalog_filter;
  std::shared_ptr<handlers::store::Decorations> store_decorations;
};

// The context the callbacks of a window in one of the context's slots hold: every window slot
// and the services weakly, so that no window keeps itself or another one alive.
class WindowContext {
 public:
  explicit WindowContext(const HandlerContext& ctx);
  // The full context; none once the launcher's windows are gone.
  std::optional<HandlerContext> get() const;

 private:
  HandlerContext ctx_;
  std::weak_ptr<handlers::settings::SettingsWindows> settings_windows_;
  std::weak_ptr<handlers::info_windows::InfoWindows> info_windows_;
  std::weak_ptr<handlers::game_settings::PropertiesWindows> properties_windows_;
  std::weak_ptr<const Services> services_;
};

// Saves a copy of the configuration taken under the AppState lock; called after releasing it.
// Queued on ctx.config_saves, else written at once with a failure logged as a warning.
void save_config(const HandlerContext& ctx, core::config::LauncherConfig config);

}  // namespace halvolauncher
