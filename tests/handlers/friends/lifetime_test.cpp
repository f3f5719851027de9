// The friends state (which holds the friends and chat windows) and the services (which hold the
// social service and its presence handler) end with the last handle of the launcher's context:
// the windows' callbacks and the social service hold them weakly, never in a cycle.
#include <memory>

#include <gtest/gtest.h>

#include "app/social_wiring.h"
#include "context/app_state.h"
#include "context/handler_context.h"
#include "core/config/file.h"
#include "core/runtime.h"
#include "handlers/friends/actions.h"
#include "handlers/friends/chat.h"
#include "handlers/friends/state.h"
#include "support/ui/harness.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace friends = halvolauncher::handlers::friends;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

TEST(SocialLifetime, TheFriendsStateAndTheServicesEndWithTheLastContext) {
  hl::core::runtime::Runtime runtime{hl::core::runtime::Options{.worker_threads = 1}};
  const struct {
    const char* name;
    void (*use)(const hl::HandlerContext&, hl::Services&, hl::core::runtime::Runtime&);
  } cases[] = {
      {"friends window opened",
       [](const hl::HandlerContext& ctx, hl::Services&, hl::core::runtime::Runtime&) {
         friends::open_friends_window(ctx);
         ASSERT_TRUE(ctx.areas->social->friends->friends_window.has_value());
       }},
      {"chat window opened",
       [](const hl::HandlerContext& ctx, hl::Services&, hl::core::runtime::Runtime&) {
         friends::open_chat_window(ctx, "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62");
         ASSERT_TRUE(ctx.areas->social->friends->chat_window.has_value());
       }},
      {"social service registered",
       [](const hl::HandlerContext& ctx, hl::Services& services,
          hl::core::runtime::Runtime& runtime) {
         hl::main::register_social_services(services, ctx, runtime, {});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::weak_ptr<friends::FriendsState> state;
    std::weak_ptr<hl::Services> services_left;
    {
      auto main = hl::ui::MainWindow::create_without_ui();
      hl::HandlerContext ctx;
      ctx.main_window = main.as_weak();
      ctx.runtime = &runtime;
      ctx.app_state = hl::make_app_state(hl::core::config::default_config(), {}, {});
      auto services = std::make_shared<hl::Services>();
      ctx.services = services;
      // Start-up's order: the services reach the context once it points at them.
      hl::main::register_social_services(*services, ctx, runtime, {});
      c.use(ctx, *services, runtime);
      state = ctx.areas->social->friends.get();
      services_left = services;
    }
    EXPECT_TRUE(state.expired());
    EXPECT_TRUE(services_left.expired());
  }
}

}  // namespace
