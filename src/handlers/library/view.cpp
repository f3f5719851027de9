/*
 * Fills the library page from a snapshot of the configuration and catalog: the rows, the selected
 * game's panel, the status texts and the action button. refresh_library_view rebuilds the page,
 * while show_selection only moves the selection; both draw from memory first and then check the
 * disk, on a worker when there is a runtime. Each check carries a serial and the row model's
 * properties hold the newest ones, so the late answer of an older check is dropped. The status
 * functions further down write the texts and set the button, many of them through show_action.
 */
#include "handlers/library/view.h"

#include <QVariant>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "context/handler_context.h"
#include "core/config/library.h"
#include "core/config/store.h"
#include "core/content/catalog.h"
#include "core/library/library.h"
#include "game_session/session.h"
#include "platform/keys.h"
#include "ui/frame.h"
#include "ui/library_game_item.h"
#include "ui/row_model.h"
#include "ui/windows/library_area.h"

namespace halvolauncher::handlers::library {
namespace {

namespace fs = std::filesystem;
namespace content = core::content;
using LibraryModel = ui::RowModel<ui::LibraryGameItem>;

// Compared component by component, so that a trailing separator does not matter.
bool same_path(const fs::path& a, const fs::path& b) {
  // A normalized "/games/halvo/" still ends in an empty file name, so its parent "/games/halvo" is
  // taken; a root such as "/" stays as it is.
  auto strip = [](fs::path p) {
    p = p.lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p;
  };
  return strip(a) == strip(b);
}

// Null means signed out or a list not known yet, which differs from a known empty list. The
// pointer leads into `config` and is good only as long as that lives.
const std::vector<std::string>* owned_ids(const core::config::LauncherConfig& config) {
  if (!config.auth_token || !config.auth_user || !config.auth_user->owned_game_ids) return nullptr;
  return &*config.auth_user->owned_game_ids;
}

bool has_key(const content::GameEntry& entry, std::string_view key) {
  return entry.platforms.contains(std::string(key));
}

void set_rows(const ui::LibraryArea& library, std::vector<ui::LibraryGameItem> rows) {
  LibraryModel* model = library.get_library_games();
  // A row keeps the picture it already shows until the image loader writes it again.
  std::unordered_map<std::string, QImage> pictures;
  // Pictures are matched by id, so they survive a new order of the rows; a game that left the list
  // loses its picture. Copying a QImage shares its pixels.
  for (const auto& row : model->rows())
    if (!row.image.isNull()) pictures.emplace(row.id, row.image);
  for (auto& row : rows)
    if (auto it = pictures.find(row.id); it != pictures.end()) row.image = it->second;
  model->set_rows(std::move(rows));
}

// The model properties that name the newest install check of the rows it holds, and the newest
// check of the selected game's facts (a refresh's check or a selection's) with that game's id.
constexpr const char* kInstallCheckProperty = "halvo_install_check";
constexpr const char* kSelectionCheckProperty = "halvo_selection_check";
constexpr const char* kSelectionGameProperty = "halvo_selection_game";

// A property never set reads as 0. Serials start at 1, so a model without a mark matches no check.
std::uint64_t model_serial(const LibraryModel& model, const char* name) {
  return model.property(name).toULongLong();
}

// Serial and id are written together because apply_installs reads them as a pair: the id says
// whose row the newer check owns.
void mark_selection_check(LibraryModel& model, std::uint64_t serial, const std::string& game_id) {
  model.setProperty(kSelectionCheckProperty, QVariant::fromValue<qulonglong>(serial));
  model.setProperty(kSelectionGameProperty, QString::fromStdString(game_id));
}

// What the install checks of one refresh read: the folder settings of the configuration (the
// rest is not needed) and the ids of the available rows.
struct InstallQuery {
  core::config::LauncherConfig folders;
  std::vector<std::string> ids;
  // May be a game that is not in `ids`: an unavailable one gets no row check, but the panel still
  // shows its folder and install state.
  std::string selected;
  std::uint64_t serial = 0;
};

struct InstallFacts {
  std::unordered_set<std::string> installed;
  // Tells a game found not installed from one that was not checked; a row outside this list keeps
  // its status.
  std::vector<std::string> checked;
  std::string selected;
  bool selected_installed = false;
  std::string label;
  std::uint64_t serial = 0;
};

// Copies only the folder fields, so the session token and the other settings do not travel to the
// worker.
InstallQuery install_query(const core::config::LauncherConfig& config) {
  InstallQuery q;
  q.folders.install_dir = config.install_dir;
  q.folders.library_folders = config.library_folders;
  q.folders.game_locations = config.game_locations;
  // One counter serves refreshes and selections alike, so that a check of either kind can be
  // compared with one of the other by age.
  static std::atomic<std::uint64_t> serials{0};
  q.serial = ++serials;
  return q;
}

// Disk work: one folder listing per game, and the selected game's library folder.
InstallFacts check_installs(const InstallQuery& q) {
  InstallFacts f;
  f.serial = q.serial;
  f.selected = q.selected;
  f.checked = q.ids;
  for (const auto& id : q.ids)
    if (is_installed(q.folders, id)) f.installed.insert(id);
  // The label is worked out here too, since finding the game's library folder belongs to the disk
  // work and not to the UI thread.
  if (!q.selected.empty()) {
    f.selected_installed = is_installed(q.folders, q.selected);
    f.label = library_folder_label(q.folders, q.selected);
  }
  return f;
}

// Writes the facts of the newest check only: a slower earlier check that ends later must not
// bring back what a later refresh replaced.
// A selection's check that is newer than this refresh's owns its game's row.
void apply_installs(const ui::LibraryArea& library, const InstallFacts& f) {
  LibraryModel* model = library.get_library_games();
  if (model_serial(*model, kInstallCheckProperty) != f.serial) return;
  const std::uint64_t selection_serial = model_serial(*model, kSelectionCheckProperty);
  // Example: refresh 7 is still running when game B is selected with check 8. Refresh 7 then
  // writes the other rows and leaves B's to check 8.
  const std::string newer_selection =
      selection_serial > f.serial ? model->property(kSelectionGameProperty).toString().toStdString()
                                  : std::string();
  std::vector<ui::LibraryGameItem> rows = model->rows();
  const std::unordered_set<std::string> checked(f.checked.begin(), f.checked.end());
  // Unavailable rows keep their own text, whatever the folder holds.
  for (auto& row : rows)
    if (row.available && checked.contains(row.id) && row.id != newer_selection)
      row.status = f.installed.contains(row.id) ? kInstalledText : kNotInstalledText;
  model->set_rows(std::move(rows));
  // The panel belongs to the check that last marked the selection; in the example above that is 8,
  // so refresh 7 stops here.
  if (selection_serial != f.serial) return;
  if (f.selected.empty() || library.get_selected_game_id() != f.selected) return;
  library.set_selected_game_installed(f.selected_installed);
  library.set_selected_game_library_label(f.label);
}

// The result of a selection's check: the selected game's row and panel only, while no newer
// check of the selected game's facts was started.
void apply_selection_install(const ui::LibraryArea& library, const InstallFacts& f) {
  // Only the selection's mark is compared. A later refresh rewrites that mark as well, so this one
  // test drops the answer after a newer selection and after a newer refresh.
  LibraryModel* model = library.get_library_games();
  if (model_serial(*model, kSelectionCheckProperty) != f.serial) return;
  const auto& rows = model->rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].id != f.selected) continue;
    // Leaves the row's unavailable text alone; the panel's facts below are still written.
    if (!rows[i].available) break;
    ui::LibraryGameItem row = rows[i];
    row.status = f.installed.contains(row.id) ? kInstalledText : kNotInstalledText;
    model->set_row(i, std::move(row));
    break;
  }
  // The panel may have been emptied since the check began, which clears its game id.
  if (library.get_selected_game_id() != f.selected) return;
  library.set_selected_game_installed(f.selected_installed);
  library.set_selected_game_library_label(f.label);
}

// The selected game's panel from its catalog entry.
void show_panel(const ui::LibraryArea& library, const ui::Weak<ui::MainWindow>& main,
                const core::config::LauncherConfig& config, const content::GameEntry& entry) {
  // Another game's install facts do not stay on the panel while this one's are checked.
  if (library.get_selected_game_id() != entry.id) {
    library.set_selected_game_installed(false);
    library.set_selected_game_library_label("");
    library.set_selected_game_version("");
  }
  // Must follow the comparison above, which needs the id the panel showed before. The install
  // facts that arrive later are matched against this id.
  library.set_selected_game_id(entry.id);
  ui::set_selected_game_name(main, entry.name);
  library.set_selected_game_description(entry.description);
  library.set_selected_game_on_windows(has_key(entry, "windows"));
  library.set_selected_game_on_linux(has_key(entry, "linux"));
  library.set_selected_game_on_macos(has_key(entry, "macos"));
  library.set_selected_game_available(core::content::has_platform_entry(entry));
  library.set_selected_game_last_played(core::config::playtime_text(config, entry.id));
}

// Clearing the id also keeps the facts of a check still under way off the panel. The button is
// enabled although no game is selected, as its label offers the store.
void show_empty_state(const ui::LibraryArea& library, const ui::Weak<ui::MainWindow>& main) {
  library.set_selected_game_id("");
  ui::set_selected_game_name(main, "");
  library.set_selected_game_description("");
  library.set_selected_game_version("");
  library.set_selected_game_last_played("");
  library.set_game_status_title("Nenhum jogo na biblioteca");
  library.set_game_status_message(
      "Adquira jogos na Loja Halvo para adicioná-los à sua biblioteca.");
  library.set_game_action_label("EXPLORAR LOJA");
  library.set_game_action_kind(ui::ActionKind::Primary);
  library.set_game_action_enabled(true);
  library.set_verify_active(false);
}

// The page of a library that cannot be shown: no selection, and the state's texts in the panel.
void show_not_loaded(const ui::LibraryArea& library, const ui::Weak<ui::MainWindow>& main,
                     ui::LibraryLoad load) {
  library.set_selected_game_id("");
  ui::set_selected_game_name(main, "");
  library.set_selected_game_description("");
  library.set_selected_game_version("");
  library.set_selected_game_last_played("");
  const bool failed = load == ui::LibraryLoad::Failed;
  library.set_game_status_title(std::string(failed ? kLoadFailedTitle : kLoadingTitle));
  library.set_game_status_message(failed ? std::string(kLoadFailedMessage) : std::string());
  library.set_game_action_label("TENTAR NOVAMENTE");
  library.set_game_action_kind(ui::ActionKind::Primary);
  // The retry label shows in both states, but the button can be pressed only after a failure, not
  // while the load is still running.
  library.set_game_action_enabled(failed);
  library.set_verify_active(false);
}

}  // namespace

ui::LibraryLoad library_load(const LibraryView& view, std::size_t rows) {
  const auto& config = view.config;
  // Signed out there is nothing to wait for, so the page counts as shown and its empty state
  // appears.
  if (!config.auth_token || !config.auth_user) return ui::LibraryLoad::Shown;
  // A new request after a failure is in flight again and so has not ended: without rows the page
  // goes back from failed to loading.
  const bool ended =
      view.catalog_load.fetch != CatalogFetch::pending && !view.catalog_load.in_flight;
  // Without the owned list no row can be judged, even when the catalog itself arrived.
  if (!config.auth_user->owned_game_ids)
    return ended ? ui::LibraryLoad::Failed : ui::LibraryLoad::Loading;
  const auto& owned = *config.auth_user->owned_game_ids;
  // A known empty list is an answer: the account has no games, whatever became of the catalog.
  if (owned.empty()) return ui::LibraryLoad::Shown;
  const bool failed = ended && view.catalog_load.fetch == CatalogFetch::failed;
  // The built-in catalog stands in for one never fetched nor kept: an owned game that it does not
  // list has no row, so that once the fetch failed the rows do not stand for the account's games.
  if (failed && rows > 0 && view.catalog_load.source == CatalogSource::builtin) {
    // Example: the account owns A and B and the built-in catalog lists only A. One row exists, yet
    // the missing B makes the page failed instead of showing half a library.
    std::unordered_set<std::string_view> listed;
    for (const auto& entry : view.catalog.games) listed.insert(entry.id);
    for (const auto& id : owned)
      if (!listed.contains(id)) return ui::LibraryLoad::Failed;
  }
  // Rows already at hand are shown while a fetch still runs, and also after a failed one when the
  // catalog is not the built-in one.
  if (rows > 0) return ui::LibraryLoad::Shown;
  if (!ended) return ui::LibraryLoad::Loading;
  // A fetch that succeeded and still gives no rows shows the empty state, not an error.
  return failed ? ui::LibraryLoad::Failed : ui::LibraryLoad::Shown;
}

// An id that gives no folder counts as not installed. This goes by the folder having entries, not
// by the version marker that play_selected_game reads.
bool is_installed(const core::config::LauncherConfig& config, std::string_view game_id) {
  auto dir = core::config::game_dir(config, game_id);
  return dir && core::library::has_entries(*dir);
}

std::string library_folder_label(const core::config::LauncherConfig& config,
                                 std::string_view game_id) {
  auto folder = core::config::library_folder_of_game(config, game_id);
  if (!folder) return {};
  // A configured folder goes by its own label; the folder's name is used only when no configured
  // path matches.
  for (const auto& configured : core::config::library_folders(config))
    if (same_path(configured.path, *folder)) return configured.label;
  // For "/mnt/jogos/" the trailing separator is dropped first, which gives "jogos"; a root folder
  // has no name and becomes "Principal".
  fs::path p = folder->lexically_normal();
  if (!p.has_filename() && p.has_parent_path()) p = p.parent_path();
  const std::string last = p.filename().string();
  if (last.empty()) return "Principal";
  // File names need not be valid UTF-8, while the label goes to the UI as text.
  return base::text::decode_utf8_lossy(last);
}

// The rows follow the catalog's order, not that of the owned list. The order of work matters: the
// page state needs the row count, the marks must be set before a check can report, and the disk
// comes last.
void refresh_library_view(const ui::LibraryArea& library, const ui::Weak<ui::MainWindow>& main,
                          const LibraryView& data, const HandlerContext* work) {
  const auto& config = data.config;
  const std::vector<std::string>* owned = owned_ids(config);
  const std::string& stored = data.selected_game_id.str();
  std::string selected = stored;
  // A stored selection the account does not own gives way to the first owned game, for this
  // drawing only: the snapshot is not changed.
  if (owned != nullptr && !owned->empty() && std::ranges::find(*owned, stored) == owned->end())
    selected = owned->front();

  // A row keeps its last known install status until the new check reports.
  std::unordered_map<std::string, std::string> known;
  // Read before set_rows replaces the model's rows. The unavailable text is not carried over, so a
  // game that gains a version for this platform does not keep it.
  for (const auto& row : library.get_library_games()->rows())
    if (row.status == kInstalledText || row.status == kNotInstalledText)
      known.emplace(row.id, row.status);
  InstallQuery query = install_query(config);
  std::vector<ui::LibraryGameItem> rows;
  // Without an owned list no rows are built, and library_load then decides between the loading,
  // failed and empty pages.
  if (owned != nullptr) {
    // A set, so that a large library is not one scan of the owned list per catalog game.
    const std::unordered_set<std::string_view> owned_set(owned->begin(), owned->end());
    for (const auto& entry : data.catalog.games) {
      if (!owned_set.contains(entry.id)) continue;
      ui::LibraryGameItem row;
      row.id = entry.id;
      row.name = entry.name;
      row.available = core::content::has_platform_entry(entry);
      if (!row.available) {
        row.status = kUnavailableText;
      } else {
        if (auto it = known.find(entry.id); it != known.end()) row.status = it->second;
        // Only available games are looked up on disk; the others already have their final text.
        query.ids.push_back(entry.id);
      }
      row.selected = entry.id == selected;
      rows.push_back(std::move(row));
    }
  }
  const ui::LibraryLoad load = library_load(data, rows.size());
  // Rows that do not stand for the account's games are not shown: the page says why.
  if (load == ui::LibraryLoad::Failed) {
    // Done before the count is taken, so the failed page reports no games; the query is emptied
    // with the rows it was built for.
    rows.clear();
    query.ids.clear();
  }
  const bool any = !rows.empty();
  const int count = static_cast<int>(rows.size());
  library.set_library_load(load);
  library.set_library_has_games(any);
  library.set_library_game_count(count);
  set_rows(library, std::move(rows));
  // The selected id may be missing from the catalog. Then the query names no selected game and the
  // panel is left as it was, while the rows are still checked.
  auto entry = std::ranges::find(data.catalog.games, selected, &content::GameEntry::id);
  if (any && entry != data.catalog.games.end()) query.selected = entry->id;
  LibraryModel* model = library.get_library_games();
  // Marked before the return for an empty page as well: a check begun for the earlier rows then
  // finds another serial and writes nothing.
  model->setProperty(kInstallCheckProperty, QVariant::fromValue<qulonglong>(query.serial));
  mark_selection_check(*model, query.serial, query.selected);
  if (!any)
    return load == ui::LibraryLoad::Shown ? show_empty_state(library, main)
                                          : show_not_loaded(library, main, load);

  if (entry != data.catalog.games.end()) show_panel(library, main, config, *entry);
  // Without a runtime the check runs here and its facts are on the page when the call returns.
  if (work == nullptr || work->runtime == nullptr)
    return apply_installs(library, check_installs(query));
  // The worker holds its own query and a weak handle to the area. The model and the widgets are
  // touched only in the posted part, back on the UI thread.
  work->start_process_work([query = std::move(query), weak = library.as_weak()] {
    InstallFacts facts = check_installs(query);
    ui::post_to(weak,
                [facts = std::move(facts)](const ui::LibraryArea& w) { apply_installs(w, facts); });
  });
}

namespace {

// Only the runtime is set, which is all the overloads taking a context look at before they start
// work. Their worker captures the query and not this short-lived context.
HandlerContext runtime_context(core::runtime::Runtime* runtime) {
  HandlerContext work;
  work.runtime = runtime;
  return work;
}

}  // namespace

void refresh_library_view(const ui::LibraryArea& library, const ui::Weak<ui::MainWindow>& main,
                          const LibraryView& view, core::runtime::Runtime* runtime) {
  const HandlerContext work = runtime_context(runtime);
  refresh_library_view(library, main, view, &work);
}

bool show_selection(const ui::LibraryArea& library, const ui::Weak<ui::MainWindow>& main,
                    const LibraryView& view, core::runtime::Runtime* runtime) {
  const HandlerContext work = runtime_context(runtime);
  return show_selection(library, main, view, &work);
}

// Returns false before anything is changed when there is no selection, no row for it or no catalog
// entry, so the caller knows the page still shows what it did. True means the panel is drawn,
// though the install facts may still be on their way.
bool show_selection(const ui::LibraryArea& library, const ui::Weak<ui::MainWindow>& main,
                    const LibraryView& data, const HandlerContext* work) {
  LibraryModel* model = library.get_library_games();
  const std::string& selected = data.selected_game_id.str();
  if (selected.empty()) return false;
  // One pass over the rows finds the new row and the rows that show the selection now.
  const auto& rows = model->rows();
  std::optional<std::size_t> found;
  std::vector<std::size_t> deselect;
  // Positions are collected first and the rows rewritten afterwards, so the model does not change
  // while it is being walked. Every row marked as selected is collected, not just the first.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].id == selected)
      found = i;
    else if (rows[i].selected)
      deselect.push_back(i);
  }
  if (!found) return false;
  auto entry = std::ranges::find(data.catalog.games, selected, &content::GameEntry::id);
  if (entry == data.catalog.games.end()) return false;

  for (std::size_t i : deselect) {
    ui::LibraryGameItem row = model->at(i);
    row.selected = false;
    model->set_row(i, std::move(row));
  }
  // Selecting the game already selected rewrites no row, but it still redraws the panel and starts
  // a new check.
  if (!model->at(*found).selected) {
    ui::LibraryGameItem row = model->at(*found);
    row.selected = true;
    model->set_row(*found, std::move(row));
  }
  show_panel(library, main, data.config, *entry);

  InstallQuery query = install_query(data.config);
  query.selected = selected;
  // An unavailable game gets no row check; the panel's facts come from query.selected.
  if (model->at(*found).available) query.ids.push_back(selected);
  // The install-check mark is left alone, so a refresh still under way may finish the other rows.
  mark_selection_check(*model, query.serial, selected);
  if (work == nullptr || work->runtime == nullptr) {
    apply_selection_install(library, check_installs(query));
    return true;
  }
  work->start_process_work([query = std::move(query), weak = library.as_weak()] {
    InstallFacts facts = check_installs(query);
    ui::post_to(weak, [facts = std::move(facts)](const ui::LibraryArea& w) {
      apply_selection_install(w, facts);
    });
  });
  return true;
}

void post_refresh_library_view(const ui::Weak<ui::MainWindow>& main, const SharedAppState& state,
                               std::shared_ptr<LibraryService> library) {
  // The state is read when the posted call runs, not when it is posted, so the page gets the
  // newest state. The captured pointer keeps the service alive until then.
  ui::post([main, state, library = std::move(library)] {
    if (!main.expired()) library->refresh_library_view(main, library_view(*state));
  });
}

ActionLook action_look(ActionButton button) {
  switch (button) {
    case ActionButton::play:
      return {"JOGAR", ui::ActionKind::Play};
    case ActionButton::install:
      return {"INSTALAR", ui::ActionKind::Download};
    case ActionButton::resume:
      return {"RETOMAR", ui::ActionKind::Download};
    case ActionButton::retry:
      return {"TENTAR NOVAMENTE", ui::ActionKind::Download};
    case ActionButton::pause:
      return {"PAUSAR", ui::ActionKind::Cancel};
    case ActionButton::unavailable:
      break;
  }
  // Reached by the unavailable button, and by a value outside the enumeration.
  return {"INDISPONÍVEL", ui::ActionKind::Secondary};
}

// An empty label means the button's own text. The enabled flag is derived from the button, so a
// caller that wants a disabled JOGAR must switch it off after this call.
void show_action(const ui::LibraryArea& library, ActionButton button, const std::string& label) {
  const ActionLook look = action_look(button);
  library.set_game_action_label(label.empty() ? std::string(look.label) : label);
  library.set_game_action_kind(look.kind);
  library.set_game_action_enabled(button != ActionButton::unavailable);
}

void show_checking_updates(const ui::LibraryArea& library, bool deep) {
  library.set_selected_game_available(true);
  library.set_game_status_title(deep ? "Iniciando verificação profunda de integridade (SHA-256)..."
                                     : "Buscando atualizações...");
  library.set_game_status_message("");
  // Stays off until a later state calls show_action, which sets the flag again.
  library.set_game_action_enabled(false);
  library.set_game_action_label("VERIFICANDO");
  library.set_verify_active(false);
}

void show_version_unavailable(const ui::LibraryArea& library, const std::string& game_name,
                              std::string_view platform_key) {
  const std::string key(platform_key);
  // A game without a release has no version to show, whatever the panel showed before.
  library.set_selected_game_version("");
  library.set_selected_game_available(false);
  library.set_game_status_title("Versão não disponível");
  library.set_game_status_message("O jogo " + game_name + " ainda não possui versão para " + key +
                                  ".");
  show_action(library, ActionButton::unavailable, "INDISPONÍVEL (" + key + ")");
  library.set_verify_active(false);
}

// Writes name, version and title only; the message, the button and the verify bar stay as the step
// before left them.
void show_checking_local_files(const ui::LibraryArea& library, const ui::Weak<ui::MainWindow>& main,
                               const std::string& name, const std::string& version) {
  ui::set_selected_game_name(main, name);
  library.set_selected_game_version(version);
  library.set_game_status_title("Verificando arquivos locais...");
}

// The button keeps the install kind whatever the label says: "RETOMAR (2 GB)" from pending_label
// looks like a download too, and an empty label gives "INSTALAR".
void show_files_pending(const ui::LibraryArea& library, std::size_t count, const std::string& size,
                        const std::string& label, bool paused) {
  library.set_verify_active(false);
  library.set_download_paused(paused);
  library.set_game_status_title(std::to_string(count) + " arquivos pendentes para download");
  library.set_game_status_message("Tamanho total do download: " + size);
  show_action(library, ActionButton::install, label);
}

void show_up_to_date(const ui::LibraryArea& library) {
  library.set_verify_active(false);
  library.set_game_status_title("Todos os arquivos atualizados!");
  library.set_game_status_message("Pronto para iniciar");
  show_action(library, ActionButton::play);
}

void show_connection_failed(const ui::LibraryArea& library, const std::string& message) {
  library.set_verify_active(false);
  library.set_game_status_title("Falha na conexão com o servidor");
  library.set_game_status_message(message);
  show_action(library, ActionButton::retry);
}

void show_verify_progress(const ui::LibraryArea& library, const std::string& file,
                          std::uint64_t done, std::uint64_t total) {
  library.set_verify_active(true);
  // With no files the fraction is 0 instead of a division by zero; 3 of 4 gives 0.75, and a count
  // beyond the total is held at 1.
  const float fraction = total == 0 ? 0.0f : static_cast<float>(done) / static_cast<float>(total);
  // Its own figure: the launcher's download (of this or another game) keeps download_progress.
  library.set_verify_progress(std::clamp(fraction, 0.0f, 1.0f));
  library.set_game_status_title("Verificando arquivos: " + std::to_string(done) + "/" +
                                std::to_string(total));
  library.set_game_status_message(file);
}

void show_download_running(const ui::LibraryArea& library) {
  // The panel takes the download's last texts at once, not at its next progress record.
  const auto& st = library.state();
  // The launcher's download may be another game's. Its texts then stay off this panel, and only
  // the button changes.
  if (st.download_game_id() == st.selected_game_id()) {
    library.set_game_status_title(st.download_status_text().toStdString());
    library.set_game_status_message(st.download_status_message().toStdString());
  }
  show_action(library, ActionButton::pause);
}

// Launching and running borrow the play button's look with their own label and return; the ending
// phase leaves the switch for the ready texts and a working JOGAR.
void show_play_phase(const ui::LibraryArea& library, core::library::PlayPhase phase) {
  namespace gs = game_session;
  library.set_verify_active(false);
  switch (phase) {
    case core::library::PlayPhase::launching:
      library.set_game_status_title(std::string(gs::kLaunchingTitle));
      library.set_game_status_message(std::string(gs::kLaunchingMessage));
      show_action(library, ActionButton::play, std::string(gs::kLaunchingButton));
      // Must come after show_action, which has just enabled the button.
      library.set_game_action_enabled(false);
      return;
    case core::library::PlayPhase::running:
      library.set_game_status_title(std::string(gs::kRunningTitle));
      library.set_game_status_message(std::string(gs::kRunningMessage));
      show_action(library, ActionButton::play, std::string(gs::kPlayingButton));
      library.set_game_action_enabled(false);
      return;
    case core::library::PlayPhase::ending:
      break;
  }
  library.set_game_status_title(std::string(gs::kReadyTitle));
  library.set_game_status_message("");
  show_action(library, ActionButton::play);
}

// Staged files win over installed ones: an interrupted update, with entries in both folders, is a
// resume. Only the game's folder filled means update, and neither means install.
PendingAction pending_action(bool staging_has_entries, bool game_has_entries) {
  if (staging_has_entries) return PendingAction::resume;
  return game_has_entries ? PendingAction::update : PendingAction::install;
}

// The size arrives already formatted: update with "1,2 GB" gives "ATUALIZAR (1,2 GB)".
std::string pending_label(PendingAction action, const std::string& size) {
  switch (action) {
    case PendingAction::resume:
      return "RETOMAR (" + size + ")";
    case PendingAction::install:
      return "INSTALAR (" + size + ")";
    case PendingAction::update:
      break;
  }
  return "ATUALIZAR (" + size + ")";
}

}  // namespace halvolauncher::handlers::library
