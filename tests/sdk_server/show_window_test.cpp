// The SDK requests that reach the main window ("show_profile", "show_launcher"): they run on the
// UI thread, restore the launcher and, for a profile, open the profile page with the target.
#include <QQuickWindow>

#include <gtest/gtest.h>

#include "halvo_sdk/handshake.h"
#include "halvo_sdk/local_socket.h"
#include "sdk_server/sdk_server.h"
#include "support/temp_dir.h"
#include "support/ui/harness.h"
#include "ui/windows/main_window.h"

namespace h = halvotest::ui;
using namespace halvolauncher;
namespace cm = halvo_sdk::client;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

constexpr const char* kEndpoint = "halvo-test-sdk-ui";

TEST(SdkServerWindows, ShowProfileAndShowLauncherRestoreTheMainWindow) {
  halvotest::TempDir runtime_dir;
  ::chmod(runtime_dir.path().c_str(), 0700);
  halvotest::ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime_dir.path().c_str());
  auto main = ui::MainWindow::create();
  ASSERT_TRUE(main) << main.error().chain();

  core::config::LauncherConfig config;
  config.api_url = "http://127.0.0.1:9";
  config.auth_token = "token";
  core::auth::AuthUserInfo user;
  user.id = "u-alice";
  user.username = "alice";
  config.auth_user = user;
  auto state = make_app_state(config, {}, core::GameId("nebula-drift"));
  const std::string ipc(64, 'f');
  state->with([&](AppStateData& d) {
    d.running_game = RunningGame{core::GameId("nebula-drift"), ipc, "Nebula Drift", {}, 0};
  });
  core::runtime::Runtime runtime;
  int restores = 0;
  std::vector<int> pages_at_restore;
  sdk_server::SdkServerContext ctx;
  ctx.runtime = &runtime;
  ctx.state = state;
  ctx.endpoint = kEndpoint;
  ctx.main = main->as_weak();
  ctx.restore = [&] {
    ++restores;
    pages_at_restore.push_back(main->get_current_page());
    main->show();
  };
  auto server = sdk_server::spawn_thread(ctx);
  ASSERT_TRUE(server->listener);

  auto stream = halvo_sdk::LocalStream::connect(*halvo_sdk::endpoint_name(kEndpoint));
  ASSERT_TRUE(stream);
  auto send = [&](const halvo_sdk::ClientMessage& m) {
    return stream->write_all(halvo_sdk::write_client_message(m).value());
  };
  ASSERT_TRUE(send(halvo_sdk::make_hello(ipc, "nebula-drift")));
  ASSERT_TRUE(send(cm::ShowLauncher{}));
  ASSERT_TRUE(h::wait_until([&] { return restores == 1; }, 10'000));
  EXPECT_EQ(main->get_current_page(), 1);
  ASSERT_TRUE(send(cm::ShowProfile{"u-bruno"}));
  ASSERT_TRUE(h::wait_until([&] { return main->get_current_page() == 3; }, 10'000));
  EXPECT_EQ(restores, 2);
  EXPECT_EQ(pages_at_restore, (std::vector<int>{1, 1}));  // restored before the page opens
  EXPECT_TRUE(main->window()->isVisible());
  stream->shutdown();
  server->listener->shutdown();
}

}  // namespace
