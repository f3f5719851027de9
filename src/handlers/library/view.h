#pragma once

// What the library screen shows of the launcher's state: the rows of the account's games, the
// selected game's panel, and the fixed status updates of the selected game's status check. UI
// thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "context/app_state.h"
#include "context/handler_context.h"
#include "core/config/file.h"
#include "core/runtime.h"
#include "ui/post.h"
#include "ui/windows/library_area.h"

namespace halvolauncher {
class LibraryService;
}
namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher::handlers::library {

// Row status texts.
inline constexpr std::string_view kInstalledText = "Instalado";
inline constexpr std::string_view kNotInstalledText = "Não instalado";
inline constexpr std::string_view kUnavailableText = "Indisponível no OS";

// The page while the rows cannot stand for the account's games (LibraryLoad): the catalog or the
// owned games could not be loaded, or the catalog's first fetch still runs.
inline constexpr std::string_view kLoadFailedTitle = "Não foi possível carregar a biblioteca";
inline constexpr std::string_view kLoadFailedMessage =
    "Verifique sua conexão com a internet e tente novamente.";
inline constexpr std::string_view kLoadingTitle = "Carregando biblioteca...";

// Whether the rows stand for the account's games: Failed while the signed-in account's owned
// games are unknown, or once the newest catalog fetch failed while the account owns games of which
// the catalog shows none, or while the catalog is the built-in one (none fetched nor kept) and
// does not list one of them; Loading instead while that fetch has not ended; else Shown (the
// rows, or the empty library of an account that owns no game, or of a catalog that lists none of
// them). A Failed library shows no rows.
ui::LibraryLoad library_load(const LibraryView& view, std::size_t rows);

// The game's install folder lists at least one entry (a missing folder, a file in its place, an
// empty folder, a listing error or an id that names no folder: not installed).
bool is_installed(const core::config::LauncherConfig& config, std::string_view game_id);

// The label of the library folder that holds the game: the configured folder's label (paths
// compared component by component), else the folder's last component, else "Principal"; empty
// when the game has no folder.
std::string library_folder_label(const core::config::LauncherConfig& config,
                                 std::string_view game_id);

// From a copy of the state taken under the lock (library_view): the rows of the owned catalog
// games (updated in place), the counts and the selected game's panel. The pictures are not loaded
// here. The install checks (the rows' "Instalado", the selected game's installed flag and library
// folder) read the disk: given a context with a runtime they run on its blocking pool (process
// work) and their result is posted to the window (a row shows its last known status meanwhile);
// without one they run here.
void refresh_library_view(const ui::LibraryArea& library, const ui::Weak<ui::MainWindow>& main,
                          const LibraryView& view, const HandlerContext* work = nullptr);
// The same with a bare runtime: its checks are process work of a context holding it alone.
void refresh_library_view(const ui::LibraryArea& library, const ui::Weak<ui::MainWindow>& main,
                          const LibraryView& view, core::runtime::Runtime* runtime);

// A selection change, from a copy of the state (selection_view): when the rows hold the
// stored selected game and the catalog has it, only the rows whose selection flag changes, the
// panel and that game's row status are written, the install check covering that game alone (on
// the blocking pool of the context when given one with a runtime, its result posted). False, with
// nothing written, when the rows do not hold it: the whole view is refreshed instead.
bool show_selection(const ui::LibraryArea& library, const ui::Weak<ui::MainWindow>& main,
                    const LibraryView& view, const HandlerContext* work = nullptr);
bool show_selection(const ui::LibraryArea& library, const ui::Weak<ui::MainWindow>& main,
                    const LibraryView& view, core::runtime::Runtime* runtime);

// Posted form: copies the view out of the state and hands it to the library service.
void post_refresh_library_view(const ui::Weak<ui::MainWindow>& main, const SharedAppState& state,
                               std::shared_ptr<LibraryService> library);

// The selected game's action button: one label and kind per button, written only through
// show_action.
enum class ActionButton { play, install, resume, retry, pause, unavailable };
struct ActionLook {
  std::string_view label;
  ui::ActionKind kind;
};
// "JOGAR" play, "INSTALAR" download, "RETOMAR" download, "TENTAR NOVAMENTE" download, "PAUSAR"
// cancel, "INDISPONÍVEL" secondary.
ActionLook action_look(ActionButton button);
// Writes the button's label (`label` instead when given), kind and enabled flag (every button but
// unavailable is enabled).
void show_action(const ui::LibraryArea& library, ActionButton button,
                 const std::string& label = {});

// The status updates of the selected game's status check; each writes a fixed set of properties.
void show_checking_updates(const ui::LibraryArea& library, bool deep);
void show_version_unavailable(const ui::LibraryArea& library, const std::string& game_name,
                              std::string_view platform_key);
void show_checking_local_files(const ui::LibraryArea& library, const ui::Weak<ui::MainWindow>& main,
                               const std::string& name, const std::string& version);
void show_files_pending(const ui::LibraryArea& library, std::size_t count, const std::string& size,
                        const std::string& label, bool paused);
void show_up_to_date(const ui::LibraryArea& library);
void show_connection_failed(const ui::LibraryArea& library, const std::string& message);
// One step of the installed-file verification: `done` of `total` files.
void show_verify_progress(const ui::LibraryArea& library, const std::string& file,
                          std::uint64_t done, std::uint64_t total);
// The panel of the selected game whose download is under way ("PAUSAR").
void show_download_running(const ui::LibraryArea& library);
// The panel of the selected game that its play lease holds: "INICIANDO..." while it is launched,
// "JOGANDO..." while it runs (both disabled), "JOGAR" once it ended (its end work under way).
void show_play_phase(const ui::LibraryArea& library, core::library::PlayPhase phase);

// The status check's action label for files still to fetch: "RETOMAR (" while the staging folder
// holds an entry, else "INSTALAR (" for a missing or empty game folder, else "ATUALIZAR (".
enum class PendingAction { resume, install, update };
PendingAction pending_action(bool staging_has_entries, bool game_has_entries);
std::string pending_label(PendingAction action, const std::string& size);

}  // namespace halvolauncher::handlers::library
