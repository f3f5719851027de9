/*
 * Maps cloud rules to folders, scans and hashes the save files there, maps save keys back to
 * paths, and keeps the state of the last sync on disk. Both the scan and the key lookup get a
 * rule's folder from rule_place, so they agree on where a key belongs. A caller scans first and
 * hands the resulting index to locally_absent; a place from key_place goes to refused_destination
 * before anything is written there. The state functions build their path with state_path, then
 * have user_folder check the user's folder before they touch the file. Nothing is held in memory
 * between calls.
 */
#include "core/cloud_sync/local.h"

#include <charconv>
#include <limits>
#include <system_error>

#include "base/encoding.h"
#include "base/json.h"
#include "base/text.h"
#include "core/content_crypto/digest.h"
#include "core/logging/logging.h"
#include "platform/atomic_file.h"
#include "platform/dirs.h"
#include "platform/no_follow.h"
#include "platform/whole_file.h"

namespace halvolauncher::core::cloud_sync {

namespace fs = std::filesystem;

namespace {

constexpr logging::Logger kLog{"halvolauncher::core::cloud_sync"};

// The plain-name components of a "/"-separated relative path: no "\", no drive prefix, no root,
// no "..", no "." at the start; later empty and "." components count as nothing.
std::optional<std::vector<std::string>> plain_names(std::string_view text) {
  // A NUL would end the name early in a system call. A backslash is refused outright, not taken as
  // a separator.
  if (text.find('\\') != std::string_view::npos || text.find('\0') != std::string_view::npos)
    return std::nullopt;
  // "C:saves" and "c:/saves" are refused here; "ab:c" passes, since its colon is not the second
  // character.
  if (text.size() >= 2 && base::text::is_ascii_alpha(text[0]) && text[1] == ':')
    return std::nullopt;
  if (text.starts_with('/')) return std::nullopt;
  std::vector<std::string> out;
  std::size_t start = 0;
  bool first = true;
  // "<=" lets a trailing "/" give one last empty part: for "a/", start reaches 2, which equals the
  // size, and substr still accepts that position. After the last part start is size + 1 and the
  // loop ends.
  while (start <= text.size()) {
    auto end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (first && part == ".") return std::nullopt;
    // "saves//a/./b" gives the three names saves, a and b. An empty text gives an empty list, not
    // a refusal.
    if (!part.empty() && part != ".") out.emplace_back(part);
    first = false;
    start = end + 1;
  }
  return out;
}

// Each part must be relative, as plain_names ensures: "/=" with an absolute part would discard all
// that was joined before it. No parts give an empty path.
path join(const std::vector<std::string>& parts) {
  path out;
  for (const auto& p : parts) out /= p;
  return out;
}

std::optional<std::uint64_t> parse_rule_index(std::string_view text) {
  // One "+" is dropped, so "+2" reads as 2, while "++2" fails the digit check and a lone "+" is
  // left empty. Leading zeros are accepted: "007" is 7.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (!base::text::is_ascii_digit(c)) return std::nullopt;
  std::uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for 64 bits sets ec here and gives none instead of a wrapped index.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Works on code points, not bytes, so that "?" in a pattern stands for one whole character even
// when its UTF-8 form takes several bytes.
std::u32string lower_chars(std::string_view s) {
  std::u32string out;
  for (std::size_t pos = 0; pos < s.size();) {
    auto d = base::text::decode_next(s, pos);
    out.push_back(base::text::to_lower_simple(d.code_point));
    pos += d.length;
  }
  return out;
}

// A comparison of the paths' text; the disk is not asked, so links are not resolved here. A
// missing folder contains nothing.
bool is_below(const path& file, const std::optional<path>& folder) {
  if (!folder) return false;
  auto f = file.lexically_normal();
  auto d = folder->lexically_normal();
  auto rel = f.lexically_relative(d);
  // For the folder "/h/bin", "/h/bin/x" gives "x" (below) and "/h/b" gives "../b" (not below). The
  // folder itself gives "." and counts as below. The result is empty when one path is absolute and
  // the other relative.
  return !rel.empty() && *rel.begin() != "..";
}

// What place_key found. The rule index has been checked against the rule list, so a caller may use
// it to index the same list.
struct Placement {
  std::uint64_t rule;
  RulePlace place;
  std::vector<std::string> parts;  // below the rule folder
};

// The key's rule folder and components, without the fit-to-rule checks.
std::optional<Placement> place_key(const std::vector<CloudRule>& rules, std::string_view key,
                                   const path& install_dir, const KnownFolders& folders) {
  auto index = key_rule_index(key);
  if (!index) return std::nullopt;
  // The index was read, so the key has a "/" and find cannot fail here.
  std::string_view rest = key.substr(key.find('/') + 1);
  if (rest.empty() || rest.size() > kMaxRulePathBytes) return std::nullopt;
  auto parts = plain_names(rest);
  if (!parts || parts->empty()) return std::nullopt;
  auto place = rule_place(rules, *index, install_dir, folders);
  if (!place) return std::nullopt;
  return Placement{*index, std::move(*place), std::move(*parts)};
}

// The walk of one rule's folder. It refers to the index and the rule, so both must outlive it;
// scan_local_files makes a new one for each rule, which gives each its own completeness flag.
struct Walk {
  LocalIndex& index;
  std::uint64_t rule_index;
  const CloudRule& rule;
  bool complete = true;

  void file(const fs::directory_entry& entry, const std::string& rel_key) {
    // Read as the one whole-file read does (no link, no FIFO or device, never blocking), with
    // no bound of its own: the file is hashed as it comes, never held.
    content_crypto::Sha256 hash;
    // Size and hash come from the same read, so they describe the same bytes even if the file
    // changes after the folder was listed.
    auto size = platform::whole_file::read_pieces(
        entry.path(), std::numeric_limits<std::uint64_t>::max(),
        platform::whole_file::Links::refuse,
        [&](std::string_view piece) { hash.update(piece.data(), piece.size()); });
    // An unreadable file leaves the walk complete. Its key is noted instead, which keeps
    // locally_absent from reporting just this one as gone.
    if (!size) {
      index.unreadable.insert(rel_key);
      return;
    }
    auto digest = hash.finish();
    LocalFile lf;
    lf.path = entry.path();
    lf.sha256 = base::encoding::to_hex(digest);
    lf.size = *size;
    std::error_code ec;
    auto mtime = entry.last_write_time(ec);
    // A modification time that cannot be read becomes the present time; the file is still indexed.
    lf.modified = ec ? UtcTime::now() : UtcTime::from(std::chrono::file_clock::to_sys(mtime));
    index.unreadable.erase(rel_key);
    index.files[rel_key] = std::move(lf);
  }

  // level is 1 for the rule's own folder, and rel is the path below it, empty at the start.
  void folder(const path& dir, const std::string& rel, std::size_t level) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    // A folder that cannot be opened keeps the rule out of walked_rules. Without that, the files
    // inside would be missing from the index and could pass for deleted.
    if (ec) {
      complete = false;
      return;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) {
        complete = false;
        break;
      }
      const auto& entry = *it;
      // The status of the entry itself, not of a link's target; the link test below depends on it.
      auto st = entry.symlink_status(ec);
      if (ec) {
        complete = false;
        continue;
      }
      std::string name = base::text::decode_utf8_lossy(entry.path().filename().string());
      std::string child = rel.empty() ? name : rel + "/" + name;
      if (fs::is_symlink(st)) continue;
      if (fs::is_directory(st)) {
        // Descends up to level 16, so the deepest files have 16 components below the rule folder.
        // That is the same limit key_place applies to a key of a recursive rule.
        if (rule.recursive && level < kMaxDepth) folder(entry.path(), child, level + 1);
        continue;
      }
      if (!fs::is_regular_file(st) || !pattern_matches(rule.pattern, name)) continue;
      // Rule 0 with the child "saves/a.dat" gives the key "0/saves/a.dat".
      file(entry, std::to_string(rule_index) + "/" + child);
    }
  }
};

}  // namespace

// "0/saves/a.dat" gives 0. A key without "/" or with nothing before it gives none. The index is
// not compared with a rule list here; rule_place does that.
std::optional<std::uint64_t> key_rule_index(std::string_view key) {
  auto slash = key.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return parse_rule_index(key.substr(0, slash));
}

KnownFolders known_folders() {
  KnownFolders out;
  out.home = platform::dirs::home();
  out.config = platform::dirs::roaming_data();
  out.data = platform::dirs::local_data();
  out.documents = platform::dirs::documents();
  return out;
}

bool rule_applies(const CloudRule& rule) { return rule.os == kPlatformOs || rule.os == "all"; }

std::optional<path> resolve_rule_root(std::string_view root, const path& install_dir,
                                      const KnownFolders& folders) {
  // This comes before the keywords, so even a "gamedir" rule has no place while one of the three
  // folders is unknown. A missing documents folder does not count, as it has a fallback.
  if (!folders.home || !folders.config || !folders.data) return std::nullopt;
  if (root == "home") return *folders.home;
  if (root == "documents")
    return folders.documents ? *folders.documents : *folders.home / "Documents";
  if (root == "appdata" || root == "xdg_config") return *folders.config;
  if (root == "localappdata" || root == "xdg_data") return *folders.data;
  if (root == "gamedir") return install_dir;
  return std::nullopt;
}

std::optional<path> resolve_rule_root(std::string_view root, const path& install_dir) {
  return resolve_rule_root(root, install_dir, known_folders());
}

// None when the index is past the end, the rule is for another system, its root keyword does not
// resolve, or its path is too long or not made of plain names. An empty path means the root
// itself.
std::optional<RulePlace> rule_place(const std::vector<CloudRule>& rules, std::uint64_t index,
                                    const path& install_dir, const KnownFolders& folders) {
  if (index >= rules.size()) return std::nullopt;
  const CloudRule& rule = rules[index];
  if (!rule_applies(rule)) return std::nullopt;
  auto root = resolve_rule_root(rule.root, install_dir, folders);
  if (!root) return std::nullopt;
  if (rule.path.empty()) return RulePlace{*root, {}};
  if (rule.path.size() > kMaxRulePathBytes) return std::nullopt;
  auto parts = plain_names(rule.path);
  if (!parts) return std::nullopt;
  // The root stays apart from the rest because the symbolic link check looks only at the part
  // below it.
  return RulePlace{*root, join(*parts)};
}

std::optional<path> rule_base_dir(const std::vector<CloudRule>& rules, std::uint64_t index,
                                  const path& install_dir) {
  auto place = rule_place(rules, index, install_dir, known_folders());
  if (!place) return std::nullopt;
  return place->dir();
}

std::optional<KeyPlace> key_place(const std::vector<CloudRule>& rules, std::string_view key,
                                  const path& install_dir, const KnownFolders& folders) {
  auto placed = place_key(rules, key, install_dir, folders);
  if (!placed) return std::nullopt;
  const CloudRule& rule = rules[placed->rule];
  // The cloud's key is outside input: it must name a file the rule itself could have found.
  if (!pattern_matches(rule.pattern, placed->parts.back())) return std::nullopt;
  const std::size_t limit = rule.recursive ? kMaxDepth : 1;
  if (placed->parts.size() > limit) return std::nullopt;
  // With the rule path "saves", the key "0/slot/a.dat" gives the relative path "saves/slot/a.dat".
  return KeyPlace{placed->rule, placed->place.root, placed->place.rel / join(placed->parts)};
}

std::optional<path> local_path_for_key(const std::vector<CloudRule>& rules, std::string_view key,
                                       const path& install_dir) {
  auto place = key_place(rules, key, install_dir, known_folders());
  if (!place) return std::nullopt;
  return place->full();
}

std::optional<std::string> refused_destination(const KeyPlace& place, const KnownFolders& folders) {
  // Links are looked for first because the folder tests that follow compare path text, which says
  // nothing about where a link leads.
  if (platform::no_follow::has_symlink_component(place.root, place.rel))
    return "symbolic link in the path";
  const path file = place.full();
  std::optional<path> home_config, home_bin, home_local_bin;
  if (folders.home) {
    home_config = *folders.home / ".config";
    home_bin = *folders.home / "bin";
    home_local_bin = *folders.home / ".local" / "bin";
  }
  // The configuration folder can be set elsewhere by the environment, so "~/.config" is tested as
  // well as the configured one.
  for (const auto& base : {folders.config, home_config}) {
    if (!base) continue;
    if (is_below(file, *base / "autostart") || is_below(file, *base / "systemd") ||
        is_below(file, *base / "environment.d"))
      return "autostart location";
  }
  if (is_below(file, home_bin) || is_below(file, home_local_bin)) return "executable location";
  if (folders.data && is_below(file, *folders.data / "applications")) return "autostart location";
  // Lowercased, so "Setup.EXE" and ".Profile" are caught by the lowercase lists below.
  const std::string name = base::text::to_ascii_lower(file.filename().string());
  static constexpr std::string_view kStartupFiles[] = {
      ".bashrc",   ".bash_profile", ".bash_login", ".bash_logout",    ".profile",
      ".zshrc",    ".zprofile",     ".zlogin",     ".zshenv",         ".xinitrc",
      ".xprofile", ".xsession",     ".xsessionrc", ".pam_environment"};
  // Start-up names matter only directly in the home folder: a ".profile" inside a game's own
  // folder passes this test.
  if (folders.home && file.parent_path().lexically_normal() == folders.home->lexically_normal())
    for (auto startup : kStartupFiles)
      if (name == startup) return "autostart location";
  static constexpr std::string_view kProgramEndings[] = {
      ".desktop", ".service", ".exe", ".dll", ".so",  ".sh",       ".bat", ".cmd",
      ".com",     ".ps1",     ".vbs", ".msi", ".scr", ".appimage", ".run"};
  for (auto ending : kProgramEndings)
    if (name.ends_with(ending)) return "executable location";
  // Versioned libraries such as "libx.so.1" do not end in ".so", so the middle of the name is
  // searched too.
  if (name.find(".so.") != std::string::npos) return "executable location";
  if (platform::no_follow::is_executable(file)) return "executable location";
  return std::nullopt;
}

// Greedy matching with one point of return: on a mismatch the latest "*" takes one more character
// and the match resumes after it. Earlier stars need no second try. For "*.sav" and "x.sa.sav",
// ".sa" matches at 1 and fails at 4; the star then grows until the second "." matches, and the
// rest fits.
bool pattern_matches(std::string_view pattern, std::string_view name) {
  const std::u32string p = lower_chars(pattern);
  const std::u32string n = lower_chars(name);
  if (p.empty()) return false;
  std::size_t pi = 0, ni = 0;
  std::size_t star = std::u32string::npos, mark = 0;
  while (ni < n.size()) {
    // A "*" in the pattern is kept out of the literal comparison, so it stays a wildcard even when
    // the name has a "*" at that place.
    if (pi < p.size() && (p[pi] == U'?' || (p[pi] != U'*' && p[pi] == n[ni]))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == U'*') {
      star = pi++;
      mark = ni;
    } else if (star != std::u32string::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  // The name is used up; what is left of the pattern must have been stars. "a*" matches "a", "a?"
  // does not.
  return pi == p.size();
}

LocalIndex scan_local_files(const std::vector<CloudRule>& rules, const path& install_dir,
                            const KnownFolders& folders) {
  LocalIndex index;
  for (std::uint64_t i = 0; i < rules.size(); ++i) {
    auto place = rule_place(rules, i, install_dir, folders);
    if (!place) continue;
    if (platform::no_follow::has_symlink_component(place->root, place->rel)) continue;
    std::error_code ec;
    const path dir = place->dir();
    // This status follows links. The part below the root was checked just before, so a root that
    // is itself reached through a link is still scanned.
    auto st = fs::status(dir, ec);
    // A rule whose folder is missing is not entered in walked_rules, so a folder that is not there
    // does not make its synced files count as deleted.
    if (ec || !fs::is_directory(st)) continue;
    Walk walk{index, i, rules[i]};
    walk.folder(dir, "", 1);
    if (walk.complete) index.walked_rules.insert(i);
  }
  return index;
}

LocalIndex scan_local_files(const std::vector<CloudRule>& rules, const path& install_dir) {
  return scan_local_files(rules, install_dir, known_folders());
}

bool locally_absent(const LocalIndex& index, const std::vector<CloudRule>& rules,
                    std::string_view key, const path& install_dir) {
  const std::string k(key);
  // Found files and those that could not be read are both present, so neither goes on to the disk
  // check.
  if (index.files.contains(k) || index.unreadable.contains(k)) return false;
  auto placed = place_key(rules, key, install_dir, known_folders());
  if (!placed || !index.walked_rules.contains(placed->rule)) return false;
  // Asks the disk again, since the index leaves out links and names outside the pattern, and a
  // file may have appeared after the scan.
  return !platform::no_follow::exists_no_follow(placed->place.dir() / join(placed->parts));
}

// Dropped characters are not replaced: "a/b.c" becomes "abc". The result has no separator or dot,
// and is empty when nothing is left.
std::string safe_name(std::string_view text) {
  std::string out;
  for (char c : text)
    if (base::text::is_ascii_alnum(c) || c == '_' || c == '-') out.push_back(c);
  return out;
}

// Builds the path without checking the ids or the disk. Call user_folder before using the file, as
// load_state and save_state do.
std::optional<path> state_path(std::string_view user_id, std::string_view game_id) {
  auto dirs = platform::dirs::program();
  if (!dirs) return std::nullopt;
  return dirs->data_dir / "cloud" / safe_name(user_id) / (safe_name(game_id) + ".json");
}

base::Result<path> user_data_folder(std::string_view area, std::string_view user_id, bool create) {
  auto dirs = platform::dirs::program();
  if (!dirs) return base::fail("no data folder");
  const std::string name = safe_name(user_id);
  if (name.empty()) return base::fail("no usable user id");
  const path rel = path(area) / name;
  // Checked before anything is created, so no folder is made through a link.
  if (auto linked = platform::no_follow::no_link_at(dirs->data_dir, rel); !linked)
    return std::unexpected(std::move(linked.error()));
  if (create) {
    std::error_code ec;
    fs::create_directories(dirs->data_dir, ec);
    if (ec) return base::fail("cannot create " + dirs->data_dir.string(), ec.message());
    if (auto made = platform::no_follow::make_folders_beneath(dirs->data_dir, rel); !made)
      return std::unexpected(std::move(made.error()));
  }
  return dirs->data_dir / rel;
}

base::Result<path> user_folder(std::string_view user_id, bool create) {
  return user_data_folder("cloud", user_id, create);
}

CloudState load_state(std::string_view user_id, std::string_view game_id) {
  auto file = state_path(user_id, game_id);
  if (!file) return {};
  if (auto folder = user_folder(user_id, false); !folder) {
    kLog.warn("Cloud save state not read; every file counts as never synced",
              {{"reason", folder.error().chain()}});
    return {};
  }
  auto text = platform::whole_file::read(*file, kStateMaxBytes);
  if (!text) {
    // A missing file is the normal case before a first sync, so it is not logged.
    if (text.error().kind != platform::whole_file::Failure::missing)
      kLog.warn("Cloud save state not read; every file counts as never synced",
                {{"reason", text.error().error.chain()}});
    return {};
  }
  auto state = base::json::read<CloudState>(*text);
  return state ? std::move(*state) : CloudState{};
}

base::Status save_state(std::string_view user_id, std::string_view game_id,
                        const CloudState& state) {
  auto file = state_path(user_id, game_id);
  if (!file) return {};
  if (auto folder = user_folder(user_id, true); !folder)
    return std::unexpected(std::move(folder.error()));
  auto text = base::json::write_compact(state);
  if (!text) return std::unexpected(std::move(text.error()));
  // The temporary file "<game>.json.tmp" lies in the same folder, so the rename stays within one
  // file system. Mode 0600 leaves access to the owner only.
  return platform::atomic_file::write_atomic(
      *file, *text, 0600, {.temp_name = file->filename().string() + ".tmp", .before_rename = {}});
}

path backup_dir(std::string_view user_id, std::string_view game_id) {
  auto dirs = platform::dirs::program();
  if (!dirs) return path("cloud-backups");
  return dirs->data_dir / "cloud-backups" / safe_name(user_id) / safe_name(game_id);
}

std::string sha256_hex(std::string_view bytes) {
  return content_crypto::sha256_hex(content_crypto::as_bytes(bytes));
}

}  // namespace halvolauncher::core::cloud_sync
