// The handler areas' state beside the services: one object per area for every copy of the context
// and whatever services it is given, made once however many threads ask at the same time; the
// context without its services that an object held by the services keeps; and the window
// context, which neither keeps the services and the state alive nor hands out a context once they
// are gone.
#include "context/handler_context.h"

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "handlers/achievements/panel.h"
#include "handlers/friends/state.h"
#include "handlers/inbox/cache.h"
#include "handlers/inventory/inventory.h"
#include "handlers/library/callbacks.h"
#include "handlers/settings/settings.h"
#include "handlers/store/decorations.h"
#include "handlers/store/openers.h"
#include "support/log_capture.h"
#include "support/services.h"

namespace hl = halvolauncher;

namespace {

TEST(AreaState, EveryCopyOfTheContextAndOfItsServicesSharesOneObjectPerArea) {
  hl::HandlerContext ctx;
  const hl::HandlerContext copy = ctx;
  const auto friends = ctx.areas->social->friends.get();
  ASSERT_NE(friends, nullptr);
  EXPECT_EQ(copy.areas->social->friends.get(), friends);
  // Start-up builds its services as a copy of the context's and sets them: the state stays the
  // run's.
  hl::HandlerContext wired = ctx;
  wired.services = std::make_shared<hl::Services>(*ctx.services);
  EXPECT_EQ(wired.areas->social->friends.get(), friends);
  // The areas' objects are their own, one each.
  ctx.areas->store->catalog_filter->search = "estrela";
  EXPECT_EQ(wired.areas->store->catalog_filter->search, "estrela");
  EXPECT_NE(static_cast<const void*>(ctx.areas->social->inbox.get().get()),
            static_cast<const void*>(friends.get()));
  // A context of its own has its own state.
  hl::HandlerContext other;
  EXPECT_NE(other.areas->social->friends.get(), friends);
}

TEST(AreaState, ThreadsAskingAtOnceGetTheSameObject) {
  hl::StoreState state;
  constexpr int kThreads = 8;
  std::vector<std::shared_ptr<hl::handlers::store::Decorations>> seen(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[static_cast<std::size_t>(i)] = state.decorations.get();
    });
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, seen.front());
}

TEST(AreaState, TheContextWithoutItsServicesKeepsTheStateAndNoSubsystem) {
  auto services = std::make_shared<hl::Services>();
  struct Store final : halvotest::NoStore {};
  services->store = std::make_shared<Store>();
  auto ctx = std::make_optional<hl::HandlerContext>();
  ctx->services = services;
  const auto state = hl::without_services(*ctx);
  EXPECT_EQ(state.areas->social, ctx->areas->social);
  EXPECT_EQ(state.areas->store, ctx->areas->store);
  EXPECT_EQ(state.areas->windows, ctx->areas->windows);
  EXPECT_EQ(state.services, nullptr);
  // Holding the context without its services does not hold the services.
  std::weak_ptr<hl::Services> left = services;
  const auto inbox = state.areas->social->inbox.get();
  services.reset();
  ctx.reset();
  EXPECT_TRUE(left.expired());
  EXPECT_EQ(state.areas->social->inbox.get(), inbox);
}

TEST(WindowContext, HoldsTheServicesWeaklyAndHandsOutNoContextOnceTheyAreGone) {
  std::weak_ptr<hl::handlers::friends::FriendsState> friends;
  std::weak_ptr<const hl::Services> services;
  std::optional<hl::WindowContext> window;
  {
    hl::HandlerContext ctx;
    friends = ctx.areas->social->friends.get();
    services = ctx.services;
    window.emplace(ctx);
    const auto full = window->get();
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->services, ctx.services);
    EXPECT_EQ(full->areas->social->friends.get(), friends.lock());
  }
  EXPECT_TRUE(services.expired());
  EXPECT_TRUE(friends.expired());
  EXPECT_FALSE(window->get().has_value());
}

// Either owner gone is enough: a window's callbacks never run on a context whose services or
// areas' state has ended, whoever still holds the other one.
TEST(WindowContext, HandsOutNoContextOnceTheServicesOrTheAreasAreGone) {
  const struct {
    const char* name;
    bool keep_services;
    bool keep_areas;
    bool handed_out;
  } cases[] = {{"both kept", true, true, true},
               {"services kept", true, false, false},
               {"areas kept", false, true, false},
               {"neither", false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<const hl::Services> services;
    std::shared_ptr<const hl::AreaStates> areas;
    std::optional<hl::WindowContext> window;
    {
      hl::HandlerContext ctx;
      window.emplace(ctx);
      if (c.keep_services) services = ctx.services;
      if (c.keep_areas) areas = ctx.areas;
    }
    const auto full = window->get();
    EXPECT_EQ(full.has_value(), c.handed_out);
    if (full) {
      EXPECT_EQ(full->services, services);
      EXPECT_EQ(full->areas, areas);
    }
  }
}

// A context's services start as stand-ins: each says, once a run, which member ran unwired, and
// does nothing (false, none, a join that fails), so a wiring that misses one shows in the log.
TEST(Services, AStandInLogsOnceWhichMemberRanUnwiredAndDoesNothing) {
  halvotest::LogCapture log;
  hl::Services services;
  services.store->spawn_account_refresh();
  services.store->spawn_account_refresh();
  services.library_folders->refresh_main_library_folders();
  services.library_folders->refresh_main_library_folders();
  EXPECT_FALSE(services.account->open_login_window());
  EXPECT_EQ(services.presence->presence_start("https://api.invalid", "t", "online"), nullptr);
  EXPECT_FALSE(services.bridge->net_bridge_current_hosting().has_value());
  const auto joined = services.bridge->net_bridge_join_friend("u2", hl::core::GameId("g"));
  ASSERT_FALSE(joined.has_value());
  EXPECT_EQ(joined.error().message(), hl::kNoBridgeText);
  const struct {
    const char* member;
    int lines;
  } cases[] = {{"StoreService::spawn_account_refresh", 1},
               {"LibraryFoldersService::refresh_main_library_folders", 1},
               {"AccountService::open_login_window", 1},
               {"PresenceService::presence_start", 1},
               {"BridgeService::net_bridge_current_hosting", 1},
               {"BridgeService::net_bridge_join_friend", 1},
               {"InventoryService::load_inventory", 0}};
  const std::string text = log.text();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    int lines = 0;
    for (std::size_t at = text.find(c.member); at != std::string::npos;
         at = text.find(c.member, at + 1))
      ++lines;
    EXPECT_EQ(lines, c.lines) << text;
  }
  EXPECT_NE(text.find("before start-up wired it"), std::string::npos) << text;
}

// unwired() names the services still at their stand-in, or null.
TEST(Services, UnwiredNamesTheServicesStillAtTheirStandIn) {
  hl::Services services;
  EXPECT_EQ(hl::unwired(services),
            (std::vector<std::string_view>{"library", "achievements", "library_folders", "pictures",
                                           "store", "inventory", "account", "presence", "friends",
                                           "inbox", "bridge", "joins", "games"}));
  const hl::HandlerContext ctx;
  services.library = std::make_shared<hl::handlers::library::LibraryWork>(ctx, nullptr);
  services.achievements = std::make_shared<hl::handlers::achievements::AchievementsWork>(ctx);
  services.library_folders = std::make_shared<hl::handlers::settings::LibraryFoldersWork>(ctx);
  services.inventory = std::make_shared<hl::handlers::inventory::InventoryWork>(
      std::make_shared<hl::handlers::inventory::InventoryState>());
  services.pictures = std::make_shared<halvotest::NoPictures>();
  services.store = std::make_shared<halvotest::NoStore>();
  services.account = std::make_shared<halvotest::NoAccount>();
  services.presence = std::make_shared<halvotest::NoPresence>();
  services.friends = std::make_shared<halvotest::NoFriends>();
  services.inbox = std::make_shared<halvotest::NoInbox>();
  services.bridge = std::make_shared<halvotest::NoBridge>();
  services.games = std::make_shared<halvotest::NoGames>();
  EXPECT_EQ(hl::unwired(services), (std::vector<std::string_view>{"joins"}));
  services.joins = nullptr;
  EXPECT_EQ(hl::unwired(services), (std::vector<std::string_view>{"joins"}));
  services.joins = std::make_shared<halvotest::NoJoins>();
  EXPECT_TRUE(hl::unwired(services).empty());
}

}  // namespace

namespace {

// An account's request queued behind other work does not start once its account has ended; one
// that runs across the end sees its account ended (request_current) and so does what it started
// from there; a request of the next account runs.
TEST(AccountScope, ARequestOfAnEndedAccountDoesNotStartAndKnowsItEnded) {
  hl::core::runtime::Runtime runtime(
      hl::core::runtime::Options{.worker_threads = 1, .max_blocking_threads = 1});
  hl::HandlerContext ctx;
  ctx.runtime = &runtime;
  std::latch running(1), ended(1);
  std::atomic<bool> current_before{false}, current_after{true}, nested_ran{false},
      queued_ran{false}, next_ran{false};
  ctx.start([&] {
    current_before = hl::HandlerContext::request_current();
    running.count_down();
    ended.wait();
    current_after = hl::HandlerContext::request_current();
    // Started from the ended account's request: its account, not the current one.
    ctx.start([&] { nested_ran = true; });
  });
  ctx.start([&] { queued_ran = true; });
  running.wait();
  ctx.account_scope->end(ctx, hl::AccountEnd::switch_account);
  ended.count_down();
  ctx.start([&] { next_ran = true; });
  // One blocking thread: once a job queued now has run, every earlier one has (twice, for the
  // job that the first request queued while it ran).
  for (int round = 0; round < 2; ++round) runtime.spawn_blocking([] {}).wait();
  runtime.shutdown(std::chrono::seconds(5));
  EXPECT_TRUE(current_before);
  EXPECT_FALSE(current_after);
  EXPECT_FALSE(nested_ran);
  EXPECT_FALSE(queued_ran);
  EXPECT_TRUE(next_ran);
  // Outside of a request every thread is current.
  EXPECT_TRUE(hl::HandlerContext::request_current());
}

}  // namespace
