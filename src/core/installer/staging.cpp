#include "core/installer/staging.h"

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "base/text.h"
#include "core/content/paths.h"
#include "core/logging/logging.h"
#include "platform/file_lock.h"
#include "platform/keys.h"
#include "platform/no_follow.h"
#include "platform/os_error.h"

namespace halvolauncher::core::installer {

namespace fs = std::filesystem;

namespace {

constexpr logging::Logger kLog{"halvolauncher::core::installer"};

// A manifest path as it is compared with paths on disk: "/" separators, no leading "/".
std::string path_key(std::string_view p) {
  std::string s(p);
  for (char& c : s)
    if (c == '\\') c = '/';
  std::size_t i = 0;
  while (i < s.size() && s[i] == '/') ++i;
  return s.substr(i);
}

std::unordered_set<std::string> manifest_paths(const content::GameManifest& m) {
  std::unordered_set<std::string> set;
  for (const auto& f : m.files) set.insert(path_key(f.path));
  return set;
}

std::string relative_text(const fs::path& rel) {
  return path_key(base::text::decode_utf8_lossy(rel.generic_string()));
}

// The object of one chunk that the assembly of a listed file received ("<path>.c<index>.part"),
// unless the manifest lists that name itself.
bool chunk_object(const std::string& key, const std::unordered_set<std::string>& listed) {
  constexpr std::string_view kEnd = ".part";
  if (!key.ends_with(kEnd) || listed.contains(key)) return false;
  const std::string_view stem = std::string_view(key).substr(0, key.size() - kEnd.size());
  const std::size_t digits = stem.find_last_not_of("0123456789");
  if (digits == std::string_view::npos || digits + 1 == stem.size() || digits < 1 ||
      stem.substr(digits - 1, 2) != ".c")
    return false;
  return listed.contains(std::string(stem.substr(0, digits - 1)));
}

bool kept(const std::string& key) {
  auto is_or_under = [&key](std::string_view dir) {
    return key == dir ||
           (key.size() > dir.size() && key.starts_with(dir) && key[dir.size()] == '/');
  };
  return key == ".halvolauncher_installed.json" || key.starts_with(".halvolauncher") ||
         key.ends_with(".part") || key.ends_with(".tmp") || is_or_under("worlds") ||
         is_or_under("world_data") || is_or_under("saves") || is_or_under("save") ||
         key == "options.txt" || key == "config.json" || key == "settings.txt" ||
         key == "user_settings.json" || key.ends_with(".log") || key.starts_with("logs/") ||
         key.starts_with("screenshots/") || key.starts_with("crash/");
}

// The manifest's executable for this build's platform.
const std::string& platform_exec(const content::GameManifest& m) {
  const std::string_view field = platform::keys::kExecField;
  return field == "exec_windows" ? m.exec_windows
         : field == "exec_macos" ? m.exec_macos
                                 : m.exec_linux;
}

// Manifests carry no file modes, and downloads are written as plain data files: the game's
// executable gets execute permission for whoever may read it, so that it can be started.
void make_executable(const fs::path& file) {
  std::error_code ec;
  auto perms = fs::status(file, ec).permissions();
  if (ec) return;
  auto add = fs::perms::none;
  if ((perms & fs::perms::owner_read) != fs::perms::none) add |= fs::perms::owner_exec;
  if ((perms & fs::perms::group_read) != fs::perms::none) add |= fs::perms::group_exec;
  if ((perms & fs::perms::others_read) != fs::perms::none) add |= fs::perms::others_exec;
  fs::permissions(file, add, fs::perm_options::add, ec);
  if (ec)
    kLog.warn("Could not set execute permission on the game executable",
              {{"path", file}, {"error", ec.message()}});
}

// The error for a link where the commit expects a file or a folder, naming what it points to.
base::Status refused_link(const fs::path& place, const fs::path& rel) {
  std::error_code ec;
  auto to = fs::read_symlink(place, ec);
  return base::fail(
      "Link simbólico recusado: " + place.string(),
      rel.generic_string() + " is a symbolic link to " + (ec ? std::string("?") : to.string()));
}

}  // namespace

base::Status commit_staging(const fs::path& staging, const fs::path& game,
                            const content::GameManifest& manifest) {
  namespace nf = platform::no_follow;
  std::error_code ec;
  (void)fs::symlink_status(staging, ec);
  if (ec) return {};
  // Neither folder may be a link itself, and nothing below them is followed: a link found on
  // the way is refused with its path, never renamed into place nor written through.
  if (auto s = nf::no_link_at(staging, ""); !s) return s;
  if (auto s = nf::no_link_at(game, ""); !s) return s;
  // A first install (nothing at the game folder's name yet) takes the whole staging folder in
  // one rename when the walk finds nothing in it to leave behind; folders of the game are made
  // only when the files move one by one.
  const bool fresh = !nf::exists_no_follow(game);
  auto make_game = [&]() -> base::Status {
    fs::create_directories(game, ec);
    if (ec)
      return base::fail(
          platform::os_error("Falha ao criar diretório do jogo " + game.string(), ec));
    return {};
  };
  if (!fresh)
    if (auto made = make_game(); !made) return made;

  auto listed = manifest_paths(manifest);
  const std::string exec = path_key(platform_exec(manifest));
  std::unordered_set<std::string> temporary;
  for (const auto& p : listed)
    for (const char* suffix : kTempSuffixes)
      if (!listed.contains(p + suffix)) temporary.insert(p + suffix);

  // The walk checks every entry and collects the finished files by folder; then each folder's
  // files move with its two folders opened once, not once per file.
  std::map<fs::path, std::vector<std::string>> to_move;
  std::vector<fs::path> folders;          // of a first install, in walk order (parents first)
  bool left_behind = false;               // an entry that stays in staging
  std::unordered_set<std::string> found;  // the files of a first install
  fs::recursive_directory_iterator it(staging, fs::directory_options::none, ec), end;
  if (ec) return base::fail("Erro ao iterar arquivos do staging para commit", ec.message());
  for (; it != end; it.increment(ec)) {
    if (ec) return base::fail("Erro ao iterar arquivos do staging para commit", ec.message());
    const fs::path& src = it->path();
    fs::path rel = src.lexically_relative(staging);
    if (rel.empty() || *rel.begin() == "..")
      return base::fail("Erro ao calcular caminho relativo no staging");
    // The game folder may hold links (made by the user or the game): a target whose way passes
    // through one is refused, never written through.
    auto joined = content::safe_join(game, relative_text(rel));
    if (!joined) return std::unexpected(joined.error());
    auto st = it->symlink_status(ec);
    if (ec) return base::fail("Erro ao iterar arquivos do staging para commit", ec.message());
    // The engine writes no links: one in staging was put there to be taken for a file.
    if (fs::is_symlink(st)) return refused_link(src, rel);
    if (fs::is_directory(st)) {
      if (fresh)
        folders.push_back(std::move(rel));
      else if (auto made = nf::make_folders_beneath(game, rel); !made)
        return made;
      continue;
    }
    if (!fs::is_regular_file(st)) {
      left_behind = true;
      continue;
    }
    const std::string key = relative_text(rel);
    // The lock of the job that commits: never a game file, and no reason to move file by file.
    if (key == kStagingLockName && !listed.contains(key)) continue;
    if (temporary.contains(key) || chunk_object(key, listed)) {
      left_behind = true;
      continue;  // an unfinished download stays in staging
    }
    if (fresh) found.insert(key);
    to_move[rel.parent_path()].push_back(rel.filename().string());
  }
  // A failed step of the walk ends it as if it were complete: without this check the staging
  // folder, with the files not yet moved, would be deleted and the commit reported done.
  if (ec) return base::fail("Erro ao iterar arquivos do staging para commit", ec.message());
  // A listed file missing from staging fails the commit below, which keeps the staging folder.
  if (fresh)
    left_behind = left_behind || std::any_of(listed.begin(), listed.end(),
                                             [&](const auto& p) { return !found.contains(p); });
  bool moved_whole = false;
  if (fresh && !left_behind) {
    if (game.has_parent_path()) fs::create_directories(game.parent_path(), ec);
    auto renamed = nf::rename_folder_to_new(
        staging, game, "Falha ao mover " + staging.string() + " para " + game.string());
    if (!renamed) return std::unexpected(renamed.error());
    moved_whole = *renamed;
    // The lock file came along; the lock stays with its holder's open file.
    if (moved_whole && !listed.contains(std::string(kStagingLockName)))
      (void)nf::remove_file(game, std::string(kStagingLockName));
  }
  if (moved_whole) {
    if (!exec.empty())
      for (const auto& [dir, names] : to_move)
        for (const auto& name : names)
          if (relative_text(dir / name) == exec) make_executable(game / dir / name);
  } else {
    if (fresh) {
      // Something was left behind, something took the game folder's name meanwhile, or the
      // folders lie on different file systems: the files move one by one.
      if (auto s = nf::no_link_at(game, ""); !s) return s;
      if (auto made = make_game(); !made) return made;
      for (const auto& rel : folders)
        if (auto made = nf::make_folders_beneath(game, rel); !made) return made;
    }
    for (const auto& [dir, names] : to_move) {
      if (auto made = nf::make_folders_beneath(game, dir); !made) return made;
      auto what = [&, &dir = dir](const std::string& name) {
        return "Falha ao mover arquivo do staging " + (staging / dir / name).string() + " para " +
               (game / dir / name).string();
      };
      auto renamed = nf::rename_all_beneath(staging, dir, game, dir, names, what);
      if (!renamed) return std::unexpected(renamed.error());
      for (std::size_t i = 0; i < names.size(); ++i) {
        const fs::path rel = dir / names[i];
        if (!(*renamed)[i]) {
          // Another file system: copied, then the staged file is dropped.
          if (auto copied = nf::copy_beneath(staging, rel, game, rel, what(names[i])); !copied)
            return copied;
          fs::remove(staging / rel, ec);
        }
        if (!exec.empty() && relative_text(rel) == exec) make_executable(game / rel);
      }
    }
  }
  // Every file of the release is now a file in the game folder; one that is not (it never
  // reached it) fails the commit, which keeps the staging folder for the next attempt. Each
  // folder is walked once for its files, without following a link on the way.
  std::map<fs::path, std::vector<std::string>> expected;
  for (const auto& f : manifest.files) {
    auto norm = content::normalise_relative_path(f.path);
    if (!norm) return std::unexpected(norm.error());
    const fs::path rel(*norm);
    expected[rel.parent_path()].push_back(rel.filename().string());
  }
  for (const auto& [dir, names] : expected) {
    auto there = nf::entries_beneath(game, dir, names);
    if (!there) return std::unexpected(there.error());
    for (std::size_t i = 0; i < names.size(); ++i) {
      const fs::path place = game / dir / names[i];
      if ((*there)[i].kind == nf::EntryKind::link) return refused_link(place, dir / names[i]);
      if ((*there)[i].kind != nf::EntryKind::file)
        return base::fail(std::string(kNotInGameFolderText) + place.string());
    }
  }
  if (!moved_whole) fs::remove_all(staging, ec);
  return {};
}

base::Status remove_staging(const fs::path& staging) {
  std::error_code ec;
  const auto st = fs::symlink_status(staging, ec);
  if (ec) return {};
  // Held while the folder goes, so that no install starts in it meanwhile; a lock that cannot be
  // taken for another reason (a link at its name) does not keep the folder.
  std::optional<platform::file_lock::FileLock> held;
  if (fs::is_directory(st)) {
    auto lock = platform::file_lock::try_lock_in(staging, kStagingLockName);
    if (lock && !*lock)
      return base::fail(std::string(kStagingBusyText),
                        "the staging folder " + staging.string() + " is locked by another process");
    if (lock && *lock) held = std::move(**lock);
  }
  return remove_held_staging(staging);
}

base::Status remove_held_staging(const fs::path& staging) {
  std::error_code ec;
  (void)fs::symlink_status(staging, ec);
  if (ec) return {};
  fs::remove_all(staging, ec);
  if (ec)
    return base::fail("Falha ao remover diretório de staging: " + staging.string(), ec.message());
  return {};
}

std::uint64_t prune_orphans(const fs::path& game, const content::GameManifest& manifest) {
  std::error_code ec;
  auto folder = fs::symlink_status(game, ec);
  if (ec) return 0;
  // A game folder that is itself a link is not walked: its files are somewhere else.
  if (fs::is_symlink(folder)) {
    kLog.warn("Orphaned files not pruned: the game folder is a symbolic link", {{"path", game}});
    return 0;
  }
  auto listed = manifest_paths(manifest);
  std::vector<fs::path> doomed;
  fs::recursive_directory_iterator it(game, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    auto st = it->symlink_status(sec);
    if (sec || !fs::is_regular_file(st)) continue;
    std::string rel = relative_text(it->path().lexically_relative(game));
    if (kept(base::text::to_ascii_lower(rel))) continue;
    if (!listed.contains(rel)) doomed.push_back(it->path());
  }
  std::uint64_t count = 0;
  for (const auto& p : doomed) {
    std::error_code rec;
    if (fs::remove(p, rec) && !rec) {
      kLog.info("Removed orphaned file: " + p.string());
      ++count;
    }
  }
  remove_empty_dirs(game);
  return count;
}

void remove_empty_dirs(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(dir, ec))) return;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    auto st = it->symlink_status(sec);
    if (sec || fs::is_symlink(st) || !fs::is_directory(st)) continue;
    std::string name =
        base::text::to_ascii_lower(base::text::decode_utf8_lossy(it->path().filename().string()));
    if (name == "logs" || name == "saves" || name == "worlds" || name == "screenshots") continue;
    remove_empty_dirs(it->path());
    fs::remove(it->path(), sec);  // fails harmlessly when something is left inside
  }
}

}  // namespace halvolauncher::core::installer
