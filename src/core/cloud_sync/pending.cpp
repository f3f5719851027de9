#include "core/cloud_sync/pending.h"

#include <algorithm>
#include <system_error>

#include "core/cloud_sync/local.h"
#include "core/config/library.h"
#include "platform/atomic_file.h"
#include "platform/whole_file.h"

namespace halvolauncher::core::cloud_sync {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPendingExtension = ".pending";

// The game id a record holds, when the file at `file` is one.
std::optional<GameId> read_record(const fs::path& file) {
  auto text = platform::whole_file::read(file, kMaxPendingBytes);
  if (!text || text->empty() || !config::is_safe_game_id(*text)) return std::nullopt;
  if (safe_name(*text) + std::string(kPendingExtension) != file.filename().string())
    return std::nullopt;
  return GameId(std::move(*text));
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
  std::error_code ec;
  fs::create_directories(file->parent_path(), ec);
  if (ec) return base::fail("cannot create " + file->parent_path().string(), ec.message());
  return platform::atomic_file::write_atomic(
      *file, game_id.str(), 0600,
      {.temp_name = file->filename().string() + ".tmp", .before_rename = {}});
}

void clear_pending(std::string_view user_id, const GameId& game_id) {
  if (auto file = pending_path(user_id, game_id.str())) {
    std::error_code ec;
    fs::remove(*file, ec);
  }
}

bool is_pending(std::string_view user_id, const GameId& game_id) {
  auto file = pending_path(user_id, game_id.str());
  if (!file) return false;
  auto held = read_record(*file);
  return held && *held == game_id;
}

std::vector<GameId> pending_games(std::string_view user_id) {
  std::vector<GameId> games;
  auto state = state_path(user_id, "x");
  if (!state) return games;
  std::error_code ec;
  fs::directory_iterator it(state->parent_path(), ec);
  if (ec) return games;
  std::vector<fs::path> files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().extension() == kPendingExtension) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files)
    if (auto game = read_record(file)) games.push_back(std::move(*game));
  return games;
}

}  // namespace halvolauncher::core::cloud_sync
