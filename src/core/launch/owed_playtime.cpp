#include "core/launch/owed_playtime.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "core/cloud_sync/local.h"
#include "core/config/library.h"
#include "core/random_token.h"
#include "platform/atomic_file.h"
#include "platform/whole_file.h"

namespace halvolauncher::core::launch::owed_playtime {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".owed";
constexpr std::uint64_t kMaxRecordBytes = 512;

base::Result<fs::path> user_folder(std::string_view user_id, bool create) {
  return cloud_sync::user_data_folder("playtime", user_id, create);
}

std::vector<fs::path> record_files(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().extension() == kExtension) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

base::Result<fs::path> keep(std::string_view user_id, const GameId& game_id,
                            std::uint64_t seconds) {
  if (!config::is_safe_game_id(game_id.str()) || game_id.str().size() > 256)
    return base::fail("playtime not kept: unusable game id");
  auto folder = user_folder(user_id, true);
  if (!folder) return base::fail("playtime not kept", folder.error());
  if (record_files(*folder).size() >= kMaxOwed)
    return base::fail("playtime not kept: too many reports owed");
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
  auto folder = user_folder(user_id, false);
  if (!folder) return out;
  for (const auto& file : record_files(*folder)) {
    auto text = platform::whole_file::read(file, kMaxRecordBytes);
    if (!text) continue;
    const auto first = text->find('\n');
    if (first == std::string::npos) continue;
    const std::string game = text->substr(0, first);
    std::string rest = text->substr(first + 1);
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
