// Staging commit, orphan pruning, the installed marker, on real folders.
#include "core/installer/staging.h"

#include <functional>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/content/marker.h"
#include "core/downloader/verify.h"
#include "support/temp_dir.h"

using namespace halvolauncher::core;
namespace fs = std::filesystem;
using halvotest::read_file;
using halvotest::write_file;

namespace {
content::GameManifest manifest_of(std::initializer_list<const char*> paths) {
  content::GameManifest m;
  for (const char* p : paths) {
    content::ManifestFile f;
    f.path = p;
    m.files.push_back(f);
  }
  return m;
}
}  // namespace

TEST(Commit, MovesStagedFilesAndSkipsOnlyTheEnginesTemporaries) {
  halvotest::TempDir dir;
  auto s = dir / "downloading/g", g = dir / "games/g";
  auto m = manifest_of({"data/a.bin", "data/b.bin", "notes.part", "c.bin", "c.bin.c2.part"});
  write_file(s / "data/a.bin", "new a");
  write_file(s / "data/b.bin.asm.part", "half");
  write_file(s / "data/b.bin.c0.part", "chunk object");
  write_file(s / "data/b.bin.c17.part", "chunk object");
  write_file(s / "c.bin.c2.part", "listed file named like a chunk object");
  write_file(s / "data/z.bin.c3.part", "chunk object name of no listed file");
  write_file(s / "data/b.bin.cx.part", "not a chunk index");
  write_file(s / "c.bin.dl.part", "raw");
  write_file(s / "notes.part", "listed file named .part");
  write_file(s / "extra/patch.part", "not one of ours");
  write_file(s / ".part", "odd name");
  write_file(s / ".halvolauncher_staging.lock", "");
  write_file(g / "data/a.bin", "old a");
  // Files already in place from an earlier attempt (every listed file must be there at the end).
  write_file(g / "data/b.bin", "old b");
  write_file(g / "c.bin", "old c");
  ASSERT_TRUE(installer::commit_staging(s, g, m).has_value());
  EXPECT_EQ(read_file(g / "data/a.bin"), "new a");
  EXPECT_FALSE(fs::exists(g / "data/b.bin.asm.part"));
  EXPECT_FALSE(fs::exists(g / "data/b.bin.c0.part"));
  EXPECT_FALSE(fs::exists(g / "data/b.bin.c17.part"));
  EXPECT_EQ(read_file(g / "c.bin.c2.part"), "listed file named like a chunk object");
  EXPECT_TRUE(fs::exists(g / "data/z.bin.c3.part"));
  EXPECT_TRUE(fs::exists(g / "data/b.bin.cx.part"));
  EXPECT_FALSE(fs::exists(g / "c.bin.dl.part"));
  EXPECT_EQ(read_file(g / "notes.part"), "listed file named .part");
  EXPECT_EQ(read_file(g / "extra/patch.part"), "not one of ours");
  EXPECT_TRUE(fs::exists(g / ".part"));
  EXPECT_FALSE(fs::exists(g / ".halvolauncher_staging.lock"));
  EXPECT_FALSE(fs::exists(s));
}

TEST(Commit, TheGameExecutableBecomesExecutable) {
  halvotest::TempDir dir;
  auto s = dir / "downloading/g", g = dir / "games/g";
  auto m = manifest_of({"bin/game", "bin/tool", "data.pak", "private.bin"});
  m.exec_linux = "bin/game";
  m.exec_windows = "data.pak";
  for (const char* p : {"bin/game", "bin/tool", "data.pak"}) {
    write_file(s / p, "bytes");
    fs::permissions(s / p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }
  write_file(g / "private.bin", "installed before");
  ASSERT_TRUE(installer::commit_staging(s, g, m).has_value());
  const auto x = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  EXPECT_EQ(fs::status(g / "bin/game").permissions() & x,
            fs::perms::owner_exec | fs::perms::group_exec);
  EXPECT_EQ(fs::status(g / "bin/tool").permissions() & x, fs::perms::none);
  EXPECT_EQ(fs::status(g / "data.pak").permissions() & x, fs::perms::none);

  // A manifest without an executable for this platform leaves every mode alone.
  m.exec_linux.clear();
  write_file(s / "bin/game", "new bytes");
  fs::permissions(s / "bin/game", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(installer::commit_staging(s, g, m).has_value());
  EXPECT_EQ(fs::status(g / "bin/game").permissions() & x, fs::perms::none);
}

TEST(Commit, NoStagingFolderIsSuccessWithoutCreatingTheGame) {
  halvotest::TempDir dir;
  ASSERT_TRUE(installer::commit_staging(dir / "none", dir / "game", manifest_of({})).has_value());
  EXPECT_FALSE(fs::exists(dir / "game"));
  EXPECT_TRUE(installer::remove_staging(dir / "none").has_value());
  write_file(dir / "st/x", "1");
  EXPECT_TRUE(installer::remove_staging(dir / "st").has_value());
  EXPECT_FALSE(fs::exists(dir / "st"));
}

// A first install (no game folder yet) takes the staging folder whole: every file and folder,
// empty ones too, the executable's mode, missing parents of the game folder made; the install
// job's lock file comes along but does not stay in the game folder. When staging holds something
// that must not reach the game folder, the files move one by one instead and that entry goes
// with the staging folder; a link in staging is refused before anything moves.
TEST(Commit, AFirstInstallTakesTheStagingFolderWholeUnlessSomethingStaysBehind) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& staging)> plant;
    bool refused;
    bool whole;  // the staging folder became the game folder
  } cases[] = {
      {"only finished files", [](const fs::path&) {}, false, true},
      {"the install's lock file",
       [](const fs::path& s) { write_file(s / std::string(installer::kStagingLockName), ""); },
       false, true},
      {"an unfinished download", [](const fs::path& s) { write_file(s / "x.bin.dl.part", "raw"); },
       false, false},
      {"a chunk object", [](const fs::path& s) { write_file(s / "data/c.bin.c3.part", "chunk"); },
       false, false},
      {"a named pipe",
       [](const fs::path& s) { ASSERT_EQ(::mkfifo((s / "pipe").c_str(), 0600), 0); }, false, false},
      {"a file link",
       [](const fs::path& s) { fs::create_symlink(s.parent_path() / "outside", s / "data/l.bin"); },
       true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    halvotest::TempDir dir;
    auto s = dir / "downloading/g", g = dir / "library/games/g";
    auto m = manifest_of({"bin/game", "data/c.bin", "x.bin", "top.txt"});
    m.exec_linux = "bin/game";
    for (const char* p : {"bin/game", "data/c.bin", "x.bin", "top.txt"}) write_file(s / p, p);
    fs::permissions(s / "bin/game", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(s / "saves/empty");
    c.plant(s);
    struct stat staged {};
    ASSERT_EQ(::stat(s.c_str(), &staged), 0);
    auto committed = installer::commit_staging(s, g, m);
    if (c.refused) {
      ASSERT_FALSE(committed.has_value());
      EXPECT_EQ(committed.error().message(),
                "Link simbólico recusado: " + (s / "data/l.bin").string());
      EXPECT_FALSE(fs::exists(fs::symlink_status(g)));
      EXPECT_EQ(read_file(s / "x.bin"), "x.bin");
      continue;
    }
    ASSERT_TRUE(committed.has_value()) << committed.error().chain();
    for (const char* p : {"bin/game", "data/c.bin", "x.bin", "top.txt"})
      EXPECT_EQ(read_file(g / p), p) << p;
    EXPECT_TRUE(fs::is_directory(g / "saves/empty"));
    EXPECT_NE(fs::status(g / "bin/game").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_FALSE(fs::exists(fs::symlink_status(s)));
    struct stat game {};
    ASSERT_EQ(::stat(g.c_str(), &game), 0);
    EXPECT_EQ(game.st_ino == staged.st_ino, c.whole);
    for (const char* p :
         {"x.bin.dl.part", "data/c.bin.c3.part", "pipe", ".halvolauncher_staging.lock"})
      EXPECT_FALSE(fs::exists(fs::symlink_status(g / p))) << p;
  }
}

// A link at a listed file's place in the game folder, where no staged file replaced it, fails
// the commit naming the link, as a link on the way does.
TEST(Commit, ALinkAtAListedFileThatStayedOutOfStagingIsRefused) {
  halvotest::TempDir dir;
  auto s = dir / "downloading/g", g = dir / "games/g";
  write_file(s / "a.bin", "a");
  write_file(dir / "outside/b.bin", "theirs");
  fs::create_directories(g / "sub");
  fs::create_symlink(dir / "outside/b.bin", g / "sub/b.bin");
  auto committed = installer::commit_staging(s, g, manifest_of({"a.bin", "sub/b.bin"}));
  ASSERT_FALSE(committed.has_value());
  EXPECT_EQ(committed.error().message(), "Link simbólico recusado: " + (g / "sub/b.bin").string());
  EXPECT_NE(committed.error().chain().find("sub/b.bin is a symbolic link to"), std::string::npos)
      << committed.error().chain();
  EXPECT_EQ(read_file(dir / "outside/b.bin"), "theirs");
}

TEST(Prune, KeepsPlayerDataAndLauncherFiles) {
  halvotest::TempDir dir;
  auto g = dir / "game";
  const char* keep[] = {"Saves/Slot1.dat", "screenshots/x.png", "crash/dump.txt",
                        "debug.log",       "a/b/c.log",         "options.txt",
                        "world_data",      "download.tmp",      ".halvolauncher_installed.json",
                        "data/new.pak",    "sub/x.part",        "data/keep\\me.bin"};
  for (const char* k : keep) write_file(g / k, "k");
  write_file(g / "Data/old.pak", "o");
  write_file(g / "data/saves/a.dat", "o");
  write_file(g / "maps/m/old.map", "o");
  fs::create_directories(g / "logs");
  fs::create_directories(g / "Saves/empty");
  auto m2 = manifest_of({"data/new.pak", "/data/keep\\me.bin"});
  EXPECT_EQ(installer::prune_orphans(g, m2), 3u);
  for (const char* k : keep) EXPECT_TRUE(fs::exists(g / k)) << k;
  EXPECT_FALSE(fs::exists(g / "Data/old.pak"));
  EXPECT_FALSE(fs::exists(g / "data/saves/a.dat"));
  EXPECT_FALSE(fs::exists(g / "maps"));
  EXPECT_TRUE(fs::exists(g / "logs"));
  EXPECT_TRUE(fs::exists(g / "Saves/empty"));
  EXPECT_EQ(installer::prune_orphans(dir / "missing", m2), 0u);
  // The game folder itself stays even when it ends empty.
  write_file(dir / "g2/x/y.bin", "o");
  EXPECT_EQ(installer::prune_orphans(dir / "g2", manifest_of({})), 1u);
  EXPECT_TRUE(fs::exists(dir / "g2"));
  EXPECT_FALSE(fs::exists(dir / "g2/x"));
}

TEST(Marker, WriteAndRead) {
  halvotest::TempDir dir;
  content::write_installed_marker(dir.path(), "1.2.0");
  EXPECT_EQ(read_file(dir / ".halvolauncher_installed.json"), "{\n  \"version\": \"1.2.0\"\n}");
  EXPECT_EQ(content::read_installed_version(dir.path()), "1.2.0");
  write_file(dir / ".halvolauncher_installed.json", "");
  EXPECT_FALSE(content::read_installed_version(dir.path()).has_value());
  write_file(dir / ".halvolauncher_installed.json", "not json");
  EXPECT_FALSE(content::read_installed_version(dir.path()).has_value());
  EXPECT_FALSE(content::read_installed_version(dir / "none").has_value());
  content::write_installed_marker(dir / "none", "1");  // silent
}

// Links inside the game folder (made by the user or by the game) never carry a write outside
// it: a folder link and a file link that lead out are refused by the commit, the marker writer
// and verification, which name the path and the link.
TEST(GameFolderLinks, NothingIsWrittenThroughALinkThatLeadsOut) {
  struct Case {
    const char* name;
    const char* link;    // below the game folder
    const char* points;  // below the outside folder
    const char* staged;  // the release's file
  } cases[] = {
      {"folder link", "data", "elsewhere", "data/config.ini"},
      {"file link", "settings.ini", "elsewhere/settings.ini", "settings.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    halvotest::TempDir dir;
    auto s = dir / "downloading/g", g = dir / "games/g", outside = dir / "outside";
    write_file(outside / "elsewhere/settings.ini", "theirs");
    fs::create_directories(g);
    fs::create_symlink(outside / c.points, g / c.link);
    write_file(s / c.staged, "ours");
    auto m = manifest_of({c.staged});

    auto committed = installer::commit_staging(s, g, m);
    ASSERT_FALSE(committed.has_value());
    EXPECT_NE(committed.error().message().find(c.link), std::string::npos)
        << committed.error().chain();
    EXPECT_NE(committed.error().chain().find(std::string(c.link) + " is a symbolic link to"),
              std::string::npos)
        << committed.error().chain();
    EXPECT_EQ(read_file(outside / "elsewhere/settings.ini"), "theirs");
    EXPECT_FALSE(fs::exists(outside / "elsewhere/config.ini"));
    EXPECT_EQ(read_file(s / c.staged), "ours");  // kept in staging for a later attempt

    auto report = downloader::verify_local_files(m, g, true);
    EXPECT_EQ(report.end, job::JobEnd::failed);
    ASSERT_TRUE(report.error.has_value());
    EXPECT_NE(report.error->chain().find(std::string(c.link) + " is a symbolic link to"),
              std::string::npos)
        << report.error->chain();
    EXPECT_TRUE(report.planned.empty());
    EXPECT_FALSE(fs::exists(g / ".halvolauncher_installed.json"));
  }
}

// Even a link that stays inside the game folder is not followed: the writers never follow a
// link, so the commit refuses the path through it; a marker link out is not written through.
TEST(GameFolderLinks, ALinkThatStaysInsideIsRefusedAndAMarkerLinkOutIsNotWritten) {
  halvotest::TempDir dir;
  auto s = dir / "downloading/g", g = dir / "games/g", outside = dir / "outside";
  fs::create_directories(g / "real");
  fs::create_symlink(g / "real", g / "data");
  write_file(s / "data/config.ini", "ours");
  auto committed = installer::commit_staging(s, g, manifest_of({"data/config.ini"}));
  ASSERT_FALSE(committed.has_value());
  EXPECT_EQ(committed.error().message(), "Link simbólico recusado: " + (g / "data").string());
  EXPECT_FALSE(fs::exists(g / "real/config.ini"));
  EXPECT_EQ(read_file(s / "data/config.ini"), "ours");

  write_file(outside / "marker.json", "theirs");
  fs::create_symlink(outside / "marker.json", g / ".halvolauncher_installed.json");
  content::write_installed_marker(g, "2.0.0");
  EXPECT_EQ(read_file(outside / "marker.json"), "theirs");
}

// A commit that leaves a file of the release outside the game folder is no finished install.
TEST(Commit, AListedFileThatNeverReachedTheGameFolderFailsTheCommit) {
  halvotest::TempDir dir;
  auto s = dir / "downloading/g", g = dir / "games/g";
  write_file(s / "a.bin", "a");
  write_file(s / "b.bin.part", "unfinished");
  auto committed = installer::commit_staging(s, g, manifest_of({"a.bin", "b.bin"}));
  ASSERT_FALSE(committed.has_value());
  EXPECT_EQ(committed.error().message(),
            std::string(installer::kNotInGameFolderText) + (g / "b.bin").string());
  EXPECT_EQ(read_file(g / "a.bin"), "a");
  EXPECT_TRUE(fs::exists(s / "b.bin.part"));  // the staging folder stays for the next attempt

  // The same first install with nothing else in staging.
  fs::remove_all(g);
  fs::remove(s / "b.bin.part");
  write_file(s / "a.bin", "a");
  committed = installer::commit_staging(s, g, manifest_of({"a.bin", "b.bin"}));
  ASSERT_FALSE(committed.has_value());
  EXPECT_EQ(committed.error().message(),
            std::string(installer::kNotInGameFolderText) + (g / "b.bin").string());
  EXPECT_EQ(read_file(g / "a.bin"), "a");
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(s)));
}
