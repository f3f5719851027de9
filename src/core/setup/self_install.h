#pragma once

// The launcher's own installation for the current user: the installed copy of the executable,
// shortcuts on the desktop and in the applications menu, the autostart entry, and the
// "--apply-installer-options" mode of installers.
//
// Nothing is ever removed but what an option switches off (shortcuts, the autostart entry);
// the installed copy, the configuration and the data stay. Operations block (file work and, in
// install_launcher, the progress pauses); run install_launcher on the blocking pool.

#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/config/file.h"
#include "core/config/store.h"
#include "core/content/records.h"

namespace halvolauncher::core::setup {

// Progress texts of install_launcher (status, fraction).
inline constexpr std::string_view kStepFolders = "Criando diretórios de instalação e biblioteca...";
inline constexpr std::string_view kStepCopy =
    "Instalando executável do HalvoLauncher no sistema...";
inline constexpr std::string_view kStepDesktop = "Criando atalho na Área de Trabalho...";
inline constexpr std::string_view kStepMenu =
    "Criando atalho no Menu de Aplicativos / Menu Iniciar...";
inline constexpr std::string_view kStepAutostartOn =
    "Ativando a inicialização automática com o sistema...";
inline constexpr std::string_view kStepAutostartOff =
    "Desativando a inicialização automática com o sistema...";
inline constexpr std::string_view kStepDone = "Instalação concluída com sucesso!";
inline constexpr std::string_view kLibraryFolderError =
    "Não foi possível criar o diretório da biblioteca de jogos";
inline constexpr std::string_view kExecutablePathError = "caminho do executável";
// The start of install_launcher's failure text; the failed steps follow, separated by "; ".
inline constexpr std::string_view kInstallFailedText = "Falha na instalação: ";

// Desktop file names removed from the desktop when its shortcut is switched off.
inline constexpr const char* kDesktopShortcutNames[] = {
    "HalvoLauncher.desktop", "HalvoLauncher.lnk", "HalvoLauncher.command"};

// <local data>/halvostudios/halvolauncher/data/bin/halvolauncher ("./bin/halvolauncher" when the
// data folder is unknown) and its folder.
std::filesystem::path installed_exe_path();
std::filesystem::path installed_bin_dir();

// The executable that shortcuts and autostart point at: the AppImage this process runs from,
// else the running executable, else the installed copy.
std::filesystem::path launcher_executable();

// Shortcut files.
base::Status create_shortcut(const std::filesystem::path& shortcut_file,
                             const std::filesystem::path& target);
// Only when the desktop folder exists (it is not created); no desktop folder is no failure.
base::Status create_desktop_shortcut(const std::filesystem::path& target);
// In the applications menu folder, created when missing.
base::Status create_start_menu_shortcut(const std::filesystem::path& target);
// Only in the desktop folder the user's folders name; a ~/Desktop that stands in for a desktop
// folder nobody named is left alone.
void remove_desktop_shortcuts();
void remove_start_menu_shortcut();

// Writes (on) or removes (off) the autostart entry running `executable` with "--silent".
base::Status set_autostart(const std::filesystem::path& executable, bool on);
// set_autostart(launcher_executable(), start_with_system).
base::Status sync_autostart(bool start_with_system);

using ProgressFn = std::function<void(std::string_view status, float fraction)>;

// The installation steps of the setup wizard. Reports each step through `progress` (called on
// this thread; the wizard wiring posts it to the UI) and pauses `step_pause` after each report.
// A library folder that cannot be created fails at once. A failed copy, shortcut or autostart
// step is logged at error level and the later steps still run (after a failed copy the
// shortcuts point at the running executable); the installation then fails with a text naming
// every failed step (its progress text) and its error. Running from the installed copy (no
// copy) and having no desktop folder (no desktop shortcut) are no failures. Result: the
// executable that shortcuts and autostart now point at.
base::Result<std::filesystem::path> install_launcher(
    const std::filesystem::path& library_folder, bool desktop_shortcut, bool menu_shortcut,
    bool start_with_system, const ProgressFn& progress,
    std::chrono::milliseconds step_pause = std::chrono::milliseconds(120));

// The installer options of `args` (the full argument list): "--autostart=" and "--auto-update="
// are on only for exactly "true" or "1"; a missing option keeps the configured value.
struct InstallerOptions {
  bool start_with_system;
  bool auto_update;
};
InstallerOptions read_installer_options(std::span<const std::string> args,
                                        InstallerOptions current);

// "--apply-installer-options": loads the configuration, applies the options, marks setup as
// completed, saves, sets the autostart entry for the launcher executable (the running one, or
// the AppImage it really runs from) and logs
// "Installer options applied". The caller logs a failure and exits with status 0 either way.
base::Status apply_installer_options(const config::Store& store, std::span<const std::string> args);

// Start-up and post-download look-ups: each installed game's marker and the launcher path.
// They write nothing on this platform.
void refresh_installed_games(const config::LauncherConfig& config,
                             const content::GameCatalog& catalog);
void refresh_launcher_entry();

}  // namespace halvolauncher::core::setup
