#include "handlers/settings/settings.h"

#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "base/text.h"
#include "context/notices.h"
#include "core/config/library.h"
#include "core/config/store.h"
#include "core/http.h"
#include "core/launch/launch_options.h"
#include "core/logging/logging.h"
#include "core/setup/self_install.h"
#include "handlers/settings/setup_wizard.h"
#include "platform/dirs.h"
#include "ui/pickers.h"
#include "ui/post.h"
#include "ui/row_model.h"
#include "ui/window_buttons.h"
#include "ui/windows/library_area.h"

namespace halvolauncher::handlers::settings {
namespace {

namespace fs = std::filesystem;
namespace config = core::config;
namespace text = base::text;
using notices::NoticeKind;
constexpr core::logging::Logger kLogger{kLog};

void notice(const HandlerContext& ctx, std::string_view title, std::string_view message,
            NoticeKind kind) {
  if (ctx.main_window.expired()) return;
  notices::show_notification(*ctx.notices, ctx.main_window, title, message, "", kind,
                             notices::kLauncherIcon);
}

std::shared_ptr<QAbstractItemModel> rows_model(std::vector<ui::LibraryFolderItem> rows) {
  auto model = std::make_shared<ui::RowModel<ui::LibraryFolderItem>>();
  model->set_rows(std::move(rows));
  return model;
}

// Computes the rows on the blocking pool and hands them to `apply` on the UI thread when no
// newer computation of the same list started meanwhile. With `apply_label`, the selected game's
// folder label (a look on disk too) goes to it first, likewise, while that game is still the
// selected one.
void compute_rows(const HandlerContext& ctx, std::uint64_t SettingsWindows::*counter,
                  std::function<void(std::shared_ptr<QAbstractItemModel>)> apply,
                  std::function<void(const std::string&)> apply_label = nullptr) {
  const std::uint64_t sequence = ++(ctx.areas->windows->settings.get().get()->*counter);
  // The copy of a large catalog is work too: it is taken on the pool thread.
  ctx.start_process_work(
      [app_state = ctx.app_state, held = std::weak_ptr(ctx.areas->windows->settings.get()), counter,
       sequence, apply = std::move(apply), apply_label = std::move(apply_label)] {
        auto [cfg, catalog, selected] = app_state->with([](AppStateData& d) {
          return std::tuple{d.config, d.catalog, d.selected_game_id.str()};
        });
        if (apply_label)
          ui::post([app_state, held, counter, sequence, apply_label, game = selected,
                    label = selected_game_library_label(cfg, selected)] {
            auto windows = held.lock();
            if (!windows || windows.get()->*counter != sequence) return;
            if (app_state->with([](AppStateData& d) { return d.selected_game_id.str(); }) != game)
              return;
            apply_label(label);
          });
        auto rows = library_folder_rows(cfg, catalog);
        ui::post([rows = std::move(rows), held, counter, sequence, apply]() mutable {
          auto windows = held.lock();
          if (!windows || windows.get()->*counter != sequence) return;
          apply(rows_model(std::move(rows)));
        });
      });
}

bool is_library_folder(const config::LauncherConfig& cfg, const fs::path& folder) {
  for (const auto& f : cfg.library_folders)
    if (fs::path(f.path).lexically_normal() == folder.lexically_normal()) return true;
  std::error_code ec;
  for (const auto& f : cfg.library_folders)
    if (fs::equivalent(f.path, folder, ec)) return true;
  return false;
}

void refresh_views(const HandlerContext& ctx) {
  if (auto& w = ctx.areas->windows->settings->settings.get()) refresh_settings_window(*w, ctx);
  refresh_storage_view(ctx);
}

// A folder action: its edit of the shared configuration runs in core on the blocking pool
// (checks and file work off the AppState lock), a success is saved through the save queue, and
// back on the UI thread both views are refilled before `show` gets the outcome.
void run_folder_action(const HandlerContext& ctx,
                       std::function<base::Status(config::LauncherConfig&)> action,
                       std::function<void(const HandlerContext&, const base::Status&)> show) {
  ctx.start_process_work([ctx, action = std::move(action), show = std::move(show)] {
    base::Status outcome;
    auto after = config::edit_shared_library_folders(
        shared_config(ctx), [&](config::LauncherConfig& cfg) { outcome = action(cfg); });
    if (outcome) save_config(ctx, std::move(after));
    ui::post([ctx, outcome = std::move(outcome), show] {
      refresh_views(ctx);
      show(ctx, outcome);
    });
  });
}

}  // namespace

std::vector<ui::LibraryFolderItem> library_folder_rows(const config::LauncherConfig& cfg,
                                                       const core::content::GameCatalog& catalog) {
  std::vector<std::string> ids;
  for (const auto& g : catalog.games) ids.push_back(g.id);
  std::vector<ui::LibraryFolderItem> rows;
  for (const auto& folder : config::library_folders(cfg)) {
    ui::LibraryFolderItem row;
    if (auto space = config::disk_space(folder.path)) {
      row.free_space = text::format_disk_size(space->free);
      row.total_space = text::format_disk_size(space->total);
      if (space->total > 0 && space->free <= space->total)
        row.used_fraction = std::min(1.0f, static_cast<float>(space->total - space->free) /
                                               static_cast<float>(space->total));
    }
    std::vector<std::string> names;
    for (const auto& id : config::installed_games_in_folder(folder.path, ids))
      for (const auto& g : catalog.games)
        if (g.id == id) {
          names.push_back(g.name);
          break;
        }
    row.game_count = static_cast<int>(names.size());
    if (names.empty()) {
      row.games_text = std::string(kNoGamesText);
    } else {
      row.games_text = std::to_string(names.size()) + " jogo(s): ";
      for (std::size_t i = 0; i < names.size(); ++i) row.games_text += (i ? ", " : "") + names[i];
    }
    row.path = text::decode_utf8_lossy(folder.path.native());
    row.label = folder.label;
    row.is_default = folder.is_default;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string selected_game_library_label(const config::LauncherConfig& cfg,
                                        std::string_view game_id) {
  auto folder = config::library_folder_of_game(cfg, game_id);
  if (!folder) return "Principal";
  auto parts = [](const fs::path& p) {
    std::vector<std::string> out;
    for (const auto& c : p)
      if (!c.empty() && c != ".") out.push_back(c.string());
    return out;
  };
  for (const auto& f : config::library_folders(cfg))
    if (parts(f.path) == parts(*folder)) return f.label;
  auto name = folder->filename();
  if (name.empty()) name = folder->parent_path().filename();
  if (name.empty() || name == "/") return "Principal";
  return text::decode_utf8_lossy(name.native());
}

std::string join_launch_args(const std::vector<std::string>& args) {
  std::string out;
  for (const auto& arg : args) {
    if (!out.empty()) out += ' ';
    auto alone = core::launch::launch_options::split_command_line(arg);
    const bool plain = alone && alone->size() == 1 && (*alone)[0] == arg &&
                       arg.find_first_of("\"'\\") == std::string::npos;
    if (plain) {
      out += arg;
      continue;
    }
    out += '"';
    for (char c : arg) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

base::Result<std::vector<std::string>> split_launch_args(std::string_view line) {
  return core::launch::launch_options::split_command_line(line);
}

base::Result<std::string> checked_server_url(std::string_view raw) {
  std::string url(text::trim(raw));
  if (url.starts_with("https://") && url.size() > 8) return url;
  if (url.starts_with("http://")) {
    const QUrl parsed(QString::fromStdString(url));
    if (parsed.isValid() && core::http::is_loopback_host(parsed.host().toStdString())) return url;
  }
  return base::fail(std::string(kHttpsRequiredText));
}

void show_settings_window(const HandlerContext& ctx) {
  auto& slot = ctx.areas->windows->settings->settings;
  if (!slot.get()) {
    auto created = ui::SettingsWindow::create();
    if (!created) {
      kLogger.error("Falha ao instanciar SettingsWindow: " + created.error().chain());
      return;
    }
    auto weak = created->as_weak();
    ui::hide_on_close(*created);
    ui::minimize_on_request(*created);
    const WindowContext c(ctx);
    created->on_open_setup_wizard([weak, c] {
      if (auto w = weak.upgrade()) w->hide();
      if (auto full = c.get()) show_setup_wizard(*full);
    });
    created->on_save_settings([c](const std::string& url, const std::string& root,
                                  const std::string& args, bool start, bool update) {
      if (auto full = c.get()) save_settings(*full, SaveRequest{url, root, args, start, update});
    });
    created->on_browse_root_folder([weak, c] {
      auto full = c.get();
      if (!full) return;
      // The picker starts in the folder the field names.
      fs::path shown;
      if (auto w = weak.upgrade()) shown = std::string(text::trim(w->get_root_folder()));
      pick_folder(
          *full, std::string(kRootPickerTitle),
          [weak](fs::path chosen) {
            if (auto valid = config::check_folder_path(chosen); !valid) return;
            if (auto w = weak.upgrade()) w->set_root_folder(chosen.string());
          },
          shown);
    });
    created->on_add_library_folder([c] {
      auto full = c.get();
      if (!full) return;
      // The picker starts in the default library folder.
      const fs::path current = full->app_state->with(
          [](AppStateData& d) { return config::default_library_path(d.config); });
      pick_folder(
          *full, std::string(kAddPickerTitle),
          [c](fs::path chosen) {
            if (auto full = c.get()) add_library_folder_path(*full, chosen);
          },
          current);
    });
    created->on_open_folder([c](const std::string& path) {
      if (auto full = c.get()) open_folder(*full, path);
    });
    created->on_remove_library_folder([c](const std::string& path) {
      if (auto full = c.get()) remove_library_folder(*full, path);
    });
    created->on_set_default_library_folder([c](const std::string& path) {
      if (auto full = c.get()) set_default_library_folder(*full, path);
    });
    slot.set(*created);
  }
  refresh_settings_window(*slot.get(), ctx);
  slot.show_or_raise();
}

void refresh_settings_window(const ui::SettingsWindow& w, const HandlerContext& ctx) {
  auto cfg = ctx.app_state->with([](AppStateData& d) { return d.config; });
  w.set_server_url(cfg.server_url);
  w.set_root_folder(text::decode_utf8_lossy(config::default_library_path(cfg).native()));
  w.set_launch_args(join_launch_args(cfg.extra_args));
  w.set_start_with_system(cfg.start_with_system);
  w.set_auto_update(cfg.auto_update);
  compute_rows(ctx, &SettingsWindows::settings_rows, [weak = w.as_weak()](auto model) {
    if (auto win = weak.upgrade()) win->set_library_folders(std::move(model));
  });
}

void refresh_storage_view(const HandlerContext& ctx) {
  auto library = ui::LibraryArea::of(ctx.main_window);
  if (!library || !ctx.app_state) return;
  compute_rows(
      ctx, &SettingsWindows::main_rows,
      [weak = ctx.main_window](auto model) {
        if (auto m = ui::LibraryArea::of(weak)) m->set_library_folders(std::move(model));
      },
      [weak = ctx.main_window](const std::string& label) {
        if (auto m = ui::LibraryArea::of(weak)) m->set_selected_game_library_label(label);
      });
}

void LibraryFoldersWork::refresh_main_library_folders() {
  if (auto ctx = ctx_.get()) refresh_storage_view(*ctx);
}

void save_settings(const HandlerContext& ctx, SaveRequest request) {
  auto refuse = [&](const std::string& message) {
    notice(ctx, kSaveErrorTitle, message, NoticeKind::Error);
  };
  auto url = checked_server_url(request.server_url);
  if (!url) return refuse(url.error().message());
  auto args = split_launch_args(request.launch_args);
  if (!args) return refuse(args.error().message());
  const fs::path root(std::string(text::trim(request.root_folder)));
  if (auto valid = config::check_folder_path(root); !valid) return refuse(valid.error().message());

  ctx.start_process_work([ctx, url = std::move(*url), args = std::move(*args), root, request] {
    std::vector<std::string> failures;
    // The root folder's checks and file work run on a copy, off the lock.
    if (!root.empty())
      config::edit_shared_library_folders(shared_config(ctx), [&](config::LauncherConfig& cfg) {
        failures.clear();
        if (!is_library_folder(cfg, root))
          if (auto added = config::add_library_folder_to(cfg, root); !added)
            failures.push_back(added.error().message());
        if (is_library_folder(cfg, root)) {
          if (auto made = config::make_default_library_folder(cfg, root); !made)
            failures.push_back(made.error().message());
        }
        cfg.install_dir = config::default_library_path(cfg);
      });
    const config::LauncherConfig saved = ctx.app_state->with([&](AppStateData& d) {
      auto& cfg = d.config;
      cfg.server_url = url;
      cfg.extra_args = args;
      cfg.start_with_system = request.start_with_system;
      cfg.auto_update = request.auto_update;
      return cfg;
    });
    if (auto written = save_config_and_wait(ctx, saved); !written)
      failures.push_back(written.error().message());
    if (auto on = core::setup::sync_autostart(request.start_with_system); !on)
      failures.push_back(on.error().message());
    for (const auto& f : failures) kLogger.error("Settings save step failed: " + f);
    ui::post([ctx, failures = std::move(failures)] {
      if (auto& w = ctx.areas->windows->settings->settings.get()) {
        refresh_settings_window(*w, ctx);
        if (failures.empty()) w->hide();
      }
      refresh_storage_view(ctx);
      if (auto library = ui::LibraryArea::of(ctx.main_window)) {
        library->set_game_status_title(kSavedStatusTitle);
        if (failures.empty()) {
          notices::show_notification(*ctx.notices, ctx.main_window, kSavedTitle, kSavedMessage, "",
                                     NoticeKind::Success, notices::kLauncherIcon);
        } else {
          std::string message;
          for (std::size_t i = 0; i < failures.size(); ++i)
            message += (i ? "; " : "") + failures[i];
          notices::show_notification(*ctx.notices, ctx.main_window, kSaveErrorTitle, message, "",
                                     NoticeKind::Error, notices::kLauncherIcon);
        }
      }
      if (ctx.services) ctx.services->library->reload_catalog(ctx.app_state, ctx.main_window);
    });
  });
}

config::WithSharedConfig shared_config(const HandlerContext& ctx) {
  return [state = ctx.app_state](const std::function<void(config::LauncherConfig&)>& fn) {
    state->with([&](AppStateData& d) { fn(d.config); });
  };
}

void add_library_folder_path(const HandlerContext& ctx, const fs::path& folder) {
  run_folder_action(
      ctx,
      [folder](config::LauncherConfig& cfg) { return config::add_library_folder_to(cfg, folder); },
      [folder](const HandlerContext& ctx, const base::Status& added) {
        if (added)
          notice(ctx, "Pasta Adicionada", "Nova pasta adicionada: " + folder.string(),
                 NoticeKind::Success);
        else
          notice(ctx, "Erro ao Adicionar Pasta", added.error().message(), NoticeKind::Error);
      });
}

void remove_library_folder(const HandlerContext& ctx, const std::string& path) {
  run_folder_action(
      ctx,
      [path](config::LauncherConfig& cfg) {
        return config::remove_library_folder_from(cfg, fs::path(path));
      },
      [](const HandlerContext& ctx, const base::Status& removed) {
        if (removed)
          notice(ctx, "Pasta Removida", "Pasta de biblioteca removida com sucesso.",
                 NoticeKind::Info);
        else
          notice(ctx, "Não foi possível remover", removed.error().message(), NoticeKind::Error);
      });
}

void set_default_library_folder(const HandlerContext& ctx, const std::string& path) {
  run_folder_action(
      ctx,
      [path](config::LauncherConfig& cfg) {
        return config::make_default_library_folder(cfg, fs::path(path));
      },
      [path](const HandlerContext& ctx, const base::Status& made) {
        if (made)
          notice(ctx, "Biblioteca Padrão Atualizada",
                 "Novas instalações serão direcionadas para " + path, NoticeKind::Success);
        else
          notice(ctx, "Erro", made.error().message(), NoticeKind::Error);
      });
}

void open_folder(const HandlerContext& ctx, const std::string& path) {
  ctx.start_process_work([path, ctx] {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
      kLogger.warn("Could not create the folder to open",
                   {{"path", path}, {"error", ec.message()}});
      return;
    }
    ui::post([path, ctx] {
      notices::open_url(ctx.notices, ctx.main_window,
                        QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString());
    });
  });
}

fs::path picker_start_folder(const fs::path& candidate) {
  std::error_code ec;
  if (!candidate.empty() && candidate.is_absolute() && fs::is_directory(candidate, ec))
    return candidate;
  return platform::dirs::home().value_or(fs::path());
}

void pick_folder(const HandlerContext& ctx, const std::string& title,
                 std::function<void(fs::path)> done, const fs::path& start) {
  auto& windows = *ctx.areas->windows->settings.get();
  if (windows.picker_open) return;
  windows.picker_open = true;
  ui::pickers::open_folder(
      title,
      [held = std::weak_ptr(ctx.areas->windows->settings.get()),
       done = std::move(done)](std::optional<fs::path> chosen) {
        if (auto windows = held.lock()) windows->picker_open = false;
        if (chosen) done(*chosen);
      },
      picker_start_folder(start));
}

std::optional<ui::SettingsWindow> settings_window(const HandlerContext& ctx) {
  return ctx.areas->windows->settings->settings.get();
}
bool picker_open(const HandlerContext& ctx) { return ctx.areas->windows->settings->picker_open; }

}  // namespace halvolauncher::handlers::settings
