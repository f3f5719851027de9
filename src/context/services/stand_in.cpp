/*
 * Supplies the objects that fill every place in Services from the moment it is built, plus the
 * shared log routine behind them. A call on an unwired service lands in one of the classes below,
 * passes through the not-wired macro and returns a harmless result: false, null, none or an error.
 * Nothing is queued for later, so a call made before wiring is lost, not replayed once the real
 * service arrives. The classes keep no state of their own and stay in an unnamed namespace; the
 * lines at the end tie each to its interface and factory.
 */
#include "context/services/stand_in.h"

#include "context/services/services.h"
#include "core/logging/logging.h"

namespace halvolauncher::services_detail {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::context::services"};

}  // namespace

// The flag belongs to the caller, so a member with its own flag is silenced without hiding the
// first call of another. `member` goes into the log as a field, which keeps the message text the
// same for all.
void not_wired(std::atomic<bool>& logged, std::string_view member) {
  // exchange sets the flag and returns its old value in one step: the first call gets false and
  // logs, later ones get true. If two threads arrive together, only one sees false; a separate
  // load and store could let both log. Relaxed order is enough, as the flag guards no other data.
  if (!logged.exchange(true, std::memory_order_relaxed))
    kLogger.warn("Service member called before start-up wired it", {{"member", member}});
}

}  // namespace halvolauncher::services_detail

namespace halvolauncher {
namespace {

// An override is needed for every pure virtual member of the interface: if one is added there and
// not here, the class turns abstract and its factory no longer compiles.
class UnwiredLibrary final : public LibraryService {
 public:
  void refresh_library_view(const ui::Weak<ui::MainWindow>&, const LibraryView&) override {
    HALVO_NOT_WIRED("LibraryService::refresh_library_view");
  }
  void reload_catalog(const SharedAppState&, ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("LibraryService::reload_catalog");
  }
  void refresh_selected_game(const core::http::ClientOptions&) override {
    HALVO_NOT_WIRED("LibraryService::refresh_selected_game");
  }
};

class UnwiredAchievements final : public AchievementsService {
 public:
  void reload_achievements(const SharedAppState&, ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("AchievementsService::reload_achievements");
  }
};

class UnwiredLibraryFolders final : public LibraryFoldersService {
 public:
  void refresh_main_library_folders() override {
    HALVO_NOT_WIRED("LibraryFoldersService::refresh_main_library_folders");
  }
};

// The window handles are never resolved here, so it makes no difference whether the window still
// exists.
class UnwiredPictures final : public PicturesService {
 public:
  void load_store_media(const ui::Weak<ui::MainWindow>&,
                        const std::vector<ui::StoreGameItem>&) override {
    HALVO_NOT_WIRED("PicturesService::load_store_media");
  }
  void load_store_home_media(const ui::Weak<ui::MainWindow>&, const std::vector<ui::StoreGameItem>&,
                             const std::vector<std::string>&) override {
    HALVO_NOT_WIRED("PicturesService::load_store_home_media");
  }
  void load_model_images(const ui::Weak<ui::MainWindow>&) override {
    HALVO_NOT_WIRED("PicturesService::load_model_images");
  }
  void load_selected_game_images(const ui::Weak<ui::MainWindow>&) override {
    HALVO_NOT_WIRED("PicturesService::load_selected_game_images");
  }
  void load_avatar_image(const std::string&, ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("PicturesService::load_avatar_image");
  }
  void load_profile_avatar(const std::string&, const std::string&,
                           ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("PicturesService::load_profile_avatar");
  }
  // `done` is never called; false tells the caller not to wait for a picture.
  bool load_picture(const std::string&, std::uint32_t,
                    std::function<void(const QImage&)>) override {
    HALVO_NOT_WIRED("PicturesService::load_picture");
    return false;
  }
};

// The list handed to load_store_catalog by value is destroyed unread, and spawn_account_refresh
// starts no work.
class UnwiredStore final : public StoreService {
 public:
  void load_store_catalog(const core::auth::AuthClient&, std::vector<std::string>,
                          ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("StoreService::load_store_catalog");
  }
  void spawn_account_refresh() override { HALVO_NOT_WIRED("StoreService::spawn_account_refresh"); }
};

class UnwiredInventory final : public InventoryService {
 public:
  void load_inventory(const core::auth::AuthClient&, const std::string&,
                      ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("InventoryService::load_inventory");
  }
};

// Both bool members answer false, meaning that no window came up, so a caller can fall back
// instead of waiting for a sign-in that cannot happen.
class UnwiredAccount final : public AccountService {
 public:
  bool open_login_window() override {
    HALVO_NOT_WIRED("AccountService::open_login_window");
    // On false the caller shows the main window signed out, so start-up without a login window
    // still ends with something on screen.
    return false;
  }
  void prepare_login_window() override { HALVO_NOT_WIRED("AccountService::prepare_login_window"); }
  void hide_login_window() override { HALVO_NOT_WIRED("AccountService::hide_login_window"); }
  bool open_login_after_expired_session(const std::string&) override {
    HALVO_NOT_WIRED("AccountService::open_login_after_expired_session");
    // The user name is not kept: wiring the account in later does not bring up the sign-in form
    // for this refused session.
    return false;
  }
  void show_setup_wizard() override { HALVO_NOT_WIRED("AccountService::show_setup_wizard"); }
};

// Starts no connection, so no PresenceChannel exists and there is nothing to end afterwards.
class UnwiredPresence final : public PresenceService {
 public:
  std::shared_ptr<PresenceChannel> presence_start(const std::string&, const std::string&,
                                                  const std::string&) override {
    HALVO_NOT_WIRED("PresenceService::presence_start");
    return nullptr;
  }
};

class UnwiredFriends final : public FriendsService {
 public:
  void friends_sync(const std::string&, ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("FriendsService::friends_sync");
  }
  void hide_friends_windows() override { HALVO_NOT_WIRED("FriendsService::hide_friends_windows"); }
};

class UnwiredInbox final : public InboxService {
 public:
  void inbox_refresh(const std::string&, const std::string&, ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("InboxService::inbox_refresh");
  }
};

// Both start members return without starting a thread or server; the two queries then answer in
// line with that, with nothing hosted and no address to join.
class UnwiredBridge final : public BridgeService {
 public:
  void start_sdk_server(const SharedAppState&, const PresenceSlot&,
                        ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("BridgeService::start_sdk_server");
  }
  void net_bridge_init(const SharedAppState&, const PresenceSlot&) override {
    HALVO_NOT_WIRED("BridgeService::net_bridge_init");
  }
  std::optional<std::string> net_bridge_current_hosting() override {
    HALVO_NOT_WIRED("BridgeService::net_bridge_current_hosting");
    // nullopt, not an empty string, says that nothing is hosted; an empty string would count as a
    // game id being present.
    return std::nullopt;
  }
  base::Result<std::string> net_bridge_join_friend(const std::string&,
                                                   const core::GameId&) override {
    HALVO_NOT_WIRED("BridgeService::net_bridge_join_friend");
    // A failed Result rather than an empty address, so the caller has a text to show and no
    // address to launch a game with.
    return base::fail(std::string(kNoBridgeText));
  }
};

class UnwiredJoins final : public JoinService {
 public:
  void join_peer_game(const PendingInvite&, const std::string&, const std::string&,
                      ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("JoinService::join_peer_game");
  }
  void join_server_game(const PendingInvite&, ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("JoinService::join_server_game");
  }
  void join_friend_game(const core::GameId&, const std::string&, const std::string&,
                        ui::Weak<ui::MainWindow>) override {
    HALVO_NOT_WIRED("JoinService::join_friend_game");
  }
};

// account_ended_everywhere is not overridden: the interface's default forwards to account_ended
// with an empty revoke, so that call is logged under account_ended's name and is false too.
class UnwiredGames final : public GameService {
 public:
  bool account_ended(const std::string&, std::function<void()>) override {
    HALVO_NOT_WIRED("GameService::account_ended");
    // False means that no game holds the session, so the caller revokes the token at once.
    // Returning true would leave the token unrevoked, since `revoke` is dropped here and would
    // never run.
    return false;
  }
  void account_started(const std::string&, const std::string&, const std::string&) override {
    HALVO_NOT_WIRED("GameService::account_started");
  }
  // No retry is scheduled and, as the member returns void, the caller cannot tell.
  void revoke_failed(bool) override { HALVO_NOT_WIRED("GameService::revoke_failed"); }
};

}  // namespace

// One line for each interface that Services holds. The third name must match the factory declared
// in the interface's header, because Services calls it to fill its default members. A new service
// needs its class above, a line here, a member in Services and a check in unwired().
HALVO_STAND_IN(LibraryService, UnwiredLibrary, unwired_library);
HALVO_STAND_IN(AchievementsService, UnwiredAchievements, unwired_achievements);
HALVO_STAND_IN(LibraryFoldersService, UnwiredLibraryFolders, unwired_library_folders);
HALVO_STAND_IN(PicturesService, UnwiredPictures, unwired_pictures);
HALVO_STAND_IN(StoreService, UnwiredStore, unwired_store);
HALVO_STAND_IN(InventoryService, UnwiredInventory, unwired_inventory);
HALVO_STAND_IN(AccountService, UnwiredAccount, unwired_account);
HALVO_STAND_IN(PresenceService, UnwiredPresence, unwired_presence);
HALVO_STAND_IN(FriendsService, UnwiredFriends, unwired_friends);
HALVO_STAND_IN(InboxService, UnwiredInbox, unwired_inbox);
HALVO_STAND_IN(BridgeService, UnwiredBridge, unwired_bridge);
HALVO_STAND_IN(JoinService, UnwiredJoins, unwired_joins);
HALVO_STAND_IN(GameService, UnwiredGames, unwired_games);

}  // namespace halvolauncher
