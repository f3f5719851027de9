#include "core/cloud_sync/pending.h"

#include <algorithm>
#include <system_error>

#include "core/cloud_sync/local.h"
#include "core/config/library.h"
#include "core/logging/logging.h"
#include "platform/atomic_file.h"
#include "platform/whole_file.h"

namespace halvolauncher::core::cloud_sync {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPendingExtension = ".pending";

constexpr logging::Logger kLog{"halvolauncher::core::cloud_sync"};

// The game id a record holds, or why the file at `file` is not one (missing: none).
base::Result<std::optional<GameId>> read_record(const fs::path& file) {
  auto text = platform::whole_file::read(file, kMaxPendingBytes);
  if (!text) {
    if (text.error().kind == platform::whole_file::Failure::missing) return std::nullopt;
    return std::unexpected(std::move(text.error().error));
  }
  if (text->empty() || !config::is_safe_game_id(*text))
    return base::fail("not a pending upload record: no usable game id");
  if (safe_name(*text) + std::string(kPendingExtension) != file.filename().string())
    return base::fail("not a pending upload record: its game id does not give its name");
  return std::optional<GameId>(GameId(std::move(*text)));
}

// A file at a record's name that is not one goes aside (renamed, never followed or deleted),
// logged, so that it is neither read again nor lost.
void keep_aside(const fs::path& file, const base::Error& why) {
  const fs::path aside = file.parent_path() / (file.filename().string() + ".refused");
  std::error_code ec;
  fs::rename(file, aside, ec);
  kLog.warn("A pending cloud save upload record is not one; kept aside: " + why.chain(),
            {{"file", file}, {"aside", ec ? std::string() : aside.string()}});
}

}  // namespace

std::optional<fs::path> pending_path(std::string_view user_id, std::string_view game_id) {
  auto state = state_path(user_id, game_id);
  if (!state) return std::nullopt;
  return state->parent_path() / (safe_name(game_id) + std::string(kPendingExtension));
}

base::Status mark_pending(std::string_view user_id, const GameId& game_id) {
  if (game_id.str().size() > kMaxPendingBytes || !config::is_safe_game_id(game_id.str()))
    return base::fail("pending upload not recorded: unusable game id");
  auto file = pending_path(user_id, game_id.str());
  if (!file) return base::fail("pending upload not recorded: no data folder");
  if (auto folder = user_folder(user_id, true); !folder)
    return base::fail("pending upload not recorded", folder.error());
  return platform::atomic_file::write_atomic(
      *file, game_id.str(), 0600,
      {.temp_name = file->filename().string() + ".tmp", .before_rename = {}});
}

void clear_pending(std::string_view user_id, const GameId& game_id) {
  if (!user_folder(user_id, false)) return;
  if (auto file = pending_path(user_id, game_id.str())) {
    std::error_code ec;
    fs::remove(*file, ec);
  }
}

bool is_pending(std::string_view user_id, const GameId& game_id) {
  auto file = pending_path(user_id, game_id.str());
  if (!file || !user_folder(user_id, false)) return false;
  auto held = read_record(*file);
  return held && *held && **held == game_id;
}

std::vector<GameId> pending_games(std::string_view user_id) {
  std::vector<GameId> games;
  auto folder = user_folder(user_id, false);
  if (!folder) {
    kLog.warn("Pending cloud save uploads not read: " + folder.error().chain());
    return games;
  }
  std::error_code ec;
  fs::directory_iterator it(*folder, ec);
  if (ec) return games;
  std::vector<fs::path> files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().extension() == kPendingExtension) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    auto game = read_record(file);
    if (!game)
      keep_aside(file, game.error());
    else if (*game)
      games.push_back(std::move(**game));
  }
  return games;
}

}  // namespace halvolauncher::core::cloud_sync
