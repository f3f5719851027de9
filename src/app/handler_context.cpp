/*
 * Implements the construction of the shared handler context, its weak form for window callbacks,
 * the configuration save paths and the service entry points that start from a weak window handle.
 * WindowContext splits a context into strong and weak parts, and get() joins them again for one
 * callback. The save functions use the context's queue when there is one and otherwise write on
 * the calling thread. The window overloads upgrade their handle and forward to the overload taking
 * the window itself.
 */
#include "app/handler_context.h"

#include "core/config/store.h"
#include "core/logging/logging.h"
#include "handlers/friends/actions.h"
#include "handlers/game_settings/properties.h"
#include "handlers/info_windows/info_windows.h"
#include "handlers/settings/settings.h"
#include "handlers/store/decorations.h"
#include "handlers/store/openers.h"
#include "ui/windows/main_window.h"

namespace halvolauncher {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher"};

}  // namespace

// Ignores both arguments and always returns the failure text, so a join through this body never
// yields an address.
base::Result<std::string> BridgeService::net_bridge_join_friend(const std::string&,
                                                                const core::GameId&) {
  return base::fail(std::string(handlers::friends::kNoBridgeText));
}

// Defined here because make_shared needs complete types, and the header only forward-declares
// these.
HandlerContext::HandlerContext()
    : settings_windows(std::make_shared<handlers::settings::SettingsWindows>()),
      info_windows(std::make_shared<handlers::info_windows::InfoWindows>()),
      properties_windows(std::make_shared<handlers::game_settings::PropertiesWindows>()),
      catalog_filter(std::make_shared<handlers::store::CatalogFilter>()),
      store_decorations(std::make_shared<handlers::store::Decorations>()) {}

// The weak pointers are taken from ctx, not ctx_, so clearing ctx_ below cannot empty them. The
// remaining handles, such as app_state and friends, stay strong in the copy.
WindowContext::WindowContext(const HandlerContext& ctx)
    : ctx_(ctx),
      settings_windows_(ctx.settings_windows),
      info_windows_(ctx.info_windows),
      properties_windows_(ctx.properties_windows),
      services_(ctx.services) {
  ctx_.settings_windows = nullptr;
  ctx_.info_windows = nullptr;
  ctx_.properties_windows = nullptr;
  ctx_.services = nullptr;
}

// The result owns the window slots while it lives. Use it within one callback and let it go;
// storing it in a window's callback would recreate the ownership cycle.
std::optional<HandlerContext> WindowContext::get() const {
  HandlerContext full = ctx_;
  full.settings_windows = settings_windows_.lock();
  full.info_windows = info_windows_.lock();
  full.properties_windows = properties_windows_.lock();
  // Services that are gone leave the interfaces themselves, whose members do nothing.
  full.services = services_.lock();
  if (!full.services) full.services = std::make_shared<const Services>();
  // One missing slot is enough to give up, so a caller that gets a context may use all three
  // without null checks.
  if (!full.settings_windows || !full.info_windows || !full.properties_windows) return std::nullopt;
  return full;
}

void save_config(const HandlerContext& ctx, core::config::LauncherConfig config) {
  if (ctx.config_saves) return ctx.config_saves->save(std::move(config));
  if (auto saved = core::config::save(ctx.config_store, config); !saved)
    kLogger.warn("Failed to save the launcher configuration: " + saved.error().chain());
}

// Calls failed only on an error; success is silent. The callback must not be empty, since calling
// an empty std::function throws std::bad_function_call.
void save_config(const HandlerContext& ctx, core::config::LauncherConfig config,
                 std::function<void(const base::Error&)> failed) {
  save_config_then(ctx, std::move(config), [failed = std::move(failed)](const base::Status& saved) {
    if (!saved) failed(saved.error());
  });
}

void save_config_then(const HandlerContext& ctx, core::config::LauncherConfig config,
                      std::function<void(const base::Status&)> done) {
  if (ctx.config_saves) return ctx.config_saves->save(std::move(config), std::move(done));
  // Without a queue, done runs before this function returns, on the caller's thread. Callers must
  // therefore not hold a lock that done also takes.
  done(core::config::save(ctx.config_store, config));
}

// The upgraded handle w keeps the window reachable during the call; if the window is gone, nothing
// happens.
void LibraryService::refresh_library_view(const ui::Weak<ui::MainWindow>& main,
                                          const LibraryView& view) {
  if (auto w = main.upgrade()) refresh_library_view(*w, view);
}

void PicturesService::load_store_media(const ui::Weak<ui::MainWindow>& main,
                                       const std::vector<ui::StoreGameItem>& items) {
  if (auto w = main.upgrade()) load_store_media(*w, items);
}

void PicturesService::load_store_home_media(const ui::Weak<ui::MainWindow>& main,
                                            const std::vector<ui::StoreGameItem>& items,
                                            const std::vector<std::string>& carousel_ids) {
  if (auto w = main.upgrade()) load_store_home_media(*w, items, carousel_ids);
}

void PicturesService::load_model_images(const ui::Weak<ui::MainWindow>& main) {
  if (auto w = main.upgrade()) load_model_images(*w);
}

void PicturesService::load_selected_game_images(const ui::Weak<ui::MainWindow>& main) {
  if (auto w = main.upgrade()) load_selected_game_images(*w);
}

bool AccountService::apply_account_state(const ui::Weak<ui::MainWindow>& main,
                                         const core::config::LauncherConfig& config,
                                         bool signed_in) {
  if (auto w = main.upgrade()) return apply_account_state(*w, config, signed_in);
  // A vanished window also gives false, so false alone does not show that the account state was
  // applied and rejected.
  return false;
}

}  // namespace halvolauncher
