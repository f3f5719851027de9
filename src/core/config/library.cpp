/*
 * Keeps the list of library folders in step with the disk and turns a game id into a folder
 * beneath one of them. Paths are compared first as written, component by component, then in the
 * form the file system resolves, so links and different spellings of one folder match. A lookup
 * goes from the id check to a candidate folder to a containment check, and the staging path builds
 * on that lookup's result. List changes judge their refusals before they touch the record. The
 * shared record is changed by snapshot, unlocked edit, comparison and commit, repeated when the
 * snapshot has gone stale.
 */
#include "core/config/library.h"

#include <algorithm>
#include <system_error>

#include "base/text.h"
#include "core/config/store.h"

namespace halvolauncher::core::config {
namespace fs = std::filesystem;

namespace {

// The path's components as compared: repeated separators, a trailing separator and "." after
// the first component do not count.
std::vector<std::string> components(const path& p) {
  // "/a//b/./c/" gives "/", "a", "b", "c". A leading "." is kept, so "./games" and "games" differ
  // here. ".." is kept too, because the text alone cannot tell where it leads when a link comes
  // before it.
  std::vector<std::string> parts;
  for (const auto& part : p) {
    std::string s = part.string();
    if (s.empty()) continue;
    if (s == "." && !parts.empty()) continue;
    parts.push_back(std::move(s));
  }
  return parts;
}

bool equal_paths(const path& a, const path& b) { return components(a) == components(b); }

// canonical needs the whole path to exist, so a missing folder gives none.
std::optional<path> resolved(const path& p) {
  std::error_code ec;
  auto r = fs::canonical(p, ec);
  if (ec) return std::nullopt;
  return r;
}

// The comparison as written comes first: it needs no file access and is the only one that can
// match folders that do not exist. Two missing folders written differently count as different.
bool same_folder(const path& a, const path& b) {
  if (equal_paths(a, b)) return true;
  auto ra = resolved(a), rb = resolved(b);
  return ra && rb && *ra == *rb;
}

bool path_exists(const path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// The resolved form as far as the path exists, for paths that may not exist yet.
path weakly_resolved(const path& p) {
  // weakly_canonical resolves the part that exists and normalizes the rest as text. If it fails,
  // the absolute, lexically normalized path still gives check_inside something to compare, with
  // links not followed.
  std::error_code ec;
  auto r = fs::weakly_canonical(p, ec);
  if (ec) return fs::absolute(p, ec).lexically_normal();
  return r;
}

void save_ignoring_error(const Store& store, const LauncherConfig& config) {
  (void)save(store, config);
}

}  // namespace

std::string game_installed_here_text(std::string_view game_id) {
  return "Não é possível remover: o jogo '" + std::string(game_id) +
         "' está instalado nesta pasta. Mova ou desinstale o jogo antes.";
}

std::string game_located_here_text(std::string_view name) {
  return "Não é possível remover: o jogo '" + std::string(name) + "' está localizado nesta pasta.";
}

bool is_safe_game_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxGameIdBytes || id == "." || id == "..") return false;
  // The ranges are spelled out so that the locale has no say and bytes of non-ASCII characters are
  // refused. Separators fail too, so "a/b" is refused while "a..b" passes as an ordinary name.
  return std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

base::Status check_folder_path(const path& folder) {
  if (!base::text::is_valid_utf8(folder.native())) return base::fail(std::string(kInvalidPathText));
  return {};
}

base::Status check_inside(const path& root, const path& inside) {
  auto r = components(weakly_resolved(root));
  auto i = components(weakly_resolved(inside));
  // Whole components are compared, not characters: with root "/games", "/games/x" passes (three
  // parts against two), "/games2/x" fails at the second part, and "/games" itself fails because
  // the path must be longer than its root.
  if (i.size() > r.size() && std::equal(r.begin(), r.end(), i.begin())) return {};
  return base::fail(std::string(kOutsideLibraryText),
                    inside.string() + " is not inside " + root.string());
}

std::vector<LibraryFolder> library_folders(const LauncherConfig& config) {
  if (!config.library_folders.empty()) return config.library_folders;
  return {LibraryFolder{config.install_dir, std::string(kDefaultLibraryLabel), true}};
}

path default_library_path(const LauncherConfig& config) {
  for (const auto& f : config.library_folders)
    if (f.is_default) return f.path;
  if (!config.library_folders.empty()) return config.library_folders.front().path;
  return config.install_dir;
}

base::Result<path> game_dir(const LauncherConfig& config, std::string_view game_id) {
  // The id is checked before it is joined to any path; an id such as "../x" would otherwise name a
  // folder outside the library.
  if (!is_safe_game_id(game_id))
    return base::fail(std::string(kInvalidGameIdText), "game id is not one safe path component");
  const std::string id(game_id);
  // Each path handed out passes here. A game folder that is a link leading out of its library is
  // refused, and that refusal ends the lookup instead of moving on to the next folder.
  auto checked = [&](const path& root, path dir) -> base::Result<path> {
    if (auto inside = check_inside(root, dir); !inside) return base::fail(inside.error());
    return dir;
  };
  // A recorded location counts only while the game's folder exists there; a stale record falls
  // through to the search of the list.
  if (auto it = config.game_locations.find(id); it != config.game_locations.end()) {
    path candidate = it->second / id;
    if (path_exists(candidate)) return checked(it->second, candidate);
  }
  for (const auto& folder : library_folders(config)) {
    path candidate = folder.path / id;
    if (path_exists(candidate)) return checked(folder.path, candidate);
  }
  path root = default_library_path(config);
  return checked(root, root / id);
}

base::Result<path> library_folder_of_game(const LauncherConfig& config, std::string_view game_id) {
  auto dir = game_dir(config, game_id);
  if (!dir) return base::fail(dir.error());
  path parent = dir->parent_path();
  if (parent.empty()) return default_library_path(config);
  // The entry is returned as the list spells it, even when the parent matches only through a link.
  // A recorded location that is not in the list has no entry, so the parent itself is returned.
  for (const auto& folder : library_folders(config))
    if (same_folder(folder.path, parent)) return folder.path;
  return parent;
}

base::Result<path> staging_dir(const LauncherConfig& config, std::string_view game_id) {
  auto library = library_folder_of_game(config, game_id);
  if (!library) return base::fail(library.error());
  path dir = *library / kStagingFolderName / std::string(game_id);
  // The library was checked for the game's folder, not for this path: "downloading" may itself be
  // a link that leads elsewhere.
  if (auto inside = check_inside(*library, dir); !inside) return base::fail(inside.error());
  return dir;
}

std::optional<DiskSpace> disk_space(const path& p) {
  std::error_code ec;
  path at = fs::absolute(p, ec);
  if (ec) return std::nullopt;
  // Climbs until something exists: for "/data/games/x" with only "/data" present, it tries
  // "/data/games", then "/data". A root has no relative part left, which ends the climb. Making
  // the path absolute first is what lets a relative one reach its real ancestors.
  while (!fs::exists(at, ec)) {
    if (!at.has_relative_path()) return std::nullopt;
    at = at.parent_path();
  }
  auto info = fs::space(at, ec);
  // The library reports a value it cannot determine as -1 converted to uintmax_t, which would
  // otherwise read as an enormous volume.
  if (ec || info.capacity == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  return DiskSpace{static_cast<std::uint64_t>(info.available),
                   static_cast<std::uint64_t>(info.capacity)};
}

std::vector<std::string> installed_games_in_folder(const path& folder,
                                                   const std::vector<std::string>& game_ids) {
  std::vector<std::string> found;
  for (const auto& id : game_ids) {
    if (!is_safe_game_id(id)) continue;
    std::error_code ec;
    const path dir = folder / id;
    if (!fs::is_directory(dir, ec)) continue;
    // A folder that cannot be opened yields the end iterator, so it counts as not installed.
    if (fs::directory_iterator(dir, ec) != fs::directory_iterator() && !ec) found.push_back(id);
  }
  return found;
}

base::Status add_library_folder_to(LauncherConfig& config, const path& folder,
                                   std::optional<std::string> label) {
  if (auto valid = check_folder_path(folder); !valid) return valid;
  // An existing folder is stored in resolved form, a missing one as given. The duplicate check
  // below therefore tries both forms against the list.
  path to_store = resolved(folder).value_or(folder);
  for (const auto& f : config.library_folders)
    if (equal_paths(f.path, to_store) || equal_paths(f.path, folder))
      return base::fail(std::string(kFolderAlreadyAddedText));
  std::error_code ec;
  fs::create_directories(to_store, ec);
  if (ec)
    return base::fail("Não foi possível criar a pasta " + to_store.string() + ": " + ec.message());
  if (!label) {
    auto parts = components(to_store);
    // "/mnt/games" is labelled "games". A bare "/" has no name to use, so it gets a number:
    // "Biblioteca 2" when the list already holds one folder.
    if (!parts.empty() && !(parts.size() == 1 && to_store.has_root_directory()))
      label = base::text::decode_utf8_lossy(parts.back());
    else
      label = "Biblioteca " + std::to_string(config.library_folders.size() + 1);
  }
  bool first = config.library_folders.empty();
  config.library_folders.push_back(LibraryFolder{to_store, std::move(*label), first});
  return {};
}

base::Status remove_library_folder_from(LauncherConfig& config, const path& folder) {
  if (config.library_folders.size() < 2) return base::fail(std::string(kOnlyFolderText));
  // A record whose game folder no longer exists does not block the removal.
  for (const auto& [id, recorded] : config.game_locations)
    if (same_folder(recorded, folder) && path_exists(recorded / id))
      return base::fail(game_installed_here_text(id));
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_symlink(type_ec) || !it->is_directory(type_ec)) continue;
    std::string name = it->path().filename().string();
    // The name alone decides here, whichever library the game's record points to.
    if (config.game_locations.contains(name)) return base::fail(game_located_here_text(name));
    if (fs::is_regular_file(it->path() / kInstalledMarkerName, type_ec))
      return base::fail(game_installed_here_text(base::text::decode_utf8_lossy(name)));
  }
  // The default is judged on the same folders that are removed, however the path is written.
  bool removed_default = false;
  // Every entry that resolves to the folder goes, so one call can remove several and even empty
  // the list; hence the check before front() is used.
  std::erase_if(config.library_folders, [&](const LibraryFolder& f) {
    if (!same_folder(f.path, folder)) return false;
    removed_default = removed_default || f.is_default;
    return true;
  });
  if (removed_default && !config.library_folders.empty()) {
    config.library_folders.front().is_default = true;
    // install_dir follows the default folder, here and in make_default_library_folder.
    config.install_dir = config.library_folders.front().path;
  }
  return {};
}

base::Status make_default_library_folder(LauncherConfig& config, const path& folder) {
  // Membership is settled before the loop below, which would otherwise clear every default flag
  // for an unknown folder.
  bool found = std::any_of(config.library_folders.begin(), config.library_folders.end(),
                           [&](const LibraryFolder& f) { return same_folder(f.path, folder); });
  if (!found) return base::fail(std::string(kFolderNotFoundText));
  for (auto& f : config.library_folders) {
    f.is_default = same_folder(f.path, folder);
    if (f.is_default) config.install_dir = f.path;
  }
  return {};
}

base::Status add_library_folder(const Store& store, LauncherConfig& config, const path& folder,
                                std::optional<std::string> label) {
  auto added = add_library_folder_to(config, folder, std::move(label));
  // The caller gets the outcome of the list change, not of the save.
  if (added) save_ignoring_error(store, config);
  return added;
}

base::Status remove_library_folder(const Store& store, LauncherConfig& config, const path& folder) {
  auto removed = remove_library_folder_from(config, folder);
  if (removed) save_ignoring_error(store, config);
  return removed;
}

base::Status set_default_library_folder(const Store& store, LauncherConfig& config,
                                        const path& folder) {
  auto made = make_default_library_folder(config, folder);
  if (made) save_ignoring_error(store, config);
  return made;
}

LauncherConfig edit_shared_library_folders(const WithSharedConfig& with,
                                           const std::function<void(LauncherConfig&)>& edit) {
  for (;;) {
    LauncherConfig copy;
    with([&](LauncherConfig& shared) { copy = shared; });
    // These three are what the commit compares. They are taken before `edit` runs, since it
    // changes the copy in place.
    const auto folders = copy.library_folders;
    const auto install_dir = copy.install_dir;
    const auto locations = copy.game_locations;
    edit(copy);
    std::optional<LauncherConfig> after;
    with([&](LauncherConfig& shared) {
      // What the edit judged on changed meanwhile: it runs again on the new record.
      if (shared.library_folders != folders || shared.install_dir != install_dir ||
          shared.game_locations != locations)
        return;
      // Only these two fields are committed; anything else `edit` changed in its copy is dropped,
      // so other settings changed meanwhile survive.
      shared.library_folders = std::move(copy.library_folders);
      shared.install_dir = std::move(copy.install_dir);
      after = shared;
    });
    // `after` stays empty when the comparison failed, and the loop starts again from a new
    // snapshot. `edit` can thus run several times, and results it keeps outside the copy must be
    // reset on each run.
    if (after) return std::move(*after);
  }
}

}  // namespace halvolauncher::core::config
