#include "handlers/game_settings/properties.h"

#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "base/text.h"
#include "context/notices.h"
#include "core/config/library.h"
#include "core/config/store.h"
#include "core/content/marker.h"
#include "core/content_api.h"
#include "core/launch/launch_options.h"
#include "core/library/jobs.h"
#include "core/library/library.h"
#include "core/logging/logging.h"
#include "game_session/process.h"
#include "handlers/game_settings/betas.h"
#include "platform/keys.h"
#include "platform/process.h"
#include "ui/frame.h"
#include "ui/navigation.h"
#include "ui/post.h"
#include "ui/row_model.h"
#include "ui/windows/library_area.h"

namespace halvolauncher::handlers::game_settings {
namespace {

namespace fs = std::filesystem;
namespace content_api = core::content_api;

constexpr core::logging::Logger kLogger{"halvolauncher::handlers::game_settings"};

}  // namespace

// Access codes the backend accepted in this window, by branch; never stored.
struct AcceptedBetaCodes {
  std::mutex mutex;
  std::map<std::string, std::string> codes;
};

// The Betas requests of one window: the number of the latest load and of the latest code check
// still awaited (0: none). An answer whose number is not the latest of its kind is dropped.
struct BetaRequests {
  std::uint64_t next = 0;
  std::uint64_t load = 0;
  std::uint64_t check = 0;
};

// One game's window with what its handlers share. Owned by the registry for the run, so a
// closed window keeps its rows, its typed code and its accepted codes.
struct WindowEntry {
  WindowEntry(ui::GameSettingsWindow w, std::string id)
      : window(std::move(w)), game_id(std::move(id)) {}
  ui::GameSettingsWindow window;
  std::string game_id;
  std::shared_ptr<AcceptedBetaCodes> codes = std::make_shared<AcceptedBetaCodes>();
  std::vector<BetaItem> rows;
  BetaRequests requests;
  // The registry that owns the entry, and the context of the latest opening that the handlers
  // act with (holding the registry weakly).
  std::weak_ptr<PropertiesWindows> registry;
  std::optional<WindowContext> owner;
  // The latest opening: the folder facts of an earlier one that arrive later are dropped.
  std::uint64_t fill_serial = 0;
  core::http::ClientOptions http;
};

namespace {

// The game's entry while its registry lives.
WindowEntry* entry_of(const std::weak_ptr<PropertiesWindows>& registry,
                      const std::string& game_id) {
  auto held = registry.lock();
  if (!held) return nullptr;
  auto it = held->windows.find(game_id);
  return it == held->windows.end() ? nullptr : it->second.get();
}

// The context of the entry's handlers (the registry lives while the entry is reached).
HandlerContext ctx_of(const WindowEntry& e) {
  if (e.owner)
    if (auto ctx = e.owner->get()) return *ctx;
  return HandlerContext();
}

void set_rows(WindowEntry& e, std::vector<BetaItem> rows) {
  e.rows = std::move(rows);
  auto model = std::make_shared<ui::RowModel<BetaItem>>();
  model->set_rows(e.rows);
  e.window.set_betas(std::move(model));
}

content_api::ContentApiClient content_client(const WindowEntry& e, std::string token) {
  std::string api_url = ctx_of(e).app_state->with([](AppStateData& d) { return d.config.api_url; });
  return content_api::ContentApiClient(std::move(api_url), std::move(token), e.http);
}

std::optional<std::string> session_token(const AppStateData& d) {
  if (d.config.offline_mode || !d.config.auth_token || d.config.auth_token->empty())
    return std::nullopt;
  return *d.config.auth_token;
}

void finish_request(WindowEntry& e) {
  e.window.set_betas_busy(e.requests.load != 0 || e.requests.check != 0);
}

// The outcome of a save of the window's options.
void show_saved(const WindowEntry& e, const base::Status& saved, bool no_terminal) {
  const ui::GameSettingsWindow& w = e.window;
  if (!saved) {
    w.set_launch_options_error(std::string(kSaveFailedPrefix) + saved.error().message());
    w.set_status_message("");
    return;
  }
  w.set_launch_options_error("");
  w.set_status_message(no_terminal ? kSavedWithoutTerminalText : kSavedText);
}

void save_properties(WindowEntry& e, const std::string& text, bool show_console) {
  const ui::GameSettingsWindow& w = e.window;
  const std::string options(base::text::trim(text));
  if (auto parsed = core::launch::launch_options::parse(options); !parsed) {
    w.set_launch_options_error(std::string(kInvalidOptionsPrefix) + parsed.error().message());
    w.set_status_message("");
    return;
  }
  auto config = ctx_of(e).app_state->with([&](AppStateData& d) {
    auto& all = d.config.game_settings;
    core::config::GameLaunchSettings kept;
    if (auto it = all.find(e.game_id); it != all.end()) kept = it->second;
    if (options.empty() && !show_console && kept.branch.empty() &&
        kept.branch_code_fallback.empty()) {
      all.erase(e.game_id);
    } else {
      kept.launch_options = options;
      kept.show_console = show_console;
      all[e.game_id] = kept;
    }
    return d.config;
  });
  // The console option copies the game's output to the launcher's own terminal: say so when
  // there is none to see it.
  const bool no_terminal = show_console && !platform::process::OutputFile::stdout_is_terminal();
  // Written by the save queue; the outcome shows once the write is done.
  save_config_then(ctx_of(e), std::move(config),
                   [registry = e.registry, id = e.game_id, show_console,
                    no_terminal](const base::Status& saved) {
                     if (saved)
                       kLogger.info(
                           "Game properties saved",
                           {{"game_id", id}, {"show_console", show_console ? "true" : "false"}});
                     ui::post([registry, id, saved, no_terminal] {
                       if (WindowEntry* e = entry_of(registry, id))
                         show_saved(*e, saved, no_terminal);
                     });
                   });
}

// Why the game's files may not be verified, moved or switched to another version now (the rule
// of a move: the game runs, or any job holds its folders); empty when nothing blocks.
std::string block_reason(core::library::GameJobs& jobs, const std::string& game_id) {
  auto refused = jobs.refusal(core::GameId(game_id), core::library::kFileWork);
  return refused ? std::string(refused->reason) : std::string();
}

// The block reason of the window's game now; an empty text when nothing blocks. A refusal
// shows it in the window.
std::string refuse_maintenance(WindowEntry& e) {
  std::string reason = block_reason(ctx_of(e).app_state->jobs(), e.game_id);
  if (!reason.empty()) e.window.set_blocked_reason(reason);
  return reason;
}

void verify_files(WindowEntry& e) {
  if (!refuse_maintenance(e).empty()) return;
  const auto& main = ctx_of(e).main_window;
  if (main.expired()) return;
  ui::navigate(main, ui::Page::Library);
  if (auto library = ui::LibraryArea::of(main)) {
    library->invoke_select_game(e.game_id);
    library->invoke_recheck_selected_game();
  }
  ui::restore_window(main);
}

void move_install(WindowEntry& e) {
  if (!refuse_maintenance(e).empty()) return;
  const auto& main = ctx_of(e).main_window;
  auto library = ui::LibraryArea::of(main);
  if (!library) return;
  library->invoke_open_move_install_dialog(e.game_id);
  ui::restore_window(main);
}

void browse_local_files(const WindowEntry& e) {
  auto config = ctx_of(e).app_state->with([](AppStateData& d) { return d.config; });
  if (auto dir = core::config::game_dir(config, e.game_id)) open_folder(*dir, ctx_of(e));
}

void open_logs_folder(const WindowEntry& e) {
  open_folder(game_session::game_log_path(e.game_id).parent_path(), ctx_of(e));
}

void apply_betas(WindowEntry& e, std::uint64_t request,
                 const base::Result<std::vector<content_api::BranchInfo>>& listed,
                 const std::string& saved_branch) {
  if (request != e.requests.load) return;
  e.requests.load = 0;
  finish_request(e);
  if (!listed) {
    e.window.set_betas_message(std::string(kLoadBetasFailedPrefix) + listed.error().chain());
    return;
  }
  set_rows(e, with_saved_branch(to_beta_items(*listed), saved_branch));
}

void load_betas(WindowEntry& e) {
  const ui::GameSettingsWindow& w = e.window;
  w.set_betas_message("");
  auto [token, saved_branch] = ctx_of(e).app_state->with([&](AppStateData& d) {
    auto it = d.config.game_settings.find(e.game_id);
    return std::pair{session_token(d),
                     it == d.config.game_settings.end() ? std::string() : it->second.branch};
  });
  if (!token) {
    w.set_betas_message(kSignInForBetasText);
    return;
  }
  if (ctx_of(e).runtime == nullptr) return;
  const std::uint64_t request = ++e.requests.next;
  e.requests.load = request;
  w.set_betas_busy(true);
  // The list is asked with the account's token: the account's work, answered only while it lasts.
  ctx_of(e).start([client = content_client(e, *token), id = e.game_id, registry = e.registry,
                   saved_branch, request, weak = w.as_weak()] {
    auto listed = content_api::list_branches(client, id);
    ui::post_to(weak, [listed = std::move(listed), saved_branch, request, registry,
                       id](const ui::GameSettingsWindow&) {
      if (WindowEntry* e = entry_of(registry, id)) apply_betas(*e, request, listed, saved_branch);
    });
  });
}

void apply_beta_code_result(WindowEntry& e, std::uint64_t request,
                            const base::Result<content_api::BranchInfo>& checked,
                            const std::string& code) {
  if (request != e.requests.check) return;
  e.requests.check = 0;
  finish_request(e);
  const ui::GameSettingsWindow& w = e.window;
  if (!checked) {
    w.set_betas_message(checked.error().chain());
    return;
  }
  {
    std::lock_guard lock(e.codes->mutex);
    e.codes->codes[checked->name] = code;
  }
  set_rows(e, with_unlocked_branch(e.rows, *checked));
  w.set_selected_branch(checked->name);
  w.set_beta_code("");
  w.set_betas_message("Código aceito: beta \"" + checked->name +
                      "\" liberada. Clique em Usar esta versão.");
}

void check_beta_code(WindowEntry& e, const std::string& typed) {
  const std::string code(base::text::trim(typed));
  // An empty code is never sent: the window's button stays disabled for it.
  if (code.empty() || ctx_of(e).runtime == nullptr) return;
  std::string token =
      ctx_of(e).app_state->with([](AppStateData& d) { return session_token(d).value_or(""); });
  const std::uint64_t request = ++e.requests.next;
  e.requests.check = request;
  e.window.set_betas_busy(true);
  ctx_of(e).start([client = content_client(e, std::move(token)), id = e.game_id,
                   registry = e.registry, code, request, weak = e.window.as_weak()] {
    auto checked = content_api::check_branch_code(client, id, code);
    ui::post_to(weak, [checked = std::move(checked), code, request, registry,
                       id](const ui::GameSettingsWindow&) {
      if (WindowEntry* e = entry_of(registry, id))
        apply_beta_code_result(*e, request, checked, code);
    });
  });
}

void select_version(WindowEntry& e, const std::string& branch) {
  if (!refuse_maintenance(e).empty()) return;
  std::optional<std::string> code;
  {
    std::lock_guard lock(e.codes->mutex);
    if (auto it = e.codes->codes.find(branch); it != e.codes->codes.end()) code = it->second;
  }
  choose_branch(ctx_of(e), core::GameId(e.game_id), branch, code,
                [registry = e.registry, id = e.game_id, branch](const BranchChoice& choice) {
                  WindowEntry* e = entry_of(registry, id);
                  if (e == nullptr) return;
                  e->window.set_current_branch(branch);
                  e->window.set_betas_message(choice.message);
                  if (choice.selected && ctx_of(*e).runtime != nullptr)
                    ctx_of(*e).services->library->refresh_selected_game(e->http);
                });
}

void register_callbacks(const std::shared_ptr<WindowEntry>& entry) {
  const ui::GameSettingsWindow& w = entry->window;
  // The registry owns the entry for the run; the handlers find it by id.
  const std::string id = entry->game_id;
  const std::weak_ptr<PropertiesWindows> registry = entry->registry;
  w.on_save([registry, id](const std::string& text, bool console) {
    if (WindowEntry* e = entry_of(registry, id)) save_properties(*e, text, console);
  });
  w.on_close([registry, id] {
    if (WindowEntry* e = entry_of(registry, id)) e->window.hide();
  });
  w.on_minimize([registry, id] {
    if (WindowEntry* e = entry_of(registry, id))
      if (QQuickWindow* win = e->window.window()) win->showMinimized();
  });
  w.on_open_logs_folder([registry, id] {
    if (WindowEntry* e = entry_of(registry, id)) open_logs_folder(*e);
  });
  w.on_browse_local_files([registry, id] {
    if (WindowEntry* e = entry_of(registry, id)) browse_local_files(*e);
  });
  w.on_verify_files([registry, id] {
    if (WindowEntry* e = entry_of(registry, id)) verify_files(*e);
  });
  w.on_move_install([registry, id] {
    if (WindowEntry* e = entry_of(registry, id)) move_install(*e);
  });
  w.on_load_betas([registry, id] {
    if (WindowEntry* e = entry_of(registry, id)) load_betas(*e);
  });
  w.on_check_beta_code([registry, id](const std::string& code) {
    if (WindowEntry* e = entry_of(registry, id)) check_beta_code(*e, code);
  });
  w.on_select_version([registry, id](const std::string& branch) {
    if (WindowEntry* e = entry_of(registry, id)) select_version(*e, branch);
  });
}

// The opening's values, read under the AppState lock.
struct Snapshot {
  std::string name;
  core::config::GameLaunchSettings settings;
  // The configuration copied under the lock; the game's folder is resolved from it after.
  core::config::LauncherConfig config;
  std::optional<fs::path> dir;
  std::string blocked;
};

// What the installed-files tab reads from the game's folder.
struct FolderFacts {
  std::optional<std::string> version;
  std::string free_space;
};

FolderFacts folder_facts(const fs::path& dir) {
  return {core::content::read_installed_version(dir), free_space_text(dir)};
}

void apply_folder_facts(const std::weak_ptr<PropertiesWindows>& registry, const std::string& id,
                        std::uint64_t serial, const FolderFacts& facts) {
  WindowEntry* e = entry_of(registry, id);
  if (e == nullptr || e->fill_serial != serial) return;
  const ui::GameSettingsWindow& w = e->window;
  w.set_is_installed(facts.version.has_value());
  w.set_installed_version(facts.version ? "v" + *facts.version : std::string());
  w.set_free_space_text(facts.free_space);
}

void fill(WindowEntry& e) {
  const ui::GameSettingsWindow& w = e.window;
  Snapshot s = ctx_of(e).app_state->with([&](AppStateData& d) {
    Snapshot out;
    out.name = e.game_id;
    for (const auto& g : d.catalog.games)
      if (g.id == e.game_id) {
        out.name = g.name;
        break;
      }
    if (auto it = d.config.game_settings.find(e.game_id); it != d.config.game_settings.end())
      out.settings = it->second;
    out.config = d.config;
    return out;
  });
  s.blocked = block_reason(ctx_of(e).app_state->jobs(), e.game_id);
  if (auto dir = core::config::game_dir(s.config, e.game_id)) s.dir = *dir;
  const std::string branch = s.settings.branch.empty() ? "default" : s.settings.branch;
  w.set_game_id(e.game_id);
  w.set_game_name(s.name);
  w.set_current_branch(branch);
  w.set_selected_branch(branch);
  w.set_betas_message("");
  w.set_launch_options(s.settings.launch_options);
  w.set_show_console(s.settings.show_console);
  w.set_launch_options_error("");
  w.set_status_message("");
  w.set_log_path(game_session::game_log_path(e.game_id).string());
  w.set_is_windows(std::string_view(platform::keys::kContent) == "windows");
  w.set_install_path(s.dir ? s.dir->string() : std::string());
  w.set_blocked_reason(s.blocked);
  w.set_install_size_text(kMeasuringText);
  // The installed version, the free space and the size read the disk: off the UI thread when
  // there is a runtime. The window shows its last known facts of the game meanwhile.
  const std::uint64_t serial = ++e.fill_serial;
  if (!s.dir) return apply_folder_facts(e.registry, e.game_id, serial, FolderFacts{});
  if (ctx_of(e).runtime == nullptr)
    return apply_folder_facts(e.registry, e.game_id, serial, folder_facts(*s.dir));
  ctx_of(e).start_process_work([dir = *s.dir, registry = e.registry, id = e.game_id, serial] {
    ui::post([registry, id, serial, facts = folder_facts(dir)] {
      apply_folder_facts(registry, id, serial, facts);
    });
    std::string size = base::text::format_disk_size(core::library::measure_install_size(dir));
    ui::post([registry, id, serial, size = std::move(size)] {
      WindowEntry* e = entry_of(registry, id);
      if (e != nullptr && e->fill_serial == serial) e->window.set_install_size_text(size);
    });
  });
}

}  // namespace

std::string free_space_text(const fs::path& folder) {
  const auto space = core::config::disk_space(folder);
  if (!space) return {};
  return base::text::format_disk_size(space->free) + " livres de " +
         base::text::format_disk_size(space->total);
}

void open_folder(const fs::path& folder, const HandlerContext& ctx) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  (void)notices::open_url(
      ctx.notices, ctx.main_window,
      QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString().toStdString());
}

void show_game_settings_window(const core::GameId& game_id, const HandlerContext& ctx,
                               core::http::ClientOptions http) {
  auto& windows = ctx.areas->windows->properties->windows;
  auto it = windows.find(game_id.str());
  if (it == windows.end()) {
    auto created = ui::GameSettingsWindow::create();
    if (!created) {
      kLogger.error("Falha ao criar GameSettingsWindow: " + created.error().chain());
      return;
    }
    auto entry = std::make_shared<WindowEntry>(*created, game_id.str());
    entry->registry = ctx.areas->windows->properties.get();
    it = windows.emplace(game_id.str(), entry).first;
    register_callbacks(entry);
  }
  WindowEntry& e = *it->second;
  // The handlers act with the context of the latest opening.
  e.owner.emplace(ctx);
  e.http = std::move(http);
  fill(e);
  if (!e.window.is_hidden())
    e.window.restore_window();
  else
    e.window.set_current_tab(0);
  e.window.show();
}

std::optional<ui::GameSettingsWindow> game_settings_window(const HandlerContext& ctx,
                                                           const core::GameId& game_id) {
  if (WindowEntry* e = entry_of(ctx.areas->windows->properties.get(), game_id.str()))
    return e->window;
  return std::nullopt;
}

namespace {

// Every window's blocked_reason from the jobs owner now (UI thread); nothing once the registry
// is gone.
void refresh_block_reasons(const std::weak_ptr<PropertiesWindows>& registry, AppState& state) {
  auto held = registry.lock();
  if (!held) return;
  for (const auto& [id, entry] : held->windows)
    entry->window.set_blocked_reason(block_reason(state.jobs(), id));
}

// Points the jobs owner's change hook at one refresh of the windows: a change posts it unless
// one is still on its way, and the refresh reads the owner as it is when it runs.
void follow_block_changes(const HandlerContext& ctx) {
  auto posted = std::make_shared<std::atomic<bool>>(false);
  ctx.app_state->jobs().on_change([registry = std::weak_ptr(ctx.areas->windows->properties.get()),
                                   state = std::weak_ptr(ctx.app_state), posted] {
    if (posted->exchange(true)) return;
    // The reasons belong to no account: the guard of an account's work never drops the post
    // (a dropped one would hold off every later refresh).
    const ui::PostGuard unguarded([] { return true; });
    ui::post([registry, state, posted] {
      posted->store(false);
      if (auto live = state.lock()) refresh_block_reasons(registry, *live);
    });
  });
}

}  // namespace

void register_callbacks(const ui::LibraryArea& library, const HandlerContext& ctx,
                        core::http::ClientOptions http) {
  follow_block_changes(ctx);
  library.on_open_game_properties([ctx, http](const std::string& game_id) {
    if (!core::config::is_safe_game_id(game_id)) return;
    show_game_settings_window(core::GameId(game_id), ctx, http);
  });
}

}  // namespace halvolauncher::handlers::game_settings
