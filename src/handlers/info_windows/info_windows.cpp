#include "handlers/info_windows/info_windows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QUrl>
#include <atomic>
#include <system_error>

#include "context/notices.h"
#include "core/config/library.h"
#include "core/config/store.h"
#include "core/logging/logging.h"
#include "core/system_info.h"
#include "platform/atomic_file.h"
#include "platform/executable.h"
#include "platform/system_info.h"
#include "self_update/self_update.h"
#include "ui/post.h"
#include "ui/row_model.h"
#include "ui/system_info_row.h"
#include "ui/window_buttons.h"
#include "version.h"

namespace halvolauncher::handlers::info_windows {
namespace {

namespace fs = std::filesystem;
namespace si = core::system_info;
constexpr core::logging::Logger kLogger{"halvolauncher::handlers::info_windows"};

void show_window(QQuickWindow* window, const auto& facade) {
  if (window != nullptr) facade.restore_window();
  facade.show();
  if (facade.is_hidden()) kLogger.error("Falha ao mostrar janela: the window could not be shown");
}

std::vector<ui::SystemInfoRow> report_rows(const si::SystemReport& report) {
  std::vector<ui::SystemInfoRow> rows;
  for (const auto& section : report.sections) {
    rows.push_back({section.title, "", true});
    for (const auto& row : section.rows) rows.push_back({row.label, row.value, false});
  }
  return rows;
}

void set_status(const ui::SystemInfoWindow& w, std::string_view text, bool error) {
  w.set_status_error(error);
  w.set_status_text(text);
}

void save_report(const ui::SystemInfoWindow& window, const HandlerContext& ctx) {
  set_status(window, "", false);
  ctx.start_process_work([text = window.get_report_text(), weak = window.as_weak(), ctx] {
    const fs::path logs = core::logging::logs_dir();
    auto saved = save_system_report(text, logs);
    ui::post_to(weak, [saved = std::move(saved), logs, ctx](const ui::SystemInfoWindow& w) {
      if (!saved) {
        kLogger.warn("Could not save the system report: " + saved.error().chain());
        set_status(w, std::string(kSaveFailedPrefix) + saved.error().chain(), true);
        return;
      }
      set_status(w, std::string(kSavedPrefix) + saved->string(), false);
      notices::open_url(
          ctx.notices, ctx.main_window,
          QUrl::fromLocalFile(QString::fromStdString(logs.string())).toString().toStdString());
    });
  });
}

void copy_report(const ui::SystemInfoWindow& w) {
  const QString text = w.state().report_text();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) {
    set_status(w, kCopyFailedText, true);
    return;
  }
  clipboard->setText(text);
  if (clipboard->text() == text)
    set_status(w, kCopiedText, false);
  else
    set_status(w, kCopyFailedText, true);
}

void fill_about_update(const ui::AboutWindow& w, const std::optional<LauncherUpdateInfo>& pending) {
  w.set_update_available(pending.has_value());
  w.set_update_status(pending ? "Nova versão disponível: v" + pending->version
                              : std::string(kNoPendingText));
}

}  // namespace

std::string about_link(std::string_view origin, std::string_view key) {
  std::string url(origin);
  if (key == "about") return url + "/sobre";
  if (key == "support") return url + "/suporte";
  return url;
}

std::string platform_text() {
  return std::string(platform::system_info::os_word()) + " " +
         std::string(platform::system_info::architecture());
}

void show_about_window(const HandlerContext& ctx) {
  auto& slot = ctx.areas->windows->info->about;
  if (!slot.get()) {
    auto created = ui::AboutWindow::create();
    if (!created) {
      kLogger.error("Falha ao criar AboutWindow: " + created.error().chain());
      return;
    }
    auto weak = created->as_weak();
    ui::hide_on_close(*created);
    const WindowContext c(ctx);
    created->on_open_link([c](const std::string& key) {
      auto full = c.get();
      if (!full) return;
      const std::string origin = full->app_state->with(
          [](AppStateData& d) { return core::config::public_site_url(d.config); });
      notices::open_url(full->notices, full->main_window, about_link(origin, key));
    });
    created->on_check_for_updates([weak, c] {
      if (auto w = weak.upgrade()) w->hide();
      if (auto full = c.get(); full && full->self_update) full->self_update->check_now();
    });
    created->on_open_system_info([c] {
      if (auto full = c.get()) show_system_info_window(*full);
    });
    slot.set(*created);
  }
  const ui::AboutWindow& w = *slot.get();
  w.set_version(kVersion);
  w.set_platform(platform_text());
  fill_about_update(w, ctx.self_update ? ctx.self_update->pending() : std::nullopt);
  show_window(w.window(), w);
}

void refresh_about_update(const InfoWindows& windows,
                          const std::optional<LauncherUpdateInfo>& pending) {
  if (auto& about = windows.about.get()) fill_about_update(*about, pending);
}

void show_system_info_window(const HandlerContext& ctx) {
  auto& slot = ctx.areas->windows->info->system_info;
  if (!slot.get()) {
    auto created = ui::SystemInfoWindow::create();
    if (!created) {
      kLogger.error("Falha ao criar SystemInfoWindow: " + created.error().chain());
      return;
    }
    auto weak = created->as_weak();
    ui::hide_on_close(*created);
    ui::minimize_on_request(*created);
    const WindowContext c(ctx);
    created->on_refresh([weak, c] {
      auto w = weak.upgrade();
      if (auto full = c.get(); w && full) refresh_system_info(*w, *full);
    });
    created->on_save_report([weak, c] {
      auto w = weak.upgrade();
      if (auto full = c.get(); w && full) save_report(*w, *full);
    });
    created->on_copy_report([weak] {
      if (auto w = weak.upgrade()) copy_report(*w);
    });
    slot.set(*created);
  }
  refresh_system_info(*slot.get(), ctx);
  show_window(slot.get()->window(), *slot.get());
}

void refresh_system_info(const ui::SystemInfoWindow& window, const HandlerContext& ctx) {
  window.set_busy(true);
  set_status(window, "", false);
  const std::uint64_t sequence = ++ctx.areas->windows->info->report_sequence;
  si::ReportInputs inputs;
  inputs.version = kVersion;
  inputs.config_file = core::config::config_path();
  inputs.logs_dir = core::logging::logs_dir();
  if (ctx.app_state)
    inputs.library_folders = ctx.app_state->with(
        [](AppStateData& d) { return core::config::library_folders(d.config); });
  if (auto exe = platform::executable::running()) inputs.executable = *exe;
  ctx.start_process_work([inputs = std::move(inputs), weak = window.as_weak(),
                          held = std::weak_ptr(ctx.areas->windows->info.get()), sequence] {
    auto report = si::build_report(inputs, platform::system_info::collect());
    auto text = si::render_report(report);
    auto rows = report_rows(report);
    ui::post_to(weak, [text = std::move(text), rows = std::move(rows), held,
                       sequence](const ui::SystemInfoWindow& w) mutable {
      auto windows = held.lock();
      if (!windows || sequence != windows->report_sequence) return;
      auto model = std::make_shared<ui::RowModel<ui::SystemInfoRow>>();
      model->set_rows(std::move(rows));
      w.set_rows(std::move(model));
      w.set_report_text(text);
      w.set_busy(false);
    });
  });
}

base::Result<fs::path> save_system_report(const std::string& text, const fs::path& logs_dir) {
  std::error_code ec;
  fs::create_directories(logs_dir, ec);
  if (ec) return base::fail("não foi possível criar a pasta " + logs_dir.string(), ec.message());
  const fs::path file = logs_dir / si::kReportFileName;
  if (auto written = platform::atomic_file::write_atomic(file, text, 0644); !written)
    return base::fail(written.error());
  return file;
}

std::optional<ui::AboutWindow> about_window(const HandlerContext& ctx) {
  return ctx.areas->windows->info->about.get();
}
std::optional<ui::SystemInfoWindow> system_info_window(const HandlerContext& ctx) {
  return ctx.areas->windows->info->system_info.get();
}

void register_callbacks(const HandlerContext& ctx) {
  if (ctx.self_update)
    ctx.self_update->on_pending_changed([windows = std::weak_ptr(ctx.areas->windows->info.get())](
                                            const std::optional<LauncherUpdateInfo>& p) {
      if (auto w = windows.lock()) refresh_about_update(*w, p);
    });
}

}  // namespace halvolauncher::handlers::info_windows
