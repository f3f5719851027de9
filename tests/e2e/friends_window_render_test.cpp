// The friends window drawn by the software rasteriser: two launchers of one account, each in a
// home of its own, on an X server of the test's own with Mesa's software GL (what a virtual
// machine or a remote desktop gives). The second one opens the friends window from the Friends
// menu, waits for its list, and closes it, many times over; it must live through every round and
// end cleanly (a crash report in its output fails the test), and it must draw with the basic
// render loop on that renderer.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include "support/child.h"
#include "support/desktop_session.h"
#include "support/devserver.h"
#include "support/temp_dir.h"
#include "support/window_driver.h"
#include "ui/render_loop.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr char kFriendsTitle[] = "Amigos - HalvoLauncher";

// One launcher on the test's X server, signed in through its login form.
struct Device {
  fs::path dir;
  halvotest::WindowDriver driver;
  pid_t pid = -1;

  explicit Device(fs::path d) : dir(std::move(d)), driver(dir / "driver") {}

  fs::path logs() const { return dir / "logs"; }
  fs::path output() const { return dir / "out.txt"; }
  std::string log_text() const { return halvotest::launcher_log_text(logs()); }
  std::string report() const { return halvotest::read_file(output()) + "\n" + log_text(); }

  void start(const std::string& api_url, const std::string& display) {
    fs::create_directories(dir);
    std::ofstream(dir / "config.json") << nlohmann::json{
        {"api_url", api_url},
        {"server_url", api_url},
        {"update_url", api_url},
        {"setup_completed", true}}.dump(2);
    std::vector<std::string> env = halvotest::launcher_env(dir, logs());
    for (auto& e : env)
      if (e.starts_with("QT_QPA_PLATFORM=")) e = "QT_QPA_PLATFORM=xcb";
    env.push_back("DISPLAY=" + display);
    env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    env.push_back("QSG_INFO=1");
    // Whatever the environment running the tests chose, the launcher picks its render loop.
    env.push_back("QSG_RENDER_LOOP=");
    for (auto& e : driver.env()) env.push_back(e);
    pid = halvotest::start_program(fs::path(HALVO_BIN_DIR) / "halvolauncher", {}, env, output());
  }

  // Running, not ended (an ended child stays a zombie until wait_exit reaps it and checks its
  // output for a crash report).
  bool alive() const {
    const std::string stat = halvotest::read_file("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
  }

  bool logged(const std::string& needle) const {
    return halvotest::wait_until(
               [&] { return log_text().find(needle) != std::string::npos || !alive(); }, 60s) &&
           log_text().find(needle) != std::string::npos;
  }

  bool window_shown(const std::string& title) {
    return halvotest::wait_until(
               [&] {
                 for (const auto& t : driver.windows())
                   if (t == title) return true;
                 return !alive();
               },
               30s) &&
           alive();
  }

  bool window_gone(const std::string& title) {
    return halvotest::wait_until(
               [&] {
                 if (!alive()) return true;
                 for (const auto& t : driver.windows())
                   if (t == title) return false;
                 return true;
               },
               30s) &&
           alive();
  }

  ::testing::AssertionResult sign_in() {
    if (!driver.wait_shown("username_field", 60s))
      return ::testing::AssertionFailure() << "no login form\n" << report();
    if (!driver.type("username_field", "alice") || !driver.type("password_field", "alice123") ||
        !driver.click("submit_button"))
      return ::testing::AssertionFailure() << driver.last_error() << "\n" << report();
    if (!logged("User session activated successfully"))
      return ::testing::AssertionFailure() << "not signed in\n" << report();
    if (!driver.wait_shown("friends_menu_button", 60s))
      return ::testing::AssertionFailure() << "no main window\n" << report();
    return ::testing::AssertionSuccess();
  }

  // Opens the friends window from the Friends menu, waits until its list shows the account's
  // friends, and closes it with its title bar's close button.
  ::testing::AssertionResult open_and_close_friends() {
    if (!driver.click("friends_menu_button") || !driver.wait_shown("friends_list_entry") ||
        !driver.click("friends_list_entry"))
      return ::testing::AssertionFailure() << "menu: " << driver.last_error() << "\n" << report();
    if (!window_shown(kFriendsTitle))
      return ::testing::AssertionFailure() << "friends window not shown\n" << report();
    if (!driver.wait_shown("friends_frame/friend_row_area") || !alive())
      return ::testing::AssertionFailure() << "no friend rows\n" << report();
    if (!driver.click("friends_frame/close_button"))
      return ::testing::AssertionFailure() << "close: " << driver.last_error() << "\n" << report();
    if (!window_gone(kFriendsTitle))
      return ::testing::AssertionFailure() << "friends window not closed\n" << report();
    return ::testing::AssertionSuccess();
  }
};

TEST(FriendsWindowRender, TheSecondDeviceOfAnAccountOpensAndClosesTheFriendsWindowManyTimes) {
  halvotest::XServer x;
  if (!x.ok()) GTEST_SKIP() << "needs Xvfb: the windows are drawn by GL on an X server";
  halvotest::DevServer server;
  halvotest::TempDir tmp;
  Device first(tmp / "first");
  Device second(tmp / "second");
  first.start(server.base_url(), x.display());
  ASSERT_TRUE(first.sign_in());
  second.start(server.base_url(), x.display());
  ASSERT_TRUE(second.sign_in());

  // The software rasteriser draws these windows, with the render loop chosen for it.
  const std::string out = halvotest::read_file(second.output());
  ASSERT_NE(out.find("RENDERER: llvmpipe"), std::string::npos) << out;
  EXPECT_NE(out.find("basic render loop"), std::string::npos) << out;
  EXPECT_EQ(out.find("threaded render loop"), std::string::npos) << out;
  EXPECT_NE(second.log_text().find("Software OpenGL renderer: the windows draw on the UI thread"),
            std::string::npos)
      << second.log_text();

  constexpr int kRounds = 60;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(second.open_and_close_friends());
  }
  ASSERT_TRUE(second.alive()) << second.report();
  ASSERT_TRUE(first.alive()) << first.report();
  for (Device* d : {&second, &first}) {
    ::kill(d->pid, SIGTERM);
    EXPECT_EQ(halvotest::wait_exit(d->pid, 60s), 0) << d->report();
  }
}

// The renderer strings of Mesa's software rasterisers, as their drivers report them, and of
// hardware drivers, which keep Qt's own choice of loop.
TEST(FriendsWindowRender, SoftwareRenderersAreToldFromHardwareOnes) {
  const struct {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"LLVMPIPE (LLVM 11.0.1, 128 bits)", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 5500 XT (navi14, LLVM 15.0.7, DRM 3.52, 6.3.9-arch1-1)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"virgl (Mesa Intel(R) UHD Graphics 620)", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(halvolauncher::ui::software_renderer(c.renderer), c.software) << c.renderer;
}

}  // namespace
