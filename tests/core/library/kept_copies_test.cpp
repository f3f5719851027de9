// The kept copies of the catalog and of a game's manifest: what is written reads back the same,
// and a copy that is missing, damaged, over its bound, a link or a folder is ignored (none), as
// is a game id that names no file of its own.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/content/catalog.h"
#include "core/library/library.h"
#include "support/child.h"
#include "support/file_kinds.h"
#include "support/temp_dir.h"

namespace core = halvolauncher::core;
namespace library = halvolauncher::core::library;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

core::content::GameManifest manifest(const std::string& version) {
  core::content::GameManifest m;
  m.game_name = "Alpha";
  m.version = version;
  m.exec_linux = "bin/game";
  return m;
}

TEST(KeptCopies, WhatIsKeptReadsBackAndReplacesTheEarlierCopy) {
  halvotest::TempDir dir;
  const fs::path folder = dir.path() / "config";
  EXPECT_EQ(library::read_kept_catalog(folder), std::nullopt) << "nothing kept yet";
  const auto catalog = core::content::builtin_catalog();
  ASSERT_TRUE(library::keep_catalog(folder, catalog));
  EXPECT_EQ(library::read_kept_catalog(folder), catalog);
  auto smaller = catalog;
  smaller.games.pop_back();
  ASSERT_TRUE(library::keep_catalog(folder, smaller));
  EXPECT_EQ(library::read_kept_catalog(folder), smaller);

  const core::GameId alpha("alpha");
  EXPECT_EQ(library::read_kept_manifest(folder, alpha), std::nullopt);
  ASSERT_TRUE(library::keep_manifest(folder, alpha, manifest("1.0")));
  ASSERT_TRUE(library::keep_manifest(folder, alpha, manifest("1.1")));
  EXPECT_EQ(library::read_kept_manifest(folder, alpha), manifest("1.1"));
  EXPECT_EQ(library::read_kept_manifest(folder, core::GameId("beta")), std::nullopt);
  // Nothing but the copies is left in the folder (no temporary file).
  std::size_t entries = 0;
  for (const auto& e : fs::recursive_directory_iterator(folder)) entries += e.is_regular_file();
  EXPECT_EQ(entries, 2u);
}

TEST(KeptCopies, ABadCopyIsIgnored) {
  const std::string valid = [] {
    halvotest::TempDir d;
    EXPECT_TRUE(library::keep_catalog(d.path(), core::content::builtin_catalog()));
    std::ifstream in(d.path() / "catalog.json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"cut short", valid.substr(0, valid.size() / 2)},
      {"not JSON", "\x01\x02garbage"},
      {"empty", ""},
      {"another record", R"({"version": "1.0"})"},
      {"a repeated key", R"({"games": [], "games": []})"},
      {"over the bound", std::string(library::kKeptCatalogMaxBytes + 1, ' ') + valid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    halvotest::TempDir dir;
    write(dir.path() / "catalog.json", c.text);
    EXPECT_EQ(library::read_kept_catalog(dir.path()), std::nullopt);
  }
  // The same bytes read, the reader's rules being the only difference.
  halvotest::TempDir dir;
  write(dir.path() / "catalog.json", "  " + valid);
  EXPECT_EQ(library::read_kept_catalog(dir.path()), core::content::builtin_catalog());

  // A link in the copy's place is not followed; a folder there is no copy.
  halvotest::TempDir linked;
  write(linked.path() / "elsewhere.json", valid);
  fs::create_symlink(linked.path() / "elsewhere.json", linked.path() / "catalog.json");
  EXPECT_EQ(library::read_kept_catalog(linked.path()), std::nullopt);
  halvotest::TempDir folder;
  fs::create_directories(folder.path() / "catalog.json");
  EXPECT_EQ(library::read_kept_catalog(folder.path()), std::nullopt);
  EXPECT_FALSE(library::keep_catalog(folder.path(), core::content::builtin_catalog()));

  // Nor is anything else that is not a regular file, nor one it may not read; none blocks.
  for (const auto& kind : halvotest::file_kinds()) {
    SCOPED_TRACE(kind.name);
    halvotest::TempDir planted;
    ASSERT_EQ(halvotest::plant(kind.kind, planted.path() / "catalog.json", valid), "");
    if (kind.kind == halvotest::FileKind::refused) {
      EXPECT_EQ(halvotest::run_refused([&] {
                  return library::read_kept_catalog(planted.path()) == std::nullopt ? 0 : 1;
                }),
                0);
    } else {
      EXPECT_EQ(library::read_kept_catalog(planted.path()), std::nullopt);
    }
  }

  // A damaged manifest copy, and ids that name no file of their own.
  halvotest::TempDir manifests;
  write(manifests.path() / "manifests" / "alpha.json", R"({"game_name": "Alpha")");
  EXPECT_EQ(library::read_kept_manifest(manifests.path(), core::GameId("alpha")), std::nullopt);
  for (const char* id : {"../catalog", "", "a/b"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(library::keep_manifest(manifests.path(), core::GameId(id), manifest("1.0")));
    EXPECT_EQ(library::read_kept_manifest(manifests.path(), core::GameId(id)), std::nullopt);
  }
}

TEST(KeptCopies, LieBesideTheConfigurationThatIsWritten) {
  EXPECT_EQ(library::kept_folder(fs::path("/x/y/config.json"), true), fs::path("/x/y"));
  EXPECT_EQ(library::kept_folder(fs::path("/x/y/config.json"), false), fs::path("/x/y"));
  EXPECT_EQ(library::kept_folder(std::nullopt, true), std::nullopt) << "a test run writes nothing";
}

}  // namespace
