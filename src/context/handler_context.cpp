/*
 * Cuts the ownership cycles a context would otherwise form and passes configuration saves to the
 * run's save queue. An object held by the services or the areas keeps a WindowContext, which turns
 * back into a full context only while both still exist.
 */
#include "context/handler_context.h"

namespace halvolauncher {

HandlerContext without_services(HandlerContext ctx) {
  ctx.services = nullptr;
  return ctx;
}

WindowContext::WindowContext(const HandlerContext& ctx)
    : ctx_(ctx), services_(ctx.services), areas_(ctx.areas) {
  // The copy above took strong references to both; they are cleared so that only the weak ones
  // remain.
  ctx_.services = nullptr;
  ctx_.areas = nullptr;
}

std::optional<HandlerContext> WindowContext::get() const {
  // The result owns the services and the areas while it lives, so use it for one call and do not
  // store it.
  HandlerContext full = ctx_;
  full.services = services_.lock();
  full.areas = areas_.lock();
  if (!full.services || !full.areas) return std::nullopt;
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
