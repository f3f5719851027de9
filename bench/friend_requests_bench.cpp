// A burst of friend requests against the launcher with the friends window open: 10,000 friends
// served by the local backend (a 3.9 MB list), then 1,000 friend_request_received frames from
// 1,000 users over 10 s on the real presence socket (one every 10 ms), and a notice after them.
// The whole-list fetches (GET /api/friends) the burst caused, and the UI thread's longest stall
// (its answer time) from the first frame until the notice shows and the syncs have ended.
//   friend_requests_bench   prints the figures, then
//   "friend_requests_bench: ratio <the larger of (fetches / 10) and (stall / an idle 1 ms
//   timer's longest gap in the same run, over 100 ms / that gap alone)> (target <= 1.00)"; exit
//   0 when met and the requests' rows were shown.
#include <thread>

#include "friends_flood.h"

namespace hl = halvolauncher;

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  qputenv("QSG_RENDER_LOOP", "basic");
  QGuiApplication app(argc, argv);
  constexpr int kFriends = 10000;
  constexpr int kRequests = 1000;
  halvobench::FriendsFlood flood(kFriends);
  if (!flood.open_window(kFriends)) {
    std::fprintf(stderr, "the friends window did not fill\n");
    return 1;
  }
  auto& s = *flood.ctx.areas->social->friends;
  // The window's first sync has ended.
  halvobench::FriendsFlood::run_until([&] { return !s.refresh_flight.running(); });
  const double idle = halvobench::idle_gap_ms(std::chrono::seconds(2));
  flood.server.clear_requests();
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRequests; ++i) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * i));
      flood.push(halvobench::friend_request_frame(i), 1);
    }
    flood.push({{"type", "error"}, {"message", "Fim dos pedidos"}}, 1);
    sent = true;
  });
  // The most request rows shown at once (a sync brings the backend's list back, which here
  // holds none of them).
  int most_shown = 0;
  const auto pending = [&] {
    int n = 0;
    if (s.main_rows)
      for (const auto& row : s.main_rows->rows()) n += row.friendship_status == "pending_incoming";
    most_shown = std::max(most_shown, n);
    return n;
  };
  const double stall = halvobench::FriendsFlood::run_until(
      [&] {
        pending();
        return sent && flood.end_notice() == "Fim dos pedidos" && !s.refresh_flight.running();
      },
      180000);
  sender.join();
  const int fetches = flood.list_fetches();
  std::printf(
      "%d friends, %d friend requests over 10 s: %d whole-list fetches (target <= 10), "
      "longest UI stall %.1f ms (target <= 100 ms), at most %d request rows shown at once\n",
      kFriends, kRequests, fetches, stall, most_shown);
  const bool none = most_shown == 0 || flood.end_notice() != "Fim dos pedidos";
  if (none) std::printf("the requests were not shown or the burst was not handled\n");
  std::printf("an idle 1 ms timer's longest gap: %.2f ms\n", idle);
  const double stall_ratio = (stall / idle) / (100.0 / halvobench::kIdleGapAloneMs);
  return halvobench::report_ratio("friend_requests_bench", std::max(fetches / 10.0, stall_ratio),
                                  "<=", 1.0, none);
}
