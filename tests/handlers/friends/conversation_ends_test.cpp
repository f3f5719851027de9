// An open conversation against the local backend, as its window shows it: a friend's message
// ends the typing notice he sent before it, even when that notice still waits to be shown behind
// the message; and the conversation's read mark, owed for a message shown while the conversation
// is open, is the account's: once the account has ended it is never sent with its token.
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "handlers/friends/actions.h"
#include "handlers/friends/chat.h"
#include "handlers/friends/state.h"
#include "handlers/friends/sync.h"
#include "social_fixture.h"

namespace friends = halvolauncher::handlers::friends;
using namespace socialtest;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

class ConversationEnds : public Social {
 protected:
  void SetUp() override {
    Social::SetUp();
    // The handlers' work runs on one blocking thread, which a case can hold.
    ctx.runtime = serial.get();
  }
  void TearDown() override {
    release();
    Social::TearDown();
    serial->shutdown(std::chrono::seconds(10));
  }
  // Alice signed in with presence, her friends synced, the conversation with Bruno open and its
  // history loaded.
  void open_bruno() {
    connect_alice();
    if (HasFatalFailure()) return;
    wire_chat_window();
    friends::open_chat_window(ctx, kBruno);
    ASSERT_TRUE(settle_until([&] { return !window().get_loading_history(); }));
    ASSERT_TRUE(halvotest::ui::wait_for_work(*serial));
    ASSERT_TRUE(halvotest::ui::flush_posts());
  }
  ui::ChatWindow window() const { return *ctx.areas->social->friends->chat_window; }
  bool shows(const std::string& content) const {
    if (!ctx.areas->social->friends->chat_messages) return false;
    for (const auto& m : ctx.areas->social->friends->chat_messages->rows())
      if (m.content == content) return true;
    return false;
  }
  // The conversation reads of Bruno's conversation sent with that token.
  int reads_with(const std::string& bearer) const {
    int n = 0;
    for (const auto& r : server.requests())
      if (r.value("method", "") == "GET" && r.value("path", "") == "/api/chat/" + kBruno &&
          r["headers"].value("authorization", "") == "Bearer " + bearer)
        ++n;
    return n;
  }
  // Holds the handlers' only blocking thread until release().
  void hold() {
    gate.emplace();
    (void)serial->spawn_blocking([held = gate->get_future().share()] { held.wait(); });
  }
  void release() {
    if (gate) gate->set_value();
    gate.reset();
  }

  std::unique_ptr<core::runtime::Runtime> serial = std::make_unique<core::runtime::Runtime>(
      core::runtime::Options{.worker_threads = 1, .max_blocking_threads = 1});
  std::optional<std::promise<void>> gate;
};

// Bruno's first message, his typing notice, then the message that ends it, all routed before the
// UI thread runs: the first message's batch is the one shown first, the notice waits behind it.
TEST_F(ConversationEnds, AMessageEndsTheTypingNoticeSentBeforeIt) {
  ASSERT_NO_FATAL_FAILURE(open_bruno());
  ASSERT_FALSE(window().get_friend_typing());
  push(message_from_bruno("m-typing-1", "vou digitar"));
  push(json{{"type", "user_typing"}, {"sender_id", kBruno}, {"is_typing", true}});
  push(message_from_bruno("m-typing-2", "pronto, enviei"));
  // Every frame reaches the presence side before the UI thread takes the first batch.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(settle_until([&] { return shows("pronto, enviei"); }));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(halvotest::ui::flush_posts());
  EXPECT_TRUE(shows("vou digitar"));
  EXPECT_FALSE(window().get_friend_typing());
}

// A message shown in the open conversation owes its read; the account ends before that read
// could start: nothing is sent with the ended account's token afterwards.
TEST_F(ConversationEnds, AnEndedAccountsReadIsNeverSent) {
  ASSERT_NO_FATAL_FAILURE(open_bruno());
  const std::string alice = token;
  hold();
  push(message_from_bruno("m-read-1", "leia isto"));
  ASSERT_TRUE(settle_until([&] { return shows("leia isto"); }));
  ASSERT_TRUE(halvotest::ui::flush_posts());
  const int before = reads_with(alice);
  ctx.account_scope->end(ctx, hl::AccountEnd::switch_account);
  release();
  serial->spawn_blocking([] {}).wait();  // one thread: every earlier job has run
  ASSERT_TRUE(halvotest::ui::wait_for_work(*serial));
  ASSERT_TRUE(halvotest::ui::flush_posts());
  // The server has taken whatever was sent.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(reads_with(alice), before);
}

}  // namespace
