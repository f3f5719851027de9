// The launcher's self-installation in a temporary HOME: the installed copy, shortcuts, the
// autostart entry, the progress steps, and the installer options written into the configuration.
#include "core/setup/self_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/executable.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
namespace setup = halvolauncher::core::setup;
using halvotest::ScopedEnv;
using namespace std::chrono_literals;

namespace {

class SelfInstall : public ::testing::Test {
 protected:
  struct Step {
    std::string status;
    float fraction;
    bool operator==(const Step&) const = default;
  };

  Step step(std::string_view s, float f) { return {std::string(s), f}; }

  halvolauncher::base::Result<fs::path> install(bool desktop, bool menu, bool autostart) {
    steps_.clear();
    return setup::install_launcher(
        home_ / "Jogos", desktop, menu, autostart,
        [&](std::string_view s, float f) {
          steps_.push_back({std::string(s), f});
        },
        0ms);
  }

  fs::path desktop() const { return home_ / "Desktop"; }
  // user-dirs.dirs naming ~/Desktop as the desktop folder.
  void name_desktop_folder() const {
    halvotest::write_file(home_ / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
  }
  fs::path menu_entry() const { return home_ / ".local/share/applications/HalvoLauncher.desktop"; }
  fs::path autostart_entry() const { return home_ / ".config/autostart/HalvoLauncher.desktop"; }
  fs::path installed() const {
    return home_ / ".local/share/halvostudios/halvolauncher/data/bin/halvolauncher";
  }

  halvotest::TempDir home_;
  ScopedEnv home_env_{"HOME", home_.path().c_str()};
  ScopedEnv config_home_{"XDG_CONFIG_HOME", nullptr};
  ScopedEnv data_home_{"XDG_DATA_HOME", nullptr};
  ScopedEnv appimage_{"APPIMAGE", nullptr};
  ScopedEnv appdir_{"APPDIR", nullptr};
  std::vector<Step> steps_;
};

TEST_F(SelfInstall, EverythingOn) {
  fs::create_directories(desktop());
  EXPECT_EQ(setup::installed_exe_path(), installed());
  auto exe = install(true, true, true);
  ASSERT_TRUE(exe) << exe.error().chain();
  EXPECT_EQ(*exe, installed());
  EXPECT_TRUE(fs::is_directory(home_ / "Jogos"));

  // The copy is the running executable, runnable.
  const auto running = halvolauncher::platform::executable::running().value();
  EXPECT_EQ(fs::file_size(installed()), fs::file_size(running));
  EXPECT_EQ(halvotest::read_file(installed()), halvotest::read_file(running));
  EXPECT_TRUE((fs::status(installed()).permissions() & fs::perms::owner_exec) != fs::perms::none);

  const std::string exec = "Exec=\"" + installed().string() + "\"\n";
  EXPECT_NE(halvotest::read_file(desktop() / "HalvoLauncher.desktop").find(exec),
            std::string::npos);
  EXPECT_NE(halvotest::read_file(menu_entry()).find(exec), std::string::npos);
  EXPECT_NE(halvotest::read_file(autostart_entry())
                .find("Exec=\"" + installed().string() + "\" \"--silent\"\n"),
            std::string::npos);

  const std::vector<Step> expected{
      step(setup::kStepFolders, 0.15f),     step(setup::kStepCopy, 0.4f),
      step(setup::kStepDesktop, 0.65f),     step(setup::kStepMenu, 0.8f),
      step(setup::kStepAutostartOn, 0.92f), step(setup::kStepDone, 1.0f)};
  EXPECT_EQ(steps_, expected);
}

TEST_F(SelfInstall, EverythingOffRemovesWhatTheOptionsSwitchOff) {
  name_desktop_folder();
  fs::create_directories(desktop());
  ASSERT_TRUE(install(true, true, true));
  for (const char* other : {"HalvoLauncher.lnk", "HalvoLauncher.command", "Outro.desktop"})
    halvotest::write_file(desktop() / other, "x");

  auto exe = install(false, false, false);
  ASSERT_TRUE(exe);
  EXPECT_FALSE(fs::exists(desktop() / "HalvoLauncher.desktop"));
  EXPECT_FALSE(fs::exists(desktop() / "HalvoLauncher.lnk"));
  EXPECT_FALSE(fs::exists(desktop() / "HalvoLauncher.command"));
  EXPECT_TRUE(fs::exists(desktop() / "Outro.desktop"));
  EXPECT_FALSE(fs::exists(menu_entry()));
  EXPECT_FALSE(fs::exists(autostart_entry()));
  EXPECT_TRUE(fs::exists(installed()));  // never removed
  const std::vector<Step> expected{step(setup::kStepFolders, 0.15f), step(setup::kStepCopy, 0.4f),
                                   step(setup::kStepAutostartOff, 0.92f),
                                   step(setup::kStepDone, 1.0f)};
  EXPECT_EQ(steps_, expected);
}

TEST_F(SelfInstall, ShortcutsAreRemovedOnlyFromANamedDesktopFolder) {
  // ~/Desktop stands in for the desktop when the user's folders name none: a shortcut is
  // written there, but switching it off removes nothing from a folder nobody named.
  fs::create_directories(desktop());
  ASSERT_TRUE(install(true, false, false));
  ASSERT_TRUE(fs::exists(desktop() / "HalvoLauncher.desktop"));
  ASSERT_TRUE(install(false, false, false));
  EXPECT_TRUE(fs::exists(desktop() / "HalvoLauncher.desktop"));

  name_desktop_folder();
  ASSERT_TRUE(install(false, false, false));
  EXPECT_FALSE(fs::exists(desktop() / "HalvoLauncher.desktop"));
}

TEST_F(SelfInstall, NoDesktopFolderNoDesktopShortcut) {
  ASSERT_TRUE(install(true, true, false));
  EXPECT_FALSE(fs::exists(desktop()));
  EXPECT_TRUE(fs::exists(menu_entry()));  // the menu folder is created
}

TEST_F(SelfInstall, LibraryFolderThatCannotBeCreatedStopsAtOnce) {
  halvotest::write_file(home_ / "Jogos", "a file");
  auto exe = install(true, true, true);
  ASSERT_FALSE(exe);
  EXPECT_EQ(exe.error().message(), setup::kLibraryFolderError);
  EXPECT_FALSE(exe.error().causes().empty());
  EXPECT_EQ(steps_.size(), 1u);
  EXPECT_FALSE(fs::exists(installed()));
  EXPECT_FALSE(fs::exists(autostart_entry()));
}

// A failed step fails the installation naming the step and its error, at error level, after
// every later step still ran; the same steps with the failing option off succeed.
TEST_F(SelfInstall, AFailedStepFailsTheInstallationAfterEveryStep) {
  fs::create_directories(desktop());
  halvotest::write_file(home_ / ".local/share/applications", "not a folder");
  halvotest::LogCapture log;
  auto exe = install(true, true, true);
  ASSERT_FALSE(exe);
  const std::string text = exe.error().message();
  EXPECT_TRUE(text.starts_with(setup::kInstallFailedText)) << text;
  EXPECT_NE(text.find(std::string(setup::kStepMenu) + ": "), std::string::npos) << text;
  EXPECT_EQ(text.find(setup::kStepDesktop), std::string::npos) << text;
  EXPECT_EQ(log.count("halvolauncher::core::installer: Installation step failed: " +
                      std::string(setup::kStepMenu)),
            1);
  EXPECT_NE(log.text().find("ERROR"), std::string::npos);
  // The later steps ran; no "done" report.
  EXPECT_TRUE(fs::exists(autostart_entry()));
  EXPECT_TRUE(fs::exists(desktop() / "HalvoLauncher.desktop"));
  ASSERT_FALSE(steps_.empty());
  EXPECT_EQ(steps_.back(), step(setup::kStepAutostartOn, 0.92f));

  auto again = install(true, false, true);
  ASSERT_TRUE(again) << again.error().chain();
  EXPECT_EQ(steps_.back(), step(setup::kStepDone, 1.0f));
}

TEST_F(SelfInstall, RunningFromTheInstalledCopyCopiesNothing) {
  // Stand in for "this process runs from the installed copy": an AppImage at that path whose
  // mount holds the running executable.
  halvotest::write_file(installed(), "the installed launcher");
  ScopedEnv image("APPIMAGE", installed().c_str());
  ScopedEnv dir("APPDIR", halvolauncher::platform::executable::running()->parent_path().c_str());
  auto exe = install(false, true, true);
  ASSERT_TRUE(exe);
  EXPECT_EQ(*exe, installed());
  EXPECT_EQ(halvotest::read_file(installed()), "the installed launcher");
  EXPECT_TRUE(fs::exists(menu_entry()));
  EXPECT_TRUE(fs::exists(autostart_entry()));
}

TEST(InstallerOptions, OnlyExactTrueOrOne) {
  struct Case {
    std::vector<std::string> args;
    bool autostart, auto_update;
  };
  const setup::InstallerOptions current{false, true};
  const Case cases[] = {
      {{"h", "--apply-installer-options"}, false, true},
      {{"h", "--autostart=true", "--auto-update=0"}, true, false},
      {{"h", "--autostart=1", "--auto-update=TRUE"}, true, false},
      {{"h", "--autostart=yes", "--auto-update="}, false, false},
      {{"h", "--autostart", "--auto-update=1"}, false, true},  // bare switch: kept
      {{"h", "--autostart=1", "--autostart=0"}, true, true},   // the first one counts
      {{"h", "--autostart= true"}, false, true},
  };
  for (const auto& c : cases) {
    auto o = setup::read_installer_options(c.args, current);
    EXPECT_EQ(o.start_with_system, c.autostart) << c.args[1];
    EXPECT_EQ(o.auto_update, c.auto_update) << c.args[1];
  }
}

TEST_F(SelfInstall, ApplyInstallerOptionsWritesConfigAndAutostart) {
  ScopedEnv cfg_path("HALVOLAUNCHER_CONFIG_PATH", (home_ / "cfg/config.json").c_str());
  ScopedEnv test_env("HALVOLAUNCHER_TEST_ENV", nullptr);
  ScopedEnv vault("HALVOLAUNCHER_DISABLE_VAULT", "1");
  fs::create_directories(home_ / "cfg");
  halvotest::LogCapture log;

  std::vector<std::string> args{"halvolauncher", "--apply-installer-options", "--autostart=1",
                                "--auto-update=0"};
  ASSERT_TRUE(
      setup::apply_installer_options(halvolauncher::core::config::store_from_environment(), args));
  std::string cfg = halvotest::read_file(home_ / "cfg/config.json");
  EXPECT_NE(cfg.find("\"setup_completed\": true"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("\"start_with_system\": true"), std::string::npos);
  EXPECT_NE(cfg.find("\"auto_update\": false"), std::string::npos);
  EXPECT_NE(halvotest::read_file(autostart_entry())
                .find(halvolauncher::platform::executable::running()->string()),
            std::string::npos);

  std::vector<std::string> off{"halvolauncher", "--apply-installer-options", "--autostart=0"};
  ASSERT_TRUE(
      setup::apply_installer_options(halvolauncher::core::config::store_from_environment(), off));
  EXPECT_FALSE(fs::exists(autostart_entry()));
  cfg = halvotest::read_file(home_ / "cfg/config.json");
  EXPECT_NE(cfg.find("\"auto_update\": false"), std::string::npos);  // kept: no option given

  EXPECT_EQ(log.count("halvolauncher::core::installer: Installer options applied autostart=true "
                      "auto_update=false"),
            1);
  EXPECT_EQ(log.count("Installer options applied autostart=false auto_update=false"), 1);
}

}  // namespace
