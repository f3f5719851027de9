/*
 * Puts the launcher into its per-user place and keeps its shortcuts, autostart entry and setup
 * options in line with the user's choices. install_launcher runs the whole sequence: library
 * folder, copy of the executable, shortcuts, autostart; the path settled by the copy step is what
 * all later entries point to. Only an unusable library folder ends it early, while other failures
 * are collected and returned together at the end. apply_installer_options is the separate route
 * for command-line choices: it saves the configuration first and then adjusts autostart.
 */
#include "core/setup/self_install.h"

#include <random>
#include <system_error>
#include <thread>

#include "core/config/library.h"
#include "core/config/store.h"
#include "core/content/marker.h"
#include "core/logging/logging.h"
#include "platform/autostart.h"
#include "platform/dirs.h"
#include "platform/executable.h"
#include "platform/shortcuts.h"

namespace halvolauncher::core::setup {

namespace fs = std::filesystem;

namespace {

constexpr logging::Logger kLog{"halvolauncher::core::installer"};

// Compares the text first, so "/a/./b" and "/a/b" match even when neither exists. Only then does
// it ask the file system, which also sees through links; an error there counts as different.
bool same_path(const fs::path& a, const fs::path& b) {
  if (a == b || a.lexically_normal() == b.lexically_normal()) return true;
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// Copies `from` over `to` through a temporary file beside it, so a running copy at `to` is
// replaced rather than overwritten in place and nobody sees a half-copied executable.
base::Status replace_with_copy(const fs::path& from, const fs::path& to) {
  std::random_device rd;
  // The temporary name extends the target's, for example "app" to "app.install-42". Being in the
  // same directory keeps the final rename within one file system, and the random number keeps
  // parallel runs apart.
  fs::path tmp = to;
  tmp += ".install-" + std::to_string(rd());
  std::error_code ec;
  fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
  // ec carries the first failure through the chain: each later step runs only while it is clear,
  // so the rename cannot publish a copy that is incomplete or lacks its permissions.
  if (!ec)
    fs::permissions(tmp,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
  if (!ec) fs::rename(tmp, to, ec);
  if (ec) {
    // Cleanup gets its own code, otherwise a successful removal would clear ec and lose the
    // message returned below.
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return base::fail("cannot copy " + from.string() + " to " + to.string(), ec.message());
  }
  return {};
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
  // A file that was not there sets no error, so only real failures are logged.
  if (ec) kLog.debug("Could not remove " + p.string(), {{"error", ec.message()}});
}

}  // namespace

fs::path installed_bin_dir() {
  if (auto local = platform::dirs::local_data())
    return *local / "halvostudios" / "halvolauncher" / "data" / "bin";
  // Without a local data folder the path is relative, so it depends on the working directory of
  // the process.
  return fs::path("./bin");
}

fs::path installed_exe_path() { return installed_bin_dir() / platform::executable::kFileName; }

fs::path launcher_executable() {
  if (auto exe = platform::executable::launcher()) return *exe;
  return installed_exe_path();
}

base::Status create_shortcut(const fs::path& shortcut_file, const fs::path& target) {
  // Whether the file lies directly in the desktop folder is worked out from its parent path, so
  // callers need not say so. An unknown desktop folder gives false.
  const bool on_desktop = [&] {
    auto desktop = platform::shortcuts::desktop_folder();
    return desktop && same_path(shortcut_file.parent_path(), *desktop);
  }();
  return platform::shortcuts::create(shortcut_file, target, on_desktop);
}

base::Status create_desktop_shortcut(const fs::path& target) {
  auto desktop = platform::shortcuts::desktop_folder();
  std::error_code ec;
  // A missing desktop folder counts as success, so an installation on a system without one does
  // not fail. The menu variant differs: it creates its folder and reports an unknown one as an
  // error.
  if (!desktop || !fs::is_directory(*desktop, ec)) return {};
  return create_shortcut(*desktop / platform::shortcuts::kShortcutFileName, target);
}

base::Status create_start_menu_shortcut(const fs::path& target) {
  auto menu = platform::shortcuts::menu_folder();
  if (!menu) return base::fail("Pasta do menu de aplicativos desconhecida");
  std::error_code ec;
  fs::create_directories(*menu, ec);
  if (ec) return base::fail("Não foi possível criar a pasta " + menu->string(), ec.message());
  return create_shortcut(*menu / platform::shortcuts::kShortcutFileName, target);
}

void remove_desktop_shortcuts() {
  auto desktop = platform::shortcuts::known_desktop_folder();
  if (!desktop) return;
  // Goes through a list of names, while creation writes only kShortcutFileName.
  for (const char* name : kDesktopShortcutNames) remove_quietly(*desktop / name);
}

void remove_start_menu_shortcut() {
  if (auto menu = platform::shortcuts::menu_folder())
    remove_quietly(*menu / platform::shortcuts::kShortcutFileName);
}

base::Status set_autostart(const fs::path& executable, bool on) {
  return on ? platform::autostart::enable(executable) : platform::autostart::disable();
}

base::Status sync_autostart(bool start_with_system) {
  return set_autostart(launcher_executable(), start_with_system);
}

base::Result<fs::path> install_launcher(const fs::path& library_folder, bool desktop_shortcut,
                                        bool menu_shortcut, bool start_with_system,
                                        const ProgressFn& progress,
                                        std::chrono::milliseconds step_pause) {
  // The pause applies after each report even when no callback is set, so it adds to the run time
  // in either case.
  auto report = [&](std::string_view status, float fraction) {
    if (progress) progress(status, fraction);
    std::this_thread::sleep_for(step_pause);
  };
  // Failed steps, as "<step text>: <error>".
  std::vector<std::string> failures;
  // Records a failed step and lets the installation go on; the collected texts decide the result
  // at the end.
  auto check = [&](std::string_view step, const base::Status& done) {
    if (done) return;
    kLog.error("Installation step failed: " + std::string(step) + ": " + done.error().chain());
    failures.push_back(std::string(step) + ": " + done.error().chain());
  };

  report(kStepFolders, 0.15f);
  std::error_code ec;
  fs::create_directories(library_folder, ec);
  // This is the one step that returns at once. The second test covers a path that exists but is
  // not a folder.
  if (ec || !fs::is_directory(library_folder)) {
    return base::fail(std::string(kLibraryFolderError),
                      ec ? ec.message() : library_folder.string() + " is not a folder");
  }
  fs::create_directories(installed_bin_dir(), ec);  // a failure shows up as a failed copy

  report(kStepCopy, 0.4f);
  const fs::path installed = installed_exe_path();
  // Starts as the installed path and changes to the running file if the copy fails, so shortcuts
  // and autostart then refer to an executable that exists. If the running file is unknown, the
  // installed path stays.
  fs::path launcher = installed;
  if (auto running = platform::executable::launcher()) {
    // When already running from the installed place there is nothing to copy, and copying a file
    // onto itself is avoided.
    if (same_path(*running, installed)) {
      launcher = *running;
    } else if (auto copied = replace_with_copy(*running, installed); copied) {
      launcher = installed;
    } else {
      check(kStepCopy, copied);
      launcher = *running;
    }
  } else {
    check(kStepCopy, base::fail(std::string(kExecutablePathError), running.error()));
  }

  if (desktop_shortcut) {
    report(kStepDesktop, 0.65f);
    check(kStepDesktop, create_desktop_shortcut(launcher));
  } else {
    // An unselected shortcut is removed and not merely skipped, so repeating the installation with
    // other choices leaves the state last chosen. The menu entry below works alike.
    remove_desktop_shortcuts();
  }
  if (menu_shortcut) {
    report(kStepMenu, 0.8f);
    check(kStepMenu, create_start_menu_shortcut(launcher));
  } else {
    remove_start_menu_shortcut();
  }
  const auto autostart_step = start_with_system ? kStepAutostartOn : kStepAutostartOff;
  report(autostart_step, 0.92f);
  check(autostart_step, set_autostart(launcher, start_with_system));
  if (!failures.empty()) {
    std::string text(kInstallFailedText);
    // The separator goes before every entry but the first: two failures read "a; b" after the
    // introductory text.
    for (std::size_t i = 0; i < failures.size(); ++i) text += (i ? "; " : "") + failures[i];
    return base::fail(std::move(text));
  }
  // Reached only without failures, so the callback does not see 1.0 for a partly failed
  // installation.
  report(kStepDone, 1.0f);
  return launcher;
}

// Each option takes its first matching argument: "--autostart=1" gives true, "--autostart=yes"
// gives false, and a missing option keeps the current value. Later repeats are ignored.
InstallerOptions read_installer_options(std::span<const std::string> args,
                                        InstallerOptions current) {
  auto option = [&](std::string_view prefix, bool& value) {
    for (const auto& a : args) {
      if (a.starts_with(prefix)) {
        std::string_view rest = std::string_view(a).substr(prefix.size());
        value = rest == "true" || rest == "1";
        return;
      }
    }
  };
  option("--autostart=", current.start_with_system);
  option("--auto-update=", current.auto_update);
  return current;
}

base::Status apply_installer_options(const config::Store& store,
                                     std::span<const std::string> args) {
  config::LauncherConfig cfg = config::load(store);
  // The stored values serve as defaults, so an option absent from the command line leaves its
  // setting unchanged.
  auto options = read_installer_options(args, {cfg.start_with_system, cfg.auto_update});
  cfg.start_with_system = options.start_with_system;
  cfg.auto_update = options.auto_update;
  cfg.setup_completed = true;
  // A failed save returns before autostart is touched, so the system entry does not run ahead of
  // the configuration.
  if (auto saved = config::save(store, cfg); !saved) return saved;
  // The AppImage when this process really runs from one: the running file inside the image's
  // mount is gone after the process ends, and an autostart entry must outlive it.
  auto exe = platform::executable::launcher();
  if (!exe) return base::fail(std::string(kExecutablePathError), exe.error());
  // Only logged: the options are already saved, so the call still reports success.
  if (auto on = set_autostart(*exe, cfg.start_with_system); !on)
    kLog.error("Could not update the autostart entry: " + on.error().chain());
  kLog.info("Installer options applied",
            {{"autostart", cfg.start_with_system}, {"auto_update", cfg.auto_update}});
  return {};
}

// Reads and logs only. Games without a folder or a readable installed version are passed over, and
// the configuration and catalog stay unchanged.
void refresh_installed_games(const config::LauncherConfig& config,
                             const content::GameCatalog& catalog) {
  for (const auto& game : catalog.games) {
    auto dir = config::game_dir(config, game.id);
    if (!dir) continue;
    if (auto version = content::read_installed_version(*dir))
      kLog.debug("Installed game found",
                 {{"game_id", game.id}, {"version", *version}, {"path", *dir}});
  }
}

void refresh_launcher_entry() { kLog.debug("Launcher entry", {{"path", launcher_executable()}}); }

}  // namespace halvolauncher::core::setup
