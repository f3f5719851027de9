/*
 * Works out the user's folders from environment variables, falling back to locations below the
 * home folder. The desktop and documents queries go through user_dir(), which scans user-dirs.dirs
 * in the configuration folder and expands "$HOME" against home(). A missing home folder therefore
 * ends most lookups with nullopt, unless an absolute XDG variable answers first. Failures are
 * reported without a reason, since the results carry no error text.
 */
#include "platform/dirs.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/whole_file.h"

namespace halvolauncher::platform::dirs {

namespace {

// An empty value fails the same test as a relative one, because its first character is the
// terminator.
std::optional<path> absolute_env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v != '/') return std::nullopt;
  return path(v);
}

std::optional<path> xdg_or_home(const char* var, const char* below_home) {
  if (auto p = absolute_env(var)) return p;
  if (auto h = home()) return *h / below_home;
  return std::nullopt;
}

// One value of user-dirs.dirs: a double-quoted text that starts with "$HOME" or "/", with
// backslash escapes. Anything else is not a usable entry.
std::optional<path> parse_user_dir_value(std::string_view v, const path& home_dir) {
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r'))
    v.remove_suffix(1);
  // The size test keeps a lone quote from passing as both the opening and the closing one.
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::nullopt;
  v = v.substr(1, v.size() - 2);
  std::string text;
  for (size_t i = 0; i < v.size(); ++i) {
    // The backslash is dropped and the next character kept literally, so a\"b becomes a"b; a
    // backslash at the very end stays.
    if (v[i] == '\\' && i + 1 < v.size()) ++i;
    text.push_back(v[i]);
  }
  constexpr std::string_view kHome = "$HOME";
  // "$HOME" must end the text or be followed by a slash: "$HOME/Desk" expands, while "$HOMEwork"
  // is refused.
  if (text.starts_with(kHome) && (text.size() == kHome.size() || text[kHome.size()] == '/')) {
    // Leading slashes have to go, since joining a path with an absolute one discards the left
    // side: "$HOME//x" would otherwise yield "//x" instead of home/x.
    std::string rest = text.substr(kHome.size());
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return rest.empty() ? home_dir : home_dir / rest;
  }
  if (!text.empty() && text.front() == '/') return path(text);
  return std::nullopt;
}

}  // namespace

std::optional<path> home() {
  const char* h = std::getenv("HOME");
  if (h != nullptr && *h != '\0') return path(h);
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  // found->pw_dir points into buf, so the path must be built before this function returns.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0')
    return path(found->pw_dir);
  return std::nullopt;
}

std::optional<path> roaming_data() { return xdg_or_home("XDG_CONFIG_HOME", ".config"); }
std::optional<path> local_data() { return xdg_or_home("XDG_DATA_HOME", ".local/share"); }
std::optional<path> cache() { return xdg_or_home("XDG_CACHE_HOME", ".cache"); }

// The largest user-dirs.dirs read (a few lines of shell assignments).
constexpr std::uint64_t kUserDirsMaxBytes = 64 * 1024;

// The last valid assignment of `key` ("XDG_DESKTOP_DIR=") in <roaming>/user-dirs.dirs, as when
// the file is sourced by a shell.
static std::optional<path> user_dir(std::string_view key) {
  auto home_dir = home();
  auto config = roaming_data();
  if (!home_dir || !config) return std::nullopt;
  auto text =
      whole_file::read(*config / "user-dirs.dirs", kUserDirsMaxBytes, whole_file::Links::follow);
  // A file that cannot be read counts as an empty one, which ends in nullopt.
  std::istringstream in(text ? std::move(*text) : std::string());
  std::optional<path> found;
  std::string line;
  while (std::getline(in, line)) {
    std::string_view l(line);
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    // The key includes "=", so a longer variable name sharing the prefix does not match.
    if (!l.starts_with(key)) continue;
    if (auto p = parse_user_dir_value(l.substr(key.size()), *home_dir)) found = std::move(p);
  }
  return found;
}

std::optional<path> known_desktop() { return user_dir("XDG_DESKTOP_DIR="); }

std::optional<path> desktop() {
  if (auto d = known_desktop()) return d;
  if (auto h = home()) return *h / "Desktop";
  return std::nullopt;
}

path temp() {
  if (auto p = absolute_env("TMPDIR")) return *p;
  return path("/tmp");
}

std::optional<path> runtime() {
  if (auto p = absolute_env("XDG_RUNTIME_DIR")) return p;
  path dir = temp() / ("halvolauncher-" + std::to_string(getuid()));
  // An existing folder is not yet accepted here; the type, owner and mode checks below decide.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat st {};
  // lstat: a symbolic link planted under that name by someone else is refused, not followed.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
    return std::nullopt;
  // Any group or other bit triggers the tightening: 0755 & 0077 is 0055, so chmod runs.
  if ((st.st_mode & 0077) != 0 && chmod(dir.c_str(), 0700) != 0) return std::nullopt;
  return dir;
}

std::optional<ProgramDirs> program() {
  auto roaming = roaming_data();
  auto local = local_data();
  if (!roaming || !local) return std::nullopt;
  const path sub = path("halvolauncher") / "halvolauncher";
  // With no home folder, absolute XDG_CONFIG_HOME and XDG_DATA_HOME can still be set while the
  // cache is unknown; it then goes under the local data folder.
  auto cache_root = cache().value_or(*local);
  return ProgramDirs{*roaming / sub / "config", *local / sub / "data", cache_root / sub / "cache"};
}

std::optional<path> documents() { return user_dir("XDG_DOCUMENTS_DIR="); }

}  // namespace halvolauncher::platform::dirs
