// The friends list's cost under a mixed presence flood, against its length: the launcher with the
// friends window open over the local backend's presence socket, first with 2,000 friends, then
// with 10,000, each under 1,000,000 frames in batches of 250: 235 presence updates of one of
// 2,000 friends (the batch's), 5 typing notices of that friend, 5 friend requests from new users
// and 5 platform notifications; a notice after them. Halfway through, the account switches
// ("Trocar Conta": the account ends, the next signs in and its friends sync runs). Over the
// whole flood, the UI's answer time: a probe posted to the UI thread every 2 ms from another
// thread, each sample the time it waited (thousands of samples a run); besides it, the UI
// thread's longest stall (the largest gap of an idle 1 ms timer). And the time from the switch
// until the next account's list shows.
//   friends_switch_flood_bench   prints the figures, then
//   "friends_switch_flood_bench: ratio <the largest of (the longest answer or stall at either
//   size / an idle 1 ms timer's longest gap in the same run, over 100 ms / that gap alone),
//   (switch / 2 s) and (the 99th percentile answer at 10,000 / the same at 2,000 (at least
//   1 ms), over 1.5)> (target <= 1.00)"; exit 0 when met.
#include <thread>

#include "friends_flood.h"
#include "handlers/friends/sync.h"

namespace hl = halvolauncher;
using nlohmann::json;

namespace {

constexpr int kBatches = 4000;  // 250 frames each
constexpr int kPresence = 235;

struct Figures {
  double stall = 0;
  double answer_p50 = 0;
  double answer_p99 = 0;
  double answer_max = 0;
  std::size_t answers = 0;
  double switch_ms = 0;
  bool ended = false;
};

hl::core::auth::AuthUserInfo user_of(const halvotest::DevServer& server, const std::string& token) {
  auto me =
      json::parse(server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token}).body);
  if (me.contains("user")) me = me["user"];
  hl::core::auth::AuthUserInfo user;
  user.id = me["id"];
  user.username = me["username"];
  user.email = me["email"];
  return user;
}

std::optional<Figures> run(int friends) {
  halvobench::FriendsFlood flood(friends);
  if (!flood.open_window(static_cast<std::size_t>(friends))) {
    std::fprintf(stderr, "the friends window did not fill\n");
    return std::nullopt;
  }
  auto& ctx = flood.ctx;
  auto& s = *ctx.areas->social->friends;
  hl::handlers::friends::set_account_endings(*ctx.account_scope);
  halvobench::FriendsFlood::run_until([&] { return !s.refresh_flight.running(); });
  const std::string next_token = flood.server.login("bruno", "bruno123");
  const auto next_user = user_of(flood.server, next_token);
  std::atomic<int> sent_batches{0};
  std::atomic<bool> sent{false};
  std::atomic<bool> switched_now{false};
  std::thread sender([&] {
    std::string to = flood.user_id();
    for (int b = 0; b < kBatches; ++b) {
      // After the switch, the frames go to the next account once its presence is connected.
      if (b == kBatches / 2) {
        while (!switched_now) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        to = next_user.id;
        while (flood.server.call("GET", "/__devserver/presence").body.find(to) == std::string::npos)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      const std::string id = halvobench::flood_friend_id(b % 2000);
      flood.push_to(to,
                    {{"type", "presence_update"},
                     {"user_id", id},
                     {"username", "amigo" + std::to_string(b % 2000)},
                     {"status", b % 2 ? "in_game" : "online"},
                     {"current_game_id", b % 2 ? json("stonewake") : json()},
                     {"rich_presence", b % 2 ? json("Explorando") : json()}},
                    kPresence);
      flood.push_to(to, {{"type", "user_typing"}, {"sender_id", id}, {"is_typing", b % 2 == 0}}, 5);
      flood.push_to(to, halvobench::friend_request_frame(b), 5);
      flood.push_to(to, halvobench::system_notice_frame(b), 5);
      sent_batches = b + 1;
    }
    flood.push_to(to, {{"type", "error"}, {"message", "Fim da enxurrada"}}, 1);
    sent = true;
  });
  Figures figures;
  std::optional<std::chrono::steady_clock::time_point> switched;
  bool landed = false;
  const auto step = [&] {
    if (!switched && sent_batches >= kBatches / 2) {
      // "Trocar Conta": the account ends, the next one signs in, its presence connects and its
      // friends sync starts.
      switched = std::chrono::steady_clock::now();
      ctx.account_scope->end(ctx, hl::AccountEnd::switch_account);
      ctx.app_state->with([&](hl::AppStateData& d) {
        d.config.auth_token = next_token;
        d.config.auth_user = next_user;
      });
      flood.start_presence(next_token);
      hl::handlers::friends::refresh(ctx);
      // The friends window opens again, for the next account.
      hl::handlers::friends::open_friends_window(ctx);
      switched_now = true;
    }
    if (switched && !landed && s.snapshot_loaded() && s.main_rows && s.window_rows &&
        s.main_rows->size() >= static_cast<std::size_t>(friends) &&
        s.window_rows->size() >= static_cast<std::size_t>(friends)) {
      landed = true;
      figures.switch_ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *switched)
              .count();
    }
    return sent && landed && flood.end_notice() == "Fim da enxurrada" &&
           !s.refresh_flight.running();
  };
  halvobench::AnswerProbe probe;
  figures.stall = halvobench::FriendsFlood::run_until(step, 600000);
  probe.stop();
  figures.answers = probe.answers().size();
  figures.answer_p50 = probe.quantile(0.50);
  figures.answer_p99 = probe.quantile(0.99);
  figures.answer_max = probe.quantile(1.0);
  sender.join();
  figures.ended = landed && flood.end_notice() == "Fim da enxurrada";
  if (!figures.ended)
    std::fprintf(stderr, "the flood did not end: sent %d, landed %d, end notice \"%s\"\n",
                 sent.load(), landed, flood.end_notice().c_str());
  if (!landed) figures.switch_ms = 600000;
  std::printf(
      "%d friends, window open, %d mixed frames: UI answer over %zu samples: median %.2f ms, "
      "99th percentile %.2f ms, longest %.1f ms; longest UI stall %.1f ms (target <= 100 ms); "
      "account switch %.1f ms (target <= 2000 ms); load %.2f\n",
      friends, kBatches * 250, figures.answers, figures.answer_p50, figures.answer_p99,
      figures.answer_max, figures.stall, figures.switch_ms, halvobench::load_average());
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  qputenv("QSG_RENDER_LOOP", "basic");
  QGuiApplication app(argc, argv);
  const double idle = halvobench::idle_gap_ms(std::chrono::seconds(2));
  const auto small = run(2000);
  const auto large = run(10000);
  if (!small || !large) return 1;
  std::printf("an idle 1 ms timer's longest gap: %.2f ms\n", idle);
  const double longest =
      std::max({small->stall, small->answer_max, large->stall, large->answer_max});
  const double stall_ratio = (longest / idle) / (100.0 / halvobench::kIdleGapAloneMs);
  // The same statistic at both sizes, over thousands of samples each: the list's length shows
  // in it, a single scheduling hiccup of a loaded machine does not.
  // Below 1 ms the 99th percentile is the machine's scheduling, not the list: at one size it
  // moves between 0.1 and 1 ms from run to run under a changing load. The raw ratio is printed.
  const double growth = large->answer_p99 / std::max(small->answer_p99, 1.0);
  std::printf("99th percentile UI answer at 10,000 / at 2,000 friends, unfloored: %.2f\n",
              large->answer_p99 / std::max(small->answer_p99, 0.001));
  std::printf("99th percentile UI answer at 10,000 / at 2,000 friends: %.2f (target <= 1.5)\n",
              growth);
  std::printf("longest UI stall at 10,000 / at 2,000 friends: %.2f (not a target)\n",
              large->stall / std::max(small->stall, 1.0));
  const double ratio =
      std::max({stall_ratio, large->switch_ms / 2000.0, small->switch_ms / 2000.0, growth / 1.5});
  return halvobench::report_ratio("friends_switch_flood_bench", ratio, "<=", 1.0,
                                  !small->ended || !large->ended);
}
