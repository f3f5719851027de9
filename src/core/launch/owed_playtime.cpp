/*
 * Keeps two kinds of small text records in per-account folders, playtime still to be reported and
 * games started, and reads them back. The writers check the game id, obtain the account's folder
 * and write through a temporary file; they return an error when a step fails. The loaders check
 * the content again, pass over files that do not parse and return whatever they could read. Writer
 * and reader of each kind must agree on the order of the lines, as the records carry no field
 * names.
 */
#include "core/launch/owed_playtime.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <system_error>

#include "base/text.h"
#include "core/cloud_sync/local.h"
#include "core/config/library.h"
#include "core/random_token.h"
#include "platform/atomic_file.h"
#include "platform/dirs.h"
#include "platform/whole_file.h"

namespace halvolauncher::core::launch::owed_playtime {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".owed";
// Covers the longest running record: 256 bytes of id, a 10-digit pid, an 80-byte start token, two
// 20-character numbers, a title of 128 four-byte characters and 6 separators make 904 bytes.
// Widening a field means checking this sum again.
constexpr std::uint64_t kMaxRecordBytes = 1024;

base::Result<fs::path> user_folder(std::string_view user_id, bool create) {
  return cloud_sync::user_data_folder("playtime", user_id, create);
}

std::vector<fs::path> record_files(const fs::path& folder,
                                   std::string_view extension = kExtension) {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().extension() == extension) files.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes the bounds applied by the loaders pick the same
  // files each time.
  std::sort(files.begin(), files.end());
  return files;
}

constexpr std::string_view kRunningArea = "running";
constexpr std::string_view kRunningExtension = ".running";

bool usable_game(std::string_view game) {
  return !game.empty() && game.size() <= 256 && config::is_safe_game_id(std::string(game));
}
bool usable_start(std::string_view start) {
  // The allowed characters leave out the space and the line break, which separate the fields of a
  // record.
  return !start.empty() && start.size() <= 80 && std::ranges::all_of(start, [](char c) {
    return base::text::is_ascii_alnum(c) || c == '-' || c == ':';
  });
}
// The whole text must be the number: from_chars stops at the first character that does not fit, so
// "12x" is caught by the end check, and an overflowing value by the error code.
template <typename T>
bool read_number(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The title as a record holds it: well-formed, without control characters, cut to its bound.
std::string shown_title(std::string_view title) {
  const std::string valid = base::text::decode_utf8_lossy(title);
  std::string clean;
  // Testing single bytes is enough: in UTF-8 every byte of a multi-byte character is 0x80 or
  // above. Line breaks go here, as one would split the title over two lines of the record.
  for (char c : valid)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean.push_back(c);
  return std::string(base::text::character_prefix(clean, kMaxRunningTitleChars));
}

// The record at `file` of the account folder `user`; none when it is not one.
std::optional<Running> read_running(const fs::path& file, const std::string& user) {
  auto text = platform::whole_file::read(file, kMaxRecordBytes);
  if (!text) return std::nullopt;
  std::vector<std::string_view> lines;
  std::string_view rest = *text;
  // Up to six lines are taken so that a surplus one shows. The line break after the fifth leaves
  // the rest empty and adds no line, and an empty title still counts as the fifth.
  while (!rest.empty() && lines.size() < 6) {
    const auto eol = rest.find('\n');
    lines.push_back(rest.substr(0, eol));
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
  }
  if (lines.size() != 5 || !rest.empty()) return std::nullopt;
  Running r;
  r.file = file;
  r.user = user;
  if (!usable_game(lines[0])) return std::nullopt;
  r.game_id = GameId(std::string(lines[0]));
  // The name must be the one keep_running derives from the id, so a record copied under another
  // name is not taken for a second game.
  if (cloud_sync::safe_name(lines[0]) + std::string(kRunningExtension) != file.filename().string())
    return std::nullopt;
  const auto space = lines[1].find(' ');
  if (space == std::string_view::npos || !read_number(lines[1].substr(0, space), r.pid) ||
      r.pid <= 0)
    return std::nullopt;
  r.start = std::string(lines[1].substr(space + 1));
  if (!usable_start(r.start) || !read_number(lines[2], r.started_unix) ||
      !read_number(lines[3], r.app_id))
    return std::nullopt;
  r.title = shown_title(lines[4]);
  return r;
}

}  // namespace

std::int64_t unix_now() {
  // The wall clock is used because its epoch holds across processes and reboots, unlike that of
  // steady_clock.
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

base::Result<fs::path> keep_running(std::string_view user_id, const GameId& game_id, int pid,
                                    std::string_view start, std::int64_t started_unix,
                                    std::uint64_t app_id, std::string_view title) {
  if (!usable_game(game_id.str())) return base::fail("running game not recorded: unusable game id");
  if (pid <= 0 || !usable_start(start))
    return base::fail("running game not recorded: unusable process");
  auto folder =
      cloud_sync::user_data_folder(kRunningArea, user_id.empty() ? kNoAccount : user_id, true);
  if (!folder) return base::fail("running game not recorded", folder.error());
  const fs::path file =
      *folder / (cloud_sync::safe_name(game_id.str()) + std::string(kRunningExtension));
  // The lines follow the order read_running expects, for example "g1", "4242 77:ab", "1700000000",
  // "0" and the title. The temporary name ends in ".tmp", so record_files does not list a leftover
  // one.
  auto written = platform::atomic_file::write_atomic(
      file,
      game_id.str() + "\n" + std::to_string(pid) + " " + std::string(start) + "\n" +
          std::to_string(started_unix) + "\n" + std::to_string(app_id) + "\n" + shown_title(title) +
          "\n",
      0600, {.temp_name = file.filename().string() + ".tmp", .before_rename = {}});
  if (!written) return base::fail("running game not recorded", written.error());
  return file;
}

std::vector<Running> load_running(std::size_t max_users) {
  std::vector<Running> out;
  auto dirs = platform::dirs::program();
  if (!dirs) return out;
  std::error_code ec;
  fs::directory_iterator it(dirs->data_dir / kRunningArea, ec);
  if (ec) return out;
  std::vector<std::string> users;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (name.empty() || name != cloud_sync::safe_name(name)) continue;
    // is_directory follows links, so the link test has to be made as well.
    if (it->is_symlink(ec) || !it->is_directory(ec)) continue;
    users.push_back(name);
  }
  std::sort(users.begin(), users.end());
  if (users.size() > max_users) users.resize(max_users);
  for (const auto& user : users) {
    // Never through a link, at "running" or at the user's folder.
    auto folder = cloud_sync::user_data_folder(kRunningArea, user, false);
    if (!folder) continue;
    std::size_t read = 0;
    for (const auto& file : record_files(*folder, kRunningExtension)) {
      // Counts the files tried, not the records accepted, so files that do not parse use up the
      // bound too.
      if (read++ >= kMaxRunningPerUser) break;
      if (auto r = read_running(file, user)) out.push_back(std::move(*r));
    }
  }
  return out;
}

base::Result<fs::path> keep(std::string_view user_id, const GameId& game_id,
                            std::uint64_t seconds) {
  if (!config::is_safe_game_id(game_id.str()) || game_id.str().size() > 256)
    return base::fail("playtime not kept: unusable game id");
  auto folder = user_folder(user_id, true);
  if (!folder) return base::fail("playtime not kept", folder.error());
  if (record_files(*folder).size() >= kMaxOwed)
    return base::fail("playtime not kept: too many reports owed");
  // A random name gives each report its own file, so two sessions of one game are both kept.
  auto id = random_token::random_hex(8);
  if (!id) return base::fail("playtime not kept", id.error());
  const fs::path file = *folder / (*id + std::string(kExtension));
  auto written = platform::atomic_file::write_atomic(
      file, game_id.str() + "\n" + std::to_string(seconds) + "\n", 0600,
      {.temp_name = file.filename().string() + ".tmp", .before_rename = {}});
  if (!written) return base::fail("playtime not kept", written.error());
  return file;
}

void forget(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
}

std::vector<Owed> load(std::string_view user_id) {
  std::vector<Owed> out;
  // Nothing is created when only reading: an account without a folder simply has no reports.
  auto folder = user_folder(user_id, false);
  if (!folder) return out;
  for (const auto& file : record_files(*folder)) {
    auto text = platform::whole_file::read(file, kMaxRecordBytes);
    if (!text) continue;
    const auto first = text->find('\n');
    if (first == std::string::npos) continue;
    const std::string game = text->substr(0, first);
    std::string rest = text->substr(first + 1);
    // One final line break is dropped, so "g1", "90" reads as 90 seconds; a further line stays in
    // the text and fails the end check below.
    if (!rest.empty() && rest.back() == '\n') rest.pop_back();
    std::uint64_t seconds = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), seconds);
    if (ec != std::errc() || end != rest.data() + rest.size() || rest.empty()) continue;
    if (!config::is_safe_game_id(game)) continue;
    out.push_back({file, GameId(game), seconds});
    if (out.size() >= kMaxOwed) break;
  }
  return out;
}

}  // namespace halvolauncher::core::launch::owed_playtime
