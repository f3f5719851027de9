// The achievements panel: the row texts (percent, unlock date in the local zone), the panel
// order and counts, the icon rule, and the load against the devserver on a main window without
// QML (signed out and without a game: cleared without a request; a stale result dropped).
#include "handlers/achievements/panel.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "handlers/auth/auth_test_support.h"
#include "handlers/images/images.h"
#include "support/keyring.h"
#include "ui/windows/library_area.h"

namespace hl = halvolauncher;
namespace ach = halvolauncher::handlers::achievements;
using halvolauncher::core::achievements::AchievementView;
using halvolauncher::core::achievements::GameAchievements;
using halvotest::auth::AuthBench;
using Rows = hl::ui::RowModel<hl::ui::AchievementItem>;

// Checks the text helpers, the sort and the row building through direct calls, then runs the load
// from a bench with a devserver and reads the outcome back from the library area's state. The load
// tests share a fixture that puts its own PicturesWork into the context's services, so the load
// and a direct apply_to_window call can work with the same object. A test selects a game, calls
// the reload and then waits on the window state, because the answer arrives after the call has
// returned.
int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

// Sets the process time zone for one scope.
class ZoneScope {
 public:
  // The old value is copied before setenv, which may invalidate the pointer that getenv returned.
  // Without tzset the C library could go on using the zone it read earlier.
  explicit ZoneScope(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ZoneScope() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    // Read again after the restore, so that later tests don't convert dates with the scope's zone.
    tzset();
  }

 private:
  // Empty when TZ was not set at all; the destructor then removes the variable instead of setting
  // it to an empty string.
  std::optional<std::string> old_;
};

// Puts the same name in both name fields. The copy into api_name has to come first, because the
// next line moves the string away.
AchievementView entry(std::string name, std::optional<std::string> unlocked_at, double percent) {
  AchievementView v;
  v.api_name = name;
  v.display_name = std::move(name);
  v.unlocked_at = std::move(unlocked_at);
  v.global_percent = percent;
  return v;
}

TEST(AchievementTexts, PercentText) {
  // Halves round to the even neighbour: 12.5 gives 12, while 13.5 gives 14 and 55.5 gives 56. The
  // test for less than one percent comes before rounding, so 0.999 stays "<1%" and does not become
  // 1%.
  const std::pair<double, const char*> cases[] = {
      {0, ""},
      {-3, ""},
      {0.4, "<1% dos jogadores"},
      {0.999, "<1% dos jogadores"},
      {1, "1% dos jogadores"},
      {12.5, "12% dos jogadores"},
      {13.5, "14% dos jogadores"},
      {99.6, "100% dos jogadores"},
      {55.5, "56% dos jogadores"},
      {100, "100% dos jogadores"},
  };
  for (const auto& [x, text] : cases) EXPECT_EQ(ach::global_percent_text(x), text) << x;
  // NaN compares false with every number, so a plain "not above zero" comparison written as x <= 0
  // would let it through.
  EXPECT_EQ(ach::global_percent_text(std::nan("")), "");
}

TEST(AchievementTexts, UnlockTextInTheLocalZone) {
  struct Case {
    const char* zone;
    std::optional<std::string> unlocked_at;
    const char* text;
  };
  // POSIX zone strings count hours west of UTC, so "<-03>3" is three hours behind and "<+09>-9"
  // nine ahead. 23:30 at -03:00 is 02:30 UTC on 1 June, and 20:00 UTC on 31 December is 05:00 on 1
  // January at +09. A date that can't be read, 30 February included, still counts as unlocked and
  // only loses its date; a missing one gives no text.
  const Case cases[] = {
      {"UTC0", std::nullopt, ""},
      {"UTC0", "2024-06-01T12:00:00Z", "Desbloqueada em 01/06/2024"},
      // The last evening of May in Brazil is already June in UTC.
      {"<-03>3", "2024-05-31T23:30:00-03:00", "Desbloqueada em 31/05/2024"},
      {"UTC0", "2024-05-31T23:30:00-03:00", "Desbloqueada em 01/06/2024"},
      {"<+09>-9", "2024-12-31T20:00:00Z", "Desbloqueada em 01/01/2025"},
      {"UTC0", "ontem", "Desbloqueada"},
      {"UTC0", "", "Desbloqueada"},
      {"UTC0", "2024-02-30T10:00:00Z", "Desbloqueada"},
  };
  for (const auto& c : cases) {
    // Must exist before the text is made, and ends with the iteration, so each case starts from
    // the original zone.
    ZoneScope zone(c.zone);
    EXPECT_EQ(ach::unlocked_text(c.unlocked_at), c.text)
        << c.zone << " " << c.unlocked_at.value_or("-");
  }
}

TEST(AchievementPanel, OrderCountsAndIcons) {
  GameAchievements answer;
  answer.total = 10;
  answer.achievements = {
      entry("locked-3", std::nullopt, 3.0),   entry("may", "2024-05-01T10:00:00Z", 50),
      entry("locked-80", std::nullopt, 80.0), entry("june", "2024-06-01T10:00:00Z", 10),
      entry("locked-55", std::nullopt, 55.5), entry("locked-3b", std::nullopt, 3.0),
  };
  // Sorts a copy: answer keeps its mixed order, so build_rows below has to sort by itself to put
  // "june" in front.
  auto sorted = answer.achievements;
  ach::sort_for_panel(sorted);
  std::vector<std::string> order;
  for (const auto& e : sorted) order.push_back(e.api_name);
  // Unlocked entries come first, the newest unlock leading even though june's 10% is below may's
  // 50%. Locked ones follow by falling percent, and the two at 3.0 keep their input order.
  EXPECT_EQ(order, (std::vector<std::string>{"june", "may", "locked-80", "locked-55", "locked-3",
                                             "locked-3b"}));

  // Total: the larger of `total` and the entries; unlocked: counted when the backend does not.
  for (int extra = 0; extra < 6; ++extra)
    answer.achievements.push_back(entry("x", std::nullopt, 1));
  // Six entries plus six extra make 12, which beats the stated total of 10; two of them carry an
  // unlock date.
  auto counted = ach::build_rows(answer);
  EXPECT_EQ(counted.total, 12);
  EXPECT_EQ(counted.unlocked, 2);
  EXPECT_EQ(counted.rows.front().name, "june");
  EXPECT_TRUE(counted.rows.front().unlocked);
  EXPECT_FALSE(counted.rows.back().unlocked);
  EXPECT_EQ(counted.rows.back().unlocked_text, "");
  // A stated count wins over the two that counting would give.
  answer.unlocked = 5;
  EXPECT_EQ(ach::build_rows(answer).unlocked, 5);
  answer.total = 40;
  EXPECT_EQ(ach::build_rows(answer).total, 40);

  struct IconCase {
    bool unlocked;
    const char* icon;
    const char* locked_icon;
    const char* shown;
  };
  // A locked entry falls back to the normal icon when it has no locked one. The reverse does not
  // hold: an unlocked entry without an icon shows none, not the locked picture.
  const IconCase icons[] = {{false, "u.png", "l.png", "l.png"},
                            {false, "u.png", "", "u.png"},
                            {true, "u.png", "l.png", "u.png"},
                            {true, "", "l.png", ""}};
  for (const auto& c : icons) {
    auto e = entry(
        "a", c.unlocked ? std::optional<std::string>("2024-01-01T00:00:00Z") : std::nullopt, 1);
    e.icon_url = c.icon;
    e.icon_locked_url = c.locked_icon;
    EXPECT_EQ(ach::icon_url_of(e), c.shown);
  }
}

class AchievementPanelLoad : public ::testing::Test, public AuthBench {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_KEYRING();
    pictures = std::make_shared<hl::handlers::images::PicturesWork>();
    pictures->install(*runtime);
    // The services are copied, changed and swapped in as a new object, so the set that the context
    // held before stays unchanged.
    auto services = std::make_shared<hl::Services>(*context.handlers.services);
    services->pictures = pictures;
    context.handlers.services = services;
  }
  std::shared_ptr<hl::handlers::images::PicturesWork> pictures;
  // Only writes the id into the app state; the tests start the load themselves, which lets them
  // change the selection between two loads.
  void select(const std::string& game) {
    context.handlers.app_state->with(
        [&](hl::AppStateData& d) { d.selected_game_id = hl::core::GameId(game); });
  }
  // Null while no model is set or when it has another row type, so callers check the pointer
  // before they read the size.
  Rows* rows() { return dynamic_cast<Rows*>(main.library().state().achievements()); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    if (auto* r = rows())
      for (const auto& row : r->rows()) out.push_back(row.name);
    return out;
  }
  // Counts every request under this prefix since the server's record began, whichever game it was
  // for.
  std::size_t achievement_requests() {
    std::size_t n = 0;
    for (const auto& r : server.requests())
      if (r.value("path", "").starts_with("/api/apps/")) ++n;
    return n;
  }
};

TEST_F(AchievementPanelLoad, TheSelectedGamesAchievementsFillThePanel) {
  sign_in("alice", "alice123");
  select("nebula-drift");
  ach::reload_for_selected_game(context.handlers);
  ASSERT_TRUE(wait([&] { return rows() != nullptr && rows()->size() == 4; }));
  EXPECT_EQ(names(), (std::vector<std::string>{"Saltador de Estrelas", "Primeiro Voo",
                                               "Sol Moribundo", "Piloto Fantasma"}));
  EXPECT_EQ(main.library().state().achievements_total(), 4);
  EXPECT_EQ(main.library().state().achievements_unlocked(), 2);
  const auto& first = rows()->at(0);
  EXPECT_EQ(first.percent_text, "44% dos jogadores");
  // Only the start is compared, because the date depends on the time zone of the machine that runs
  // the test.
  EXPECT_TRUE(first.unlocked_text.starts_with("Desbloqueada em "));
  EXPECT_EQ(rows()->at(3).percent_text, "<1% dos jogadores");

  // A failed load clears the panel.
  server.add_fault({{"path", "/api/apps/nebula-drift/achievements"}, {"status", 500}});
  ach::reload_for_selected_game(context.handlers);
  // Four rows were shown before, so a size of 0 can only come from the second load.
  ASSERT_TRUE(wait([&] { return rows() != nullptr && rows()->size() == 0; }));
  EXPECT_EQ(main.library().state().achievements_total(), 0);
  EXPECT_EQ(main.library().state().achievements_unlocked(), 0);
}

TEST_F(AchievementPanelLoad, OnlyTheGameStillSelectedReachesThePanel) {
  sign_in("alice", "alice123");
  // The second game answers late, so the first game's answer usually arrives while the second
  // is selected; in any order only the second reaches the panel.
  server.add_fault({{"path", "/api/apps/pixel-harvest/achievements"}, {"latency_ms", 300}});
  select("nebula-drift");
  ach::reload_for_selected_game(context.handlers);
  select("pixel-harvest");
  ach::reload_for_selected_game(context.handlers);
  // Waiting for both requests proves that the first game was really asked for. Two rows identify
  // the second game, as the first has four.
  ASSERT_TRUE(wait([&] { return achievement_requests() == 2 && rows() && rows()->size() == 2; }));
  EXPECT_EQ(names(), (std::vector<std::string>{"Primeira Colheita", "Celeiro Cheio"}));
  EXPECT_EQ(main.library().state().achievements_total(), 2);
  EXPECT_EQ(main.library().state().achievements_unlocked(), 1);

  // A result applied for another game changes nothing.
  ach::PanelRows other;
  // Has a total but no rows: if it were applied, the total would turn to 7 and the names would
  // vanish, so either check below would notice.
  other.total = 7;
  ach::apply_to_window(other, hl::core::GameId("nebula-drift"), context.handlers.app_state,
                       main.library(), *pictures);
  EXPECT_EQ(names().size(), 2u);
  EXPECT_EQ(main.library().state().achievements_total(), 2);
}

TEST_F(AchievementPanelLoad, SignedOutOrWithoutAGameThePanelIsClearedWithoutARequest) {
  // A value other than zero, so that the wait below sees the clearing and not a total that was
  // zero from the start.
  main.library().set_achievements_total(9);
  select("nebula-drift");
  ach::reload_for_selected_game(context.handlers);
  ASSERT_TRUE(wait([&] { return main.library().state().achievements_total() == 0; }));
  sign_in("alice", "alice123");
  main.library().set_achievements_total(9);
  select("");
  ach::reload_for_selected_game(context.handlers);
  ASSERT_TRUE(wait([&] { return main.library().state().achievements_total() == 0; }));
  // Checked once at the end, which covers both the signed-out and the signed-in half.
  EXPECT_EQ(achievement_requests(), 0u);
}

}  // namespace
