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

}  // namespace halvolauncher
