// The XDG forms of the per-user folders, with HOME and the XDG variables pointed at temporary
// folders.
#include "platform/dirs.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/child.h"
#include "support/file_kinds.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
namespace dirs = halvolauncher::platform::dirs;
using halvotest::ScopedEnv;
using halvotest::TempDir;

namespace {

// Checks how the dirs functions turn environment variables and user-dirs.dirs into folders. The
// fixture points HOME and TMPDIR into a temporary folder and unsets four XDG variables, so each
// test starts from the defaults. A test then overrides a variable or plants a file and asks again,
// which works because the answers follow the environment at the time of the call. Overrides made
// through set last for the whole test, while a ScopedEnv in a block ends with the block.
class DirsTest : public ::testing::Test {
 protected:
  TempDir tmp;
  fs::path home = tmp / "home";
  // Declared after tmp, so it is destroyed first and the overrides end while the folder they point
  // into still exists.
  std::vector<std::unique_ptr<ScopedEnv>> env;

  void SetUp() override {
    fs::create_directories(home);
    set("HOME", home.c_str());
    // A null value unsets the variable, which keeps the session running the tests from leaking its
    // own folders in.
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
      set(v, nullptr);
    set("TMPDIR", tmp.path().c_str());
  }
  // A second call for the same name adds another override on top of the first, and the latest
  // value is in force.
  void set(const char* name, const char* value) {
    env.push_back(std::make_unique<ScopedEnv>(name, value));
  }
};

TEST_F(DirsTest, BaseFoldersFollowXdgVariablesOrTheirHomeDefaults) {
  struct Case {
    const char* var;
    std::function<std::optional<fs::path>()> query;
    const char* below_home;
  };
  const std::vector<Case> cases = {
      {"XDG_CONFIG_HOME", dirs::roaming_data, ".config"},
      {"XDG_DATA_HOME", dirs::local_data, ".local/share"},
      {"XDG_CACHE_HOME", dirs::cache, ".cache"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.var);
    // Comparing the optional itself makes an empty answer a plain failure instead of an exception.
    EXPECT_EQ(c.query(), home / c.below_home);
    {
      ScopedEnv v(c.var, "/srv/elsewhere");
      EXPECT_EQ(c.query(), fs::path("/srv/elsewhere"));
    }
    {
      // A relative or empty value is not a usable XDG folder: the default applies.
      ScopedEnv v(c.var, "relative/dir");
      EXPECT_EQ(c.query(), home / c.below_home);
    }
    {
      ScopedEnv v(c.var, "");
      EXPECT_EQ(c.query(), home / c.below_home);
    }
  }
  EXPECT_EQ(dirs::home(), home);
}

TEST_F(DirsTest, DesktopComesFromUserDirsFileElseHomeDesktop) {
  struct Case {
    const char* file;  // nullptr = no user-dirs.dirs
    // Empty when the file gives no usable answer; desktop() must then fall back to Desktop below
    // home.
    std::optional<fs::path> known;
  };
  const fs::path config = home / ".config";
  // Among the edge cases, $HOMEX is not taken as $HOME followed by text, a relative path gives no
  // answer, and of two assignments the last wins: the final row yields home/b despite the leading
  // spaces and the carriage return.
  const std::vector<Case> cases = {
      {nullptr, std::nullopt},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Área de Trabalho\"\n",
       home / "Área de Trabalho"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"/srv/desk\"\n",
       fs::path("/srv/desk")},
      {"XDG_DESKTOP_DIR=\"$HOME\"\n", home},
      {"XDG_DESKTOP_DIR=\"$HOME/with \\\"quote\\\"\"\n", home / "with \"quote\""},
      {"XDG_DESKTOP_DIR=relative/desk\n", std::nullopt},
      {"XDG_DESKTOP_DIR=\"$HOMEX/desk\"\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", std::nullopt},
      {"  XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\r\n", home / "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(no file)");
    // Removing a missing file is no error, so this also serves the first row, where nothing has
    // been written yet.
    fs::remove(config / "user-dirs.dirs");
    if (c.file) halvotest::write_file(config / "user-dirs.dirs", c.file);
    EXPECT_EQ(dirs::known_desktop(), c.known);
    EXPECT_EQ(dirs::desktop(), c.known.value_or(home / "Desktop"));
  }
  // Anything at the name that is no readable file (a link to one is followed) counts as no file,
  // and reading it never blocks.
  for (const auto& kind : halvotest::file_kinds()) {
    SCOPED_TRACE(kind.name);
    fs::remove_all(config / "user-dirs.dirs");
    // remove_all deletes a link itself and not what it points to, so the target has to go
    // separately.
    fs::remove(config / "user-dirs.dirs.target");
    ASSERT_EQ(
        halvotest::plant(kind.kind, config / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/d\"\n"), "");
    const bool linked = kind.kind == halvotest::FileKind::link;
    if (kind.kind == halvotest::FileKind::refused) {
      // The lambda turns the answer into a number, where 0 means that no desktop was found.
      EXPECT_EQ(halvotest::run_refused([] { return dirs::known_desktop() ? 1 : 0; }), 0);
    } else {
      EXPECT_EQ(dirs::known_desktop(), linked ? std::optional<fs::path>("/srv/d") : std::nullopt);
    }
  }
  // With nothing left in the default config folder, the answer below can only come from the file
  // under cfg.
  fs::remove_all(config / "user-dirs.dirs");
  // The file is read from the XDG config folder.
  ScopedEnv v("XDG_CONFIG_HOME", (tmp / "cfg").c_str());
  halvotest::write_file(tmp / "cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Mesa\"\n");
  EXPECT_EQ(dirs::known_desktop(), home / "Mesa");
}

TEST_F(DirsTest, TempFolderIsTmpdirWhenAbsolute) {
  EXPECT_EQ(dirs::temp(), tmp.path());
  ScopedEnv rel("TMPDIR", "not/absolute");
  EXPECT_EQ(dirs::temp(), fs::path("/tmp"));
}

TEST_F(DirsTest, RuntimeFolderIsXdgRuntimeDirOrAPrivateFolderOfOurs) {
  {
    ScopedEnv v("XDG_RUNTIME_DIR", "/run/user/4242");
    EXPECT_EQ(dirs::runtime(), fs::path("/run/user/4242"));
  }
  // With XDG_RUNTIME_DIR unset and TMPDIR at tmp, user id 1000 would give tmp/halvolauncher-1000.
  // The test never creates this folder first; the call below does.
  const fs::path ours = tmp / ("halvolauncher-" + std::to_string(getuid()));
  ASSERT_EQ(dirs::runtime(), ours);
  EXPECT_EQ(fs::status(ours).permissions() & fs::perms::all, fs::perms::owner_all);

  // Loosened permissions are tightened again.
  fs::permissions(ours, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read);
  // The mode was loosened to 0774, and asking for the folder again must bring it back to 0700.
  ASSERT_EQ(dirs::runtime(), ours);
  EXPECT_EQ(fs::status(ours).permissions() & fs::perms::all, fs::perms::owner_all);

  // A symbolic link in its place is refused, not followed.
  fs::remove(ours);
  // The link gets a real folder as its target, so a refusal is due to the link and not to a
  // missing target.
  fs::create_directory(tmp / "elsewhere");
  fs::create_directory_symlink(tmp / "elsewhere", ours);
  EXPECT_EQ(dirs::runtime(), std::nullopt);
  // So is a plain file.
  fs::remove(ours);
  halvotest::write_file(ours, "x");
  EXPECT_EQ(dirs::runtime(), std::nullopt);
}

TEST_F(DirsTest, ProgramFoldersKeepTheProductSubPaths) {
  set("XDG_DATA_HOME", (tmp / "data").c_str());
  auto p = dirs::program();
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->config_dir, home / ".config/halvolauncher/halvolauncher/config");
  // Only the data folder moves with XDG_DATA_HOME; config and cache stay at their defaults below
  // home.
  EXPECT_EQ(p->data_dir, tmp / "data/halvolauncher/halvolauncher/data");
  EXPECT_EQ(p->cache_dir, home / ".cache/halvolauncher/halvolauncher/cache");
}

}  // namespace
