// The shared state's locked sections keep the games' jobs owner's play leases in line with the
// running game and the game being launched: the owner refuses a game's file work with the
// close-the-game text exactly while the record says it runs, and its change hook fires as that
// changes, with no caller taking or releasing anything.
#include "context/app_state.h"

#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "core/library/jobs.h"

namespace hl = halvolauncher;
namespace core = halvolauncher::core;
using core::library::JobKind;

namespace {

// The move's refusal text of the game; empty when allowed.
std::string refusal(hl::AppState& state, const char* game) {
  auto refused = state.jobs().refusal(core::GameId(game), JobKind::move);
  return refused ? std::string(refused->reason) : std::string();
}

// The record is a plain value: the jobs owner lives beside it, not in it.
static_assert(std::is_copy_assignable_v<hl::AppStateData>);

}  // namespace

TEST(AppState, ThePlayLeasesFollowTheRunningAndTheLaunchedGame) {
  auto state = hl::make_app_state({}, {}, core::GameId("a"));
  bool changed = false;
  state->jobs().on_change([&] { changed = true; });
  const std::string close(core::library::kCloseGameText);
  const struct {
    const char* what;
    std::function<void(hl::AppStateData&)> change;
    std::string a, b;  // the refusals of games "a" and "b" after the change
    bool changes;      // the owner's hook fired
  } steps[] = {
      {"nothing runs", [](hl::AppStateData&) {}, "", "", false},
      {"the selected game launched",
       [](hl::AppStateData& d) { d.action_state = hl::ActionState::running; }, close, "", true},
      // The launch is the selected game's: another selection moves it.
      {"another game selected", [](hl::AppStateData& d) { d.selected_game_id = core::GameId("b"); },
       "", close, true},
      {"the game started",
       [](hl::AppStateData& d) {
         d.running_game = hl::RunningGame{core::GameId("b"), "token"};
         d.action_state = hl::ActionState::ready;
       },
       "", close, true},
      {"a look at the record", [](hl::AppStateData& d) { (void)d.running_game.has_value(); }, "",
       close, false},
      {"the game ended", [](hl::AppStateData& d) { d.running_game.reset(); }, "", "", true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    changed = false;
    state->with(step.change);
    EXPECT_EQ(refusal(*state, "a"), step.a);
    EXPECT_EQ(refusal(*state, "b"), step.b);
    EXPECT_EQ(changed, step.changes);
  }
  // What else holds a game keeps its own text once the game no longer runs.
  auto verify = state->jobs().take(core::GameId("a"), JobKind::verify);
  ASSERT_TRUE(verify.has_value());
  EXPECT_EQ(refusal(*state, "a"), core::library::kWaitForWorkText);
}
