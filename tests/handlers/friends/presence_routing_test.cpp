// The launcher's presence routing under what the server pushes over "/ws": floods of frames that
// each would post a toast or write a warning reach the UI thread coalesced and the log counted,
// and a web-shop purchase reaches the account refresh.
#include "handlers/friends/presence_routing.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <chrono>

#include "app/notices.h"
#include "handlers/friends/social_fixture.h"
#include "handlers/friends/state.h"
#include "handlers/friends/sync.h"
#include "handlers/store/purchases.h"

namespace friends = halvolauncher::handlers::friends;
using namespace socialtest;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

// Counts the closures posted to the UI thread (each arrives as one meta-call event on the
// application object) while it is installed.
class PostCounter : public QObject {
 public:
  PostCounter() { QCoreApplication::instance()->installEventFilter(this); }
  ~PostCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
  int posts() const { return posts_; }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (target == QCoreApplication::instance() && event->type() == QEvent::MetaCall) ++posts_;
    return false;
  }

 private:
  int posts_ = 0;
};

// The account re-read after a purchase, with the fixture's context.
struct AccountRefresh final : hl::StoreService {
  explicit AccountRefresh(const hl::HandlerContext& ctx) : ctx(&ctx) {}
  void spawn_account_refresh() override {
    halvolauncher::handlers::store::spawn_account_refresh(*ctx);
  }
  const hl::HandlerContext* ctx;
};

class PresenceRouting : public Social {
 protected:
  void connect_alice() {
    sign_in("alice", "alice123");
    start_presence();
    ASSERT_TRUE(settle_until([&] {
      return server.call("GET", "/__devserver/presence").body.find(kAlice) != std::string::npos;
    }));
    friends::ensure_main_models(ctx, main->side_panel());
    friends::sync(ctx, token, std::nullopt);
    ASSERT_TRUE(settle_until([&] { return ctx.friends->snapshot_loaded(); }));
  }
  void push(const json& frame, int count) {
    auto reply = server.call("POST", "/__devserver/presence/flood",
                             json{{"user_id", kAlice}, {"frame", frame}, {"count", count}}.dump(),
                             {"Content-Type: application/json"});
    ASSERT_EQ(reply.status, 204) << reply.body;
  }
  static json error_frame(const std::string& message) {
    return json{{"type", "error"}, {"message", message}};
  }
};

// Frames that each post one toast (the platform's errors) or are dropped with one warning (a
// stranger's direct messages): the UI thread gets at most one post per kind and coalescing
// interval, the log one line per kind and repeat interval, and the frame after the flood still
// shows.
TEST_F(PresenceRouting, FloodsReachTheUiThreadCoalescedAndTheLogCounted) {
  const struct {
    const char* name;
    json frame;
    int count;
  } floods[] = {
      {"platform errors", error_frame("Limite de mensagens excedido"), 30000},
      {"stranger's messages",
       json{{"type", "direct_message"},
            {"id", "m-flood"},
            {"sender_id", "0d0d0d0d-0000-4000-8000-000000000000"},
            {"sender_username", "spam"},
            {"sender_display_name", "Spam"},
            {"sender_avatar_letter", "S"},
            {"recipient_id", kAlice},
            {"content", "compre agora"},
            {"created_at", "2026-01-01T10:00:00Z"}},
       30000},
  };
  connect_alice();
  for (const auto& flood : floods) {
    SCOPED_TRACE(flood.name);
    halvotest::LogCapture log;
    PostCounter counter;
    const auto start = std::chrono::steady_clock::now();
    push(flood.frame, flood.count);
    // The socket delivers in order: once the frame after the flood shows, the flood is handled.
    const std::string last = std::string("Fim: ") + flood.name;
    push(error_frame(last), 1);
    ASSERT_TRUE(halvotest::ui::wait_until(
        [&] { return main->state().notice_message().toStdString() == last; }, 60000))
        << main->state().notice_message().toStdString();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // One kind of toast: a show per coalescing interval, each at most two posts (the wait for
    // the interval's end and the show), plus the first.
    const double intervals =
        seconds /
        std::chrono::duration<double>(halvolauncher::notices::NoticeGate::kInterval).count();
    EXPECT_LE(counter.posts(), 2 * (static_cast<int>(intervals) + 2))
        << counter.posts() << " posts in " << seconds << " s";
    const int warnings = log.count("Ignored platform notification from a non-friend");
    const double repeat_intervals =
        seconds /
        std::chrono::duration<double>(halvolauncher::core::logging::RepeatLimiter::kInterval)
            .count();
    EXPECT_LE(warnings, static_cast<int>(repeat_intervals) + 2) << warnings << " warning lines";
  }
}

// A "purchase" notification pushed when a web-shop payment clears starts the account refresh:
// the launcher asks for the account again and the new game becomes owned. A comment notification
// refreshes nothing.
TEST_F(PresenceRouting, PurchaseNotificationRefreshesTheAccount) {
  services->store = std::make_shared<AccountRefresh>(ctx);
  connect_alice();
  const auto owned = [&] {
    return ctx.app_state->with([](hl::AppStateData& d) {
      return d.config.auth_user
                 ? d.config.auth_user->owned_game_ids.value_or(std::vector<std::string>())
                 : std::vector<std::string>();
    });
  };
  const auto owns = [&](const std::string& id) {
    const auto ids = owned();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  ASSERT_FALSE(owns("nebula-drift"));
  server.call("DELETE", "/__devserver/requests");
  server.call("POST", "/__devserver/notify",
              json{{"user_id", kAlice},
                   {"kind", "profile_comment"},
                   {"title", "Novo recado"},
                   {"body", "Oi"},
                   {"actor_username", "bruno"}}
                  .dump(),
              {"Content-Type: application/json"});
  ASSERT_TRUE(settle_until(
      [&] { return main->state().notice_title().toStdString() == "NOVO COMENTÁRIO"; }));
  auto reply = server.call("POST", "/__devserver/purchase",
                           json{{"user_id", kAlice}, {"game_id", "nebula-drift"}}.dump(),
                           {"Content-Type: application/json"});
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_TRUE(settle_until([&] { return owns("nebula-drift"); }));
  // One refresh: the purchase's, none for the comment before it.
  EXPECT_EQ(requests_to("GET", "/api/users/me"), 1);
  EXPECT_TRUE(settle_until([&] {
    return main->state().notice_title().toStdString() == "COMPRA APROVADA";
  })) << main->state().notice_title().toStdString();
}

}  // namespace
