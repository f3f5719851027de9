// The menus' drop shadow is a Qt5Compat blur whose shaders Qt builds on first use and keeps in the
// application's cache folder. An entry an earlier start left damaged (cut short by a kill, empty
// after a full disk, a byte changed) must not cost the next start its shadows: each start here
// is a fresh process of this program drawing one DropdownShadow.

#include <QByteArray>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child.h"
#include "support/temp_dir.h"
#include "support/ui/harness.h"
#include "ui/effect_shaders.h"
#include "ui/engine.h"

namespace fs = std::filesystem;
namespace h = halvotest::ui;
using namespace std::chrono_literals;

int main(int argc, char** argv) { return h::run_screenshot_tests(argc, argv); }

namespace {

constexpr const char* kChild = "HALVO_SHADOW_CHILD";

// The grey levels down a column through the shadow's bottom edge: a blur fades over many.
std::set<int> levels_below(const QImage& picture, int x, int from_y, int to_y) {
  std::set<int> levels;
  for (int y = from_y; y < to_y && y < picture.height(); ++y)
    levels.insert(qGray(picture.pixel(x, y)));
  return levels;
}

// One start of the launcher's effects: a white shadow under a 160 x 60 panel on black.
TEST(ShadowStart, DrawsTheBlur) {
  if (std::getenv(kChild) == nullptr) GTEST_SKIP() << "runs only as a child of EffectShaderCache";
  QQmlComponent component(&halvolauncher::ui::engine());
  component.setData(R"(
import QtQuick
import Halvo
DropdownShadow { x: 40; y: 30; width: 160; height: 60; shadow_color: "white" }
)",
                    QUrl());
  std::unique_ptr<QObject> made(component.create());
  auto* shadow = qobject_cast<QQuickItem*>(made.get());
  ASSERT_NE(shadow, nullptr) << component.errorString().toStdString();
  QQuickWindow window;
  window.setColor(Qt::black);
  window.resize(240, 160);
  shadow->setParentItem(window.contentItem());
  ASSERT_TRUE(h::show_and_expose(&window));
  h::polish(&window);
  // Below the panel's bottom edge (y 96 with the 6 px offset) the shadow fades over its 14 px.
  std::size_t seen = 0;
  EXPECT_TRUE(h::wait_until([&] {
    seen = levels_below(h::grab(&window), 120, 80, 125).size();
    return seen >= 6;
  })) << "grey levels below the panel: "
      << seen;
}

std::vector<fs::path> cache_entries() {
  std::vector<fs::path> out;
  const fs::path cache =
      QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString();
  std::error_code ec;
  for (const auto& dir : fs::directory_iterator(cache, ec)) {
    if (!dir.path().filename().string().starts_with("_qt_QGfxShaderBuilder_")) continue;
    for (const auto& f : fs::directory_iterator(dir.path(), ec))
      if (f.path().extension() == ".qsb") out.push_back(f.path());
  }
  return out;
}

// A whole entry: its qCompress'ed data unpacks (Qt's own encoding, whose checksum a damaged one
// fails).
bool unpacks(const fs::path& entry) {
  const std::string bytes = halvotest::read_file(entry);
  return !qUncompress(QByteArray::fromStdString(bytes)).isEmpty();
}

halvotest::RunResult start_once() {
  // The same program file, so that the child's cache folder (named after it) is this one's.
  return halvotest::run_program(fs::read_symlink("/proc/self/exe"),
                                {"--gtest_filter=ShadowStart.DrawsTheBlur"},
                                {std::string(kChild) + "=1"}, 60s);
}

// The check on entries written here: an entry is kept only when it unpacks whole within the
// bounds of Qt's own entries; what is no entry (another name, a folder) is left alone.
TEST(EffectShaderCache, OnlyAnEntryThatUnpacksWithinItsBoundsIsKept) {
  const fs::path builder =
      fs::path(QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString()) /
      "_qt_QGfxShaderBuilder_test";
  fs::create_directories(builder / "folder.qsb");
  const QByteArray whole = qCompress(QByteArray(100000, 'q'));
  // Bytes that do not compress: their packed form is larger than the 4 MiB an entry may have.
  QByteArray noise(5 << 20, Qt::Uninitialized);
  std::uint32_t x = 1;
  for (char& c : noise) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  const std::string good = whole.toStdString();
  std::string claims_too_much = good;
  claims_too_much[0] = '\x7f';  // 2 GiB unpacked
  struct Case {
    const char* name;
    std::string bytes;
    bool kept;
  };
  const Case cases[] = {
      {"whole.qsb", good, true},
      {"cut.qsb", good.substr(0, good.size() / 2), false},
      {"empty.qsb", "", false},
      {"size-only.qsb", good.substr(0, 4), false},
      {"claims-too-much.qsb", claims_too_much, false},
      {"too-large.qsb", qCompress(noise).toStdString(), false},
      {"not-an-entry.bin", "", true},
  };
  for (const auto& c : cases) std::ofstream(builder / c.name, std::ios::binary) << c.bytes;
  halvolauncher::ui::drop_damaged_effect_shaders();
  for (const auto& c : cases) EXPECT_EQ(fs::exists(builder / c.name), c.kept) << c.name;
  EXPECT_TRUE(fs::is_directory(builder / "folder.qsb"));
  // The next case reads the cache as the shadow's starts leave it.
  fs::remove_all(builder);
}

TEST(EffectShaderCache, ADamagedEntryIsBuiltAgainAndTheShadowDrawn) {
  if (h::grabs_are_blank())
    GTEST_SKIP() << "the threaded render loop's run reads no pixels: its grabs are blank";
  if (QGuiApplication::platformName() != QStringLiteral("xcb"))
    GTEST_SKIP() << "needs Xvfb: shader effects are drawn on an X server only";
  auto first = start_once();
  ASSERT_EQ(first.status, 0) << first.output;
  ASSERT_NE(first.output.find("[  PASSED  ] 1 test"), std::string::npos) << first.output;
  const auto entries = cache_entries();
  ASSERT_FALSE(entries.empty())
      << "no effect shader cached under "
      << QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString();
  std::vector<std::string> good;
  for (const auto& e : entries) {
    ASSERT_TRUE(unpacks(e)) << e;
    good.push_back(halvotest::read_file(e));
  }

  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> damage;
  };
  const Case cases[] = {
      {"cut short", [](const std::string& s) { return s.substr(0, s.size() / 2); }},
      {"emptied", [](const std::string&) { return std::string(); }},
      {"a byte changed",
       [](const std::string& s) {
         std::string d = s;
         d[d.size() / 2] = static_cast<char>(d[d.size() / 2] ^ 0x5a);
         return d;
       }},
      {"another file's bytes", [](const std::string&) { return std::string(64, 'x'); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      std::ofstream out(entries[i], std::ios::binary | std::ios::trunc);
      out << c.damage(good[i]);
    }
    auto next = start_once();
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_NE(next.output.find("[  PASSED  ] 1 test"), std::string::npos) << next.output;
    for (const auto& e : entries) EXPECT_TRUE(unpacks(e)) << e << " was not built again";
  }
}

}  // namespace
