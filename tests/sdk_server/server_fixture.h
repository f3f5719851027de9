#pragma once

// The SDK server of the tests: the real devserver behind it (one a suite), alice signed in and
// Nebula Drift running, the server on a local socket of the test's own runtime folder, and the
// game's ends of its connections (game_link.h).

#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "context/app_state.h"
#include "context/handler_context.h"
#include "core/auth/client.h"
#include "core/auth/records.h"
#include "core/runtime.h"
#include "halvo_sdk/server_message.h"
#include "sdk_server/game_link.h"
#include "sdk_server/sdk_server.h"
#include "support/devserver.h"
#include "support/notification_sink.h"
#include "support/temp_dir.h"

namespace sdktest {

inline constexpr const char* kAliceId = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";
inline constexpr const char* kBrunoId = "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62";
inline constexpr const char* kEndpoint = "halvo-test-sdk";

class ServerFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { start_devserver({}); }
  static void TearDownTestSuite() {
    delete server_;
    delete alice_token_;
    server_ = nullptr;
    alice_token_ = nullptr;
  }
  // The suite's devserver, on the data that `options` names.
  static void start_devserver(halvotest::DevServerOptions options) {
    server_ = new halvotest::DevServer(std::move(options));
    alice_token_ = new std::string(server_->login("alice", "alice123"));
  }

  void SetUp() override {
    ::chmod(runtime_dir_.path().c_str(), 0700);
    halvolauncher::core::config::LauncherConfig config;
    config.api_url = server_->base_url();
    config.auth_token = *alice_token_;
    halvolauncher::core::auth::AuthUserInfo user;
    user.id = kAliceId;
    user.username = "alice";
    user.display_name = "Alice Ramos";
    config.auth_user = user;
    state_ = halvolauncher::make_app_state(config, {}, halvolauncher::core::GameId(kGame));
    start_game(kToken);
  }
  void TearDown() override {
    if (server_handle_) {
      halvolauncher::sdk_server::end_game_session(server_handle_);
      if (server_handle_->listener) server_handle_->listener->shutdown();
    }
  }

  void start_game(const std::string& token) {
    state_->with([&](halvolauncher::AppStateData& d) {
      // Launched under the signed-in account.
      d.running_game = halvolauncher::RunningGame{halvolauncher::core::GameId(kGame),
                                                  token,
                                                  "Nebula Drift",
                                                  std::nullopt,
                                                  0,
                                                  d.config.auth_token,
                                                  d.config.auth_user};
    });
  }

  halvolauncher::sdk_server::SdkServerContext context() {
    namespace hl = halvolauncher;
    hl::sdk_server::SdkServerContext ctx;
    ctx.runtime = &runtime_;
    ctx.state = state_;
    ctx.presence = std::make_shared<hl::Slot<std::shared_ptr<hl::PresenceChannel>>>();
    ctx.endpoint = kEndpoint;
    ctx.backend = std::make_shared<hl::core::auth::SharedClient>(
        std::make_shared<const hl::core::auth::AuthClient>(server_->base_url()));
    return ctx;
  }
  void start(halvolauncher::sdk_server::SdkServerContext ctx) {
    server_handle_ = halvolauncher::sdk_server::spawn_thread(std::move(ctx));
    ASSERT_TRUE(server_handle_->listener);
  }
  void start() { start(context()); }

  GameLink connect() {
    auto link = GameLink::open(kEndpoint);
    EXPECT_TRUE(link);
    return std::move(*link);
  }
  // A connection past its welcome.
  GameLink welcomed() {
    auto link = connect();
    EXPECT_TRUE(link.hello());
    EXPECT_TRUE(link.next_as<halvo_sdk::server::Welcome>());
    return link;
  }

  inline static halvotest::DevServer* server_ = nullptr;
  inline static std::string* alice_token_ = nullptr;
  // Presence deliveries land here; it outlives the runtime whose tasks deliver them and the
  // server thread that may hold the last presence handle after a test's body has ended.
  halvotest::NotificationSink sink_;
  halvotest::TempDir runtime_dir_;
  halvotest::ScopedEnv runtime_env_{"XDG_RUNTIME_DIR", runtime_dir_.path().c_str()};
  halvolauncher::core::runtime::Runtime runtime_;
  halvolauncher::SharedAppState state_;
  halvolauncher::sdk_server::SharedServer server_handle_;
};

}  // namespace sdktest
