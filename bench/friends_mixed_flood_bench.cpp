// A mixed presence flood against the launcher with the friends window open: 10,000 friends
// served by the local backend (a 3.9 MB list), then 100,000 frames on the real presence socket
// in batches of 50: 47 presence updates of one of 2,000 friends (the batch's), a typing notice of
// that friend, a friend request from a new user and a platform notification; a notice after
// them. The UI thread's longest stall (its answer time) from the first frame until the notice
// shows and the syncs have ended, and the resident memory's growth over the window open before
// the flood (after malloc_trim).
//   friends_mixed_flood_bench   prints the figures, then
//   "friends_mixed_flood_bench: ratio <the larger of (growth MiB / 50) and (stall / an idle 1 ms
//   timer's longest gap in the same run, over 100 ms / that gap alone)> (target <= 1.00)"; exit
//   0 when met.
#include <thread>

#include "friends_flood.h"

namespace hl = halvolauncher;
using nlohmann::json;

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  qputenv("QSG_RENDER_LOOP", "basic");
  QGuiApplication app(argc, argv);
  constexpr int kFriends = 10000;
  constexpr int kBatches = 2000;  // 50 frames each
  halvobench::FriendsFlood flood(kFriends);
  if (!flood.open_window(kFriends)) {
    std::fprintf(stderr, "the friends window did not fill\n");
    return 1;
  }
  auto& s = *flood.ctx.areas->social->friends;
  halvobench::FriendsFlood::run_until([&] { return !s.refresh_flight.running(); });
  const double idle = halvobench::idle_gap_ms(std::chrono::seconds(2));
  const double before = halvobench::FriendsFlood::settled_rss();
  flood.server.clear_requests();
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    for (int b = 0; b < kBatches; ++b) {
      const std::string id = halvobench::flood_friend_id(b % 2000);
      flood.push({{"type", "presence_update"},
                  {"user_id", id},
                  {"username", "amigo" + std::to_string(b % 2000)},
                  {"status", b % 2 ? "in_game" : "online"},
                  {"current_game_id", b % 2 ? json("stonewake") : json()},
                  {"rich_presence", b % 2 ? json("Explorando") : json()}},
                 47);
      flood.push({{"type", "user_typing"}, {"sender_id", id}, {"is_typing", b % 2 == 0}}, 1);
      flood.push(halvobench::friend_request_frame(b), 1);
      flood.push(halvobench::system_notice_frame(b), 1);
    }
    flood.push({{"type", "error"}, {"message", "Fim da enxurrada"}}, 1);
    sent = true;
  });
  const auto handled = [&] { return flood.end_notice() == "Fim da enxurrada"; };
  const double stall = halvobench::FriendsFlood::run_until(
      [&] { return sent && handled() && !s.refresh_flight.running(); }, 300000);
  sender.join();
  const int fetches = flood.list_fetches();
  const double after = halvobench::FriendsFlood::settled_rss();
  const double growth = std::max(0.0, after - before);
  std::printf(
      "%d friends, window open, %d mixed frames: longest UI stall %.1f ms (target <= 100 "
      "ms), resident %.1f -> %.1f MiB, growth %.1f MiB (target <= 50 MiB), %d%s "
      "whole-list fetches\n",
      kFriends, kBatches * 50, stall, before, after, growth, fetches,
      fetches >= 500 ? " or more" : "");
  std::printf("an idle 1 ms timer's longest gap: %.2f ms\n", idle);
  const double stall_ratio = (stall / idle) / (100.0 / halvobench::kIdleGapAloneMs);
  return halvobench::report_ratio("friends_mixed_flood_bench", std::max(stall_ratio, growth / 50.0),
                                  "<=", 1.0, !handled());
}
