// The SDK requests that reach the main window ("show_profile", "show_launcher"): they run on the
// UI thread, restore the launcher and, for a profile, open the profile page with the target.
#include <QQuickWindow>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "halvo_sdk/framing.h"
#include "halvo_sdk/handshake.h"
#include "halvo_sdk/local_socket.h"
#include "sdk_server/sdk_server.h"
#include "support/sdk_host.h"
#include "support/temp_dir.h"
#include "support/ui/harness.h"
#include "ui/windows/main_window.h"

namespace h = halvotest::ui;
using namespace halvolauncher;
namespace cm = halvo_sdk::client;

// Drives a real SDK server over its local socket and watches what reaches the main window. Each
// test builds the same chain: a signed-in state with a running game, a context holding a weak
// window handle and a counting host, the server thread, and a raw client stream that says hello
// before any request. The test body is itself the UI thread, so window effects show up only while
// h::wait_until or a flush lets posted work run. The stream is shut down before the listener at
// the end.
int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

constexpr const char* kEndpoint = "halvo-test-sdk-ui";

// The main window's restore, as the test sees it.
struct RestoreHost final : halvotest::PlainSdkHost {
  explicit RestoreHost(std::function<void()> on_restore) : on_restore(std::move(on_restore)) {}
  // Calling a std::function is allowed in a const method, so the callback can still change the
  // counters its lambda captured by reference.
  void restore() const override { on_restore(); }
  std::function<void()> on_restore;
};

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
  // The hello sent below carries this same string, so the client presents the value that the
  // running game holds.
  const std::string ipc(64, 'f');
  state->with([&](AppStateData& d) {
    d.running_game = RunningGame{core::GameId("nebula-drift"),
                                 ipc,
                                 "Nebula Drift",
                                 {},
                                 0,
                                 d.config.auth_token,
                                 d.config.auth_user};
  });
  core::runtime::Runtime runtime;
  int restores = 0;
  // Records the page shown at the moment of each restore. The final page alone could not tell
  // whether the restore came before or after the page change.
  std::vector<int> pages_at_restore;
  sdk_server::SdkServerContext ctx;
  ctx.runtime = &runtime;
  ctx.state = state;
  ctx.endpoint = kEndpoint;
  ctx.main = main->as_weak();
  // The lambda captures locals by reference, so the counters and the window are declared before
  // the server and outlive its use of the host.
  ctx.host = std::make_shared<RestoreHost>([&] {
    ++restores;
    pages_at_restore.push_back(main->get_current_page());
    main->show();
  });
  auto server = sdk_server::spawn_thread(ctx);
  ASSERT_TRUE(server->listener);

  auto stream = halvo_sdk::LocalStream::connect(*halvo_sdk::endpoint_name(kEndpoint));
  ASSERT_TRUE(stream);
  auto send = [&](const halvo_sdk::ClientMessage& m) {
    return stream->write_all(halvo_sdk::write_client_message(m).value());
  };
  ASSERT_TRUE(send(halvo_sdk::make_hello(ipc, "nebula-drift")));
  ASSERT_TRUE(send(cm::ShowLauncher{}));
  // The profile request must wait for this first restore. Sent back to back, the two requests
  // could merge into one restore, as the flood test expects, and the count of 2 below would fail.
  ASSERT_TRUE(h::wait_until([&] { return restores == 1; }, 10'000));
  EXPECT_EQ(main->get_current_page(), 1);
  ASSERT_TRUE(send(cm::ShowProfile{"u-bruno"}));
  // Waiting for the page is enough for the count as well: the restore precedes the page change, so
  // both restores have run once page 3 shows.
  ASSERT_TRUE(h::wait_until([&] { return main->get_current_page() == 3; }, 10'000));
  EXPECT_EQ(restores, 2);
  EXPECT_EQ(pages_at_restore, (std::vector<int>{1, 1}));  // restored before the page opens
  EXPECT_TRUE(main->window()->isVisible());
  stream->shutdown();
  server->listener->shutdown();
}

// A flood of show requests while the UI thread is busy: once it runs again, the launcher is
// restored once and only the latest profile opens.
TEST(SdkServerWindows, FloodsOfShowRequestsCoalesceToTheLatest) {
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
    d.running_game = RunningGame{core::GameId("nebula-drift"),
                                 ipc,
                                 "Nebula Drift",
                                 {},
                                 0,
                                 d.config.auth_token,
                                 d.config.auth_user};
  });
  core::runtime::Runtime runtime;
  int restores = 0;
  std::vector<std::string> opened;
  main->on_open_profile([&](std::string target) { opened.push_back(std::move(target)); });
  sdk_server::SdkServerContext ctx;
  ctx.runtime = &runtime;
  ctx.state = state;
  ctx.endpoint = kEndpoint;
  ctx.main = main->as_weak();
  ctx.host = std::make_shared<RestoreHost>([&] { ++restores; });
  auto server = sdk_server::spawn_thread(ctx);
  ASSERT_TRUE(server->listener);

  auto stream = halvo_sdk::LocalStream::connect(*halvo_sdk::endpoint_name(kEndpoint));
  ASSERT_TRUE(stream);
  // The reader keeps a plain pointer to the stream, which therefore has to be declared first and
  // stay in place.
  halvo_sdk::LineReader reader([s = &*stream](std::span<char> b) { return s->read_some(b); });
  auto send = [&](const halvo_sdk::ClientMessage& m) {
    return stream->write_all(halvo_sdk::write_client_message(m).value());
  };
  // Every line before the pong has been dispatched; the UI thread has run nothing meanwhile.
  auto await_pong = [&] {
    std::string line;
    // Other lines, such as the reply to the hello, are read and dropped. A closed or failed stream
    // ends the loop and gives false, which fails the caller's assertion.
    while (reader.next(line) == halvo_sdk::LineStatus::line)
      if (line.find("\"pong\"") != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(send(halvo_sdk::make_hello(ipc, "nebula-drift")));

  struct Case {
    const char* name;
    std::vector<halvo_sdk::ClientMessage> lines;
    // The targets the profile handler should receive, in order; empty means that no profile may
    // open.
    std::vector<std::string> opened;
  };
  std::vector<halvo_sdk::ClientMessage> profiles;
  for (int i = 0; i < 2'000; ++i) profiles.push_back(cm::ShowProfile{"u-" + std::to_string(i)});
  std::vector<halvo_sdk::ClientMessage> launchers(100'000, cm::ShowLauncher{});
  std::vector<halvo_sdk::ClientMessage> profiles_then_launcher = profiles;
  // The launcher request comes last and replaces the waiting profile, so this case expects a
  // restore and no opened page.
  profiles_then_launcher.push_back(cm::ShowLauncher{});
  const std::vector<Case> cases = {
      {"2,000 profiles", profiles, {"u-1999"}},
      {"100,000 launchers", launchers, {}},
      {"profiles, then the launcher", profiles_then_launcher, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The server, connection and window carry over from case to case, so the recorded results must
    // be cleared before each batch.
    restores = 0;
    opened.clear();
    std::string batch;
    for (const auto& m : c.lines) batch += halvo_sdk::write_client_message(m).value();
    ASSERT_TRUE(stream->write_all(batch));
    ASSERT_TRUE(send(cm::Ping{}));
    // This reads the socket directly on the UI thread without running its events, so the whole
    // batch piles up before any of it can take effect.
    ASSERT_TRUE(await_pong());
    // Accepts more than one restore so that a surplus is reported by the exact check below and not
    // as a timeout.
    ASSERT_TRUE(h::wait_until([&] { return restores >= 1; }, 10'000));
    // Anything posted by then, delayed by up to a frame, has run too.
    ASSERT_TRUE(h::flush_delayed_posts(ui::LatestPost<int>::kFrame));
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(opened, c.opened);
  }
  stream->shutdown();
  server->listener->shutdown();
}

}  // namespace
