#include "context/handler_context.h"

#include <atomic>
#include <typeinfo>

#include "core/config/store.h"
#include "core/logging/logging.h"
#include "ui/windows/main_window.h"

namespace halvolauncher {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::context"};

// The first call of a stand-in's member in the process logs it; later calls log nothing.
void not_wired(std::atomic<bool>& logged, std::string_view member) {
  if (!logged.exchange(true, std::memory_order_relaxed))
    kLogger.warn("Service member called before start-up wired it", {{"member", member}});
}

// One flag per member, named after it.
#define HALVO_NOT_WIRED(member)             \
  do {                                      \
    static std::atomic<bool> logged{false}; \
    not_wired(logged, member);              \
  } while (false)

}  // namespace

void UnwiredLibrary::refresh_library_view(const ui::Weak<ui::MainWindow>&, const LibraryView&) {
  HALVO_NOT_WIRED("LibraryService::refresh_library_view");
}
void UnwiredLibrary::reload_catalog(const SharedAppState&, ui::Weak<ui::MainWindow>) {
  HALVO_NOT_WIRED("LibraryService::reload_catalog");
}
void UnwiredLibrary::reload_achievements(const SharedAppState&, ui::Weak<ui::MainWindow>) {
  HALVO_NOT_WIRED("LibraryService::reload_achievements");
}
void UnwiredLibrary::refresh_selected_game(const core::http::ClientOptions&) {
  HALVO_NOT_WIRED("LibraryService::refresh_selected_game");
}
void UnwiredLibrary::refresh_main_library_folders() {
  HALVO_NOT_WIRED("LibraryService::refresh_main_library_folders");
}

void UnwiredPictures::load_store_media(const ui::Weak<ui::MainWindow>&,
                                       const std::vector<ui::StoreGameItem>&) {
  HALVO_NOT_WIRED("PicturesService::load_store_media");
}
void UnwiredPictures::load_store_home_media(const ui::Weak<ui::MainWindow>&,
                                            const std::vector<ui::StoreGameItem>&,
                                            const std::vector<std::string>&) {
  HALVO_NOT_WIRED("PicturesService::load_store_home_media");
}
void UnwiredPictures::load_model_images(const ui::Weak<ui::MainWindow>&) {
  HALVO_NOT_WIRED("PicturesService::load_model_images");
}
void UnwiredPictures::load_selected_game_images(const ui::Weak<ui::MainWindow>&) {
  HALVO_NOT_WIRED("PicturesService::load_selected_game_images");
}
void UnwiredPictures::load_avatar_image(const std::string&, ui::Weak<ui::MainWindow>) {
  HALVO_NOT_WIRED("PicturesService::load_avatar_image");
}
void UnwiredPictures::load_profile_avatar(const std::string&, const std::string&,
                                          ui::Weak<ui::MainWindow>) {
  HALVO_NOT_WIRED("PicturesService::load_profile_avatar");
}
bool UnwiredPictures::load_picture(const std::string&, std::uint32_t,
                                   std::function<void(const QImage&)>) {
  HALVO_NOT_WIRED("PicturesService::load_picture");
  return false;
}

void UnwiredStore::load_store_catalog(const core::auth::AuthClient&, std::vector<std::string>,
                                      ui::Weak<ui::MainWindow>) {
  HALVO_NOT_WIRED("StoreService::load_store_catalog");
}
void UnwiredStore::load_inventory(const core::auth::AuthClient&, const std::string&,
                                  ui::Weak<ui::MainWindow>) {
  HALVO_NOT_WIRED("StoreService::load_inventory");
}
void UnwiredStore::spawn_account_refresh() {
  HALVO_NOT_WIRED("StoreService::spawn_account_refresh");
}

bool UnwiredAccount::apply_account_state(const ui::Weak<ui::MainWindow>&,
                                         const core::config::LauncherConfig&, bool) {
  HALVO_NOT_WIRED("AccountService::apply_account_state");
  return false;
}
bool UnwiredAccount::open_login_window() {
  HALVO_NOT_WIRED("AccountService::open_login_window");
  return false;
}
void UnwiredAccount::prepare_login_window() {
  HALVO_NOT_WIRED("AccountService::prepare_login_window");
}
void UnwiredAccount::hide_login_window() { HALVO_NOT_WIRED("AccountService::hide_login_window"); }
bool UnwiredAccount::open_login_after_expired_session(const std::string&) {
  HALVO_NOT_WIRED("AccountService::open_login_after_expired_session");
  return false;
}
void UnwiredAccount::show_setup_wizard() { HALVO_NOT_WIRED("AccountService::show_setup_wizard"); }

std::shared_ptr<PresenceChannel> UnwiredSocial::presence_start(const std::string&,
                                                               const std::string&,
                                                               const std::string&) {
  HALVO_NOT_WIRED("SocialService::presence_start");
  return nullptr;
}
void UnwiredSocial::friends_sync(const std::string&, ui::Weak<ui::MainWindow>) {
  HALVO_NOT_WIRED("SocialService::friends_sync");
}
void UnwiredSocial::inbox_refresh(const std::string&, const std::string&,
                                  ui::Weak<ui::MainWindow>) {
  HALVO_NOT_WIRED("SocialService::inbox_refresh");
}
void UnwiredSocial::hide_friends_windows() {
  HALVO_NOT_WIRED("SocialService::hide_friends_windows");
}

void UnwiredBridge::start_sdk_server(const SharedAppState&, const PresenceSlot&,
                                     ui::Weak<ui::MainWindow>) {
  HALVO_NOT_WIRED("BridgeService::start_sdk_server");
}
void UnwiredBridge::net_bridge_init(const SharedAppState&, const PresenceSlot&) {
  HALVO_NOT_WIRED("BridgeService::net_bridge_init");
}
void UnwiredBridge::forward_presence_event(const core::presence::WsServerNotification&) {
  HALVO_NOT_WIRED("BridgeService::forward_presence_event");
}
void UnwiredBridge::net_bridge_handle_signal(const core::presence::WsServerNotification&) {
  HALVO_NOT_WIRED("BridgeService::net_bridge_handle_signal");
}
std::optional<std::string> UnwiredBridge::net_bridge_current_hosting() {
  HALVO_NOT_WIRED("BridgeService::net_bridge_current_hosting");
  return std::nullopt;
}
base::Result<std::string> UnwiredBridge::net_bridge_join_friend(const std::string&,
                                                                const core::GameId&) {
  HALVO_NOT_WIRED("BridgeService::net_bridge_join_friend");
  return base::fail(std::string(kNoBridgeText));
}

void UnwiredJoins::join_peer_game(const PendingInvite&, const std::string&, const std::string&,
                                  ui::Weak<ui::MainWindow>) {
  HALVO_NOT_WIRED("JoinService::join_peer_game");
}
void UnwiredJoins::join_server_game(const PendingInvite&, ui::Weak<ui::MainWindow>) {
  HALVO_NOT_WIRED("JoinService::join_server_game");
}
void UnwiredJoins::join_friend_game(const core::GameId&, const std::string&, const std::string&,
                                    ui::Weak<ui::MainWindow>) {
  HALVO_NOT_WIRED("JoinService::join_friend_game");
}

bool UnwiredGames::account_ended(const std::string&, std::function<void()>) {
  HALVO_NOT_WIRED("GameService::account_ended");
  return false;
}
void UnwiredGames::account_started(const std::string&, const std::string&, const std::string&) {
  HALVO_NOT_WIRED("GameService::account_started");
}

#undef HALVO_NOT_WIRED

std::vector<std::string_view> unwired(const Services& services) {
  std::vector<std::string_view> names;
  // Only the stand-ins themselves count: a class that builds on one is a wiring.
  auto check = [&](const auto& service, const std::type_info& stand_in, std::string_view name) {
    if (!service || typeid(*service) == stand_in) names.push_back(name);
  };
  check(services.library, typeid(UnwiredLibrary), "library");
  check(services.pictures, typeid(UnwiredPictures), "pictures");
  check(services.store, typeid(UnwiredStore), "store");
  check(services.account, typeid(UnwiredAccount), "account");
  check(services.social, typeid(UnwiredSocial), "social");
  check(services.bridge, typeid(UnwiredBridge), "bridge");
  check(services.joins, typeid(UnwiredJoins), "joins");
  check(services.games, typeid(UnwiredGames), "games");
  return names;
}

std::shared_ptr<const Services> state_services(const Services& services) {
  auto state = std::make_shared<Services>();
  state->social_state = services.social_state;
  state->store_state = services.store_state;
  state->windows = services.windows;
  return state;
}

WindowContext::WindowContext(const HandlerContext& ctx) : ctx_(ctx), services_(ctx.services) {
  ctx_.services = nullptr;
}

std::optional<HandlerContext> WindowContext::get() const {
  HandlerContext full = ctx_;
  full.services = services_.lock();
  if (!full.services) return std::nullopt;
  return full;
}

void save_config(const HandlerContext& ctx, core::config::LauncherConfig config) {
  ctx.config.saves()->save(std::move(config));
}

void save_config(const HandlerContext& ctx, core::config::LauncherConfig config,
                 std::function<void(const base::Error&)> failed) {
  save_config_then(ctx, std::move(config), [failed = std::move(failed)](const base::Status& saved) {
    if (!saved) failed(saved.error());
  });
}

void save_config_then(const HandlerContext& ctx, core::config::LauncherConfig config,
                      std::function<void(const base::Status&)> done) {
  ctx.config.saves()->save(std::move(config), std::move(done));
}

base::Status save_config_and_wait(const HandlerContext& ctx, core::config::LauncherConfig config) {
  return ctx.config.saves()->save_and_wait(std::move(config));
}

}  // namespace halvolauncher
