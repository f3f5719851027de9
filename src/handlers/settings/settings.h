#pragma once

// The settings window and the library folders: opening and filling the window, saving it, the
// root-folder picker, the folder rows that the settings window and the main window's storage
// views show and the four folder actions (add, remove, make default, open).
//
// The settings window is created at its first opening, kept in the context's window slot and
// only hidden afterwards; every opening re-reads the configuration. The folder rows (a disk query
// and a directory check per catalog game and folder) are computed on the blocking pool and posted
// with a sequence number, so a stale result is dropped. A save checks the server address and the
// launch arguments first (nothing is stored on a refusal), writes the configuration and the
// autostart entry off the UI thread and reports any failed step. UI thread only.

#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "context/handler_context.h"
#include "core/config/file.h"
#include "core/config/library.h"
#include "core/content/catalog.h"
#include "core/ids.h"
#include "ui/library_folder_item.h"
#include "ui/window_slot.h"
#include "ui/windows/settings_window.h"
#include "ui/windows/setup_wizard_window.h"

namespace halvolauncher::handlers::settings {

inline constexpr std::string_view kLog = "halvolauncher::handlers::settings";

inline constexpr std::string_view kNoGamesText = "Nenhum jogo instalado";
inline constexpr std::string_view kSaveErrorTitle = "Erro ao Salvar Configurações";
inline constexpr std::string_view kHttpsRequiredText =
    "A URL do servidor deve começar com https://.";
inline constexpr std::string_view kSavedTitle = "Configurações Salvas";
inline constexpr std::string_view kSavedMessage = "As configurações foram aplicadas com sucesso.";
inline constexpr std::string_view kSavedStatusTitle =
    "Configurações salvas. Atualizando catálogo...";
inline constexpr std::string_view kRootPickerTitle = "Selecionar Diretório da Biblioteca de Jogos";
inline constexpr std::string_view kAddPickerTitle = "Adicionar Pasta de Biblioteca de Jogos";

// The rows of the effective library folders: space of each volume, the catalog games installed
// there (by display name, in catalog order) and the default flag. Blocking (disk queries).
std::vector<ui::LibraryFolderItem> library_folder_rows(const core::config::LauncherConfig& config,
                                                       const core::content::GameCatalog& catalog);
// The label of the selected game's library folder: the label of the folder that holds it, else
// the folder's last path component, else "Principal".
std::string selected_game_library_label(const core::config::LauncherConfig& config,
                                        std::string_view game_id);

// The launch arguments as one text: items separated by single spaces; an empty item or one that
// holds white space, a quote or a backslash in double quotes (with `"` and `\` escaped), so that
// split_launch_args gives the same list back.
std::string join_launch_args(const std::vector<std::string>& args);
// Shell-like splitting without a shell (core::launch::launch_options::split_command_line).
base::Result<std::vector<std::string>> split_launch_args(std::string_view text);
// The trimmed address when it may be stored: "https://", or "http://" to a loopback host;
// otherwise kHttpsRequiredText.
base::Result<std::string> checked_server_url(std::string_view text);

// The settings window and the setup wizard of a run (the window state service's `settings`), with
// what their handlers share. UI thread only.
struct SettingsWindows {
  ui::WindowSlot<ui::SettingsWindow> settings;
  ui::WindowSlot<ui::SetupWizardWindow> wizard;
  // The sequence numbers of the row computations: only the latest result is shown.
  std::uint64_t settings_rows = 0;
  std::uint64_t main_rows = 0;
  // A folder picker of these windows is open (only one at a time).
  bool picker_open = false;
  // The wizard was shown by start-up because setup is not completed.
  bool wizard_first_start = false;
};

struct SaveRequest {
  std::string server_url;
  std::string root_folder;
  std::string launch_args;
  bool start_with_system = false;
  bool auto_update = true;
};

void show_settings_window(const HandlerContext& ctx);
// Fills the window from the configuration: the fields at once, the rows when computed.
void refresh_settings_window(const ui::SettingsWindow& window, const HandlerContext& ctx);
// The main window's library-folder rows and the selected game's folder label, each when
// computed on the blocking pool.
void refresh_storage_view(const HandlerContext& ctx);

// The folder rows' service: refresh_storage_view on the context while its services live. It holds
// the services weakly.
class LibraryFoldersWork final : public LibraryFoldersService {
 public:
  explicit LibraryFoldersWork(const HandlerContext& ctx) : ctx_(ctx) {}
  void refresh_main_library_folders() override;

 private:
  WindowContext ctx_;
};
void save_settings(const HandlerContext& ctx, SaveRequest request);

// The folder actions: each returns at once; its checks, file work and save run on the blocking
// pool (off the AppState lock), then on the UI thread both views are refilled and the outcome's
// notice shows on the main window.
void add_library_folder_path(const HandlerContext& ctx, const std::filesystem::path& folder);
void remove_library_folder(const HandlerContext& ctx, const std::string& path);
void set_default_library_folder(const HandlerContext& ctx, const std::string& path);
// Creates the folder on the blocking pool, then opens it in the file manager from the UI thread.
void open_folder(const HandlerContext& ctx, const std::string& path);
// The context's shared configuration as core's edits of the shared record reach it (under the
// AppState lock).
core::config::WithSharedConfig shared_config(const HandlerContext& ctx);

// Opens Qt's folder picker unless one of these windows' pickers is open already; `done` runs
// on the UI thread with the chosen folder (not after a cancel). It starts in `start` when that
// is a folder, else in the home folder (never in the process's working folder).
void pick_folder(const HandlerContext& ctx, const std::string& title,
                 std::function<void(std::filesystem::path)> done,
                 const std::filesystem::path& start = {});
// Where a folder picker starts: `candidate` when it is an existing folder, else the home folder
// (empty when there is none).
std::filesystem::path picker_start_folder(const std::filesystem::path& candidate);

// The settings window in the slot, if created (for tests).
std::optional<ui::SettingsWindow> settings_window(const HandlerContext& ctx);
// Whether a folder picker of these windows is open (only one at a time).
bool picker_open(const HandlerContext& ctx);

}  // namespace halvolauncher::handlers::settings
