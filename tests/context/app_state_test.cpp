// The selected game's action comes from the games' jobs owner and the record: a game's play
// lease (never the selection, the action state or the running-game record) makes it launching,
// running or ended, and what the record says shows only when no lease holds the game.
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

TEST(AppState, TheSelectedActionComesFromThePlayLeaseNeverFromTheRecord) {
  auto state = hl::make_app_state({}, {}, core::GameId("a"));
  const std::string close(core::library::kCloseGameText);
  auto action = [&] {
    return state->with([&](hl::AppStateData& d) { return hl::selected_action(d, state->jobs()); });
  };
  std::optional<core::library::JobLease> play;
  const struct {
    const char* what;
    std::function<void(hl::AppStateData&)> change;
    hl::ActionState action;  // the selected game's after the change
    std::string a, b;        // the move refusals of games "a" and "b"
  } steps[] = {
      {"nothing runs", [](hl::AppStateData& d) { d.action_state = hl::ActionState::ready; },
       hl::ActionState::ready, "", ""},
      // The record alone holds nothing and stands for no launch.
      {"a record of another running game",
       [](hl::AppStateData& d) {
         d.running_game = hl::RunningGame{core::GameId("b"), "token"};
       },
       hl::ActionState::ready, "", ""},
      {"the play action took a's lease",
       [&](hl::AppStateData& d) {
         d.running_game.reset();
         d.action_state = hl::ActionState::ready;
         play = state->jobs().take(core::GameId("a"), JobKind::play).value();
       },
       hl::ActionState::launching, close, ""},
      // The launch is a's whatever is selected.
      {"another game selected",
       [](hl::AppStateData& d) {
         d.selected_game_id = core::GameId("b");
         d.action_state = hl::ActionState::can_install;
       },
       hl::ActionState::can_install, close, ""},
      {"a started and selected again",
       [&](hl::AppStateData& d) {
         play->set_phase(core::library::PlayPhase::running);
         d.selected_game_id = core::GameId("a");
       },
       hl::ActionState::running, close, ""},
      // A status check's record (an update found) does not replace the running game's action.
      {"a check found an update",
       [](hl::AppStateData& d) { d.action_state = hl::ActionState::can_install; },
       hl::ActionState::running, close, ""},
      {"a ended, its end work under way",
       [&](hl::AppStateData&) { play->set_phase(core::library::PlayPhase::ending); },
       hl::ActionState::ready, close, ""},
      {"the end work done", [&](hl::AppStateData&) { play.reset(); }, hl::ActionState::can_install,
       "", ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    state->with(step.change);
    EXPECT_EQ(action(), step.action);
    EXPECT_EQ(refusal(*state, "a"), step.a);
    EXPECT_EQ(refusal(*state, "b"), step.b);
  }
}
