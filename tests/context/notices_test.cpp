// The notice gate on the UI thread's event loop: a burst of one key shows its first and its
// latest notice, a notice of another key shows at once, the latest notice of every key always
// shows, and none covers a notice that the board holds until the hold ends.
#include "context/notices.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/text_bounds.h"
#include "ui/windows/main_window.h"
#include "ui/windows/toast_window.h"

namespace notices = halvolauncher::notices;
namespace h = halvotest::ui;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

TEST(NoticeGate, BurstsShowTheirFirstAndLatestNoticeAndTheLatestOfEveryKey) {
  // Long enough that the posts after the first one always come within it.
  constexpr std::chrono::milliseconds kInterval{1000};
  struct Step {
    const char* key;
    const char* text;
  };
  const struct {
    const char* name;
    std::vector<Step> after_first;  // posted at once after "a1" has shown
    std::vector<std::string> shown;
    std::uint64_t coalesced_a;
  } cases[] = {
      // Both wait for the interval's end; the later replaces the earlier.
      {"one key", {{"a", "a2"}, {"a", "a3"}}, {"a1", "a3"}, 1},
      // Another key shows at once; the waiting one still shows at its turn: the latest of a key
      // is never dropped.
      {"a newer key", {{"a", "a2"}, {"b", "b1"}}, {"a1", "b1", "a2"}, 0},
      // A notice that came after the other key's still shows at its turn.
      {"an older key", {{"b", "b1"}, {"a", "a2"}}, {"a1", "b1", "a2"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const notices::NoticeGate gate(kInterval);
    std::vector<std::string> shown;
    const auto post = [&](const char* key, const char* text) {
      gate.post(key, [&shown, text = std::string(text)] { shown.push_back(text); });
    };
    post("a", "a1");
    ASSERT_TRUE(h::wait_until([&] { return shown.size() == 1; }));
    for (const auto& p : c.after_first) post(p.key, p.text);
    ASSERT_TRUE(h::wait_until(
        [&] { return shown.size() + gate.coalesced("a") == c.shown.size() + c.coalesced_a; },
        10000));
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(gate.coalesced("a"), c.coalesced_a);
  }

  // A burst from another thread: the first shows at once, the last at the interval's end, the
  // rest are counted.
  const notices::NoticeGate gate;
  std::vector<int> shown;
  std::thread burst([&] {
    for (int i = 0; i < 10000; ++i) gate.post("a", [&shown, i] { shown.push_back(i); });
  });
  burst.join();
  ASSERT_TRUE(h::wait_until([&] { return !shown.empty() && shown.back() == 9999; }));
  EXPECT_LE(shown.size(), 2u);
  EXPECT_EQ(shown.front() == 0 ? 9998u : 9999u, gate.coalesced("a"));
}

// A held notice (the outcome of the user's own action): the gate's notices of every key wait,
// coalesced per key, until the hold ends; then the latest of each shows, in arrival order of
// their keys' turns, however many keys wait and wherever in a millisecond the hold ends. Expiry
// ends the hold early.
TEST(NoticeGate, NoticesWaitForTheHoldToEndAndThenShowTheirLatest) {
  using Clock = std::chrono::steady_clock;
  // Enough keys that their turns at the hold's end span more than a millisecond.
  constexpr int kKeys = 2000;
  for (const bool expire : {false, true}) {
    SCOPED_TRACE(expire ? "hold ended by the notice's expiry" : "hold ended by its time");
    auto board = std::make_shared<notices::NoticeBoard>();
    board->hold_time = std::chrono::milliseconds(expire ? 60000 : 800);
    const notices::NoticeGate gate(board, std::chrono::milliseconds(50));
    std::vector<std::string> shown;
    Clock::time_point first_shown{};
    const auto post = [&](const std::string& key, std::string text) {
      gate.post(key, [&shown, &first_shown, text] {
        if (shown.empty()) first_shown = Clock::now();
        shown.push_back(text);
      });
    };
    // Taken before the hold starts: the hold lasts at least hold_time from here.
    const auto held_at = Clock::now();
    board->hold();
    for (int i = 0; i < 100; ++i) post("error", "e" + std::to_string(i));
    std::vector<std::string> expected{"e99"};
    for (int k = 0; k < kKeys; ++k) {
      expected.push_back("k" + std::to_string(k));
      post(expected.back(), expected.back());
    }
    ASSERT_TRUE(h::wait_until([&] { return gate.coalesced("error") == 99; }));
    if (expire) {
      EXPECT_TRUE(shown.empty());
      board->release_hold();
    }
    ASSERT_TRUE(h::wait_until([&] { return shown.size() == expected.size(); }, 60000))
        << shown.size();
    EXPECT_EQ(shown, expected);
    if (!expire) {
      EXPECT_GE(first_shown - held_at, board->hold_time);
    }
    // Without a hold a notice shows at its turn again.
    post("error", "e100");
    ASSERT_TRUE(h::wait_until([&] { return shown.size() == expected.size() + 1; }, 60000));
    EXPECT_EQ(shown.back(), "e100");
  }
}

// A standing notice: the countdown keeps its time, the board's other notices are kept (the
// latest of each title, at most kMaxKept, the oldest going first) and show at the tick after the
// standing and its hold have ended; a held notice still shows. A dropped Standing ends too.
TEST(Notices, AStandingNoticeKeepsTheOthersUntilItEnds) {
  auto main = halvolauncher::ui::MainWindow::create_without_ui();
  auto board = std::make_shared<notices::NoticeBoard>();
  board->hold_time = std::chrono::milliseconds(0);
  const halvolauncher::SharedSlot<halvolauncher::PendingInvite> no_invite;
  const auto tick = [&] { notices::tick_notice_countdown(*board, main.as_weak(), no_invite); };
  const auto card = [&] {
    return (main.state().notice_title() + "|" + main.state().notice_message()).toStdString();
  };
  auto standing = notices::show_standing_notification(*board, main.as_weak(), "OBRA", "em curso",
                                                      "", notices::NoticeKind::Info, "H");
  for (int i = 0; i < 2 * 61; ++i) tick();
  EXPECT_TRUE(main.get_notice_visible());
  EXPECT_EQ(main.state().notice_time_left(), 1.0f);
  const std::size_t titles = notices::NoticeBoard::kMaxKept + 4;
  for (std::size_t i = 0; i < titles; ++i)
    for (const char* message : {"primeira", "última"})
      notices::show_notification(*board, main, "T" + std::to_string(i), message, "",
                                 notices::NoticeKind::Info, "H");
  EXPECT_EQ(card(), "OBRA|em curso");
  EXPECT_EQ(board->kept(), notices::NoticeBoard::kMaxKept);
  { notices::Standing other = board->stand("OUTRA", "também"); }
  EXPECT_TRUE(board->standing());
  tick();
  EXPECT_EQ(card(), "OBRA|em curso");

  // A held notice shows while one stands; the card counts its time down.
  notices::show_held_notification(*board, main.as_weak(), "FALHA", "falhou", "",
                                  notices::NoticeKind::Error, "!");
  EXPECT_EQ(card(), "FALHA|falhou");
  tick();
  EXPECT_LT(main.state().notice_time_left(), 1.0f);
  EXPECT_EQ(board->kept(), notices::NoticeBoard::kMaxKept);

  std::vector<std::string> shown;
  const auto seen =
      QObject::connect(&main.state(), &halvolauncher::ui::MainWindowState::notice_title_changed,
                       [&] { shown.push_back(main.state().notice_title().toStdString()); });
  standing.end();
  EXPECT_FALSE(board->standing());
  tick();
  QObject::disconnect(seen);
  std::vector<std::string> expected;
  for (std::size_t i = titles - notices::NoticeBoard::kMaxKept; i < titles; ++i)
    expected.push_back("T" + std::to_string(i));
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(card(), "T" + std::to_string(titles - 1) + "|última");
  EXPECT_EQ(board->kept(), 0u);
}

// A game invitation's notice puts its invitation in the pending slot as it fills the card, and
// the expiry of a notice empties the slot. An invitation that comes while a notice stands is kept
// with its notice; when the notice before it has stood, ended and expired, the invitation shows
// once and its slot holds it until its own notice expires.
TEST(Notices, AnInvitationGoesIntoItsSlotAsItsNoticeShows) {
  using halvolauncher::PendingInvite;
  using halvolauncher::core::GameId;
  using halvolauncher::core::UserId;
  auto main = halvolauncher::ui::MainWindow::create_without_ui();
  auto board = std::make_shared<notices::NoticeBoard>();
  // Longer than the test: only the expiry ends the hold after the standing.
  board->hold_time = std::chrono::minutes(10);
  const auto slot = std::make_shared<halvolauncher::Slot<PendingInvite>>();
  const auto tick = [&] { notices::tick_notice_countdown(*board, main.as_weak(), slot); };
  const auto expire = [&] {
    for (int i = 0; i < 61 && main.get_notice_visible(); ++i) tick();
  };
  const PendingInvite invite{UserId("u1"), "alice", GameId("a"), "Jogo A", "p2p"};
  const auto show_invite = [&] {
    notices::show_invite_notification(*board, main.as_weak(), "CONVITE DE JOGO",
                                      "alice convidou você", "Jogo A", "A", "ACEITAR", "RECUSAR",
                                      slot, invite);
  };
  int invitations_shown = 0;
  const auto seen = QObject::connect(
      &main.state(), &halvolauncher::ui::MainWindowState::notice_message_changed, [&] {
        if (main.state().notice_message() == QStringLiteral("alice convidou você"))
          ++invitations_shown;
      });

  // Nothing stands: the slot holds it at once, with its buttons on the card, until it expires.
  show_invite();
  EXPECT_EQ(slot->get(), invite);
  EXPECT_TRUE(main.notice_kind_is(notices::NoticeKind::Invite));
  EXPECT_TRUE(main.state().notice_has_actions());
  EXPECT_EQ(main.state().notice_accept_label(), QStringLiteral("ACEITAR"));
  expire();
  EXPECT_FALSE(main.get_notice_visible());
  EXPECT_FALSE(slot->has_value());
  EXPECT_EQ(invitations_shown, 1);

  // While a notice stands, the invitation waits with its notice and the slot stays empty.
  invitations_shown = 0;
  auto standing =
      notices::show_standing_notification(*board, main.as_weak(), "ENTRANDO NO JOGO", "Conectando",
                                          "", notices::NoticeKind::Friend, "H");
  show_invite();
  EXPECT_EQ(board->kept(), 1u);
  EXPECT_FALSE(slot->has_value());
  for (int i = 0; i < 2 * 61; ++i) tick();
  EXPECT_EQ(main.state().notice_title(), QStringLiteral("ENTRANDO NO JOGO"));
  // The work ends: its notice counts down and is held until it expires, the invitation still
  // kept. Its last tick empties the slot, then the invitation shows.
  standing.end();
  for (int i = 0; i < 60; ++i) tick();
  EXPECT_EQ(main.state().notice_title(), QStringLiteral("ENTRANDO NO JOGO"));
  EXPECT_EQ(board->kept(), 1u);
  EXPECT_EQ(invitations_shown, 0);
  tick();
  EXPECT_EQ(main.state().notice_title(), QStringLiteral("CONVITE DE JOGO"));
  EXPECT_TRUE(main.notice_kind_is(notices::NoticeKind::Invite));
  EXPECT_EQ(slot->get(), invite);
  EXPECT_EQ(board->kept(), 0u);
  for (int i = 0; i < 60; ++i) tick();
  EXPECT_EQ(slot->get(), invite);
  tick();
  EXPECT_FALSE(main.get_notice_visible());
  EXPECT_FALSE(slot->has_value());
  QObject::disconnect(seen);
  EXPECT_EQ(invitations_shown, 1);
}

// Whatever a caller hands it, a notice's texts reach the card and the popup within their bounds,
// cut on a character boundary (two-byte characters here).
TEST(Notices, TextsReachTheCardAndThePopupCut) {
  namespace bounds = halvolauncher::ui::text_bounds;
  std::string huge;
  while (huge.size() < (8u << 20)) huge += "ç";
  const auto prefix = [&](std::size_t chars) {
    return QString::fromStdString(huge.substr(0, 2 * chars));
  };
  auto main = halvolauncher::ui::MainWindow::create_without_ui();
  auto toast = halvolauncher::ui::ToastWindow::create_without_ui();
  notices::NoticeBoard board;
  board.set_toast_window(toast.as_weak());
  notices::show_notification(board, main, huge, huge, huge, notices::NoticeKind::Chat, huge, true,
                             huge, huge);
  EXPECT_EQ(main.state().notice_title(), prefix(bounds::kNoticeTitle));
  EXPECT_EQ(main.state().notice_message(), prefix(bounds::kNoticeText));
  EXPECT_EQ(main.state().notice_detail(), prefix(bounds::kNoticeText));
  EXPECT_EQ(main.state().notice_icon(), prefix(bounds::kLetter));
  EXPECT_EQ(main.state().notice_accept_label(), prefix(bounds::kKey));
  EXPECT_EQ(toast.state().title(), prefix(bounds::kNoticeTitle));
  EXPECT_EQ(toast.state().message(), prefix(bounds::kNoticeText));
  EXPECT_EQ(toast.state().detail(), prefix(bounds::kNoticeText));
  EXPECT_EQ(toast.state().decline_label(), prefix(bounds::kKey));

  notices::show_window_notice(main, huge, "curta", huge, "!");
  EXPECT_EQ(main.state().notice_title(), prefix(bounds::kNoticeTitle));
  EXPECT_EQ(main.state().notice_message(), QStringLiteral("curta"));
  EXPECT_EQ(main.state().notice_detail(), prefix(bounds::kNoticeText));
}

}  // namespace

namespace {

// The end of an account drops its notices still to come: a gated notice waiting for its turn or
// for the hold, and a notice kept while another stood, never show afterwards; the card and the
// pending invitation go; a notice posted after the end shows as usual.
TEST(Notices, TheEndOfAnAccountDropsItsQueuedNotices) {
  auto main = halvolauncher::ui::MainWindow::create_without_ui();
  auto board = std::make_shared<notices::NoticeBoard>();
  board->hold_time = std::chrono::milliseconds(0);
  auto invite = std::make_shared<halvolauncher::Slot<halvolauncher::PendingInvite>>();
  const notices::NoticeGate gate(board, std::chrono::milliseconds(200));
  std::vector<std::string> shown;
  gate.post("friend", [&] { shown.push_back("first"); });
  ASSERT_TRUE(h::wait_until([&] { return shown.size() == 1; }));
  // Within the interval: this one waits for its turn.
  gate.post("friend", [&] { shown.push_back("alice's"); });
  notices::show_notification(*board, main, "DE ALICE", "texto", "", notices::NoticeKind::System,
                             "!");
  auto standing = board->stand("ENTRANDO", "na partida");
  notices::NoticeBoard::KeptNotice kept;
  kept.main = main.as_weak();
  kept.title = "KEPT";
  ASSERT_TRUE(board->keep_while_standing(std::move(kept)));
  invite->set({});
  ASSERT_TRUE(main.get_notice_visible());

  notices::end_account_notices(*board, main.as_weak(), invite);
  standing.end();
  EXPECT_FALSE(main.get_notice_visible());
  EXPECT_FALSE(invite->has_value());
  EXPECT_TRUE(board->take_kept_when_free().empty());
  // The waiting notice's turn comes and goes: it does not show. The next account's does.
  ASSERT_TRUE(h::flush_delayed_posts(std::chrono::milliseconds(300)));
  gate.post("message", [&] { shown.push_back("bruno's"); });
  ASSERT_TRUE(h::wait_until([&] { return shown.size() >= 2; }));
  ASSERT_TRUE(h::flush_delayed_posts(std::chrono::milliseconds(300)));
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "bruno's"}));
}

}  // namespace
