#pragma once

// The self-update as the user sees it: the checks a click starts (the update button's, with the
// button's texts, and the notice check, with its notices), the updater window that shows one
// update attempt with its progress, failure and retry, and the hand-back to the launcher.
//
// One updater window owns the screen at a time: it sits in a slot of the UI thread while it is
// shown, restore requests are ignored meanwhile (is_window_open), and only closing it (its ×
// or "ABRIR LAUNCHER") empties the slot. Closing stops the running download through its stop
// token and brings the main window back; a finished update restarts the launcher only while its
// window still owns the screen. No update starts while the launcher is busy (a game runs, the
// selected game resolves or downloads) or while another one runs.
//
// Everything here runs on the UI thread; the network work runs on the blocking pool and comes
// back through posted closures holding weak window handles.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/handler_context.h"
#include "ui/windows/updater_window.h"

namespace halvolauncher::updater {

inline constexpr std::string_view kLog = "halvolauncher::updater";

// The update button's labels.
inline constexpr std::string_view kCheckingText = "Verificando...";
inline constexpr std::string_view kUpToDateText = "Launcher Atualizado";
inline constexpr std::string_view kIdleText = "Atualizar Launcher";
inline constexpr std::chrono::seconds kUpToDateShown{3};

// Notices.
inline constexpr std::string_view kNoticeTitle = "HalvoLauncher";
inline constexpr std::string_view kBusyMessage = "Não é possível atualizar agora.";
inline constexpr std::string_view kBusyDetail =
    "Feche o jogo e conclua ou pause o download antes de atualizar o launcher.";
inline constexpr std::string_view kCheckingMessage = "Verificando se há atualizações...";
inline constexpr std::string_view kCheckingDetail = "Consultando servidores da Halvo Studios...";
inline constexpr std::string_view kLatestMessage =
    "O HalvoLauncher já está na versão mais recente.";
inline constexpr std::string_view kCheckFailedMessage = "Não foi possível verificar atualizações.";
inline constexpr std::string_view kCheckFailedDetail = "Verifique sua conexão: ";
inline constexpr std::string_view kFoundTitle = "Atualização Disponível";
inline constexpr std::string_view kFoundDetail = "Iniciando o atualizador...";
inline constexpr std::string_view kWindowFailedMessage = "Não foi possível abrir o atualizador.";

// The updater window's texts.
inline constexpr std::string_view kHeading = "Atualizando o HalvoLauncher";
inline constexpr std::string_view kStartingText =
    "Iniciando download dos arquivos da nova versão...";
inline constexpr std::string_view kRetryingText = "Reiniciando download...";
inline constexpr std::string_view kNoteText =
    "O launcher será reiniciado automaticamente após a instalação.";
inline constexpr std::string_view kErrorPrefix = "Erro ao atualizar: ";

// What the flows need from start-up. The lifecycle is held weakly: it holds the services that
// hold these flows.
struct Context {
  ui::Weak<ui::MainWindow> main;
  SharedSlot<LauncherUpdateInfo> pending;
  std::weak_ptr<lifecycle::Lifecycle> lifecycle;
  handlers::window::SharedNoticeBoard notices;
  core::runtime::Runtime* runtime = nullptr;
  // The pause between the "update found" notice and the updater window.
  std::chrono::steady_clock::duration hand_off_delay = std::chrono::milliseconds(600);
  // The About window's slot, which shows the pending update.
  std::weak_ptr<handlers::info_windows::InfoWindows> info_windows{};
};
Context context_of(const HandlerContext& ctx);

// "Baixando atualização: 2.5 MB de 10.0 MB (25%)".
std::string progress_text(std::uint64_t received, std::uint64_t total);

// The update button (and the About window's "Atualizar agora"): a pending update opens the
// updater window at once; otherwise the button shows the check and its result.
void check_now(const Context& ctx);
// The refresh action's check: notices for the start and for each result; a found update opens
// the updater window after the hand-off delay.
void check_with_notice(const Context& ctx);
// Opens a new updater window for `update` and starts the download into it. The main window is
// expected hidden already. A window that cannot be created gives the main window back with an
// error notice.
void start_update(const Context& ctx, const LauncherUpdateInfo& update);
// Whether an updater window owns the screen.
bool is_window_open();
// The updater window in the slot, if any (for tests and the overlay of the running attempt).
std::optional<ui::UpdaterWindow> open_window();

// Fills start_update_flow, updater_window_open, update_check_with_notice and update_check_now.
void wire_services(Services& services, const Context& ctx);

}  // namespace halvolauncher::updater
