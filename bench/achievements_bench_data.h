#pragma once

// A devserver data folder for the achievements benchmarks: the demo data plus the game
// "big-game" with `count` achievements, alice holding every third one. Each achievement has its
// own icon file, square or not, larger and smaller than the panel's 128 px icon width, so that
// the loader decodes and caches `count` distinct pictures.

#include <QColor>
#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/achievements/calls.h"
#include "core/auth/client.h"
#include "core/runtime.h"
#include "handlers/images/images.h"
#include "support/devserver.h"
#include "support/temp_dir.h"

namespace halvobench {

inline constexpr const char* kBigGame = "big-game";
inline constexpr const char* kAliceId = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";

inline void write_achievements_data(const std::filesystem::path& demo,
                                    const std::filesystem::path& dir, int count) {
  namespace fs = std::filesystem;
  fs::copy(demo, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  nlohmann::json seed;
  {
    std::ifstream in(dir / "achievements.json");
    seed = nlohmann::json::parse(in);
  }
  const fs::path icons = dir / "achievements" / "icons";
  // Sizes as a backend serves them: large squares, small squares, wide and tall pictures.
  const int sizes[][2] = {{512, 512}, {64, 64}, {256, 128}, {128, 256}, {300, 300}};
  nlohmann::json defs = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    const std::string name = "a" + std::to_string(i);
    const auto& size = sizes[i % std::size(sizes)];
    QImage icon(size[0], size[1], QImage::Format_ARGB32);
    icon.fill(QColor::fromHsv(i * 37 % 360, 200, 220));
    icon.save(QString::fromStdString((icons / (name + ".png")).string()), "PNG");
    defs.push_back({{"api_name", name},
                    {"display_name", "Conquista " + std::to_string(i)},
                    {"description", "Uma conquista gerada para medir o painel."},
                    {"icon", name + ".png"},
                    {"icon_locked", ""},
                    {"global_percent", (i * 7919 % 10000) / 100.0}});
    if (i % 3 == 0)
      seed["unlocked"][kAliceId][kBigGame][name] = "2024-" + std::string(i % 12 < 9 ? "0" : "") +
                                                   std::to_string(i % 12 + 1) + "-1" +
                                                   std::to_string(i % 10) + "T12:00:00Z";
  }
  seed["games"][kBigGame] = defs;
  std::ofstream(dir / "achievements.json") << seed.dump();
}

// The backend of the achievements benchmarks: that data folder served over TLS by the devserver,
// and the shared image loader installed on `runtime` with a disk cache of its own.
class AchievementsBackend {
 public:
  AchievementsBackend(halvolauncher::core::runtime::Runtime& runtime, int count)
      : count_(count), server_(serve(data_, count)) {
    namespace images = halvolauncher::handlers::images;
    images::Settings settings = images::default_settings();
    settings.client.ca_file = server_.ca_file();
    settings.cache_dir = cache_.path();
    pictures_->install(runtime, settings);
  }

  // The image loaders, installed on the runtime.
  halvolauncher::handlers::images::PicturesWork& pictures() { return *pictures_; }

  // The big game's achievements as alice sees them; on a failure or a short list the reason is
  // printed and the answer is empty.
  std::optional<halvolauncher::core::achievements::GameAchievements> fetch() {
    namespace core = halvolauncher::core;
    const core::auth::AuthClient client(server_.base_url(),
                                        core::auth::ClientSettings{.ca_file = server_.ca_file()});
    const std::string token = server_.login("alice", "alice123");
    auto answer = core::achievements::fetch_game_achievements(client, token, kBigGame);
    if (!answer || answer->achievements.size() != static_cast<std::size_t>(count_)) {
      std::printf("answer not loaded: %s\n",
                  answer ? "wrong size" : answer.error().chain().c_str());
      return std::nullopt;
    }
    return std::move(*answer);
  }

 private:
  static halvotest::DevServerOptions serve(const halvotest::TempDir& data, int count) {
    write_achievements_data(halvotest::demo_data_dir(), data.path(), count);
    return {.data_dir = data.path(), .tls = true, .extra_args = {}};
  }

  int count_;
  halvotest::TempDir data_;
  halvotest::TempDir cache_;
  halvotest::DevServer server_;
  std::shared_ptr<halvolauncher::handlers::images::PicturesWork> pictures_ =
      std::make_shared<halvolauncher::handlers::images::PicturesWork>();
};

}  // namespace halvobench
