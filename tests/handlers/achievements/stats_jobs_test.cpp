// The stats jobs of running games against the devserver, with a reply queue of the test's own:
// the read's answer, a store's unlock messages before its stored answer with one notice each,
// the batch limits and the error texts that reach the game.
#include "handlers/achievements/stats_jobs.h"

#include <QObject>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "context/notices.h"
#include "support/devserver.h"
#include "support/log_capture.h"
#include "support/ui/harness.h"
#include "ui/text_bounds.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace ach = halvolauncher::handlers::achievements;
namespace server = halvo_sdk::server;
using halvotest::DevServer;

// Calls the job functions directly on the test's thread and reads the typed replies that they put
// into the fixture's list. Replies are there as soon as a call returns, whereas notices reach the
// window through the UI thread and have to be waited for. Each test logs in to its own devserver,
// and taken empties the list, so a step sees only the replies made since the last look. The final
// test needs no server and checks only how long texts are cut.
int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

class StatsJobs : public ::testing::Test {
 protected:
  void SetUp() override { token = devserver.login("alice", "alice123"); }

  // The returned function holds this, so it must not be called after the fixture is gone. The lock
  // it shares with taken lets a reply come from another thread.
  ach::ReplySink sink() {
    return [this](halvo_sdk::ServerMessage m) {
      std::lock_guard lock(mutex);
      replies.push_back(std::move(m));
    };
  }
  // Moves the replies out and leaves an empty list in one locked step, so no reply is lost or seen
  // twice.
  std::vector<halvo_sdk::ServerMessage> taken() {
    std::lock_guard lock(mutex);
    return std::exchange(replies, {});
  }
  // Sends one store with the fixed request id 42, which differs from the ids 3 and 7 that the
  // reads use, so a reply shows which call it answers.
  void store(std::vector<std::string> names, std::map<std::string, double> stats = {}) {
    halvo_sdk::client::StoreStats message;
    message.request_id = 42;
    message.achievements = std::move(names);
    message.stats = std::move(stats);
    ach::answer_store_stats(client, token, "nebula-drift", message, sink(), notices,
                            main.as_weak());
  }
  std::size_t stats_requests() {
    std::size_t n = 0;
    for (const auto& r : devserver.requests())
      if (r.value("path", "").starts_with("/api/stats/")) ++n;
    return n;
  }

  // Declared before the client, which takes its address from it: members are built in declaration
  // order and destroyed in reverse.
  DevServer devserver;
  hl::core::auth::AuthClient client{devserver.base_url()};
  std::string token;
  hl::ui::MainWindow main = hl::ui::MainWindow::create_without_ui();
  hl::notices::SharedNoticeBoard notices = std::make_shared<hl::notices::NoticeBoard>();
  std::mutex mutex;
  std::vector<halvo_sdk::ServerMessage> replies;
};

TEST_F(StatsJobs, AReadAnswersStats) {
  ach::answer_request_stats(client, token, "nebula-drift", 7, sink());
  const auto got = taken();
  ASSERT_EQ(got.size(), 1u);
  const auto* stats = std::get_if<server::Stats>(&got[0]);
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->request_id, 7u);
  EXPECT_EQ(stats->stats.at("flight_hours"), 7.5);
  EXPECT_EQ(stats->achievements, (std::vector<std::string>{"first_flight", "star_hopper"}));
}

TEST_F(StatsJobs, AStoreAnnouncesEachUnlockBeforeTheStoredAnswer) {
  halvotest::LogCapture logs;
  // Every notice the main window shows, in order.
  std::vector<std::string> shown;
  // Connected before the store, so that no change is missed. The title is read at the moment the
  // message changes, so the expected pairs hold only if a notice's title is set before its
  // message.
  QObject::connect(&main.state(), &hl::ui::MainWindowState::notice_message_changed, [&] {
    shown.push_back(main.state().notice_title().toStdString() + "|" +
                    main.state().notice_message().toStdString());
  });
  std::vector<std::string> details;
  QObject::connect(&main.state(), &hl::ui::MainWindowState::notice_detail_changed,
                   [&] { details.push_back(main.state().notice_detail().toStdString()); });
  // Alice already has first_flight, as the read test shows, so three names give two unlock
  // messages and the stored answer, three replies in all.
  store({"ghost_pilot", "first_flight", "dying_sun"}, {{"systems_visited", 20}});
  const auto got = taken();
  ASSERT_EQ(got.size(), 3u);
  const auto* a = std::get_if<server::AchievementUnlocked>(&got[0]);
  const auto* b = std::get_if<server::AchievementUnlocked>(&got[1]);
  const auto* stored = std::get_if<server::StatsStored>(&got[2]);
  ASSERT_TRUE(a && b && stored);
  EXPECT_EQ(a->achievement.api_name, "ghost_pilot");
  EXPECT_EQ(a->achievement.display_name, "Piloto Fantasma");
  EXPECT_EQ(a->achievement.description, "Termine a campanha sem ser atingido.");
  EXPECT_TRUE(a->achievement.icon_url.ends_with("/api/achievement-icons/ghost_pilot.png"));
  EXPECT_EQ(b->achievement.api_name, "dying_sun");
  EXPECT_EQ(stored->request_id, 42u);
  // The stored answer repeats the two announced achievements, equal in each compared field and in
  // the same order.
  EXPECT_EQ(stored->unlocked,
            (std::vector<halvo_sdk::SdkAchievement>{a->achievement, b->achievement}));
  // One log line covers the whole batch, not one for each unlock.
  EXPECT_EQ(logs.count("Conquistas desbloqueadas"), 1);

  // One notice each, in order, with its own title, name and description; the last one stays.
  ASSERT_TRUE(halvotest::ui::wait_until([&] { return shown.size() >= 2; }));
  const std::string title(ach::kUnlockNoticeTitle);
  EXPECT_EQ(shown,
            (std::vector<std::string>{title + "|Piloto Fantasma", title + "|Sol Moribundo"}));
  EXPECT_EQ(details, (std::vector<std::string>{"Termine a campanha sem ser atingido.",
                                               "Sobreviva a uma supernova."}));
  EXPECT_TRUE(main.notice_kind_is(halvolauncher::notices::NoticeKind::System));

  // Stored again: nothing new, only the stored answer with an empty list.
  store({"ghost_pilot"});
  // The first store's replies were already taken, so what is left here belongs to the second store
  // alone.
  const auto again = taken();
  ASSERT_EQ(again.size(), 1u);
  const auto* empty = std::get_if<server::StatsStored>(&again[0]);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->unlocked.empty());
}

TEST_F(StatsJobs, OversizedStoresAreRefusedWithoutARequest) {
  std::vector<std::string> names;
  // 501 names are one more than a store may carry.
  for (int i = 0; i < 501; ++i) names.push_back("n" + std::to_string(i));
  devserver.clear_requests();
  store(names);
  auto got = taken();
  ASSERT_EQ(got.size(), 1u);
  const auto* error = std::get_if<server::Error>(&got[0]);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->request_id, 42u);
  EXPECT_EQ(error->message, "Lote de estatísticas grande demais");
  EXPECT_EQ(stats_requests(), 0u);

  // Back to 500 names, now with 200 stats beside them: this batch is accepted whole and goes out
  // as a single request.
  names.pop_back();
  std::map<std::string, double> stats;
  for (int i = 0; i < 200; ++i) stats["s" + std::to_string(i)] = i;
  store(names, stats);
  got = taken();
  // A single reply also shows that these made-up names unlocked nothing, since an unlock message
  // would have come before it.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<server::StatsStored>(got[0]));
  EXPECT_EQ(stats_requests(), 1u);
}

TEST_F(StatsJobs, FailuresReachTheGameAsErrorTexts) {
  struct Case {
    nlohmann::json rule;
    std::string message;
  };
  // The three sources of an error text: the server's own error field, the HTTP status line when
  // the body is HTML, and a fixed sentence when a successful answer has stats of the wrong type.
  // An expected text that ends in ": " is only the start of the message, as more detail follows
  // it.
  const Case cases[] = {
      {{{"status", 401}, {"body", R"({"error":"Sessão inválida"})"}}, "Sessão inválida"},
      {{{"status", 401}, {"html", true}}, "Erro HTTP 401 Unauthorized"},
      {{{"body", R"({"stats":[]})"}}, "Resposta inválida de estatísticas: "},
  };
  for (const auto& c : cases) {
    // Without this the previous case's rule would still be in place for the same path.
    devserver.clear_faults();
    // Copied because the cases are const and the path has to be added.
    auto rule = c.rule;
    rule["path"] = "/api/stats/nebula-drift";
    devserver.add_fault(rule);
    ach::answer_request_stats(client, token, "nebula-drift", 3, sink());
    // The fault has no limit on its uses, so the read and the store both meet it and fail with the
    // same text.
    store({});
    const auto got = taken();
    ASSERT_EQ(got.size(), 2u) << c.rule.dump();
    for (const auto& m : got) {
      const auto* error = std::get_if<server::Error>(&m);
      ASSERT_NE(error, nullptr) << c.rule.dump();
      if (c.message.ends_with(": "))
        EXPECT_TRUE(error->message.starts_with(c.message)) << error->message;
      else
        EXPECT_EQ(error->message, c.message);
    }
    // The jobs ran one after the other, so the read's error comes first; each error carries the id
    // of its own request.
    EXPECT_EQ(std::get<server::Error>(got[0]).request_id, 3u);
    EXPECT_EQ(std::get<server::Error>(got[1]).request_id, 42u);
  }
  // A transport failure: the sentence and the HTTP client's description.
  devserver.clear_faults();
  // The connection is dropped without an HTTP answer, so there is no status or body to take a text
  // from.
  devserver.add_fault({{"path", "/api/stats/nebula-drift"}, {"drop", true}});
  ach::answer_request_stats(client, token, "nebula-drift", 3, sink());
  const auto got = taken();
  ASSERT_EQ(got.size(), 1u);
  const auto& text = std::get<server::Error>(got[0]).message;
  EXPECT_TRUE(text.starts_with("Sem conexão com a API: ")) << text;
}

}  // namespace

// The backend's name and description of an unlocked achievement are cut to the notice's bounds
// before they are posted to the UI thread (in characters, never inside one).
TEST(UnlockNotices, TheBackendsTextsAreCutBeforeTheyArePosted) {
  namespace bounds = hl::ui::text_bounds;
  // One byte per character here, so characters and bytes give the same cut; the accented text
  // below tells them apart.
  const std::string long_name(bounds::kNoticeText * 3, 'n');
  std::string long_text;
  // "é" takes two bytes in UTF-8. The expected text is therefore kNoticeText * 2 bytes long, while
  // a limit counted in bytes would keep only half as many characters.
  for (std::size_t i = 0; i < bounds::kNoticeText + 10; ++i) long_text += "é";
  struct Case {
    std::string name;
    std::string description;
    ach::UnlockNotice posted;
  } cases[] = {
      {"Piloto Fantasma", "Termine a campanha.", {"Piloto Fantasma", "Termine a campanha."}},
      {long_name, "", {std::string(bounds::kNoticeText, 'n'), ""}},
      {"x", long_text, {"x", long_text.substr(0, bounds::kNoticeText * 2)}},
  };
  for (const auto& c : cases) {
    hl::core::achievements::UnlockedAchievement a;
    a.api_name = "a";
    a.display_name = c.name;
    a.description = c.description;
    // The size is printed on failure instead of the name, which can be three times the notice
    // bound.
    EXPECT_EQ(ach::unlock_notices({a}), std::vector<ach::UnlockNotice>{c.posted}) << c.name.size();
  }
}
