// The profile page fill on the main window facade (no QML): every property from one answer, the
// rows of recent games, friends and comments, and a second profile replacing the first.
#include "handlers/profile/profile_fill.h"

#include <ctime>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/services.h"
#include "support/ui/harness.h"
#include "ui/row_model.h"
#include "ui/store_game_item.h"
#include "ui/windows/main_window.h"
#include "ui/windows/profile_area.h"
#include "ui/windows/store_area.h"

namespace ui = halvolauncher::ui;
namespace hp = halvolauncher::handlers::profile;
namespace community = halvolauncher::core::community;
using Clock = std::chrono::system_clock;

// Builds profile records in memory, hands them to fill_profile_page and reads the result back from
// the main window's state. Each fill is given the fixed instant kNow, and ago() writes timestamps
// relative to it, so the expected ages do not depend on the day the tests run. List properties
// come back as plain QAbstractItemModel pointers, which rows() turns into typed row models. Tests
// that fill one window more than once also check that nothing of the earlier profile survives.
int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

// 2025-03-10T12:00:00Z.
const Clock::time_point kNow = Clock::time_point(std::chrono::seconds(1741608000));

// The RFC 3339 text of `seconds_ago` before kNow, in UTC.
std::string ago(std::int64_t seconds_ago) {
  // A negative argument gives a time after kNow: ago(-3600) is 13:00 on the same day.
  std::time_t t = Clock::to_time_t(kNow) - seconds_ago;
  std::tm tm{};
  // UTC conversion makes the literal Z in the format below true whatever the machine's time zone;
  // localtime_r would shift each age by the local offset.
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// The cast fails when the property holds null or rows of another type. That is recorded as a
// non-fatal failure, since gtest's ASSERT macros cannot be used in a function returning a value.
// The caller then gets an empty model, static so that the reference outlives the call, and its own
// size check ends the test before a row is indexed.
template <class T>
const ui::RowModel<T>& rows(QAbstractItemModel* model) {
  auto* m = dynamic_cast<ui::RowModel<T>*>(model);
  EXPECT_NE(m, nullptr);
  static const ui::RowModel<T> empty;
  return m ? *m : empty;
}

community::FullProfileData profile(std::string username) {
  community::FullProfileData p;
  // The id is built before the name is moved out on the next line; in the other order it could
  // come out as just "-id".
  p.id = username + "-id";
  p.username = std::move(username);
  p.status = "online";
  return p;
}

TEST(ProfileFill, HeaderTexts) {
  struct Case {
    const char* name;
    std::string username;
    std::optional<std::string> display_name, country, email;
    std::optional<std::int32_t> account_id;
    std::int64_t total;
    std::string want_display, want_initial, want_country, want_playtime;
    int want_account;
  };
  // An absent value and an empty one are different inputs: no country shows "Brasil", while an
  // empty country stays empty. An empty display name falls back to the user name, as an absent one
  // does. For the total playtime, 0 and -5 seconds give no text, 59 gives "< 1 min" and 3600 gives
  // "1,0 h" with a decimal comma. The initial "á" keeps its lower case, and an empty user name
  // yields "U".
  const Case cases[] = {
      {"all absent", "zeca", {}, {}, {}, {}, 0, "zeca", "Z", "Brasil", "", 0},
      {"empty display name and country", "ábia", "", "", "a@b", 7, 59, "", "á", "", "< 1 min", 7},
      {"present",
       "bruno",
       "Bruno B.",
       "Portugal",
       {},
       42,
       3600,
       "Bruno B.",
       "B",
       "Portugal",
       "1,0 h",
       42},
      {"empty user name", "", {}, {}, {}, {}, -5, "", "U", "Brasil", "", 0},
  };
  // One window serves all the cases, so a fill must also reset what the previous one set: the
  // account id 42 of the third case has to be 0 again in the fourth.
  auto main = ui::MainWindow::create_without_ui();
  halvotest::NoPictures pictures;  // loads nothing
  for (const auto& c : cases) {
    auto p = profile(c.username);
    p.display_name = c.display_name;
    p.country = c.country;
    p.email = c.email;
    p.account_id = c.account_id;
    p.total_playtime_seconds = c.total;
    p.bio = std::nullopt;
    // Tied to the account id only to get both values of the flag out of the table: true in the
    // second and third cases, false in the others.
    p.is_own_profile = c.account_id.has_value();
    hp::fill_profile_page(main.profile(), main.as_weak(), p, pictures, kNow);
    const auto& s = main.state();
    EXPECT_EQ(s.profile()->profile_display_name().toStdString(), c.want_display) << c.name;
    EXPECT_EQ(s.profile()->profile_initial().toStdString(), c.want_initial) << c.name;
    EXPECT_EQ(s.profile()->profile_country().toStdString(), c.want_country) << c.name;
    EXPECT_EQ(s.profile()->profile_playtime_text().toStdString(), c.want_playtime) << c.name;
    EXPECT_EQ(s.profile()->profile_account_id(), c.want_account) << c.name;
    EXPECT_EQ(s.profile()->profile_email().toStdString(), c.email.value_or("")) << c.name;
    EXPECT_EQ(s.profile()->profile_user_name().toStdString(), c.username) << c.name;
    EXPECT_EQ(s.profile()->profile_user_id().toStdString(), c.username + "-id") << c.name;
    EXPECT_EQ(s.profile()->profile_is_own(), c.account_id.has_value()) << c.name;
    EXPECT_EQ(s.profile()->profile_bio(), "") << c.name;
    EXPECT_EQ(s.profile()->profile_status(), "online") << c.name;
  }
}

TEST(ProfileFill, RecentGames) {
  auto main = ui::MainWindow::create_without_ui();
  halvotest::NoPictures pictures;  // loads nothing
  auto p = profile("alice");
  // Two last-played texts are not timestamps, one free text and one empty; both must leave the
  // label empty instead of being shown as they are.
  p.recent_games = {{"g1", "Jogo Um", 0, ago(120)},
                    {"g2", "Jogo Dois", 5400, "ontem à noite"},
                    {"g3", "Jogo Três", 59, ""},
                    {"g4", "Jogo Quatro", 600, ago(3 * 86400)}};
  hp::fill_profile_page(main.profile(), main.as_weak(), p, pictures, kNow);
  const auto& r = rows<ui::RecentGameItem>(main.profile().state().profile_recent_games());
  // Fatal, because the loop below indexes want by the model's size.
  ASSERT_EQ(r.size(), 4u);
  const struct {
    const char* id;
    const char* playtime;
    const char* last_played;
  } want[] = {// Played, no time recorded: sessions under a minute, as the library counts them.
              {"g1", "< 1 min", "há 2 min"},
              {"g2", "1,5 h", ""},
              {"g3", "< 1 min", ""},
              {"g4", "10 min", "há 3 dias"}};
  for (std::size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r.at(i).game_id, want[i].id);
    EXPECT_EQ(r.at(i).playtime, want[i].playtime) << want[i].id;
    EXPECT_EQ(r.at(i).last_played, want[i].last_played) << want[i].id;
  }
  EXPECT_EQ(r.at(2).title, "Jogo Três");
}

TEST(ProfileFill, FriendRowsAndCounts) {
  auto main = ui::MainWindow::create_without_ui();
  halvotest::NoPictures pictures;  // loads nothing
  auto store = std::make_shared<ui::RowModel<ui::StoreGameItem>>();
  ui::StoreGameItem known;
  known.id = "g-known";
  known.title = "Jogo Conhecido";
  store->set_rows({known});
  // The store's rows have to be in place before the fill, which looks up the title of a friend's
  // current game among them.
  main.store().set_store_games(store);

  auto p = profile("alice");
  // Deliberately different from the six rows added below, so the check for 120 proves that the
  // count is taken from this field and not from the list's length.
  p.friends_count = 120;
  for (int i = 0; i < 6; ++i)
    p.friends.push_back({"u" + std::to_string(i), std::nullopt, "user" + std::to_string(i), "", "",
                         "offline", std::nullopt, std::nullopt});
  p.friends[0] = {
      "u0", 31, "érica", "", "https://x/a.png", "in_game", "g-known", "Hospedando partida"};
  p.friends[1] = {"u1", std::nullopt, "bia", "Bia", "", "online", "g-other", "HOSTING now"};
  p.friends[2] = {"u2", std::nullopt, "", "Sem Nome", "", "online", std::nullopt, "no jogo"};
  // Copies the entry as it stands now, so it comes after friends[1] has been replaced.
  p.mutual_friends = {p.friends[1]};
  hp::fill_profile_page(main.profile(), main.as_weak(), p, pictures, kNow);

  const auto& s = main.state();
  EXPECT_EQ(s.profile()->profile_friends_count(), 120);
  EXPECT_EQ(s.profile()->profile_mutual_count(), 1);
  const auto& f = rows<ui::FriendItem>(s.profile()->profile_friends());
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(rows<ui::FriendItem>(s.profile()->profile_mutual_friends()).size(), 1u);

  const auto& a = f.at(0);
  EXPECT_EQ(a.avatar_letter, "é");
  EXPECT_EQ(a.avatar_url, "https://x/a.png");
  EXPECT_EQ(a.current_game_id, "g-known");
  EXPECT_EQ(a.current_game_title, "Jogo Conhecido");
  EXPECT_EQ(a.display_name, "érica");  // empty display name: the user name
  EXPECT_EQ(a.friendship_id, "");
  EXPECT_EQ(a.friendship_status, "accepted");
  EXPECT_EQ(a.rich_presence, "Hospedando partida");
  EXPECT_EQ(a.status, "in_game");
  EXPECT_EQ(a.user_id, "u0");
  EXPECT_EQ(a.username, "érica");
  EXPECT_EQ(a.account_id, 31);
  EXPECT_EQ(a.unread_count, 0);
  EXPECT_TRUE(a.is_hosting);

  EXPECT_EQ(f.at(1).display_name, "Bia");
  EXPECT_EQ(f.at(1).avatar_letter, "B");
  EXPECT_TRUE(f.at(1).is_hosting);
  EXPECT_EQ(f.at(1).current_game_title, "g-other");  // unknown to the store: the id
  // The letter comes from the user name, which is empty here, and not from the display name "Sem
  // Nome", which would give "S".
  EXPECT_EQ(f.at(2).avatar_letter, "U");
  EXPECT_FALSE(f.at(2).is_hosting);
  EXPECT_FALSE(f.at(3).is_hosting);  // no rich presence
  EXPECT_EQ(f.at(3).current_game_id, "");
  EXPECT_EQ(f.at(3).current_game_title, "");
  EXPECT_EQ(f.at(3).account_id, 0);
}

TEST(ProfileFill, CommentRowsAndTheirAges) {
  // The pairs sit on both sides of each change of unit: 59 s is still "agora" and 60 s is a
  // minute, 3599 / 60 gives 59 min, 86399 / 3600 gives 23 h, and 2591999 / 86400 gives 29 d. From
  // 2592000 s, exactly 30 days, the date is shown. A time in the future reads "agora", and text
  // that is no timestamp is shown unchanged. The entry with an offset is already 6 January in UTC,
  // yet its label says the 5th.
  const struct {
    std::string created;
    const char* label;
  } cases[] = {
      {ago(0), "agora"},
      {ago(59), "agora"},
      {ago(-3600), "agora"},
      {ago(60), "há 1 min"},
      {ago(3599), "há 59 min"},
      {ago(3600), "há 1 h"},
      {ago(86399), "há 23 h"},
      {ago(86400), "há 1 d"},
      {ago(2591999), "há 29 d"},
      {ago(2592000), "08/02/2025"},
      {"2025-01-05T23:30:00-03:00", "05/01/2025"},  // the date in its own offset
      {"ontem", "ontem"},
  };
  std::vector<community::FullProfileComment> comments;
  int i = 0;
  // Braced initialisers are evaluated left to right, so i has already been incremented when the
  // user name and the delete flag read it. Comment c0 sees 1 and gets "zé" and no delete right; c1
  // sees 2 and gets an empty user name and the right to delete.
  for (const auto& c : cases)
    comments.push_back({"c" + std::to_string(i++), "a1", i % 2 ? "zé" : "", "Zé", "https://x/z.png",
                        "Olá <b>", c.created, i % 2 == 0});
  auto main = ui::MainWindow::create_without_ui();
  halvotest::NoPictures pictures;  // loads nothing
  auto p = profile("alice");
  p.comments = comments;
  hp::fill_profile_page(main.profile(), main.as_weak(), p, pictures, kNow);
  EXPECT_EQ(main.profile().state().profile_comment_count(), static_cast<int>(comments.size()));
  const auto& r = rows<ui::ProfileCommentItem>(main.profile().state().profile_comments());
  ASSERT_EQ(r.size(), comments.size());
  for (std::size_t k = 0; k < r.size(); ++k) {
    EXPECT_EQ(r.at(k).created_label, cases[k].label) << cases[k].created;
    EXPECT_EQ(r.at(k).id, comments[k].id);
    // An empty user name gives "U" even though the display name is "Zé", the same rule as for
    // friends.
    EXPECT_EQ(r.at(k).author_avatar_letter, comments[k].author_username.empty() ? "U" : "Z");
    EXPECT_EQ(r.at(k).author_display_name, "Zé");
    EXPECT_EQ(r.at(k).author_id, "a1");
    // The markup characters must reach the row unescaped and unstripped.
    EXPECT_EQ(r.at(k).content, "Olá <b>");
    EXPECT_EQ(r.at(k).can_delete, comments[k].can_delete);
  }
}

TEST(ProfileFill, AnotherProfileReplacesEverything) {
  auto main = ui::MainWindow::create_without_ui();
  halvotest::NoPictures pictures;  // loads nothing
  auto first = profile("alice");
  first.display_name = "Alice";
  first.bio = "bio";
  first.avatar_url = "https://cdn.example/a.png";
  first.friends = {{"u1", 1, "bia", "", "", "online", {}, {}}};
  first.comments = {{"c1", "a", "b", "", "", "x", ago(5), true}};
  first.recent_games = {{"g1", "Um", 10, ago(5)}};
  hp::fill_profile_page(main.profile(), main.as_weak(), first, pictures, kNow);
  // Set by hand because the picture service loads nothing; without an image here, the isNull check
  // after the second fill would pass even if the fill never cleared the avatar.
  main.profile().set_profile_avatar(QImage(4, 4, QImage::Format_RGBA8888));

  // This profile carries just an id, a user name and a status, so whatever else is still shown
  // afterwards would be left over from Alice.
  hp::fill_profile_page(main.profile(), main.as_weak(), profile("bruno"), pictures, kNow);
  const auto& s = main.state();
  EXPECT_EQ(s.profile()->profile_user_id(), "bruno-id");
  EXPECT_EQ(s.profile()->profile_display_name(), "bruno");
  EXPECT_EQ(s.profile()->profile_bio(), "");
  EXPECT_EQ(s.profile()->profile_avatar_url(), "");
  EXPECT_TRUE(s.profile()->profile_avatar().isNull());
  EXPECT_EQ(rows<ui::FriendItem>(s.profile()->profile_friends()).size(), 0u);
  EXPECT_EQ(rows<ui::ProfileCommentItem>(s.profile()->profile_comments()).size(), 0u);
  EXPECT_EQ(rows<ui::RecentGameItem>(s.profile()->profile_recent_games()).size(), 0u);
  EXPECT_EQ(s.profile()->profile_comment_count(), 0);
}

}  // namespace
