#include "context/handler_context.h"

#include "core/config/store.h"
#include "ui/windows/main_window.h"

namespace halvolauncher {

base::Result<std::string> BridgeService::net_bridge_join_friend(const std::string&,
                                                                const core::GameId&) {
  return base::fail(std::string(kNoBridgeText));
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
  return false;
}

}  // namespace halvolauncher
