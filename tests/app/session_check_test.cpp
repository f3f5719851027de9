// The session check at start-up against the local backend: a valid token refreshes the stored
// user and moves the selection to an owned game; only 401 and 403 sign the user out, ending the
// account's scope first, unless the account or its session has gone by then; a 5xx answer or no
// answer at all keep the session.
#include <functional>

#include <gtest/gtest.h>

#include "app/startup_tasks.h"
#include "context/app_state.h"
#include "core/runtime.h"
#include "support/devserver.h"
#include "support/services.h"
#include "support/ui/harness.h"

namespace hl = halvolauncher;
namespace m = halvolauncher::main;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

struct Presence : halvotest::NoPresenceChannel {
  void send_disconnect(bool) override {}
};

class SessionCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    env.emplace("HALVOLAUNCHER_CONFIG_PATH", (tmp / "config.json").c_str());
    hl::core::config::LauncherConfig cfg;
    cfg.api_url = server.base_url();
    cfg.auth_token = "stale";
    cfg.auth_user.emplace();
    cfg.auth_user->username = "alice";
    cfg.selected_game_id = "not-owned";
    ctx.app_state = hl::make_app_state(cfg, {}, hl::core::GameId("not-owned"));
    ctx.presence_slot->set(std::make_shared<Presence>());
  }
  hl::core::config::LauncherConfig config() {
    return ctx.app_state->with([](hl::AppStateData& d) { return d.config; });
  }

  halvotest::DevServer server;
  halvotest::TempDir tmp;
  std::optional<halvotest::ScopedEnv> env;
  hl::HandlerContext ctx;
};

TEST_F(SessionCheck, AValidTokenRefreshesTheUserAndTheSelection) {
  const std::string token = server.login("alice", "alice123");
  auto check = m::check_session(hl::core::auth::AuthClient(server.base_url()), token);
  ASSERT_EQ(check.verdict, m::SessionVerdict::valid) << check.problem;
  ASSERT_TRUE(check.user.has_value());
  EXPECT_EQ(check.user->username, "alice");

  m::validate_session_at_start(ctx, server.base_url(), token);
  auto cfg = config();
  ASSERT_TRUE(cfg.auth_user.has_value());
  EXPECT_EQ(cfg.auth_user->id, check.user->id);
  EXPECT_TRUE(cfg.auth_token.has_value());
  // Alice owns games in the demo data, none of them the selected "not-owned": the selection
  // moves to her first one.
  const auto owned = check.user->owned_game_ids.value_or(std::vector<std::string>{});
  ASSERT_FALSE(owned.empty());
  EXPECT_EQ(cfg.selected_game_id, owned.front());
  EXPECT_EQ(ctx.app_state->with([](hl::AppStateData& d) { return d.selected_game_id.str(); }),
            owned.front());
  // The saved file shows it once the queued save is written.
  ctx.config.saves()->flush();
  EXPECT_NE(halvotest::read_file(tmp / "config.json").find(owned.front()), std::string::npos);
  EXPECT_TRUE(ctx.presence_slot->has_value());
}

TEST_F(SessionCheck, OnlyARefusedTokenSignsOut) {
  struct Case {
    int status;  // 0: the backend is gone
    bool signed_out;
  } cases[] = {{401, true}, {403, true}, {500, false}, {503, false}, {404, false}, {0, false}};
  for (const auto& c : cases) {
    SetUp();
    // The account's end, seen by one of its parts: it ends before the session goes.
    int ends = 0;
    bool session_at_end = false;
    ctx.account_scope->set_ending(hl::AccountPart::wallet, [&](const hl::HandlerContext&) {
      ++ends;
      session_at_end = config().auth_token.has_value();
    });
    std::string url = server.base_url();
    server.clear_faults();
    if (c.status != 0)
      server.add_fault({{"path", "/api/users/me"}, {"status", c.status}});
    else
      url = "http://127.0.0.1:1";
    m::validate_session_at_start(ctx, url, "stale");
    ASSERT_TRUE(halvotest::ui::flush_posts());
    auto cfg = config();
    EXPECT_EQ(!cfg.auth_token.has_value(), c.signed_out) << c.status;
    EXPECT_EQ(!cfg.auth_user.has_value(), c.signed_out) << c.status;
    EXPECT_EQ(!ctx.presence_slot->has_value(), c.signed_out) << c.status;
    EXPECT_EQ(ends, c.signed_out ? 1 : 0) << c.status;
    EXPECT_EQ(session_at_end, c.signed_out) << c.status;
  }
}

// A refusal whose account has ended, or whose session is no longer the configured one, by the
// time it reaches the UI thread ends nothing and signs nobody out.
TEST_F(SessionCheck, ALateRefusalSignsNobodyOut) {
  server.add_fault({{"path", "/api/users/me"}, {"status", 401}});
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
  } cases[] = {
      {"account ended", [&] { ctx.account_scope->end(ctx, hl::AccountEnd::switch_account); }},
      {"another session",
       [&] { ctx.app_state->with([](hl::AppStateData& d) { d.config.auth_token = "other"; }); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // The check runs as the start runs it: a request of the stored session's account.
    const hl::AccountTicket ticket = ctx.account_scope->ticket();
    auto check = [&] { m::validate_session_at_start(ctx, server.base_url(), "stale"); };
    hl::HandlerContext::run_for_account(ctx.account_scope, ticket, check);
    c.meanwhile();
    const auto token = config().auth_token;
    int ends = 0;
    ctx.account_scope->set_ending(hl::AccountPart::wallet,
                                  [&](const hl::HandlerContext&) { ++ends; });
    ASSERT_TRUE(halvotest::ui::flush_posts());
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(config().auth_token, token);
    EXPECT_TRUE(config().auth_user.has_value());
  }
}

TEST_F(SessionCheck, AnUnreadableAnswerKeepsTheSession) {
  server.add_fault({{"path", "/api/users/me"}, {"body", "{not json"}});
  auto check = m::check_session(hl::core::auth::AuthClient(server.base_url()), "stale");
  EXPECT_EQ(check.verdict, m::SessionVerdict::unknown);
  m::validate_session_at_start(ctx, server.base_url(), "stale");
  EXPECT_TRUE(config().auth_token.has_value());
}

}  // namespace
