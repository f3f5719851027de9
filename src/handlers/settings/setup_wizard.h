#pragma once

// The setup wizard: shown instead of the main window on a first start, and opened again from
// the main window or the settings window. It installs the launcher (the installed copy, the
// shortcuts, the autostart entry), makes the chosen folder the default library folder and
// records the options; a failed step keeps it on the installing page with the error and the
// way back to the options, and setup counts as completed only after a run without failures.
//
// Only the first-start wizard ends the launcher (cancelled, or finished without launching); a
// wizard opened from a running launcher only hides. The window is created once and kept in the
// context's window slot for the run. UI thread only.

#include <optional>
#include <string_view>

#include "context/handler_context.h"
#include "ui/windows/setup_wizard_window.h"

namespace halvolauncher::handlers::settings {

inline constexpr std::string_view kWizardPickerTitle =
    "Selecionar Local de Instalação da Biblioteca";
inline constexpr std::string_view kInstallStartText = "Iniciando instalação...";
inline constexpr std::string_view kNoLaunchLog =
    "User chose not to launch HalvoLauncher after setup. Exiting cleanly.";

// Shows the wizard on step 1 with the configuration's values. first_start: shown by start-up
// because setup is not completed (the wizard may then end the launcher).
void show_setup_wizard(const HandlerContext& ctx, bool first_start = false);

// The wizard's handlers (the window's callbacks call them).
void start_setup_install(const HandlerContext& ctx, std::string_view library_folder,
                         bool desktop_shortcut, bool menu_shortcut, bool start_with_system,
                         bool auto_update);
void finish_setup(const HandlerContext& ctx, bool launch);
// The done page after a successful installation. Signed out, the login window that "Concluir"
// opens is created (hidden) once the page has been drawn.
void show_done_page(const HandlerContext& ctx, const ui::SetupWizardWindow& w);
void cancel_setup(const HandlerContext& ctx);

// The wizard in the slot, if created (for tests).
std::optional<ui::SetupWizardWindow> setup_wizard_window(const HandlerContext& ctx);

}  // namespace halvolauncher::handlers::settings
