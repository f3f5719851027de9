// Manifest paths and object names are untrusted: the path-safety table.
#include "core/content/paths.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

using namespace halvolauncher::core::content;
namespace fs = std::filesystem;

TEST(PathSafety, Table) {
  // The input is a std::string so that the row with an embedded NUL keeps its three bytes; as a C
  // string it would end at "a", which is accepted. Backslashes count as separators, so a\..\x is
  // refused as well. Dots are refused only as a whole part: a..b/c passes, while a/./b is refused
  // and not collapsed.
  struct Case {
    std::string in;
    const char* out;  // nullptr = refused
  } cases[] = {
      {"data/a.pak", "data/a.pak"},
      {"data\\sub\\a.pak", "data/sub/a.pak"},
      {"a", "a"},
      {".hidden/x", ".hidden/x"},
      {"a..b/c", "a..b/c"},
      {"", nullptr},
      {"/etc/passwd", nullptr},
      {"\\windows\\x", nullptr},
      {"\\\\server\\share\\x", nullptr},
      {"C:/x", nullptr},
      {"c:x", nullptr},
      {"../x", nullptr},
      {"a/../../x", nullptr},
      {"a\\..\\x", nullptr},
      {"a/./b", nullptr},
      {"a//b", nullptr},
      {"a/", nullptr},
      {"a/b\n", nullptr},
      {std::string("a\0b", 3), nullptr},
      {"a\x7f", nullptr},
  };
  for (const auto& c : cases) {
    auto r = normalise_relative_path(c.in);
    if (c.out) {
      ASSERT_TRUE(r.has_value()) << c.in;
      EXPECT_EQ(*r, c.out);
    } else {
      ASSERT_FALSE(r.has_value()) << c.in;
      EXPECT_TRUE(r.error().message().starts_with("Caminho inválido no manifesto: "))
          << r.error().message();
    }
  }
}

TEST(PathSafety, JoinStaysInsideThroughLinks) {
  halvotest::TempDir dir;
  fs::create_directories(dir / "game/data");
  fs::create_directories(dir / "outside");
  fs::create_directory_symlink(dir / "outside", dir / "game/escape");
  // The backslash becomes a separator in the joined path, and a.bin need not exist for the join to
  // succeed.
  auto ok = safe_join(dir / "game", "data\\a.bin");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, dir / "game/data/a.bin");
  // Nothing in this name looks wrong, so only a look at the file system can refuse it. The next
  // path is already refused by its text.
  EXPECT_FALSE(safe_join(dir / "game", "escape/a.bin").has_value());
  EXPECT_FALSE(safe_join(dir / "game", "../outside/a.bin").has_value());
  // Any link below the base is refused, wherever it points and whether its target exists: a
  // dangling one (its target would be created by a writer) and one that stays inside.
  fs::create_symlink(dir / "outside/not-yet", dir / "game/dangling.json");
  fs::create_directory_symlink(dir / "game/data", dir / "game/inside");
  // The link column is the part the message must name: for escape/a.bin that is game/escape, not
  // the full path asked for.
  struct Case {
    const char* rel;
    const char* link;
  } refused[] = {
      {"escape/a.bin", "escape"}, {"dangling.json", "dangling.json"}, {"inside/a.bin", "inside"}};
  for (const auto& c : refused) {
    auto r = safe_join(dir / "game", c.rel);
    ASSERT_FALSE(r.has_value()) << c.rel;
    EXPECT_EQ(r.error().message(), "Link simbólico recusado: " + (dir / "game" / c.link).string());
    EXPECT_NE(r.error().chain().find(std::string(c.link) + " is a symbolic link to "),
              std::string::npos)
        << r.error().chain();
  }
  // The dangling link's target must still be absent, which shows that the refused join created
  // nothing through it.
  EXPECT_FALSE(fs::exists(dir / "outside/not-yet"));
  // A base folder that is itself reached through a link is fine.
  fs::create_directory_symlink(dir / "game", dir / "link-to-game");
  // Only parts below the base are checked for links; otherwise a game folder placed behind a link
  // could not be used.
  EXPECT_TRUE(safe_join(dir / "link-to-game", "data/a.bin").has_value());
}

TEST(PathSafety, ManifestCheckCoversChunkAndObjectNames) {
  GameManifest m;
  ManifestFile f;
  f.path = "ok.bin";
  m.files.push_back(f);
  EXPECT_TRUE(check_manifest_paths(m).has_value());
  // Each field is made bad on its own while the rest stay valid, so a refusal can be traced to
  // that field.
  m.files[0].download_path = "../evil.zst";
  EXPECT_FALSE(check_manifest_paths(m).has_value());
  // Without this reset the old download path would still cause a refusal and hide a missing check
  // on chunk_url.
  m.files[0].download_path.reset();
  FileChunk c;
  c.chunk_url = "/abs";
  m.files[0].chunks = std::vector<FileChunk>{c};
  EXPECT_FALSE(check_manifest_paths(m).has_value());
}
