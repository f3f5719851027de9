#pragma once

// The launcher's self-update as the user sees it, in one object: where updates come from, the
// checks (the one-shot check at start-up and on a restore, the hourly check, the update
// button's check, the notice check), the found update, the updater window that shows one update
// attempt with its progress, failure and retry, the hand-back to the launcher, and the
// background install of a found update when automatic updates are on.
//
// Start-up builds one SelfUpdate and owns it; the lifecycle and the handlers hold it. It holds
// the lifecycle weakly, as the LauncherLife interface (the lifecycle holds it).
//
// One updater window owns the screen at a time: it is held here while it is shown, restore
// requests are ignored meanwhile (window_open), and only closing it (its × or "ABRIR
// LAUNCHER") lets it go. Closing stops the running download through its stop token and brings
// the main window back; a finished update restarts the launcher only while its window still
// owns the screen. No update starts while the launcher is busy (a game runs, the selected game
// resolves or downloads) or while another one runs.
//
// The unattended checks never show anything on failure; they log, stamp the time of the check
// and hand a found update to set_found, which installs it in the background when allowed and
// otherwise shows it on the main window's button and, for a version new to the user, in a
// notice.
//
// Threads: source, set_source, pending, set_pending, set_found, start_background_check and
// start_background_install on any thread; the others on the UI thread. The network work runs on
// the blocking pool and comes back through posted closures.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "context/app_state.h"
#include "context/launcher_life.h"
#include "core/runtime.h"
#include "core/self_update.h"
#include "ui/windows/updater_window.h"

namespace halvolauncher::ui {
class MainWindow;
}
namespace halvolauncher::notices {
class NoticeBoard;
}

namespace halvolauncher::self_update {

inline constexpr std::string_view kLog = "halvolauncher::self_update";

inline constexpr std::chrono::seconds kCheckPeriod{3600};
// The pause between the "update found" notice of a notice check and the hand-off to the updater
// window, so that the notice is seen before the main window goes away.
inline constexpr std::chrono::milliseconds kHandOffDelay{600};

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
// The detail of the notice of an update found by an unattended check.
inline constexpr std::string_view kAvailableDetail =
    "Clique em \"Atualizar\" no launcher quando quiser instalar.";
inline constexpr std::string_view kWindowFailedMessage = "Não foi possível abrir o atualizador.";

// The updater window's texts.
inline constexpr std::string_view kHeading = "Atualizando o HalvoLauncher";
inline constexpr std::string_view kStartingText =
    "Iniciando download dos arquivos da nova versão...";
inline constexpr std::string_view kRetryingText = "Reiniciando download...";
inline constexpr std::string_view kNoteText =
    "O launcher será reiniciado automaticamente após a instalação.";
inline constexpr std::string_view kErrorPrefix = "Erro ao atualizar: ";

// "Baixando atualização: 2.5 MB de 10.0 MB (25%)".
std::string progress_text(std::uint64_t received, std::uint64_t total);

// What the object acts on.
struct Links {
  ui::Weak<ui::MainWindow> main;
  std::weak_ptr<LauncherLife> lifecycle;
  std::shared_ptr<notices::NoticeBoard> notices;
  core::runtime::Runtime* runtime = nullptr;
};

struct Options {
  std::chrono::steady_clock::duration check_period = kCheckPeriod;
  std::chrono::steady_clock::duration hand_off_delay = kHandOffDelay;
};

class SelfUpdate : public std::enable_shared_from_this<SelfUpdate> {
 public:
  static std::shared_ptr<SelfUpdate> create(Links links, Options options = {});
  SelfUpdate(const SelfUpdate&) = delete;
  SelfUpdate& operator=(const SelfUpdate&) = delete;
  ~SelfUpdate();

  // Where the checks and installs fetch from (the publisher's endpoint unless changed).
  void set_source(core::self_update::UpdateSource source);
  core::self_update::UpdateSource source() const;

  // The found update the launcher offers; none until a check finds one.
  std::optional<LauncherUpdateInfo> pending() const;
  void set_pending(const LauncherUpdateInfo& update);
  // UI thread: called with the pending update after a check found one (the About window's
  // update line follows it).
  void on_pending_changed(std::function<void(const std::optional<LauncherUpdateInfo>&)> listener);

  // An update found by an unattended check: pending from now on, and posted to the UI thread
  // to be installed in the background or shown (a notice the first time a version is found).
  void set_found(const LauncherUpdateInfo& update);

  // The update button (and the About window's "Atualizar agora"): a pending update opens the
  // updater window at once; otherwise the button shows the check and its result.
  void check_now();
  // The refresh action's check: notices for the start and for each result; a found update opens
  // the updater window after the hand-off delay.
  void check_with_notice();
  // The one-shot check on the blocking pool.
  void start_background_check();
  // The hourly check: the first tick one period from now (one ticker however often called);
  // nothing once shut-down is requested or without a lifecycle context.
  void start_periodic_checks();
  // The start-up's checks: the one-shot check only when setup is completed, the hourly one
  // always.
  void start_checks(bool setup_completed);

  // Starts the background install of `update` (download, verification, swap, restart hidden);
  // a failure lets a later attempt start again, success asks for the shut-down.
  bool start_background_install(const LauncherUpdateInfo& update);

  // The main window's button shows the version; with install_now the main window is hidden and
  // the updater window opens. Nothing when the main window is gone.
  void show_found(const LauncherUpdateInfo& update, bool install_now);
  // Hides the main window (as its close does, but without a notice: the updater window takes
  // its place) and opens the updater window for `update`. Nothing when the main window is gone.
  void hand_off(const LauncherUpdateInfo& update);
  // hand_off after the hand-off delay.
  void hand_off_later(const LauncherUpdateInfo& update);
  // Opens a new updater window for `update` and starts the download into it. The main window is
  // expected hidden already. A window that cannot be created gives the main window back with an
  // error notice.
  void start_update(const LauncherUpdateInfo& update);

  // Whether an updater window owns the screen.
  bool window_open() const;
  // The updater window that owns the screen, if any.
  std::optional<ui::UpdaterWindow> open_window() const;

 private:
  struct Attempt;
  SelfUpdate(Links links, Options options);

  // The one check: fetches and judges the manifest from the source, then stamps the time of the
  // check. Blocking.
  base::Result<std::optional<LauncherUpdateInfo>> check();
  // One tick of the hourly check. Blocking.
  void periodic_tick();
  // UI thread: install `update` in the background when allowed, otherwise show it on the main
  // window's button and, when is_new, in a notice.
  void offer(const LauncherUpdateInfo& update, bool is_new);
  void pending_changed();

  bool busy() const;
  template <class F>
  void spawn_blocking(F fn) const;

  bool holds(const Attempt& attempt) const;
  void run_attempt(const std::shared_ptr<Attempt>& attempt);
  void open_launcher(const std::shared_ptr<Attempt>& attempt);
  void retry(const std::shared_ptr<Attempt>& attempt);

  const Links links_;
  const Options options_;

  mutable std::mutex mutex_;
  core::self_update::UpdateSource source_;
  std::optional<LauncherUpdateInfo> pending_;
  std::optional<std::string> offered_version_;
  core::runtime::Timer ticker_;

  // UI thread only.
  std::vector<std::function<void(const std::optional<LauncherUpdateInfo>&)>> listeners_;
  std::optional<ui::UpdaterWindow> window_;
  std::shared_ptr<Attempt> attempt_;
};
using SharedSelfUpdate = std::shared_ptr<SelfUpdate>;

}  // namespace halvolauncher::self_update
