#include "handlers/library/play.h"

#include <algorithm>

#include "core/config/library.h"
#include "core/content/catalog.h"
#include "core/content/marker.h"
#include "core/library/library.h"
#include "core/logging/logging.h"
#include "core/secrets.h"
#include "game_session/session.h"
#include "handlers/library/library.h"
#include "handlers/library/view.h"
#include "platform/keys.h"
#include "ui/windows/library_area.h"

namespace halvolauncher::handlers::library {
namespace {

namespace gs = game_session;
namespace content = core::content;
constexpr core::logging::Logger kLogger{kLog};

void launch(const PlayTarget& target, const core::installer::LaunchTexts& texts,
            const gs::Host& host, core::library::JobLease lease) {
  const std::string title = target.title.empty() ? texts.game_name : target.title;
  gs::launch_game(
      gs::play_request(target.game_id, title, target.install_dir, texts.exec_linux, target.app_id),
      host, std::move(lease));
}

void show_start_failure(const ui::LibraryArea& w, const std::string& message) {
  w.set_game_status_title(std::string(gs::kStartFailedTitle));
  w.set_game_status_message(message);
  show_action(w, ActionButton::play);
}

}  // namespace

std::optional<PlayTarget> play_target(const AppStateData& d, const core::library::GameJobs& jobs) {
  if (d.selected_game_id.empty()) return std::nullopt;
  if (jobs.removing(d.selected_game_id)) return std::nullopt;
  const ActionState action = selected_action(d, jobs);
  if (action == ActionState::launching || action == ActionState::running ||
      action == ActionState::downloading)
    return std::nullopt;
  PlayTarget t;
  t.game_id = d.selected_game_id;
  auto entry = std::ranges::find(d.catalog.games, t.game_id.str(), &content::GameEntry::id);
  if (entry != d.catalog.games.end()) {
    t.title = entry->name;
    t.app_id = entry->app_id && *entry->app_id > 0 ? static_cast<std::uint64_t>(*entry->app_id) : 0;
    t.public_url = content::platform_manifest_url(*entry, d.config.server_url);
  }
  // The last status check's launch texts, when it was of this game.
  if (d.game_status && d.game_status->game_id == t.game_id) t.launch = d.game_status->launch;
  t.api_url = d.config.api_url;
  t.token = d.config.auth_token.value_or(std::string());
  if (auto s = d.config.game_settings.find(t.game_id.str()); s != d.config.game_settings.end())
    t.settings = s->second;
  return t;
}

base::Result<content::GameManifest> fetch_game_manifest(const PlayTarget& target,
                                                        core::secrets::Secrets& secrets,
                                                        const core::http::ClientOptions& options) {
  auto resolved =
      core::library::resolve_game_manifest(secrets, options, target.api_url, target.token,
                                           target.game_id, target.settings, target.public_url);
  if (!resolved) return std::unexpected(resolved.error());
  return std::move(resolved->manifest);
}

void play_selected_game(const HandlerContext& ctx, const gs::Host& host,
                        const core::http::ClientOptions& options) {
  // The launch's first step takes the game's play lease (refused while any game is launched or
  // runs): from here to the end of the game's end work nothing else launches, and nothing changes
  // the game's files.
  std::optional<core::library::Refusal> refused;
  core::library::JobLease lease;
  auto [target, config] = ctx.app_state->with([&](AppStateData& d) {
    auto t = play_target(d, ctx.app_state->jobs());
    if (t) {
      auto taken = ctx.app_state->jobs().take(t->game_id, core::library::JobKind::play);
      if (taken)
        lease = std::move(*taken);
      else
        refused = taken.error();
    }
    return std::pair{refused ? std::nullopt : std::move(t), d.config};
  });
  if (refused) {
    kLogger.warn(refused->other_game ? std::string("Launch ignored: a game is already running")
                                     : "Launch ignored: " + std::string(refused->reason));
    // The owner's reason is shown in the status line of the game whose JOGAR was pressed.
    if (auto w = ui::LibraryArea::of(ctx.main_window))
      w->set_game_status_message(std::string(refused->reason));
    return;
  }
  if (!target) return;
  // An id that cannot name a folder (or a folder outside its library) never reaches a path or
  // the manifest request.
  auto dir = core::config::game_dir(config, target->game_id.str());
  if (!dir) {
    kLogger.warn("Play ignored: " + dir.error().chain(), {{"game_id", target->game_id.str()}});
    return;
  }
  target->install_dir = std::move(*dir);
  if (!content::read_installed_version(target->install_dir)) {
    kLogger.info("Play ignored: the selected game is not installed",
                 {{"game_id", target->game_id.str()}});
    return;
  }
  if (target->launch) return launch(*target, *target->launch, host, std::move(lease));
  if (ctx.runtime == nullptr) return;

  // The manifest is fetched off the UI thread; the launch itself starts back on it, under the
  // lease taken here.
  auto state = ctx.app_state;
  auto weak = ctx.main_window;
  auto held = std::make_shared<core::library::JobLease>(std::move(lease));
  // The manifest is fetched with the account's token: the account's work.
  ctx.start([target = std::move(*target), host, options, state, weak, held,
             secrets = ctx.config.store().secrets]() mutable {
    auto fetched = fetch_game_manifest(target, *secrets, options);
    if (!fetched)
      kLogger.warn("Failed to launch game: " + fetched.error().chain(),
                   {{"game_id", target.game_id.str()}});
    // The state and the launch keep the manifest's launch texts; the manifest goes here, off the
    // UI thread.
    base::Result<core::installer::LaunchTexts> texts =
        fetched
            ? base::Result<core::installer::LaunchTexts>(core::installer::launch_texts(*fetched))
            : std::unexpected(std::move(fetched.error()));
    fetched = base::fail("dropped");
    ui::post([target = std::move(target), texts = std::move(texts), host, state, weak, held] {
      if (!texts) {
        held->release();
        if (auto w = ui::LibraryArea::of(weak)) show_start_failure(*w, texts.error().message());
        return;
      }
      const bool still_selected = state->with([&](AppStateData& d) {
        if (d.selected_game_id != target.game_id) return false;
        if (!d.game_status || d.game_status->game_id != target.game_id) {
          d.game_status.emplace();
          d.game_status->game_id = target.game_id;
        }
        d.game_status->launch = *texts;
        return true;
      });
      if (still_selected) launch(target, *texts, host, std::move(*held));
    });
  });
}

}  // namespace halvolauncher::handlers::library
