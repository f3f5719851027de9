#include "app/handler_context.h"

#include "core/config/store.h"
#include "core/logging/logging.h"
#include "handlers/game_settings/properties.h"
#include "handlers/info_windows/info_windows.h"
#include "handlers/settings/settings.h"
#include "handlers/store/decorations.h"
#include "handlers/store/openers.h"

namespace halvolauncher {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher"};

}  // namespace

HandlerContext::HandlerContext()
    : settings_windows(std::make_shared<handlers::settings::SettingsWindows>()),
      info_windows(std::make_shared<handlers::info_windows::InfoWindows>()),
      properties_windows(std::make_shared<handlers::game_settings::PropertiesWindows>()),
      catalog_filter(std::make_shared<handlers::store::CatalogFilter>()),
      store_decorations(std::make_shared<handlers::store::Decorations>()) {}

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

std::optional<HandlerContext> WindowContext::get() const {
  HandlerContext full = ctx_;
  full.settings_windows = settings_windows_.lock();
  full.info_windows = info_windows_.lock();
  full.properties_windows = properties_windows_.lock();
  // Services that are gone leave the unset ones: an unset entry does nothing.
  full.services = services_.lock();
  if (!full.services) full.services = std::make_shared<const Services>();
  if (!full.settings_windows || !full.info_windows || !full.properties_windows) return std::nullopt;
  return full;
}

std::shared_ptr<BackendClient> make_backend_client(
    const std::string& api_url, std::optional<std::chrono::milliseconds> timeout) {
  std::string base = api_url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  core::http::ClientOptions opts;
  opts.base_url = base;
  opts.total_timeout = timeout;
  return std::make_shared<BackendClient>(BackendClient{base, core::http::Client(opts)});
}

std::optional<AuthenticatedApi> authenticated_api(AppState& state) {
  auto found =
      state.with([](AppStateData& d) -> std::optional<std::pair<std::string, std::string>> {
        if (d.config.offline_mode || !d.config.auth_token || !d.config.auth_user)
          return std::nullopt;
        return std::pair{d.config.api_url, *d.config.auth_token};
      });
  if (!found) return std::nullopt;
  return AuthenticatedApi{make_backend_client(found->first, std::chrono::seconds(20)),
                          std::move(found->second)};
}

void save_config(const HandlerContext& ctx, core::config::LauncherConfig config) {
  if (ctx.config_saves) return ctx.config_saves->save(std::move(config));
  if (auto saved = core::config::save(ctx.config_store, config); !saved)
    kLogger.warn("Failed to save the launcher configuration: " + saved.error().chain());
}

}  // namespace halvolauncher
