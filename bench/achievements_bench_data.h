#pragma once

// A devserver data folder for the achievements benchmarks: the demo data plus the game
// "big-game" with `count` achievements, alice holding every third one. Each achievement has its
// own icon file, square or not, larger and smaller than the panel's 128 px icon width, so that
// the loader decodes and caches `count` distinct pictures.

#include <QColor>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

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

}  // namespace halvobench
