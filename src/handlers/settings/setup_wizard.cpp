/*
 * Walks the user through setup: fills and shows the wizard, installs the launcher with the chosen
 * folder and options, then opens the login or main window, hides the wizard or asks for shutdown.
 * The window's callbacks hold a WindowContext and do nothing once it yields no context. The
 * installation runs on the blocking pool and reports back by posting to the weakly held window;
 * success leads to show_done_page, whose step 4 cancel_setup later tests. wizard_first_start,
 * written at each showing, decides whether leaving the wizard may end the process.
 */
#include "handlers/settings/setup_wizard.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <filesystem>

#include "base/text.h"
#include "core/config/library.h"
#include "core/config/store.h"
#include "core/logging/logging.h"
#include "core/setup/self_install.h"
#include "handlers/settings/settings.h"
#include "lifecycle/lifecycle.h"
#include "ui/frame.h"
#include "ui/post.h"
#include "ui/window_buttons.h"

namespace halvolauncher::handlers::settings {
namespace {

namespace fs = std::filesystem;
namespace config = core::config;
constexpr core::logging::Logger kLogger{kLog};

// The text comparison also matches a folder that does not exist yet: "/games/x/../b" and
// "/games/b" normalize to the same path. fs::equivalent then catches other spellings of an
// existing directory, such as a symbolic link. When it fails it sets ec and returns false, so a
// missing folder counts as not listed instead of throwing.
bool is_library_folder(const config::LauncherConfig& cfg, const fs::path& folder) {
  std::error_code ec;
  for (const auto& f : cfg.library_folders)
    if (f.path.lexically_normal() == folder.lexically_normal() ||
        fs::equivalent(f.path, folder, ec))
      return true;
  return false;
}

// The installation on the blocking pool, then the configuration: the folder becomes a library
// folder and the default, the options are stored, and setup is completed once that is saved.
void run_setup_install(const HandlerContext& ctx, fs::path folder, bool desktop, bool menu,
                       bool start, bool auto_update, ui::Weak<ui::SetupWizardWindow> weak) {
  // The job outlives this call, so it owns copies of the folder and the options and holds the
  // window only weakly.
  ctx.start_process_work([ctx, folder = std::move(folder), desktop, menu, start, auto_update,
                          weak] {
    // Called from the worker. The status view need not outlive the call, so its text is copied
    // into the posted step.
    auto progress = [weak](std::string_view status, float fraction) {
      ui::post_to(weak, [status = std::string(status), fraction](const ui::SetupWizardWindow& w) {
        w.set_install_progress(fraction);
        w.set_status_text(status);
      });
    };
    // A default Status means success. The installation comes first, so when it fails neither the
    // folder nor the options are recorded.
    base::Status outcome;
    if (auto installed = core::setup::install_launcher(folder, desktop, menu, start, progress);
        !installed) {
      outcome = base::fail(installed.error());
    } else {
      // The folder's checks and file work run on a copy, off the lock.
      base::Status folder_step;
      config::edit_shared_library_folders(shared_config(ctx), [&](config::LauncherConfig& cfg) {
        // Cleared at the start of the edit, so that the result describes the latest run of this
        // callback if the edit is repeated.
        folder_step = {};
        // A folder that is already listed skips the add and only becomes the default, as when the
        // wizard is run again with the same choice.
        if (!is_library_folder(cfg, folder))
          folder_step = config::add_library_folder_to(cfg, folder);
        if (folder_step) folder_step = config::make_default_library_folder(cfg, folder);
        // Read back after the default has changed, so install_dir follows the library's own record
        // of the path. The wizard's folder field is filled from it at the next showing.
        if (folder_step) cfg.install_dir = config::default_library_path(cfg);
      });
      config::LauncherConfig saved;
      if (folder_step)
        saved = ctx.app_state->with([&](AppStateData& d) {
          auto& cfg = d.config;
          cfg.start_with_system = start;
          cfg.auto_update = auto_update;
          cfg.menu_shortcut = menu;
          config::LauncherConfig copy = cfg;
          // Only the copy to be written is marked completed. The shared record gets the flag after
          // the write has succeeded, so after a failed save cancel_setup still sees an unfinished
          // setup.
          copy.setup_completed = true;
          return copy;
        });
      // Must be tested before the save: after a failed folder step `saved` is still a default
      // configuration and must not be written.
      if (!folder_step) {
        outcome = folder_step;
      } else if (auto written = save_config_and_wait(ctx, saved); !written) {
        outcome = base::fail("Falha ao salvar a configuração", written.error());
      } else {
        ctx.app_state->with([](AppStateData& d) { d.config.setup_completed = true; });
      }
    }
    if (!outcome) {
      const std::string text = outcome.error().chain();
      kLogger.error("Setup wizard installation failed: " + text);
      // The step stays at 3, so the error appears on the installing page; the return skips the
      // done page and the storage refresh.
      ui::post_to(weak, [text](const ui::SetupWizardWindow& w) { w.set_error_text(text); });
      return;
    }
    // A plain post rather than post_to: the library folders have changed, so the storage view is
    // refreshed even when the wizard window is gone.
    ui::post([ctx, weak] {
      if (auto w = weak.upgrade()) show_done_page(ctx, *w);
      refresh_storage_view(ctx);
    });
  });
}

void hide_wizard(const SettingsWindows& windows) { windows.wizard.close(); }

}  // namespace

void show_done_page(const HandlerContext& ctx, const ui::SetupWizardWindow& w) {
  w.set_current_step(4);
  // Signed in, "Concluir" shows the main window, which exists already; signed out it opens the
  // login window, made here once the done page is on screen, so that the click only shows it.
  const bool signed_in =
      ctx.app_state->with([](AppStateData& d) { return has_stored_session(d.config); });
  QQuickWindow* window = w.window();
  // Without a native window there is no frame to wait for. finish_setup asks for the login window
  // in either case, prepared or not.
  if (signed_in || !ctx.services || window == nullptr) return;
  // The connection handle is shared because the lambda needs it before connect has returned it.
  // frameSwapped comes with each frame, so the first run disconnects. It may be emitted on the
  // render thread; the queued connection moves the work to the window's thread.
  auto once = std::make_shared<QMetaObject::Connection>();
  *once = QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [once, weak = WindowContext(ctx)] {
        QObject::disconnect(*once);
        if (auto live = weak.get()) live->services->account->prepare_login_window();
      },
      Qt::QueuedConnection);
}

// Callbacks are connected only when the window is created. Everything after that block runs at
// each showing, so a reused window starts from the current configuration without the error,
// progress or step of an earlier run.
void show_setup_wizard(const HandlerContext& ctx, bool first_start) {
  auto& s = *ctx.areas->windows->settings.get();
  if (!s.wizard.get()) {
    auto created = ui::SetupWizardWindow::create();
    if (!created) {
      kLogger.error("Falha ao instanciar SetupWizardWindow: " + created.error().chain());
      return;
    }
    auto weak = created->as_weak();
    const WindowContext c(ctx);
    created->on_cancel([c] {
      if (auto full = c.get()) cancel_setup(*full);
    });
    ui::minimize_on_request(*created);
    created->on_browse_library_folder([weak, c] {
      auto full = c.get();
      if (!full) return;
      // The picker starts in the folder the field names.
      fs::path shown;
      // Trimmed so that stray spaces around an existing folder's name do not send the picker to
      // the home folder.
      if (auto w = weak.upgrade()) shown = std::string(base::text::trim(w->get_library_folder()));
      pick_folder(
          *full, std::string(kWizardPickerTitle),
          [weak](fs::path chosen) {
            // A refused folder leaves the field as it was. start_setup_install checks the field's
            // text again.
            if (!config::check_folder_path(chosen)) return;
            if (auto w = weak.upgrade()) w->set_library_folder(chosen.string());
          },
          shown);
    });
    created->on_start_install(
        [c](const std::string& folder, bool desktop, bool menu, bool start, bool update) {
          if (auto full = c.get()) start_setup_install(*full, folder, desktop, menu, start, update);
        });
    created->on_finish([c](bool launch) {
      if (auto full = c.get()) finish_setup(*full, launch);
    });
    s.wizard.set(*created);
  }
  // Overwritten each time, so a wizard reopened from the running launcher no longer carries the
  // right to end it.
  s.wizard_first_start = first_start;
  auto cfg = ctx.app_state->with([](AppStateData& d) { return d.config; });
  const ui::SetupWizardWindow& w = *s.wizard.get();
  // A native path is a byte string that need not be valid UTF-8, while the field needs text.
  w.set_library_folder(base::text::decode_utf8_lossy(cfg.install_dir.native()));
  w.set_start_with_system(cfg.start_with_system);
  w.set_auto_update(cfg.auto_update);
  w.set_create_menu_shortcut(cfg.menu_shortcut);
  w.set_error_text("");
  w.set_install_progress(0);
  w.set_launcher_install_dir(
      base::text::decode_utf8_lossy(core::setup::installed_bin_dir().native()));
  w.set_current_step(1);
  s.wizard.show_or_raise();
  kLogger.info("SetupWizardWindow shown", {{"first_start", first_start}});
}

void start_setup_install(const HandlerContext& ctx, std::string_view library_folder,
                         bool desktop_shortcut, bool menu_shortcut, bool start_with_system,
                         bool auto_update) {
  auto& w = ctx.areas->windows->settings->wizard.get();
  if (!w) return;
  const fs::path folder{std::string(base::text::trim(library_folder))};
  if (folder.empty()) return;
  // Checked before the step changes, so a refusal shows its message on the page where the folder
  // can be corrected. Blank input has already returned without a message.
  if (auto valid = config::check_folder_path(folder); !valid) {
    w->set_error_text(valid.error().message());
    return;
  }
  w->set_error_text("");
  w->set_current_step(3);
  // A small starting value shows movement until the worker's first progress report arrives.
  w->set_install_progress(0.05f);
  w->set_status_text(kInstallStartText);
  run_setup_install(ctx, folder, desktop_shortcut, menu_shortcut, start_with_system, auto_update,
                    w->as_weak());
}

void finish_setup(const HandlerContext& ctx, bool launch) {
  kLogger.info(std::string("Finish setup wizard: launch_automatically=") +
               (launch ? "true" : "false"));
  // The flag is set and the session read under one lock, so both belong to the same state.
  auto [saved, signed_in] = ctx.app_state->with([](AppStateData& d) {
    d.config.setup_completed = true;
    return std::pair{d.config, has_stored_session(d.config)};
  });
  ctx.start_process_work([ctx, saved = std::move(saved)] {
    auto written = save_config_and_wait(ctx, saved);
    if (!written)
      kLogger.error("Failed to save the configuration after setup: " + written.error().chain());
  });
  if (!launch) {
    // On a first start there is no running launcher to go back to, so declining the launch ends
    // the process.
    if (ctx.areas->windows->settings->wizard_first_start) {
      kLogger.info(std::string(kNoLaunchLog));
      if (ctx.lifecycle) ctx.lifecycle->request_shutdown(lifecycle::Reason::setup_without_launch);
    } else {
      hide_wizard(*ctx.areas->windows->settings.get());
    }
    return;
  }
  kLogger.info(std::string("Launching HalvoLauncher window (is_logged_in=") +
               (signed_in ? "true" : "false") + ")...");
  // The wizard goes first: the UI thread's work of showing the next window (its first frames
  // included) must not keep both on screen.
  if (ctx.areas->windows->settings->wizard.get()) {
    hide_wizard(*ctx.areas->windows->settings.get());
    kLogger.info("SetupWizardWindow hidden safely");
  }
  const Services* services = ctx.services.get();
  // open_login_window is tried only when signed out. If it returns false, the branch below falls
  // back to the main window, shown as signed out.
  const bool login_opened = !signed_in && services && services->account->open_login_window();
  if (login_opened) {
    // Signed out: the login window comes first.
  } else if (const auto& main = ctx.main_window; !main.expired()) {
    // Set before the window is shown, so that it does not appear with the previous login state.
    ui::set_logged_in(main, signed_in);
    ctx.account_scope->announce(ctx, AccountChange::began, saved, signed_in);
    ui::restore_window(main);
    ui::show_window(main);
    if (ui::is_hidden(main))
      kLogger.error("Failed to show MainWindow after setup wizard: the window could not be shown");
    else
      kLogger.info("MainWindow shown successfully");
  }
  if (services) services->library->reload_catalog(ctx.app_state, ctx.main_window);
}

void cancel_setup(const HandlerContext& ctx) {
  const bool completed =
      ctx.app_state->with([](AppStateData& d) { return d.config.setup_completed; });
  // The done page's close acts like "Concluir".
  if (auto& w = ctx.areas->windows->settings->wizard.get(); w && w->get_current_step() == 4) {
    finish_setup(ctx, w->get_launch_automatically());
    return;
  }
  if (ctx.areas->windows->settings->wizard_first_start && !completed) {
    if (ctx.lifecycle) ctx.lifecycle->request_shutdown(lifecycle::Reason::setup_closed);
    return;
  }
  hide_wizard(*ctx.areas->windows->settings.get());
}

std::optional<ui::SetupWizardWindow> setup_wizard_window(const HandlerContext& ctx) {
  return ctx.areas->windows->settings->wizard.get();
}

}  // namespace halvolauncher::handlers::settings
