// The running executable, the AppImage rule and starting a program detached.
#include "platform/executable.h"

#include <gtest/gtest.h>

#include "support/child.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
namespace exe = halvolauncher::platform::executable;
using namespace std::chrono_literals;

namespace {

TEST(Executable, RunningIsThisTestProgram) {
  auto p = exe::running();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->filename(), "platform_executable_test");
}

TEST(Executable, AppImageHonouredOnlyWhenRunningFromIt) {
  halvotest::TempDir tmp;
  auto image = tmp / "HalvoLauncher.AppImage";
  halvotest::write_file(image, "image");
  const fs::path bin = exe::running()->parent_path();  // stands for the image's mount

  {  // inherited from some other AppImage: our executable is not inside its APPDIR
    halvotest::ScopedEnv a("APPIMAGE", image.c_str());
    halvotest::ScopedEnv d("APPDIR", tmp.path().c_str());
    EXPECT_EQ(exe::honoured_appimage(), std::nullopt);
    EXPECT_EQ(exe::launcher().value(), exe::running().value());
  }
  {  // no APPDIR at all
    halvotest::ScopedEnv a("APPIMAGE", image.c_str());
    halvotest::ScopedEnv d("APPDIR", nullptr);
    EXPECT_EQ(exe::honoured_appimage(), std::nullopt);
  }
  {  // the image file is gone
    auto missing = tmp / "gone.AppImage";
    halvotest::ScopedEnv a("APPIMAGE", missing.c_str());
    halvotest::ScopedEnv d("APPDIR", bin.c_str());
    EXPECT_EQ(exe::honoured_appimage(), std::nullopt);
  }
  {  // running from inside the image's folder
    halvotest::ScopedEnv a("APPIMAGE", image.c_str());
    halvotest::ScopedEnv d("APPDIR", bin.c_str());
    EXPECT_EQ(exe::honoured_appimage(), image);
    EXPECT_EQ(exe::launcher().value(), image);
  }
}

TEST(Executable, StartDetached) {
  std::vector<std::string> args{"-c", "exit 7"};
  auto pid = exe::start_detached("/bin/sh", args);
  ASSERT_TRUE(pid);
  EXPECT_EQ(halvotest::wait_exit(*pid, 5s), 7);

  halvotest::TempDir tmp;
  EXPECT_FALSE(exe::start_detached(tmp / "missing", {}));
  halvotest::write_file(tmp / "not-executable", "#!/bin/sh\n");
  EXPECT_FALSE(exe::start_detached(tmp / "not-executable", {}));
}

}  // namespace
