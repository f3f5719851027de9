#include "app/handler_context.h"

#include "core/config/store.h"
#include "core/logging.h"

namespace halvolauncher {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher"};

}  // namespace

std::shared_ptr<BackendClient> make_backend_client(const std::string& api_url) {
  std::string base = api_url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  core::http::ClientOptions opts;
  opts.base_url = base;
  return std::make_shared<BackendClient>(BackendClient{base, core::http::Client(opts)});
}

void save_config(const HandlerContext& ctx, core::config::LauncherConfig config) {
  if (ctx.config_saves) return ctx.config_saves->save(std::move(config));
  if (auto saved = core::config::save(ctx.config_store, config); !saved)
    kLogger.warn("Failed to save the launcher configuration: " + saved.error().chain());
}

}  // namespace halvolauncher
